// The soldiers' move entries over test objects: finishing, failing, waypoints passed and the
// last one reached, turning in place, the object move that never arrives, the direction entry's
// look and throttle, and a statement of another class bound to an entry.
#include "MoveTestSupport.h"

#include "AIPlanInterpreter/InfanteryControl.h"
#include "ai/plan/EntryInfantryMove.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace infantrymoveentriestest
{
using namespace movetest;

// Written to every input before a run, so an input the entry left alone can be told from one it
// set to 0. The tests expect throttles of 0, 0.5 and 1, so 0.7 can't pass for a result.
constexpr f32 Unset = 0.7f;
constexpr f32 DegToRad = 3.14159265f / 180.0f;

using Answer = plantest::AnswerCondition;

// A soldier direction action whose parts the test sets.
class DirectionMove final : public BAPAMoveToDirection2d
{
public:
    // The conditions are given the address of the test's bools, so a test changes their answer by
    // flipping the variable. In the initialiser the inner hold is the parameter, not the member.
    // The finish condition goes to the base; the hold condition belongs to this class, whose
    // destructor deletes it.
    DirectionMove(const bool* hold, const bool* finish)
        : BAPAMoveToDirection2d(Vec3(), 0, 0, new Answer(finish), 0, 1), hold(new Answer(hold))
    {
        waypointValid = true;
    }
    ~DirectionMove() override { delete hold; }
    BAPCondition* getHoldCondition() override { return hold; }
    Vec3 getDirection() override { return direction; }
    Vec2 getGoal() override { return goal; }
    bool advanceRoute(IBot*, bool*) override { return true; }
    const Vec2* getTarget2d() override { return &goal; }
    const Vec2* getTargetArea(Vec2*, Vec2*, IBot*) override { return &goal; }
    const Vec2* getWaypoint(bool* valid) override
    {
        *valid = waypointValid;
        // The pointer is returned even when the waypoint is marked invalid; the flag alone tells
        // the caller whether to use it.
        return &waypoint;
    }
    f32 getArrivalRadius() override { return 0.5f; }
    bool updatePath(IBot*, bool) override { return false; }
    bool usesPathFinding() override { return true; }

    BAPCondition* hold;
    Vec3 direction;
    Vec2 goal, waypoint;
};

// A statement of the direction type that is no soldier direction action.
class OtherDirectionStatement final : public BAPStatement
{
public:
    bool execute(IBot*, bool*, bool*) override { return false; }
    // Shares its type value with the soldier action, so a check of getType() alone would let it
    // through; only the class tells them apart.
    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
    bool executesItself() const override { return false; }
};

class InfantryMoveEntriesTest : public MoveFixture
{
protected:
    InfantryMoveEntriesTest()
    {
        // Marks every input as mapped by setting the lowest PlayerInputCount bits: a count of 40
        // would shift by 24 and leave 40 ones. The count must lie between 1 and 64, because a
        // shift by 64 is undefined.
        bot.getInputs().mappedMask = ~u64(0) >> (64 - io::PlayerInputCount);
        bot.waypointRadius = 0.5f;
        own->position = {110.0f, 0.0f, 90.0f}; // facing +z
        own->motion.maxSpeed = 4.0f;
    }
    void preset()
    {
        for (f32& v : bot.getInputs().values)
            v = Unset;
    }
    using Step = EntryStep;
    Step run(BAPInterpreterEntry& entry, BAPStatement* move)
    {
        // Done before each run, so no input from an earlier update can be mistaken for a fresh
        // one.
        preset();
        return runEntry(entry, move, &bot);
    }
    f32 input(io::PlayerInputId id) { return bot.getInputs().values[id]; }

    EntryInfanteryMoveTo moveTo;
    EntryInfanteryMoveToObject moveToObject;
    EntryInfanteryMoveToDirection moveToDirection;
    // Conditions keep the address of this flag, so tests set it back to false before going on to
    // the next part.
    bool finish = false;
};

TEST_F(InfantryMoveEntriesTest, AMoveWalksPassesWaypointsAndFinishesOnTheLast)
{
    bot.route = {MapPos{110, 0, 100}, MapPos{120, 0, 100}};
    auto* move = new BAPAMoveToFinding(&bot, Vec3(120, 0, 100), 0, 0, new Answer(&finish), 0, 1, true, 0.0f);
    // The rows are successive updates of one move and depend on their order, as the drive state
    // carries over. The radius is 0.5 and the first waypoint lies at z 100: from 99.5 the distance
    // is exactly 0.5 and he walks on, from 99.6 it is 0.4 and the waypoint is passed. At x 119.8
    // he is 0.2 from the last one, which finishes the move.
    const struct
    {
        const char* what;
        Vec3 position;
        size_t waypointsLeft;
        bool finished;
        f32 throttle;
        i32 driveState;
    } cases[] = {
        {"walks toward the waypoint ahead", {110.0f, 0.0f, 90.0f}, 2, false, 1.0f, 0},
        {"at the arrival radius it keeps walking", {110.0f, 0.0f, 99.5f}, 2, false, 1.0f, 0},
        {"within it an intermediate waypoint is passed", {110.0f, 0.0f, 99.6f}, 2, false, 0.0f, 0},
        {"a waypoint to the side: turns in place", {110.0f, 0.0f, 100.0f}, 1, false, 0.0f, 1},
        {"within the last one: finished", {119.8f, 0.0f, 100.0f}, 1, true, 0.0f, 1},
    };
    for (const auto& c : cases)
    {
        own->position = c.position;
        // Brings the route to the row's length whether or not the entry has dropped the waypoint
        // itself. It can only shorten, so the counts in the table must not rise.
        while (bot.route.size() > c.waypointsLeft)
            bot.route.pop_front();
        // The pose list is judged for this row alone.
        bot.poses.clear();
        const Step s = run(moveTo, move);
        EXPECT_TRUE(s.handled) << c.what;
        EXPECT_TRUE(s.ok) << c.what;
        EXPECT_EQ(s.finished, c.finished) << c.what;
        EXPECT_FLOAT_EQ(input(io::c_PIThrottle), c.throttle) << c.what;
        EXPECT_EQ(move->driveState, c.driveState) << c.what;
        // Throttle 0 isn't enough to tell an arrival, since the fourth row also has it while
        // turning in place. What sets the arrivals, rows three and five, apart is that no pose was
        // asked for.
        const bool arrived = c.throttle == 0.0f && c.driveState == move->driveState && bot.poses.empty();
        if (arrived)
        {
            // Arrival zeroes the axes and both mouse looks, nothing else.
            for (io::PlayerInputId id :
                 {io::c_PIYaw, io::c_PIPitch, io::c_PIRoll, io::c_PIMouseLookX, io::c_PIMouseLookY})
                EXPECT_EQ(input(id), 0.0f) << c.what;
            EXPECT_EQ(input(io::c_PIFire), Unset) << c.what;
        }
        else
        {
            EXPECT_EQ(bot.poses, std::vector<u32>{1}) << "stands on dry ground: " << c.what;
            EXPECT_EQ(input(io::PlayerInputId(29)), Unset) << "the bot's pose handling presses: " << c.what;
        }
    }

    // A finish condition that holds ends the move before any input is written.
    finish = true;
    const Step done = run(moveTo, move);
    EXPECT_TRUE(done.ok);
    EXPECT_TRUE(done.finished);
    for (f32 v : bot.getInputs().values)
        EXPECT_EQ(v, Unset);
    // Left true, the condition would end the next run as a success before the missing route is
    // noticed.
    finish = false;

    // No route left: failed.
    bot.route.clear();
    const Step lost = run(moveTo, move);
    EXPECT_FALSE(lost.ok);
    EXPECT_TRUE(lost.finished);

    // No movement part, or no soldier at all: failed.
    bot.route = {MapPos{120, 0, 100}};
    own->hasMotion = false;
    EXPECT_FALSE(run(moveTo, move).ok);
    own->hasMotion = true;
    bot.vehicle = NoAiHandle;
    const Step gone = run(moveTo, move);
    EXPECT_FALSE(gone.ok);
    EXPECT_TRUE(gone.finished);
    deleteStatement(move);
}

TEST_F(InfantryMoveEntriesTest, AnObjectMoveNeverFinishesByArrival)
{
    addView({110.0f, 0.0f, 103.0f});
    // Copied because lastHandle follows the latest addView().
    const AiHandle target = lastHandle;
    bot.route = {MapPos{110, 0, 100}};
    auto* move =
        new BAPAMoveToObjectFinding(&bot, target, 3.0f, 0, 0, new Answer(&finish), 0, 1, true, nullptr, 1.0f);
    // He stands 0.2 from his only waypoint, well within the radius of 0.5, where a point move
    // would finish.
    own->position = {110.0f, 0.0f, 99.8f};
    // Repeated to show that standing there doesn't finish the move on a later update either. The
    // zeros are written anew each time, as every run starts from Unset.
    for (int update = 0; update < 3; ++update)
    {
        const Step s = run(moveToObject, move);
        EXPECT_TRUE(s.ok);
        EXPECT_FALSE(s.finished) << "on its last waypoint, near the object";
        EXPECT_EQ(input(io::c_PIThrottle), 0.0f);
        EXPECT_EQ(input(io::c_PIYaw), 0.0f);
    }
    finish = true;
    const Step done = run(moveToObject, move);
    EXPECT_TRUE(done.ok);
    EXPECT_TRUE(done.finished);
    finish = false;

    aiHandleTable()->release(target);
    // Released here already, so the handle is taken off the fixture's list.
    handles.pop_back();
    const Step gone = run(moveToObject, move);
    EXPECT_FALSE(gone.ok) << "the object is gone";
    EXPECT_TRUE(gone.finished);
    deleteStatement(move);
}

// A soldier at the edge of a blocked cell is handed another waypoint whenever he wavers across
// it: nearly straight back, the two lie on either side of him. He turns in place the way he
// began until he walks again.
TEST_F(InfantryMoveEntriesTest, ATurnInPlaceTowardAWaypointBehindKeepsItsSide)
{
    constexpr f32 Right = 1.0f, Left = -1.0f; // the sign of the look input of a turn that way
    // The patient, behind the soldier (at 110/90 facing +z).
    addView({110.0f, 0.0f, 78.0f});
    bot.route = {MapPos{110, 0, 80}};
    auto* move = new BAPAMoveToObjectFinding(&bot, lastHandle, 3.0f, 0, 0, new Answer(&finish), 0, 1, true,
                                             nullptr, 1.0f);
    // The waypoints at z 80 lie 10 behind and 1 to either side, about 174 degrees off to the right
    // or left, so the nearer side flips with each small change. The rows build on each other: the
    // second keeps the right turn begun in the first, while the eighth, with the same waypoint,
    // turns left because the walk in between ended the old turn. The fifth, about 84 degrees to
    // the left, isn't nearly behind and so breaks the kept side.
    const struct
    {
        const char* what;
        MapPos waypoint;
        f32 turn, throttle;
    } updates[] = {
        {"behind, a little to the right: turns right", {111, 0, 80}, Right, 0.0f},
        {"behind, a little to the left: keeps turning right", {109, 0, 80}, Right, 0.0f},
        {"behind to the right again", {111, 0, 80}, Right, 0.0f},
        {"behind to the left", {109, 0, 80}, Right, 0.0f},
        {"far to the left ahead: turns left", {100, 0, 91}, Left, 0.0f},
        {"behind, a little to the right: turns right", {111, 0, 80}, Right, 0.0f},
        {"ahead: walks", {110, 0, 100}, 0.0f, 1.0f},
        {"behind, a little to the left: turns left", {109, 0, 80}, Left, 0.0f},
        {"behind, a little to the right: keeps turning left", {111, 0, 80}, Left, 0.0f},
    };
    for (const auto& u : updates)
    {
        bot.route = {u.waypoint};
        const Step s = run(moveToObject, move);
        EXPECT_TRUE(s.ok) << u.what;
        EXPECT_FALSE(s.finished) << u.what;
        const f32 look = input(io::c_PIMouseLookX);
        EXPECT_EQ(planSign(look), u.turn) << u.what << ": " << look;
        // Only for the waypoints behind: their 174 degrees are cut to pi/2, with the sign giving
        // the side.
        if (u.waypoint.z == 80)
        {
            EXPECT_NEAR(std::fabs(look), 1.5707963f, 1e-5f) << "a quarter turn: " << u.what;
        }
        EXPECT_FLOAT_EQ(input(io::c_PIThrottle), u.throttle) << u.what;
    }
    deleteStatement(move);
}

TEST_F(InfantryMoveEntriesTest, TheDirectionEntrysLookAndThrottle)
{
    bool hold = true;
    DirectionMove move(&hold, &finish);
    // While holding, the look follows the direction and the throttle is 0. Five degrees give 0.5,
    // but about 177 degrees give 5.0 and not 17.7, so the look doesn't grow evenly with the angle.
    // While walking, the goal is straight ahead, so the look is 0 and the throttle depends on the
    // top speed.
    const struct
    {
        const char* what;
        bool hold;
        Vec3 direction;
        Vec2 goal;
        f32 maxSpeed;
        f32 lookX, throttle;
    } cases[] = {
        {"holding: 5 degrees to the right",
         true,
         {std::sin(5 * DegToRad), 0, std::cos(5 * DegToRad)},
         {},
         4.0f,
         0.5f,
         0.0f},
        {"holding: behind, slightly right", true, {0.05f, 0, -0.99875f}, {}, 4.0f, 5.0f, 0.0f},
        {"holding: behind, slightly left", true, {-0.05f, 0, -0.99875f}, {}, 4.0f, -5.0f, 0.0f},
        {"walking ahead at speed 3.4145", false, {}, {110.0f, 200.0f}, 3.4145f, 0.0f, 0.5f},
        {"walking ahead at speed 8", false, {}, {110.0f, 200.0f}, 8.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        hold = c.hold;
        move.direction = c.direction;
        move.goal = c.goal;
        // Waypoint and goal coincide, 110 ahead of the soldier, so arrival plays no part in these
        // rows.
        move.waypoint = c.goal;
        own->motion.maxSpeed = c.maxSpeed;
        // One capture per row, so the check below also proves that the message comes exactly once
        // per run.
        testsupport::LogCapture log;
        const Step s = run(moveToDirection, &move);
        EXPECT_NEAR(input(io::c_PIMouseLookX), c.lookX, 1e-4f) << c.what;
        EXPECT_NEAR(input(io::c_PIThrottle), c.throttle, 1e-5f) << c.what;
        // The test object is no soldier: its pose is unknown, the action fails but goes on.
        EXPECT_FALSE(s.ok) << c.what;
        EXPECT_FALSE(s.finished) << c.what;
        EXPECT_EQ(log.texts(), std::vector<std::string>{"Internal error, unknown pose."}) << c.what;
    }
}

TEST_F(InfantryMoveEntriesTest, AStatementOfAnotherClassFailsTheCheckedCast)
{
    OtherDirectionStatement other;
    // Serves only as a statement of the wrong class and is never carried out, so it can do without
    // a finish condition.
    auto* direct = new BAPAMoveToDirect(&bot, Vec3(), 0, 0, nullptr, 0, 1, false);
    const struct
    {
        const char* what;
        BAPInterpreterEntry& entry;
        BAPStatement* statement;
    } cases[] = {
        {"another class of the direction type", moveToDirection, &other},
        {"a point move given to the object entry", moveToObject, direct},
        {"nothing", moveTo, nullptr},
    };
    for (const auto& c : cases)
    {
        testsupport::LogCapture log;
        const Step s = run(c.entry, c.statement);
        // A statement the entry can't take is reported as not handled, besides being failed and
        // finished; null is treated and logged in the same way.
        EXPECT_FALSE(s.handled) << c.what;
        EXPECT_FALSE(s.ok) << c.what;
        EXPECT_TRUE(s.finished) << c.what;
        EXPECT_EQ(log.texts().size(), 1u) << c.what;
        // The refusal comes before any input is written, so the bot's controls stay as they were.
        for (f32 v : bot.getInputs().values)
            EXPECT_EQ(v, Unset) << c.what;
    }
    // Only this statement came from new; the other one lives on the stack.
    deleteStatement(direct);
}
} // namespace infantrymoveentriestest
