// The settings of one channel of a sound patch: its own volume, the volume group that
// scales it, the values the patch definition copies in, an optional direction and twelve
// controller slots. The patch makes one record per channel, fills it from its definition,
// asks it for the effective volume at every update and destroys it with the patch (the
// object sound player keeps one per layer, ObjectSoundPlayer.h).
//
//   SoundChannelSettings channel;
//   channel.setVolume(0.5f);
//   channel.setVolumeGroup("Default");          // an unknown name falls back to "Default"
//   float v = channel.getEffectiveVolume();     // group gain x 0.5
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <array>
#include <memory>
#include <string>

namespace vesk::tyr3::sound
{
// A controller of a patch channel (envelopes, modulators); owned by the slot it is put in.
class SoundController
{
public:
    virtual ~SoundController() = default;
};

class SoundChannelSettings
{
public:
    static constexpr u32 ControllerSlots = 12;

    SoundChannelSettings() = default;
    // Destroys every stored controller.
    virtual ~SoundChannelSettings() = default;
    SoundChannelSettings(const SoundChannelSettings&) = delete;
    SoundChannelSettings& operator=(const SoundChannelSettings&) = delete;

    void setVolume(f32 v) { volume = v; }
    f32 getVolume() const { return volume; }
    // The group's gain; without such a group, "Default"'s (none when that is missing too,
    // with a log line: the channel then plays at its own volume).
    void setVolumeGroup(const std::string& name);
    const f32* getVolumeGroup() const { return volumeGroup; }
    // Group gain x volume.
    f32 getEffectiveVolume() const;

    // The patch definition's values: the patch code gives them their meaning.
    void setFlagA(u8 v) { flagA = v; }
    void setValueB(u32 v) { valueB = v; }
    void setValueC(f32 v) { valueC = v; }
    void setValueD(u32 v) { valueD = v; }
    void setRangeE(f32 first, f32 second) { rangeE = {first, second}; }
    void setValueF(f32 v) { valueF = v; }
    void setFlagG(u8 v) { flagG = v; }
    void setValueH(i32 v) { valueH = v; }
    // Directional when the vector is not zero.
    void setDirection(const Vec3& d);
    bool isDirectional() const { return directional; }
    const Vec3& getDirection() const { return direction; }

    // Slots 0 to 11; the record owns what it is given (a slot outside is refused with a log
    // line and the controller destroyed). A stored controller replaces, and destroys, the
    // slot's previous one.
    void setController(u32 slot, std::unique_ptr<SoundController> controller);
    SoundController* getController(u32 slot) const;

    u8 flagA = 0;
    u32 valueB = 0;
    f32 valueC = 0.0f;
    u32 valueD = 0;
    std::array<f32, 2> rangeE{};
    f32 valueF = 0.0f;
    u8 flagG = 1;
    i32 valueH = 0;

private:
    f32 volume = 1.0f;
    f32* volumeGroup = nullptr;
    bool directional = false;
    Vec3 direction;
    std::array<std::unique_ptr<SoundController>, ControllerSlots> controllers;
};
} // namespace vesk::tyr3::sound
