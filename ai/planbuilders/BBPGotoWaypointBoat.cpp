/*
 * Builds the plan tree that takes a boat to the current waypoint of the bot's order. build first
 * decides whether the running plan may stay; otherwise it drops that plan, reads the vehicle, asks
 * the order for the point w and picks an assembler by the order's kind. The assemblers join moves,
 * conditions and flow nodes, put the result in the position wrapper, and build passes it to
 * finish. The order's changed flag links one build to the next: it is cleared here when a change
 * is taken up.
 */
#include "ai/planbuilders/BBPGotoWaypointBoat.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/BotOrder.h"
#include "AIInterfaces/IBot.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPObjectConditions.h"
#include "input/InputVocabulary.h"

#include <new>

namespace vesk::tyr3::ai
{
// Named, not anonymous: the library is built in unity batches.
namespace boatwaypoint
{
// Runs during static initialisation, which registers the builder under its name without a call
// from this file's other code. The nothrow new makes the factory return null instead of throwing
// when memory runs out.
const PlanBuilderFactory boatWaypointFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPGotoWaypointBoat",
    [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPGotoWaypointBoat(planId); });

// A serial node holding the children that exist; null (children deleted) when it cannot be made.
BAPStatement* serialOf(i32 planId, std::initializer_list<BAPStatement*> children)
{
    auto* serial = new BAPFlowCSerial(planId);
    if (!checkAiAllocation(serial))
    {
        // The children belong to this function whether it succeeds or not, so a caller has nothing
        // to free after a null result.
        for (BAPStatement* child : children)
            deleteStatement(child);
        return nullptr;
    }
    // List order is run order; the patrol tree relies on it to release the controls after the
    // move.
    for (BAPStatement* child : children)
        serial->addStatement(child);
    return serial;
}
} // namespace boatwaypoint
using namespace boatwaypoint;

BBPGotoWaypointBoat::BBPGotoWaypointBoat(i32 planId) : BBPGotoWaypointBase(planId, "BBPGotoWaypointBoat") {}

BAPStatement* BBPGotoWaypointBoat::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    BotOrder* order = bot->getOrder();
    // Arrival is not tested here: while changed is false, a running plan stays even if the order
    // is marked arrived. A missing order does not keep the plan.
    if (BAPStatement* running = runningPlan(bot); running && order && !order->changed) return running;
    // Cleared before the exits below. A build that fails after this point is still tried again,
    // because without a running plan the next call does not return early.
    if (order) order->changed = false;
    dropPlan(bot);
    resetPlanState(bot);
    if (!order || order->arrived) return nullptr;

    WaypointVehicle vehicle;
    if (!readVehicle(bot, vehicle)) return nullptr;
    Vec3 w;
    switch (order->getKind())
    {
    case MOMove:
        if (!order->getTarget(&w)) return nullptr;
        return finish(assembleMove(bot, vehicle, w));
    case MOPatrol:
        if (!order->getTarget(&w)) return nullptr;
        return finish(assemblePatrol(bot, vehicle, w));
    case MOLandingZone:
    case MOLandingZoneRoute:
        // Asked twice: off the beach each answer may be another random point of the zone.
        if (!order->getTarget(&w) || !order->getTarget(&w)) return nullptr;
        return finish(order->isBeachLanding() ? assembleBeachLanding(bot, vehicle, w)
                                              : assembleMove(bot, vehicle, w));
    // The old plan is already dropped here, so an order of another kind leaves the bot without
    // one.
    default:
        return nullptr;
    }
}

BAPStatement* BBPGotoWaypointBoat::assembleMove(IBot* bot, const WaypointVehicle& vehicle,
                                                const Vec3& w) const
{
    // The move has no finish of its own; it lasts until build drops the plan, for instance on the
    // order's next change.
    auto* never = new BAPConFalse;
    checkAiAllocation(never);
    BAPStatement* move = makeFindingMove(bot, w, vehicle, never, vehicle.order->getRadius());
    if (!move) return nullptr;
    return wrapPosition(w, makeMovePart(bot, move, vehicle));
}

BAPStatement* BBPGotoWaypointBoat::assemblePatrol(IBot* bot, const WaypointVehicle& vehicle,
                                                  const Vec3& w) const
{
    const f32 minDist = vehicle.order->getRadius();
    // A bounding radius of 6 gives radius4 = 24: an order radius of 10 then means arrival within
    // 24, one of 40 means within 40. The path's goal distance below stays the plain order radius.
    auto* arrived = new BAPConPosition(Vec2(w.x, w.z), maxFirstWins(vehicle.radius4, minDist));
    checkAiAllocation(arrived);
    BAPStatement* move = makeFindingMove(bot, w, vehicle, arrived, minDist);
    // The parallel node wraps the move with or without a look-ahead.
    auto* both = new BAPFlowCParallel(planId, false);
    BAPStatement* movePart = move;
    // If the parallel node cannot be made, the bare move takes its place and the look-ahead is
    // left out.
    if (checkAiAllocation(both))
    {
        both->addStatement(move);
        if (vehicle.lookSeparate) both->addStatement(makeLookAhead(bot, vehicle.lookMask));
        movePart = both;
    }
    // Second in the serial, so the controls are let go once the move part has ended at the
    // waypoint.
    auto* release = new BAPAResetControls(true, true, true, planId);
    checkAiAllocation(release);
    return wrapPosition(w, serialOf(planId, {movePart, release}));
}

BAPStatement* BBPGotoWaypointBoat::assembleBeachLanding(IBot* bot, const WaypointVehicle& vehicle,
                                                        const Vec3& w) const
{
    // Made before its children, so this early return has nothing to free.
    auto* both = new BAPFlowCParallel(planId, false);
    if (!checkAiAllocation(both)) return nullptr;
    // The move's place first: without it its condition is not made.
    if (void* place = BAPAMoveToDirect::operator new(sizeof(BAPAMoveToDirect)); checkAiAllocation(place))
    {
        auto* never = new BAPConFalse;
        checkAiAllocation(never);
        both->addStatement(new (place) BAPAMoveToDirect(bot, w, vehicle.speed, vehicle.speed, never,
                                                        vehicle.driveMask, planId, false));
    }
    if (vehicle.lookSeparate) both->addStatement(makeLookAhead(bot, vehicle.lookMask));
    if (void* place = BAPATriggerContinously::operator new(sizeof(BAPATriggerContinously));
        checkAiAllocation(place))
    {
        // Press holds from the start and release does not come true, which keeps the pitch input
        // held for as long as the plan runs.
        auto* press = new BAPConTrue;
        checkAiAllocation(press);
        auto* hold = new BAPConFalse;
        checkAiAllocation(hold);
        auto* release = new BAPConFalse;
        checkAiAllocation(release);
        both->addStatement(new (place) BAPATriggerContinously(io::c_PIPitch, press, hold, release,
                                                              planInputMask(io::c_PIPitch), planId));
    }
    auto* always = new BAPConTrue;
    checkAiAllocation(always);
    auto* loop = new BAPFlowCWhile(always, both, false, planId);
    // A loop that was not made has adopted neither its condition nor its body, so both are deleted
    // by hand.
    if (!checkAiAllocation(loop))
    {
        delete always;
        deleteStatement(both);
        return nullptr;
    }
    return wrapPosition(w, serialOf(planId, {loop}));
}
} // namespace vesk::tyr3::ai
