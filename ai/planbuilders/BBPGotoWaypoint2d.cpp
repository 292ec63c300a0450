/*
 * Builds the plan that drives a ground vehicle to the next waypoint of its move or patrol order.
 * The base class runs the build in buildAlongOrder and calls back here: keepsRunningPlan decides
 * whether a changed order needs a new tree, and assembleTree makes that tree. A static
 * registration hands BehaviourRegistry the function that creates the builder.
 */
#include "ai/planbuilders/BBPGotoWaypoint2d.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/BotOrder.h"
#include "AIInterfaces/IBot.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPObjectConditions.h"

#include <new>

namespace vesk::tyr3::ai
{
// Named, not anonymous: the library is built in unity batches.
namespace groundwaypoint
{
constexpr f32 PatrolUpdateRadius = 50.0f;
constexpr f32 MoveArrivalRadius = 1.0f;
constexpr f32 KeepDistancePerSpeed = 4.0f;

const PlanBuilderFactory groundWaypointFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPGotoWaypoint2d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPGotoWaypoint2d(planId); });
} // namespace groundwaypoint
using namespace groundwaypoint;

BBPGotoWaypoint2d::BBPGotoWaypoint2d(i32 planId) : BBPGotoWaypointBase(planId, "BBPGotoWaypoint2d") {}

BAPStatement* BBPGotoWaypoint2d::build(IBot* bot)
{
    return buildAlongOrder(bot);
}

bool BBPGotoWaypoint2d::keepsRunningPlan(f32 distanceSquared, f32 speed) const
{
    // Both sides are squares, so no root is needed. At speed 10 the limit is 40: a waypoint 50
    // from the old one (2500 against 1600) keeps the plan, one 30 from it does not.
    const f32 keepDistance = KeepDistancePerSpeed * speed;
    return keepDistance * keepDistance < distanceSquared;
}

BAPStatement* BBPGotoWaypoint2d::assembleTree(IBot* bot, const WaypointVehicle& vehicle, u32 kind, const Vec3& w,
                                              bool update)
{
    const f32 minDist = vehicle.order->getRadius();
    const Vec2 h(w.x, w.z);
    BAPCondition* finish = nullptr;
    f32 distance = 0.0f;
    if (kind == MOPatrol)
    {
        const f32 radius = update ? maxFirstWins(PatrolUpdateRadius, minDist) : maxFirstWins(vehicle.radius4, minDist);
        finish = new BAPConPosition(h, radius);
        distance = minDist;
    }
    else
    {
        finish = update ? static_cast<BAPCondition*>(new BAPConFalse) : new BAPConPosition(h, MoveArrivalRadius);
        distance = 0.5f * minDist;
    }
    checkAiAllocation(finish);
    // The condition is handed over here: makeFindingMove deletes it when the move cannot be
    // allocated, so it must not be freed again.
    BAPStatement* move = makeFindingMove(bot, w, vehicle, finish, distance);
    if (!move) return nullptr;
    return wrapPosition(w, makeMovePart(bot, move, vehicle));
}
} // namespace vesk::tyr3::ai
