// The sound device of the game object tests on a loopback output: sound players really
// start and the mix can be read back.
#pragma once

#include "platform/dsound/Device.h"
#include "sound/PatchTable.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFileLoader.h"
#include "sound/SoundListener.h"
#include "sound/VoiceScheduler.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gameobjecttest
{
using namespace vesk::tyr3;

// The sound device on a loopback output with a listener at the origin: the mix is made on
// request, as long as the simulation asks. Everything is taken down again at the end.
class LoopbackSound
{
public:
    static constexpr u32 Rate = 44100;

    bool open()
    {
        loader = std::make_unique<sound::SoundFileLoader>();
        std::string error;
        auto output = platform::dsound::Device::createLoopback(Rate, error);
        if (!output || !sound::createSoundDevice()) return false;
        auto* device = static_cast<sound::DX8SoundDevice*>(sound::getSoundDevice());
        if (!device->initWithOutput(std::move(output), nullptr, loader.get())) return false;
        if (!sound::createListener() || !sound::getSoundListener()->init()) return false;
        sound::voiceScheduler().setMaxVoices(32);
        return true;
    }
    ~LoopbackSound()
    {
        sound::clearSoundPatches();
        sound::voiceScheduler().setMaxVoices(0);
        sound::restoreSoundPatchDefaults();
        sound::deleteListener();
        sound::destroySoundDevice();
    }
    // One sound update over dt, and dt of the mix (left channel) appended to mix.
    void play(float dt)
    {
        sound::updateSoundPlayers(dt);
        sound::updateSoundPatches(dt);
        sound::getSoundListener()->commit();
        const u32 frames = u32(std::lround(dt * float(Rate)));
        std::vector<std::int16_t> out(std::size_t(frames) * 2);
        sound::getSoundDevice()->getDirectSound()->renderSamples(out.data(), frames);
        for (u32 i = 0; i < frames; ++i)
            mix.push_back(float(out[2 * i]));
    }

    std::vector<float> mix;

private:
    std::unique_ptr<sound::SoundFileLoader> loader;
};
} // namespace gameobjecttest
