// A sound script read through the reader and played on a moving object with the sound update
// the program runs, heard through a loopback output: the script's volume, its looping, the
// volume following the object's speed through a controller, and the Doppler shift as the
// object passes.
#include "AppSoundMix.h"
#include "MovingObject.h"

#include "sound/ObjectSoundPlayer.h"
#include "sound/OwningList.h"
#include "sound/SoundInstance.h"
#include "sound/SoundPatch.h"
#include "sound/SoundSource.h"

#include <gtest/gtest.h>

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

struct Window
{
    double rms = 0;
    double hertz = 0; // from the sign changes of the summed channels
};

Window measure(const Mix& mix, double from, double to)
{
    const auto first = std::uint32_t(from * Mix::Rate), last = std::uint32_t(to * Mix::Rate);
    double sum = 0;
    u32 changes = 0;
    int previous = 0;
    for (std::uint32_t i = first; i < last; ++i)
    {
        const int l = mix.left(i), r = mix.right(i);
        sum += double(l) * l + double(r) * r;
        const int sign = l + r > 0 ? 1 : (l + r < 0 ? -1 : 0);
        if (sign && previous && sign != previous) ++changes;
        if (sign) previous = sign;
    }
    return {std::sqrt(sum / (last - first)), changes / (2.0 * (to - from))};
}

// The volume in hundredths of a decibel of the voice the player's first layer names; 1 when it
// has none.
int layerVolume(const ObjectSoundPlayer& player)
{
    const SoundHandle& h = *player.layerHandle(0);
    SoundPatch* patch = getSoundPatch(h.patchIndex);
    auto* voice = patch ? static_cast<SoundInstance*>(patch->getInstance(h.instanceId)) : nullptr;
    return voice && voice->getSource() ? volumeOfGain(voice->getSource()->getVolume()) : 1;
}

using ObjectSoundWaveTest = AppSoundFixture;

// The listener stands at the origin looking along +z. The car runs along z = 3 at 40 m/s from
// x = -40 for two seconds (passing the listener after one), then at 20 m/s for one more, in
// steps of a thirtieth of a second, each followed by its thirtieth of a second of the mix.
TEST_F(ObjectSoundWaveTest, ScriptedEngineOnAPassingCarLoopsFollowsSpeedAndShiftsPitch)
{
    dir.write("Sound/engine.wav", wavFile(sineSamples(11025, 22050))); // half a second of 440 Hz
    dir.write("Sound/car_sample.ssc", carSample);
    dir.write("Sound/car.ssc", carScript);
    setSoundScriptTemplateLevel("HIGH");
    auto patches = newOwningList();
    SoundPlayerGroup group;
    ASSERT_TRUE(readSoundScript("Sound/car.ssc", patches.get()));
    ASSERT_TRUE(group.build(patches.get()));
    ASSERT_GT(group.size(), 0u);
    MovingObject car;
    ASSERT_NE(car.get(), nullptr);
    placeListenerAtTheOrigin();
    group.setObjectAll(car.get());

    constexpr u32 StepsPerSecond = 30, Steps = 3 * StepsPerSecond;
    // The script's level: volume 0.5 at the speed where the controller gives 1, a quarter
    // at half that speed.
    u32 fast = 0, slow = 0;
    for (u32 step = 0; step < Steps; ++step)
    {
        const f32 t = f32(step) / StepsPerSecond, dt = step ? 1.0f / StepsPerSecond : 0.0f;
        if (t < 2.0f)
            car.moveTo(Vec3(-40.0f + 40.0f * t, 0, 3), Vec3(40, 0, 0));
        else
            car.moveTo(Vec3(40.0f + 20.0f * (t - 2.0f), 0, 3), Vec3(20, 0, 0));
        if (step == 0) group.startAll();
        updateSoundPlayers(dt);
        updateSoundPatches(dt);
        getSoundListener()->commit();
        const int mB = layerVolume(*group.player(0));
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
        render(Mix::Rate / StepsPerSecond);
    }
    group.releaseAll();
    updateSoundPlayers(0.0f);
    updateSoundPatches(0.0f);
    EXPECT_GT(fast, 50u);
    EXPECT_GT(slow, 25u);

    // Six loops of the half-second sample without a gap, from the first step to the last.
    ASSERT_EQ(mix.frames(), Steps * (Mix::Rate / StepsPerSecond));
    for (double at = 0; at + 0.01 <= mix.seconds(); at += 0.01)
        ASSERT_GT(measure(mix, at, at + 0.01).rms, 100) << "a gap at " << at << " s";

    const Window coming = measure(mix, 0.2, 0.8);
    const Window going = measure(mix, 1.3, 1.9);
    const Window slower = measure(mix, 2.2, 2.8);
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
} // namespace
} // namespace soundtest
