/*
 * Opens the sound output, owns it and answers questions about it. init creates the output and
 * hands it to initWithOutput, which takes a snapshot of its capabilities; the fixed limits come
 * from that snapshot, while the state that changes is asked of the output itself. Creating the
 * process-wide device and opening its output are separate steps, so a device can exist without
 * output.
 */
#include "sound/SoundDevice.h"

#include "foundation/Log.h"
#include "platform/dsound/Device.h"

#include <new>

namespace vesk::tyr3::sound
{
namespace
{
ISoundDevice* theSoundDevice = nullptr;
}

DX8SoundDevice::DX8SoundDevice() = default;
DX8SoundDevice::~DX8SoundDevice() = default;

bool DX8SoundDevice::init(platform::win32::Window* w, SoundFileLoader* loader)
{
    std::string error;
    std::unique_ptr<platform::dsound::Device> output = platform::dsound::Device::create(error);
    if (!output)
    {
        // Kept even when no output opens, so getFileLoader still returns the loader.
        window = w;
        fileLoader = loader;
        KV_LOG_AT(LogWarning) << "sound device: " << error;
        return false;
    }
    return initWithOutput(std::move(output), w, loader);
}

bool DX8SoundDevice::initWithOutput(std::unique_ptr<platform::dsound::Device> output,
                                    platform::win32::Window* w, SoundFileLoader* loader)
{
    window = w;
    fileLoader = loader;
    directSound = std::move(output);
    if (!directSound) return false;
    caps = directSound->getCaps();
    return true;
}

u32 DX8SoundDevice::rateOfQuality(u32 quality)
{
    switch (quality)
    {
    case 0:
        return 11025;
    case 2:
        return 44100;
    default:
        return 22050;
    }
}

bool DX8SoundDevice::setPrimaryFormat(u32 quality)
{
    if (!directSound) return false;
    std::string error;
    return directSound->setPrimaryFormat(rateOfQuality(quality), error);
}

u32 DX8SoundDevice::getPrimaryFrequency()
{
    return directSound ? directSound->getPrimaryFormat().samplesPerSec : 0;
}

u32 DX8SoundDevice::getMaxHardwareVoices()
{
    return caps.maxHw3DAllBuffers;
}

u32 DX8SoundDevice::getFreeHardwareVoices()
{
    // Asked afresh, since the free count changes as voices are taken and the snapshot would still
    // show the count at init.
    return directSound ? directSound->getCaps().freeHw3DAllBuffers : 0;
}

u32 DX8SoundDevice::getMaxSampleRate()
{
    return caps.maxSecondarySampleRate;
}

u32 DX8SoundDevice::getMinSampleRate()
{
    return caps.minSecondarySampleRate;
}

bool createSoundDevice()
{
    if (theSoundDevice) return true;
    // The nothrow form turns a failed allocation into a false result instead of an exception.
    theSoundDevice = new (std::nothrow) DX8SoundDevice;
    return theSoundDevice != nullptr;
}

void destroySoundDevice()
{
    delete theSoundDevice;
    // Cleared so that getSoundDevice gives null and createSoundDevice can make a new device.
    theSoundDevice = nullptr;
}

ISoundDevice* getSoundDevice()
{
    return theSoundDevice;
}
} // namespace vesk::tyr3::sound
