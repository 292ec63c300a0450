/*
 * Answers a plan's questions about a bot's aim: whether it faces the right way, whether a shot
 * would pass close enough, and whether the turret could reach the target. The precision conditions
 * read the current solution of an aim action, reduce it to a squared miss distance and let
 * AimErrorJudge decide. When tracking the minimum they keep the best error between calls, so they
 * depend on being evaluated repeatedly while the aim is updated. The aim limit condition solves
 * its own ballistics and needs no aim action.
 */
#include "ai/plan/BAPAimConditions.h"

#include "ai/AiArmamentInstance.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/WeaponTemplate.h"
#include "ai/plan/BAPAimActions.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/BAPALook.h"

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IAiDebugDraw.h"
#include "AIInterfaces/IBot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::tyr3::ai
{
namespace
{
// The line from the muzzle to where a shot along the barrel passes the target closest.
constexpr u32 InterceptLineColour = 0x0000FF00u;
constexpr f32 InterceptLineTime = 0.05f;
} // namespace

// Errors are compared as squares, which avoids square roots: a radius of 1.5 is kept as 2.25. A
// radius of 0.05 would give 0.0025 and is raised to 0.01, a distance of 0.1.
AimErrorJudge::AimErrorJudge(f32 radius, bool trackMinimum, bool strictRadius)
    : radiusSquared(std::max(radius * radius, 0.01f)), trackMinimum(trackMinimum), strictRadius(strictRadius)
{
}

void stampPreciseAim(IBot* bot)
{
    if (bot) bot->setLastPreciseAimTime(aiClockTime());
}

bool AimErrorJudge::track(f32 error, f32& bestError, IBot* bot) const
{
    // The search ends when the error grows, or when the best is already 0.01 or less and waiting
    // for a better one is pointless. An equal error counts as still shrinking.
    if (!(bestError > 0.01f && error <= bestError)) return false;
    bestError = error;
    if (bestError <= radiusSquared) stampPreciseAim(bot);
    return true;
}

bool AimErrorJudge::judge(f32 error, IBot* bot)
{
    if (!trackMinimum)
    {
        const bool success = within(error);
        if (success) stampPreciseAim(bot);
        return success;
    }
    // With a squared radius of 2.25 and errors 4, 2, 3, the first two calls answer false and leave
    // best at 4, then 2. The third is larger, so the minimum 2 is judged and passes.
    if (track(error, best, bot)) return false;
    // strictRadius plays no part here: a minimum exactly on the radius passes.
    const bool success = best <= radiusSquared;
    best = FLT_MAX;
    if (success) stampPreciseAim(bot);
    return success;
}

namespace
{
// Unit length in the plane (y cleared); false when shorter than 1e-4.
bool flatUnit(Vec3& v)
{
    // A vector pointing almost straight up or down has no heading, hence the failure; v is then
    // left flattened but not scaled.
    v.y = 0.0f;
    const f32 l = v.length();
    if (l < 1.0e-4f) return false;
    v = v * (1.0f / l);
    return true;
}

// |a - b| squared.
f32 squaredError(const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return d.dot(d);
}

// The squared distance between the aim point and a shot along the barrel after the flight
// time left to the solution's impact.
template <class Aim> f32 hitError(Aim& aim)
{
    f32 impactTime = 0.0f;
    Vec3 aimPoint, projectile;
    aim.getImpactTime(&impactTime);
    aim.getAimPoint(&aimPoint);
    // The impact time is a point on the AI clock, while the projectile is asked for by flight
    // time: impact at 12.5 with the clock at 12.0 gives 0.5.
    aim.getProjectilePoint(&projectile, impactTime - aiClockTime());
    return squaredError(aimPoint, projectile);
}
} // namespace

// A larger cosine means a smaller angle: 10 degrees gives about 0.985, the least dot product that
// passes. Past pi the cosine would rise again and narrow the test, hence the cap.
BAPCConLookDeviation::BAPCConLookDeviation(BAPALook* look, f32 angle, bool horizontal)
    : cosAngle(angle < 0.0f ? 1.0f : std::cos(std::min(angle, std::numbers::pi_v<f32>))), look(look),
      horizontal(horizontal)
{
}

bool BAPCConLookDeviation::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPCConLookDeviation", 59);
    if (!controlledObject(bot) || !look) return false;
    Vec3 v;
    bool valid = false;
    look->getLookDirection(&v, &valid);
    if (!valid) return false;
    AiObjectHandle* body = bot->getBody();
    Vec3 f = body ? body->getTransform()[2].xyz() : Vec3();
    if (horizontal)
    {
        // Dropping y shortens both vectors, so both must be scaled again before their dot product
        // can be compared with a cosine.
        if (!flatUnit(v) || !body || !flatUnit(f)) return false;
    }
    else
    {
        const f32 l = v.length();
        if (l < 0.001f || !body) return false;
        v = v * (1.0f / l);
    }
    return v.dot(f) >= cosAngle;
}

bool BAPCConPrecision::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPCConPrecision", 77);
    // The handle only has to resolve; the error itself comes from the aim action's solution.
    if (!aim || !aim->hasSolution() || !lookupAiHandle(handle)) return false;
    Vec3 direction;
    aim->getAimDirection(&direction);
    AiWeapon* weapon = currentWeapon(armamentOf(controlledObject(bot)));
    if (weapon && weapon->getWeaponTemplate() && weapon->getWeaponTemplate()->useAimerOnly)
        if (const Mat4* barrel = aim->getWeaponTransform(); barrel && direction.dot((*barrel)[2].xyz()) >= 1.0f)
        {
            // This shortcut bypasses the judge and leaves its running minimum as it was. If the
            // barrel is not exactly on the direction, the weapon still gets the ordinary hit test
            // below.
            stampPreciseAim(bot);
            return true;
        }
    return judge.judge(hitError(*aim), bot);
}

bool BAPCConPrecision3d::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPCConPrecision3d", 70);
    if (!aim || !aim->hasSolution() || !lookupAiHandle(handle)) return false;
    return judge.judge(hitError(*aim), bot);
}

bool BAPCConPrecisionIntercept::evaluate(IBot* bot)
{
    if (!aim || !aim->hasSolution() || !controlledObject(bot)) return false;
    const f32 error = hitError(*aim);
    const f32 r2 = judge.getRadiusSquared();
    if (!judge.tracksMinimum())
    {
        if (judge.within(error))
        {
            stampPreciseAim(bot);
            return true;
        }
    }
    else if (!judge.track(error, bestHit, bot) && bestHit <= r2 && bestIntercept > r2)
    {
        // Reached when the hit error has stopped shrinking with its minimum inside the radius and
        // the intercept search has found nothing inside it yet. If the intercept best is already
        // inside, the decision is left to interceptTest.
        stampPreciseAim(bot);
        bestHit = FLT_MAX;
        return true;
    }
    return interceptTest(bot);
}

bool BAPCConPrecisionIntercept::interceptTest(IBot* bot)
{
    Vec3 closest, predicted;
    f32 time = 0.0f;
    aim->findClosestApproach(&closest, &time);
    if (AiDebugDrawInterface* draw = getAiDebugDraw())
        draw->addLine((*aim->getWeaponTransform())[3].xyz(), closest, InterceptLineColour, InterceptLineTime);
    // Uses the time found by the closest approach, so target and projectile are compared at the
    // same moment and not at the solution's impact time.
    aim->predictTargetPoint(time, &predicted);
    const f32 error = squaredError(predicted, closest);
    if (!judge.tracksMinimum())
    {
        const bool success = judge.within(error);
        if (success) stampPreciseAim(bot);
        return success;
    }
    if (judge.track(error, bestIntercept, bot)) return false;
    if (bestIntercept > judge.getRadiusSquared()) return false;
    stampPreciseAim(bot);
    bestIntercept = FLT_MAX;
    return true;
}

bool BAPCConWithinAimLimits::evaluate(IBot* bot)
{
    AiUnitEntry* own = controlledObject(bot);
    AiControlInfoInstance* control = controlPartOf(own);
    AiWeapon* weapon = currentWeapon(armamentOf(own));
    WeaponTemplate* weaponTemplate = weapon ? weapon->getWeaponTemplate() : nullptr;
    if (!control || !weaponTemplate) return false;
    const i32 owner = i32(bot->getSide());
    const Vec3 ownVelocity = objectVelocity(own, owner);

    const Vec3 muzzle = aim.prepare(weapon->getAimTransform(), Vec3(), weaponTemplate->drag, weapon->getExitVelocity(),
                                    aimGravity(weapon->getGravityModifier()));

    AiUnitEntry* target = lookupAiHandle(handle);
    if (!target) return false;
    Vec3 point = target->getPosition();
    // The remembered sample point is used only while the memory does not mark the line of fire as
    // blocked; otherwise the object's position stands.
    if (const KnownEntry* record = bot->findKnownEntry(handle); record && !record->isLineOfFireBlocked())
        point = transformedPoint(target->getTransform(), record->localSample);
    const Vec3 relativePosition = point - muzzle;
    const Vec3 relativeVelocity = objectVelocity(target, owner) - ownVelocity;

    const f32 now = aiClockTime();
    aim.aimer.addSample(relativePosition, relativeVelocity, now);
    Vec3 direction, aimPoint;
    // Solves for 0.1 after the sample's time. Only the direction matters to the limit test, so the
    // aim point is dropped and no impact time is requested.
    if (!aim.aimer.solve(now + 0.1f, 0.5f, weaponTemplate->indirect, &direction, &aimPoint, nullptr)) return false;
    // The bot's precise aim time is not stamped here: being able to reach a target does not mean
    // being aimed at it.
    return control->isDirectionWithinLimits(direction);
}
} // namespace vesk::tyr3::ai
