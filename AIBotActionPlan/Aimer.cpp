/*
 * Leads a moving target in coordinates relative to the muzzle. addSample stores the latest
 * position and velocity, predictPosition extends them in a straight line, and solve steps the
 * barrel elevation until the shot's height meets the target's at impact. findClosestApproach and
 * getProjectileOffset instead follow a given barrel axis and share pathCurvature, so both describe
 * the same path.
 */
#include "AIBotActionPlan/Aimer.h"

#include "AIBotActionPlan/PlanTraceRing.h"

#include "foundation/Polynom.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
constexpr const char* TraceFile = "AIBotActionPlan\\Aimer";
constexpr f32 Pi = 3.14159265f;

f32 dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

bool Aimer::addSample(const Vec3& relativePosition, const Vec3& relativeVelocity, f32 time)
{
    tracePlanPoint(TraceFile, 75);
    // The first sample is accepted at any time. After that the negated comparison also turns away
    // a NaN time.
    if (sampleCount > 0 && !(time > sampleTime + 0.001f)) return false;
    position = relativePosition;
    velocity = relativeVelocity;
    sampleTime = time;
    ++sampleCount;
    return true;
}

void Aimer::predictPosition(f32 time, Vec3* out) const
{
    tracePlanPoint(TraceFile, 261);
    *out = position + velocity * (time - sampleTime);
}

bool Aimer::solve(f32 time, f32 precision, bool indirect, Vec3* outDirection, Vec3* outTargetPoint,
                  f32* outImpactTime)
{
    tracePlanPoint(TraceFile, 111);
    Vec3 p;
    predictPosition(time, &p);
    f32 h = std::sqrt(p.x * p.x + p.z * p.z);
    f32 e = std::atan2(p.y, h);
    // The high arc starts halfway between the line of sight and 0.48 pi: a level target gives 0.24
    // pi, about 43 degrees.
    if (indirect) e = (0.48f * Pi + e) * 0.5f;
    // Precision 0.5 gives a first step of pi/35, about 5.1 degrees, and a budget of 6 halvings,
    // ending near 0.08 degrees.
    f32 step = Pi / (precision * 60.0f + 5.0f);
    const i32 budget = i32(precision * 8.0f + 2.0f);
    if (budget == 0) return false;
    i32 direction = 0;
    bool bracketed = false;
    i32 iterations = 0;
    i32 refinements = 0;
    const f32 v = projectileSpeed;
    const f32 g = gravity;
    const f32 k = drag;
    f32 impact = time;
    tracePlanPoint(TraceFile, 131);
    for (;;)
    {
        const f32 c = std::cos(e);
        const f32 s = std::sin(e);
        f32 t;
        f32 height;
        if (k == 0.0f)
        {
            t = h / (v * c);
            height = t * (v * s + 0.5f * g * t);
        }
        else
        {
            t = h * (1.0f - k) / (v * c);
            height = t * (v * s + t * (k * v * s + g) / (2.0f * (1.0f - k)));
        }
        // Written on each pass, so a solve that fails later still changes what getHalfFlightTime
        // answers.
        halfFlightTime = 0.5f * t;
        impact = time + t;
        // The flight time came from the previous distance; predicting the target again at the new
        // impact time lets distance and time settle together.
        predictPosition(impact, &p);
        if (outTargetPoint) *outTargetPoint = p;
        h = std::sqrt(p.x * p.x + p.z * p.z);
        if (!std::isfinite(h) || !std::isfinite(p.y)) return false;
        tracePlanPoint(TraceFile, 183);
        if (height - p.y < 0.0f)
        {
            if (e >= MaxElevation) return false;
            if (direction == 0) direction = 1;
            // direction keeps the side of the first step. A step the other way means the height
            // error has changed sign, and from then on each step is halved.
            if (direction == -1) bracketed = true;
            if (bracketed) step *= 0.5f;
            // The clamp keeps the cosine above zero for the next division; a shot still too low at
            // the limit fails on the next pass.
            e = std::min(e + step, MaxElevation);
        }
        else
        {
            if (e <= -MaxElevation) return false;
            if (direction == 0) direction = -1;
            if (direction == 1) bracketed = true;
            if (bracketed) step *= 0.5f;
            e = std::max(e - step, -MaxElevation);
        }
        if (++iterations > MaxIterations) break;
        if (bracketed && ++refinements >= budget) break;
    }
    tracePlanPoint(TraceFile, 229);
    if (!bracketed)
    {
        tracePlanPoint(TraceFile, 239);
        return false;
    }
    const f32 c = std::cos(e);
    const Vec3 d(p.x * c / h, std::sin(e), p.z * c / h);
    // The vector has unit length by construction, so this rejects the NaN that a target straight
    // above or below (h of 0) produces.
    if (!(dot(d, d) >= 0.9f)) return false;
    if (outDirection) *outDirection = d;
    if (outImpactTime) *outImpactTime = impact;
    return true;
}

// Without drag this is gravity alone. Launch (0, 0, 100), drag -0.25 and gravity -10 give (0, -10,
// -25) * 0.8 = (0, -8, -20). Drag must differ from 1.
Vec3 Aimer::pathCurvature(const Vec3& launchVelocity) const
{
    const Vec3 g(0.0f, gravity, 0.0f);
    return (g + launchVelocity * drag) * (1.0f / (1.0f - drag));
}

bool Aimer::findClosestApproach(const Vec3& axis, Vec3* outPoint, f32* outTime) const
{
    const Vec3 launch = axis * projectileSpeed;
    const Vec3 b = pathCurvature(launch);
    const Vec3 c = launch - velocity;
    // Derivative of the squared miss distance, constant term first, with t counted from launch and
    // the sample taken as the target's state at t = 0. A still target 100 ahead and a straight
    // shot at speed 50 give -10000 + 5000t, zero at 2 s.
    const Polynom derivative{-2.0f * dot(c, position), 2.0f * (dot(c, c) - dot(b, position)), 3.0f * dot(b, c),
                             dot(b, b)};
    std::vector<f32> roots;
    derivative.findRoots(roots);
    if (roots.empty()) return false;
    f32 best = FLT_MAX;
    bool found = false;
    // A root may also mark a locally farthest point, so the distances are compared; negative roots
    // lie before the launch.
    for (f32 t : roots)
    {
        if (!(t >= 0.0f)) continue;
        const Vec3 x = launch * t + b * (0.5f * t * t);
        const Vec3 miss = position + velocity * t - x;
        const f32 e = dot(miss, miss);
        if (e < best)
        {
            best = e;
            if (outTime) *outTime = t;
            if (outPoint) *outPoint = x;
            found = true;
        }
    }
    return found;
}

void Aimer::getProjectileOffset(Vec3* out, const Vec3& axis, f32 time) const
{
    const Vec3 launch = axis * projectileSpeed;
    *out = launch * time + pathCurvature(launch) * (0.5f * time * time);
}
} // namespace vesk::tyr3::ai
