#include "ai/plan/BAPAimConditions.h"

#include "ai/AiArmamentInstance.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/WeaponTemplate.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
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
    if (track(error, best, bot)) return false;
    const bool success = best <= radiusSquared;
    best = FLT_MAX;
    if (success) stampPreciseAim(bot);
    return success;
}

bool BAPCConWithinAimLimits::evaluate(IBot* bot)
{
    AiUnitEntry* own = controlledObject(bot);
    AiControlInfoInstance* control = controlPartOf(own);
    AiWeapon* weapon = currentWeapon(armamentOf(own));
    WeaponTemplate* weaponTemplate = weapon ? weapon->getWeaponTemplate() : nullptr;
    IAiWorld* world = aiWorld();
    if (!control || !weaponTemplate || !world) return false;
    const i32 owner = i32(bot->getSide());
    const Vec3 ownVelocity = objectVelocity(own, owner);

    aimer.drag = weaponTemplate->drag;
    aimer.inverseDrag = weaponTemplate->drag != 0.0f ? 1.0f / weaponTemplate->drag : 0.0f;
    aimer.projectileSpeed = weapon->getExitVelocity();
    aimer.gravity = weapon->getGravityModifier() * world->getGravity() * 0.9f;

    AiUnitEntry* target = lookupAiHandle(handle);
    if (!target) return false;
    Vec3 point = target->getPosition();
    if (const KnownEntry* record = bot->findKnownEntry(handle); record && !record->isLineOfFireBlocked())
        point = transformedPoint(target->getTransform(), record->localSample);
    const Vec3 relativePosition = point - weapon->getAimTransform()[3].xyz();
    const Vec3 relativeVelocity = objectVelocity(target, owner) - ownVelocity;

    const f32 now = aiClockTime();
    aimer.addSample(relativePosition, relativeVelocity, now);
    Vec3 direction, aimPoint;
    if (!aimer.solve(now + 0.1f, 0.5f, weaponTemplate->indirect, &direction, &aimPoint, nullptr)) return false;
    return control->isDirectionWithinLimits(direction);
}
} // namespace vesk::tyr3::ai
