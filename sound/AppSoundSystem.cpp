#include "sound/AppSoundSystem.h"
#include "sound/SoundVolumeGroups.h"

#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/Log.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFileLoader.h"
#include "sound/SoundListener.h"
#include "sound/SoundScriptReader.h"

namespace vesk::tyr3::sound
{
namespace
{
AppSoundSystem theAppSoundSystem;

// What the renderer's video textures ask for the sound output while sound runs.
class AppSoundOutput final : public rend::SoundOutput
{
public:
    void* getSoundDevice() override
    {
        ISoundDevice* device = sound::getSoundDevice();
        return device ? device->getDirectSound() : nullptr;
    }
};

rend::SoundOutput* makeAppSoundOutput()
{
    return new AppSoundOutput;
}
const kv::SubsystemLink<kv::SoundSystem, kv::NullSoundSystem> appSoundLink(&theAppSoundSystem);
} // namespace

AppSoundSystem::AppSoundSystem() = default;

AppSoundSystem::~AppSoundSystem()
{
    shutdownSound();
}

bool AppSoundSystem::startSound()
{
    if (started) return true;
    // The groups come first: patches find them whether or not a device starts.
    registerVolumeGroup("Default");
    registerVolumeGroup("Menu");
    loader = std::make_unique<SoundFileLoader>();
    if (!createSoundDevice() || !getSoundDevice()->init(nullptr, loader.get()))
    {
        KV_LOG_AT(LogLog) << "No sound output: sound is off";
        // Nothing of a failed start stays behind.
        destroySoundDevice();
        loader.reset();
        return false;
    }
    if (createListener() && !getSoundListener()->init())
    {
        KV_LOG_AT(LogWarning) << "The sound output has no listener: sounds are not placed";
        deleteListener();
    }
    if (SoundListener* listener = getSoundListener())
    {
        listener->setDistanceFactor(1.0f);
        listener->setRolloffFactor(1.0f);
        listener->setDopplerFactor(1.0f);
        listener->commit();
    }
    rend::setSoundOutputFactory(&makeAppSoundOutput);
    rend::createSoundOutput();
    started = true;
    return true;
}

bool AppSoundSystem::applySoundOutput()
{
    if (!started) return false;
    return getSoundDevice()->setPrimaryFormat(quality);
}

void AppSoundSystem::updateSound(f32)
{
    if (!started) return;
    if (SoundListener* listener = getSoundListener()) listener->commit();
}

void AppSoundSystem::shutdownSound()
{
    if (!started) return;
    rend::destroySoundOutput();
    deleteListener();
    destroySoundDevice();
    loader.reset();
    started = false;
}

void AppSoundSystem::setSoundScriptVariable(const std::string& name, const std::string& value)
{
    sound::setSoundScriptVariable(name, value);
}

bool AppSoundSystem::setVolumeGroup(const std::string& group, f32 gain)
{
    return sound::setVolumeGroup(group, gain);
}
} // namespace vesk::tyr3::sound
