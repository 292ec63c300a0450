// Video textures: a test video played into a device texture whose read-back frames change
// as it plays, the power-of-two texture, music files, the volume and control values, the
// 16-bit fall-back, the shared music player, refused files, and the handler through which
// the texture manager makes video textures.
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "ENGINE/RendPCDX8/BinkTexture.h"
#include "ENGINE/RendPCDX8/BinkTextureHandler.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "ENGINE/RendPCDX8/TextureManager.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "platform/dsound/Device.h"
#include "platform/video/Video.h"
#include "support/LogCapture.h"
#include "support/TestVideo.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace vesk::tyr3::rend::test
{
namespace
{
using testsupport::testVideoColour;
using testsupport::TestVideoSpec;

// Tests write a generated video into the scoped folder, open it by its relative name and read
// pixels back from the device texture. The started renderer of the base class supplies the device
// those textures need.
class BinkTextureTest : public RendererStartedTest
{
protected:
    // Names may carry folders, such as music/a.avi, so the parent folder is made first. A failed
    // ASSERT leaves just this function and not the calling test.
    void write(const std::string& name, const TestVideoSpec& spec)
    {
        std::filesystem::create_directories(std::filesystem::path(files.dir / name).parent_path());
        std::string error;
        ASSERT_TRUE(testsupport::writeTestVideo(files.dir / name, spec, error)) << error;
    }
    // A failed open is recorded but the texture is still returned, since a function with a result
    // cannot use ASSERT. The caller holds the one reference, which the music test relies on when
    // it resets its pointer.
    static RefPtr<BinkTexture> opened(const std::string& name)
    {
        RefPtr<BinkTexture> t(new BinkTexture);
        EXPECT_TRUE(t->open(name)) << name;
        return t;
    }
    // Pixel (x, y) of the device texture as 0xRRGGBB (16-bit pictures widened).
    static u32 texel(BinkTexture& t, u32 x, u32 y)
    {
        ITexture2D* device = t.getDeviceTexture();
        const bool wide = t.getTextureFormat() == TF_XRGB_8888;
        LockInfo info;
        // Locks in the texture's own format, so no conversion blurs the comparison. The failure
        // value has its top byte set, which no 24-bit colour can have, so it never matches an
        // expected colour.
        if (!device || !device->lock(nullptr, t.getTextureFormat(), 0, &info, TextureLockReadOnly))
            return 0xDEADBEEF;
        // Rows are stepped by the pitch the lock reports, which may be larger than the width times
        // the pixel size.
        const u8* row = static_cast<const u8*>(info.bits) + y * u32(info.pitch);
        u32 value = 0;
        if (wide)
            value = (row[x * 4 + 2] << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
        else
        {
            const u32 v = row[x * 2] | row[x * 2 + 1] << 8;
            // Widens 5-6-5 by shifting each channel to the top of its byte and leaving the low
            // bits 0: 0xFFFF becomes 0xF8FCF8 and not 0xFFFFFF. near565 allows for that loss.
            value = (v >> 11 & 0x1F) << 19 | (v >> 5 & 0x3F) << 10 | (v & 0x1F) << 3;
        }
        device->unlock(0);
        return value;
    }
    // Binds (advances) until the picture changes; the new texel, or the old one after 5 s.
    static u32 nextPicture(BinkTexture& t)
    {
        // A change of picture is seen by its colour at one pixel, so this works just for videos
        // whose neighbouring frames differ there. After a timeout the old colour comes back, and a
        // caller expecting the next frame's colour fails.
        const u32 before = texel(t, 1, 1);
        for (int i = 0; i < 500; ++i)
        {
            // The returned texture is not needed. Asking for it is what binds the video and lets
            // it move on when a frame is due.
            t.getViewedTexture();
            const u32 now = texel(t, 1, 1);
            if (now != before) return now;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return before;
    }
    // Each channel of a 16-bit picture within its rounding of the expected colour.
    static bool near565(u32 got, u32 want)
    {
        // Dropping a channel to 5 bits loses up to 7, as 255 becomes 248, so a difference of 8 is
        // still accepted. The channels are compared one at a time, so an error in one cannot carry
        // into the next.
        for (int shift : {0, 8, 16})
        {
            const int a = int(got >> shift & 0xFF), b = int(want >> shift & 0xFF);
            if (std::abs(a - b) > 8) return false;
        }
        return true;
    }

    ScopedDiskFiles files;
};

TEST_F(BinkTextureTest, PlaysIntoATextureWhoseFramesChangeOverTime)
{
    write("clip.avi", TestVideoSpec{});
    RefPtr<BinkTexture> t = opened("clip.avi");
    ASSERT_NE(t->getDeviceTexture(), nullptr);
    // The picture is 32 by 24, but the texture has power-of-two sides, so its height is 32. The
    // video height keeps the 24.
    EXPECT_EQ(t->getWidth(), 32u);
    EXPECT_EQ(t->getHeight(), 32u);
    EXPECT_EQ(t->getVideoWidth(), 32u);
    EXPECT_EQ(t->getVideoHeight(), 24u);
    EXPECT_EQ(t->getFormat(), u32(TF_XRGB_8888));
    EXPECT_EQ(t->getLevelCount(), 1u);
    EXPECT_EQ(t->getKind(), u32(IID_ITexture2D));
    EXPECT_EQ(t->getDuration(), 1000u); // 10 frames at 10 a second
    LockInfo info;
    EXPECT_FALSE(t->lock(nullptr, TF_XRGB_8888, 0, &info, 0)); // only the video writes it
    // Open decoded the first frame and moved on to the second.
    EXPECT_EQ(texel(*t, 1, 1), testVideoColour(0));
    // The position is the number of the frame to come, counted from 1, over the frame count. With
    // the first picture shown, the second frame is next: 2 / 10 = 0.2. Once the third is shown it
    // is at least 4 / 10.
    EXPECT_DOUBLE_EQ(t->getPlayPosition(), 0.2);
    // Frames follow one another as the texture is bound.
    EXPECT_EQ(nextPicture(*t), testVideoColour(1));
    EXPECT_EQ(nextPicture(*t), testVideoColour(2));
    EXPECT_GE(t->getPlayPosition(), 0.4);
    // Every interface answers the same object.
    EXPECT_EQ(queryInterfaceAs<IBinkTexture>(static_cast<IViewTexture*>(t.get())),
              static_cast<IBinkTexture*>(t.get()));
    EXPECT_EQ(static_cast<IViewTexture*>(t.get())->getViewedTexture(), t->getDeviceTexture());
    for (u32 id : {1u, IID_ITexture, IID_ITexture2D, IID_IBinkTexture, IID_IViewTexture})
        EXPECT_NE(t->queryInterface(id), nullptr) << id;
    EXPECT_EQ(t->queryInterface(IID_ICubeTexture), nullptr);
}

TEST_F(BinkTextureTest, PlaysToTheEndWherePositionReachesOne)
{
    TestVideoSpec spec;
    spec.frames = 3;
    spec.framesPerSecond = 30;
    spec.sound = false;
    write("short.avi", spec);
    RefPtr<BinkTexture> t = opened("short.avi");
    double position = t->getPlayPosition();
    // Three frames at 30 a second last a tenth of a second. The 500 turns of 10 ms just keep a
    // stalled video from hanging the test.
    for (int i = 0; i < 500 && position < 1.0; ++i)
    {
        t->getViewedTexture();
        const double now = t->getPlayPosition();
        EXPECT_GE(now, position); // never backwards before the end
        position = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The position counts the frame to come: it reaches 1 as the picture before the last
    // is copied.
    EXPECT_GE(position, 1.0);
    // The loop stops at the first position of 1 or more. The last frame is then still to come, so
    // the second of the three pictures is the one in the texture.
    EXPECT_EQ(texel(*t, 1, 1), testVideoColour(1));
}

// The sound output holder the sound system installs, over a loopback output.
platform::dsound::Device* testSoundDevice = nullptr;
// Hands out the device without owning it. The factory lambda captures nothing, so the device
// reaches the holder through the global pointer, which must be set before the output is created
// and must point to a live device while the output is in use.
class TestSoundOutput final : public SoundOutput
{
public:
    void* getSoundDevice() override { return testSoundDevice; }
};

TEST_F(BinkTextureTest, VideosPlayTheirSoundOnTheSoundOutputWhileItRuns)
{
    std::string error;
    std::unique_ptr<platform::dsound::Device> device = platform::dsound::Device::createLoopback(22050, error);
    ASSERT_NE(device, nullptr) << error;
    testSoundDevice = device.get();
    destroySoundOutput(); // none left by another test
    setSoundOutputFactory([]() -> SoundOutput* { return new TestSoundOutput; });
    ASSERT_TRUE(createSoundOutput());
    write("clip.avi", TestVideoSpec{});
    {
        // The inner scope releases the texture before the sound output is destroyed, so the video
        // is gone before its device is taken away.
        RefPtr<BinkTexture> t = opened("clip.avi");
        EXPECT_EQ(platform::video::getSoundOutput(), device.get());
    }
    destroySoundOutput();
    // Without a factory no new output can be made for the second opening. That opening has to
    // replace the device kept from the first one with null, or the video layer would hold a
    // pointer to a device that dies with this test.
    setSoundOutputFactory(nullptr);
    {
        RefPtr<BinkTexture> t = opened("clip.avi"); // plays on without sound
        EXPECT_EQ(platform::video::getSoundOutput(), nullptr);
    }
    testSoundDevice = nullptr;
}

TEST_F(BinkTextureTest, PictureFillsTheTopLeftOfAPowerOfTwoTexture)
{
    TestVideoSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.frames = 2;
    spec.sound = false;
    write("wide.avi", spec);
    RefPtr<BinkTexture> t = opened("wide.avi");
    EXPECT_EQ(t->getWidth(), 512u);
    EXPECT_EQ(t->getHeight(), 256u);
    EXPECT_EQ(texel(*t, 0, 0), testVideoColour(0));
    // The last pixel of the 320 by 240 picture. With (0, 0) it shows that the picture is neither
    // scaled to the 512 by 256 texture nor moved within it.
    EXPECT_EQ(texel(*t, 319, 239), testVideoColour(0));
    // A side that is already a power of two stays as it is, 512 giving 512, while 240 goes up to
    // 256 and 640 to 1024.
    const std::pair<u32, u32> sides[] = {{1, 1}, {2, 2}, {3, 4}, {240, 256}, {512, 512}, {640, 1024}};
    for (auto [side, expected] : sides)
        EXPECT_EQ(BinkTexture::powerOfTwoAtLeast(side), expected) << side;
}

TEST_F(BinkTextureTest, MusicFilesOpenWithoutATexture)
{
    RefPtr<BinkTexture> t(new BinkTexture);
    ASSERT_TRUE(t->open("data/music/theme.avi")); // nothing is opened yet, not even the file
    EXPECT_TRUE(t->isMusic());
    EXPECT_EQ(t->getDeviceTexture(), nullptr);
    EXPECT_EQ(t->getFormat(), u32(TF_XRGB_8888));
    EXPECT_EQ(t->getFlags(), 0u);
    EXPECT_EQ(t->getWidth(), 0u);
    EXPECT_EQ(t->getHeight(), 0u);
    EXPECT_EQ(t->getViewedTexture(), nullptr);
    RefPtr<BinkTexture> upper(new BinkTexture);
    // With a capital M the path is no music, so it is opened at once as an ordinary video, and
    // that fails because there is no such file.
    EXPECT_FALSE(upper->open("data/Music/theme.avi")); // the folder name is case-sensitive
}

TEST_F(BinkTextureTest, VolumeIsScaledAndBounded)
{
    write("clip.avi", TestVideoSpec{});
    RefPtr<BinkTexture> t = opened("clip.avi");
    // The value is multiplied by 65535, cut to an integer and held between 100 and 65535. 0.5
    // gives 32767.5 and so 32767; 0.001 gives 65 and is raised to 100, as are 0 and negative
    // values.
    const std::pair<float, u32> cases[] = {{0.5f, 32767}, {0.0f, 100},  {1.0f, 65535},
                                           {2.0f, 65535}, {-1.0f, 100}, {0.001f, 100}};
    for (auto [value, expected] : cases)
    {
        t->setVolume(value);
        EXPECT_EQ(t->getVolumeValue(), expected) << value;
    }
    // The pause control keeps the volume; the next bind resumes the picture.
    t->setVolume(BinkTexture::controlPause);
    // Control values arrive through the same call as volumes, so they must be recognised before
    // scaling. Pausing twice must not act as a toggle, and the 100 left by the last row above must
    // survive.
    t->setVolume(BinkTexture::controlPause);
    EXPECT_EQ(t->getVolumeValue(), 100u);
    EXPECT_EQ(nextPicture(*t), testVideoColour(1));
}

TEST_F(BinkTextureTest, FifteenLateFramesWithinASecondSwitchToSixteenBits)
{
    TestVideoSpec spec;
    spec.framesPerSecond = 30;
    spec.frames = 60;
    write("fast.avi", spec);
    RefPtr<BinkTexture> t = opened("fast.avi");
    // Requests count only once the first frames have been copied whole.
    for (int i = 0; i < 20; ++i)
        t->setVolume(BinkTexture::controlLateFrame);
    EXPECT_EQ(t->getTextureFormat(), u32(TF_XRGB_8888));
    for (int i = 0; i < 10 && t->getFullCopyCountdown() > 0; ++i)
        nextPicture(*t);
    ASSERT_EQ(t->getFullCopyCountdown(), 0u);
    // Seven requests, a gap of more than a second, then fourteen: together they would pass
    // fifteen, so staying at 32 bits shows that the gap cleared the count. The one request after
    // them is the fifteenth of its run and switches.
    for (int i = 0; i < 7; ++i)
        t->setVolume(BinkTexture::controlLateFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // a pause starts the count again
    for (int i = 0; i < 14; ++i)
        t->setVolume(BinkTexture::controlLateFrame);
    EXPECT_EQ(t->getTextureFormat(), u32(TF_XRGB_8888));
    t->setVolume(BinkTexture::controlLateFrame);
    EXPECT_EQ(t->getTextureFormat(), u32(TF_RGB_565));
    EXPECT_EQ(t->getFormat(), u32(TF_RGB_565));
    EXPECT_EQ(t->getWidth(), 32u);
    // The switch replaces the texture, so the countdown of whole copies starts again at 3.
    EXPECT_EQ(t->getFullCopyCountdown(), 3u);
    // The video goes on in the new format, its colours within 16-bit rounding.
    const double before = t->getPlayPosition();
    const u32 shown = nextPicture(*t);
    // Turns the position back into a frame index. Times 60 it is the number of the next frame
    // counted from 1, and two less is the picture shown, counted from 0: a position of 0.2 gives
    // 12 and so picture 10. The half rounds away floating-point error.
    const u32 frame = u32(t->getPlayPosition() * 60.0 + 0.5) - 2; // the picture before the next frame
    EXPECT_GT(t->getPlayPosition(), before);
    EXPECT_TRUE(near565(shown, testVideoColour(frame)) || near565(shown, testVideoColour(frame + 1)))
        << std::hex << shown;
    EXPECT_EQ(BinkTexture::lastVideoFormat(), u32(TF_RGB_565));
    // Further requests change nothing.
    for (int i = 0; i < 20; ++i)
        t->setVolume(BinkTexture::controlLateFrame);
    EXPECT_EQ(t->getTextureFormat(), u32(TF_RGB_565));
}

TEST_F(BinkTextureTest, OneMusicPlaysAtATime)
{
    TestVideoSpec spec;
    spec.picture = false;
    spec.frames = 30;
    write("music/a.avi", spec);
    write("music/b.avi", spec);
    RefPtr<BinkTexture> a = opened("music/a.avi");
    RefPtr<BinkTexture> b = opened("music/b.avi");
    // Music starts when sound is enabled and not when the file is opened. One owner is shared by
    // the textures: enabling b takes it from a, and disabling a later must not silence b.
    a->setSoundEnabled(true);
    EXPECT_EQ(BinkTexture::musicOwner(), a.get());
    a->setSoundEnabled(true); // already playing: nothing changes
    EXPECT_EQ(BinkTexture::musicOwner(), a.get());
    b->setSoundEnabled(true);
    EXPECT_EQ(BinkTexture::musicOwner(), b.get());
    a->setSoundEnabled(false); // not the one playing: nothing
    EXPECT_EQ(BinkTexture::musicOwner(), b.get());
    b->setVolume(0.25f); // read by the music thread
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The shared owner does not count as a reference. If it did, this reset would not destroy the
    // texture; since it does not, the destructor has to clear the owner, or it would point to a
    // deleted object.
    b.reset(); // the last reference stops its music
    EXPECT_EQ(BinkTexture::musicOwner(), nullptr);
    testsupport::LogCapture log;
    // Opening succeeds although the file is missing, because music files are first read when they
    // are played. The failure shows in the log and in the owner staying null.
    RefPtr<BinkTexture> missing = opened("music/none.avi");
    missing->setSoundEnabled(true);
    EXPECT_EQ(BinkTexture::musicOwner(), nullptr);
    EXPECT_TRUE(log.contains("cannot play video music/none.avi: file not found"));
}

TEST_F(BinkTextureTest, RefusedFilesAreLoggedAndSurvived)
{
    TestVideoSpec soundOnly;
    soundOnly.picture = false;
    write("sound.avi", soundOnly);
    TestVideoSpec oversize;
    oversize.width = platform::video::Video::maxSide + 8;
    oversize.height = 8;
    oversize.frames = 1;
    oversize.sound = false;
    write("huge.avi", oversize);
    // The length is given because the text holds zero bytes, at which a plain string constructor
    // would stop. The literal is split after the last escape, or the A of AVI would be read as
    // another hex digit.
    files.write("garbage.avi", std::string("RIFF\x10\x00\x00\x00"
                                           "AVI junk that is not a video",
                                           36));
    files.write("empty.avi", std::string());
    // Where just the file name and the colon are listed, the reason after them is left open.
    // sound.avi lies outside a music folder, so having no pictures is an error there.
    const struct
    {
        const char* name;
        const char* why;
    } cases[] = {
        {"none.avi", "cannot play video none.avi: file not found"},
        {"garbage.avi", "cannot play video garbage.avi: "},
        {"empty.avi", "cannot play video empty.avi: "},
        {"huge.avi", "cannot play video huge.avi: "},
        {"sound.avi", "cannot play video sound.avi: the file has no pictures"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each row, so that a message from an earlier file cannot satisfy the
        // check of a later one.
        testsupport::LogCapture log;
        RefPtr<BinkTexture> t(new BinkTexture);
        EXPECT_FALSE(t->open(c.name)) << c.name;
        EXPECT_EQ(t->getDeviceTexture(), nullptr) << c.name;
        EXPECT_EQ(t->getViewedTexture(), nullptr) << c.name;
        EXPECT_EQ(t->getPlayPosition(), 0.0) << c.name;
        EXPECT_TRUE(log.contains(c.why)) << c.name;
    }
}

// ---- through the texture manager ----

class BinkTextureHandlerTest : public BinkTextureTest
{
protected:
    void SetUp() override
    {
        BinkTextureTest::SetUp();
        // A fatal failure in the base setup returns from that function alone, so it has to be
        // looked for before the renderer is used here.
        if (HasFatalFailure()) return;
        manager = classRegistry().create<ITextureManager>(CLSID_TextureManager);
        ASSERT_NE(manager, nullptr);
        textureManagerSingletonVariable() = manager;
        IBase* made = classRegistry().createInstance(BinkTextureHandler::ClassId, IID_ITextureHandler);
        ASSERT_NE(made, nullptr);
        handler = interfaceCast<ITextureHandler>(made);
        manager->addHandler(handler);
    }
    void TearDown() override
    {
        // The null checks matter because the teardown also runs after a setup that stopped
        // halfway. The handler and the manager each hold a reference from their creation that is
        // given back here.
        if (handler) handler->release();
        if (manager) manager->release();
        textureManagerSingletonVariable() = nullptr;
        BinkTextureTest::TearDown();
    }

    ScopedSingleton singleton{textureManagerSingletonVariable(), nullptr};
    ITextureManager* manager = nullptr;
    ITextureHandler* handler = nullptr;
};

TEST_F(BinkTextureHandlerTest, TheManagerMakesVideoTexturesFromBikFiles)
{
    EXPECT_EQ(handler->getExtension(), "BIK");
    EXPECT_TRUE(handler->canLoad());
    EXPECT_FALSE(handler->canSave());
    u32 classId = 0;
    EXPECT_TRUE(classRegistry().getClassId("vesk.tyr3.rend.TextureHandler.Bink", classId));
    EXPECT_EQ(classId, BinkTextureHandler::ClassId);
    for (u32 id : {1u, IID_ITextureHandler, IID_ITextureMakerHandler})
        EXPECT_NE(handler->queryInterface(id), nullptr) << id;

    // The file is written as Intro.bik and asked for as intro.bik, so the lookup has to find names
    // whatever their case.
    write("Movies/Intro.bik", TestVideoSpec{});
    RefPtr<ITexture> texture(manager->getTexture("Movies/intro.bik"));
    ASSERT_TRUE(texture);
    IBinkTexture* video = queryInterfaceAs<IBinkTexture>(texture.get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->getVideoWidth(), 32u);
    auto* frames = queryInterfaceAs<IViewTexture>(texture.get());
    ASSERT_NE(frames, nullptr);
    ITexture2D* picture = queryInterfaceAs<ITexture2D>(frames->getViewedTexture());
    ASSERT_NE(picture, nullptr);
    LockInfo info;
    ASSERT_TRUE(picture->lock(nullptr, TF_XRGB_8888, 0, &info, TextureLockReadOnly));
    // Read as one little-endian word, the pixel is 0xXXRRGGBB. The mask removes the unused top
    // byte, whose content is not fixed.
    EXPECT_EQ(*static_cast<const u32*>(info.bits) & 0xFFFFFF, testVideoColour(0));
    picture->unlock(0);

    RefPtr<TextureDescription> d(manager->loadDescription("Movies/Intro.bik"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getKind(), u32(IID_ITexture2D));
    EXPECT_EQ(d->getWidth(), 32u);
    // A description gives the size of the picture, 24 rows, while the texture made from the same
    // file has 32.
    EXPECT_EQ(d->getHeight(), 24u);
    EXPECT_EQ(d->getLevels(), 1u);
    // Compared with the last video format and not with a fixed one, because that value is shared
    // by all video textures and changes when one of them falls back to 16 bits.
    EXPECT_EQ(d->getFormat(), BinkTexture::lastVideoFormat());
    EXPECT_EQ(manager->loadDescription("Movies/None.bik"), nullptr);
}

TEST_F(BinkTextureHandlerTest, AFileThatIsNoVideoGivesNoVideoTexture)
{
    files.write("Movies/Broken.bik", std::string("not a video at all"));
    testsupport::LogCapture log;
    auto* maker = queryInterfaceAs<ITextureMakerHandler>(handler);
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->createTexture("Movies/Broken.bik"), nullptr);
    EXPECT_EQ(maker->describe("Movies/Broken.bik"), nullptr);
    EXPECT_TRUE(log.contains("cannot play video Movies/Broken.bik: "));
    // The manager answers its default texture (if any), never a video.
    RefPtr<ITexture> texture(manager->getTexture("Movies/Broken.bik"));
    EXPECT_EQ(queryInterfaceAs<IBinkTexture>(texture.get()), nullptr);
}
} // namespace
} // namespace vesk::tyr3::rend::test
