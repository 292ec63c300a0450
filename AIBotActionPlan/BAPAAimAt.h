// Aim actions: every update the aim entry hands the current weapon's transform and ballistics
// to the action, whose Aimer computes the direction that leads the target; the entry then
// turns the turret or aircraft along it. The ground-weapon family (BAPAAimAt) and the
// aircraft family (BAPAAimAt3d) offer operations of the same names in their own slot orders
// and share no base: entries and conditions use each through its own interface. Their own
// execute fails (ok false, finished true) for want of an entry.
//
//   Vec3 direction;
//   if (!aim->updateAim(weaponTransform, muzzleOffset, ownVelocity, &direction, 0.5f, drag, speed, 1.0f,
//   false))
//       aim->getTargetVector(weaponTransform[3].xyz(), &direction); // straight at the target
//
// The object and position variants that read the AI core live with it (ai/plan/BAPAimActions.h).
#pragma once

#include "AIBotActionPlan/Aimer.h"
#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
class BAPCondition;

// The aim state both families keep: offset, Aimer and the last solution.
struct AimSolution
{
    explicit AimSolution(const Vec3& aimOffset) : aimOffset(aimOffset) {}

    // Copies the weapon transform with its translation moved to the muzzle (offset along the
    // weapon's forward, up and right axes, in that order) and sets the Aimer's drag, inverse
    // drag (0 for no drag), projectile speed and gravity; answers the muzzle position.
    Vec3 prepare(const Mat4& weapon, const Vec3& muzzleOffset, f32 drag, f32 speed, f32 gravity);
    Vec3 muzzle() const { return weaponTransform[3].xyz(); }
    Vec3 barrelAxis() const { return weaponTransform[2].xyz(); }

    Vec3 aimOffset; // world axes, added to the target point
    Aimer aimer;
    Vec3 aimDirection;
    Vec3 aimPoint; // world: the target predicted at impact
    Mat4 weaponTransform = Mat4::identity();
    f32 impactTime = 0.0f;
    bool found = false;
};

class BAPAAimAt : public BAPStatement
{
public:
    // Adopts the stop condition.
    BAPAAimAt(const Vec3& aimOffset, BAPCondition* stopCondition, u64 controlMask, i32 id);
    ~BAPAAimAt() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTAimAt; }
    bool executesItself() const override { return false; }

    virtual bool hasTargetObject() = 0;
    // This update's solution; false, keeping the stored one, when the target is gone.
    // outDirection gets the stored aim direction (the last found one after a failed solve).
    virtual bool updateAim(const Mat4& weaponTransform, const Vec3& muzzleOffset, const Vec3& ownVelocity,
                           Vec3* outDirection, f32 precision, f32 drag, f32 speed, f32 gravityFactor,
                           bool indirect) = 0;
    // The target point minus from; false when the target is gone.
    virtual bool getTargetVector(const Vec3& from, Vec3* out) = 0;
    virtual const Mat4* getWeaponTransform();
    virtual bool hasSolution();
    // Write their value and answer true only while a solution is found.
    virtual bool getAimDirection(Vec3* out);
    virtual bool getAimPoint(Vec3* out);
    virtual bool getImpactTime(f32* out);
    // inOut = the point a shot along the barrel reaches after time seconds.
    virtual void getProjectilePoint(Vec3* inOut, f32 time);

    BAPCondition* getStopCondition() const { return stopCondition; }
    Aimer& getAimer() { return solution.aimer; }
    // Written by the aim entries every update; the yaw error is pi after a failure.
    f32 lastYawError = 0.0f;
    f32 lastPitchError = 0.0f;

protected:
    AimSolution solution;

private:
    BAPCondition* stopCondition;
};

class BAPAAimAt3d : public BAPStatement
{
public:
    BAPAAimAt3d(const Vec3& aimOffset, BAPCondition* stopCondition, u64 controlMask, i32 id);
    ~BAPAAimAt3d() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTAimAt; }
    bool executesItself() const override { return false; }

    virtual bool hasTargetObject() = 0;
    virtual bool getTargetVector(const Vec3& from, Vec3* out) = 0;
    // outDirection is written only when a solution is found.
    virtual bool updateAim(const Mat4& weaponTransform, const Vec3& muzzleOffset, const Vec3& ownVelocity,
                           Vec3* outDirection, f32 precision, f32 drag, f32 speed, f32 gravityFactor,
                           bool indirect) = 0;
    virtual const Mat4* getWeaponTransform();
    virtual bool hasSolution();
    // Write their value whatever it is and answer whether a solution is found.
    virtual bool getAimDirection(Vec3* out);
    // The target's predicted position dt seconds after the AI clock's time, in world space.
    virtual void predictTargetPoint(f32 dt, Vec3* out);
    virtual bool getAimPoint(Vec3* out);
    virtual bool getImpactTime(f32* out);
    virtual void getProjectilePoint(Vec3* inOut, f32 time);
    // Closest approach of a shot along the barrel to the target: world point and time (out
    // untouched when there is none).
    virtual bool findClosestApproach(Vec3* outPoint, f32* outTime);

    BAPCondition* getStopCondition() const { return stopCondition; }
    Aimer& getAimer() { return solution.aimer; }

protected:
    AimSolution solution;

private:
    BAPCondition* stopCondition;
};

// An aircraft's roll. No entry serves it; its own execute ends it at once as done (ok true,
// finished true), so the plans that contain it go on.
class BAPARoll3d final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPARoll3d, 10)

public:
    BAPARoll3d(IBot* bot, i32 side, f32 angle, f32 maxSpeed, BAPCondition* stopCondition, u64 controlMask,
               f32 unused, i32 id);
    ~BAPARoll3d() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTRoll3d; }
    bool executesItself() const override { return false; }

    i32 getSide() const { return side; }
    f32 getAngle() const { return angle; }
    f32 getMaxSpeed() const { return maxSpeed; }

private:
    BAPCondition* stopCondition;
    i32 side;
    f32 angle;
    f32 maxSpeed;
};
} // namespace vesk::tyr3::ai
