// The land-vehicle drive over a hand-made search map: the common results, planning a manoeuvre
// for a goal behind, backing out, and the obstacle circles along a way.
#include "MoveTestSupport.h"

#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/LandVehicleDrive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace landvehicledrivetest
{
using namespace movetest;

constexpr f32 Pi = 3.1415927f;
// Lies outside every direction (-1, 0, 1) and steering angle (within plus or minus Pi) expected
// here, so an output still at 7 after a call was never written.
constexpr f32 Unset = 7.0f;

struct DriveResult
{
    bool answered;
    f32 direction = Unset, steer = Unset, motion = Unset;
    i32 state;
};

// The vehicle has turn radius 5 and body radius 1 unless a test changes them. The planning state
// lives in the move statement and carries over from one drive call to the next, so a test either
// sets driveState before a call or relies on what the last call left.
class LandVehicleDriveTest : public MoveFixture
{
protected:
    LandVehicleDriveTest()
    {
        own->motion.turnRadius = 5.0f;
        own->shape.radius = 1.0f;
        move = new BAPAMoveToDirect(&bot, Vec3(), 0, 0, nullptr, 0, 1, false);
    }
    // The fixture owns the statement it created with new and gives it up through deleteStatement.
    ~LandVehicleDriveTest() override { deleteStatement(move); }

    DriveResult drive(const Vec2& direction)
    {
        // The empty braces clear answered and state, while the three floats still take their Unset
        // initialisers.
        DriveResult r{};
        r.answered = driveLandVehicle(&bot, own, &direction, move, &r.direction, &r.steer, &r.motion);
        // Read after the call, because the drive may move the statement to another state.
        r.state = move->driveState;
        return r;
    }
    // An obstacle circle at the position, counted by the bot.
    void obstacle(const Vec3& at, f32 radius)
    {
        addView(at)->shape.radius = radius;
        // Relies on lastHandle naming the view added on the line before, so the two steps must
        // stay in this order.
        bot.obstacles.push_back(lastHandle);
    }

    BAPAMoveToDirect* move;
};

TEST_F(LandVehicleDriveTest, TheCommonResults)
{
    // Open ground from z 92 to 120: more room ahead than the turn radius. The vehicle at
    // (100.5, 100.5) faces +z; its right is +x.
    block([](i32, i32 z) { return z >= 120 || z < 92; });
    // The side angle of x = 0.6 is Pi/2 - acos(0.6) = 0.6435. With the goal behind it is reflected
    // to Pi - 0.6435 = 2.498, about 143 degrees to the right.
    const f32 behindRight = Pi - (Pi / 2.0f - std::acos(0.6f));
    const struct
    {
        const char* what;
        Vec2 direction;
        f32 driveDirection, steer;
        i32 state;
    } cases[] = {
        {"no direction: steer 1.0, taken as ahead", {0.0f, 0.0f}, 1.0f, 1.0f, DMDrive},
        {"ahead", {0.0f, 1.0f}, 1.0f, 0.0f, DMDrive},
        {"abeam to the right (c0 = 0)", {1.0f, 0.0f}, 1.0f, Pi / 2.0f, DMDrive},
        {"abeam to the left", {-1.0f, 0.0f}, 1.0f, -Pi / 2.0f, DMDrive},
        {"exactly behind keeps 0 after reflection", {0.0f, -1.0f}, 0.0f, 0.0f, DMForwardTurn},
        {"behind and to the right: the full angle", {0.6f, -0.8f}, 0.0f, behindRight, DMForwardTurn},
    };
    for (const auto& c : cases)
    {
        // The two goals behind leave DMForwardTurn in the statement, so each case has to start
        // again from DMDrive.
        move->driveState = DMDrive;
        const DriveResult r = drive(c.direction);
        EXPECT_TRUE(r.answered) << c.what;
        EXPECT_EQ(r.direction, c.driveDirection) << c.what;
        EXPECT_NEAR(r.steer, c.steer, 1e-5f) << c.what;
        EXPECT_EQ(r.state, c.state) << c.what;
        EXPECT_EQ(r.motion, 0.0f) << "standing: " << c.what;
    }

    // Motion is the sign of travel along the facing: (0.5, 0, -2) counts as backward despite its
    // sideways part, and purely sideways travel counts as standing.
    const struct
    {
        Vec3 velocity;
        f32 motion;
    } motions[] = {{{0.0f, 0.0f, 2.0f}, 1.0f}, {{0.5f, 0.0f, -2.0f}, -1.0f}, {{3.0f, 0.0f, 0.0f}, 0.0f}};
    for (const auto& m : motions)
    {
        own->motion.velocity = m.velocity;
        EXPECT_EQ(drive({0.0f, 1.0f}).motion, m.motion);
    }

    own->hasMotion = false;
    const DriveResult none = drive({0.0f, 1.0f});
    EXPECT_FALSE(none.answered) << "no movement part";
    EXPECT_EQ(none.direction, Unset);
    EXPECT_EQ(none.steer, Unset);
    // Put back before the shape is taken away, so that the second refusal comes from the missing
    // shape alone.
    own->hasMotion = true;
    own->hasShape = false;
    EXPECT_FALSE(drive({0.0f, 1.0f}).answered) << "no shape part";
}

TEST_F(LandVehicleDriveTest, AGoalBehindWithRoomAheadTurnsForward)
{
    block([](i32, i32 z) { return z >= 120 || z < 92; });
    // The first call only switches from DMDrive to DMForwardTurn; the throttle is decided by the
    // next call, which starts in the new state.
    const DriveResult first = drive({0.0f, -1.0f});
    EXPECT_EQ(first.state, DMForwardTurn);
    EXPECT_EQ(first.direction, 0.0f) << "no throttle decision yet";
    const DriveResult second = drive({0.0f, -1.0f});
    EXPECT_EQ(second.state, DMForwardTurn);
    EXPECT_EQ(second.direction, 1.0f) << "drives forward while there is room";

    // Moving backward, the way of travel is behind: too little room there ends the turn.
    block([](i32, i32 z) { return z >= 120 || z < 100; });
    // The state is deliberately not reset: this call continues the forward turn. Free ground now
    // begins at z 100, just behind the vehicle at 100.5, far less than the turn radius of 5.
    own->motion.velocity = {0.0f, 0.0f, -1.0f};
    const DriveResult back = drive({0.0f, -1.0f});
    EXPECT_EQ(back.state, DMDrive);
    EXPECT_EQ(back.direction, 0.0f);
}

TEST_F(LandVehicleDriveTest, BackingOutNeedsRoomBehind)
{
    // Walls ahead and behind; the rooms are measured to the free rectangle's edges.
    block([](i32, i32 z) { return z >= 104 || z < 96; });
    Vec2 lo, hi, centre;
    ASSERT_TRUE(maps.getFreeRectangleAround(0, Vec2(100.5f, 100.5f), lo, hi, centre));
    // Both rooms come from the rectangle the map reports, so the limits in the cases follow its
    // real edges instead of assumed cell numbers.
    const f32 roomAhead = hi.y - 100.5f;
    const f32 roomBehind = 100.5f - lo.y;
    // The first case has radius 1 and needs more than 1.1 behind; without this the table would not
    // test what it says.
    ASSERT_GT(roomBehind, 1.1f);
    const f32 abeam = Pi / 2.0f;
    // Backing out goes on only while the room ahead is below the turn radius, the room behind
    // exceeds 1.1 body radii and the goal is not nearly ahead. A radius of roomBehind / 1.1 - 0.01
    // needs 0.011 less than the room there is, and + 0.01 needs 0.011 more. The last direction is
    // 10 degrees off the facing, inside the 30 degree limit. Each case that stops has direction 0
    // and keeps its steer uninverted.
    const struct
    {
        const char* what;
        f32 radius, turnRadius;
        Vec2 direction;
        i32 state;
        f32 driveDirection, steer;
    } cases[] = {
        {"room behind: reverses with the side angle inverted",
         1.0f,
         roomAhead + 1.0f,
         {1.0f, 0.0f},
         DMBackOut,
         -1.0f,
         -abeam},
        {"just more than 1.1 radii behind",
         roomBehind / 1.1f - 0.01f,
         roomAhead + 1.0f,
         {1.0f, 0.0f},
         DMBackOut,
         -1.0f,
         -abeam},
        {"not more than 1.1 radii behind",
         roomBehind / 1.1f + 0.01f,
         roomAhead + 1.0f,
         {1.0f, 0.0f},
         DMDrive,
         0.0f,
         abeam},
        {"the room ahead reaches the turn radius", 1.0f, roomAhead, {1.0f, 0.0f}, DMDrive, 0.0f, abeam},
        {"the goal within 30 degrees ahead",
         1.0f,
         roomAhead + 1.0f,
         {0.17364818f, 0.98480775f},
         DMDrive,
         0.0f,
         Pi / 2.0f - std::acos(0.17364818f)},
    };
    for (const auto& c : cases)
    {
        own->shape.radius = c.radius;
        own->motion.turnRadius = c.turnRadius;
        // Cases that stop backing out leave DMDrive behind, so the state is set anew for each.
        move->driveState = DMBackOut;
        const DriveResult r = drive(c.direction);
        EXPECT_EQ(r.state, c.state) << c.what;
        EXPECT_EQ(r.direction, c.driveDirection) << c.what;
        EXPECT_NEAR(r.steer, c.steer, 1e-5f) << c.what;
    }
    // Off the map nothing is free: back to normal driving.
    own->shape.radius = 1.0f;
    own->position = {-50.0f, 0.0f, 100.5f};
    move->driveState = DMBackOut;
    EXPECT_EQ(drive({1.0f, 0.0f}).state, DMDrive);
}

TEST_F(LandVehicleDriveTest, AGoalBehindWithoutRoomPlansAManoeuvre)
{
    // A box around the vehicle with less room ahead than the turn radius.
    block([](i32 x, i32 z) { return x < 92 || x >= 108 || z < 92 || z >= 104; });
    Vec2 lo, hi, centre;
    ASSERT_TRUE(maps.getFreeRectangleAround(0, Vec2(100.5f, 100.5f), lo, hi, centre));
    // One more than the room ahead, which rules out the forward turn and forces another plan.
    own->motion.turnRadius = hi.y - 100.5f + 1.0f;
    // Guards the other limit: a turn radius over twice the smaller side would give DMBackOut and
    // never reach the manoeuvres.
    ASSERT_LE(own->motion.turnRadius, std::min(hi.x - lo.x, hi.y - lo.y) * 2.0f) << "room to turn in the box";
    // Beyond 72 degrees of side angle a manoeuvre inside the rectangle.
    const DriveResult r = drive({0.98f, -0.2f});
    // Any of the three manoeuvres is accepted, so the test does not fix which one suits this box.
    EXPECT_TRUE(r.state == DMTurnMirrorZ || r.state == DMTurnMirrorX || r.state == DMBackDiagonal) << r.state;
    EXPECT_EQ(r.direction, 0.0f);
    EXPECT_NEAR(r.steer, Pi - (Pi / 2.0f - std::acos(0.98f)), 1e-5f) << "reflected";
    // Within 72 degrees it backs straight out instead.
    move->driveState = DMDrive;
    EXPECT_EQ(drive({0.6f, -0.8f}).state, DMBackOut);
    // A turn radius over twice the rectangle's smaller side backs out as well.
    move->driveState = DMDrive;
    own->motion.turnRadius = std::min(hi.x - lo.x, hi.y - lo.y) * 2.0f + 1.0f;
    EXPECT_EQ(drive({0.98f, -0.2f}).state, DMBackOut);
    // An unknown state changes nothing and decides nothing.
    move->driveState = 6;
    const DriveResult unknown = drive({0.6f, -0.8f});
    EXPECT_EQ(unknown.state, 6);
    EXPECT_EQ(unknown.direction, 0.0f);
    // The bare side angle, 0.6435; the same direction taken from DMDrive gave 2.498 in the first
    // test.
    EXPECT_NEAR(unknown.steer, Pi / 2.0f - std::acos(0.6f), 1e-5f) << "not reflected";
}

TEST_F(LandVehicleDriveTest, ObstacleCirclesAlongTheWay)
{
    const Vec3 p = own->position;
    // The way is 10 long towards +z and the vehicle's radius is 1. A circle 5 ahead with radius 2
    // leaves 5 - 2 = 3, with the vehicle's own radius not subtracted. At 13 ahead the circle
    // begins at 11, past the end. At 2.5 ahead only 0.5 is left, less than the vehicle's radius,
    // so the way is blocked.
    const struct
    {
        const char* what;
        Vec3 centre;
        f32 radius;
        bool free;
        f32 distance;
    } cases[] = {
        {"a circle ahead shortens the way", p + Vec3(0, 0, 5), 2.0f, true, 3.0f},
        {"one containing the vehicle, centre ahead, blocks", p + Vec3(0, 0, 1), 2.0f, false, 0.0f},
        {"one containing it, centre behind, does not", p + Vec3(0, 0, -1), 2.0f, true, 10.0f},
        {"one off the way", p + Vec3(5, 0, 5), 2.0f, true, 10.0f},
        {"one beyond the end", p + Vec3(0, 0, 13), 2.0f, true, 10.0f},
        {"one nearer than the vehicle's radius", p + Vec3(0, 0, 2.5f), 2.0f, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        // Leaves just this case's circle in the bot's list, so earlier ones cannot shorten the
        // way.
        bot.obstacles.clear();
        obstacle(c.centre, c.radius);
        const Vec2 vector(0.0f, 10.0f);
        Vec2 free;
        f32 distance = 0.0f;
        EXPECT_EQ(obstacleFreeDistance(&bot, own, &own->shape, &vector, &free, &distance), c.free) << c.what;
        // The distance and vector are checked only for a free way; nothing is expected of them
        // when it is blocked.
        if (c.free)
        {
            EXPECT_NEAR(distance, c.distance, 1e-5f) << c.what;
            // The free vector is the way cut to the free distance; as the way runs along z, its y
            // equals that distance.
            EXPECT_NEAR(free.y, c.distance, 1e-5f) << c.what;
        }
    }
    // With no circles left, the refusal can only come from the length, 0.5 against a radius of 1.
    bot.obstacles.clear();
    const Vec2 tooShort(0.0f, 0.5f);
    Vec2 free;
    f32 distance = 0.0f;
    EXPECT_FALSE(obstacleFreeDistance(&bot, own, &own->shape, &tooShort, &free, &distance))
        << "shorter than the vehicle's radius";
}
} // namespace landvehicledrivetest
