#include "ai/plan/EntryBoatMove.h"

#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BoatControl.h"
#include "ai/plan/PlanObjects.h"

#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/InterpreterEntryFactories.h"

namespace vesk::tyr3::ai
{
// Named, not anonymous: the library is built in unity batches.
namespace boatmove
{
const InterpreterEntryLink boatMoveToLink("BoatMoveTo",
                                          [] { return (BAPInterpreterEntry*)new EntryBoatMoveTo; });
const InterpreterEntryLink boatMoveToObjectLink("BoatMoveToObject", []
                                                { return (BAPInterpreterEntry*)new EntryBoatMoveToObject; });
const InterpreterEntryLink
    boatMoveToDirectionLink("BoatMoveToDirection",
                            [] { return (BAPInterpreterEntry*)new EntryBoatMoveToDirection; });

bool hasHull(AiUnitEntry* boat)
{
    return boat && boat->getShapePart() && boat->getMovementPart();
}

// Steps the route and sails toward the current waypoint, or brakes within the arrival radius.
// Answers whether the boat brakes there.
bool sailToWaypoint(BAPAMoveToBase& move, IBot* bot, AiUnitEntry* boat, bool* ok, bool* finished)
{
    WaypointStep way;
    if (!stepTowardWaypoint(move, bot, boat->getPosition(), way, ok, finished)) return false;
    if (way.arrived)
    {
        *ok = stopBoat(bot, true, false, false, finished);
        return true;
    }
    // On the waypoint itself (an arrival radius of 0) there is no direction.
    const Vec2 dir = way.distance > 0.0f ? way.offset * (1.0f / way.distance) : Vec2(0.0f, 0.0f);
    *ok = driveBoat(bot, boat, dir.x, dir.y, &move, bot->getInputs(), BoatNoSpeedCap);
    return false;
}
} // namespace boatmove
using namespace boatmove;

bool EntryBoatMoveTo::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    auto* move = statementAs<BAPAMoveToBase>(statement, ok, finished);
    if (!move) return false;
    if (finishedByCondition(move->getFinishCondition(), bot, ok, finished)) return true;
    AiUnitEntry* boat = controlledObject(bot);
    if (!hasHull(boat)) return failMove(ok, finished);
    wakeObjectPhysics(*boat);
    if (!controlPartOf(boat)) return failMove(ok, finished);
    // At rest on the waypoint the move finishes only on the last one.
    if (sailToWaypoint(*move, bot, boat, ok, finished) && *finished) *finished = bot->isOnLastLeg();
    return true;
}

bool EntryBoatMoveToObject::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    auto* move = statementAs<BAPAMoveToObject>(statement, ok, finished);
    if (!move) return false;
    if (finishedByCondition(move->getFinishCondition(), bot, ok, finished)) return true;
    AiUnitEntry* boat = controlledObject(bot);
    if (!hasHull(boat)) return failMove(ok, finished);
    // The object gone: the move is over, as a success.
    if (!lookupAiHandle(move->getTargetObjectHandle()))
    {
        *ok = true;
        *finished = true;
        return true;
    }
    wakeObjectPhysics(*boat);
    // Reaching the object never finishes the move.
    if (sailToWaypoint(*move, bot, boat, ok, finished)) *finished = false;
    return true;
}

bool EntryBoatMoveToDirection::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    auto* move = statementAs<BAPAMoveToBase>(statement, ok, finished);
    if (!move) return false;
    if (finishedByCondition(move->getFinishCondition(), bot, ok, finished)) return true;
    return failMove(ok, finished);
}
} // namespace vesk::tyr3::ai
