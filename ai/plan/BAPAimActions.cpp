/*
 * Turns a target, either an AI object or a plan point, into a firing direction for a weapon. An
 * update finds the point to hit, prepares the solution from the weapon's transform and ballistics
 * to get the muzzle, then feeds the aimer a sample relative to that muzzle and solves. The outcome
 * stays in the action's solution, so it outlives the call. getTargetVector is a separate, simpler
 * path: the straight line to the target, without lead, drop or aim offset.
 */
#include "ai/plan/BAPAimActions.h"

#include "ai/AiUnit.h"
#include "ai/AiWorld.h"
#include "ai/plan/PlanObjects.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IAiDebugDraw.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
namespace
{
// Used only while there is no AI world to ask; aimGravity scales it just as it scales the world's
// own value.
constexpr f32 DefaultGravity = -14.73f;
constexpr f32 AimLineTime = 0.05f;
constexpr f32 TargetMarkerSize = 0.2f;
constexpr f32 SolutionLineLength = 10.0f;
constexpr u32 OwnVelocityColour = 0xFF88FF88u;
constexpr u32 TargetLineColour = 0xFFAAAA00u;
constexpr u32 TargetMarkerColour = 0xFFFFFF00u;
constexpr u32 SolutionColour = 0xFFFF0000u;

// The point of the target the bot aims at: its remembered sample point, or its position when
// the bot has no memory of it and may aim anyway; false otherwise.
bool targetPoint(IBot* bot, AiHandle handle, const AiUnitEntry& target, bool withoutSensing, Vec3* out)
{
    // A null bot counts as a bot without memory, so withoutSensing alone then decides the result.
    if (const KnownEntry* known = bot ? bot->findKnownEntry(handle) : nullptr)
    {
        // localSample is in the target's own space, so the point follows the target as it moves
        // and turns. The unit's transform is preferred; the entry's is the fallback when there is
        // no unit.
        const AiUnit* unit = target.getUnit();
        const Mat4 transform = unit ? unit->getTransform() : target.getTransform();
        transform.transformPoint(known->localSample, *out);
        return true;
    }
    if (!withoutSensing) return false;
    *out = target.getPosition();
    return true;
}

// Feeds the Aimer this update's sample and solves.
bool solveFor(AimSolution& s, const Vec3& muzzle, const Vec3& point, const Vec3& relativeVelocity,
              f32 precision, bool indirect)
{
    const f32 now = aiClockTime();
    // The aimer works in coordinates relative to the muzzle, and the aim offset is added here, so
    // callers pass the bare target point. Sample and solve share one time, which keeps the newest
    // sample at age zero.
    s.aimer.addSample(point - muzzle + s.aimOffset, relativeVelocity, now);
    s.found = s.aimer.solve(now, precision, indirect, &s.aimDirection, &s.aimPoint, &s.impactTime);
    // Back to world space: with the muzzle at x = 100 and the target at x = 130 the sample is 30,
    // and a solved 32 becomes 132.
    s.aimPoint = s.aimPoint + muzzle;
    return s.found;
}
} // namespace

// Shared with BAPCConWithinAimLimits, so that its reach test and the aim actions solve with the
// same gravity. Without a world a factor of 1 gives -14.73 * 0.9 = -13.257.
f32 aimGravity(f32 gravityFactor)
{
    IAiWorld* world = aiWorld();
    return (world ? world->getGravity() : DefaultGravity) * gravityFactor * 0.9f;
}

// ---- at an object

BAPAAimAtObject::BAPAAimAtObject(IBot* bot, AiHandle target, const Vec3& aimOffset,
                                 BAPCondition* stopCondition, u64 controlMask, i32 id, bool aimWithoutSensing)
    : BAPAAimAt(aimOffset, stopCondition, controlMask, id), bot(bot), target(target),
      aimWithoutSensing(aimWithoutSensing)
{
}

// The two early failures come before prepare, so the solution then still holds the previous
// update's values and outDirection is not written. Once the solver has run, outDirection is
// written even when no hit was found; callers must go by the return value.
bool BAPAAimAtObject::updateAim(const Mat4& weaponTransform, const Vec3& muzzleOffset,
                                const Vec3& ownVelocity, Vec3* outDirection, f32 precision, f32 drag,
                                f32 speed, f32 gravityFactor, bool indirect)
{
    tracePlanPoint("AIBotActionPlan\\BAPAAimAtObject", 128);
    AiUnitEntry* object = lookupAiHandle(target);
    if (!object) return false;
    Vec3 point;
    if (!targetPoint(bot, target, *object, aimWithoutSensing, &point)) return false;
    if (AiDebugDrawInterface* draw = getAiDebugDraw())
    {
        const Vec3 at = weaponTransform[3].xyz();
        draw->addLine(at, at + ownVelocity, OwnVelocityColour, AimLineTime);
        draw->addLine(at, point, TargetLineColour, AimLineTime);
        draw->addMarker(point, TargetMarkerSize, TargetMarkerColour, AimLineTime);
    }
    const Vec3 muzzle =
        solution.prepare(weaponTransform, muzzleOffset, drag, speed, aimGravity(gravityFactor));
    // Only the motion between target and weapon needs leading: a target moving at 10 along x, seen
    // from a bot moving at 4, counts as 6.
    const Vec3 velocity = objectVelocity(object, bot ? i32(bot->getSide()) : 0) - ownVelocity;
    solveFor(solution, muzzle, point, velocity, precision, indirect);
    *outDirection = solution.aimDirection;
    return solution.found;
}

// Reads the object's position, not the bot's remembered sample, so it can succeed where updateAim
// fails for want of a memory entry.
bool BAPAAimAtObject::getTargetVector(const Vec3& from, Vec3* out)
{
    const AiUnitEntry* object = lookupAiHandle(target);
    if (!object) return false;
    *out = object->getPosition() - from;
    return true;
}

// ---- at a point

BAPAAimAtPosition::BAPAAimAtPosition(IBot* bot, BAPVariableVec3* point, const Vec3& aimOffset,
                                     BAPCondition* stopCondition, u64 controlMask, i32 id)
    : BAPAAimAt(aimOffset, stopCondition, controlMask, id), bot(bot), point(point)
{
}

bool BAPAAimAtPosition::updateAim(const Mat4& weaponTransform, const Vec3& muzzleOffset,
                                  const Vec3& ownVelocity, Vec3* outDirection, f32 precision, f32 drag,
                                  f32 speed, f32 gravityFactor, bool indirect)
{
    if (!point) return false;
    const Vec3 muzzle =
        solution.prepare(weaponTransform, muzzleOffset, drag, speed, aimGravity(gravityFactor));
    // The record is read at each update, so changing its value moves the aim. Seen from a moving
    // weapon, a still point drifts backwards: an own velocity of 5 along x enters as -5.
    solveFor(solution, muzzle, point->value, -ownVelocity, precision, indirect);
    *outDirection = solution.aimDirection;
    return solution.found;
}

bool BAPAAimAtPosition::getTargetVector(const Vec3& from, Vec3* out)
{
    if (!point) return false;
    *out = point->value - from;
    return true;
}

// ---- from an aircraft

BAPAAimAt3dObject::BAPAAimAt3dObject(IBot* bot, AiHandle target, const Vec3& aimOffset,
                                     BAPCondition* stopCondition, u64 controlMask, i32 id,
                                     f32 desiredClearance, f32)
    : BAPAAimAt3d(aimOffset, stopCondition, controlMask, id), bot(bot), target(target),
      desiredClearance(desiredClearance)
{
}

bool BAPAAimAt3dObject::getTargetVector(const Vec3& from, Vec3* out)
{
    const AiUnitEntry* object = lookupAiHandle(target);
    if (!object) return false;
    *out = object->getPosition() - from;
    return true;
}

// Unlike the ground version this writes outDirection only when the solver found a hit; on failure
// the caller's value stays.
bool BAPAAimAt3dObject::updateAim(const Mat4& weaponTransform, const Vec3& muzzleOffset,
                                  const Vec3& ownVelocity, Vec3* outDirection, f32 precision, f32 drag,
                                  f32 speed, f32 gravityFactor, bool indirect)
{
    AiUnitEntry* object = lookupAiHandle(target);
    if (!object) return false;
    Vec3 point;
    // With true passed for withoutSensing this cannot fail: lacking a memory entry it takes the
    // target's position. The result therefore needs no check and point is set in either case.
    targetPoint(bot, target, *object, true, &point);
    const Vec3 muzzle =
        solution.prepare(weaponTransform, muzzleOffset, drag, speed, aimGravity(gravityFactor));
    const Vec3 velocity = objectVelocity(object, bot ? i32(bot->getSide()) : 0) - ownVelocity;
    if (!solveFor(solution, muzzle, point, velocity, precision, indirect)) return false;
    *outDirection = solution.aimDirection;
    if (AiDebugDrawInterface* draw = getAiDebugDraw())
    {
        const Vec3 at = weaponTransform[3].xyz();
        // One line follows the firing direction, the other ends at the aim point; the angle
        // between them shows how far the shot is held off the straight line.
        draw->addLine(at, at + solution.aimDirection * SolutionLineLength, SolutionColour, AimLineTime);
        draw->addLine(at, solution.aimPoint, SolutionColour, AimLineTime);
    }
    return true;
}
} // namespace vesk::tyr3::ai
