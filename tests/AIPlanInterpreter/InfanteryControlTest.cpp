// The soldier controls: pose toggles from every current pose to every wanted one, walking or
// turning in place by the side angle, the throttle scaled by its sensitivity, and the reset
// groups.
#include "AIPlanInterpreter/InfanteryControl.h"

#include "PresetInputs.h"
#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace infanterycontroltest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

using inputtest::presetInputs;
using inputtest::Unset;
// Each id is both an index into values and the number of its bit in mappedMask.
constexpr io::PlayerInputId Lie = 28;
constexpr io::PlayerInputId Crouch = 29;
constexpr f32 DegToRad = 3.14159265f / 180.0f;

TEST(InfanteryControlTest, PoseTogglesReachEveryWantedPose)
{
    // Poses are 1 standing, 2 crouching, 3 lying. The button of the current pose stands the
    // soldier up, while another pose is reached directly by its own button: crouching to lying
    // needs lie alone, with no standing in between. At most one input is 1, and the other is
    // written as 0, not skipped.
    const struct
    {
        i32 current, wanted;
        f32 crouch, lie;
    } cases[] = {
        {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 0, 1}, // standing
        {2, 1, 1, 0}, {2, 2, 0, 0}, {2, 3, 0, 1}, // crouching: crouch again to stand
        {3, 1, 0, 1}, {3, 2, 1, 0}, {3, 3, 0, 0}, // lying: lie again to stand
    };
    for (const auto& c : cases)
    {
        io::PlayerInputSnapshot inputs = presetInputs();
        testsupport::LogCapture log;
        EXPECT_TRUE(infanteryPoseControl(inputs, c.current, c.wanted)) << c.current << "->" << c.wanted;
        EXPECT_EQ(inputs.values[Crouch], c.crouch) << c.current << "->" << c.wanted;
        EXPECT_EQ(inputs.values[Lie], c.lie) << c.current << "->" << c.wanted;
        EXPECT_TRUE(log.texts().empty());
    }
}

TEST(InfanteryControlTest, AnUnknownPoseWritesNothingAndFails)
{
    // Valid poses run from 1 to 3. Each pair breaks that on one side only, so the current and the
    // wanted pose are both shown to be checked, below the range and above it.
    for (auto [current, wanted] : {std::pair{0, 1}, {1, 4}, {4, 2}, {2, 0}, {-1, 3}})
    {
        io::PlayerInputSnapshot inputs = presetInputs();
        testsupport::LogCapture log;
        EXPECT_FALSE(infanteryPoseControl(inputs, current, wanted)) << current << "->" << wanted;
        EXPECT_EQ(log.texts(), std::vector<std::string>{"Internal error, unknown pose."});
        EXPECT_EQ(log.messages().front().module, "");
        // The preset values survive, so a bad pose has to be found before either input is written.
        EXPECT_EQ(inputs.values[Crouch], Unset);
        EXPECT_EQ(inputs.values[Lie], Unset);
    }
    // An unmapped pose input is skipped silently.
    io::PlayerInputSnapshot inputs = presetInputs();
    // With its bit cleared, a write to lie has no effect, yet the call succeeds and crouch is
    // still set. The return value speaks for the poses, not for the inputs having been taken.
    inputs.mappedMask &= ~(u64(1) << Lie);
    testsupport::LogCapture log;
    EXPECT_TRUE(infanteryPoseControl(inputs, 1, 2));
    EXPECT_EQ(inputs.values[Crouch], 1.0f);
    EXPECT_EQ(inputs.values[Lie], Unset);
    EXPECT_TRUE(log.texts().empty());
}

struct MoveResult
{
    bool turning;
    f32 throttle, lookX;
};

// A soldier at (5, 0, 5) whose view looks along +z, with the mouse looks as its look inputs
// (a positive horizontal look turns it right).
MoveResult move(const Vec3& direction, f32 speed, f32 sensitivity)
{
    io::PlayerInputSnapshot inputs = presetInputs();
    MouseLookSettings look;
    look.lookVerticalControl = i32(io::c_PIMouseLookY);
    look.lookHorizontalControl = i32(io::c_PIMouseLookX);
    look.rollSensitivity = -1.0f; // a positive horizontal look turns the view right
    Mat4 object = Mat4::identity();
    // The soldier stands off the origin so that a mix-up of position and direction would show in
    // the results. The same matrix is passed for both transforms, so the two agree.
    object[3] = Vec4(5.0f, 0.0f, 5.0f, 1.0f);
    MoveResult r{};
    bool turning = false;
    EXPECT_TRUE(infanteryMoveControl(direction, inputs, object, object, look, sensitivity, &turning, speed));
    r.turning = turning;
    r.throttle = inputs.values[io::c_PIThrottle];
    r.lookX = inputs.values[io::c_PIMouseLookX];
    return r;
}

Vec3 leftBy(f32 degrees)
{
    // Forward is +z and right is +x, so pointing left gives a negative x: 30 degrees is (-0.5, 0,
    // 0.87). A negative angle points right.
    return {-std::sin(degrees * DegToRad), 0.0f, std::cos(degrees * DegToRad)};
}

TEST(InfanteryControlTest, WalksWithinTheSideAngleAndTurnsInPlaceBeyondIt)
{
    // The walking limit lies between 30 and 32 degrees on either side. Within it the throttle is
    // speed / sensitivity held to [-1, 1]: 2 / 4 = 0.5, and 6 / 4 = 1.5 becomes 1. Beyond it the
    // throttle is written as 0 while the soldier turns. A zero direction counts as straight ahead.
    // At sensitivity 0 a speed of 0.5 gives full throttle and a speed of 0 gives none.
    const struct
    {
        const char* what;
        Vec3 direction;
        f32 speed, sensitivity;
        bool turning;
        f32 throttle;
    } cases[] = {
        {"30 degrees left", leftBy(30.0f), 2.0f, 4.0f, false, 0.5f},
        {"32 degrees left", leftBy(32.0f), 2.0f, 4.0f, true, 0.0f},
        {"30 degrees right", leftBy(-30.0f), 2.0f, 4.0f, false, 0.5f},
        {"32 degrees right", leftBy(-32.0f), 2.0f, 4.0f, true, 0.0f},
        {"straight behind", {0.0f, 0.0f, -1.0f}, 2.0f, 4.0f, true, 0.0f},
        {"above the sensitivity", {0.0f, 0.0f, 1.0f}, 6.0f, 4.0f, false, 1.0f},
        {"backwards above it", {0.0f, 0.0f, 1.0f}, -6.0f, 4.0f, false, -1.0f},
        {"no direction walks along the view", {0.0f, 0.0f, 0.0f}, 3.0f, 4.0f, false, 0.75f},
        {"a sensitivity of 0 never divides", {0.0f, 0.0f, 1.0f}, 0.5f, 0.0f, false, 1.0f},
        {"standing still at sensitivity 0", {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        const MoveResult r = move(c.direction, c.speed, c.sensitivity);
        EXPECT_EQ(r.turning, c.turning) << c.what;
        EXPECT_FLOAT_EQ(r.throttle, c.throttle) << c.what;
    }
    // Only the sign of the look matters here. A target along +x must give a positive value because
    // move sets a roll sensitivity of -1; changing that setting would swap the two checks below.
    EXPECT_EQ(move({0, 0, 0}, 3.0f, 4.0f).lookX, 0.0f) << "looks along its view";
    EXPECT_GT(move({1, 0, 0}, 3.0f, 4.0f).lookX, 0.0f) << "turns toward the right";
    EXPECT_LT(move(leftBy(32.0f), 3.0f, 4.0f).lookX, 0.0f) << "turns toward the left";
}

TEST(InfanteryControlTest, ResetZeroesItsGroupsOnly)
{
    using Ids = std::vector<io::PlayerInputId>;
    // The axis group contains both look inputs as well, so resetting the axes also stops the look,
    // while the look group leaves the other axes alone.
    const Ids axes{io::c_PIYaw,      io::c_PIPitch,      io::c_PIRoll,
                   io::c_PIThrottle, io::c_PIMouseLookX, io::c_PIMouseLookY};
    const Ids look{io::c_PIMouseLookX, io::c_PIMouseLookY};
    // The menu choices have consecutive ids, so the second and third are reached by offset from
    // c_PIMenuSelect1.
    const Ids buttons{
        io::c_PIFire, io::c_PIAltFire, io::c_PIMenuSelect1, io::c_PIMenuSelect1 + 1, io::c_PIMenuSelect1 + 2,
        io::c_PIUse,  io::c_PIReload};
    // The row without flags shows that the call writes nothing by itself; the others raise one
    // flag each.
    const struct
    {
        bool axes, look, buttons;
        Ids zeroed;
    } cases[] = {
        {false, false, false, {}},
        {true, false, false, axes},
        {false, true, false, look},
        {false, false, true, buttons},
    };
    for (const auto& c : cases)
    {
        io::PlayerInputSnapshot inputs = presetInputs();
        EXPECT_TRUE(infanteryResetControls(inputs, c.axes, c.look, c.buttons));
        // Walks over the whole record and not just the group, so a write to an input outside it is
        // caught. This relies on Unset being different from 0.
        for (io::PlayerInputId id = 0; id < io::PlayerInputCount; ++id)
        {
            const bool zeroed = std::find(c.zeroed.begin(), c.zeroed.end(), id) != c.zeroed.end();
            EXPECT_EQ(inputs.values[id], zeroed ? 0.0f : Unset) << "input " << id;
        }
    }
}

TEST(InfanteryControlTest, HorizontalNormalisationThresholds)
{
    // The squared length decides. (1e-4, 0) has 1e-8, above FLT_EPSILON squared (about 1.4e-14),
    // and is scaled to unit length. (1e-8, 0) has 1e-16, below it, and becomes zero, so a
    // vanishing length is never divided by and a zero vector gives no NaN.
    const struct
    {
        Vec2 in, out;
    } cases[] = {
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{1.0f, 1e-5f}, {1.0f, 1e-5f}}, // within FLT_EPSILON of unit length: kept as it is
        {{1e-4f, 0.0f}, {1.0f, 0.0f}},  // small, but above FLT_EPSILON squared
        {{1e-8f, 0.0f}, {0.0f, 0.0f}},  // below it
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        const Vec2 got = normalizeHorizontal(c.in);
        EXPECT_FLOAT_EQ(got.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_FLOAT_EQ(got.y, c.out.y) << c.in.x << "," << c.in.y;
    }
}
} // namespace infanterycontroltest
