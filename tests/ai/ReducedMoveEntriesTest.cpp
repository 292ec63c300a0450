// The move entries of bots below full detail on a test vehicle, boat and soldier: each update
// freezes the physics, steps toward the waypoint and writes the transform (medium: turn-limited
// heading, on the ground or the water; light: toward the path's first waypoint at a fixed share
// of the top speed, keeping the height above the ground), and the full-detail entry wakes the
// physics again when the bot comes back to full detail.
#include "ReducedMoveTestSupport.h"

#include "AIBotActionPlan/BAPCondition.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "ai/AIRegistry.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/EntryReducedMove.h"
#include "ai/plan/EntryVehicleMove.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace reducedmovetest
{
using namespace lodtest;

// A move whose waypoint, arrival radius and path finding the test sets.
template <class Base> class ScriptedMove : public Base
{
public:
    // Args are passed on to Base in its own constructor order, so each subclass spells out the
    // full argument list. In the initialiser, the outer waypoint and radius are the members and
    // the inner ones the parameters.
    template <class... Args>
    ScriptedMove(const Vec2& waypoint, f32 radius, Args... args)
        : Base(args...), waypoint(waypoint), radius(radius)
    {
    }
    // Target, target area and waypoint are one and the same point here, so a test places its goal
    // with a single value.
    const Vec2* getTarget2d() override { return &waypoint; }
    const Vec2* getTargetArea(Vec2*, Vec2*, IBot*) override { return &waypoint; }
    // The pointer is returned even when valid_ is false. Only the flag tells an entry that there
    // is no waypoint, so it has to be looked at before the point is used.
    const Vec2* getWaypoint(bool* valid) override
    {
        *valid = valid_;
        return &waypoint;
    }
    f32 getArrivalRadius() override { return radius; }
    // Counts the calls instead of searching a path, which lets a test tell entries that step the
    // route (medium) from those that don't (light).
    bool updatePath(IBot*, bool) override
    {
        ++updates;
        return false;
    }
    bool usesPathFinding() override { return pathFinding; }

    // Held by value because the getters hand out its address; the pointers last as long as the
    // statement.
    Vec2 waypoint;
    f32 radius;
    // The trailing underscore keeps it apart from the valid parameter of getWaypoint().
    bool valid_ = true;
    bool pathFinding = false;
    i32 updates = 0;
};

// The base is built with a zero position; the goal comes from the overridden getters. The
// condition gets a pointer to the fixture's flag, so a test can end the move after creating it.
class PointMove final : public ScriptedMove<BAPAMoveToBase>
{
public:
    PointMove(const bool* finish, const Vec2& waypoint, f32 radius)
        : ScriptedMove(waypoint, radius, Vec3(), 0.0f, 0.0f, new plantest::AnswerCondition(finish), u64(0), 1)
    {
    }
    // Entries check this type before they use a statement: a medium point-move entry refuses an
    // ObjectMove.
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

// A move toward an object (it finds its way: path finding on).
class ObjectMove final : public ScriptedMove<BAPAMoveToObject>
{
public:
    // The tests pass the bot's own vehicle as a target that exists and NoAiHandle as one that is
    // gone. The direction of travel still comes from waypoint, not from where the target stands.
    ObjectMove(const bool* finish, AiHandle target, const Vec2& waypoint, f32 radius)
        : ScriptedMove(waypoint, radius, target, 0.0f, 0.0f, 0.0f, new plantest::AnswerCondition(finish),
                       u64(0), 1)
    {
        pathFinding = true;
    }
};

// Makes unique_ptr release a statement through deleteStatement() instead of a plain delete.
struct StatementDeleter
{
    void operator()(BAPStatement* s) const { deleteStatement(s); }
};
template <class S> using Owned = std::unique_ptr<S, StatementDeleter>;

// What one execute() call reported: handled is its return value, while ok and finished are written
// through pointers.
struct Outcome
{
    bool handled, ok, finished;
};

// Adds a finish flag and a one-update runner to the vehicle world. The world is built anew for
// each test, but cases in a loop share it, so every loop has to reset what the previous case moved
// or set.
class ReducedMoveTest : public lodtest::LodVehicleWorld
{
protected:
    // ok is the value the entry finds on entering. Pass false to prove that the entry sets success
    // itself, true to prove that it reports a failure; finished starts false.
    Outcome run(BAPInterpreterEntry& entry, BAPStatement* statement, bool ok = true)
    {
        Outcome o{false, ok, false};
        o.handled = entry.execute(statement, &bot, &o.ok, &o.finished);
        return o;
    }
    Owned<PointMove> pointMove(const Vec2& waypoint, f32 radius = 0.1f)
    {
        return Owned<PointMove>(new PointMove(&finish, waypoint, radius));
    }

    // Read through a pointer by the condition of the moves made from it. It must outlive them,
    // which a fixture member does for statements local to a test body.
    bool finish = false;
};

// Compares axis by axis, so the tolerance bounds each component and not the distance between the
// points.
void expectNear(const Vec3& actual, const Vec3& expected, f32 tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// ---- medium moves to a point

TEST_F(ReducedMoveTest, MediumLandVehicleStepsTowardItsWaypointWithATurnLimitedHeading)
{
    // Waypoint behind and 1 to the right: the angle to it, -pi + atan(0.1).
    const f32 behindTurn = 0.024f;
    // Unit direction from the start (100, 100) to the waypoint (101, 90), about (0.0995, -0.995).
    // A step of 0.12 along it ends near (100.012, 99.881): the position goes straight for the
    // waypoint while the heading lags behind.
    const Vec2 behind = Vec2(1.0f, -10.0f) * (1.0f / std::sqrt(101.0f));
    // A step is speed times the frame time of 0.05. Facing the waypoint the speed is 0.6 of the
    // top: 20 x 0.6 x 0.05 = 0.6. With the waypoint behind or at a right angle it is 0.12 of the
    // top, giving 0.12. The turn is the step over the turn radius: 0.12 / 5 = 0.024. The last case
    // uses a top speed of 100 / 3 to get a step of exactly 1.0.
    const struct
    {
        const char* what;
        f32 turnRadius, maxSpeed;
        Vec2 waypoint;
        Vec3 position;
        Vec3 heading;
    } cases[] = {
        {"facing the waypoint 10 away: step 0.6", 5.0f, 20.0f, {100, 110}, {100, Lod, 100.6f}, {0, 0, 1}},
        {"waypoint behind: step 0.12 toward it, heading turned 0.024",
         5.0f,
         20.0f,
         {101, 90},
         {100 + 0.12f * behind.x, Lod, 100 + 0.12f * behind.y},
         {std::sin(behindTurn), 0, std::cos(behindTurn)}},
        {"turn radius 0 counts as 1: turned 0.12",
         0.0f,
         20.0f,
         {101, 90},
         {100 + 0.12f * behind.x, Lod, 100 + 0.12f * behind.y},
         {std::sin(0.12f), 0, std::cos(0.12f)}},
        {"waypoint straight behind: a half turn at the limited rate",
         5.0f,
         20.0f,
         {100, 90},
         {100, Lod, 99.88f},
         {std::sin(-behindTurn), 0, std::cos(behindTurn)}},
        {"a wide turn radius limits the turn to its least angle",
         1e6f,
         20.0f,
         {110, 100},
         {100.12f, Lod, 100},
         {std::sin(0.0025f * 1.5707964f), 0, std::cos(0.0025f * 1.5707964f)}},
        {"waypoint 0.55 away, step 0.6: onto the waypoint",
         5.0f,
         20.0f,
         {100, 100.55f},
         {100, Lod, 100.55f},
         {0, 0, 1}},
        {"waypoint 0.3 away, step 1.0: 0.5 along the forward axis",
         5.0f,
         100.0f / 3.0f,
         {100.0f, 100.3f},
         {100, Lod, 100.5f},
         {0, 0, 1}},
    };
    EntryMoveToMedium entry;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set on the template's plug-in, which the unit was attached with; the entry has to pick
        // the new values up on its next update.
        mobile->turnRadius = c.turnRadius;
        mobile->maxSpeed = c.maxSpeed;
        // Each run writes the transform, so the object goes back to the start, facing +z, before
        // every case.
        place({100, Lod, 100});
        auto move = pointMove(c.waypoint);
        // Any value but 0 would do: it makes the reset to 0 checked below visible.
        move->driveState = 4;
        const Outcome o = run(entry, move.get());
        EXPECT_TRUE(o.handled);
        EXPECT_TRUE(o.ok);
        EXPECT_FALSE(o.finished);
        expectNear(position(), c.position, 1e-4f, "position");
        expectNear(forward(), c.heading, 1e-4f, "heading");
        expectNear(up(), {0, 1, 0}, 1e-5f, "upright on level ground");
        EXPECT_EQ(move->driveState, 0);
        EXPECT_EQ(move->updates, 1) << "one route step per update";
    }
}

TEST_F(ReducedMoveTest, MediumLandVehicleFollowsTheGroundAndSinksWhileHangingHigh)
{
    EntryMoveToMedium entry;
    // The support's extent is the object's bounding radius.
    const f32 extent =
        static_cast<AiPhysicalInstance*>(unit->getInstance(AiPlugInType::Physical))->getBoundingRadius();
    // The first case steps 0.6 along x on a slope of 0.5: the ground rises from 50 to 50.3, and
    // lodHeight is added to that. In the others the ground is at 0; from 2 x extent + 1, sinking
    // by one extent leaves extent + 1.
    const struct
    {
        const char* what;
        f32 slope, startHeight, height;
    } cases[] = {
        {"on a slope: lodHeight above the ground, leaning with it", 0.5f, 50.0f + Lod, 50.3f + Lod},
        {"hanging just under twice its extent: put down", 0.0f, 2.0f * extent - 0.01f, Lod},
        {"hanging more than twice its extent: sinks by its extent", 0.0f, 2.0f * extent + 1.0f,
         extent + 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        slopeGround->slope = c.slope;
        // place() sets the object upright, so any lean found afterwards was written by the entry.
        place({100, c.startHeight, 100}, 1, 0);
        auto move = pointMove({110, 100});
        run(entry, move.get());
        EXPECT_NEAR(position().y, c.height, 1e-3f);
        Vec3 n;
        // The ground is one plane and its normal is the same everywhere, so the coordinates don't
        // matter.
        slopeGround->getNormal(0, 0, n);
        expectNear(up(), n, 1e-5f, "up is the ground normal");
        EXPECT_NEAR(forward().dot(n), 0.0f, 1e-5f) << "forward along the ground";
        EXPECT_NEAR(forward().length(), 1.0f, 1e-5f);
    }
}

TEST_F(ReducedMoveTest, MediumArrivalIsStrictAndFinishesOnlyOnTheLastWaypoint)
{
    EntryMoveToMedium entry;
    // The waypoint is 2 away in each case. A radius of 2.0 is not yet an arrival, as the distance
    // has to be smaller than the radius; 2.5 is, and then lastLeg decides between finishing and
    // waiting.
    const struct
    {
        const char* what;
        f32 radius;
        bool lastLeg, moves, finished;
    } cases[] = {
        {"distance equal to the radius moves", 2.0f, true, true, false},
        {"inside the radius on the last waypoint: finished", 2.5f, true, false, true},
        {"inside the radius on an earlier waypoint: waits", 2.5f, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The height of 3 is not one the entry would leave on ground at 0, so even a pure height
        // correction would show up in the transform comparison.
        place({100, 3.0f, 100});
        bot.lastLeg = c.lastLeg;
        auto move = pointMove({100, 102}, c.radius);
        // Every input gets the same non-zero value, to show which ones the entry clears: the
        // throttle goes to 0, the fire button keeps 0.7.
        setInputs(0.7f);
        const Mat4 before = transform();
        const Outcome o = run(entry, move.get());
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(o.finished, c.finished);
        EXPECT_EQ(transform() != before, c.moves);
        EXPECT_EQ(input(io::c_PIThrottle), 0.0f) << "the drive axes are released";
        EXPECT_EQ(input(io::c_PIFire), 0.7f) << "buttons stay";
    }
}

TEST_F(ReducedMoveTest, ReducedEntriesFailWithoutObjectOrWaypointAndEndOnTheirCondition)
{
    EntryMoveToMedium medium;
    EntryMoveToObjectMedium objectMedium;
    EntryMoveToLight light;
    auto move = pointMove({100, 110});
    ObjectMove objectMove(&finish, bot.vehicle, {100, 110}, 0.1f);
    // The light entry takes its goal from the bot's route and the medium ones from the statement,
    // so both have to be filled.
    bot.route = {{100, 0, 110}};

    // Set after the moves were made; their condition sees it through the pointer.
    finish = true;
    // The casts give the braced list a single element type, without which the range loop would not
    // compile.
    for (BAPInterpreterEntry* e : {(BAPInterpreterEntry*)&medium, (BAPInterpreterEntry*)&light})
    {
        const Outcome o = run(*e, move.get(), false);
        EXPECT_TRUE(o.ok && o.finished) << "the finish condition ends the move";
    }
    EXPECT_TRUE(run(objectMedium, &objectMove, false).finished);
    // Exact equality is meant: ending on the condition must not write the transform at all.
    EXPECT_EQ(position(), Vec3(100, Lod, 100)) << "nothing moved";
    // The fixture woke the node, which leaves its counter above 0; a frozen node reads -1.
    EXPECT_TRUE(node->getRestCounter() > 0) << "nor frozen";
    finish = false;

    // The light entry is left out here because it heads for the route and not for the statement's
    // waypoint.
    move->valid_ = false;
    objectMove.valid_ = false;
    for (const Outcome o : {run(medium, move.get()), run(objectMedium, &objectMove)})
    {
        EXPECT_TRUE(o.handled);
        EXPECT_FALSE(o.ok) << "no waypoint";
        EXPECT_TRUE(o.finished);
    }

    const AiHandle own = bot.vehicle;
    bot.vehicle = NoAiHandle;
    for (BAPInterpreterEntry* e : {(BAPInterpreterEntry*)&medium, (BAPInterpreterEntry*)&light})
    {
        const Outcome o = run(*e, move.get());
        EXPECT_TRUE(o.handled);
        EXPECT_FALSE(o.ok) << "no object";
        EXPECT_TRUE(o.finished);
    }
    // The fixture's destructor releases bot.vehicle, so the real handle has to be back before the
    // test ends.
    bot.vehicle = own;

    // A statement of another type is refused, not read.
    const Outcome refused = run(medium, &objectMove);
    // This is what sets a refusal apart from the failures above, which are handled but not ok.
    EXPECT_FALSE(refused.handled);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.finished);
}

TEST_F(ReducedMoveTest, AWaypointOnTheObjectItselfKeepsItsOrientation)
{
    EntryMoveToMedium medium;
    EntryMoveToObjectMedium objectMedium;
    EntryMoveToLight light;
    // The unit vector (0.6, 0, 0.8), slanted so that a heading reset to an axis would be noticed.
    const Vec3 facing = Vec3(3, 0, 4) * 0.2f;
    bot.route = {{100, 0, 100}};
    struct Case
    {
        const char* what;
        BAPInterpreterEntry* entry;
        Vec3 position;
    };
    // With distance and radius both 0 the strict arrival test does not hold, so the entry goes on
    // to move with a zero-length direction. It has to cope with that without normalising it.
    auto move = pointMove({100, 100}, 0.0f);
    ObjectMove objectMove(&finish, bot.vehicle, {100, 100}, 0.0f);
    // Half a unit along the facing takes the medium move to (100.3, 100.4); the other two keep
    // their place.
    const Case cases[] = {
        {"medium move: edges 0.5 forward", &medium, Vec3(100, Lod, 100) + facing * 0.5f},
        {"medium object move: stays", &objectMedium, {100, Lod, 100}},
        {"light move: stays", &light, {100, Lod, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        place({100, Lod, 100}, facing.x, facing.z);
        // The object entry needs a statement of its own type, since entries refuse others.
        BAPStatement* s = c.entry == &objectMedium ? (BAPStatement*)&objectMove : (BAPStatement*)move.get();
        const Outcome o = run(*c.entry, s);
        EXPECT_TRUE(o.ok);
        EXPECT_FALSE(o.finished);
        expectNear(position(), c.position, 1e-5f, "position");
        expectNear(forward(), facing, 1e-6f, "forward kept");
        // place() builds the right axis as (z, 0, -x) of the facing, here (0.8, 0, -0.6).
        expectNear(transform()[0].xyz(), {facing.z, 0, -facing.x}, 1e-6f, "right kept");
    }
}

TEST_F(ReducedMoveTest, MediumSoldierMovesAtHisPoseSpeedUprightUnlessLying)
{
    EntryMoveToMediumSoldier entry;
    slopeGround->slope = 0.5f;
    Vec3 n;
    slopeGround->getNormal(0, 0, n);
    // Toward -z across the slope: the ground height stays 50.
    const struct
    {
        const char* what;
        i32 pose;
        f32 step, drop;
        bool aligned;
    } cases[] = {
        {"standing: full speed", AiSoldierPoseStanding, 1.0f, 0.0f, false},
        {"crouching: half", AiSoldierPoseCrouching, 0.5f, 0.0f, false},
        {"lying: a quarter, 0.5 lower, aligned with the ground", AiSoldierPoseLying, 0.25f, 0.5f, true},
        {"pose code 0: placed and oriented, not moved", AiSoldierPoseNone, 0.0f, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The entry reads the pose from the bot's view of its object. A pose requested through the
        // bot is only recorded in bot.poses and does not change the view.
        view->pose = c.pose;
        place({100, 50 + Lod, 100}, 1, 0);
        // Emptied for each case, so that the count below is that of a single update.
        bot.poses.clear();
        auto move = pointMove({100, 90});
        const Outcome o = run(entry, move.get());
        EXPECT_TRUE(o.ok);
        EXPECT_FALSE(o.finished);
        expectNear(position(), {100, 50 + Lod - c.drop, 100 - c.step}, 1e-4f, "position");
        expectNear(up(), c.aligned ? n : Vec3(0, 1, 0), 1e-5f, "up");
        // He starts facing +x, so this is a quarter turn in one update: soldiers have no turn
        // limit. Since -z lies along the slope's level direction, it stays the exact forward even
        // when he is aligned with the ground.
        EXPECT_NEAR(forward().dot(Vec3(0, 0, -1)), 1.0f, 1e-5f) << "faces the waypoint";
        ASSERT_EQ(bot.poses.size(), 1u) << "the chooser's pose goes to the bot";
    }
}

TEST_F(ReducedMoveTest, MediumBoatFloatsOverDeepWaterAndRestsAgroundElsewhere)
{
    EntryMoveToMediumBoat entry;
    // Depth decides between floating and resting. Water at 0.75 over ground at 0 equals lodHeight
    // and is not enough, so the boat sits at 1.0, half of its box height of 2. On the dry slope
    // the ground at x = 100.9 is 10.09, plus the same 1.0.
    const struct
    {
        const char* what;
        f32 water, slope, height;
        bool upright;
    } cases[] = {
        {"deep water: lodHeight above the surface, upright", 5.0f, 0.0f, 5.0f + Lod, true},
        {"water no deeper than lodHeight: on the ground at half its box height", Lod, 0.0f, 1.0f, true},
        {"dry slope: aground, tilted with the ground", -10.0f, 0.1f, 10.09f + 1.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        slopeGround->setWaterLevel(c.water);
        slopeGround->slope = c.slope;
        // The height of 3 matches none of the expected ones, so each result must come from the
        // entry's own placement.
        place({100, 3, 100}, 1, 0);
        auto move = pointMove({110, 100});
        run(entry, move.get());
        // Boats move at 0.9 of maxSpeed: step 0.9.
        expectNear(position(), {100.9f, c.height, 100}, 1e-4f, "position");
        Vec3 n;
        slopeGround->getNormal(0, 0, n);
        expectNear(up(), c.upright ? Vec3(0, 1, 0) : n, 1e-5f, "up");
    }
}

TEST_F(ReducedMoveTest, PathFindingBoatOnABlockedCellMovesOnlyOntoAFreeOne)
{
    EntryMoveToMediumBoat entry;
    slopeGround->setWaterLevel(5.0f);
    // The boat starts on cell 99; its step of 0.9 ends on cell 100.
    const struct
    {
        const char* what;
        std::function<bool(i32, i32)> blocked;
        bool pathFinding, moves;
    } cases[] = {
        {"free cell onto a blocked one: moves", [](i32 x, i32) { return x >= 100; }, true, true},
        {"blocked cell onto a blocked one: stays", [](i32 x, i32) { return x >= 90; }, true, false},
        {"blocked cell onto a free one: moves", [](i32 x, i32) { return x < 100; }, true, true},
        {"without path finding: moves", [](i32 x, i32) { return x >= 90; }, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Refills every map level and the strategic map, so nothing of the previous case's cells
        // remains.
        block(c.blocked);
        // Already at the floating height and facing the waypoint, so a change of transform means
        // an actual step.
        place({99.5f, 5 + Lod, 100.5f}, 1, 0);
        auto move = pointMove({110.5f, 100.5f});
        move->pathFinding = c.pathFinding;
        move->driveState = 3;
        const Mat4 before = transform();
        const Outcome o = run(entry, move.get());
        EXPECT_TRUE(o.ok);
        EXPECT_FALSE(o.finished);
        EXPECT_EQ(transform() != before, c.moves);
        // A boat held back leaves driveState as it was; the reset belongs to the moving path.
        EXPECT_EQ(move->driveState, c.moves ? 0 : 3);
    }
}

// ---- medium moves toward an object

TEST_F(ReducedMoveTest, MediumObjectMovesAdvanceAlongTheLimitedHeadingAndNeverFinishByArrival)
{
    EntryMoveToObjectMedium entry;
    const f32 turn = 0.024f;
    // Unlike the point move, this one advances along its heading after the turn. With the waypoint
    // behind it thus first goes away from it, to about (100.003, 100.120). A waypoint 0.3 away is
    // reached exactly, with no 0.5 edge forward.
    const struct
    {
        const char* what;
        Vec2 waypoint;
        f32 radius;
        Vec3 position;
    } cases[] = {
        {"facing the waypoint: 0.6 toward it", {100, 110}, 0.1f, {100, Lod, 100.6f}},
        {"waypoint behind: 0.12 along the turned heading",
         {101, 90},
         0.1f,
         {100 + 0.12f * std::sin(turn), Lod, 100 + 0.12f * std::cos(turn)}},
        {"waypoint nearer than a step: reached", {100, 100.3f}, 0.1f, {100, Lod, 100.3f}},
        {"within the arrival radius: stays, unfinished", {100, 100.3f}, 0.5f, {100, Lod, 100}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        place({100, Lod, 100});
        // With this set, a point move inside its radius would finish; the object move must stay
        // unfinished all the same.
        bot.lastLeg = true;
        ObjectMove move(&finish, bot.vehicle, c.waypoint, c.radius);
        const Outcome o = run(entry, &move);
        EXPECT_TRUE(o.handled);
        EXPECT_TRUE(o.ok);
        EXPECT_FALSE(o.finished);
        expectNear(position(), c.position, 1e-4f, "position");
    }

    // The followed object gone: over, as a success.
    ObjectMove gone(&finish, NoAiHandle, {100, 110}, 0.1f);
    const Outcome o = run(entry, &gone, false);
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.finished);
}

TEST_F(ReducedMoveTest, MediumObjectBoatAndSoldierPlaceThemselvesLikeTheirPointMoves)
{
    EntryMoveToObjectMediumBoat boat;
    EntryMoveToObjectMediumSoldier soldier;
    const Vec3 facing = Vec3(3, 0, 4) * 0.2f;
    // Toward +x from a heading of (0.6, 0.8): speed 20 x 0.6 x 0.6, step 0.36, a turn of 0.36 / 5.
    const f32 turn = 0.36f / 5.0f;
    const Vec3 turned(0.6f * std::cos(turn) + 0.8f * std::sin(turn), 0,
                      0.8f * std::cos(turn) - 0.6f * std::sin(turn));
    // Both boats start with the same heading, but only the one afloat turns. The soldier faces +x
    // at once, and his right axis follows as (0, 0, -1).
    const struct
    {
        const char* what;
        BAPInterpreterEntry* entry;
        f32 water;
        i32 pose;
        Vec3 right, up, forward;
        f32 height;
    } cases[] = {
        {"boat afloat: side axis from the previous heading",
         &boat,
         5.0f,
         0,
         {facing.z, 0, -facing.x},
         {0, 1, 0},
         turned,
         5 + Lod},
        {"boat aground: keeps its previous heading",
         &boat,
         -10.0f,
         0,
         {facing.z, 0, -facing.x},
         {0, 1, 0},
         facing,
         1.0f},
        {"standing soldier: upright toward the waypoint",
         &soldier,
         -10.0f,
         AiSoldierPoseStanding,
         {0, 0, -1},
         {0, 1, 0},
         {1, 0, 0},
         Lod},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        slopeGround->setWaterLevel(c.water);
        view->pose = c.pose;
        // The height of 2 differs from all expected heights, so each placement has to set its own.
        place({100, 2, 100}, facing.x, facing.z);
        ObjectMove move(&finish, bot.vehicle, {110, 100}, 0.1f);
        const Outcome o = run(*c.entry, &move);
        EXPECT_TRUE(o.ok);
        EXPECT_FALSE(o.finished);
        expectNear(transform()[0].xyz(), c.right, 1e-4f, "right");
        expectNear(up(), c.up, 1e-5f, "up");
        expectNear(forward(), c.forward, 1e-4f, "forward");
        EXPECT_NEAR(position().y, c.height, 1e-4f);
    }
}

// ---- light moves

TEST_F(ReducedMoveTest, LightMoveHeadsForThePathsFirstWaypointKeepingItsHeightAboveGround)
{
    EntryMoveToLight entry;
    // The light step is 20 x 0.65 x 0.05 = 0.65 and is not reduced for facing away. On the slope
    // the ground goes from 50 to 50.325, so an object 2 above it ends at 52.325.
    const struct
    {
        const char* what;
        f32 slope, above;
        f32 x0, z0;
    } cases[] = {
        {"level ground, facing away: 0.65 toward the waypoint, facing it", 0.0f, Lod, 100, 100},
        {"rising ground: stays 2 above it", 0.5f, 2.0f, 100, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        slopeGround->slope = c.slope;
        // The slope must be set before this line, because the start height is taken from the
        // ground.
        place({c.x0, slopeGround->getHeight(c.x0, c.z0) + c.above, c.z0}, -1, -1);
        // The second waypoint lies off the line to the first; aiming at it would move z away from
        // 100.
        bot.route = {{110, 0, 100}, {120, 0, 120}};
        // The statement's own waypoint lies in quite another direction, which shows that the light
        // move doesn't use it.
        auto move = pointMove({0, 0});
        move->driveState = 2;
        const Outcome o = run(entry, move.get(), true);
        EXPECT_TRUE(o.ok);
        EXPECT_FALSE(o.finished);
        EXPECT_NEAR(position().x, 100.65f, 1e-4f);
        EXPECT_NEAR(position().z, 100.0f, 1e-4f);
        EXPECT_NEAR(position().y - slopeGround->getHeight(100.65f, 100), c.above, 1e-4f);
        EXPECT_GT(forward().x, 0.0f);
        EXPECT_NEAR(forward().z, 0.0f, 1e-6f) << "faces the first waypoint";
        EXPECT_EQ(move->updates, 0) << "the route is not stepped";
        EXPECT_EQ(move->driveState, 0);
        // The light move looks at the route without consuming waypoints.
        EXPECT_EQ(bot.route.size(), 2u);
    }
    EXPECT_EQ(node->getRestCounter(), -1) << "physics frozen";
}

TEST_F(ReducedMoveTest, LightMoveWaitsWithoutPathAndNeverFinishesOnArrival)
{
    EntryMoveToLight entry;
    auto move = pointMove({0, 0});
    bot.route.clear();
    // ok goes in as false: waiting has to be reported as success by the entry itself.
    const Outcome waiting = run(entry, move.get(), false);
    EXPECT_TRUE(waiting.ok) << "waits for a route";
    EXPECT_FALSE(waiting.finished);
    EXPECT_EQ(position(), Vec3(100, Lod, 100));

    bot.route = {{100, 0, 101}};
    // The waypoint is 1 away, so two steps of 0.65 already reach past it; the further updates show
    // that being there doesn't end the move.
    for (i32 i = 0; i < 4; ++i)
    {
        const Outcome o = run(entry, move.get());
        EXPECT_FALSE(o.finished) << "update " << i;
    }
    // The tolerance is one light step, so the object may be on either side of the waypoint.
    EXPECT_NEAR(position().z, 101.0f, 0.65f) << "around its waypoint, still unfinished";
}

TEST_F(ReducedMoveTest, LightSoldierMovesAtHisPoseSpeedAndStaysUpright)
{
    EntryMoveToLightSoldier entry;
    slopeGround->slope = 0.5f;
    // Lying shortens the step as at medium detail but brings no 0.5 drop and no tilt. Pose code 0
    // is reported as not ok here, while the medium soldier entry reports ok for it.
    const struct
    {
        const char* what;
        i32 pose;
        f32 step;
        bool ok;
    } cases[] = {
        {"standing", AiSoldierPoseStanding, 1.0f, true},
        {"lying: a quarter, still upright", AiSoldierPoseLying, 0.25f, true},
        {"pose code 0: not moved, not ok, unfinished", AiSoldierPoseNone, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        view->pose = c.pose;
        // Ten above the ground at 50. The move runs along z, where the ground is level, so keeping
        // the height above ground means staying at 60.
        place({100, 60, 100});
        bot.route = {{100, 0, 120}};
        auto move = pointMove({0, 0});
        const Outcome o = run(entry, move.get());
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_FALSE(o.finished);
        expectNear(position(), {100, 60, 100 + c.step}, 1e-4f, "position");
        expectNear(up(), {0, 1, 0}, 1e-6f, "upright");
        expectNear(forward(), {0, 0, 1}, 1e-6f, "facing the waypoint");
    }
}

// ---- binding and the way back to full detail

TEST_F(ReducedMoveTest, TheRegistryMakesTheReducedEntriesForTheirStatementTypes)
{
    AIRegistry* registry = AIRegistry::getInstance();
    ASSERT_NE(registry, nullptr);
    // The names are the keys for the registry lookup, and the type says which statements the entry
    // accepts.
    const struct
    {
        const char* name;
        BAPStatementType type;
    } names[] = {
        {"MoveToLight", BAPSTMoveTo},
        {"MoveToLightSoldier", BAPSTMoveTo},
        {"MoveToMedium", BAPSTMoveTo},
        {"MoveToMediumBoat", BAPSTMoveTo},
        {"MoveToMediumSoldier", BAPSTMoveTo},
        {"MoveToObjectMedium", BAPSTMoveToObject},
        {"MoveToObjectMediumBoat", BAPSTMoveToObject},
        {"MoveToObjectMediumSoldier", BAPSTMoveToObject},
    };
    for (const auto& n : names)
    {
        BAPInterpreterEntry* e = registry->getEntry(n.name);
        // Asserted rather than expected because the next line dereferences the entry.
        ASSERT_NE(e, nullptr) << n.name;
        EXPECT_EQ(e->getStatementType(), n.type) << n.name;
    }
}

TEST_F(ReducedMoveTest, PhysicsFrozenAtMediumDetailWakesWhenTheBotReturnsToFullDetail)
{
    EntryTankMoveTo full;
    EntryMoveToMedium medium;
    BAPInterpreter interpreter(BAPSTPhysicsEnable + 1);
    // Medium bound first, so that the full entry does not spread down to it.
    ASSERT_TRUE(interpreter.addEntry(BLLMedium, &medium));
    ASSERT_TRUE(interpreter.addEntry(BLLFull, &full));
    // The medium entry was bound to its own level only and has spread down to light, where nothing
    // else was bound.
    EXPECT_EQ(interpreter.getEntry(BAPSTMoveTo, BLLLight), &medium) << "medium serves light too";

    // The waypoint is 30 away and ten steps cover 6, so the move is still running when the detail
    // level changes.
    auto move = pointMove({100, 130});
    // The interpreter picks the entry by the bot's current level on each execute(), so the same
    // statement carries on under another entry.
    bot.lod = BLLMedium;
    bool ok = true, finished = false;
    for (i32 i = 0; i < 10; ++i)
        interpreter.execute(move.get(), &bot, &ok, &finished);
    EXPECT_EQ(node->getRestCounter(), -1) << "frozen at medium detail";
    EXPECT_NEAR(position().z, 106.0f, 1e-3f) << "ten steps of 0.6";
    EXPECT_FALSE(finished);

    bot.lod = BLLFull;
    // Clears all inputs, so that a throttle other than 0 afterwards can only come from this
    // full-detail update.
    setInputs(0.0f);
    interpreter.execute(move.get(), &bot, &ok, &finished);
    // One update is enough to take the node from -1 back to a positive counter; without waking,
    // the inputs would have no moving body to act on.
    EXPECT_GT(node->getRestCounter(), 0) << "woken at full detail";
    EXPECT_NE(input(io::c_PIThrottle), 0.0f) << "driven by its inputs again";
}
} // namespace reducedmovetest
