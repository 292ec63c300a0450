/*
 * Turns a drive decision into yaw and throttle inputs for a boat. Control runs from driveBoat
 * through driveLandVehicle into steerBoat, which either hands over to turnInPlace or works out a
 * limited speed and a damped rudder itself. The move action carries lastSpeed between updates, so
 * the throttle can respond to the change in speed as well as to the error. Velocity along the bow,
 * positive ahead, is the measure that steering, turning and stopping share.
 */
#include "ai/plan/BoatControl.h"

#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/LandVehicleDrive.h"
#include "ai/plan/PlanObjects.h"

#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "AIPlanInterpreter/ControlFunctions.h"
#include "AIPlanInterpreter/InfanteryControl.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "input/InputVocabulary.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
// Named, not anonymous: the library is built in unity batches.
namespace boatcontrol
{
constexpr f32 BoatPi = 3.14159265f;
constexpr f32 TurnInPlaceAngle = 30.0f * Math::DegToRad;
// The bow points at the goal within about 5.1 degrees.
constexpr f32 BowOnGoal = 0.996f;
// At or below this speed along the bow stopBoat reports rest, and turnInPlace changes from full
// braking to a proportional brake.
constexpr f32 RestSpeed = 1.0f;
// Up to this drift the brake is zero, so the throttle does not keep changing sign around a
// standstill.
constexpr f32 CreepSpeed = 0.03f;
constexpr f32 FastTurnSpeed = 3.0f;
constexpr f32 YawDamping = 0.1f;

// The free-space level of the boat's search map at its position, and the map's minimum; off
// the free cells (or without maps) the boat counts as at the minimum level.
void freeLevel(AiMovementPart& motion, const Vec3& position, i32* level, i32* minLevel)
{
    *level = *minLevel = 0;
    ISearchMapQueries* maps = searchMapQueries();
    const i32 map = motion.getSearchMap();
    // Returning here leaves both levels at 0, which speedShare treats as its slowest row.
    if (!maps || map < 0 || u32(map) >= maps->getNVehicles() || !maps->isVehicleUsed(u32(map))) return;
    *minLevel = *level = i32(maps->getMinLevel(u32(map)));
    if (maps->isFree2D(u32(map), horizontalOf(position)))
        *level = maps->getLargestFreeLevelWorld(u32(map), position);
}

// The share of maxSpeed by free-space level and heading error (radians).
f32 speedShare(i32 level, i32 minLevel, f32 absAngle)
{
    // The bounds are degrees in falling order, so the first one exceeded picks the column; errors
    // up to 2 degrees keep column 4. One level above the minimum with an error of 20 degrees, 15
    // is the first bound exceeded, so row 1, column 2 gives 0.6.
    static const f32 bounds[] = {50.0f, 30.0f, 15.0f, 2.0f};
    static const f32 shares[3][5] = {
        {0.3f, 0.3f, 0.4f, 0.5f, 0.4f},
        {0.4f, 0.6f, 0.6f, 1.0f, 1.0f},
        {0.6f, 0.8f, 1.0f, 1.0f, 1.0f},
    };
    const i32 row = level <= minLevel ? 0 : (level == minLevel + 1 ? 1 : 2);
    i32 column = 4;
    for (i32 i = 0; i < 4; ++i)
        if (absAngle > bounds[i] * Math::DegToRad)
        {
            column = i;
            break;
        }
    return shares[row][column];
}

void turnInPlace(AiMovementPart& motion, const Mat4& m, const Vec2& f, const Vec2& s, const Vec2& dir,
                 io::PlayerInputSnapshot& inputs)
{
    f32 side = s.dot(dir);
    const f32 ahead = f.dot(dir);
    if (ahead <= 0.0f) side = planSign(side);
    const f32 v = motion.getVelocity().dot(m[2].xyz());
    writePlanInput(inputs, io::c_PIYaw, 0.0f);
    const f32 current = readPlanInput(inputs, io::c_PIThrottle);
    if (ahead > BowOnGoal)
    {
        // With the bow on the goal the rudder stays at the zero written above and only the way is
        // taken off: v = 2 gives -1, v = 0.5 gives about -0.74.
        f32 brake = 0.0f;
        if (std::fabs(v) > RestSpeed)
            brake = -planSign(v);
        else if (std::fabs(v) > CreepSpeed)
            brake = -boatResponse(v);
        writePlanInput(inputs, io::c_PIThrottle, brake);
        return;
    }
    // A boat standing exactly still (its physics asleep) sets off ahead: with no way on it
    // would never start to turn.
    const f32 way = v != 0.0f ? planSign(v) : 1.0f;
    // Above 3 the throttle opposes the motion. Below it, a throttle already at full either way is
    // kept, so a boat braked from 4 does not switch its engine back the moment it drops under the
    // limit.
    if (std::fabs(v) > FastTurnSpeed)
        writePlanInput(inputs, io::c_PIThrottle, -planSign(v));
    else
        writePlanInput(inputs, io::c_PIThrottle, std::fabs(current) == 1.0f ? current : way);
    // Going astern reverses the effect of the rudder, hence the factor: a goal on the positive
    // side with v = -2 gives yaw -1.
    writePlanInput(inputs, io::c_PIYaw, planSign(side) * way);
}
} // namespace boatcontrol
using namespace boatcontrol;

f32 boatResponse(f32 x)
{
    // An input of 0.1 becomes about 0.28, while 3 becomes about 1.45, so callers needing a bounded
    // value must clamp it.
    return planSign(x) * std::log10(1.0f + 9.0f * std::fabs(x));
}

bool driveBoat(IBot* bot, AiUnitEntry* boat, f32 dirX, f32 dirZ, BAPAMoveToBase* action,
               io::PlayerInputSnapshot& inputs, f32 speedCap)
{
    const Vec2 dir(dirX, dirZ);
    f32 driveDirection = 0.0f, steerAngle = 0.0f, motionSign = 0.0f;
    if (!driveLandVehicle(bot, boat, &dir, action, &driveDirection, &steerAngle, &motionSign)) return false;
    return steerBoat(boat, &dir, driveDirection, steerAngle, action, speedCap, inputs, motionSign);
}

bool steerBoat(AiUnitEntry* boat, const Vec2* dir, f32 driveDirection, f32 steerAngle, BAPAMoveToBase* action,
               f32 speedCap, io::PlayerInputSnapshot& inputs, f32 motionSign)
{
    AiMovementPart* motion = boat->getMovementPart();
    if (!motion) return true;
    const Mat4 m = boat->getTransform();
    // Signed along the bow: going astern counts against the drive, so a boat backing up at
    // speed eases off instead of being driven ever harder astern.
    const f32 speed = motion->getVelocity().dot(m[2].xyz());
    const f32 yawRate = motion->getRotationVelocity().dot(m[1].xyz());
    const Vec2 f = horizontalOf(m[2].xyz());
    const Vec2 s = normalizeHorizontal(Vec2(f.y, -f.x));

    const f32 absAngle = std::fabs(steerAngle);
    // A zero driveDirection would make the desired speed zero, so it is handled as a turn in
    // place. The 30 degree limit applies in DMDrive alone; in another state a larger error is
    // steered out under way.
    if (driveDirection == 0.0f || (action->driveState == DMDrive && absAngle > TurnInPlaceAngle))
    {
        turnInPlace(*motion, m, f, s, *dir, inputs);
        return true;
    }
    // While the boat still moves against the chosen direction the rudder works the other way
    // round, so the angle is mirrored.
    if (driveDirection != motionSign) steerAngle = -steerAngle;

    i32 level = 0, minLevel = 0;
    freeLevel(*motion, boat->getPosition(), &level, &minLevel);
    const f32 s0 = std::min(motion->getMaxSpeed() * speedShare(level, minLevel, absAngle), speedCap);
    const f32 desiredSpeed = s0 * driveDirection;
    f32 throttle = 0.0f;
    // The second difference is negative while the boat gains speed ahead. It needs the previous
    // update's lastSpeed, so the new speed is stored only after this call.
    ControlFunctions::clampedDifference(&throttle, desiredSpeed - speed, action->lastSpeed - speed);
    // Sine falls again beyond a quarter turn, so the inner clamp keeps full rudder for larger
    // errors. At 30 degrees and a yaw rate of 0.5 the result is 0.5 - 0.05 = 0.45, which
    // boatResponse raises to about 0.70.
    const f32 rudder = std::clamp(std::sin(std::clamp(steerAngle, -BoatPi / 2.0f, BoatPi / 2.0f)) -
                                      YawDamping * std::clamp(yawRate, -1.0f, 1.0f),
                                  -1.0f, 1.0f);
    action->lastSpeed = speed;
    action->lastHeading = f;
    writePlanInput(inputs, io::c_PIYaw, boatResponse(rudder));
    writePlanInput(inputs, io::c_PIThrottle, throttle);
    return true;
}

bool stopBoat(IBot* bot, bool stopDriving, bool resetMouseLook, bool resetButtons, bool* finished)
{
    *finished = true;
    io::PlayerInputSnapshot& inputs = bot->getInputs();
    if (stopDriving)
    {
        AiUnitEntry* boat = controlledObject(bot);
        AiMovementPart* motion = boat ? boat->getMovementPart() : nullptr;
        const f32 v = motion ? motion->getVelocity().dot(boat->getTransform()[2].xyz()) : 0.0f;
        for (io::PlayerInputId id : {io::c_PIYaw, io::c_PIRoll, io::c_PIPitch})
            writePlanInput(inputs, id, 0.0f);
        if (std::fabs(v) <= RestSpeed)
            writePlanInput(inputs, io::c_PIThrottle, 0.0f);
        else
        {
            // The brake weakens as the boat slows but is still about full strength when v nears 1,
            // where the rest branch takes over.
            writePlanInput(inputs, io::c_PIThrottle, -boatResponse(v));
            *finished = false;
        }
    }
    if (resetMouseLook)
        for (io::PlayerInputId id : {io::c_PIMouseLookX, io::c_PIMouseLookY})
            writePlanInput(inputs, id, 0.0f);
    if (resetButtons)
        for (i32 id :
             {i32(io::c_PIFire), i32(io::c_PIAltFire), i32(io::c_PIMenuSelect1), i32(io::c_PIMenuSelect1) + 1,
              i32(io::c_PIMenuSelect1) + 2, i32(io::c_PIMenuSelect1) + 3, i32(io::c_PIMenuSelect1) + 4,
              i32(io::c_PIMenuSelect1) + 5, CrouchInputId, LieInputId, i32(io::c_PIUse), i32(io::c_PIReload)})
            writePlanInput(inputs, id, 0.0f);
    return true;
}
} // namespace vesk::tyr3::ai
