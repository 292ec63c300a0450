// The seat of a vehicle position (interface 50376): the game's seat objects answer it, the
// environment sound reads its flags. One declaration, so that every caller's cast reaches the
// object's own interface.
#pragma once

#include "foundation/IBase.h"
#include "foundation/Types.h"

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::world
{
class ISeat : public IBase
{
public:
    static constexpr u32 IID = 50376;
    // Template classes of a vehicle position and of a seat.
    static constexpr u32 PositionClassId = 50370;
    static constexpr u32 SeatClassId = 50374;
    // Seat flag: the seat is open to the outside.
    static constexpr i32 OpenSeat = 0x8;

    // Takes the player's current control object (its soldier) and poses it.
    virtual void sit(IPlayer* player) = 0;
    // Lets the seated soldier go.
    virtual void leave() = 0;
    virtual i32 getSeatFlags() = 0;

protected:
    ~ISeat() override = default;
};
} // namespace vesk::tyr3::world
