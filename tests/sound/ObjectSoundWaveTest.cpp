// A sound script read through the reader and played on a moving object, heard through
// OpenAL Soft's wave-file output: the script's volume, its looping, the volume following the
// object's speed through a controller, and the Doppler shift as the object passes.
#include "WaveProbe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace soundtest
{
namespace
{
// Included by the car's script: the patch and its sample, played with the looping flag.
const char* const carSample = "newPatch\n"
                              "stream Sound/engine.wav\n";

const char* const carScript = "/* The car's engine: a tone whose volume follows the car's speed. */\n"
                              "#beginMap Priority\n"
                              "Low\n"
                              "Normal\n"
                              "High\n"
                              "#endMap\n"
                              "#include car_sample.ssc\n"
                              "loop\n"
                              "minDistance 200\n"
                              "priority #map<Priority::High>\n"
                              "#templateLevel LOW\n"
                              "volume 0.1\n"
                              "#templateLevel HIGH\n"
                              "volume 0.5\n"
                              "beginEffect\n"
                              "controlDestination Volume\n"
                              "controlSource Speed\n"
                              "envelope Linear\n"
                              "param 0\n"
                              "param 0.025\n"
                              "endEffect\n"
                              "#templateLevel\n";

constexpr double Rate = 22050.0;

struct Window
{
    double rms = 0;
    double hertz = 0; // from the sign changes of the summed channels
};

Window measure(const WaveFile& mix, double from, double to)
{
    const auto first = std::uint32_t(from * Rate), last = std::uint32_t(to * Rate);
    double sum = 0;
    u32 changes = 0;
    int previous = 0;
    for (std::uint32_t i = first; i < last; ++i)
    {
        const int l = mixSample(mix, i, 0), r = mixSample(mix, i, 1);
        sum += double(l) * l + double(r) * r;
        const int sign = l + r > 0 ? 1 : (l + r < 0 ? -1 : 0);
        if (sign && previous && sign != previous) ++changes;
        if (sign) previous = sign;
    }
    return {std::sqrt(sum / (last - first)), changes / (2.0 * (to - from))};
}

using ObjectSoundWaveTest = SoundFixture;

TEST_F(ObjectSoundWaveTest, ScriptedEngineOnAPassingCarLoopsFollowsSpeedAndShiftsPitch)
{
    dir.write("Sound/engine.wav", wavFile(sineSamples(11025, 22050))); // half a second of 440 Hz
    dir.write("Sound/car_sample.ssc", carSample);
    dir.write("Sound/car.ssc", carScript);
    ASSERT_EQ(
        runWaveProbe(dir, dir / "mix.wav", {KV_SOUND_OBJECT_PROBE, dir.path(), "Sound/car.ssc", "HIGH"}), 0);

    // The script's level: volume 0.5 at the speed where the controller gives 1, a quarter
    // at half that speed.
    std::ifstream report(dir / "report.txt");
    u32 fast = 0, slow = 0;
    for (float t; report >> t;)
    {
        int mB = 0;
        report >> mB;
        if (t > 0.1f && t < 1.9f)
        {
            EXPECT_EQ(mB, -599) << "at " << t << " s";
            ++fast;
        }
        if (t > 2.1f)
        {
            EXPECT_EQ(mB, -1199) << "at " << t << " s";
            ++slow;
        }
    }
    EXPECT_GT(fast, 20u);
    EXPECT_GT(slow, 10u);

    WaveFile mix;
    ASSERT_TRUE(mix.openWith(loader.get(), "mix.wav"));
    ASSERT_EQ(mix.format.channels, 2);
    const double seconds = mix.sampleBytes / 4 / Rate;
    double start = 0;
    while (start + 0.01 < seconds && measure(mix, start, start + 0.01).rms < 100)
        start += 0.01;
    ASSERT_GT(seconds, start + 2.9) << "less than 2.9 s of sound";

    // Six loops of the half-second sample without a gap.
    for (double at = start; at + 0.01 < start + 2.9; at += 0.01)
        ASSERT_GT(measure(mix, at, at + 0.01).rms, 100) << "a gap at " << at - start << " s";

    const Window coming = measure(mix, start + 0.2, start + 0.8);
    const Window going = measure(mix, start + 1.3, start + 1.9);
    const Window slower = measure(mix, start + 2.2, start + 2.8);
    // 440 Hz heard from a source at 40 m/s: 498 Hz coming, 394 Hz going; 416 Hz going at 20.
    EXPECT_GT(coming.hertz, 475) << coming.hertz;
    EXPECT_LT(coming.hertz, 520) << coming.hertz;
    EXPECT_GT(going.hertz, 375) << going.hertz;
    EXPECT_LT(going.hertz, 410) << going.hertz;
    EXPECT_GT(slower.hertz, going.hertz + 8) << slower.hertz;
    EXPECT_LT(slower.hertz, 440) << slower.hertz;
    // Half the speed, half the gain.
    EXPECT_NEAR(slower.rms / going.rms, 0.5, 0.12) << slower.rms << " " << going.rms;
}

TEST_F(ObjectSoundWaveTest, AScriptThatCannotBeReadGivesNoPlayer)
{
    EXPECT_EQ(
        runWaveProbe(dir, dir / "mix.wav", {KV_SOUND_OBJECT_PROBE, dir.path(), "Sound/none.ssc", "HIGH"}), 3);
}
} // namespace
} // namespace soundtest
