// The sound system the shell drives (start, output setting, per-frame update, shutdown),
// over the sound device, its file loader and the listener. Registered into the shell's sound
// slot by the sound library. Without an output the start logs why and leaves sound off;
// every later call then does nothing.
//
//   soundSystem().startSound();          // loader, device, listener
//   system.startSound(std::move(output)); // the same on an output made elsewhere
//   soundSystem().applySoundOutput();    // mixing rate of the sound quality
//   soundSystem().updateSound(elapsed);  // commits the listener and sources
//   soundSystem().shutdownSound();
#pragma once

#include "KVMainNewRend/services/SoundService.h"

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <memory>
#include <vector>

namespace platform::dsound
{
class Device;
}

namespace vesk::tyr3::sound
{
class SoundFileLoader;

class AppSoundSystem final : public kv::ISoundService
{
public:
    AppSoundSystem();
    ~AppSoundSystem() override;

    bool startSound() override;
    // The same start on an output made elsewhere (a loopback output that mixes only when
    // asked); null opens the default output.
    bool startSound(std::unique_ptr<platform::dsound::Device> output);
    bool applySoundOutput() override;
    // The environment sound, the listener from the local player's camera, the sound
    // players and the patches with the time since the last update; then the 3D commit.
    void updateSound(f32 elapsed) override;
    // Destroys the environment sound.
    void clearLevelSounds() override;
    // The statistics text: voices, output, sample memory, listener place and speed.
    void drawSoundInfo(const kv::SoundTextOutput& out, f32 lastFrameSeconds) override;
    // Circles of radius 0.3 at the layer places (soundObjectMarks).
    void drawSoundDebug(bool drawObjects) override;
    void shutdownSound() override;
    void setSoundScriptVariable(const std::string& name, const std::string& value) override;
    bool setVolumeGroup(const std::string& group, f32 gain) override;

    bool isStarted() const { return started; }
    // Sound quality handed to the device by applySoundOutput (0, 1 or 2).
    void setQuality(u32 q) { quality = q; }

private:
    std::unique_ptr<SoundFileLoader> loader;
    bool started = false;
    u32 quality = 2;
    Vec3 lastListenerPosition;
};

// A sound object's debug mark: the circle's centre, its normal (the listener's front) and its
// radius.
struct SoundObjectMark
{
    Vec3 centre, normal;
    f32 radius = 0.0f;
};
// The marks the sound debug drawing draws now: none without a listener.
std::vector<SoundObjectMark> soundObjectMarks();

// The listener with the console's distance, roll-off and Doppler factors; false (and no
// listener) when the output has none.
bool createListenerWithFactors();
// Places the listener at the local player's camera; unchanged without one.
void updateListenerFromCamera();
} // namespace vesk::tyr3::sound
