/*
 * Answers yes-or-no questions for a bot's plan from the live state of objects, weapons and the AI
 * clock. Handles are looked up again at each evaluation, so no object pointer outlives a call and
 * a vanished object shows up as a null lookup. What null means depends on the question: the
 * distance and position checks then answer true, the others false. The moved, timer and heat
 * conditions also rewrite their own state while evaluating, so an extra call can change the next
 * answer.
 */
#include "ai/plan/BAPObjectConditions.h"
#include "ai/plan/PlanObjects.h"

#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
namespace
{
// The cast gives null both for an empty slot and for a component of another type, so callers test
// one pointer. The object itself must not be null.
template <class Component> Component* componentOf(AiUnitEntry* object, AiPlugInType kind)
{
    return dynamic_cast<Component*>(object->getComponent(componentSlot(kind)));
}

// Stays squared to avoid a root, so callers must compare with squared limits. From (3, 10, 4) to
// the origin this gives 125 in space and 25 when horizontal.
f32 squaredDistance(const Vec3& a, const Vec3& b, bool horizontal)
{
    const f32 dx = a.x - b.x, dy = horizontal ? 0.0f : a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Read at every evaluation, so a condition follows the record when another weapon is put into it.
AiWeapon* weaponOf(const BAPVariableWeapon* record)
{
    return record ? record->value : nullptr;
}
} // namespace

bool BAPConObjectExists::evaluate(IBot*)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectExists", 49);
    return lookupAiHandle(handle) != nullptr;
}

bool BAPConObjectOccupied::evaluate(IBot*)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectOccupied", 51);
    AiUnitEntry* object = lookupAiHandle(handle);
    if (!object || !object->getComponent(componentSlot(AiPlugInType::Unit))) return false;
    AiUnit* unit = object->getUnit();
    auto* instance = unit ? instanceAs<AiUnitInstanceBase>(unit->getInstance(AiPlugInType::Unit)) : nullptr;
    return instance && instance->getRootPcoFlag();
}

bool BAPConObjectEnemyOccupied::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectEnemyOccupied", 51);
    const i32 side = i32(bot->getSide());
    if (!hasRootPcoFlag(handle, side)) return false;
    AiUnitEntry* object = lookupAiHandle(handle);
    return object && object->getSide() != side;
}

bool BAPConObjectSpeed::evaluate(IBot*)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectSpeed", 55);
    AiUnitEntry* object = lookupAiHandle(handle);
    if (!object) return false;
    auto* mobile = componentOf<AiMobileComponentBase>(object, AiPlugInType::Mobile);
    // The comparison is strict: with maxSpeed 0 a mobile object at rest gives false, while an
    // object without a mobile part gives true.
    return !mobile || mobile->getSpeed() < maxSpeed;
}

bool BAPConObjectHealth::evaluate(IBot*)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectHealth", 53);
    AiUnitEntry* object = lookupAiHandle(handle);
    auto* physical = object ? componentOf<AiPhysicalComponentBase>(object, AiPlugInType::Physical) : nullptr;
    return physical && physical->getHitPointFraction() <= threshold;
}

BAPConObjectDistance::BAPConObjectDistance(AiHandle handle, f32 maxDistance, bool usePredictedPosition,
                                           bool horizontal)
    : BAPConObjectDistance(handle, 0.0f, maxDistance, usePredictedPosition, horizontal)
{
    // Replaces the 0 set by the delegated constructor. A squared distance is never negative, so
    // the lower bound holds at any range.
    minDistanceSquared = -1.0e20f;
}

// Limits are squared once here to match squaredDistance: 10 and 50 become 100 and 2500.
BAPConObjectDistance::BAPConObjectDistance(AiHandle handle, f32 minDistance, f32 maxDistance,
                                           bool usePredictedPosition, bool horizontal)
    : handle(handle), minDistanceSquared(minDistance * minDistance),
      maxDistanceSquared(maxDistance * maxDistance), usePredictedPosition(usePredictedPosition),
      horizontal(horizontal)
{
}

bool BAPConObjectDistance::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectDistance", 83);
    AiUnitEntry* object = lookupAiHandle(handle);
    AiUnitEntry* own = controlledObject(bot);
    // Returns before the range is tested, so a lost object passes even when a minimum distance was
    // asked for.
    if (!object || !own) return true;
    Vec3 position = object->getPosition();
    // Works on the local copy. An object without a mobile part keeps its stored position.
    if (usePredictedPosition)
        if (auto* mobile = componentOf<AiMobileComponentBase>(object, AiPlugInType::Mobile))
            mobile->predictPositionNow(position);
    // Only the other object is carried forward in time; the bot's own position is taken as stored.
    const f32 d2 = squaredDistance(own->getPosition(), position, horizontal);
    return minDistanceSquared <= d2 && d2 <= maxDistanceSquared;
}

BAPConObjectMoved::BAPConObjectMoved(AiHandle handle, f32 distance)
    : handle(handle), distanceSquared(distance * distance)
{
    if (AiUnitEntry* object = lookupAiHandle(handle))
    {
        lastPosition = object->getPosition();
        hasLastPosition = true;
    }
}

bool BAPConObjectMoved::evaluate(IBot*)
{
    AiUnitEntry* object = lookupAiHandle(handle);
    if (!object) return false;
    const Vec3 position = object->getPosition();
    // An object missing when the condition was made is first seen here.
    if (!hasLastPosition)
    {
        lastPosition = position;
        hasLastPosition = true;
        return false;
    }
    // The reference stays put while the answer is false, so slow drift adds up. With distance 10
    // and straight steps of 4, the squares are 16, 64 and 144 against 100: the third step gives
    // true and becomes the new reference.
    if (squaredDistance(position, lastPosition, false) <= distanceSquared) return false;
    lastPosition = position;
    return true;
}

bool BAPConPosition::evaluate(IBot* bot)
{
    AiUnitEntry* own = controlledObject(bot);
    if (!own)
    {
        tracePlanPoint("AIBotActionPlan\\BAPConPosition", 91);
        return true;
    }
    // A 2-D point was stored with y = 0, so height has to be left out here or the aircraft's
    // altitude would count as distance.
    return squaredDistance(own->getPosition(), point, !threeD) <= radiusSquared;
}

bool BAPConInsideMap::evaluate(IBot* bot)
{
    AiUnitEntry* own = controlledObject(bot);
    IAISettings* settings = getAISettings();
    if (!own || !settings) return false;
    const Vec3 p = own->getPosition();
    // The low edge is included and the high edge is not: with margin 50 and size 1000, 50 passes
    // and 950 fails. A margin of half the size or more can never pass.
    return margin <= p.x && p.x < settings->getWorldSizeX() - margin && margin <= p.z &&
           p.z < settings->getWorldSizeZ() - margin;
}

bool BAPConOnLastWaypoint::evaluate(IBot* bot)
{
    return bot->isOnLastLeg();
}

BAPConTime::BAPConTime(f32 interval, bool fixedRate, bool started)
    : deadline(aiClockTime() + interval), interval(interval), started(started), fixedRate(fixedRate)
{
}

bool BAPConTime::evaluate(IBot*)
{
    tracePlanPoint("AIBotActionPlan\\BAPConTime", 51);
    const f32 now = aiClockTime();
    // Discards the deadline set at construction, so time spent before the first evaluation does
    // not count.
    if (!started)
    {
        deadline = now + interval;
        started = true;
    }
    if (now < deadline) return false;
    // With deadline 10, interval 2 and a call at 15, fixedRate moves the deadline to 12, so calls
    // made right after are true for 12 and 14 too, then false until 16. Without it the next
    // deadline is 17.
    deadline = fixedRate ? deadline + interval : now + interval;
    return true;
}

bool BAPConWeaponMagAmmo::evaluate(IBot*)
{
    tracePlanPoint("AIBotActionPlan\\BAPConWeaponMagAmmo", 55);
    AiWeapon* w = weaponOf(weapon);
    if (!w || !rounds) return false;
    const i32 r = rounds->value;
    const i32 m = w->getMagazineCount();
    const std::vector<i32> magazines = m > 0 ? w->getMagazines() : std::vector<i32>{};
    // The front entry is the current magazine. -1 marks an empty list despite a positive count: it
    // differs from any r of 0 or more, but never counts as low ammunition.
    const i32 c = magazines.empty() ? -1 : magazines.front();
    if (notEqual)
    {
        if (m == 0) return r != 0;
        if (m < 0) return false;
        return c != r;
    }
    if (m < 0) return false;
    if (m == 0) return true;
    if (c < 0) return false;
    return c <= r;
}

bool BAPConWeaponHeat::evaluate(IBot*)
{
    AiWeapon* w = weaponOf(weapon);
    if (!w) return false;
    const f32 h = w->getHeat();
    // Between the two limits the answer depends on the past. With low 0.8 and high 0.5, heat 0.7
    // is true while warming up; after 0.8 is reached it is false, until 0.5 gives true again.
    if (!overLimit)
    {
        if (h < low) return true;
        overLimit = true;
        return false;
    }
    if (h <= high)
    {
        overLimit = false;
        return true;
    }
    return false;
}
} // namespace vesk::tyr3::ai
