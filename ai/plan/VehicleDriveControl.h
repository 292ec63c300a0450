// How a bot drives a tank or a car: the drive routine's results (drive direction, steering
// angle, motion sign) become the vehicle's turn and throttle inputs, named by its ControlInfo
// (driveTurnControl, driveThrottleControl). The law is proportional with damping; the speed is
// capped by how bumpy the ground is along both tracks over the next 20 units (20 terrain
// normals per track) and by the roll rate; a turn sharper than the full-lock angle is taken at
// full lock while the vehicle slows to a crawl. resetVehicleInputs releases groups of inputs.
//
//   if (driveLandVehicle(bot, vehicle, &dir, move, &drive, &steer, &motion))
//       tankDriveControl(vehicle, control, mobile, cover, bot->getInputs(), &dir, maxSpeed,
//                        drive, steer, motion, move->isFast() ? 60.0f : 30.0f);
#pragma once

#include "AIPlanInterpreter/PlaneControl.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::ai
{
class AiControlInfoInstance;
class AiMovementPart;
class AiShapePart;
class AiUnitEntry;

// The car turns at full lock above this steering angle (degrees).
constexpr f32 CarFullLockAngle = 30.0f;

// fullLockAngle in degrees, its magnitude limited to 90. The turn stays within [-1, 1].
// Always true.
bool tankDriveControl(AiUnitEntry* vehicle, AiControlInfoInstance* control, AiMovementPart* mobile,
                      AiShapePart* cover, io::PlayerInputSnapshot& inputs, const Vec2* desiredDirection,
                      f32 maxSpeed, f32 driveDirection, f32 steerAngle, f32 motionSign, f32 fullLockAngle);
// The tank's law at a full-lock angle of 30 degrees, whose proportional turn is not clamped:
// the vehicle's own input handling limits what it reads. Always true.
bool carDriveControl(AiUnitEntry* vehicle, AiControlInfoInstance* control, AiMovementPart* mobile,
                     AiShapePart* cover, io::PlayerInputSnapshot& inputs, const Vec2* desiredDirection,
                     f32 maxSpeed, f32 driveDirection, f32 steerAngle, f32 motionSign);

// The largest change of ground slope, in degrees, between neighbouring terrain normals
// sampled along the horizontal direction over the next 20 units from the start point (20
// samples, the start included).
f32 groundBumpiness(const Vec2& start, const Vec2& direction);
} // namespace vesk::tyr3::ai
