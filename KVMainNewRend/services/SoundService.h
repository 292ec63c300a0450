// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by `AppSoundSystem` (sound/AppSoundSystem.h).
//
// The sound system as the shell drives it: start, output setting, per-frame update,
// shutdown, script variables and volume groups. The sound library registers its
// implementation; without it the null sound system plays nothing and its start reports
// that no sound runs.
//
//   soundSystem().startSound();
//   soundSystem().updateSound(frameTime);
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/Types.h"

#include <functional>
#include <string>

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;

// Draws one line of screen text at (x, y).
using SoundTextOutput = std::function<void(i32 x, i32 y, const std::string& text)>;

class ISoundService
{
public:
    virtual ~ISoundService() = default;
    // False when the sound system cannot be created.
    virtual bool startSound() = 0;
    // Hands the output setting chosen in the menus to the sound device.
    virtual bool applySoundOutput() = 0;
    virtual void updateSound(f32 frameTime) = 0;
    virtual void shutdownSound() = 0;
    // Defines the sound-script variable "@" + name for later sound scripts.
    virtual void setSoundScriptVariable(const std::string& name, const std::string& value) = 0;
    // The gain of a named volume group ("Default" = game sounds); false for an unknown group.
    virtual bool setVolumeGroup(const std::string& group, f32 gain) = 0;
    // The level's sounds go with its world (the environment sound).
    virtual void clearLevelSounds() = 0;
    // The sound statistics overlay; lastFrameSeconds turns the listener's motion into speed.
    virtual void drawSoundInfo(const SoundTextOutput& out, f32 lastFrameSeconds) = 0;
    // The sound debug drawing in the world's view: with drawObjects and a listener, a white
    // circle facing the listener at every sound layer's place.
    virtual void drawSoundDebug(bool drawObjects) = 0;
};

class NullSoundService final : public ISoundService
{
public:
    bool startSound() override { return false; }
    bool applySoundOutput() override { return false; }
    void updateSound(f32) override {}
    void shutdownSound() override {}
    void setSoundScriptVariable(const std::string&, const std::string&) override {}
    bool setVolumeGroup(const std::string&, f32) override { return false; }
    void clearLevelSounds() override {}
    void drawSoundInfo(const SoundTextOutput&, f32) override {}
    void drawSoundDebug(bool) override {}
};

using SoundSystemSlot = SubsystemSlot<ISoundService, NullSoundService>;
inline ISoundService& soundSystem()
{
    return SoundSystemSlot::get();
}
} // namespace kv
