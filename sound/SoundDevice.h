// The sound device: the program's one connection to the sound output. It opens the output,
// fixes the mixing rate from the sound quality chosen in the menus and answers the
// capability questions of the sound sources and the statistics (hardware voices, sample
// rate limits). One process-wide device, made at sound start-up and deleted at shutdown:
//
//   createSoundDevice();
//   if (!getSoundDevice()->init(window, loader)) ... sound stays off
//   getSoundDevice()->setPrimaryFormat(quality);   // 0: 11025 Hz, 1: 22050 Hz, 2: 44100 Hz
//   ...
//   destroySoundDevice();
//
// getDirectSound() is the output the sound sources make their buffers on (null while the
// device has none). Main thread only.
#pragma once

#include "foundation/Types.h"
#include "platform/dsound/SoundTypes.h"

#include <memory>

namespace platform::dsound
{
class Device;
}
namespace platform::win32
{
class Window;
}

namespace vesk::tyr3::sound
{
class SoundFileLoader;

class ISoundDevice
{
public:
    virtual ~ISoundDevice() = default;
    // Opens the output; false (and no output) when there is none.
    virtual bool init(platform::win32::Window* window, SoundFileLoader* loader) = 0;
    // Mixing rate of the quality: 0 -> 11025 Hz, 1 -> 22050 Hz, 2 -> 44100 Hz, else 22050 Hz.
    virtual bool setPrimaryFormat(u32 quality) = 0;
    // The rate the output accepted; 0 without output.
    virtual u32 getPrimaryFrequency() = 0;
    virtual SoundFileLoader* getFileLoader() = 0;
    virtual u32 getMaxHardwareVoices() = 0;
    virtual u32 getFreeHardwareVoices() = 0;
    virtual u32 getMaxSampleRate() = 0;
    virtual u32 getMinSampleRate() = 0;

    // The output the sources play on; null before a successful init.
    virtual platform::dsound::Device* getDirectSound() = 0;
};

class DX8SoundDevice final : public ISoundDevice
{
public:
    DX8SoundDevice();
    ~DX8SoundDevice() override;

    bool init(platform::win32::Window* window, SoundFileLoader* loader) override;
    bool setPrimaryFormat(u32 quality) override;
    u32 getPrimaryFrequency() override;
    SoundFileLoader* getFileLoader() override { return fileLoader; }
    u32 getMaxHardwareVoices() override;
    u32 getFreeHardwareVoices() override;
    u32 getMaxSampleRate() override;
    u32 getMinSampleRate() override;
    platform::dsound::Device* getDirectSound() override { return directSound.get(); }

    // init over an output made elsewhere (a loopback output in tests); false when null.
    bool initWithOutput(std::unique_ptr<platform::dsound::Device> output, platform::win32::Window* window,
                        SoundFileLoader* loader);

    // The mixing rate of a sound quality.
    static u32 rateOfQuality(u32 quality);

private:
    std::unique_ptr<platform::dsound::Device> directSound;
    platform::dsound::DeviceCaps caps;
    platform::win32::Window* window = nullptr;
    SoundFileLoader* fileLoader = nullptr;
};

// The process-wide device: true when it exists afterwards.
bool createSoundDevice();
// Deletes the device and clears the pointer (nothing when none exists).
void destroySoundDevice();
// Null before createSoundDevice.
ISoundDevice* getSoundDevice();
} // namespace vesk::tyr3::sound
