/*
 * Turns a view toward a direction by projecting the direction onto the view's axes and shaping the
 * projections into pitch and yaw errors. A yaw target outside the limits is first either given up
 * or approached the other way round. Errors within the tolerance stop the view; otherwise they are
 * scaled, clamped and written as the two look inputs. Callers that pass onTarget also get a check
 * of each limited axis against the rest orientation, which can stop the view or reverse an error.
 */
#include "AIPlanInterpreter/MouseControl.h"

#include "AIPlanInterpreter/PlanInputs.h"

#include <cfloat>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 Pi = MouseLookSettings::Pi;
constexpr f32 HalfPi = Pi / 2.0f;
constexpr f32 TwoPi = 2.0f * Pi;
constexpr f32 LimitSlack = 0.001f;
constexpr f32 MaxLookValue = 4.0f;

f32 signOf(f32 x)
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

f32 clampTo(f32 x, f32 lo, f32 hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

f32 dot(const Vec4& row, const Vec3& v)
{
    return row.x * v.x + row.y * v.y + row.z * v.z;
}

f32 dotRows(const Vec4& a, const Vec4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void stopView(io::PlayerInputSnapshot& inputs, i32 first, i32 second)
{
    writePlanInput(inputs, first, 0.0f);
    writePlanInput(inputs, second, 0.0f);
}

// The current angle of the control about one rest axis; false (the view stays) when the
// error points past the limit it has reached. Otherwise an error that would cross the
// blocked half-turn goes the long way round.
bool checkLimit(f32* error, f32 current, f32 minimum, f32 maximum, f32 restDotControl, f32 restDotDir,
                bool positiveTowardMin)
{
    // Which limit a positive error leads to depends on the axis: pitch passes true, toward the
    // minimum, and yaw passes false, toward the maximum.
    const bool blocked = positiveTowardMin ? (*error > 0.0f && current <= minimum + LimitSlack) ||
                                                 (*error < 0.0f && current >= maximum - LimitSlack)
                                           : (*error > 0.0f && current >= maximum - LimitSlack) ||
                                                 (*error < 0.0f && current <= minimum + LimitSlack);
    if (blocked) return false;
    // With limits of -2.5 and 2.5 and an error of 1, 5 - 1 exceeds pi; if the signs differ too,
    // the error becomes 1 - 6.283 = -5.283 and turns the other way.
    if ((maximum - minimum) - std::fabs(*error) > Pi && signOf(restDotControl) != signOf(restDotDir))
        *error = *error < 0.0f ? *error + TwoPi : *error - TwoPi;
    return true;
}

f32 lookValue(f32 sensitivity, f32 scale, f32 error)
{
    const f32 v = signOf(sensitivity) * scale * error;
    // clampTo would let a NaN through, so it is replaced before it can reach an input.
    return std::isnan(v) ? -MaxLookValue : clampTo(v, -MaxLookValue, MaxLookValue);
}
} // namespace

void normalizeLookDirection(Vec3& v)
{
    const f32 lengthSquared = v.lengthSquared();
    if (std::fabs(lengthSquared - 1.0f) < FLT_EPSILON) return;
    // The zero cut is on a squared length of FLT_EPSILON, which is coarser than in
    // normalizeHorizontal.
    v = lengthSquared < FLT_EPSILON ? Vec3() : v * (1.0f / std::sqrt(lengthSquared));
}

// For example, 0.1 becomes log10(1.9), about 0.28, and 0.5 becomes about 0.74, so small errors
// still produce a clear response.
f32 shapeResponse(f32 x)
{
    return signOf(x) * std::log10(1.0f + 9.0f * std::fabs(x));
}

void mouseLook(const Vec3* dir, const Mat4* transform, f32* pitchOut, f32* yawOut, f32 tolerance,
               const MouseLookSettings& control, io::PlayerInputSnapshot& inputs, bool* onTarget)
{
    const Mat4& m = *transform;
    // The projections are clamped because rounding, or a direction longer than unit length, could
    // carry them outside the domain of acos.
    const f32 u = clampTo(dot(m[1], *dir), -1.0f, 1.0f);
    const f32 r = clampTo(dot(m[0], *dir), -1.0f, 1.0f);
    const f32 f = clampTo(dot(m[2], *dir), -1.0f, 1.0f);
    const i32 vertical = control.lookVerticalControl;
    const i32 horizontal = control.lookHorizontalControl;

    f32 h = r;
    if (control.isYawLimited())
    {
        const f32 current = control.relativeRotation.x;
        f32 a = HalfPi - std::acos(r);
        // The arc sine covers only the front half; a target behind is unfolded, so r = 0.5 gives
        // 0.524 in front and 2.618 behind.
        if (f < 0.0f) a = signOf(a) * Pi - a;
        const f32 t = current + a;
        bool reachable = true;
        // The target lies below the minimum but may be reachable a full turn higher. With limits
        // -1 and 5.5, t = -1.2 corresponds to 5.083, so h = 1 demands a full turn toward the
        // positive side.
        if (t < control.minRotation.x - LimitSlack)
        {
            reachable = current + a + TwoPi <= control.maxRotation.x;
            h = 1.0f;
        }
        else if (t > control.maxRotation.x + LimitSlack)
        {
            reachable = current + a - TwoPi >= control.minRotation.x;
            h = -1.0f;
        }
        if (!reachable)
        {
            // Returning here leaves pitchOut, yawOut and onTarget as the caller set them, so they
            // need initial values.
            stopView(inputs, vertical, horizontal);
            return;
        }
    }

    *pitchOut = std::acos(clampTo(shapeResponse(u), -1.0f, 1.0f)) - HalfPi;
    *yawOut = std::acos(clampTo(shapeResponse(h), -1.0f, 1.0f)) - HalfPi;
    // The tolerance is compared with shaped errors: a projection of 0.1 already counts as about
    // 0.28 radians.
    if (std::fabs(*pitchOut) <= tolerance && std::fabs(*yawOut) <= tolerance)
    {
        stopView(inputs, horizontal, vertical);
        if (onTarget) *onTarget = true;
        return;
    }
    // Behind the view the sideways projection shrinks as the target nears the rear, so the yaw
    // error is raised to a full quarter turn.
    if (f < 0.0f) *yawOut = signOf(*yawOut) * HalfPi;

    if (onTarget)
    {
        const Mat4& rest = control.restTransform;
        const Mat4& c = control.controlTransform;
        // Zeroed first so that a blocked axis can simply return with the view stopped; otherwise
        // the writes at the end replace these zeros.
        stopView(inputs, vertical, horizontal);
        if (*pitchOut != 0.0f && control.isPitchLimited())
        {
            // The angle between the rest and current up axes gives the size of the pitch, and the
            // current forward axis against the rest up axis gives its sign.
            const f32 p =
                signOf(dotRows(rest[1], c[2])) * std::acos(clampTo(dotRows(rest[1], c[1]), -1.0f, 1.0f));
            if (!checkLimit(pitchOut, p, control.minRotation.y, control.maxRotation.y, dotRows(rest[2], c[2]),
                            dot(rest[2], *dir), true))
            {
                *onTarget = false;
                return;
            }
        }
        if (*yawOut != 0.0f && control.isYawLimited())
        {
            const f32 y =
                signOf(dotRows(rest[0], c[2])) * std::acos(clampTo(dotRows(rest[0], c[0]), -1.0f, 1.0f));
            if (!checkLimit(yawOut, y, control.minRotation.x, control.maxRotation.x, dotRows(rest[0], c[2]),
                            dot(rest[0], *dir), false))
            {
                *onTarget = false;
                return;
            }
        }
        *onTarget = true;
    }

    writePlanInput(inputs, vertical, lookValue(control.pitchSensitivity, control.pitchScale, *pitchOut));
    writePlanInput(inputs, horizontal, lookValue(control.rollSensitivity, control.rollScale, *yawOut));
}
} // namespace vesk::tyr3::ai
