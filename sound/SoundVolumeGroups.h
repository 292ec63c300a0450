// Sound volume groups: named gains that scale whole families of sounds at once. Users keep
// the address of a group's gain, so a change applies at once to every sound of the group.
// The sound start-up registers "Default" (the game's sounds and the fallback for unknown
// groups) and "Menu". Names are case-sensitive.
//
//   registerVolumeGroup("Default");
//   float* gain = findVolumeGroup("Default");   // stays valid until clearVolumeGroups
//   setVolumeGroup("Default", 0.8f);            // *gain == 0.8f
#pragma once

#include <string>

namespace vesk::tyr3::sound
{
// A new group at gain 1.0; an existing group keeps its gain and address.
void registerVolumeGroup(const std::string& name);
// False (nothing changed) for a name that is not registered; the gain is stored as given.
bool setVolumeGroup(const std::string& name, float gain);
// The group's gain, or null.
float* findVolumeGroup(const std::string& name);
// Frees every gain (sound shutdown).
void clearVolumeGroups();
} // namespace vesk::tyr3::sound
