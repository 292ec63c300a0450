// The whole path from a WAV file to the ears: the probe program plays a file as a
// positioned sound with OpenAL Soft writing its output to a WAV file, and the test reads
// the written mix back and compares the channels.
#include "WaveProbe.h"

#include <gtest/gtest.h>

namespace soundtest
{
namespace
{
// Runs the probe with OpenAL Soft writing to mixFile (empty: the wave writer has no file and
// does not open); answers its exit status.
int runProbe(const iotest::TempDir& dir, const std::string& mixFile, float x,
             const std::string& file = "tone.wav", const std::string& duration = "500", bool streamed = false)
{
    std::vector<std::string> args{KV_SOUND_WAVE_PROBE, dir.path(), file, std::to_string(x), duration};
    if (streamed) args.push_back("stream");
    return runWaveProbe(dir, mixFile, args);
}

using WaveOutputTest = SoundFixture;

TEST_F(WaveOutputTest, SoundLeftOfTheListenerIsLouderInTheLeftChannelOfTheWrittenMix)
{
    dir.write("tone.wav", wavFile(sineSamples(11025, 22050)));
    for (float x : {-5.0f, 5.0f})
    {
        const std::string mix = x < 0 ? "left-mix.wav" : "right-mix.wav";
        ASSERT_EQ(runProbe(dir, dir / mix, x), 0) << x;
        WaveFile written;
        ASSERT_TRUE(written.openWith(loader.get(), mix)) << x;
        ASSERT_EQ(written.format.channels, 2);
        ASSERT_EQ(written.format.bitsPerSample, 16);
        ASSERT_GT(written.sampleBytes, 22050u * 4 / 10) << "less than 0.2 s written";
        double left = 0, right = 0;
        for (u32 i = 0; i + 4 <= written.sampleBytes; i += 4)
        {
            const double l = std::int16_t(readLE16(written.samples + i));
            const double r = std::int16_t(readLE16(written.samples + i + 2));
            left += l * l;
            right += r * r;
        }
        EXPECT_GT(left + right, 1e6) << x;
        if (x < 0)
            EXPECT_GT(left, 2 * right) << left << " " << right;
        else
            EXPECT_GT(right, 2 * left) << left << " " << right;
    }
}
TEST_F(WaveOutputTest, AStreamLoopsWithoutGapsOnItsSide)
{
    dir.write("Sound/engine.wav", wavFile(sineSamples(22050, 22050))); // 1 s
    for (float x : {-5.0f, 5.0f})
    {
        const std::string mix = x < 0 ? "left-stream.wav" : "right-stream.wav";
        ASSERT_EQ(runProbe(dir, dir / mix, x, "Sound/engine.wav", "2500", true), 0) << x;
        WaveFile written;
        ASSERT_TRUE(written.openWith(loader.get(), mix)) << x;
        ASSERT_EQ(written.format.channels, 2);
        // Windows of 10 ms from the first sound to the last: none silent across the loops.
        const u32 window = 220, frames = written.sampleBytes / 4;
        std::vector<double> level;
        double left = 0, right = 0;
        for (u32 at = 0; at + window <= frames; at += window)
        {
            double sum = 0;
            for (u32 i = at; i < at + window; ++i)
            {
                const double l = std::int16_t(readLE16(written.samples + 4 * i));
                const double r = std::int16_t(readLE16(written.samples + 4 * i + 2));
                sum += l * l + r * r;
                left += l * l;
                right += r * r;
            }
            level.push_back(std::sqrt(sum / window));
        }
        std::size_t first = 0, last = level.size();
        while (first < level.size() && level[first] < 100)
            ++first;
        while (last > first && level[last - 1] < 100)
            --last;
        ASSERT_GT(last - first, 150u) << "less than 1.5 s of sound (x " << x << ")";
        for (std::size_t w = first; w < last; ++w)
            EXPECT_GT(level[w], 100) << "a gap at " << w * 10 << " ms (x " << x << ")";
        if (x < 0)
            EXPECT_GT(left, 2 * right);
        else
            EXPECT_GT(right, 2 * left);
    }
}

TEST_F(WaveOutputTest, WithoutAnOutputSoundStaysOff)
{
    dir.write("tone.wav", wavFile(sineSamples(1000, 22050)));
    EXPECT_EQ(runProbe(dir, "", 0.0f), 2);
}
} // namespace
} // namespace soundtest
