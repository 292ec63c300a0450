// The aircraft's plan code over a test aircraft: take-off and the airborne flag, the missing
// parts that refuse a flight, the 3-D move actions' line and target point, the move entries'
// finishing, follow throttle and direction flight, and the aim entry's directions and
// throttles against ground and airborne targets.
#include "PlaneTestSupport.h"

#include "ai/plan/BAPAimActions.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/EntryPlaneAimAt.h"
#include "ai/plan/EntryPlaneMove.h"
#include "ai/plan/PlaneFlight.h"

#include "AIBotActionPlan/BAPConLogic.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/ControlFunctions.h"
#include "AIPlanInterpreter/MouseControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace planeentriestest
{
using namespace planetest;

constexpr f32 HalfPi = 1.57079633f;

using Answer = plantest::AnswerCondition;

// What one call of an entry's execute reports. The defaults are success and not finished, so an
// expected failure or finish must have been written by the entry itself.
struct Step
{
    bool handled = false, ok = true, finished = false;
};

// Runs whole plan entries against the aircraft from PlaneFixture. Tests hand &finish to their
// Answer conditions, so flipping that one member changes the stop answer of actions already built.
class PlaneEntriesTest : public PlaneFixture
{
protected:
    // Executes one update. Every input is put back to Unset (0.7) first, so an input still at 0.7
    // afterwards counts as not written, which is how the tests tell a refused update from a flown
    // one.
    Step run(BAPInterpreterEntry& entry, BAPStatement& s)
    {
        preset();
        Step r;
        r.handled = entry.execute(&s, &bot, &r.ok, &r.finished);
        return r;
    }
    // The direction planeFly gets for a target: where the vertical demand of a level aircraft
    // shows it, as the pitch written.
    f32 pitchToward(const Vec3& target)
    {
        // Clears what an earlier call left, so the pitch returned belongs to this target alone.
        preset();
        EXPECT_TRUE(planeMoveTo(&bot, plane, target, 0.0f, 30.0f, bot.getInputs()));
        return input(io::c_PIPitch);
    }

    bool finish = false;
    plantest::StepClock clock;
};

TEST_F(PlaneEntriesTest, EntriesAreMadeByTheirRegisteredNames)
{
    const struct
    {
        const char* name;
        BAPStatementType type;
    } cases[] = {{"PlaneMoveTo", BAPSTMoveTo},
                 {"PlaneMoveToObject", BAPSTMoveToObject},
                 {"PlaneMoveToDirection", BAPSTMoveToDirection},
                 {"PlaneAimAt", BAPSTAimAt}};
    for (const auto& c : cases)
    {
        const InterpreterEntryFactory make = findInterpreterEntryFactory(c.name);
        ASSERT_NE(make, nullptr) << c.name;
        // The factory returns a raw pointer; the unique_ptr takes it over so the entry is deleted
        // even when a later check ends the test.
        std::unique_ptr<BAPInterpreterEntry> entry(make());
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->getStatementType(), c.type) << c.name;
    }
}

TEST_F(PlaneEntriesTest, FlightIsRefusedWithoutMobilePartOrControlInfo3d)
{
    const Vec3 ahead(0.0f, 100.0f, 500.0f);
    const Vec3 level(0.0f, 0.0f, 1.0f);

    // This deletes the fixture's PlaneMotion, so the motion member must not be used again until a
    // new part is filed.
    plane->drop(AiPlugInType::Mobile);
    EXPECT_FALSE(planeMoveTo(&bot, plane, ahead, 1.0f, 30.0f, bot.getInputs()));
    EXPECT_FALSE(planeAimAt(&bot, plane, &level, 1.0f, 30.0f, bot.getInputs()));
    EXPECT_TRUE(flightInputsUnset());

    // Filing hands the new part to the plane, which deletes it in its destructor, and the same
    // statement points motion at a live object again.
    plane->file(motion = new PlaneMotion(plane));
    // The unit is kept aside because the fixture's destructor releases whatever plane->unit holds;
    // leaving it null would skip that release.
    AiUnit* unit = plane->unit;
    plane->unit = nullptr;
    EXPECT_FALSE(planeMoveTo(&bot, plane, ahead, 1.0f, 30.0f, bot.getInputs())) << "no control part";
    EXPECT_TRUE(flightInputsUnset());
    plane->unit = unit;

    // The same call succeeds once both parts are back, which shows that the refusals came from the
    // missing parts and not from the target or the throttle.
    EXPECT_TRUE(planeMoveTo(&bot, plane, ahead, 1.0f, 30.0f, bot.getInputs()));
    EXPECT_EQ(input(io::c_PIThrottle), 1.0f);
}

// The table brackets the limits of the refresh: a speed of 30 is not enough at height 60 while 31
// is, and a height of 40 is not enough even at speed 50.
TEST_F(PlaneEntriesTest, TakeOffClimbsWingsLevelAndRefreshesTheFlagHighAndFast)
{
    const struct
    {
        const char* what;
        bool airborne;
        f32 height, speed;
        i32 refreshes;
    } cases[] = {
        {"rolling on the strip", false, 2.0f, 20.0f, 0},
        {"high but slow", false, 60.0f, 30.0f, 0},
        {"fast but low", false, 40.0f, 50.0f, 0},
        {"high and fast", false, 60.0f, 31.0f, 1},
        {"already airborne", true, 60.0f, 50.0f, 0},
    };
    // With the aircraft bit clear, a refresh leaves airborne false. Otherwise the first refresh of
    // the high and fast case would set the flag, and the calls after it would count none, as in
    // the already airborne case.
    plane->flags = 0; // a refresh keeps the flag as it is
    for (const auto& c : cases)
    {
        bot.airborne = c.airborne;
        bot.refreshes = 0;
        plane->position = Vec3(0.0f, c.height, 0.0f);
        motion->velocity = Vec3(0.0f, 0.0f, c.speed);
        // One target lies off to the right and the other behind, so an aircraft free to turn would
        // have to steer for both; a yaw of 0 therefore shows that turning is held back.
        for (const Vec3& target : {Vec3(300.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, -300.0f)})
        {
            preset();
            // planeAimAt is given a direction and not a point, so the offset to the target is
            // scaled to length 1.
            const Vec3 aim = (target - plane->position) * (1.0f / (target - plane->position).length());
            EXPECT_TRUE(planeMoveTo(&bot, plane, target, 0.0f, 30.0f, bot.getInputs())) << c.what;
            if (!c.airborne)
            {
                EXPECT_EQ(input(io::c_PIYaw), 0.0f) << c.what << ": no turning while taking off";
                EXPECT_LT(input(io::c_PIPitch), 0.0f) << c.what << ": nose up toward height 200";
            }
            EXPECT_TRUE(planeAimAt(&bot, plane, &aim, 1.0f, 30.0f, bot.getInputs())) << c.what;
            if (!c.airborne)
            {
                EXPECT_EQ(input(io::c_PIYaw), 0.0f) << c.what;
            }
        }
        // Two targets with one move and one aim call each make four calls per case, and each call
        // of the high and fast case refreshes once: 1 * 4 = 4.
        EXPECT_EQ(bot.refreshes, c.refreshes * 4) << c.what;
    }

    // The refresh reads the aircraft's airborne bit for the next update.
    plane->flags = AiUnitEntry::AircraftFlag;
    // The last case left the aircraft 60 high at speed 50, which meets the refresh condition, so
    // clearing the bot's flag is enough to trigger it here.
    bot.airborne = false;
    EXPECT_TRUE(planeMoveTo(&bot, plane, Vec3(0, 0, 500), 1.0f, 30.0f, bot.getInputs()));
    EXPECT_TRUE(bot.airborne);
}

// A reset counts the aircraft as parked when it is not airborne and hardly moves: 0.05 still
// zeroes the axes and 2 does not. Standing still in the air does not count, and a missing mobile
// part is treated like standing still.
TEST_F(PlaneEntriesTest, ResetOfTheAircraftZeroesTheAxesOnlyWhenParked)
{
    const struct
    {
        const char* what;
        bool airborne, mobile;
        Vec3 velocity;
        bool zeroed;
    } cases[] = {
        {"parked", false, true, {0, 0, 0.05f}, true},
        {"rolling", false, true, {0, 0, 2}, false},
        {"flying", true, true, {0, 0, 0}, false},
        {"without a mobile part", false, false, {}, true},
    };
    // The case without a mobile part has to stay last, because the loop never files a new part
    // after dropping it.
    for (const auto& c : cases)
    {
        bot.airborne = c.airborne;
        if (!c.mobile) plane->drop(AiPlugInType::Mobile);
        // The guard matters: once the part is dropped, motion points at a deleted object and must
        // not be written.
        if (c.mobile) motion->velocity = c.velocity;
        preset();
        EXPECT_TRUE(planeResetControls(&bot, plane, bot.getInputs(), true, false, false)) << c.what;
        // Unset as the expected value means that the reset left the input alone, which differs
        // from writing a zero.
        EXPECT_EQ(input(io::c_PIThrottle), c.zeroed ? 0.0f : Unset) << c.what;
        EXPECT_EQ(input(io::c_PIRoll), c.zeroed ? 0.0f : Unset) << c.what;
    }
}

TEST_F(PlaneEntriesTest, NearTargetsAreApproachedFromTheHeightKept)
{
    // 50 ahead and 90 lower: within 100 the height blends from the aircraft's 100 (above the
    // 30 kept over the ground) toward the target's, a quarter of the way at 50.
    const Vec3 lowNear(0.0f, 10.0f, 50.0f);
    // Relative to the aircraft: the blended height is 100 - 22.5 = 77.5, so the offset is (0,
    // -22.5, 50) with a length of about 54.83. That gives down = -0.410, and since a positive
    // pitch input lowers the nose, the sign is turned before shaping.
    const Vec3 blended(0.0f, 100.0f - 90.0f * 0.25f - 100.0f, 50.0f);
    const f32 down = blended.y / blended.length();
    EXPECT_NEAR(pitchToward(lowNear), shapeResponse(-down), 1e-5f);
    // Beyond 100 the target's own height counts.
    const Vec3 lowFar(0.0f, 10.0f, 150.0f);
    // The offset is (0, -90, 150) with a length of about 174.9, so the full slope of 0.514 is
    // demanded with no blending.
    const Vec3 straight = lowFar - plane->position;
    EXPECT_NEAR(pitchToward(lowFar), shapeResponse(-straight.y / straight.length()), 1e-5f);
}

TEST_F(PlaneEntriesTest, DirectionLineStartsAheadAtTheWantedHeight)
{
    // The start is 50 along the nose, of which only the horizontal part counts, at the fixed
    // height 120. The level case gives 10 + 50 * 0.6 = 40 and 20 + 50 * 0.8 = 60; a nose 30
    // degrees up shortens the step to 50 * cos 30 = 43.3, yet the direction still has length 1.
    const struct
    {
        const char* what;
        Vec3 position;
        Vec2 heading;
        f32 noseUp;
        Vec3 start, direction;
    } cases[] = {
        {"level", {10, 40, 20}, {0.6f, 0.8f}, 0.0f, {40, 120, 60}, {0.6f, 0, 0.8f}},
        {"climbing: ahead along the nose", {0, 300, 0}, {0, 1}, 30.0f, {0, 120, 50 * 0.8660254f}, {0, 0, 1}},
        {"straight up", {5, 80, 5}, {0, 1}, 90.0f, {5, 120, 5}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        plane->position = c.position;
        // At 90 degrees the f32 cosine is a tiny rest and not exactly 0. The zero direction
        // expected for that case means this rest must not be stretched to length 1.
        plane->face(c.heading.x, c.heading.y, c.noseUp);
        BAPAMoveTo3dDirection line(50.0f, 0.0f, 0.0f, nullptr, 0, 120.0f, 1);
        bool ok = true, finished = false;
        // Run without an entry, the action reports failure and ends at once, but it still takes
        // its line and clears the pending mark.
        EXPECT_FALSE(line.execute(&bot, &ok, &finished)) << c.what;
        EXPECT_FALSE(ok);
        EXPECT_TRUE(finished);
        EXPECT_FALSE(line.isInitPending());
        for (i32 i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(line.targetPoint[i], c.start[i], 1e-3f) << c.what << " start " << i;
            EXPECT_NEAR(line.direction[i], c.direction[i], 1e-5f) << c.what << " direction " << i;
        }
        // Taken once: a later turn of the aircraft leaves the line.
        plane->face(1.0f, 0.0f);
        // With nothing pending, initLine must keep the stored line although the nose now points
        // along +x.
        line.initLine(&bot);
        EXPECT_NEAR(line.direction.x, c.direction.x, 1e-5f) << c.what;
    }

    // The entry takes the line itself before its first update.
    plane->position = Vec3(0.0f, 100.0f, 0.0f);
    plane->face(0.0f, 1.0f);
    EntryPlaneMoveToDirection entry;
    BAPAMoveTo3dDirection line(50.0f, 0.0f, 0.0f, nullptr, 0, 120.0f, 1);
    run(entry, line);
    EXPECT_FALSE(line.isInitPending());
    // From z = 0 with the nose along +z, the start lies 50 ahead, so the entry must have taken the
    // line from the aircraft's present attitude.
    EXPECT_NEAR(line.targetPoint.z, 50.0f, 1e-4f);

    // A turn while the action runs keeps its line; one after it finished gives the next start
    // (the next turn-away of an attack loop) a line along the new heading.
    const struct
    {
        const char* what;
        bool finishedBefore;
        Vec3 direction, start;
    } restarts[] = {
        {"turned while flying", false, {0, 0, 1}, {0, 120, 50}},
        {"turned after finishing", true, {1, 0, 0}, {50, 120, 0}},
    };
    // Both runs use the same action, because the line and its pending mark live in the action and
    // not in the entry. If the first run finishes, the second takes a new line along +x starting
    // at (50, 120, 0); if not, the line along +z stays.
    for (const auto& c : restarts)
    {
        plane->face(0.0f, 1.0f);
        BAPAMoveTo3dDirection again(50.0f, 0.0f, 0.0f, new Answer(&finish), 0, 120.0f, 1);
        finish = c.finishedBefore;
        EXPECT_EQ(run(entry, again).finished, c.finishedBefore) << c.what;
        plane->face(1.0f, 0.0f);
        // The second run must go on flying in both cases, so that only the outcome of the first
        // decides whether the line is taken again.
        finish = false;
        run(entry, again);
        for (i32 i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(again.direction[i], c.direction[i], 1e-5f) << c.what << " direction " << i;
            EXPECT_NEAR(again.targetPoint[i], c.start[i], 1e-3f) << c.what << " start " << i;
        }
    }
}

TEST_F(PlaneEntriesTest, FollowedTargetPointIsCurrentOnlyWhenTheObjectAsksForIt)
{
    plantest::ObjectScope followed;
    followed.object->position = Vec3(1, 2, 3);
    auto* moving = new PlaneMotion(followed.object);
    moving->predicted = Vec3(7, 8, 9);
    followed.object->file(moving);

    // This flag value makes the action take its point from the mobile part's prediction, (7, 8,
    // 9). With flags 0 below, the same object yields its plain position (1, 2, 3). The flags are
    // set before the action is constructed.
    followed.object->flags = 4;
    BAPAMoveTo3dObject current(followed.handle, 50.0f, 0.0f, 30.0f, 100.0f, nullptr, 0, 1);
    EXPECT_TRUE(current.usesCurrentPosition());
    EXPECT_EQ(*current.getTargetPoint(), Vec3(7, 8, 9));

    followed.object->flags = 0;
    BAPAMoveTo3dObject plain(followed.handle, 50.0f, 0.0f, 30.0f, 100.0f, nullptr, 0, 1);
    EXPECT_EQ(*plain.getTargetPoint(), Vec3(1, 2, 3));

    BAPAMoveTo3dObject gone(NoAiHandle, 50.0f, 0.0f, 30.0f, 100.0f, nullptr, 0, 1);
    EXPECT_FALSE(gone.usesCurrentPosition()) << "an object gone at construction never extrapolates";
    // With no object ever found there is no last point to keep, so the target stays at the zero
    // vector.
    EXPECT_EQ(*gone.getTargetPoint(), Vec3());

    // A vanished object leaves the last point.
    BAPAMoveTo3dObject* left = nullptr;
    {
        // The inner scope ends the object's life while the action lives on, which is why the
        // action is allocated outside it and deleted by hand.
        plantest::ObjectScope leaving;
        leaving.object->position = Vec3(4, 5, 6);
        left = new BAPAMoveTo3dObject(leaving.handle, 50.0f, 0.0f, 30.0f, 100.0f, nullptr, 0, 1);
        // Asked while the object still exists, so that the action holds (4, 5, 6) when the handle
        // goes dead.
        left->getTargetPoint();
    }
    EXPECT_EQ(*left->getTargetPoint(), Vec3(4, 5, 6));
    delete left;
}

// Finishing and flying are independent: an update whose stop condition holds still writes the
// inputs, so the aircraft is not left without control for a frame. A failed update writes none of
// them and reports itself finished.
TEST_F(PlaneEntriesTest, MoveEntriesFlyInTheUpdateTheyFinishAndFailWithoutAircraftOrParts)
{
    clock.frameTime = 0.05f;
    plantest::ObjectScope followed;
    followed.object->position = Vec3(0, 100, 900);
    EntryPlaneMoveTo moveTo;
    EntryPlaneMoveToObject moveToObject;
    EntryPlaneMoveToDirection moveToDirection;
    const Vec3 w(0, 150, 800);
    BAPAMoveTo3d point(&bot, w, w, 40.0f, 40.0f, new Answer(&finish), 0, 30.0f, 1);
    BAPAMoveTo3dObject object(followed.handle, 50.0f, 0.0f, 30.0f, 30.0f, new Answer(&finish), 0, 1);
    BAPAMoveTo3dDirection line(50.0f, 0.0f, 0.0f, new Answer(&finish), 0, 100.0f, 1);
    const struct
    {
        BAPInterpreterEntry* entry;
        BAPStatement* move;
    } moves[] = {{&moveTo, &point}, {&moveToObject, &object}, {&moveToDirection, &line}};

    for (const auto& m : moves)
    {
        // The unfinished update comes first and the finishing one second, on the same action, so
        // both outcomes are seen without building it anew.
        for (bool holds : {false, true})
        {
            finish = holds;
            const Step s = run(*m.entry, *m.move);
            EXPECT_TRUE(s.handled);
            EXPECT_TRUE(s.ok) << "type " << m.move->getType();
            EXPECT_EQ(s.finished, holds) << "type " << m.move->getType();
            EXPECT_EQ(input(io::c_PIThrottle), 1.0f) << "type " << m.move->getType() << ": still flying";
            EXPECT_NE(input(io::c_PIPitch), Unset) << "type " << m.move->getType();
        }
    }
    // After its updates the move keeps the height and nose direction the aircraft had, here the
    // fixture's height 100 and heading +z.
    EXPECT_EQ(point.lastHeight, 100.0f);
    EXPECT_EQ(point.lastForward, Vec3(0, 0, 1));

    // With the stop condition false, a finished result below can only come from the failure.
    finish = false;
    const AiHandle own = bot.vehicle;
    for (const char* what : {"no aircraft", "no mobile part"})
    {
        if (std::string(what) == "no aircraft")
            bot.vehicle = NoAiHandle;
        else
        {
            // The handle is put back before the part is dropped, so the second round fails for the
            // missing part alone.
            bot.vehicle = own;
            plane->drop(AiPlugInType::Mobile);
        }
        for (const auto& m : moves)
        {
            const Step s = run(*m.entry, *m.move);
            EXPECT_TRUE(s.handled) << what;
            EXPECT_FALSE(s.ok) << what << ", type " << m.move->getType();
            EXPECT_TRUE(s.finished) << what << ", type " << m.move->getType();
            EXPECT_TRUE(flightInputsUnset()) << what << ", type " << m.move->getType();
        }
    }

    // The aircraft is made whole again, which leaves the vanished object as the only reason for
    // the next failure.
    plane->file(motion = new PlaneMotion(plane));
    BAPAMoveTo3dObject lost(NoAiHandle, 50.0f, 0.0f, 30.0f, 30.0f, nullptr, 0, 1);
    const Step s = run(moveToObject, lost);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.finished) << "a vanished object ends the follow";
}

// The speed to match is the leader's own speed up to the follow distance, and beyond it grows with
// distance / follow distance: at 75 of 50 it is 30 * 1.5 = 45, at 100 it is 60. From 101 on, past
// twice the distance, the throttle goes to full, as it does for an object that is not an aircraft.
TEST_F(PlaneEntriesTest, FollowThrottleMatchesTheSpeedOfAFollowedAircraft)
{
    clock.frameTime = 0.05f;
    plantest::ObjectScope followed;
    auto* leader = new PlaneMotion(followed.object);
    leader->velocity = Vec3(0, 0, 30);
    followed.object->file(leader);
    motion->velocity = Vec3(0, 0, 40);
    const f32 f = 50.0f;
    const struct
    {
        const char* what;
        u32 types;
        f32 distance;
        bool adjusted; // else full throttle
        f32 speedToMatch;
    } cases[] = {
        {"an aircraft within the follow distance", 1u << ITAir, 40.0f, true, 30.0f},
        {"an aircraft at 1.5 follow distances: faster by the distance", 1u << ITAir, 75.0f, true, 30.0f * 1.5f},
        {"an aircraft at twice the follow distance", 1u << ITAir, 100.0f, true, 30.0f * 2.0f},
        {"an aircraft farther than twice it", 1u << ITAir, 101.0f, false, 0.0f},
        {"a ground object near by", 0u, 40.0f, false, 0.0f},
    };
    EntryPlaneMoveToObject entry;
    for (const auto& c : cases)
    {
        followed.object->informationTypes = c.types;
        followed.object->position = plane->position + Vec3(0, 0, c.distance);
        BAPAMoveTo3dObject move(followed.handle, f, 0.0f, 20.0f, 30.0f, nullptr, 0, 1);
        // A previous speed of 38 against the present 40 gives the controller a known change over
        // the 0.05 frame, so its result can be computed again below.
        move.lastOwnSpeed = 38.0f;
        preset();
        // The adjustment starts from the throttle already set. That is why execute is called
        // directly here: run() would preset the input to 0.7 again.
        bot.getInputs().values[io::c_PIThrottle] = 0.4f;
        bool ok = true, finished = false;
        entry.execute(&move, &bot, &ok, &finished);
        f32 expected = 1.0f;
        if (c.adjusted)
        {
            // Repeats the controller step from the same starting throttle, with the speed to match
            // as the goal, 40 as the present speed and 38 as the previous one.
            expected = 0.4f;
            ControlFunctions::adjustControlToValue(0.05f, &expected, c.speedToMatch, 40.0f, 38.0f, -1.0f, 1.0f, 1.0f);
            expected = std::max(expected, 0.0f); // the plane control's least throttle is its clearance ratio, 0
        }
        EXPECT_NEAR(input(io::c_PIThrottle), expected, 1e-6f) << c.what;
        // The action records the own speed for an aircraft even when it is too far away to be
        // matched, so the next update has a valid previous value. For a ground object it stays at
        // 38.
        EXPECT_EQ(move.lastOwnSpeed, c.types ? 40.0f : 38.0f) << c.what;
    }

    // Without a mobile part the followed aircraft is taken at the action's default speed.
    AiPlugInComponent*& leaderSlot = followed.object->components[size_t(componentSlot(AiPlugInType::Mobile))];
    delete leaderSlot;
    // The slot is cleared together with the delete, so that no later lookup finds the dead part.
    leaderSlot = nullptr;
    followed.object->informationTypes = 1u << ITAir;
    followed.object->position = plane->position + Vec3(0, 0, 40);
    BAPAMoveTo3dObject move(followed.handle, f, 0.0f, 20.0f, 30.0f, nullptr, 0, 1);
    preset();
    bot.getInputs().values[io::c_PIThrottle] = 0.4f;
    bool ok = true, finished = false;
    entry.execute(&move, &bot, &ok, &finished);
    f32 expected = 0.4f;
    // The goal is now the action's own 20, and the previous speed is 0 because this action is new
    // and has not recorded one.
    ControlFunctions::adjustControlToValue(0.05f, &expected, 20.0f, 40.0f, 0.0f, -1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(input(io::c_PIThrottle), std::max(expected, 0.0f), 1e-6f);
}

TEST_F(PlaneEntriesTest, DirectionEntryClimbsOutWhenLowAndStaysFiniteEverywhere)
{
    clock.frameTime = 0.05f;
    EntryPlaneMoveToDirection entry;

    // 20 above the ground with 100 wanted: the line is ignored, wings level, nose up 25 degrees.
    plane->position = Vec3(0, 20, 0);
    plane->face(0.0f, 1.0f);
    const f32 rollDegrees = 20.0f;
    const f32 r = rollDegrees * DegToRad;
    const Vec3 side = plane->axes[0].xyz(), up = plane->axes[1].xyz();
    // Rolls the axes about the nose by 20 degrees. The nose itself stays level along +z, so the
    // yaw and pitch demands do not come from a changed heading.
    plane->axes[0] = Vec4(side * std::cos(r) + up * std::sin(r), 0.0f);
    plane->axes[1] = Vec4(up * std::cos(r) - side * std::sin(r), 0.0f);
    BAPAMoveTo3dDirection line(50.0f, 0.0f, 0.0f, nullptr, 0, 100.0f, 1);
    // The line must be taken before its fields are overwritten; were it still pending, the entry
    // would take it itself and replace the values set here.
    line.initLine(&bot);
    line.direction = Vec3(1, 0, 0); // a line to the right
    line.lastForward = Vec3(0, 0, 1);
    const Step s = run(entry, line);
    EXPECT_TRUE(s.ok);
    EXPECT_FALSE(s.finished);
    EXPECT_EQ(line.measuredClearance, 20.0f);
    // The side axis now has a height part of sin 20 = 0.342, and HalfPi - acos(0.342) gives back
    // the roll of 20 degrees, about 0.349 rad.
    const f32 rho = HalfPi - std::acos(std::sin(r));
    f32 yaw = Unset, pitch = Unset, roll = Unset;
    // The errors are 0 for yaw although the line points to the right, which shows that the line is
    // ignored while climbing out. All three inputs start from Unset, as run() leaves them.
    ControlFunctions::adjustControlToAngle(0.05f, &yaw, 0.0f, 0.0f, 1.0f, 1.0f, 1.5f);
    // The climb of 25 degrees is divided by 1.0001 - 0.342 = 0.658, so a rolled aircraft asks for
    // about 38 degrees. The 1.0001 keeps the divisor above zero even at a roll of 90 degrees.
    ControlFunctions::adjustControlToAngle(0.05f, &pitch, (0.0f - 25.0f * DegToRad) / (1.0001f - std::sin(rho)),
                                           0.0f, -1.0f, 1.0f, 1.5f);
    ControlFunctions::adjustControlToAngle(0.05f, &roll, rho, 0.0f, -0.5f, 1.0f, 1.5f);
    EXPECT_NEAR(input(io::c_PIYaw), yaw, 1e-5f) << "yaw error 0";
    EXPECT_NEAR(input(io::c_PIPitch), pitch, 1e-5f) << "nose toward 25 degrees up";
    EXPECT_NEAR(input(io::c_PIRoll), roll, 1e-5f) << "wings toward level";
    EXPECT_EQ(input(io::c_PIThrottle), 1.0f);

    // Degenerate cases: at the world origin on the line's own circle, heading straight up, a
    // line without direction.
    const struct
    {
        const char* what;
        Vec3 position;
        f32 noseUp;
        Vec3 start, direction;
        // The approach mode expected after the update, or -1 where the case checks only that the
        // inputs are finite.
        i32 mode;
    } cases[] = {
        {"circles coincide at the origin", {0, 0, 0}, 0.0f, {0, 0, 0}, {0, 0, 1}, 2},
        {"circles coincide above the start", {0, 300, 0}, 0.0f, {0, 300, 0}, {0, 0, 1}, 2},
        {"heading straight up", {0, 300, 0}, 90.0f, {0, 300, 500}, {0, 0, 1}, -1},
        {"a line without direction", {0, 300, 0}, 0.0f, {0, 300, 500}, {0, 0, 0}, -1},
    };
    for (const auto& c : cases)
    {
        plane->position = c.position;
        // Keeps the aircraft 200 above the ground in every case, over the 100 wanted, so the
        // climb-out does not take over and hide the degenerate line.
        plane->ground = c.position.y - 200.0f;
        plane->face(0.0f, 1.0f, c.noseUp);
        motion->velocity = Vec3(0, 0, 40);
        BAPAMoveTo3dDirection move(50.0f, 0.0f, 0.0f, nullptr, 0, 100.0f, 1);
        move.initLine(&bot);
        move.targetPoint = c.start;
        move.direction = c.direction;
        const Step step = run(entry, move);
        EXPECT_TRUE(step.ok) << c.what;
        // A division by a zero length or distance would show up here as an infinite or NaN input.
        EXPECT_TRUE(flightInputsFinite()) << c.what;
        if (c.mode >= 0)
        {
            EXPECT_EQ(move.approachMode, c.mode) << c.what;
        }
    }
}

// Ground targets are flown at half throttle and airborne ones at full. Without a firing solution,
// a ground target is approached level and an airborne one directly; if the remaining vector is
// shorter than 1, the aircraft keeps its own heading.
TEST_F(PlaneEntriesTest, AimEntryDirectionsAndThrottleByTarget)
{
    plantest::ObjectScope target;
    gun.weaponTemplate.exitVelocity = 400.0f;
    gun.weaponTemplate.gravityModifier = 1.0f;
    gun.weapon.aimTransform = plane->getTransform();
    EntryPlaneAimAt entry;
    const Vec3 levelForward(0, 0, 1);
    const struct
    {
        const char* what;
        bool airborne, indirect;
        f32 exitVelocity;
        Vec3 at;
        // Examples for the heading rule: the offset to (0.5, 0, 0.5) has a horizontal length of
        // 0.71, and the one to (0.5, 100.5, 0) from height 100 has a full length of 0.71. Both are
        // below 1, so the own heading is kept.
        f32 throttle;
        bool level; // else toward the target
        bool ownHeading;
    } cases[] = {
        {"a ground target in reach", false, false, 400.0f, {0, 0, 300}, 0.5f, false, false},
        {"a ground target out of reach", false, false, 1.0f, {300, 0, 300}, 0.5f, true, false},
        {"an indirect weapon against a ground target", false, true, 400.0f, {0, 0, 300}, 0.5f, true, false},
        {"a ground target straight below, indirect", false, true, 400.0f, {0, 0, 0}, 0.5f, true, true},
        {"out of reach, right below", false, false, 1.0f, {0.5f, 0, 0.5f}, 0.5f, true, true},
        {"an airborne target in reach", true, false, 400.0f, {0, 150, 300}, 1.0f, false, false},
        {"an airborne target out of reach", true, false, 1.0f, {300, 200, 300}, 1.0f, false, false},
        {"an airborne target within 1, out of reach", true, false, 1.0f, {0.5f, 100.5f, 0}, 1.0f, true, true},
    };
    for (const auto& c : cases)
    {
        target.object->position = c.at;
        // The aircraft bit of the target's flags alone decides whether the case is an airborne
        // one.
        target.object->flags = c.airborne ? AiUnitEntry::AircraftFlag : 0u;
        gun.weaponTemplate.exitVelocity = c.exitVelocity;
        gun.weaponTemplate.indirect = c.indirect;
        BAPAAimAt3dObject aim(&bot, target.handle, Vec3(), new Answer(&finish), 0, 1, 30.0f, 0.0f);
        // A fresh plane each time: what planeAimAt gets shows in the demands of planeFly.
        preset();
        bool ok = true, finished = false;
        EXPECT_TRUE(entry.execute(&aim, &bot, &ok, &finished)) << c.what;
        EXPECT_TRUE(ok) << c.what;
        EXPECT_FALSE(finished) << c.what;
        EXPECT_EQ(input(io::c_PIThrottle), c.throttle) << c.what;

        Vec3 expected = c.at - plane->position;
        // The order matters: the height is removed before normalizing, since flattening afterwards
        // would leave a vector shorter than 1, and the own heading replaces whatever is left.
        if (c.level) expected.y = 0.0f;
        if (c.ownHeading) expected = levelForward;
        normalizeLookDirection(expected);
        io::PlayerInputSnapshot flown;
        // The reference flight needs the same mapped inputs as the bot for its values to be
        // comparable with what the entry wrote.
        flown.mappedMask = bot.getInputs().mappedMask;
        PlaneControlSettings settings;
        ASSERT_TRUE(planeControlOf(plane, &settings));
        const Mat4 m = plane->getTransform();
        // Flies the expected direction with the aircraft's own settings, so the comparison covers
        // the direction chosen by the entry and not the control law itself.
        planeFly(&expected, flown, &m, 0.0f, 30.0f, false, Vec3(), settings, c.throttle, 40.0f, true);
        // A solution found aims a little above the target against the fall of the shot.
        const f32 tolerance = c.exitVelocity > 1.0f && !c.level ? 0.05f : 1e-5f;
        for (io::PlayerInputId id : {io::c_PIPitch, io::c_PIRoll, io::c_PIYaw})
            EXPECT_NEAR(input(id), flown.values[id], tolerance) << c.what << " input " << i32(id);
    }
}

// A condition that already holds ends the aim but not that frame's flight. Any missing part, in
// contrast, ends it as failed with the inputs untouched.
TEST_F(PlaneEntriesTest, AimEntryFinishesFlyingAndFailsWithoutItsParts)
{
    plantest::ObjectScope target;
    target.object->position = Vec3(0, 0, 300);
    gun.weaponTemplate.exitVelocity = 400.0f;
    EntryPlaneAimAt entry;
    finish = true;
    BAPAAimAt3dObject aim(&bot, target.handle, Vec3(), new Answer(&finish), 0, 1, 30.0f, 0.0f);
    Step s = run(entry, aim);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.finished) << "a stop condition true at once";
    EXPECT_EQ(input(io::c_PIThrottle), 0.5f) << "and that frame still flies";

    // From here on a finished result must come from the failure and not from the stop condition.
    finish = false;
    const struct
    {
        const char* what;
        // Each pair takes away one thing and puts it back. The armament is only unhooked from its
        // slot, because the same object is filed again, while drop deletes the mobile part and its
        // restore must create a new one.
        std::function<void()> remove, restore;
    } cases[] = {
        {"no current weapon", [&] { armament->selected = -1; }, [&] { armament->selected = 0; }},
        {"an empty slot", [&] { armament->weapons[0] = nullptr; }, [&] { armament->weapons[0] = &gun.weapon; }},
        {"no armament", [&] { plane->components[size_t(componentSlot(AiPlugInType::Armament))] = nullptr; },
         [&] { plane->file(armament); }},
        {"no mobile part", [&] { plane->drop(AiPlugInType::Mobile); },
         [&] { plane->file(motion = new PlaneMotion(plane)); }},
        {"no aircraft", [&] { bot.vehicle = NoAiHandle; }, [&] { bot.vehicle = planeHandle; }},
    };
    for (const auto& c : cases)
    {
        c.remove();
        s = run(entry, aim);
        EXPECT_TRUE(s.handled) << c.what;
        EXPECT_FALSE(s.ok) << c.what;
        EXPECT_TRUE(s.finished) << c.what;
        EXPECT_TRUE(flightInputsUnset()) << c.what;
        // Without this the next case would start with two parts missing and could fail for the
        // wrong reason.
        c.restore();
    }

    // The aircraft is complete again, so the dead handle and the zero target vector are what leave
    // the entry without a direction to fly.
    BAPAAimAt3dObject lost(&bot, NoAiHandle, Vec3(), nullptr, 0, 1, 30.0f, 0.0f);
    s = run(entry, lost);
    EXPECT_FALSE(s.ok) << "no solution and no target vector";
    EXPECT_TRUE(s.finished);
    EXPECT_TRUE(flightInputsUnset());
}
} // namespace planeentriestest
