// The land-vehicle drive: given the unit direction from a vehicle to its goal, decides whether
// it drives forward or backward this update and with which signed steering angle. A goal
// behind is not simply steered round: the routine plans a manoeuvre inside the free search-map
// rectangle around the vehicle, keeps clear of the circles of the bot's potential obstacles
// and backs up where there is no room to turn. The manoeuvre lives in the move action's
// driveState (DriveManoeuvre); the tank, car and boat controls turn the results into inputs.
//
//   f32 drive, steer, motion;
//   if (driveLandVehicle(bot, vehicle, &toGoal, move, &drive, &steer, &motion)) control(...);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class AiShapePart;
class AiUnitEntry;
class BAPAMoveToBase;
class IBot;

enum DriveManoeuvre : i32
{
    DMDrive = 0,
    DMTurnMirrorZ = 2,
    DMBackAwayZ = 3,
    DMTurnMirrorX = 4,
    DMBackAwayX = 5,
    DMBackDiagonal = 7,
    DMBackOut = 8,
    DMForwardTurn = 9,
};

// driveDirection +1 forward, -1 reverse, 0 undecided; steerAngle radians toward the vehicle's
// right side positive; motionSign the sign of the velocity along the forward axis. False,
// nothing written, without the vehicle's movement or shape part.
bool driveLandVehicle(IBot* bot, AiUnitEntry* vehicle, const Vec2* desiredDirection, BAPAMoveToBase* action,
                      f32* driveDirection, f32* steerAngle, f32* motionSign);

// How far the vehicle moves along vector before it meets a potential obstacle's circle; false
// when the vector is shorter than the vehicle's radius or an obstacle stands in the way at once.
bool obstacleFreeDistance(IBot* bot, AiUnitEntry* vehicle, AiShapePart* ownCover, const Vec2* vector,
                          Vec2* freeVector, f32* freeDistance);

// The free rectangle of the vehicle's search map around position; a position off the free
// cells is replaced by the vehicle's last valid position first (false without one).
bool queryFreeRectangle(IBot* bot, Vec2* position, Vec2* lo, Vec2* hi, Vec2* centre);
} // namespace vesk::tyr3::ai
