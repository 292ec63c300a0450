/*
 * Holds the aim state of the ground and aircraft actions and answers queries about the last
 * solution. AimSolution::prepare loads the weapon's transform and ballistics; before its first
 * call the muzzle and barrel axis are those of an identity matrix. The Aimer works relative to the
 * muzzle, so the point queries that call it add muzzle() to return world positions.
 */
#include "AIBotActionPlan/BAPAAimAt.h"

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/IAIMain.h"

namespace vesk::tyr3::ai
{
namespace
{

// Leaves out untouched when nothing was found, so a caller of the ground getters can preset a
// fallback value.
template <class T> bool writeWhenFound(bool found, T* out, const T& value)
{
    if (found) *out = value;
    return found;
}
} // namespace

Vec3 AimSolution::prepare(const Mat4& weapon, const Vec3& muzzleOffset, f32 drag, f32 speed, f32 gravity)
{
    weaponTransform = weapon;
    Vec3 muzzle = weapon[3].xyz();
    // Each offset component is scaled by the weapon's own axis, so the muzzle turns with the
    // weapon: offset (0, 0, 5) lies 5 units along the barrel row, whatever its heading.
    muzzle = muzzle + weapon[2].xyz() * muzzleOffset.z;
    muzzle = muzzle + weapon[1].xyz() * muzzleOffset.y;
    muzzle = muzzle + weapon[0].xyz() * muzzleOffset.x;
    // Only the translation is replaced. The axes stay as copied, and barrelAxis() reads its
    // direction from them.
    weaponTransform[3] = Vec4(muzzle, weapon[3].w);
    aimer.drag = drag;
    aimer.inverseDrag = drag == 0.0f ? 0.0f : 1.0f / drag;
    aimer.projectileSpeed = speed;
    aimer.gravity = gravity;
    return muzzle;
}

// ---- ground weapons

BAPAAimAt::BAPAAimAt(const Vec3& aimOffset, BAPCondition* stopCondition, u64 controlMask, i32 id)
    : BAPStatement(id, controlMask), solution(aimOffset), stopCondition(stopCondition)
{
    if (stopCondition) stopCondition->setParent(this);
}

BAPAAimAt::~BAPAAimAt()
{
    // Deleting needs the complete BAPCondition type, which the header only forward declares; a
    // null condition is fine.
    delete stopCondition;
}

bool BAPAAimAt::execute(IBot*, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPAAimAt", 40);
    return failWithoutEntry(ok, finished);
}

// Points into this action, so the contents change with the next prepare. The translation is the
// muzzle, not the weapon's origin.
const Mat4* BAPAAimAt::getWeaponTransform()
{
    return &solution.weaponTransform;
}

bool BAPAAimAt::hasSolution()
{
    return solution.found;
}

bool BAPAAimAt::getAimDirection(Vec3* out)
{
    return writeWhenFound(solution.found, out, solution.aimDirection);
}

bool BAPAAimAt::getAimPoint(Vec3* out)
{
    return writeWhenFound(solution.found, out, solution.aimPoint);
}

bool BAPAAimAt::getImpactTime(f32* out)
{
    return writeWhenFound(solution.found, out, solution.impactTime);
}

// Despite its name, inOut is not read as input: the offset overwrites it before the muzzle is
// added.
void BAPAAimAt::getProjectilePoint(Vec3* inOut, f32 time)
{
    solution.aimer.getProjectileOffset(inOut, solution.barrelAxis(), time);
    *inOut = *inOut + solution.muzzle();
}

// ---- aircraft

BAPAAimAt3d::BAPAAimAt3d(const Vec3& aimOffset, BAPCondition* stopCondition, u64 controlMask, i32 id)
    : BAPStatement(id, controlMask), solution(aimOffset), stopCondition(stopCondition)
{
    if (stopCondition) stopCondition->setParent(this);
}

BAPAAimAt3d::~BAPAAimAt3d()
{
    delete stopCondition;
}

bool BAPAAimAt3d::execute(IBot*, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPAAimAt3d", 41);
    return failWithoutEntry(ok, finished);
}

const Mat4* BAPAAimAt3d::getWeaponTransform()
{
    return &solution.weaponTransform;
}

bool BAPAAimAt3d::hasSolution()
{
    return solution.found;
}

// Unlike the ground version this overwrites out even when it answers false, so the caller must
// check the answer before using the value.
bool BAPAAimAt3d::getAimDirection(Vec3* out)
{
    *out = solution.aimDirection;
    return solution.found;
}

void BAPAAimAt3d::predictTargetPoint(f32 dt, Vec3* out)
{
    // Samples must be stamped on the same clock as aiClockTime(). With a sample from 10.0 s, a
    // clock at 10.2 s and dt 0.5, the target is carried forward 0.7 s.
    solution.aimer.predictPosition(aiClockTime() + dt, out);
    *out = *out + solution.muzzle();
}

bool BAPAAimAt3d::getAimPoint(Vec3* out)
{
    *out = solution.aimPoint;
    return solution.found;
}

bool BAPAAimAt3d::getImpactTime(f32* out)
{
    *out = solution.impactTime;
    return solution.found;
}

void BAPAAimAt3d::getProjectilePoint(Vec3* inOut, f32 time)
{
    solution.aimer.getProjectileOffset(inOut, solution.barrelAxis(), time);
    *inOut = *inOut + solution.muzzle();
}

bool BAPAAimAt3d::findClosestApproach(Vec3* outPoint, f32* outTime)
{
    const bool found = solution.aimer.findClosestApproach(solution.barrelAxis(), outPoint, outTime);
    // The muzzle is added only on success because the Aimer writes no point otherwise. outPoint
    // must not be null here, although the Aimer itself accepts null.
    if (found) *outPoint = *outPoint + solution.muzzle();
    return found;
}

// ---- roll

BAPARoll3d::BAPARoll3d(IBot*, i32 side, f32 angle, f32 maxSpeed, BAPCondition* stopCondition, u64 controlMask,
                       f32, i32 id)
    : BAPStatement(id, controlMask), stopCondition(stopCondition), side(side), angle(angle),
      maxSpeed(maxSpeed)
{
    if (stopCondition) stopCondition->setParent(this);
}

BAPARoll3d::~BAPARoll3d()
{
    delete stopCondition;
}

// Reports success without consulting the stop condition or reading side, angle or speed.
bool BAPARoll3d::execute(IBot*, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPARoll3d", 87);
    *ok = true;
    *finished = true;
    return true;
}
} // namespace vesk::tyr3::ai
