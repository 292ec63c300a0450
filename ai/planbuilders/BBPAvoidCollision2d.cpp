/*
 * Turns a ground vehicle's course away from an obstacle and drives straight to where the new
 * course leaves the passable rectangle around it. build() reads both movers through the slot that
 * startAvoidBuild() returns, lets turnAngle() choose the side, casts a ray to get the target and
 * hands the finished move to finish(). A step that fails before that ends the build with a null
 * plan.
 */
#include "ai/planbuilders/BBPAvoidCollision2d.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIPlanInterpreter/ControlFunctions.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/planbuilders/AvoidCollisionGeometry.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory avoid2dFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPAvoidCollision2d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPAvoidCollision2d(planId); });

constexpr f32 Avoid2dTimeFactor = 1.5f;
constexpr f32 Avoid2dArrivalRadius = 1.0f;
} // namespace

BBPAvoidCollision2d::BBPAvoidCollision2d(i32 planId) : BBPAvoidCollisionBase(planId, "BBPAvoidCollision2d") {}

BBPAvoidCollision2d::BBPAvoidCollision2d(i32 planId, i32 botCount)
    : BBPAvoidCollisionBase(planId, "BBPAvoidCollision2d", botCount)
{
}

f32 BBPAvoidCollision2d::turnAngle(const Vec2& Hn, const Vec2& On, const Vec2& H, const Vec2& D)
{
    const f32 c = Hn.dot(On);
    const f32 across = On.dot(avoid::rightOf(Hn));
    // Tested first because across shrinks towards zero near head-on and its sign then tells
    // little: Hn (0, 1) against On (0, -1) gives c = -1 and across = 0, so one fixed side is
    // taken.
    if (c <= avoid::HeadOnCosine) return -avoid::TurnAngle;
    if (c < 1.0f) return -avoid::sign(across) * avoid::TurnAngle;
    return -avoid::sign(across) * avoid::sign(D.dot(H)) * avoid::TurnAngle;
}

BAPStatement* BBPAvoidCollision2d::build(IBot* bot)
{
    const i32 i = startAvoidBuild(bot);
    if (i < 0) return nullptr;
    avoid::Mover own, other;
    if (!own.read(bot->getVehicleHandle(), true) || !other.read(obstacle[i], false)) return nullptr;

    const Vec2 P = own.position();
    const Vec2 D = other.position() - P;
    Vec2 H = own.velocity();
    // A standing vehicle has no course to turn, so its forward axis serves; the exact comparison
    // with zero keeps even very slow movement as the heading.
    if (H.lengthSquared() == 0.0f)
    {
        const Vec3 forward = own.entry->getTransform()[2].xyz();
        H = Vec2(forward.x, forward.z);
    }
    const Vec2 R = avoid::rotated(H, turnAngle(avoid::normalised(H), avoid::normalised(other.velocity()), H, D));

    Vec2 min, max, T;
    if (!avoid::passableRect(own.vehicleNumber, P, min, max)) return nullptr;
    if (!ControlFunctions::rayExitFromRect(&min, &max, &R, &P, &T)) return nullptr;

    // The move's place first: without it its condition is not made.
    void* place = BAPAMoveToDirect::operator new(sizeof(BAPAMoveToDirect));
    if (!checkAiAllocation(place)) return nullptr;
    // With an avoid time of 2 the move ends after 3 at the latest, even if T is not reached.
    BAPCondition* finished = avoid::timeOrArrival(avoidTime[i] * Avoid2dTimeFactor, new BAPConPosition(T, Avoid2dArrivalRadius));
    return finish(new (place) BAPAMoveToDirect(bot, Vec3(T.x, 0.0f, T.y), own.maxSpeed, own.maxSpeed, finished,
                                               own.driveMask, planId, true));
}
} // namespace vesk::tyr3::ai
