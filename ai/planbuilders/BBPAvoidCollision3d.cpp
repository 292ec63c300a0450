/*
 * Builds an aircraft's evasive flight around an obstacle. build() takes the horizontal target and
 * the slow-down from avoid::sideStep(), adds a height found by comparing both heights above the
 * surface, and passes the flight with its end condition to finish(). A bot without a slot, or a
 * mover that cannot be read, gets no plan.
 */
#include "ai/planbuilders/BBPAvoidCollision3d.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/planbuilders/AvoidCollisionGeometry.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory avoid3dFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPAvoidCollision3d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPAvoidCollision3d(planId); });

constexpr f32 Avoid3dTimeFactor = 1.1f;
constexpr f32 Avoid3dArrivalRadius = 5.0f;
constexpr f32 Avoid3dClearance = 30.0f;
} // namespace

BBPAvoidCollision3d::BBPAvoidCollision3d(i32 planId) : BBPAvoidCollisionBase(planId, "BBPAvoidCollision3d") {}

BBPAvoidCollision3d::BBPAvoidCollision3d(i32 planId, i32 botCount)
    : BBPAvoidCollisionBase(planId, "BBPAvoidCollision3d", botCount)
{
}

BAPStatement* BBPAvoidCollision3d::build(IBot* bot)
{
    const i32 i = startAvoidBuild(bot);
    if (i < 0) return nullptr;
    avoid::Mover own, other;
    if (!own.read(bot->getVehicleHandle(), true) || !other.read(obstacle[i], false)) return nullptr;

    const avoid::SideStep step = avoid::sideStep(own, other);
    const f32 altitude = own.entry->getHeightAboveSurface();
    const f32 climb = 2.0f * avoidTime[i];
    // An obstacle at equal height counts as not lower, so the aircraft descends. With an altitude
    // of 100 and an avoid time of 3 the climb is 6: an obstacle at 80 gives 106, one at 100 or 120
    // gives 94.
    const f32 h = other.entry->getHeightAboveSurface() < altitude ? altitude + climb : altitude - climb;
    const Vec3 target(step.target.x, h, step.target.y);
    const f32 s = step.slowed ? own.maxSpeed * avoid::SlowFactor : own.maxSpeed;

    // The move's place first: without it its condition is not made.
    void* place = BAPAMoveTo3d::operator new(sizeof(BAPAMoveTo3d));
    if (!checkAiAllocation(place)) return nullptr;
    // The time limit ends the flight even if the target is not reached: an avoid time of 10 gives
    // 11.
    BAPCondition* finished =
        avoid::timeOrArrival(avoidTime[i] * Avoid3dTimeFactor, new BAPConPosition(target, Avoid3dArrivalRadius));
    return finish(
        new (place) BAPAMoveTo3d(bot, target, target, s, s, finished, own.driveMask, Avoid3dClearance, planId));
}
} // namespace vesk::tyr3::ai
