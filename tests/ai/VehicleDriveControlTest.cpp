// The tank's and the car's drive control over test vehicles and test ground: full lock and
// the proportional law, the steering sign, the speed cap from bumpy ground and the roll rate,
// the inputs it may write, where it samples the ground, and the group reset of vehicle inputs.
#include "MoveTestSupport.h"

#include "ai/AiControlInfoInstance.h"
#include "ai/AiHelpers.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/plan/VehicleDriveControl.h"
#include "support/LogCapture.h"
#include "world/NullTerrain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vehicledrivecontroltest
{
using namespace movetest;

// Marks an input nobody has written. It is no row's expected turn or throttle, so reading it back
// exactly shows that the code under test left that input alone.
constexpr f32 Unset = 0.7f;
constexpr f32 Deg = 3.14159265f / 180.0f;

// Flat ground; with a tilt, the ground from z = 10 on leans by that angle. Every normal asked
// for is recorded.
class SampledGround final : public geom::NullTerrain
{
public:
    // Fills in a unit normal from the query point alone. With a tilt set, the normal leans towards
    // +z from z = 10 on, so a path running forward from the origin crosses exactly one change of
    // slope.
    void getNormal(float x, float z, Vec3& normal) override
    {
        samples.push_back(Vec2(x, z));
        normal = tilt != 0.0f && z >= 10.0f ? Vec3(0.0f, std::cos(tilt), std::sin(tilt)) : Vec3(0.0f, 1.0f, 0.0f);
    }
    // Grows with every query and is not emptied by drive() or preset(), so a test that counts
    // samples must clear it first.
    std::vector<Vec2> samples;
    f32 tilt = 0.0f;
};

// One table row, filled by position, so the order of the fields matters. The last three have
// defaults and a row may stop after the throttle. turn and throttle are expected results that
// drive() does not read; fullLock is passed on for the tank only.
struct Situation
{
    const char* what;
    f32 steerDegrees;
    f32 driveDirection, motionSign;
    f32 forwardSpeed;
    f32 fullLock;
    f32 turn, throttle;
    f32 maxSpeed = 10.0f;
    f32 yawRate = 0.0f;
    f32 rollRate = 0.0f;
};

class VehicleDriveControlTest : public ::testing::Test
{
protected:
    VehicleDriveControlTest()
    {
        fillSigmoidCurve();
        plugIn.driveTurnControl = PlayerInputMap(io::c_PIYaw);
        plugIn.driveThrottleControl = PlayerInputMap(io::c_PIThrottle);
        // Sets one bit for each input, from bit 0 up, so that every input counts as mapped. The
        // shift is defined only while PlayerInputCount lies between 1 and 64.
        inputs.mappedMask = ~u64(0) >> (64 - io::PlayerInputCount);
        preset();
    }
    void preset()
    {
        for (f32& v : inputs.values)
            v = Unset;
    }
    // One update of the tank (car false) or the car in the situation; the vehicle stands at
    // the origin facing +z.
    void drive(const Situation& s, bool car = false)
    {
        // Wipes what an earlier call wrote, so any value other than Unset afterwards comes from
        // this update. The mapped mask and the plug-in's settings are left as the test set them.
        preset();
        vehicle.motion.velocity = Vec3(0.0f, 0.0f, s.forwardSpeed);
        // The yaw rate goes in as rotation about y and the roll rate as rotation about z, the axis
        // the vehicle faces along.
        vehicle.motion.rotationVelocity = Vec3(0.0f, s.yawRate, s.rollRate);
        const Vec2 toGoal(0.0f, 1.0f);
        const bool answered =
            car ? carDriveControl(&vehicle, &control, &vehicle.motion, &vehicle.shape, inputs, &toGoal, s.maxSpeed,
                                  s.driveDirection, s.steerDegrees * Deg, s.motionSign)
                : tankDriveControl(&vehicle, &control, &vehicle.motion, &vehicle.shape, inputs, &toGoal,
                                   s.maxSpeed, s.driveDirection, s.steerDegrees * Deg, s.motionSign, s.fullLock);
        EXPECT_TRUE(answered) << s.what;
    }
    f32 input(io::PlayerInputId id) const { return inputs.values[id]; }

    // The order of these members matters. The ground must exist before its raw pointer is
    // installed as the current terrain, and the plug-in before the control that takes its address.
    // Destruction runs in reverse, so the terrain is uninstalled before the ground is released.
    RefPtr<SampledGround> ground{new SampledGround};
    geom::ScopedCurrentTerrain installedGround{ground.get()};
    ControlInfoPlugIn plugIn;
    AiControlInfoInstance control{nullptr, &plugIn};
    MoveView vehicle;
    io::PlayerInputSnapshot inputs;
};

TEST_F(VehicleDriveControlTest, TheTankSteersAtFullLockOrProportionally)
{
    // The expected proportional turn is the angle in radians, limited to 1: 20 degrees gives
    // 0.349066, while 59 degrees is 1.03 and gives 1. Near a lock of 60 or 90 the turn is
    // therefore 1 on both sides, and only the throttle (1 when proportional, 0 at full lock) tells
    // the two laws apart. With damping, 20 degrees at a yaw rate of 1 gives 0.349066 - 1 / 11.472
    // = 0.2619.
    const Situation cases[] = {
        // what, steer, drive, motion, speed, lock, turn, throttle
        {"no drive direction: full lock, coasting above 2", 10, 0, 1, 3.0f, 60, 1.0f, 0.0f},
        {"no drive direction: full lock, crawling at 2", -10, 0, 1, 2.0f, 60, -1.0f, 1.0f},
        {"no drive direction, no angle: straight, crawling", 0, 0, 0, 0.0f, 60, 0.0f, 1.0f},
        {"59 degrees under a lock of 60: proportional", 59, 1, 1, 5.0f, 60, 1.0f, 1.0f},
        {"61 degrees under a lock of 60: full lock", 61, 1, 1, 5.0f, 60, 1.0f, 0.0f},
        {"a lock of 100 acts as 90: 89 degrees proportional", 89, 1, 1, 5.0f, 100, 1.0f, 1.0f},
        {"a lock of 100 acts as 90: 91 degrees at full lock", 91, 1, 1, 5.0f, 100, 1.0f, 0.0f},
        {"a negative lock counts by its size", 45, 1, 1, 5.0f, -60, 0.785398f, 1.0f},
        {"full lock while reversing slowly backs up", -40, -1, -1, -1.0f, 30, -1.0f, -1.0f},
        {"rolling forward, asked to reverse: opposite sign", 20, -1, 1, 5.0f, 30, -0.349066f, -1.0f},
        {"standing, asked to drive: opposite sign", 20, 1, 0, 0.0f, 30, -0.349066f, 1.0f},
        {"standing, asked to reverse: opposite sign", 20, -1, 0, 0.0f, 30, -0.349066f, -1.0f},
        {"rolling as asked: the angle itself", 20, 1, 1, 5.0f, 30, 0.349066f, 1.0f},
        {"the yaw rate damps the turn", 20, 1, 1, 5.0f, 30, 0.349066f - 1.0f / (30.0f * 0.349066f + 1.0f), 1.0f,
         10.0f, 1.0f},
        {"a maxSpeed below the cap wins", 0, 1, 1, 0.3f, 30, 0.0f, 0.3142857f, 0.5f},
        {"the roll rate divides the cap (20 / 10 = 2)", 0, 1, 1, 1.8f, 30, 0.0f, -0.1142857f, 100.0f, 0.0f, 0.9f},
    };
    for (const Situation& s : cases)
    {
        drive(s);
        EXPECT_NEAR(input(io::c_PIYaw), s.turn, 1e-5f) << s.what;
        EXPECT_NEAR(input(io::c_PIThrottle), s.throttle, 1e-5f) << s.what;
        // The mouse look is mapped as well, so only the control's own choice of inputs keeps it
        // untouched.
        EXPECT_EQ(input(io::c_PIMouseLookX), Unset) << s.what;
    }
}

TEST_F(VehicleDriveControlTest, BumpyGroundAheadCapsTheSpeed)
{
    plugIn.maxSpeedBumpinessFallOff = 0.0101f;
    // All rows drive at 9.5 with a maxSpeed of 100, so the ground alone sets the cap. That speed
    // lies well below 20, just below 10 and far above 2, which gives full throttle, slight braking
    // and full reverse.
    const struct
    {
        const char* what;
        f32 tilt, fallOff, throttle;
    } cases[] = {
        // Flat: cap 20, far above the speed.
        {"flat ground: cap 20", 0.0f, 0.0101f, 1.0f},
        // 25 degrees on each track: 50 x 0.0101 reads the curve's middle, 0.5: cap 10.
        {"a 25 degree step under both tracks halves the cap", 25.0f, 0.0101f, -0.1875f},
        // The curve saturates: 20 x (1 - 1) = 0, raised to the minimum cap of 2.
        {"very bumpy ground: the cap stays at 2", 25.0f, 1.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        // The slope starts at z = 10, inside the stretch sampled ahead of the origin, so each
        // track meets the step once.
        ground->tilt = c.tilt * Deg;
        plugIn.maxSpeedBumpinessFallOff = c.fallOff;
        drive({c.what, 0, 1, 1, 9.5f, 30, 0.0f, 0.0f, 100.0f});
        EXPECT_NEAR(input(io::c_PIThrottle), c.throttle, 1e-5f) << c.what;
    }
    // At the minimum cap of 2 a vehicle at 1.8 is still driven near its cap.
    drive({"cap 2 at 1.8", 0, 1, 1, 1.8f, 30, 0.0f, 0.0f, 100.0f});
    // The tilt and fall-off of the last row are still in force here, which is what makes the cap
    // 2. The result equals that of the roll rate row in the tank's table, where the same speed
    // meets the same cap by another way.
    EXPECT_NEAR(input(io::c_PIThrottle), -0.1142857f, 1e-5f);
}

TEST_F(VehicleDriveControlTest, TheGroundIsSampledAlongTheTravelOrStraightAheadAtRest)
{
    // The goal direction and the drive direction stay the same in all rows, so only the velocity
    // can turn the sampled line. At rest there is no velocity to take a direction from, and the
    // forward axis stands in.
    const struct
    {
        const char* what;
        Vec3 velocity;
        Vec2 along;
    } cases[] = {
        {"at rest: along the forward axis", Vec3(), Vec2(0.0f, 1.0f)},
        {"sliding sideways: along the velocity", Vec3(4.0f, 0.0f, 0.0f), Vec2(1.0f, 0.0f)},
        {"reversing: backwards", Vec3(0.0f, 0.0f, -3.0f), Vec2(0.0f, -1.0f)},
    };
    for (const auto& c : cases)
    {
        ground->samples.clear();
        preset();
        vehicle.motion.velocity = c.velocity;
        const Vec2 toGoal(0.0f, 1.0f);
        // Called directly because drive() can only set a velocity along z.
        tankDriveControl(&vehicle, &control, &vehicle.motion, &vehicle.shape, inputs, &toGoal, 10.0f, 1.0f, 0.0f,
                         1.0f, 30.0f);
        // Each track: its point, then 20 samples over the next 20 units.
        ASSERT_EQ(ground->samples.size(), 42u) << c.what;
        for (size_t i = 0; i < ground->samples.size(); ++i)
        {
            const Vec2 q = ground->samples[i];
            // A direction made from a zero velocity could come out as NaN. Stopping at the first
            // such sample avoids a flood of failures from the checks below.
            ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y)) << c.what;
            // The first 21 samples belong to the track at x = -1.5 and the rest to the one at x =
            // 1.5. The starting points stay on the vehicle's x axis whatever the travel, so when
            // it slides sideways both tracks run along the same line.
            const Vec2 track(i < 21 ? -1.5f : 1.5f, 0.0f);
            const f32 reach = (q - track).dot(c.along);
            EXPECT_GE(reach, -1e-4f) << c.what << " sample " << i;
            EXPECT_LE(reach, 19.0f + 1e-3f) << c.what << " sample " << i;
            // Takes away the part along the travel and leaves the sideways error. When reversing,
            // a sample at (-1.5, -7) has a reach of 7 and nothing left across.
            const Vec2 across = q - track - c.along * reach;
            EXPECT_NEAR(std::sqrt(across.lengthSquared()), 0.0f, 1e-4f) << c.what << " sample " << i;
        }
        EXPECT_NEAR((ground->samples[20] - ground->samples[0]).dot(c.along), 19.0f, 1e-3f) << c.what;
    }
}

TEST_F(VehicleDriveControlTest, TheCarLocksAt30DegreesAndLeavesItsTurnUnclamped)
{
    // The lock column is 0 because the car's control takes no lock angle. Here the turn itself
    // shows the law in use: 31 degrees would give 0.541 if it were proportional. The last row
    // works out as 0.506145 + 10 / 16.184 = 1.124.
    const Situation cases[] = {
        {"31 degrees: full lock", 31, 1, 1, 5.0f, 0, 1.0f, 0.0f},
        {"29 degrees: proportional", 29, 1, 1, 5.0f, 0, 0.506145f, 1.0f},
        // 29 degrees against a yaw rate of -10: 0.506145 + 10 / (30 x 0.506145 + 1).
        {"a strong opposite yaw rate leaves [-1, 1]", 29, 1, 1, 5.0f, 0, 0.506145f + 10.0f / (30.0f * 0.506145f + 1.0f),
         1.0f, 10.0f, -10.0f},
    };
    for (const Situation& s : cases)
    {
        drive(s, true);
        EXPECT_NEAR(input(io::c_PIYaw), s.turn, 1e-5f) << s.what;
        EXPECT_NEAR(input(io::c_PIThrottle), s.throttle, 1e-5f) << s.what;
    }
    // Reads what the last row left in the inputs, so the row with the strong yaw rate has to stay
    // last.
    EXPECT_GT(input(io::c_PIYaw), 1.0f);
    // The tank's turn in the same situation stays within [-1, 1].
    drive({"tank", 29, 1, 1, 5.0f, 30, 0, 0, 10.0f, -10.0f});
    // Compared exactly, since a turn of 1.124 is cut to the limit itself.
    EXPECT_EQ(input(io::c_PIYaw), 1.0f);
}

TEST_F(VehicleDriveControlTest, OnlyMappedInputsInRangeAreWritten)
{
    // One situation for each steering law, so that both ways of writing the inputs are checked.
    const Situation proportional{"proportional", 20, 1, 1, 5.0f, 30, 0, 0};
    const Situation fullLock{"full lock", 50, 1, 1, 5.0f, 30, 0, 0};
    for (const Situation& s : {proportional, fullLock})
    {
        // drive() keeps the mask, so the cleared bits still hold during the update. It also
        // expects the control to answer true although neither input may be written.
        inputs.mappedMask &= ~(u64(1) << io::c_PIYaw);
        inputs.mappedMask &= ~(u64(1) << io::c_PIThrottle);
        drive(s);
        EXPECT_EQ(input(io::c_PIYaw), Unset) << s.what;
        EXPECT_EQ(input(io::c_PIThrottle), Unset) << s.what;
        inputs.mappedMask = ~u64(0) >> (64 - io::PlayerInputCount);

        // A turn input out of range is logged and skipped; the throttle is still written.
        plugIn.driveTurnControl = PlayerInputMap(60);
        // Created anew in each pass and only now, so the comparison below demands exactly one
        // message from this one update.
        testsupport::LogCapture log;
        drive(s);
        EXPECT_EQ(log.texts(), std::vector<std::string>{"1 setInput out of range: 60. Max is: 52"}) << s.what;
        for (io::PlayerInputId id : {io::c_PIYaw, io::c_PIPitch, io::c_PIRoll})
            EXPECT_EQ(input(id), Unset) << s.what;
        // Only a change is checked, because the throttle differs between the two situations: 1
        // when proportional and 0 at full lock.
        EXPECT_NE(input(io::c_PIThrottle), Unset) << s.what;
        // The plug-in is shared by both passes, so the valid mapping must be back before the next
        // one.
        plugIn.driveTurnControl = PlayerInputMap(io::c_PIYaw);
    }
}

TEST_F(VehicleDriveControlTest, TheGroupResetZeroesTheGroupsItIsGiven)
{
    using Ids = std::vector<i32>;
    const Ids axes{io::c_PIYaw, io::c_PIPitch, io::c_PIRoll, io::c_PIThrottle};
    const Ids looks{io::c_PIMouseLookX, io::c_PIMouseLookY};
    const Ids buttons{io::c_PIFire, io::c_PIAltFire, 14, 15, 16, 28, 29, io::c_PIUse, io::c_PIReload};
    const struct
    {
        const char* what;
        bool axes, mouseLook, buttons;
        // Points at the lists above, which outlive the table.
        std::vector<const Ids*> zeroed;
    } cases[] = {
        {"nothing", false, false, false, {}},
        {"axes only (the mouse looks stay)", true, false, false, {&axes}},
        {"mouse look", false, true, false, {&looks}},
        {"buttons", false, false, true, {&buttons}},
        {"everything", true, true, true, {&axes, &looks, &buttons}},
    };
    for (const auto& c : cases)
    {
        preset();
        // The reset reports success even when no group is asked for.
        EXPECT_TRUE(resetVehicleInputs(inputs, c.axes, c.mouseLook, c.buttons)) << c.what;
        Ids expected;
        for (const Ids* group : c.zeroed)
            expected.insert(expected.end(), group->begin(), group->end());
        // Goes through every input, not just the listed ones, so a write outside the chosen groups
        // fails too.
        for (i32 id = 0; id < i32(io::PlayerInputCount); ++id)
        {
            const bool zeroed = std::find(expected.begin(), expected.end(), id) != expected.end();
            EXPECT_EQ(inputs.values[id], zeroed ? 0.0f : Unset) << c.what << ", input " << id;
        }
    }
    // An axis the bot does not drive keeps its value.
    preset();
    // The mask needs no restoring, as each test gets a fresh fixture.
    inputs.mappedMask &= ~(u64(1) << io::c_PIThrottle);
    resetVehicleInputs(inputs, true, false, false);
    EXPECT_EQ(input(io::c_PIThrottle), Unset);
    // Shows that the reset did run and skipped only the unmapped axis.
    EXPECT_EQ(input(io::c_PIYaw), 0.0f);
}
} // namespace vehicledrivecontroltest
