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

#include <string>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::sound
{
class SoundPatchGroup;

// What a seat shows of itself (interface 50376); the environment sound reads the flags only.
class ISeatFlags : public IBase
{
public:
    static constexpr u32 IID = 50376;
    // Template classes of a vehicle position and of a seat.
    static constexpr u32 PositionClassId = 50370;
    static constexpr u32 SeatClassId = 50374;
    // Seat flag: the seat is open to the outside.
    static constexpr u32 OpenSeat = 0x8;

    virtual void sit(IBase* player) = 0;
    virtual void leave() = 0;
    virtual u32 getSeatFlags() = 0;

protected:
    ~ISeatFlags() override = default;
};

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
