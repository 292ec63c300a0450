// The bots' ballistic lead solver: keeps one sample of a target's position and velocity
// relative to the muzzle and searches the barrel elevation at which a projectile of the set
// speed, drag and gravity meets the target's predicted position.
//
//   Aimer aimer;
//   aimer.projectileSpeed = 300.0f; aimer.gravity = -14.73f * 0.9f;
//   aimer.addSample(targetOffset, targetVelocity, now);
//   Vec3 direction, point; float impact;
//   if (aimer.solve(now, 0.5f, false, &direction, &point, &impact)) ...
//
// A solve makes at most 1025 iterations and allocates nothing; only findClosestApproach
// builds a root list.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class Aimer
{
public:
    // Elevation limit of the search (0.49 pi).
    static constexpr f32 MaxElevation = 0.49f * 3.14159265f;
    static constexpr i32 MaxIterations = 1024;

    Aimer() = default;

    // False, keeping the stored sample, for a time not more than 0.001 s after the stored one.
    bool addSample(const Vec3& relativePosition, const Vec3& relativeVelocity, f32 time);
    // outTargetPoint is written every iteration; outDirection and outImpactTime (may be null)
    // only on success.
    bool solve(f32 time, f32 precision, bool indirect, Vec3* outDirection, Vec3* outTargetPoint,
               f32* outImpactTime);
    void predictPosition(f32 time, Vec3* out) const;
    // Closest approach of a projectile fired along the unit axis: its offset and time.
    bool findClosestApproach(const Vec3& axis, Vec3* outPoint, f32* outTime) const;
    f32 getHalfFlightTime() const { return halfFlightTime; }
    // Offset from the muzzle of a projectile fired along the unit axis after time seconds.
    void getProjectileOffset(Vec3* out, const Vec3& axis, f32 time) const;
    i32 getSampleCount() const { return sampleCount; }
    f32 getSampleTime() const { return sampleTime; }

    // Set by the owner before a solve.
    f32 drag = 0.0f;
    f32 inverseDrag = 0.0f;
    f32 gravity = 0.0f;
    f32 projectileSpeed = 1.0f;

private:
    // Constant acceleration term of the projectile's path.
    Vec3 pathCurvature(const Vec3& launchVelocity) const;

    f32 sampleTime = 0.0f;
    Vec3 position;
    Vec3 velocity;
    i32 sampleCount = 0;
    f32 halfFlightTime = 0.0f;
};
} // namespace vesk::tyr3::ai
