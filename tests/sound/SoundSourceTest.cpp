// Sound sources and the sample caches: sharing of a file's samples, the counters, gain,
// pan and pitch as the output receives them, suppressed repeats and where a positioned
// source is heard.
#include "SoundTestSupport.h"

#include "platform/dsound/Buffer.h"
#include "sound/SampleCache.h"
#include "sound/SoundBuffer2D.h"
#include "sound/SoundBuffer3D.h"

#include <gtest/gtest.h>

namespace soundtest
{
namespace
{
// Gives each test two files of 2205 frames at 22050 Hz, a tenth of a second: tone.wav is mono with
// 4410 bytes of samples, stereo.wav has 8820. The byte counts and play lengths expected below
// follow from these sizes, so changing a file here means reworking them.
class SoundSourceTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        dir.write("tone.wav", wavFile(sineSamples(2205, 22050)));
        dir.write("stereo.wav", wavFile(sineSamples(2205, 22050, 2), stereo()));
    }
    static WavLayout stereo()
    {
        WavLayout l;
        l.channels = 2;
        return l;
    }
    static SampleCache& cache2D() { return SampleCache::of(SampleCache::Kind2D); }
    static SampleCache& cache3D() { return SampleCache::of(SampleCache::Kind3D); }
};

TEST_F(SoundSourceTest, SourcesOfOneFileShareOneCacheEntry)
{
    // The counters are compared with these starting values, not with zero, so the test does not
    // depend on what the caches already hold.
    const u32 before2D = cache2D().getSampleMemory();
    const u32 before3D = cache3D().getSampleMemory();
    // Runs once for each order of destruction, because the entry must outlive whichever source
    // goes first, including the one loaded first.
    for (bool firstGoesFirst : {true, false})
    {
        auto a = std::make_unique<SoundBuffer2D>();
        auto b = std::make_unique<SoundBuffer2D>();
        ASSERT_TRUE(a->load("tone.wav"));
        ASSERT_TRUE(b->load("tone.wav"));
        const SampleCache::Entry* entry = cache2D().find("tone.wav");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->users, 2u);
        EXPECT_EQ(entry->sampleBytes, 4410u);
        // 2205 mono frames of 2 bytes make 4410, counted once although two sources use them.
        EXPECT_EQ(cache2D().getSampleMemory(), before2D + 4410);
        EXPECT_EQ(cache3D().getSampleMemory(), before3D);
        if (firstGoesFirst)
            a.reset();
        else
            b.reset();
        // Looked up afresh rather than through the earlier pointer, which is good only as long as
        // the entry exists.
        EXPECT_EQ(cache2D().find("tone.wav")->users, 1u);
        // A later load still finds the samples, whichever source made them.
        auto c = std::make_unique<SoundBuffer2D>();
        ASSERT_TRUE(c->load("tone.wav"));
        EXPECT_EQ(cache2D().find("tone.wav")->users, 2u);
        // One of a and b is already empty here, and resetting an empty unique_ptr does nothing.
        // The last reset to destroy a source must also remove the entry and give its bytes back.
        a.reset();
        b.reset();
        c.reset();
        EXPECT_EQ(cache2D().find("tone.wav"), nullptr);
        EXPECT_EQ(cache2D().getSampleMemory(), before2D);
    }
}

TEST_F(SoundSourceTest, TwoDAndThreeDKeepSeparateEntries)
{
    const u32 before2D = cache2D().getSampleMemory();
    const u32 before3D = cache3D().getSampleMemory();
    std::unique_ptr<ISoundSource> flat(create2DSource());
    std::unique_ptr<ISoundSource3D> placed(create3DSource());
    ASSERT_TRUE(flat->load("stereo.wav"));
    ASSERT_TRUE(placed->load("stereo.wav"));
    // 2205 frames x 2 channels x 2 bytes = 8820. Each cache counts the full amount, since a 2D and
    // a 3D source of one file share nothing.
    EXPECT_EQ(cache2D().getSampleMemory(), before2D + 8820);
    EXPECT_EQ(cache3D().getSampleMemory(), before3D + 8820);
    WaveFormat f;
    // The 3D source still reports both channels: a stereo file is accepted for placing and its
    // format is not reduced to mono.
    ASSERT_TRUE(placed->getFormat(&f));
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 22050u);
    flat.reset();
    placed.reset();
    EXPECT_EQ(cache2D().getSampleMemory(), before2D);
    EXPECT_EQ(cache3D().getSampleMemory(), before3D);
}

TEST_F(SoundSourceTest, LoadFailsForMissingUnplayableOrDeviceLessFiles)
{
    WavLayout wide;
    wide.bits = 24;
    // 300 zero bytes are exactly 100 mono frames of 3 bytes, so the sample width is what makes
    // this file unplayable, not a broken length. The next file has a valid header but an empty
    // data chunk.
    dir.write("wide.wav", wavFile(std::string(300, '\0'), wide));
    dir.write("nodata.wav", wavFile(""));
    const u32 before = cache2D().getSampleMemory();
    for (const char* name : {"missing.wav", "wide.wav", "nodata.wav"})
    {
        SoundBuffer2D source;
        EXPECT_FALSE(source.load(name)) << name;
        // A failed load must leave no entry behind, or a later load of the same name would find
        // one without usable samples.
        EXPECT_EQ(cache2D().find(name), nullptr) << name;
    }
    EXPECT_EQ(cache2D().getSampleMemory(), before);
    // The replacement device never gets initWithOutput, so it has neither an output nor a loader.
    // The load then fails although tone.wav exists and is playable.
    destroySoundDevice();
    ASSERT_TRUE(createSoundDevice());
    SoundBuffer3D source;
    EXPECT_FALSE(source.load("tone.wav"));
    // Operations on an unloaded source do nothing.
    EXPECT_FALSE(source.play(0));
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.getPlayPosition(), 0u);
    u32 in = 0, out = 0;
    EXPECT_FALSE(source.getConeAngles(&in, &out));
}

TEST_F(SoundSourceTest, GainBecomesHundredthsOfADecibel)
{
    struct Case
    {
        float gain;
        i32 volume;
        float stored2D;
        float stored3D;
    };
    // Gains of 1 and above give 0, since the output can only attenuate; zero and negative gains
    // give the floor of -10000. In between the result is ln(gain) x 865.617 cut toward zero:
    // 0.0001 gives -7972.6, hence -7972. The stored gain differs by kind: 2D returns 2.0 as it was
    // set, 3D caps it at 1.0, and both keep -1.0.
    const Case cases[] = {
        {2.0f, 0, 2.0f, 1.0f},
        {1.0f, 0, 1.0f, 1.0f},
        {0.5f, -599, 0.5f, 0.5f}, // ln 0.5 x 865.617 = -599.99998, truncated
        {0.0001f, -7972, 0.0001f, 0.0001f},
        {0.0f, -10000, 0.0f, 0.0f},
        {-1.0f, -10000, -1.0f, -1.0f},
    };
    SoundBuffer2D flat;
    SoundBuffer3D placed;
    ASSERT_TRUE(flat.load("tone.wav"));
    ASSERT_TRUE(placed.load("tone.wav"));
    for (const Case& c : cases)
    {
        EXPECT_EQ(volumeOfGain(c.gain), c.volume) << c.gain;
        flat.setVolume(c.gain);
        placed.setVolume(c.gain);
        EXPECT_EQ(flat.getBuffer()->getVolume(), c.volume) << c.gain;
        EXPECT_EQ(placed.getBuffer()->getVolume(), c.volume) << c.gain;
        EXPECT_EQ(flat.getVolume(), c.stored2D) << c.gain;
        EXPECT_EQ(placed.getVolume(), c.stored3D) << c.gain;
    }
    // The volume outside the cone is capped at 1 and converted on the same curve as the gain.
    placed.setConeOutsideVolume(3.0f);
    EXPECT_EQ(placed.getConeOutsideVolume(), 1.0f);
    EXPECT_EQ(placed.getBuffer()->getConeOutsideVolume(), 0);
    placed.setConeOutsideVolume(0.5f);
    EXPECT_EQ(placed.getBuffer()->getConeOutsideVolume(), -599);
}

TEST_F(SoundSourceTest, PanAttenuatesTheOtherSide)
{
    // The size follows the gain curve applied to 1 - |pan|, and the sign is that of the pan: 0.25
    // leaves 0.75, and ln 0.75 x 865.617 = -249.02, so 249. At or beyond full pan nothing is left
    // and the value is 10000 with that sign.
    const std::pair<float, i32> cases[] = {{0.5f, 599},   {-0.5f, -599}, {-1.0f, -10000},
                                           {1.5f, 10000}, {0.0f, 0},     {0.25f, 249}};
    SoundBuffer2D flat;
    ASSERT_TRUE(flat.load("tone.wav"));
    for (auto [pan, expected] : cases)
    {
        EXPECT_EQ(panOfBalance(pan), expected) << pan;
        flat.setPan(pan);
        // The source returns the pan as it was set, even 1.5; only the value sent to the output is
        // limited.
        EXPECT_EQ(flat.getPan(), pan);
        EXPECT_EQ(flat.getBuffer()->getPan(), expected) << pan;
    }
}

TEST_F(SoundSourceTest, PitchSetsTheRateWithinTheDeviceLimits)
{
    SoundBuffer2D flat;
    ASSERT_TRUE(flat.load("tone.wav"));
    EXPECT_EQ(flat.getFrequency(), 22050u);
    flat.setPitch(2.0f);
    EXPECT_EQ(flat.getFrequency(), 44100u);
    EXPECT_FLOAT_EQ(flat.getPitchOctaves(), 1.0f);
    EXPECT_FLOAT_EQ(flat.getPitch(), 2.0f);
    // Pitch multiplies the file's own rate, not the current one: after 44100 a pitch of 0.5 gives
    // 11025, not 22050.
    flat.setPitch(0.5f);
    EXPECT_EQ(flat.getFrequency(), 11025u);
    flat.setPitch(0.0f); // counts as 0.001: 22 Hz, below the device's minimum
    // The octaves come from the substituted 0.001, about -9.97, and not from the rate, which is
    // raised to the device's minimum.
    EXPECT_NEAR(flat.getPitchOctaves(), std::log2(0.001f), 1e-4);
    EXPECT_EQ(flat.getFrequency(), getSoundDevice()->getMinSampleRate());
    flat.setPitch(1000.0f); // far above the maximum
    EXPECT_EQ(flat.getFrequency(), getSoundDevice()->getMaxSampleRate());
    // Not-a-number must still end in a valid rate, here the minimum.
    flat.setPitch(std::nanf(""));
    EXPECT_EQ(flat.getFrequency(), getSoundDevice()->getMinSampleRate());
    flat.setFrequency(30000.7f); // absolute, truncated
    EXPECT_EQ(flat.getFrequency(), 30000u);
    // A negative frequency is ignored and the last rate stays, unlike a pitch that is too low,
    // which is raised to the minimum.
    flat.setFrequency(-5.0f);
    EXPECT_EQ(flat.getFrequency(), 30000u);
}

TEST_F(SoundSourceTest, RepeatedPositionsAreNotSentAgain)
{
    SoundBuffer3D placed;
    ASSERT_TRUE(placed.load("tone.wav"));
    placed.setPosition(1, 2, 3);
    placed.setVelocity(4, 5, 6);
    // Move the output buffer behind the source's back: a repeat must not touch it.
    placed.getBuffer()->setPosition({9, 9, 9}, platform::dsound::Apply::Deferred);
    placed.getBuffer()->setVelocity({8, 8, 8}, platform::dsound::Apply::Deferred);
    placed.setPosition(1, 2, 3);
    placed.setVelocity(4, 5, 6);
    // Still the values set directly on the buffer, which shows that the repeat was dropped by
    // comparing with what the source last sent, not with what the buffer holds.
    EXPECT_EQ(placed.getBuffer()->getPosition(), (platform::dsound::Vector3{9, 9, 9}));
    EXPECT_EQ(placed.getBuffer()->getVelocity(), (platform::dsound::Vector3{8, 8, 8}));
    // One changed coordinate is enough to send the whole vector again.
    placed.setPosition(1, 2, 4);
    EXPECT_EQ(placed.getBuffer()->getPosition(), (platform::dsound::Vector3{1, 2, 4}));
    Vec3 p;
    placed.getPosition(&p);
    EXPECT_EQ(p.z, 4.0f);
}

TEST_F(SoundSourceTest, ThreeDSettingsReachTheOutput)
{
    SoundBuffer3D placed;
    // The default distances can be read before any file is loaded.
    EXPECT_EQ(placed.getMaxDistance(), 60.0f);
    EXPECT_EQ(placed.getMinDistance(), 10.0f);
    ASSERT_TRUE(placed.load("tone.wav"));
    placed.setMaxDistance(120.0f);
    placed.setMinDistance(5.0f);
    placed.setConeAngles(90, 180);
    placed.setConeOrientation(0, 0, -1);
    platform::dsound::Buffer* b = placed.getBuffer();
    EXPECT_EQ(b->getMaxDistance(), 120.0f);
    EXPECT_EQ(b->getMinDistance(), 5.0f);
    u32 in = 0, out = 0;
    ASSERT_TRUE(placed.getConeAngles(&in, &out));
    EXPECT_EQ(in, 90u);
    EXPECT_EQ(out, 180u);
    EXPECT_EQ(b->getConeOrientation(), (platform::dsound::Vector3{0, 0, -1}));
    EXPECT_TRUE(b->is3D());
    // The whole flag value is compared, so any capability added to or dropped from a 3D buffer
    // shows up here. The 2D buffer in the next test has a different value.
    EXPECT_EQ(b->getFlags(), 0x600B0u);
}

TEST_F(SoundSourceTest, PlayStopAndRewind)
{
    SoundBuffer2D flat;
    ASSERT_TRUE(flat.load("tone.wav"));
    EXPECT_EQ(flat.getBuffer()->getFlags(), 0x400E0u);
    ASSERT_TRUE(flat.play(platform::dsound::PlayLooping));
    EXPECT_TRUE(flat.isPlaying());
    EXPECT_TRUE(flat.isLooping());
    // 2000 output frames at 44100 Hz use up about 1000 of the tone's 2205 frames, so the loop has
    // not wrapped and the position must be above zero.
    std::vector<std::int16_t> mix(2 * 2000);
    output()->renderSamples(mix.data(), 2000);
    // Stopping with false keeps the position, so play could resume there; stopping with true goes
    // back to the start.
    ASSERT_TRUE(flat.stop(false));
    EXPECT_FALSE(flat.isPlaying());
    EXPECT_GT(flat.getPlayPosition(), 0u);
    ASSERT_TRUE(flat.stop(true));
    EXPECT_EQ(flat.getPlayPosition(), 0u);
    EXPECT_TRUE(flat.setPlayPosition(100));
    EXPECT_EQ(flat.getPlayPosition(), 100u);
    EXPECT_FALSE(flat.play(platform::dsound::PlayLocHardware));
    EXPECT_TRUE(flat.release());
    // Release drops the output buffer, and the source must still answer isPlaying without one.
    EXPECT_EQ(flat.getBuffer(), nullptr);
    EXPECT_FALSE(flat.isPlaying());
}

// Loudness of each channel over the mix.
std::pair<double, double> loudness(const std::vector<std::int16_t>& mix)
{
    // Root of the summed squares, not divided by the number of frames, so values are comparable
    // only between mixes of equal length. Samples are interleaved, left first.
    double l = 0, r = 0;
    for (std::size_t i = 0; i + 1 < mix.size(); i += 2)
    {
        l += double(mix[i]) * mix[i];
        r += double(mix[i + 1]) * mix[i + 1];
    }
    return {std::sqrt(l), std::sqrt(r)};
}

TEST_F(SoundSourceTest, SourceLeftOfTheListenerIsLouderOnTheLeft)
{
    // The base fixture creates no listener, so this test makes its own; the fixture's TearDown
    // deletes it.
    ASSERT_TRUE(createListener());
    ASSERT_TRUE(getSoundListener()->init());
    for (float x : {-20.0f, 20.0f})
    {
        SoundBuffer3D placed;
        ASSERT_TRUE(placed.load("tone.wav"));
        // Facing +z with +y up puts +x on the listener's right, so x = -20 is heard on the left.
        const Vec3 origin(0, 0, 0), front(0, 0, 1), top(0, 1, 0);
        getSoundListener()->setPosition(&origin);
        getSoundListener()->setOrientation(&front, &top);
        placed.setPosition(x, 0, 0);
        // Committed after both the listener and the source are placed, and before anything is
        // rendered.
        getSoundListener()->commit();
        // Looping is needed because the mix below lasts 0.2 s (8820 frames at 44100 Hz), twice as
        // long as the tone.
        ASSERT_TRUE(placed.play(platform::dsound::PlayLooping));
        std::vector<std::int16_t> mix(2 * 8820);
        output()->renderSamples(mix.data(), 8820);
        auto [left, right] = loudness(mix);
        // Requires real sound first, so that the left-right ratio is not judged on near silence.
        EXPECT_GT(left + right, 1000.0) << x;
        if (x < 0)
            EXPECT_GT(left, 2 * right);
        else
            EXPECT_GT(right, 2 * left);
    }
}
} // namespace
} // namespace soundtest
