/*
 * Integrates control values against predicted errors and answers geometric questions about
 * axis-aligned rectangles. Each controller has two overloads: the one without a step length
 * fetches the AI clock's frame time and hands over to the one that computes. That one extrapolates
 * the measurement, picks a factor from the size and trend of the error, and shifts the caller's
 * value by a clamped step. Nothing is stored here, so the caller must pass the same control value
 * back at the next step.
 */
#include "AIPlanInterpreter/ControlFunctions.h"

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/IAIMain.h"

#include <cmath>

namespace vesk::tyr3::ai::ControlFunctions
{
namespace
{
constexpr const char* TraceFile = "AIPlanInterpreter\\ControlFunctions";
constexpr f32 Pi = 3.14159265f;

// Answers 0 without an AI clock, which makes both controllers return before they touch the
// control.
f32 frameTime()
{
    IAIMainCore* core = aiMainCore();
    return core ? core->getFrameTime() : 0.0f;
}

f32 signOf(f32 x)
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

// A NaN fails both comparisons and passes through unchanged.
f32 clampUnit(f32 x)
{
    return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

bool inside(const Vec2& p, const Vec2& min, const Vec2& max)
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}
} // namespace

void adjustControlToValue(f32* control, f32 target, f32 current, f32 previous, f32 gain, f32 lookahead,
                          f32 tolerance)
{
    tracePlanPoint(TraceFile, 134);
    adjustControlToValue(frameTime(), control, target, current, previous, gain, lookahead, tolerance);
}

// For example, target 10, current 6, previous 5.9, dt 0.1 and lookahead 1 give a rate of 1, a
// prediction of 7 and an error of 3. The relative error 0.3 at tolerance 1 picks k = 1, so gain -1
// raises the control by 3 * 0.1 = 0.3.
void adjustControlToValue(f32 dt, f32* control, f32 target, f32 current, f32 previous, f32 gain,
                          f32 lookahead, f32 tolerance)
{
    // The negated test also catches a NaN step, before dt is used as a divisor.
    if (!(dt > 0.0f)) return; // no step: nothing to scale by
    const f32 rate = (current - previous) / dt;
    const f32 error = target - (current + rate * lookahead);
    const f32 sign = signOf(error);
    const f32 magnitude = std::fabs(error);
    // A target of 0 offers no scale to divide by, so the absolute error is used as it is.
    const f32 relative = target == 0.0f ? magnitude : magnitude / std::fabs(target);
    const bool approaching = sign * rate > 0.0f;
    f32 k;
    if (relative < 0.01f * tolerance)
    {
        if (!approaching) return;
        k = 0.02f;
    }
    else if (relative < 0.05f * tolerance)
        k = approaching ? 0.27f : 0.02f;
    else if (relative < 0.1f * tolerance)
        k = approaching ? 0.55f : 0.27f;
    else if (relative < 0.4f * tolerance)
        k = approaching ? 1.0f : 0.55f;
    else
        k = 1.0f;
    *control = clampUnit(*control - k * sign * magnitude * dt * gain);
}

void adjustControlToAngle(f32* control, f32 angleError, f32 angleChange, f32 gain, f32 lookahead,
                          f32 toleranceDegrees)
{
    tracePlanPoint(TraceFile, 299);
    adjustControlToAngle(frameTime(), control, angleError, angleChange, gain, lookahead, toleranceDegrees);
}

// The step is counted in degrees although the error is in radians. With toleranceDegrees 0.8, a
// predicted error of 2 degrees that is not growing lies between two and four thresholds and gets
// factor 0.8; dt 0.1 and gain 1 then lower the control by 0.8 * 2 * 0.1 = 0.16.
void adjustControlToAngle(f32 dt, f32* control, f32 angleError, f32 angleChange, f32 gain, f32 lookahead,
                          f32 toleranceDegrees)
{
    if (!(dt > 0.0f)) return;
    const f32 rate = angleChange / dt;
    const f32 predicted = angleError + rate * lookahead;
    const f32 sign = signOf(predicted);
    const f32 magnitude = std::fabs(predicted);
    const bool growing = sign * rate > 0.0f;
    const f32 threshold = toleranceDegrees * Pi / 180.0f;
    f32 factor;
    if (magnitude < 0.5f * threshold)
    {
        // Within half the tolerance the control is held, unless the error is moving away from 0.
        if (!growing) return;
        factor = 0.5f;
    }
    else if (magnitude < threshold)
        factor = growing ? 0.5f : 0.01f;
    else if (magnitude < 2.0f * threshold)
        factor = growing ? 1.0f : 0.2f;
    else if (magnitude < 4.0f * threshold)
        factor = growing ? 1.5f : 0.8f;
    else
        factor = growing ? 1.5f : 1.0f;
    *control = clampUnit(*control - (180.0f / Pi) * factor * sign * magnitude * dt * gain);
}

bool rayExitFromRect(const Vec2* min, const Vec2* max, const Vec2* direction, const Vec2* point, Vec2* out)
{
    if (!inside(*point, *min, *max)) return false;
    const f32 width = max->x - min->x;
    const f32 height = max->y - min->y;
    // A flat rectangle would make the edge fractions below divide by zero.
    if (width == 0.0f || height == 0.0f)
    {
        *out = *point;
        return true;
    }
    // n is perpendicular to the direction, so n.dot(q) + c tells on which side of the ray's line a
    // corner q lies, and how far off. The direction need not have unit length, because its scale
    // cancels in each t.
    const Vec2 n(direction->y, -direction->x);
    const f32 c = -n.dot(*point);
    const f32 dMin = n.dot(*min) + c;
    const f32 dMax = n.dot(*max) + c;
    if (direction->y > 0.0f)
    {
        // t is the fraction of the edge between its corner and the crossing. In the rectangle (0,
        // 0) to (4, 2), the point (1, 1) with direction (1, 1) gives dMax = 2 and t = 2 / 4 = 0.5,
        // so the exit is (2, 2).
        const f32 t = dMax / (direction->y * width);
        if (t >= 0.0f && t <= 1.0f)
        {
            *out = Vec2(max->x - t * width, max->y);
            return true;
        }
    }
    else if (direction->y < 0.0f)
    {
        const f32 t = -dMin / (direction->y * width);
        if (t >= 0.0f && t <= 1.0f)
        {
            *out = Vec2(min->x + t * width, min->y);
            return true;
        }
    }
    // Reached when the horizontal edge is missed: direction (4, 1) in the same example gives t =
    // -0.25 above, then 0.125 here, so the exit is (4, 1.75).
    if (direction->x > 0.0f)
    {
        const f32 t = dMax / (-direction->x * height);
        if (t >= 0.0f && t <= 1.0f)
        {
            *out = Vec2(max->x, max->y - t * height);
            return true;
        }
    }
    else if (direction->x < 0.0f)
    {
        const f32 t = -dMin / (-direction->x * height);
        if (t >= 0.0f && t <= 1.0f)
        {
            *out = Vec2(min->x, min->y + t * height);
            return true;
        }
    }
    // A zero direction takes none of the branches and ends here.
    return false;
}

bool isPointInRect(const Vec2* point, const Vec2* min, const Vec2* max)
{
    tracePlanPoint(TraceFile, 762);
    return inside(*point, *min, *max);
}

void clampedDifference(f32* out, f32 a, f32 b)
{
    *out = clampUnit(a - b);
}
} // namespace vesk::tyr3::ai::ControlFunctions
