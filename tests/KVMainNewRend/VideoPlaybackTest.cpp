// Videos played full screen in place of the frame: the queue's rules, frames drawn over the
// whole screen until the video ends, a key that ends it only after its minimum time, files
// that cannot be played, and vertical sync switched off when the queue runs empty.
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "console/IConsole.h"
#include "support/TestVideo.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

namespace graphicstest
{
using namespace vesk::tyr3;
using testsupport::testVideoColour;
using testsupport::TestVideoSpec;

namespace
{
// The right part of each picture: a colour no frame's left part has.
constexpr u32 RightColour = 0x2040C0;

class VideoPlaybackTest : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (HasFatalFailure()) return;
        kv::frameLoopState().keyPressed = false;
    }
    void TearDown() override
    {
        kv::frameLoopState().keyPressed = false;
        RendererFixture::TearDown();
    }
    // A video of 48 x 24 unless given (a 64 x 32 texture): frame colour on the left half,
    // RightColour on the right.
    void writeVideo(const std::string& name, u32 frames, u32 perSecond, u32 width = 48, u32 height = 24)
    {
        TestVideoSpec spec;
        spec.width = width;
        spec.height = height;
        spec.frames = frames;
        spec.framesPerSecond = perSecond;
        spec.sound = false;
        spec.colour = [width](u32 frame, u32 x, u32)
        { return x < width / 2 ? testVideoColour(frame) : RightColour; };
        std::filesystem::create_directories(std::filesystem::path(*folder / name).parent_path());
        std::string error;
        ASSERT_TRUE(testsupport::writeTestVideo(*folder / name, spec, error)) << error;
    }
    // Runs video frames until the queue is empty or 5 s have passed; the number of frames.
    int playOut()
    {
        int frames = 0;
        for (; frames < 500 && side->hasQueuedVideo(); ++frames)
        {
            EXPECT_TRUE(side->renderFrame());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return frames;
    }
    rend::IRenderer& renderer() { return *rend::getRenderer(); }
};

TEST_F(VideoPlaybackTest, QueuedVideosPlayOverTheWholeScreenAndEnd)
{
    // The second video fills less of its texture's width (40 of 64 against 48 of 64). Slow
    // enough that a loaded machine still draws each first picture before the next is due.
    writeVideo("Movies/Clip.bik", 6, 4);
    writeVideo("Movies/Narrow.bik", 4, 4, 40, 12);
    setup->graphics->queueVideo("Movies/Clip.bik", 0.0f);
    setup->graphics->queueVideo("Movies/Narrow.bik", 0.0f);
    ASSERT_EQ(side->queuedVideoCount(), 2u);

    std::set<std::pair<std::string, u32>> framesSeen;
    for (int i = 0; i < 500 && side->hasQueuedVideo(); ++i)
    {
        const std::string playing = *side->frontVideo();
        ASSERT_TRUE(side->renderFrame()); // the video takes every frame
        if (side->queuedVideoCount() == 0 || *side->frontVideo() != playing) continue; // it ended
        // The picture's two halves cover the screen.
        const u32 left = pixel(100, 240) & 0xFFFFFF;
        const u32 right = pixel(600, 440) & 0xFFFFFF; // clear of the filtered edge
        bool isFrame = false;
        for (u32 f = 0; f < 6; ++f)
            if (left == testVideoColour(f))
            {
                framesSeen.insert({playing, f});
                isFrame = true;
            }
        EXPECT_TRUE(isFrame) << playing << " " << std::hex << left;
        EXPECT_EQ(right, RightColour) << playing << " " << std::hex << right;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(side->hasQueuedVideo());
    EXPECT_GE(framesSeen.size(), 4u);
    EXPECT_TRUE(framesSeen.count({"Movies/Clip.bik", 0})); // the first picture is shown
    EXPECT_TRUE(framesSeen.count({"Movies/Narrow.bik", 0}));
    ASSERT_NE(side->videoVertexBlock, nullptr); // kept for the next video
    EXPECT_EQ(side->videoVertexBlock->getVertexFormat(), 1092u);
    EXPECT_EQ(side->videoVertexBlock->getVertexCount(), 6u);

    // Control returns to the normal frame.
    side->settings.setFogColor(Vec3(0, 1, 0));
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(pixel(320, 240), 0xFF00FF00u);
}

TEST_F(VideoPlaybackTest, AKeyBeforeTheMinimumTimeIsForgotten)
{
    writeVideo("Movies/Long.bik", 100, 10); // ten seconds
    setup->graphics->queueVideo("Movies/Long.bik", 100.0f);
    ASSERT_TRUE(side->renderFrame()); // started
    for (int i = 0; i < 30; ++i)
    {
        kv::frameLoopState().keyPressed = true;
        ASSERT_TRUE(side->renderFrame());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(side->hasQueuedVideo()); // too early for a key
    kv::frameLoopState().keyPressed = true;
    for (int i = 0; i < 100 && kv::frameLoopState().keyPressed; ++i) // until a frame is drawn
    {
        ASSERT_TRUE(side->renderFrame());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(kv::frameLoopState().keyPressed); // forgotten at the end of the drawn frame
    EXPECT_TRUE(side->hasQueuedVideo());
}

TEST_F(VideoPlaybackTest, AKeyAfterTheMinimumTimeEndsTheVideo)
{
    writeVideo("Movies/Long.bik", 100, 10); // ten seconds, longer than playOut waits
    setup->graphics->queueVideo("Movies/Long.bik", 0.0f);
    ASSERT_TRUE(side->renderFrame()); // started
    kv::frameLoopState().keyPressed = true;
    playOut();
    EXPECT_FALSE(side->hasQueuedVideo());
    EXPECT_TRUE(kv::frameLoopState().keyPressed); // the key byte stays set
}

TEST_F(VideoPlaybackTest, QueueRules)
{
    writeVideo("Movies/Clip.bik", 3, 20);
    LogCapture log;
    setup->graphics->queueVideo("Movies/None.bik", 0.0f);
    EXPECT_EQ(side->queuedVideoCount(), 0u);
    EXPECT_TRUE(log.contains("Movies/None.bik"));

    // The console method queues with its minimum showing time.
    folder->write("Play.con", "renderer.playBink Movies/Clip.bik 2\n");
    std::string result;
    ASSERT_TRUE(io::mainConsole->run("Play.con", io::ScriptArguments{}, result)) << result;
    ASSERT_EQ(side->queuedVideoCount(), 1u);
    EXPECT_EQ(*side->frontVideo(), "Movies/Clip.bik");
    // The front entry's name again adds nothing; the same name in other letter case does.
    setup->graphics->queueVideo("Movies/Clip.bik", 0.0f);
    EXPECT_EQ(side->queuedVideoCount(), 1u);
    setup->graphics->queueVideo("Movies/clip.bik", 0.0f);
    EXPECT_EQ(side->queuedVideoCount(), 2u);
    // Without graphics nothing is queued.
    setup->graphicsEnabled = false;
    setup->graphics->queueVideo("Movies/CLIP.bik", 0.0f);
    EXPECT_EQ(side->queuedVideoCount(), 2u);
    EXPECT_FALSE(side->updateVideo()); // and nothing plays
    setup->graphicsEnabled = true;
    playOut();
    EXPECT_FALSE(side->hasQueuedVideo());
}

TEST_F(VideoPlaybackTest, FilesThatCannotBePlayedAreSkipped)
{
    writeVideo("Movies/Clip.bik", 3, 20);
    folder->write("Movies/Bad.bik", "RIFF and then nothing a video would hold");
    TestVideoSpec huge;
    huge.width = 4200;
    huge.height = 8;
    huge.frames = 1;
    huge.sound = false;
    std::string error;
    ASSERT_TRUE(testsupport::writeTestVideo(*folder / "Movies/Huge.bik", huge, error)) << error;
    setup->graphics->queueVideo("Movies/Bad.bik", 0.0f);
    setup->graphics->queueVideo("Movies/Huge.bik", 0.0f);
    setup->graphics->queueVideo("Movies/Clip.bik", 0.0f);
    ASSERT_EQ(side->queuedVideoCount(), 3u);
    LogCapture log;
    ASSERT_TRUE(side->renderFrame());
    ASSERT_TRUE(side->renderFrame());
    ASSERT_EQ(side->queuedVideoCount(), 1u);
    EXPECT_EQ(*side->frontVideo(), "Movies/Clip.bik");
    EXPECT_TRUE(log.contains("Movies/Bad.bik"));
    EXPECT_TRUE(log.contains("Movies/Huge.bik"));
    playOut();
    EXPECT_FALSE(side->hasQueuedVideo());
}
} // namespace
} // namespace graphicstest
