// The tank's and the car's move and reset entries over a test vehicle: driving toward the
// waypoint, passing waypoints and finishing on the last, the full-lock angle each passes, the
// heading and speed the tank's move remembers, the object moves that never finish by arrival,
// the failures, and the direction entries that cannot run for ever.
#include "MoveTestSupport.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "ai/AITemplate.h"
#include "ai/AiHelpers.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/plan/EntryResetControls.h"
#include "ai/plan/EntryVehicleMove.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vehiclemoveentriestest
{
using namespace movetest;

using Flag = plantest::AnswerCondition;

// The fixture adds the tank's and the car's entries to a driven test vehicle and builds the moves
// they run. The inputs are preset before a run, so an input that still equals Unset afterwards was
// not written, while 0 means it was released. Several tests lean on this difference.
class VehicleMoveEntriesTest : public DrivenVehicleFixture
{
protected:
    VehicleMoveEntriesTest()
    {
        fillSigmoidCurve();
        // The point-move test sets the velocity back to 1 along +z after changing it. The
        // full-lock test replaces both values, because it needs a faster vehicle.
        own->motion.maxSpeed = 4.0f;
        own->motion.velocity = {0.0f, 0.0f, 1.0f};
    }
    using Step = EntryStep;
    // ok and finished are the values the two flags start with. A test that expects both true
    // passes false for both, so that the result must come from the entry.
    Step run(BAPInterpreterEntry& entry, BAPStatement* move, bool ok = true, bool finished = false)
    {
        preset();
        return runEntry(entry, move, &bot, ok, finished);
    }
    // A finish condition that holds ends the move, ok, before any input is written.
    void expectEndsByItsCondition(BAPInterpreterEntry& entry, BAPStatement* move)
    {
        // The move's condition holds a pointer to this field, so setting it reaches a move that is
        // already built. It has to go back to false at the end, because the point-move test goes
        // on running the same move.
        finish = true;
        const Step done = run(entry, move);
        EXPECT_TRUE(done.ok);
        EXPECT_TRUE(done.finished);
        EXPECT_TRUE(untouched());
        finish = false;
    }
    // The caller owns the result and hands it to deleteStatement. The tests set bot.route
    // themselves, so the first waypoint can differ from the move's own target at (120, 100).
    BAPAMoveToFinding* pointMove()
    {
        return new BAPAMoveToFinding(&bot, Vec3(120, 0, 100), 0, 0, new Flag(&finish), 0, 1, true, 0.0f);
    }
    // A move straight to (120, 100); only this kind of move can be fast.
    BAPAMoveToDirect* directMove(bool fast)
    {
        return new BAPAMoveToDirect(&bot, Vec3(120, 0, 100), 0, 0, new Flag(&finish), 0, 1, fast);
    }
    // The move refers to its target by handle, so a test can release the object while the move
    // lives on.
    BAPAMoveToObjectFinding* objectMove(AiHandle target)
    {
        return new BAPAMoveToObjectFinding(&bot, target, 3.0f, 0, 0, new Flag(&finish), 0, 1, true, nullptr,
                                           1.0f);
    }

    EntryTankMoveTo tankMoveTo;
    EntryTankMoveToObject tankMoveToObject;
    EntryTankMoveToDirection tankMoveToDirection;
    EntryCarMoveTo carMoveTo;
    EntryCarMoveToObject carMoveToObject;
    EntryCarMoveToDirection carMoveToDirection;
    // The conditions of the moves made here point to this one flag. It belongs to the fixture so
    // that it outlives them.
    bool finish = false;
};

// One move per entry is carried through all the stages, so each stage has to put back what it
// changed on the vehicle and the bot before the next stage or the next entry.
TEST_F(VehicleMoveEntriesTest, APointMoveDrivesPassesWaypointsAndFinishesOnTheLast)
{
    for (BAPInterpreterEntry* entry : std::initializer_list<BAPInterpreterEntry*>{&tankMoveTo, &carMoveTo})
    {
        const bool tank = entry == &tankMoveTo;
        bot.route = {MapPos{110, 0, 100}, MapPos{120, 0, 100}};
        BAPAMoveToFinding* move = pointMove();
        // The arrival radius is 0.5 and the test for it is strict: at z = 99.5 the first waypoint
        // is exactly 0.5 away and the vehicle drives on, at 99.6 it is 0.4 away and counts as
        // reached. In the last row the vehicle is 0.2 from (120, 100), the only waypoint left.
        const struct
        {
            const char* what;
            Vec3 position;
            size_t waypointsLeft;
            bool finished;
            f32 throttle;
        } cases[] = {
            {"drives toward the waypoint ahead", {110.0f, 0.0f, 90.0f}, 2, false, 1.0f},
            {"exactly at the arrival radius it keeps driving", {110.0f, 0.0f, 99.5f}, 2, false, 1.0f},
            {"within it an intermediate waypoint is passed", {110.0f, 0.0f, 99.6f}, 2, false, 0.0f},
            {"within the last one: finished", {119.8f, 0.0f, 100.0f}, 1, true, 0.0f},
        };
        for (const auto& c : cases)
        {
            own->position = c.position;
            // Waypoints are dropped only while the route is longer than the row asks for, so the
            // row gets its length whether or not the run before has already shortened the route.
            while (bot.route.size() > c.waypointsLeft)
                bot.route.pop_front();
            const Step s = run(*entry, move);
            EXPECT_TRUE(s.handled) << c.what;
            EXPECT_TRUE(s.ok) << c.what;
            EXPECT_EQ(s.finished, c.finished) << c.what;
            EXPECT_NEAR(input(io::c_PIThrottle), c.throttle, 1e-6f) << c.what;
            EXPECT_EQ(input(io::c_PIYaw), 0.0f) << c.what << ": straight ahead or released";
            // A throttle of 0 marks the rows that arrive. On arrival pitch and roll are released
            // along with the drive inputs; while driving they are left unwritten.
            const bool arrived = c.throttle == 0.0f;
            for (io::PlayerInputId id : {io::c_PIPitch, io::c_PIRoll})
                EXPECT_EQ(input(id), arrived ? 0.0f : Unset) << c.what;
            EXPECT_EQ(input(io::c_PIMouseLookX), Unset) << c.what;
            EXPECT_EQ(input(io::c_PIFire), Unset) << c.what;
        }

        // The tank's move remembers the heading and speed it drove with; the car's leaves them.
        bot.route = {MapPos{110, 0, 100}};
        own->position = {110.0f, 0.0f, 90.0f};
        own->motion.velocity = {0.0f, 0.0f, 1.5f};
        // The seeds differ from what the vehicle is doing, heading (0, 1) at speed 1.5, so a move
        // that stores its state can be told from one that leaves the fields alone.
        move->lastHeading = Vec2(1.0f, 0.0f);
        move->lastSpeed = -3.0f;
        run(*entry, move);
        EXPECT_EQ(move->lastHeading, tank ? Vec2(0.0f, 1.0f) : Vec2(1.0f, 0.0f));
        EXPECT_FLOAT_EQ(move->lastSpeed, tank ? 1.5f : -3.0f);
        // The second pass of the loop uses the same vehicle and expects the fixture's speed.
        own->motion.velocity = {0.0f, 0.0f, 1.0f};

        // The vehicle is still 10 m short of its only waypoint, so the finish can come from the
        // condition alone and not from arrival.
        expectEndsByItsCondition(*entry, move);

        // Standing on the waypoint with an arrival radius of 0: no direction, no NaN input.
        bot.route = {MapPos{110, 0, 100}};
        own->position = {110.0f, 0.0f, 100.0f};
        // With a radius of 0 a distance of 0 is not inside it, so the move does not arrive and has
        // to steer along a vector of length zero.
        bot.waypointRadius = 0.0f;
        const Step onIt = run(*entry, move);
        EXPECT_FALSE(onIt.finished);
        EXPECT_TRUE(std::isfinite(input(io::c_PIYaw)) && std::isfinite(input(io::c_PIThrottle)));
        // Without this check an input that was never written could pass the test for finite
        // values.
        EXPECT_NE(input(io::c_PIThrottle), Unset);
        bot.waypointRadius = 0.5f;

        // No route: failed.
        bot.route.clear();
        // A failure also reports finished, so a caller sees the move end rather than run on with
        // no route.
        const Step lost = run(*entry, move);
        EXPECT_FALSE(lost.ok);
        EXPECT_TRUE(lost.finished);
        deleteStatement(move);
    }
}

// Each row meets the same geometry, the object moves included, since their target stands on the
// waypoint. Only the angle at which a move goes to full lock can change the result.
TEST_F(VehicleMoveEntriesTest, TheFullLockAngleEachMovePasses)
{
    // The waypoint lies 45 degrees to the right; the vehicle rolls at 3, above the crawl
    // speed: at full lock it lets go of the throttle, driven proportionally it accelerates.
    addView({120.0f, 0.0f, 100.0f});
    const AiHandle target = lastHandle;
    own->position = {110.0f, 0.0f, 90.0f};
    own->motion.velocity = {0.0f, 0.0f, 3.0f};
    own->motion.maxSpeed = 10.0f;
    bot.route = {MapPos{120, 0, 100}};
    const struct
    {
        const char* what;
        BAPInterpreterEntry& entry;
        BAPAMoveToBase* move;
        // The offset of (10, 10) is 45 degrees, or 0.785398 rad. Below a lock angle of 60 the turn
        // equals that angle; above a lock angle of 30 it is 1 and the throttle drops to 0. The
        // fast flag widens the angle for the tank but not for the car.
        f32 turn, throttle;
    } cases[] = {
        {"tank, fast move: locks at 60", tankMoveTo, directMove(true), 0.785398f, 1.0f},
        {"tank, move: locks at 30", tankMoveTo, directMove(false), 1.0f, 0.0f},
        {"tank, routed move: locks at 30", tankMoveTo, pointMove(), 1.0f, 0.0f},
        {"tank, object move: locks at 30", tankMoveToObject, objectMove(target), 1.0f, 0.0f},
        {"car, fast move: locks at 30", carMoveTo, directMove(true), 1.0f, 0.0f},
        {"car, object move: locks at 30", carMoveToObject, objectMove(target), 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        bot.route = {MapPos{120, 0, 100}};
        const Step s = run(c.entry, c.move);
        EXPECT_TRUE(s.ok) << c.what;
        EXPECT_FALSE(s.finished) << c.what;
        EXPECT_EQ(input(io::c_PIThrottle), c.throttle) << c.what;
        EXPECT_NEAR(input(io::c_PIYaw), c.turn, 1e-5f) << c.what;
        deleteStatement(c.move);
    }
}

// The vehicle stands 0.2 from its last waypoint, inside the 0.5 radius where a point move would
// finish, and 3.2 from the object. The object move holds the throttle and the turn at 0 instead
// and stays unfinished.
TEST_F(VehicleMoveEntriesTest, AnObjectMoveNeverFinishesByArrivalAndFailsOnceTheObjectIsGone)
{
    for (BAPInterpreterEntry* entry :
         std::initializer_list<BAPInterpreterEntry*>{&tankMoveToObject, &carMoveToObject})
    {
        addView({110.0f, 0.0f, 103.0f});
        const AiHandle target = lastHandle;
        bot.route = {MapPos{110, 0, 100}};
        BAPAMoveToObjectFinding* move = objectMove(target);
        own->position = {110.0f, 0.0f, 99.8f};
        // Several updates show that the move keeps waiting, not just that it skips the finish
        // once.
        for (int update = 0; update < 3; ++update)
        {
            const Step s = run(*entry, move);
            EXPECT_TRUE(s.ok);
            EXPECT_FALSE(s.finished) << "on its last waypoint, near the object";
            EXPECT_EQ(input(io::c_PIThrottle), 0.0f);
            EXPECT_EQ(input(io::c_PIYaw), 0.0f);
        }
        expectEndsByItsCondition(*entry, move);

        // The move still holds the released handle, so its next run has to notice that the object
        // is gone, and it fails before writing an input.
        aiHandleTable()->release(target);
        handles.pop_back();
        const Step gone = run(*entry, move);
        EXPECT_FALSE(gone.ok) << "the object is gone";
        EXPECT_TRUE(gone.finished);
        EXPECT_TRUE(untouched());
        deleteStatement(move);
    }
}

// Each of the four moves meets each of the four faults. The moves are reused from fault to fault,
// so they are deleted only after the loops.
TEST_F(VehicleMoveEntriesTest, AMissingVehicleOrPartFailsTheMove)
{
    addView({110.0f, 0.0f, 103.0f});
    const AiHandle target = lastHandle;
    // Saved before the faults run, because the first one overwrites the bot's handle.
    const AiHandle vehicle = bot.vehicle;
    const struct
    {
        const char* what;
        std::function<void()> breakIt;
    } faults[] = {
        {"no vehicle", [&] { bot.vehicle = NoAiHandle; }},
        {"no movement part", [&] { own->hasMotion = false; }},
        {"no shape part", [&] { own->hasShape = false; }},
        {"no control part", [&] { own->unit = nullptr; }},
    };
    const struct
    {
        const char* what;
        BAPInterpreterEntry& entry;
        BAPAMoveToBase* move;
    } moves[] = {
        {"tank move", tankMoveTo, pointMove()},
        {"tank object move", tankMoveToObject, objectMove(target)},
        {"car move", carMoveTo, pointMove()},
        {"car object move", carMoveToObject, objectMove(target)},
    };
    for (const auto& m : moves)
        for (const auto& f : faults)
        {
            // A valid route rules out the empty route as the cause of the failure.
            bot.route = {MapPos{120, 0, 100}};
            f.breakIt();
            const Step s = run(m.entry, m.move);
            EXPECT_TRUE(s.handled) << m.what << ", " << f.what;
            EXPECT_FALSE(s.ok) << m.what << ", " << f.what;
            EXPECT_TRUE(s.finished) << m.what << ", " << f.what;
            EXPECT_TRUE(untouched()) << m.what << ", " << f.what;
            // The faults change the shared fixture, so everything they can break is put back
            // before the next one; otherwise two faults would overlap.
            bot.vehicle = vehicle;
            own->hasMotion = own->hasShape = true;
            own->unit = unit;
        }
    for (const auto& m : moves)
        deleteStatement(m.move);
}

TEST_F(VehicleMoveEntriesTest, TheDirectionEntriesEndByTheirConditionOrFail)
{
    // This statement lives on the stack and serves both entries, so it is not passed to
    // deleteStatement.
    DirectionStatement direction(&finish, Vec2(120.0f, 100.0f));
    for (BAPInterpreterEntry* entry :
         std::initializer_list<BAPInterpreterEntry*>{&tankMoveToDirection, &carMoveToDirection})
    {
        bot.route = {MapPos{120, 0, 100}};
        const Step running = run(*entry, &direction);
        EXPECT_TRUE(running.handled);
        EXPECT_FALSE(running.ok) << "no ground direction action to follow";
        EXPECT_TRUE(running.finished) << "it never runs for ever";
        EXPECT_TRUE(untouched());
        // The same statement that has just failed ends with ok once its condition holds, so the
        // entry has to check the condition before it gives up.
        expectEndsByItsCondition(*entry, &direction);
    }
}

TEST_F(VehicleMoveEntriesTest, TheResetEntriesReleaseGroupsOrOneInput)
{
    EntryTankResetControls tankReset;
    EntryCarResetControls carReset;
    for (BAPInterpreterEntry* entry : std::initializer_list<BAPInterpreterEntry*>{&tankReset, &carReset})
    {
        // With no group selected the reset writes nothing, yet it still succeeds and finishes at
        // once.
        BAPAResetControls nothing(false, false, false, 1);
        Step s = run(*entry, &nothing, false, false);
        EXPECT_TRUE(s.ok && s.finished);
        EXPECT_TRUE(untouched());

        // The first flag releases the throttle and the yaw; the mouse look belongs to another
        // group and keeps its preset value.
        BAPAResetControls axes(true, false, false, 1);
        s = run(*entry, &axes, false, false);
        EXPECT_TRUE(s.ok && s.finished);
        EXPECT_EQ(input(io::c_PIThrottle), 0.0f);
        EXPECT_EQ(input(io::c_PIYaw), 0.0f);
        EXPECT_EQ(input(io::c_PIMouseLookX), Unset);

        // This constructor names a single input, so the alternate fire next to it must stay
        // unwritten.
        BAPAResetControls fire(io::c_PIFire, 1);
        s = run(*entry, &fire, false, false);
        EXPECT_TRUE(s.ok && s.finished);
        EXPECT_EQ(input(io::c_PIFire), 0.0f);
        EXPECT_EQ(input(io::c_PIAltFire), Unset);
    }
}

TEST_F(VehicleMoveEntriesTest, TheEntriesAreRegisteredUnderTheirNames)
{
    for (const char* name : {"TankMoveTo", "TankMoveToObject", "TankMoveToDirection", "TankResetControls",
                             "CarMoveTo", "CarMoveToObject", "CarMoveToDirection", "CarResetControls"})
    {
        auto factory = findInterpreterEntryFactory(name);
        // The assertion stops the test before an empty factory is called in the next step. The
        // entry a factory returns belongs to the caller.
        ASSERT_TRUE(factory) << name;
        std::unique_ptr<BAPInterpreterEntry> entry(factory());
        ASSERT_NE(entry, nullptr) << name;
    }
}
} // namespace vehiclemoveentriestest
