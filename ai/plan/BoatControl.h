// How a bot sails a boat: driveBoat lets the land-vehicle drive choose the direction of travel
// and the heading error, and steerBoat turns them into the rudder (PIYaw) and the throttle
// (PIThrottle). The commanded speed is a share of maxSpeed that falls near the shores of the
// boat's search map and with a large heading error; the throttle corrects the speed error
// against the speed the move remembered. A boat that must turn sharply turns in place at full
// rudder, braking first when it is fast and setting off ahead when it stands still. stopBoat
// brakes the boat to rest and releases the other groups on request. Only mapped inputs are
// written.
//
//   ok = driveBoat(bot, boat, dir.x, dir.y, move, bot->getInputs(), BoatNoSpeedCap);
//   ok = stopBoat(bot, true, false, false, finished);   // finished false while still braking
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::ai
{
class AiUnitEntry;
class BAPAMoveToBase;
class IBot;

// The speed cap the boat moves pass: it never limits.
constexpr f32 BoatNoSpeedCap = 1000000000.0f;

// sign(x) * log10(1 + 9 |x|): [0, 1] onto [0, 1], small values raised; not clamped.
f32 boatResponse(f32 x);

// dir (dirX, dirZ): the unit horizontal vector toward the goal. False, nothing written, when
// the drive routine lacks the boat's movement or shape part.
bool driveBoat(IBot* bot, AiUnitEntry* boat, f32 dirX, f32 dirZ, BAPAMoveToBase* action,
               io::PlayerInputSnapshot& inputs, f32 speedCap);

// The drive routine's decision as rudder and throttle. Remembers the speed and heading in the
// action when it drives (not when it turns in place). Always true.
bool steerBoat(AiUnitEntry* boat, const Vec2* dir, f32 driveDirection, f32 steerAngle, BAPAMoveToBase* action,
               f32 speedCap, io::PlayerInputSnapshot& inputs, f32 motionSign);

// finished true once the boat is at rest (forward speed 1.0 or less), false while it brakes;
// the brake is written unshaped above 1 and left to the vehicle's input handling to clamp. A
// bot without a boat (or one without movement part) counts as at rest. Always true.
bool stopBoat(IBot* bot, bool stopDriving, bool resetMouseLook, bool resetButtons, bool* finished);
} // namespace vesk::tyr3::ai
