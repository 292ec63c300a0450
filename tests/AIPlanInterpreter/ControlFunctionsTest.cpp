// The steering controllers' schedules and the rectangle helpers of the interpreter entries.
#include "AIPlanInterpreter/ControlFunctions.h"

#include "AIInterfaces/IAIMain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace controltest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
namespace CF = ControlFunctions;

constexpr f32 Pi = 3.14159265f;
constexpr f32 Degree = Pi / 180.0f;

// One call of the value controller: its inputs, the control handed in and the control expected
// back. The expected values are written as factor x error x 0.5, so a row shows which band of the
// schedule it must fall into.
struct ValueCase
{
    const char* name;
    f32 target, current, previous, lookahead;
    f32 control;  // before
    f32 expected; // after
};

// dt 0.5, gain -1, tolerance 1: the control grows by k x error x 0.5 while below the target.
TEST(ControlFunctionsTest, ValueControllerFollowsItsSchedule)
{
    // The relative error |target - predicted| / |target| picks the factor, but the correction uses
    // the absolute error. With target 10 and value 9.7 the relative error is 3 %, so the factor is
    // 0.02 and the control gains 0.02 x 0.3 x 0.5 = 0.003. While the value approaches its target,
    // these bands use the next larger factor: 3 % gives 0.27 in place of 0.02.
    const ValueCase cases[] = {
        // not approaching (standing still): 0.02 / 0.27 / 0.55 / 1.0 by relative error
        {"band 5%", 1.0f, 0.97f, 0.97f, 1.0f, 0.0f, 0.02f * 0.03f * 0.5f},
        {"band 10%", 1.0f, 0.93f, 0.93f, 1.0f, 0.0f, 0.27f * 0.07f * 0.5f},
        {"band 40%", 1.0f, 0.8f, 0.8f, 1.0f, 0.0f, 0.55f * 0.2f * 0.5f},
        {"beyond", 1.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f * 0.5f * 0.5f},
        // approaching (rising toward the target, no lookahead): 0.02 / 0.27 / 0.55 / 1.0 / 1.0
        {"approaching 1%", 1.0f, 0.995f, 0.99f, 0.0f, 0.0f, 0.02f * 0.005f * 0.5f},
        {"approaching 5%", 1.0f, 0.97f, 0.96f, 0.0f, 0.0f, 0.27f * 0.03f * 0.5f},
        {"approaching 10%", 1.0f, 0.93f, 0.92f, 0.0f, 0.0f, 0.55f * 0.07f * 0.5f},
        {"approaching 40%", 1.0f, 0.8f, 0.79f, 0.0f, 0.0f, 1.0f * 0.2f * 0.5f},
        // relative error relative to |target|
        {"scaled by target", 10.0f, 9.7f, 9.7f, 1.0f, 0.0f, 0.02f * 0.3f * 0.5f},
        // within 1 % and not approaching: untouched, not even clamped
        {"on target stays", 10.0f, 10.05f, 10.05f, 1.0f, 1.7f, 1.7f},
        // target 0: the absolute error (0.003) is the relative one
        {"target zero small", 0.0f, 0.003f, 0.003f, 1.0f, 0.3f, 0.3f},
        {"target zero large", 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, -0.25f},
        // the prediction runs ahead by lookahead x rate: falling fast overshoots below 1
        {"prediction", 1.0f, 0.9f, 1.0f, 1.0f, 0.0f, 0.55f * 0.3f * 0.5f},
        // clamped to [-1, 1]
        {"clamp high", 1.0f, -3.0f, -3.0f, 1.0f, 0.5f, 1.0f},
        {"clamp low", -1.0f, 3.0f, 3.0f, 1.0f, -0.5f, -1.0f},
    };
    // In the prediction row the value falls by 0.1 in 0.5 s, a rate of -0.2, so a lookahead of 1
    // predicts 0.7 and an error of 0.3. In the clamp high row 0.5 + 4 x 0.5 = 2.5 is cut to 1.
    for (const ValueCase& c : cases)
    {
        f32 control = c.control;
        CF::adjustControlToValue(0.5f, &control, c.target, c.current, c.previous, -1.0f, c.lookahead, 1.0f);
        EXPECT_NEAR(control, c.expected, 1e-6f) << c.name;
    }
}

struct AngleCase
{
    const char* name;
    // Both are multiples of the 1 degree tolerance. The change is how far the error moved in the
    // last step: with the same sign as the error it grows, with the opposite sign it shrinks.
    f32 errorInTolerances, changeInTolerances;
    f32 control;
    f32 factor; // < 0: the control stays as it was
};

// dt 0.1, gain 1, lookahead 0, tolerance 1 degree.
TEST(ControlFunctionsTest, AngleControllerFollowsItsSchedule)
{
    // Below half a tolerance a steady or shrinking error leaves the control alone, even at 5.0. In
    // each band a growing error gets a larger factor than a steady one, such as 0.5 against 0.01
    // within the tolerance.
    const AngleCase cases[] = {
        {"half, steady", 0.3f, 0.0f, 5.0f, -1.0f}, // untouched even out of range
        {"half, shrinking", 0.3f, -0.1f, 0.2f, -1.0f},   {"half, growing", 0.3f, 0.1f, 0.0f, 0.5f},
        {"within, steady", 0.7f, 0.0f, 0.0f, 0.01f},     {"within, growing", 0.7f, 0.1f, 0.0f, 0.5f},
        {"double, steady", 1.5f, 0.0f, 0.0f, 0.2f},      {"double, growing", 1.5f, 0.1f, 0.0f, 1.0f},
        {"fourfold, steady", 3.0f, 0.0f, 0.0f, 0.8f},    {"fourfold, growing", 3.0f, 0.1f, 0.0f, 1.5f},
        {"beyond, steady", 6.0f, 0.0f, 0.0f, 1.0f},      {"beyond, growing", 6.0f, 0.1f, 0.0f, 1.5f},
        {"negative, growing", -3.0f, -0.1f, 0.0f, 1.5f},
    };
    for (const AngleCase& c : cases)
    {
        const f32 error = c.errorInTolerances * Degree;
        f32 control = c.control;
        CF::adjustControlToAngle(0.1f, &control, error, c.changeInTolerances * Degree, 1.0f, 0.0f, 1.0f);
        // 180 / Pi turns the error back into degrees, so 3 degrees and growing gives 3 x 1.5 x 0.1
        // = 0.45, subtracted because the gain is positive. The largest row, 6 x 1.5 x 0.1 = 0.9,
        // stays under 1, so clamping cannot hide a wrong factor.
        const f32 expected =
            c.factor < 0.0f ? c.control : c.control - (180.0f / Pi) * c.factor * error * 0.1f;
        EXPECT_NEAR(control, expected, 1e-5f) << c.name;
    }
}

TEST(ControlFunctionsTest, AngleControllerPredictsAndClamps)
{
    // 30 degrees predicted: -57.3 x 0.52 x 0.1 is far below -1.
    f32 control = 0.0f;
    CF::adjustControlToAngle(0.1f, &control, 20.0f * Degree, 1.0f * Degree, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(control, -1.0f);
    control = 0.0f;
    // The opposite gain turns the same error into the opposite push, so the upper bound is hit.
    CF::adjustControlToAngle(0.1f, &control, 20.0f * Degree, 1.0f * Degree, -1.0f, 1.0f, 1.0f);
    EXPECT_EQ(control, 1.0f);
    // The lookahead turns a shrinking error into one predicted past zero.
    control = 0.0f;
    // The error shrinks by 0.3 degrees in 0.1 s, which is 3 degrees a second, so one second ahead
    // it is 2 - 3 = -1 degree. The control must rise, where the present error of +2 alone would
    // lower it.
    CF::adjustControlToAngle(0.1f, &control, 2.0f * Degree, -0.3f * Degree, 1.0f, 1.0f, 1.0f);
    EXPECT_GT(control, 0.0f);
}

// The AI clock supplies the step.
struct StepClock final : IAIMainCore
{
    // The other times stay constant; the test steers the controllers through frameTime alone.
    f32 getTime() override { return 0.0f; }
    f32 getFrameTime() override { return frameTime; }
    f64 getRealTime() override { return 0.0; }
    bool reset() override { return true; }
    f32 frameTime = 0.1f;
};

TEST(ControlFunctionsTest, ControllersTakeTheStepFromTheAiClockAndSkipAnEmptyStep)
{
    // No call below is handed this clock, yet the overloads without a step depend on it, so it has
    // to exist before the first of them and outlive the last.
    StepClock clock;
    f32 fromClock = 0.2f, given = 0.2f;
    CF::adjustControlToValue(&fromClock, 1.0f, 0.5f, 0.5f, -1.0f, 1.0f, 1.0f);
    CF::adjustControlToValue(0.1f, &given, 1.0f, 0.5f, 0.5f, -1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(fromClock, given);
    // Both controls go from 0.2 to 0.2 + 0.5 x 0.1 = 0.25; this check rules out that they agree
    // merely because neither moved.
    EXPECT_NE(fromClock, 0.2f);

    // A rate is a change divided by the step, so a step of 0 gives none. Both controls must come
    // back unchanged, though the value is 0.5 off its target and still moving.
    clock.frameTime = 0.0f;
    f32 value = 0.2f, angle = -0.4f;
    CF::adjustControlToValue(&value, 1.0f, 0.5f, 0.4f, -1.0f, 1.0f, 1.0f);
    CF::adjustControlToAngle(&angle, 0.5f, 0.1f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(value, 0.2f);
    EXPECT_EQ(angle, -0.4f);
}

struct RectCase
{
    const char* name;
    // The direction needs no unit length: the table passes (1, 1) and (1, 0.25) as they are.
    Vec2 min, max, direction, point;
    bool found;
    Vec2 exit;
};

TEST(ControlFunctionsTest, RayLeavesTheRectangleWhereExpected)
{
    const Vec2 lo(0.0f, 0.0f), hi(2.0f, 2.0f);
    // The exit lies on the first side the ray reaches. From (1, 1) along (1, 0.25) the side x = 2
    // is met after 1 step and y = 2 after 4, so the exit is (2, 1.25). A start on an edge counts
    // as inside and the ray runs on to the far side. A rectangle without extent along the ray
    // gives back the start.
    const RectCase cases[] = {
        {"up from the centre", lo, hi, {0.0f, 1.0f}, {1.0f, 1.0f}, true, {1.0f, 2.0f}},
        {"down from the centre", lo, hi, {0.0f, -1.0f}, {1.0f, 1.0f}, true, {1.0f, 0.0f}},
        {"right from the centre", lo, hi, {1.0f, 0.0f}, {1.0f, 1.0f}, true, {2.0f, 1.0f}},
        {"left from the centre", lo, hi, {-1.0f, 0.0f}, {1.0f, 1.0f}, true, {0.0f, 1.0f}},
        {"diagonal to the corner", lo, hi, {1.0f, 1.0f}, {1.0f, 1.0f}, true, {2.0f, 2.0f}},
        {"up off centre", lo, hi, {0.0f, 1.0f}, {0.5f, 1.0f}, true, {0.5f, 2.0f}},
        {"steep ray meets the side", lo, hi, {1.0f, 0.25f}, {1.0f, 1.0f}, true, {2.0f, 1.25f}},
        {"from the left edge", lo, hi, {0.0f, 1.0f}, {0.0f, 1.0f}, true, {0.0f, 2.0f}},
        {"from a corner", lo, hi, {0.0f, -1.0f}, {2.0f, 2.0f}, true, {2.0f, 0.0f}},
        {"outside", lo, hi, {0.0f, 1.0f}, {3.0f, 1.0f}, false, {}},
        {"no direction", lo, hi, {0.0f, 0.0f}, {1.0f, 1.0f}, false, {}},
        {"zero width", {0.0f, 0.0f}, {0.0f, 2.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, true, {0.0f, 1.0f}},
        {"zero height", {0.0f, 1.0f}, {2.0f, 1.0f}, {0.0f, 1.0f}, {1.5f, 1.0f}, true, {1.5f, 1.0f}},
    };
    for (const RectCase& c : cases)
    {
        // Starts far outside the rectangles, so a call that reports an exit without writing it
        // cannot match.
        Vec2 out(-99.0f, -99.0f);
        EXPECT_EQ(CF::rayExitFromRect(&c.min, &c.max, &c.direction, &c.point, &out), c.found) << c.name;
        if (!c.found) continue;
        EXPECT_NEAR(out.x, c.exit.x, 1e-6f) << c.name;
        EXPECT_NEAR(out.y, c.exit.y, 1e-6f) << c.name;
    }
}

TEST(ControlFunctionsTest, PointInRectCountsEdgesAndClampedDifferenceClamps)
{
    const Vec2 lo(-1.0f, 0.0f), hi(1.0f, 3.0f);
    // The two opposite corners touch all four edges, so both bounds of both axes are checked as
    // inclusive; the outside points miss by just 0.01.
    const struct
    {
        Vec2 point;
        bool inside;
    } points[] = {{{0.0f, 1.0f}, true},  {{-1.0f, 0.0f}, true},  {{1.0f, 3.0f}, true},
                  {{1.0f, 1.5f}, true},  {{1.01f, 1.0f}, false}, {{0.0f, -0.01f}, false},
                  {{0.0f, 3.01f}, false}};
    for (const auto& p : points)
        EXPECT_EQ(CF::isPointInRect(&p.point, &lo, &hi), p.inside) << p.point.x << ", " << p.point.y;

    const struct
    {
        // The result is a - b held to [-1, 1]: -3 - 0.5 = -3.5 becomes -1, while 1 - 2 lands on
        // the bound by itself. These numbers are exact in binary, so equality is a fair check.
        f32 a, b, expected;
    } differences[] = {{0.5f, 0.25f, 0.25f}, {2.0f, 0.0f, 1.0f}, {-3.0f, 0.5f, -1.0f}, {1.0f, 2.0f, -1.0f}};
    for (const auto& d : differences)
    {
        f32 out = 99.0f;
        CF::clampedDifference(&out, d.a, d.b);
        EXPECT_EQ(out, d.expected) << d.a << " - " << d.b;
    }
}
} // namespace controltest
