/*
 * Builds a single flight move to the next waypoint of a fly-to or 3-D patrol order. Unlike the
 * ground builder it has its own build and leaves the base class's tree steps unused, but it shares
 * the reading of the vehicle. build first settles what happens to a running plan, then checks the
 * vehicle and the order, and allocates the move last.
 */
#include "ai/planbuilders/BBPGotoWaypoint3d.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/BotOrder.h"
#include "AIInterfaces/IBot.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BotOrders.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/BAPObjectConditions.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory gotoWaypoint3dFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPGotoWaypoint3d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPGotoWaypoint3d(planId); });
} // namespace

BBPGotoWaypoint3d::BBPGotoWaypoint3d(i32 planId) : BBPGotoWaypointBase(planId, "BBPGotoWaypoint3d") {}

f32 BBPGotoWaypoint3d::flightHeightOf(BotOrder* order)
{
    if (auto* flight = dynamic_cast<FlyToOrder*>(order)) return flight->parameter;
    if (auto* patrol = dynamic_cast<Patrol3dOrder*>(order)) return patrol->parameter;
    return 0.0f;
}

BAPStatement* BBPGotoWaypoint3d::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    BotOrder* order = bot->getOrder();
    if (bot->isPlanRunning())
    {
        // The flag is cleared as the change is taken up, so that the same change does not drop the
        // new plan on the next build. Without an order, this builder's running plan is still
        // returned.
        if (order && order->changed)
        {
            order->changed = false;
            dropPlan(bot);
        }
        else if (BAPStatement* running = runningPlan(bot))
            return running;
        // Another builder's running plan stays until the bot installs the new root.
    }
    else
        dropPlan(bot);
    resetPlanState(bot);

    WaypointVehicle vehicle;
    if (!readVehicle(bot, vehicle)) return nullptr;
    const u32 kind = vehicle.order->getKind();
    if (kind != MOFlyTo && kind != MOPatrol3d)
    {
        dropPlan(bot);
        return nullptr;
    }
    Vec3 w;
    if (!vehicle.order->getTarget(&w)) return nullptr;

    // The move's place first: without it its condition is not made.
    void* place = BAPAMoveTo3d::operator new(sizeof(BAPAMoveTo3d));
    if (!checkAiAllocation(place)) return nullptr;
    // With a bounding radius of 5, radius4 is 20, so the move ends within 20 of the waypoint.
    auto* arrived = new BAPConPosition(w, vehicle.radius4);
    checkAiAllocation(arrived);
    return finish(new (place) BAPAMoveTo3d(bot, w, w, vehicle.speed, vehicle.speed, arrived, vehicle.driveMask,
                                           flightHeightOf(vehicle.order), planId));
}
} // namespace vesk::tyr3::ai
