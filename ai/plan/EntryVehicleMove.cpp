/*
 * Runs one update of a ground move for a tank or a car. The finish condition is tested first; then
 * the vehicle's parts are gathered, the route is stepped, and the direction and angle from
 * driveLandVehicle go to the control for that kind of vehicle. The point and object entries put
 * their differences into a DriveRequest and share driveToWaypoint, while the direction entries
 * stop after the finish condition. The entries keep no state of their own: what must last between
 * updates is stored in the move action, and the controls write to the bot's input snapshot.
 */
#include "ai/plan/EntryVehicleMove.h"

#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/LandVehicleDrive.h"
#include "ai/plan/PlanObjects.h"
#include "ai/plan/VehicleDriveControl.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/InfanteryControl.h"

#include <cmath>

namespace vesk::tyr3::ai
{
// Named, not anonymous: the library is built in unity batches.
namespace vehiclemove
{
// EntryTankMoveTo passes 60 when its action is fast and 30 otherwise; the tank's object move
// passes 30 without asking.
constexpr f32 FastFullLockAngle = 60.0f;
constexpr f32 FullLockAngle = 30.0f;

// Each link pairs an entry's name with a function that builds a new entry on every call. The cast
// gives all the lambdas the same return type, the base pointer; without it each would return its
// own class.
const InterpreterEntryLink tankMoveToLink("TankMoveTo", [] { return (BAPInterpreterEntry*)new EntryTankMoveTo; });
const InterpreterEntryLink tankMoveToObjectLink("TankMoveToObject",
                                                [] { return (BAPInterpreterEntry*)new EntryTankMoveToObject; });
const InterpreterEntryLink tankMoveToDirectionLink("TankMoveToDirection",
                                                   [] { return (BAPInterpreterEntry*)new EntryTankMoveToDirection; });
const InterpreterEntryLink carMoveToLink("CarMoveTo", [] { return (BAPInterpreterEntry*)new EntryCarMoveTo; });
const InterpreterEntryLink carMoveToObjectLink("CarMoveToObject",
                                               [] { return (BAPInterpreterEntry*)new EntryCarMoveToObject; });
const InterpreterEntryLink carMoveToDirectionLink("CarMoveToDirection",
                                                  [] { return (BAPInterpreterEntry*)new EntryCarMoveToDirection; });

enum class Control
{
    Tank,
    Car,
};

// The vehicle and the three parts the drive reads; all set or the move fails.
struct VehicleParts
{
    AiUnitEntry* vehicle = nullptr;
    AiMovementPart* mobile = nullptr;
    AiControlInfoInstance* control = nullptr;
    AiShapePart* cover = nullptr;

    // The vehicle itself is not tested: partsOf sets the parts only from a vehicle that exists, so
    // a complete set implies one.
    bool complete() const { return mobile && control && cover; }
};

// A null vehicle gives an empty set, so callers may pass the result of controlledObject unchecked
// and let complete() reject it.
VehicleParts partsOf(AiUnitEntry* vehicle)
{
    VehicleParts p;
    p.vehicle = vehicle;
    if (!vehicle) return p;
    p.mobile = vehicle->getMovementPart();
    p.control = controlPartOf(vehicle);
    p.cover = vehicle->getShapePart();
    return p;
}

// The entries fill this by position. The two record flags at the end are both bool, so swapping
// them would still compile and change when the tank's heading and speed are stored.
struct DriveRequest
{
    Control control;
    bool finishOnArrival;
    f32 fullLockAngle;
    // The tank's move remembers heading and speed (always, or only after a drive).
    bool recordAlways;
    bool recordAfterDrive;
};

// Steps the route and drives toward the current waypoint, or releases the axes within the
// arrival radius.
void driveToWaypoint(BAPAMoveToBase& move, IBot* bot, const VehicleParts& v, const DriveRequest& r, bool* ok,
                     bool* finished)
{
    WaypointStep way;
    // On false there is no waypoint to drive to, and the inputs are left as they were.
    if (!stepTowardWaypoint(move, bot, v.vehicle->getPosition(), way, ok, finished)) return;
    io::PlayerInputSnapshot& inputs = bot->getInputs();
    if (way.arrived)
    {
        *ok = resetVehicleInputs(inputs, true, false, false);
        *finished = r.finishOnArrival && bot->isOnLastLeg();
        // An update that arrives neither drives nor records, so lastHeading and lastSpeed keep the
        // values of the last recorded update. At a waypoint before the last leg finished is false,
        // and the next update carries on with the route.
        return;
    }
    // On the waypoint itself (an arrival radius of 0) there is no direction: the drive goes on
    // along the vehicle's heading.
    const Vec2 dir = way.distance > 0.0f ? way.offset * (1.0f / way.distance) : Vec2(0.0f, 0.0f);
    f32 driveDirection = 0.0f, steerAngle = 0.0f, motionSign = 0.0f;
    *ok = driveLandVehicle(bot, v.vehicle, &dir, &move, &driveDirection, &steerAngle, &motionSign);
    // Without a drive result no control runs and nothing is recorded, even for a request with
    // recordAlways.
    if (!*ok) return;
    const f32 maxSpeed = v.mobile->getMaxSpeed();
    if (r.control == Control::Tank)
        *ok = tankDriveControl(v.vehicle, v.control, v.mobile, v.cover, inputs, &dir, maxSpeed, driveDirection,
                               steerAngle, motionSign, r.fullLockAngle);
    else
        *ok = carDriveControl(v.vehicle, v.control, v.mobile, v.cover, inputs, &dir, maxSpeed, driveDirection,
                              steerAngle, motionSign);
    // The point move of the tank records even when tankDriveControl fails, its object move only
    // when the control succeeds, and the car's moves not at all.
    if (r.recordAlways || (r.recordAfterDrive && *ok))
    {
        // Row 2 of the transform is the forward axis. It is flattened and then normalized, so a
        // vehicle on a slope still stores a heading of full length.
        move.lastHeading = normalizeHorizontal(horizontalOf(v.vehicle->getTransform()[2].xyz()));
        move.lastSpeed = v.mobile->getSpeed();
    }
}

// The move to a point: the vehicle is woken before its parts are examined.
bool moveToPoint(BAPAMoveToBase& move, IBot* bot, const DriveRequest& r, bool* ok, bool* finished)
{
    // Tested before the vehicle is looked up, so a move whose condition already holds ends well
    // even if the vehicle is gone.
    if (finishedByCondition(move.getFinishCondition(), bot, ok, finished)) return true;
    AiUnitEntry* vehicle = controlledObject(bot);
    if (!vehicle) return failMove(ok, finished);
    wakeObjectPhysics(*vehicle);
    const VehicleParts parts = partsOf(vehicle);
    if (!parts.complete()) return failMove(ok, finished);
    driveToWaypoint(move, bot, parts, r, ok, finished);
    return true;
}

// The direction move has no ground action to follow: it ends by its finish condition or fails.
bool directionMove(BAPAMoveToBase& move, IBot* bot, bool* ok, bool* finished)
{
    // Neither the vehicle nor the inputs are touched here, so axes set by an earlier action keep
    // their values.
    if (finishedByCondition(move.getFinishCondition(), bot, ok, finished)) return true;
    return failMove(ok, finished);
}
} // namespace vehiclemove
using namespace vehiclemove;

bool EntryTankMoveTo::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryTankMoveTo", 60);
    auto* move = statementAs<BAPAMoveToBase>(statement, ok, finished);
    if (!move) return false;
    // The only request that finishes on arrival and also records heading and speed.
    const DriveRequest r{Control::Tank, true, move->isFast() ? FastFullLockAngle : FullLockAngle, true, false};
    return moveToPoint(*move, bot, r, ok, finished);
}

bool EntryTankMoveToObject::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryTankMoveToObject", 58);
    auto* move = statementAs<BAPAMoveToObject>(statement, ok, finished);
    if (!move) return false;
    if (finishedByCondition(move->getFinishCondition(), bot, ok, finished)) return true;
    const VehicleParts parts = partsOf(controlledObject(bot));
    // The vehicle is tested by name because it is dereferenced on the next line.
    if (!parts.vehicle || !parts.complete()) return failMove(ok, finished);
    wakeObjectPhysics(*parts.vehicle);
    // Only the target's existence matters here; the way to it comes from the route in
    // driveToWaypoint. The tank has already been woken when a lost target fails the move.
    if (!lookupAiHandle(move->getTargetObjectHandle())) return failMove(ok, finished);
    driveToWaypoint(*move, bot, parts, {Control::Tank, false, FullLockAngle, false, true}, ok, finished);
    return true;
}

bool EntryTankMoveToDirection::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryTankMoveToDirection", 64);
    auto* move = statementAs<BAPAMoveToBase>(statement, ok, finished);
    if (!move) return false;
    return directionMove(*move, bot, ok, finished);
}

bool EntryCarMoveTo::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryCarMoveTo", 40);
    auto* move = statementAs<BAPAMoveToBase>(statement, ok, finished);
    if (!move) return false;
    // Both record flags are false: the car leaves lastHeading and lastSpeed of the action alone.
    return moveToPoint(*move, bot, {Control::Car, true, CarFullLockAngle, false, false}, ok, finished);
}

bool EntryCarMoveToObject::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryCarMoveToObject", 38);
    auto* move = statementAs<BAPAMoveToObject>(statement, ok, finished);
    if (!move) return false;
    if (finishedByCondition(move->getFinishCondition(), bot, ok, finished)) return true;
    AiUnitEntry* vehicle = controlledObject(bot);
    // The target is looked up with the vehicle, before the vehicle's parts are examined.
    if (!vehicle || !lookupAiHandle(move->getTargetObjectHandle())) return failMove(ok, finished);
    const VehicleParts parts = partsOf(vehicle);
    if (!parts.complete()) return failMove(ok, finished);
    // Unlike the tank's object move, the car is woken only after the target and the parts have
    // passed their tests, so a failing move does not wake it.
    wakeObjectPhysics(*vehicle);
    driveToWaypoint(*move, bot, parts, {Control::Car, false, CarFullLockAngle, false, false}, ok, finished);
    return true;
}

bool EntryCarMoveToDirection::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryCarMoveToDirection", 36);
    auto* move = statementAs<BAPAMoveToBase>(statement, ok, finished);
    if (!move) return false;
    return directionMove(*move, bot, ok, finished);
}
} // namespace vesk::tyr3::ai
