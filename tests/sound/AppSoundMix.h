// The program's sound start-up on a loopback output that mixes only when asked: a test steps
// its own time and mixes a fixed stretch of output after each step, so how much of the mix
// each step makes does not depend on scheduling.
#pragma once

#include "SoundTestSupport.h"

#include "KVMainNewRend/services/SoundService.h"
#include "sound/AppSoundSystem.h"
#include "sound/PatchTable.h"
#include "sound/SoundScriptReader.h"

#include <cstdint>
#include <vector>

namespace soundtest
{
// 16-bit stereo frames, left and right interleaved.
struct Mix
{
    static constexpr u32 Rate = 22050;
    std::vector<std::int16_t> samples;

    u32 frames() const { return u32(samples.size() / 2); }
    double seconds() const { return double(frames()) / Rate; }
    int left(u32 frame) const { return samples[2 * std::size_t(frame)]; }
    int right(u32 frame) const { return samples[2 * std::size_t(frame) + 1]; }
};

// A temporary folder behind the file manager and the sound started as the program starts it,
// on a loopback output at the mix's rate, with room for 32 voices; at the end the sound is
// shut down and the patch table, the voice limit and the script settings are as at start.
class AppSoundFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        iotest::registerIoModules();
        iotest::installDiskFileManager(dir.path());
        system = dynamic_cast<AppSoundSystem*>(&kv::soundSystem());
        ASSERT_NE(system, nullptr) << "the sound library registers its sound system";
        std::string error;
        auto output = platform::dsound::Device::createLoopback(Mix::Rate, error);
        ASSERT_NE(output, nullptr) << error;
        ASSERT_TRUE(system->startSound(std::move(output)));
        ASSERT_NE(getSoundListener(), nullptr);
        voiceScheduler().setMaxVoices(32);
    }
    void TearDown() override
    {
        if (system) system->shutdownSound();
        voiceScheduler().setMaxVoices(0);
        restoreSoundPatchDefaults();
        clearSoundScriptSettings();
        io::setFileManager(nullptr);
    }
    // Mixes that many frames of the output onto the end of the mix.
    void render(u32 frames)
    {
        const std::size_t at = mix.samples.size();
        mix.samples.resize(at + 2 * std::size_t(frames));
        ASSERT_TRUE(getSoundDevice()->getDirectSound()->renderSamples(mix.samples.data() + at, frames));
    }
    // The listener at the origin looking along +z, applied.
    void placeListenerAtTheOrigin()
    {
        const Vec3 origin(0, 0, 0), front(0, 0, 1), top(0, 1, 0);
        SoundListener* listener = getSoundListener();
        listener->setPosition(&origin);
        listener->setOrientation(&front, &top);
        listener->commit();
    }

    iotest::TempDir dir{"kvsoundmix"};
    AppSoundSystem* system = nullptr;
    Mix mix;
};
} // namespace soundtest
