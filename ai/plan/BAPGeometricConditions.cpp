/*
 * Answers a plan's questions about where an object or a point lies relative to the bot, from plain
 * angle tests to frustum and line-of-sight checks. Objects are looked up by handle at evaluation
 * time, so one may vanish between calls. What that means differs: with the object or the bot's own
 * object gone, the behind and point-at tests answer true, while the in-front, frustum and
 * line-of-fire tests answer false.
 */
#include "ai/plan/BAPGeometricConditions.h"
#include "ai/plan/PlanObjects.h"

#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IBot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
Vec3 forwardAxis(const Mat4& m)
{
    return m[2].xyz();
}

// Unit length in the plane; within FLT_EPSILON of 1 kept, below FLT_EPSILON squared zero.
Vec2 normalisedFlat(Vec2 v)
{
    const f32 l = v.lengthSquared();
    if (std::fabs(l - 1.0f) < FLT_EPSILON) return v;
    // Two objects at the same spot in the plane end up here; the zero vector makes later dot
    // products 0 instead of dividing by zero.
    if (l < FLT_EPSILON * FLT_EPSILON) return {};
    return v * (1.0f / std::sqrt(l));
}

// The bounding radius of the object as its entry knows it.
f32 boundingRadiusOf(AiUnitEntry* object)
{
    // The physical component comes first, then the unit; with neither, the radius of 0 treats the
    // object as a point.
    if (auto* physical = entryComponent<AiPhysicalComponentBase>(object, AiPlugInType::Physical))
        return physical->getBoundingRadius();
    AiUnit* unit = object->getUnit();
    return unit ? unit->getBoundingRadius() : 0.0f;
}
} // namespace

bool BAPConObjectBehind::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectBehind", 66);
    AiUnitEntry* object = lookupAiHandle(handle);
    AiUnitEntry* own = controlledObject(bot);
    if (!object || !own) return true;
    Vec3 o = object->getPosition();
    // An object without a mobile part keeps its current position even when prediction is
    // requested.
    if (usePredictedPosition)
        if (auto* mobile = mobileOf(object))
            mobile->predictPositionNow(o);
    const Vec3 b = own->getPosition();
    const Vec3 forward = forwardAxis(object->getTransform());
    const Vec2 f = normalisedFlat(Vec2(forward.x, forward.z));
    const Vec2 v = normalisedFlat(Vec2(b.x - o.x, b.z - o.z));
    // f is where the object faces and v points from it to the bot, both without height: 1 means
    // the bot is dead ahead of the object, -1 directly behind it. A threshold of -0.5 requires at
    // least 120 degrees off its nose.
    return f.dot(v) <= cosThreshold;
}

bool BAPConObjectInFront::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectInFront", 28);
    AiUnitEntry* object = lookupAiHandle(handle);
    AiUnitEntry* own = controlledObject(bot);
    if (!object || !own) return false;
    const Vec3 f = forwardAxis(own->getTransform());
    // The test is against a plane across the bot's path, so sideways offset does not matter. With
    // the bot at z = 0 facing +z and a distance of 20, an object at z = 25 passes and one at z =
    // 15 fails.
    const Vec3 plane = own->getPosition() + f * distance;
    return (object->getPosition() - plane).dot(f) > 0.0f;
}

// The clamp only bounds the cosine's input and does not fold the angle, so useful angles run from
// 0 to pi; beyond pi the test narrows again.
BAPConPointAt::BAPConPointAt(AiHandle handle, const Vec3& offset, f32 angle)
    : handle(handle), cosAngle(std::cos(std::clamp(angle, -1000.0f, 1000.0f))), offset(offset)
{
}

bool BAPConPointAt::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConPointAt", 63);
    AiUnitEntry* object = lookupAiHandle(handle);
    AiUnitEntry* own = controlledObject(bot);
    if (!object || !own) return true;
    // The offset is added along world axes and does not turn with the object.
    Vec3 v = object->getPosition() + offset - own->getPosition();
    v.normalize();
    return v.dot(forwardAxis(own->getTransform())) >= cosAngle;
}

bool BAPConObjectInsideFrustum::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectInsideFrustum", 37);
    // Any non-zero reserved value switches the condition off.
    if (!bot || reserved != 0) return false;
    AiUnitEntry* object = lookupAiHandle(handle);
    AiUnitEntry* own = controlledObject(bot);
    AiObjectHandle* body = bot->getBody();
    if (!object || !own || !body) return false;
    // The frustum's shape is fixed at the first evaluation that has both the object and the body,
    // since it needs their data. Later changes of view distance have no effect; only the placement
    // is renewed on each call.
    if (frustumPending)
    {
        frustumPending = false;
        const f32 degrees = own->hasInformationType(ITObstructedView) ? 90.0f : 120.0f;
        frustum.setPerspective(degrees * std::numbers::pi_v<f32> / 180.0f, 1.0f, 0.01f, body->getViewDistance());
    }
    frustum.transform(body->getTransform());
    const Vec3 p = object->getPosition();
    const f32 r = boundingRadiusOf(object);
    // The object is rejected only when its whole bounding sphere lies beyond one plane: with
    // radius 3, a distance of 2 still counts as inside. Near a frustum corner a sphere slightly
    // outside can pass.
    for (const Plane& plane : frustum.worldPlanes)
        if (plane.distance(p) > r) return false;
    return true;
}

bool BAPConObjectVisible::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectVisible", 54);
    // No ray is cast: visible means that the bot holds a memory entry for the object.
    return bot && bot->findKnownEntry(handle) != nullptr;
}

bool BAPConObjectLineOfFire::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConObjectLineOfFire", 67);
    if (!bot) return false;
    bot->onIdle();
    if (!controlledObject(bot) || !lookupAiHandle(handle)) return false;
    const KnownEntry* entry = bot->findKnownEntry(handle);
    // Relies on the flag stored in the bot's memory; an object without an entry counts as having
    // no line of fire.
    return entry && !entry->isLineOfFireBlocked();
}

bool BAPConPointInSight::evaluate(IBot* bot)
{
    if (!bot) return false;
    bot->onIdle();
    AiUnitEntry* own = controlledObject(bot);
    IAiWorld* world = aiWorld();
    if (!own || !world) return false;
    AiUnit* unit = own->getUnit();
    Vec3 start;
    if (fromControlledObject)
    {
        AiObjectHandle* body = bot->getBody();
        start = body ? body->getTransform()[3].xyz() : own->getPosition();
    }
    else
    {
        // The pose offset is turned and moved with the object; without a unit the line starts at
        // the object's origin.
        start = transformedPoint(own->getTransform(), unit ? unit->getPoseOffset(pose) : Vec3());
    }
    // The line starts at the bot's own unit, which would otherwise be able to block it.
    const std::vector<AiUnit*> ignore{unit};
    return !world->isLineBlocked(start, target, &ignore, bot->getControlMode() != 0, 0.75f, true);
}
} // namespace vesk::tyr3::ai
