// Mouse look for bots: errors, tolerance, rotation limits and the written look inputs.
#include "AIPlanInterpreter/MouseControl.h"

#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace mouselooktest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

constexpr f32 Pi = 3.14159265f;
// Lies outside the range of the angles, so an output that still holds it was not written.
constexpr f32 Unset = 99.0f;
constexpr i32 Vertical = i32(io::c_PIMouseLookY);
constexpr i32 Horizontal = i32(io::c_PIMouseLookX);

struct LookResult
{
    f32 pitch = Unset, yaw = Unset;
    f32 vertical, horizontal; // the look inputs afterwards
    std::optional<bool> onTarget;
};

// The view at the origin looking along +z; look inputs preset to 0.7; the on-target flag, when
// asked for, starts as initial.
LookResult look(const Vec3& dir, const MouseLookSettings& control, f32 tolerance, bool askOnTarget,
                bool initial = false)
{
    io::PlayerInputSnapshot inputs;
    inputs.mappedMask = (u64(1) << Vertical) | (u64(1) << Horizontal);
    // A value other than 0, so an input that was written as 0 can be told from one that was left
    // alone.
    inputs.values[Vertical] = inputs.values[Horizontal] = 0.7f;
    LookResult r;
    bool onTarget = initial;
    // A null flag also changes the result: the pitch limits apply only when the flag is asked for,
    // as the last three rows of the table show. The yaw limits work without it.
    mouseLook(&dir, &Mat4::identity(), &r.pitch, &r.yaw, tolerance, control, inputs,
              askOnTarget ? &onTarget : nullptr);
    r.vertical = inputs.values[Vertical];
    r.horizontal = inputs.values[Horizontal];
    if (askOnTarget) r.onTarget = onTarget;
    return r;
}

MouseLookSettings settings()
{
    MouseLookSettings s;
    s.lookVerticalControl = Vertical;
    s.lookHorizontalControl = Horizontal;
    return s;
}

MouseLookSettings yawLimited(f32 lo, f32 hi, f32 current)
{
    // In the rotation settings x is yaw and y is pitch, in radians.
    MouseLookSettings s = settings();
    s.minRotation.x = lo;
    s.maxRotation.x = hi;
    s.relativeRotation.x = current;
    return s;
}

// A control pitched by angle (positive up) in the identity rest frame.
MouseLookSettings pitchedControl(f32 angle)
{
    MouseLookSettings s = settings();
    s.minRotation.y = -0.5f;
    s.maxRotation.y = 0.5f;
    // The third axis is the forward direction, (0, sin, cos). At -0.5 it is (0, -0.48, 0.88),
    // pointing down, which is exactly the lower pitch limit set above.
    s.controlTransform.setAxes(Vec3(1, 0, 0), Vec3(0, std::cos(angle), -std::sin(angle)),
                               Vec3(0, std::sin(angle), std::cos(angle)));
    return s;
}

TEST(MouseControlTest, ErrorsOutputsAndLimits)
{
    // The sideways or vertical part of the unit direction is shaped by log10(1 + 9x) before asin:
    // 0.6 gives log10(6.4) = 0.81 and an angle of about 0.94, more than the unshaped 0.64.
    const f32 shaped06 = std::asin(std::log10(1.0f + 9.0f * 0.6f));   // the shaped error of 0.6
    const f32 shapedDown = std::asin(std::log10(1.0f + 9.0f * 0.5f)); // of a target 30 degrees down
    // a = -2.0 behind and to the left: reachable neither way within yaw limits of +-pi/2.
    const f32 r = std::sin(2.0f - Pi);
    // Turning the short way ends at -2.0, past -1.57, and the long way at 2 Pi - 2 = 4.28, past
    // 1.57. With both ways blocked the angles and the flag stay unwritten, while the look inputs
    // are set to 0.
    const Vec3 unreachable(r, 0.0f, -std::sqrt(1.0f - r * r));
    MouseLookSettings strong = settings();
    // 100 x 0.94 is far above what a look input may hold, so the result is cut to 4 in size.
    strong.pitchScale = strong.rollScale = 100.0f;
    MouseLookSettings inverted = settings();
    // Only the sign of the sensitivity counts: the input is the full shaped angle turned round,
    // not 0.3 of it.
    inverted.rollSensitivity = -0.3f;
    MouseLookSettings notANumber = settings();
    // A NaN must not reach the input; the row expects it to be written as -4.
    notANumber.pitchScale = std::numeric_limits<f32>::quiet_NaN();

    const struct
    {
        const char* name;
        Vec3 dir;
        MouseLookSettings control;
        f32 tolerance;
        bool askOnTarget;
        f32 pitch, yaw, vertical, horizontal;
        // Empty where the flag is not asked for or must stay as it was.
        std::optional<bool> onTarget;
    } cases[] = {
        // clang-format off
        // name, direction, control, tolerance, ask on-target, pitch, yaw, vertical, horizontal, on target
        {"straight ahead", {0, 0, 1}, settings(), 0.0f, true, 0.0f, 0.0f, 0.0f, 0.0f, true},
        {"exactly behind", {0, 0, -1}, settings(), 0.0f, false, 0.0f, 0.0f, 0.0f, 0.0f, std::nullopt},
        {"behind, right", {0.6f, 0, -0.8f}, settings(), 0.0f, false, 0.0f, -Pi / 2, 0.0f, -Pi / 2, std::nullopt},
        {"behind, left", {-0.6f, 0, -0.8f}, settings(), 0.0f, false, 0.0f, Pi / 2, 0.0f, Pi / 2, std::nullopt},
        {"ahead, right", {0.6f, 0, 0.8f}, settings(), 0.0f, false, 0.0f, -shaped06, 0.0f, -shaped06, std::nullopt},
        {"within the tolerance", {0.01f, 0, 1}, settings(), 0.1f, true, 0.0f, -std::asin(std::log10(1.09f)),
         0.0f, 0.0f, true},
        {"above saturates", {0, 0.6f, 0.8f}, strong, 0.0f, false, -shaped06, 0.0f, -4.0f, 0.0f, std::nullopt},
        {"right saturates", {0.6f, 0, 0.8f}, strong, 0.0f, false, 0.0f, -shaped06, 0.0f, -4.0f, std::nullopt},
        {"sign of the sensitivity", {0.6f, 0, 0.8f}, inverted, 0.0f, false, 0.0f, -shaped06, 0.0f, shaped06,
         std::nullopt},
        {"not a number", {0, 0.6f, 0.8f}, notANumber, 0.0f, false, -shaped06, 0.0f, -4.0f, 0.0f, std::nullopt},
        // (on-target flag left as it was)
        {"unreachable", unreachable, yawLimited(-Pi / 2, Pi / 2, 0.0f), 0.0f, true, Unset, Unset, 0.0f, 0.0f,
         std::nullopt},
        // blocked the short way: the full turn the long way round
        {"long way", {std::sin(-1.0f), 0, std::cos(-1.0f)}, yawLimited(-3.0f, 3.1f, -2.5f), 0.0f, false, 0.0f,
         -Pi / 2, 0.0f, -Pi / 2, std::nullopt},
        // pitched down to the limit with the target below: the view stays
        {"pitch limit", {0, -0.5f, 0.866f}, pitchedControl(-0.5f), 0.0f, true, shapedDown, 0.0f, 0.0f, 0.0f, false},
        {"pitch free", {0, -0.5f, 0.866f}, pitchedControl(0.0f), 0.0f, true, shapedDown, 0.0f, shapedDown, 0.0f,
         true},
        {"limits ignored without on-target", {0, -0.5f, 0.866f}, pitchedControl(-0.5f), 0.0f, false, shapedDown,
         0.0f, shapedDown, 0.0f, std::nullopt},
        // clang-format on
    };
    // Targets to the right give a negative yaw, and those behind give the full quarter turn. In
    // the long way row the short turn ends at -2.5 - 1 = -3.5, below the limit of -3; the other
    // way ends at -2.5 + 5.28 = 2.78, under 3.1, so the turn goes right. Within the tolerance the
    // yaw is still reported, but the inputs are 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two runs with opposite start values separate a flag that was written from one left
        // alone; with a single run an untouched flag could match by chance.
        for (bool initial : {false, true})
        {
            const LookResult got = look(c.dir, c.control, c.tolerance, c.askOnTarget, initial);
            EXPECT_NEAR(got.pitch, c.pitch, 1e-4f);
            EXPECT_NEAR(got.yaw, c.yaw, 1e-4f);
            EXPECT_NEAR(got.vertical, c.vertical, 1e-4f);
            EXPECT_NEAR(got.horizontal, c.horizontal, 1e-4f);
            if (c.askOnTarget)
            {
                EXPECT_EQ(got.onTarget, c.onTarget.value_or(initial));
            }
        }
    }
}

TEST(MouseControlTest, StraightAheadIsExactlyOnTargetWithZeroTolerance)
{
    // Equality in place of the 1e-4 margin above: with no tolerance, even a rounding residue in
    // the angles would count as an error.
    const LookResult got = look({0, 0, 1}, settings(), 0.0f, true);
    EXPECT_EQ(got.pitch, 0.0f);
    EXPECT_EQ(got.yaw, 0.0f);
    EXPECT_EQ(got.onTarget, true);
}

TEST(MouseControlTest, LookInputsOutsideTheRecordAreLogged)
{
    MouseLookSettings s = settings();
    // 52 is the number of inputs, so valid ids are 0 to 51. This tries the first id past the end,
    // and the line below the one before the start.
    s.lookVerticalControl = 52;
    s.lookHorizontalControl = -1;
    testsupport::LogCapture log;
    const LookResult got = look({0.6f, 0, 0.8f}, s, 0.0f, false);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"1 setInput out of range: 52. Max is: 52",
                                                     "1 setInput out of range: -1. Max is: 52"}));
    // The direction has a horizontal error, so a write was due; with bad ids neither of the preset
    // inputs changes.
    EXPECT_EQ(got.vertical, 0.7f);
    EXPECT_EQ(got.horizontal, 0.7f);
}

TEST(MouseControlTest, ResponseShapingAndLookDirections)
{
    const struct
    {
        // The curve is log10(1 + 9|x|) with the sign of x. It keeps 0 and 1 fixed and lifts small
        // values: 0.1 becomes 0.28.
        f32 x, shaped;
    } shapes[] = {
        {0.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {0.1f, std::log10(1.9f)}, {-0.5f, -std::log10(5.5f)}};
    for (const auto& s : shapes)
        EXPECT_FLOAT_EQ(shapeResponse(s.x), s.shaped) << s.x;

    // The vector is changed in place. A length of 1e-4 already counts as no direction and gives
    // zero, whereas normalizeHorizontal scales the same length up to 1, so the two cannot be
    // swapped.
    const struct
    {
        Vec3 in, out;
    } directions[] = {{{0, 0, 1.00000003f}, {0, 0, 1.00000003f}}, // unit within epsilon: unchanged
                      {{0, 3, 4}, {0, 0.6f, 0.8f}},
                      {{1e-4f, 0, 0}, {0, 0, 0}},
                      {{0, 0, 0}, {0, 0, 0}}};
    for (const auto& d : directions)
    {
        Vec3 v = d.in;
        normalizeLookDirection(v);
        EXPECT_FLOAT_EQ(v.x, d.out.x);
        EXPECT_FLOAT_EQ(v.y, d.out.y);
        EXPECT_FLOAT_EQ(v.z, d.out.z);
    }
}
} // namespace mouselooktest
