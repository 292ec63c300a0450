/*
 * Builds the plan that makes a soldier stand up and then walk to the order's next waypoint. build
 * leaves the decision to buildAlongOrder in the base class, which calls back into keepsRunningPlan
 * and assembleTree.
 */
#include "ai/planbuilders/BBPGotoWaypointInfantery.h"

#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/BotOrder.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPObjectConditions.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory infanteryFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPGotoWaypointInfantery",
    [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPGotoWaypointInfantery(planId); });

constexpr i32 StandingPose = 1;
constexpr f32 PatrolRadius = 50.0f;
} // namespace

BBPGotoWaypointInfantery::BBPGotoWaypointInfantery(i32 planId)
    : BBPGotoWaypointBase(planId, "BBPGotoWaypointInfantery")
{
}

BAPStatement* BBPGotoWaypointInfantery::build(IBot* bot)
{
    return buildAlongOrder(bot);
}

f32 BBPGotoWaypointInfantery::patrolRadius(f32 orderRadius, bool update)
{
    // An order radius of 20 gives 50 in the update tree and 20 in the fresh one; a radius of 80
    // gives 80 and 50.
    if (update) return maxFirstWins(PatrolRadius, orderRadius);
    return orderRadius >= PatrolRadius ? PatrolRadius : orderRadius;
}

bool BBPGotoWaypointInfantery::keepsRunningPlan(f32 distanceSquared, f32 speed) const
{
    // Comparing squares saves the root: at speed 6 the reach is 24, so a plan up to 24 away from
    // the new waypoint (576 squared) stays.
    const f32 reach = 4.0f * speed;
    return reach * reach >= distanceSquared;
}

BAPStatement* BBPGotoWaypointInfantery::assembleTree(IBot* bot, const WaypointVehicle& vehicle, u32 kind,
                                                     const Vec3& w, bool update)
{
    const f32 orderRadius = vehicle.order->getRadius();
    BAPCondition* arrival = nullptr;
    if (kind == MOPatrol)
        arrival = new BAPConPosition(Vec2(w.x, w.z), patrolRadius(orderRadius, update));
    else
        arrival = new BAPConFalse;
    checkAiAllocation(arrival);
    BAPStatement* move = makeFindingMove(bot, w, vehicle, arrival, orderRadius);

    BAPStatement* body = move;
    // The pose is optional: if it or the serial cannot be made, body remains the bare move.
    if (void* place = BAPASoldierPose::operator new(sizeof(BAPASoldierPose)); checkAiAllocation(place))
    {
        auto* always = new BAPConTrue;
        checkAiAllocation(always);
        auto* stand = new (place) BAPASoldierPose(StandingPose, always, planId);
        auto* serial = new BAPFlowCSerial(planId);
        if (checkAiAllocation(serial))
        {
            // The pose must come first, since the serial runs its children in this order.
            serial->addStatement(stand);
            serial->addStatement(move);
            body = serial;
        }
        else
            deleteStatement(stand);
    }
    return wrapPosition(w, body);
}
} // namespace vesk::tyr3::ai
