// The environment sound: one program-wide patch group of ambient sounds at the listener,
// loaded by the console ("EnvironmentSound.load") and started or released every sound
// update from where the local player is: on foot or in an open seat it plays, inside a
// vehicle it is released.
//
//   loadEnvironmentSound("Ambient.ssc");   // relative to the running console script
//   updateEnvironmentSound();              // every sound update
#pragma once

#include "foundation/IBase.h"
#include "foundation/Types.h"
#include "world/SeatInterface.h"

#include <string>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::sound
{
class SoundPatchGroup;

// What a seat shows of itself (interface 50376); the environment sound reads the flags only.
using ISeatFlags = world::ISeat;

// Replaces the environment sound; an empty resolved name leaves none.
void loadEnvironmentSound(const std::string& file);
void updateEnvironmentSound();
// Destroys the environment sound (level unload, sound shutdown).
void clearEnvironmentSound();
// The current group, or null.
SoundPatchGroup* environmentSound();
enum class EnvironmentAction
{
    None,
    Start,
    Release,
};
// What the update does for a player controlling this object.
EnvironmentAction environmentSoundAction(world::IObject* controlled);
} // namespace vesk::tyr3::sound
