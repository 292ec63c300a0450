/*
 * Holds one channel's settings and computes its volume from its own value and a shared group gain.
 * The group is kept as a pointer and read on each request, so later changes to its gain reach the
 * channel without setting the group again.
 */
#include "sound/SoundChannelSettings.h"

#include "foundation/Log.h"
#include "sound/SoundVolumeGroups.h"

namespace vesk::tyr3::sound
{
void SoundChannelSettings::setVolumeGroup(const std::string& name)
{
    volumeGroup = findVolumeGroup(name);
    if (!volumeGroup) volumeGroup = findVolumeGroup("Default");
    if (!volumeGroup)
        KV_LOG_AT(LogWarning) << "Sound channel: no volume group \"" << name << "\" and no \"Default\"";
}

f32 SoundChannelSettings::getEffectiveVolume() const
{
    // A group gain of 0.8 and a volume of 0.5 give 0.4.
    return volumeGroup ? *volumeGroup * volume : volume;
}

void SoundChannelSettings::setDirection(const Vec3& d)
{
    direction = d;
    directional = d.lengthSquared() != 0.0f;
}

void SoundChannelSettings::setController(u32 slot, std::unique_ptr<SoundController> controller)
{
    if (slot >= ControllerSlots)
    {
        KV_LOG_AT(LogWarning) << "Sound channel: no controller slot " << slot;
        return;
    }
    controllers[slot] = std::move(controller);
}

SoundController* SoundChannelSettings::getController(u32 slot) const
{
    return slot < ControllerSlots ? controllers[slot].get() : nullptr;
}
} // namespace vesk::tyr3::sound
