/*
 * Holds the steps shared by the go-to-waypoint builders: reading the vehicle, choosing between the
 * running plan and a new one, and making the parts of the tree. buildAlongOrder is the control
 * path; it asks keepsRunningPlan and assembleTree, which a derived builder can override, and
 * passes the tree to finish. The order's changed flag carries state from one build to the next.
 * When memory runs out the part makers return null, except that makeMovePart falls back to the
 * bare move.
 */
#include "ai/planbuilders/BBPGotoWaypointBase.h"

#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/BotOrder.h"
#include "AIInterfaces/IBot.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/BAPConConstant.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/FireBuilderParts.h"

#include <new>

namespace vesk::tyr3::ai
{
bool BBPGotoWaypointBase::readVehicle(IBot* bot, WaypointVehicle& out)
{
    BotOrder* order = bot->getOrder();
    AiUnitEntry* vehicle = lookupAiHandle(bot->getVehicleHandle());
    auto* mobile = mobileOf(vehicle);
    AiPlugInComponent* control = entryComponent<AiPlugInComponent>(vehicle, AiPlugInType::ControlInfo);
    auto* physical = entryComponent<AiPhysicalComponentBase>(vehicle, AiPlugInType::Physical);
    // The order and all three parts must be there before out is written, so a failed call leaves
    // it untouched.
    if (!order || !mobile || !control || !physical) return false;
    out.order = order;
    out.driveMask = widenedControlMask(partDriveMask(control));
    out.lookMask = widenedControlMask(partLookMask(control));
    out.radius4 = physical->getBoundingRadius() * 4.0f;
    out.speed = mobile->getMaxSpeed();
    out.lookSeparate = partLookSeparate(control);
    return true;
}

f32 BBPGotoWaypointBase::horizontalDistanceSquared(const Vec3& a, const Vec3& b)
{
    const f32 dx = a.x - b.x;
    const f32 dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool BBPGotoWaypointBase::keepsRunningPlan(f32, f32) const
{
    return false;
}

BAPStatement* BBPGotoWaypointBase::assembleTree(IBot*, const WaypointVehicle&, u32, const Vec3&, bool)
{
    return nullptr;
}

BAPStatement* BBPGotoWaypointBase::buildAlongOrder(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    BotOrder* order = bot->getOrder();
    BAPStatement* running = runningPlan(bot);
    if (running && order)
    {
        // An arrived order keeps its plan even when changed, and its flag stays set. Otherwise the
        // flag is cleared below, so that one change is handled once. A running plan that carries
        // no position goes on to the fresh tree.
        if (!order->changed || order->arrived) return running;
        order->changed = false;
        if (auto* carried = dynamic_cast<BAPInfoWrapperPosition*>(running))
        {
            WaypointVehicle vehicle;
            if (!readVehicle(bot, vehicle)) return nullptr;
            const u32 kind = order->getKind();
            if (kind != MOMove && kind != MOPatrol)
            {
                dropPlan(bot);
                return nullptr;
            }
            Vec3 w;
            // No next waypoint: the running plan stays installed.
            if (!order->getTarget(&w)) return nullptr;
            // The distance runs from the waypoint the plan was built for, not from the vehicle. A
            // plan that is kept still heads for that older waypoint.
            if (keepsRunningPlan(horizontalDistanceSquared(carried->position, w), vehicle.speed)) return running;
            dropPlan(bot);
            resetPlanState(bot);
            return finish(assembleTree(bot, vehicle, kind, w, true));
        }
    }
    // The fresh tree; the order's changed flag is left for the next build to examine.
    dropPlan(bot);
    resetPlanState(bot);
    if (!order || order->arrived) return nullptr;
    WaypointVehicle vehicle;
    if (!readVehicle(bot, vehicle)) return nullptr;
    const u32 kind = order->getKind();
    Vec3 w;
    if ((kind != MOMove && kind != MOPatrol) || !order->getTarget(&w)) return nullptr;
    return finish(assembleTree(bot, vehicle, kind, w, false));
}

BAPStatement* BBPGotoWaypointBase::wrapPosition(const Vec3& w, BAPStatement* wrapped) const
{
    if (!wrapped) return nullptr;
    auto* wrapper = new BAPInfoWrapperPosition(w, wrapped, planId);
    if (checkAiAllocation(wrapper)) return wrapper;
    // The wrapped tree was handed over by the caller, which keeps no hold on it, so it would leak
    // if it were not deleted here.
    deleteStatement(wrapped);
    return nullptr;
}

BAPStatement* BBPGotoWaypointBase::makeLookAhead(IBot* bot, u64 lookMask) const
{
    // The statement's place first: without it its condition is not made.
    void* place = BAPALookAhead::operator new(sizeof(BAPALookAhead));
    if (!checkAiAllocation(place)) return nullptr;
    auto* never = new BAPConFalse;
    checkAiAllocation(never);
    return new (place) BAPALookAhead(bot, LookAheadTolerance, never, lookMask, planId);
}

BAPStatement* BBPGotoWaypointBase::makeMovePart(IBot* bot, BAPStatement* move, const WaypointVehicle& vehicle) const
{
    if (!vehicle.lookSeparate) return move;
    auto* both = new BAPFlowCParallel(planId, false);
    // Without memory for the parallel node the vehicle still drives, just without the separate
    // look.
    if (!checkAiAllocation(both)) return move;
    both->addStatement(move);
    both->addStatement(makeLookAhead(bot, vehicle.lookMask));
    return both;
}

BAPAMoveToFinding* BBPGotoWaypointBase::makeFindingMove(IBot* bot, const Vec3& w, const WaypointVehicle& vehicle,
                                                        BAPCondition* finish, f32 distance) const
{
    void* place = BAPAMoveToFinding::operator new(sizeof(BAPAMoveToFinding));
    if (!checkAiAllocation(place))
    {
        // The caller has given the condition away and does not free it, so it is deleted when
        // there is no move to take it.
        delete finish;
        return nullptr;
    }
    return new (place) BAPAMoveToFinding(bot, w, vehicle.speed, vehicle.speed, finish, vehicle.driveMask, planId,
                                         true, distance);
}
} // namespace vesk::tyr3::ai
