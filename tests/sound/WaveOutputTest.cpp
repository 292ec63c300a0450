// The whole path from a WAV file to the ears: the sound started as the program starts it
// plays a file as a positioned sound on a loopback output, and the test mixes a fixed stretch
// of output and compares the channels. A probe program checks the start-up on OpenAL Soft's
// own output settings: the wave-file writer, and no output at all.
#include "AppSoundMix.h"
#include "WaveProbe.h"

#include "sound/SoundSource.h"
#include "sound/StreamedSound.h"
#include "sound/WaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace soundtest
{
namespace
{
// The sums of squares of the mix's left and right samples.
struct Channels
{
    double left = 0, right = 0;
};
Channels channelsOf(const Mix& mix, u32 from, u32 to)
{
    Channels sum;
    for (u32 i = from; i < to; ++i)
    {
        sum.left += double(mix.left(i)) * mix.left(i);
        sum.right += double(mix.right(i)) * mix.right(i);
    }
    return sum;
}

class WaveOutputTest : public AppSoundFixture
{
protected:
    // Loads the file into the source, places it at (x, 0, 0) and plays it looping on an empty
    // mix.
    void playLoopingAt(ISoundSource3D& source, const std::string& file, float x)
    {
        ASSERT_TRUE(source.load(file)) << file;
        source.setPosition(x, 0, 0);
        getSoundListener()->commit();
        ASSERT_TRUE(source.play(platform::dsound::PlayLooping)) << file;
        mix.samples.clear();
    }
};

TEST_F(WaveOutputTest, SoundLeftOfTheListenerIsLouderInTheLeftChannelOfTheMix)
{
    dir.write("tone.wav", wavFile(sineSamples(11025, 22050)));
    placeListenerAtTheOrigin();
    for (float x : {-5.0f, 5.0f})
    {
        std::unique_ptr<ISoundSource3D> source(create3DSource());
        ASSERT_NO_FATAL_FAILURE(playLoopingAt(*source, "tone.wav", x));
        render(Mix::Rate / 2);
        source->stop(true);
        const Channels sum = channelsOf(mix, 0, mix.frames());
        EXPECT_GT(sum.left + sum.right, 1e6) << x;
        if (x < 0)
            EXPECT_GT(sum.left, 2 * sum.right) << sum.left << " " << sum.right;
        else
            EXPECT_GT(sum.right, 2 * sum.left) << sum.left << " " << sum.right;
    }
}

// 2.5 s of a looping one-second stream, updated 15 times a second as the sound update does,
// with a fifteenth of a second of the mix after each update.
TEST_F(WaveOutputTest, AStreamLoopsWithoutGapsOnItsSide)
{
    dir.write("Sound/engine.wav", wavFile(sineSamples(22050, 22050))); // 1 s
    placeListenerAtTheOrigin();
    for (float x : {-5.0f, 5.0f})
    {
        std::unique_ptr<StreamedSound> stream(createStreamedSource());
        ASSERT_NO_FATAL_FAILURE(playLoopingAt(*stream, "Sound/engine.wav", x));
        constexpr u32 UpdatesPerSecond = 15;
        for (u32 update = 0; update < UpdatesPerSecond * 5 / 2; ++update)
        {
            stream->update();
            render(Mix::Rate / UpdatesPerSecond);
        }
        stream->stop(true);
        // Windows of 10 ms from the first update to the last: none silent across the loops.
        const u32 window = Mix::Rate / 100;
        for (u32 at = 0; at + window <= mix.frames(); at += window)
        {
            const Channels sum = channelsOf(mix, at, at + window);
            EXPECT_GT(std::sqrt((sum.left + sum.right) / window), 100)
                << "a gap at " << at * 1000 / Mix::Rate << " ms (x " << x << ")";
        }
        const Channels sum = channelsOf(mix, 0, mix.frames());
        if (x < 0)
            EXPECT_GT(sum.left, 2 * sum.right);
        else
            EXPECT_GT(sum.right, 2 * sum.left);
    }
}

// OpenAL Soft's wave-file writer is an output the start-up opens; without a file to write it
// does not open, and sound stays off.
TEST(WaveOutputStart, TheWaveFileWriterIsAnOutputAndWithoutItsFileSoundStaysOff)
{
    iotest::TempDir dir{"kvwaveout"};
    EXPECT_EQ(runWaveProbe(dir, "", {KV_SOUND_WAVE_PROBE}), 2);
    ASSERT_EQ(runWaveProbe(dir, dir / "mix.wav", {KV_SOUND_WAVE_PROBE}), 0);
    iotest::registerIoModules();
    iotest::installDiskFileManager(dir.path());
    SoundFileLoader loader;
    WaveFile written;
    EXPECT_TRUE(written.openWith(&loader, "mix.wav"));
    EXPECT_EQ(written.format.channels, 2);
    EXPECT_EQ(written.format.bitsPerSample, 16);
    EXPECT_EQ(written.format.samplesPerSec, 22050u);
    io::setFileManager(nullptr);
}
} // namespace
} // namespace soundtest
