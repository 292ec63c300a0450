// The flight controller: the climb cap by speed and setting, the clearance deficit that forces
// a full climb, the side demand for targets ahead, behind and while taking off, the roll back
// from inverted flight, attack dives, degenerate directions and attitudes, and the reset of a
// plane at rest.
#include "AIPlanInterpreter/PlaneControl.h"

#include "AIPlanInterpreter/MouseControl.h"
#include "PresetInputs.h"
#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace planecontroltest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

using inputtest::presetInputs;
using inputtest::Unset;
constexpr f32 DegToRad = 3.14159265f / 180.0f;

// Binds the four axes to real input ids, so what planeFly writes can be read back from the
// snapshot. The default climb setting of 0.5 lies above the 0.333 that speed allows at 43, so with
// the defaults speed decides the cap and not the setting.
PlaneControlSettings settings(f32 maxClimb = 0.5f, f32 maxRoll = 0.6f)
{
    PlaneControlSettings s;
    s.throttleInput = i32(io::c_PIThrottle);
    s.pitchInput = i32(io::c_PIPitch);
    s.rollInput = i32(io::c_PIRoll);
    s.turnInput = i32(io::c_PIYaw);
    s.maxClimbAngle = maxClimb;
    s.maxRollAngle = maxRoll;
    return s;
}

// Rows lateral, up, nose: level along +z, rolled by the angle about the nose (positive lifts
// the lateral axis), then pitched by the nose's vertical component.
Mat4 attitude(f32 rollDegrees = 0.0f, f32 noseUp = 0.0f)
{
    const f32 r = rollDegrees * DegToRad;
    // Keeps the nose at unit length: a vertical part of 0.6 leaves 0.8 along z. noseUp must stay
    // within -1 to 1, or the root is of a negative number and the matrix fills with NaN.
    const f32 c = std::sqrt(1.0f - noseUp * noseUp);
    Mat4 m = Mat4::identity();
    const Vec3 F(0.0f, noseUp, c);
    const Vec3 levelUp(0.0f, c, -noseUp);
    const Vec3 side(1.0f, 0.0f, 0.0f);
    // Turns the lateral and up axes together about the nose, so the three rows stay perpendicular.
    // At 30 degrees the lateral axis rises by sin 30 = 0.5, which is the roll demand the levelling
    // test expects.
    const Vec3 S = side * std::cos(r) + levelUp * std::sin(r);
    const Vec3 U = levelUp * std::cos(r) - side * std::sin(r);
    m[0] = Vec4(S, 0.0f);
    m[1] = Vec4(U, 0.0f);
    m[2] = Vec4(F, 0.0f);
    m[3] = Vec4(0.0f, 100.0f, 0.0f, 1.0f);
    return m;
}

// Holds the arguments of one planeFly call. The defaults describe level flight along +z with no
// clearance missing and no throttle asked, so a test changes just the fields it is about and the
// other demands stay quiet.
struct Flight
{
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Mat4 transform = attitude();
    f32 deficit = 0.0f;
    f32 desired = 100.0f;
    bool grounded = false;
    Vec3 angularVelocity;
    PlaneControlSettings control = settings();
    f32 throttle = 0.0f;
    f32 speed = 43.0f;
    bool attack = false;

    // Returns the demands, while the caller keeps the snapshot and can compare both. The result is
    // checked with EXPECT because the fatal ASSERT macros need a function that returns void.
    PlaneFlightDemands fly(io::PlayerInputSnapshot& inputs) const
    {
        PlaneFlightDemands d;
        EXPECT_TRUE(planeFly(&direction, inputs, &transform, deficit, desired, grounded, angularVelocity, control,
                             throttle, speed, attack, &d));
        return d;
    }
    PlaneFlightDemands fly() const
    {
        io::PlayerInputSnapshot inputs = presetInputs();
        return fly(inputs);
    }
};

TEST(PlaneControlTest, ClimbCapGrowsWithSpeedWithinTheSetting)
{
    // The last row is halfway to 43: the exponent is 1 - 21.5/43 = 0.5, so the cap is 0.333 -
    // 0.833 * 2.162 / 9, about 0.133. At speed 0 the same curve gives -0.5 and from 43 on it stays
    // at 0.333. A negative speed counts as 0, and the lower of curve and setting wins, as -0.7
    // shows.
    const struct
    {
        f32 speed, maxClimb, cap;
    } cases[] = {
        {0.0f, 0.5f, -0.5f},  {43.0f, 0.5f, 0.333f}, {200.0f, 0.5f, 0.333f},
        {43.0f, 0.2f, 0.2f},  {0.0f, -0.7f, -0.7f},  {-5.0f, 0.5f, -0.5f},
        {21.5f, 0.5f, 0.333f - 0.833f * (std::pow(10.0f, 0.5f) - 1.0f) / 9.0f},
    };
    for (const auto& c : cases)
    {
        Flight f;
        f.speed = c.speed;
        f.control = settings(c.maxClimb);
        EXPECT_NEAR(f.fly().climbCap, c.cap, 1e-5f) << "speed " << c.speed << " setting " << c.maxClimb;
    }
}

TEST(PlaneControlTest, ClearanceDeficitPullsIntoAFullClimbAtFullThrottle)
{
    // The demand is the missing share of the clearance, 50 of 100 giving 0.5, held to at most 1.
    // It replaces a dive and also lifts the throttle, but a higher throttle already asked for
    // stays. With no desired clearance there is nothing to divide by, and a deficit counts as the
    // whole. The results of 0.5 and 1 exceed the 0.333 climb cap of this speed, so the cap does
    // not bind a deficit.
    const struct
    {
        const char* what;
        f32 deficit, desired, throttle;
        Vec3 direction;
        f32 vertical, throttleOut;
    } cases[] = {
        {"the whole clearance missing, diving at the ground", 100.0f, 100.0f, 0.3f, {0, -1, 0}, 1.0f, 1.0f},
        {"more than the whole clearance missing", 250.0f, 100.0f, 0.0f, {0, 0, 1}, 1.0f, 1.0f},
        {"half missing, flying level", 50.0f, 100.0f, 0.2f, {0, 0, 1}, 0.5f, 0.5f},
        {"half missing, no direction at all", 50.0f, 100.0f, 0.0f, {0, 0, 0}, 0.5f, 0.5f},
        {"clear of the ground keeps the throttle asked", -40.0f, 100.0f, 0.8f, {0, 0, 1}, 0.0f, 0.8f},
        {"no desired clearance and a deficit", 5.0f, 0.0f, 0.0f, {0, 0, 1}, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        Flight f;
        f.deficit = c.deficit;
        f.desired = c.desired;
        f.throttle = c.throttle;
        f.direction = c.direction;
        io::PlayerInputSnapshot inputs = presetInputs();
        const PlaneFlightDemands d = f.fly(inputs);
        EXPECT_FLOAT_EQ(d.vertical, c.vertical) << c.what;
        EXPECT_FLOAT_EQ(inputs.values[io::c_PIThrottle], c.throttleOut) << c.what;
        EXPECT_FLOAT_EQ(inputs.values[io::c_PIPitch], shapeResponse(-c.vertical)) << c.what << ": nose up is negative";
    }
}

TEST(PlaneControlTest, SideDemandAheadBehindAndWhileTakingOff)
{
    // Ahead, the demand is the part of the direction along the lateral axis. Behind, that part
    // would shrink towards 0 just when the turn is longest, so 0.3 becomes a full 1.0 with the
    // same sign. Exactly behind there is no sign to follow and the demand is 0.
    const struct
    {
        const char* what;
        Vec3 direction;
        bool grounded;
        f32 side;
    } cases[] = {
        {"ahead and to the right", {0.6f, 0.0f, 0.8f}, false, 0.6f},
        {"ahead and to the left", {-0.6f, 0.0f, 0.8f}, false, -0.6f},
        {"behind and to the right", {0.3f, 0.0f, -0.95f}, false, 1.0f},
        {"behind and to the left", {-0.3f, 0.0f, -0.95f}, false, -1.0f},
        {"exactly behind", {0.0f, 0.0f, -1.0f}, false, 0.0f},
        {"taking off, target to the right", {1.0f, 0.0f, 0.0f}, true, 0.0f},
        {"taking off, target behind", {0.3f, 0.0f, -0.95f}, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        Flight f;
        f.direction = c.direction;
        f.grounded = c.grounded;
        io::PlayerInputSnapshot inputs = presetInputs();
        const PlaneFlightDemands d = f.fly(inputs);
        EXPECT_NEAR(d.side, c.side, 1e-5f) << c.what;
        // Wings level: the side demand turns the rudder one to one and banks up to the limit.
        EXPECT_NEAR(d.turn, c.side, 1e-5f) << c.what;
        EXPECT_NEAR(d.roll, std::fmax(-0.6f, std::fmin(0.6f, c.side)), 1e-5f) << c.what;
        // Inputs start at 0.7, so a 0 here shows that the yaw is written and not just left alone.
        if (c.grounded)
        {
            EXPECT_EQ(inputs.values[io::c_PIYaw], 0.0f) << c.what << ": a grounded plane never turns";
        }
    }
}

TEST(PlaneControlTest, RollBringsTheWingsLevelAndSaturatesWhenInverted)
{
    // The lateral axis has the same height at 30 and at 150 degrees, 0.5, so the full roll at 150
    // has to come from the up axis pointing down. That 1.0 also passes the 0.6 bank limit, which
    // holds for side demands but not for righting the plane.
    const struct
    {
        f32 rollDegrees, roll;
    } cases[] = {
        {0.0f, 0.0f}, {30.0f, 0.5f}, {-30.0f, -0.5f}, {150.0f, 1.0f}, {-150.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        Flight f;
        f.transform = attitude(c.rollDegrees);
        // Aiming along the nose removes the side demand, so what is left of the roll is the
        // levelling alone.
        f.direction = f.transform[2].xyz();
        io::PlayerInputSnapshot inputs = presetInputs();
        const PlaneFlightDemands d = f.fly(inputs);
        EXPECT_NEAR(d.roll, c.roll, 1e-5f) << c.rollDegrees << " degrees";
        EXPECT_FLOAT_EQ(inputs.values[io::c_PIRoll], shapeResponse(d.roll)) << c.rollDegrees << " degrees";
    }
}

TEST(PlaneControlTest, AttackDivesSteeperAndTheClimbLimitPushesTheNoseDown)
{
    const Vec3 down = Vec3(0.0f, -0.2f, 1.0f) * (1.0f / std::sqrt(1.04f));
    // down.y is about -0.196. Without an attack it is the demand as it stands; in an attack it
    // becomes -log10(1 + 3.53), about -0.656. The shallow dive would give just -0.07 and is
    // deepened to -0.3. In the last row the nose is 0.267 above the cap, so the demand is
    // -log10(3.403), about -0.532, although the target is straight up.
    const struct
    {
        const char* what;
        bool attack;
        Vec3 direction;
        f32 noseUp;
        f32 vertical;
    } cases[] = {
        {"gentle descent", false, down, 0.0f, down.y},
        {"the same in an attack", true, down, 0.0f, -std::log10(1.0f - 18.0f * down.y)},
        {"an attack dive is at least 0.3", true, Vec3(0.0f, -0.01f, 1.0f), 0.0f, -0.3f},
        {"the nose above the cap", false, Vec3(0.0f, 1.0f, 0.0f), 0.6f, -std::log10(1.0f + 9.0f * (0.6f - 0.333f))},
    };
    for (const auto& c : cases)
    {
        Flight f;
        f.attack = c.attack;
        f.direction = c.direction;
        f.transform = attitude(0.0f, c.noseUp);
        EXPECT_NEAR(f.fly().vertical, c.vertical, 2e-4f) << c.what;
    }
}

TEST(PlaneControlTest, DegenerateDirectionsAndAttitudesGiveFiniteInputs)
{
    // The same attitude as a noseUp of 1: the nose on +y and the up axis on -z. The nose then has
    // no horizontal part, so a heading taken from it has zero length and cannot be normalised.
    Mat4 straightUp = Mat4::identity();
    straightUp[1] = Vec4(0.0f, 0.0f, -1.0f, 0.0f);
    straightUp[2] = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    const struct
    {
        const char* what;
        Mat4 transform;
        Vec3 direction;
        f32 desired;
    } cases[] = {
        {"no direction", attitude(), Vec3(), 100.0f},
        {"heading straight up", straightUp, Vec3(0.0f, 0.0f, 1.0f), 100.0f},
        {"straight up, no direction, no clearance wanted", straightUp, Vec3(), 0.0f},
    };
    for (const auto& c : cases)
    {
        Flight f;
        f.transform = c.transform;
        f.direction = c.direction;
        f.desired = c.desired;
        // The other tests leave the angular velocity at its default. Here the plane also rotates,
        // so the degenerate cases run with that term present.
        f.angularVelocity = Vec3(0.3f, -0.2f, 0.1f);
        io::PlayerInputSnapshot inputs = presetInputs();
        f.fly(inputs);
        for (io::PlayerInputId id : {io::c_PIThrottle, io::c_PIPitch, io::c_PIRoll, io::c_PIYaw})
        {
            EXPECT_TRUE(std::isfinite(inputs.values[id])) << c.what << " input " << i32(id);
            EXPECT_LE(std::fabs(inputs.values[id]), 1.0f) << c.what << " input " << i32(id);
        }
    }
}

TEST(PlaneControlTest, OnlyTheConfiguredAndMappedInputsAreWritten)
{
    Flight f;
    f.control = settings();
    // The bound is exclusive: 52 itself is refused, and the yaw input then keeps its preset
    // because no setting points to it.
    f.control.turnInput = 52; // no rudder: logged, skipped
    f.direction = Vec3(0.6f, 0.0f, 0.8f);
    io::PlayerInputSnapshot inputs = presetInputs();
    // An unmapped input must be skipped even though the settings name it. The 64-bit one matters
    // because input ids go beyond 31, where shifting a plain int would be undefined.
    inputs.mappedMask &= ~(u64(1) << io::c_PIRoll);
    testsupport::LogCapture log;
    f.fly(inputs);
    EXPECT_TRUE(log.contains("1 setInput out of range: 52. Max is: 52"));
    EXPECT_EQ(inputs.values[io::c_PIYaw], Unset);
    EXPECT_EQ(inputs.values[io::c_PIRoll], Unset);
    EXPECT_NE(inputs.values[io::c_PIPitch], Unset);
    EXPECT_NE(inputs.values[io::c_PIThrottle], Unset);
}

TEST(PlaneControlTest, ResetZeroesTheAxesOnlyOfAPlaneAtRest)
{
    // The speed limit is exclusive, so 0.05 counts as at rest and 0.1 does not. The airborne flag
    // prevents the reset even at speed 0. The call answers true whether or not it zeroed the axes.
    const struct
    {
        const char* what;
        bool airborne;
        f32 speed;
        bool axes, zeroed;
    } cases[] = {
        {"parked", false, 0.05f, true, true},
        {"rolling at 0.1", false, 0.1f, true, false},
        {"flagged airborne", true, 0.0f, true, false},
        {"axes not asked", false, 0.0f, false, false},
    };
    for (const auto& c : cases)
    {
        io::PlayerInputSnapshot inputs = presetInputs();
        EXPECT_TRUE(planeResetControls(inputs, c.airborne, c.speed, c.axes, false, false));
        for (io::PlayerInputId id : {io::c_PIYaw, io::c_PIRoll, io::c_PIPitch, io::c_PIThrottle})
            EXPECT_EQ(inputs.values[id], c.zeroed ? 0.0f : Unset) << c.what << " input " << i32(id);
        EXPECT_EQ(inputs.values[io::c_PIMouseLookX], Unset) << c.what;
    }

    io::PlayerInputSnapshot inputs = presetInputs();
    // At speed 50 and airborne the axes are left alone, yet the last two flags still act: they
    // zero the inputs listed first whatever the plane is doing, and the second list keeps its
    // presets.
    EXPECT_TRUE(planeResetControls(inputs, true, 50.0f, true, true, true));
    for (i32 id : {4, 5, 8, 23, 14, 15, 16, 29, 28, 10, 24})
        EXPECT_EQ(inputs.values[id], 0.0f) << "input " << id;
    for (i32 id : {0, 1, 2, 3, 9, 17, 22})
        EXPECT_EQ(inputs.values[id], Unset) << "input " << id;
}
} // namespace planecontroltest
