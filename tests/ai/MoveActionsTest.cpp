// The move actions over a hand-made search map: direct and path moves, the object move's goal
// near a blocked target and its backing away, re-planning, the pose chooser and the draws.
#include "MoveTestSupport.h"

#include "AIBotActionPlan/BAPConLogic.h"
#include "ai/plan/BAPMoveActions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace moveactionstest
{
using namespace movetest;

// A condition whose answer the test sets; counts its evaluations.
class SetCondition final : public BAPCondition
{
    KV_AI_POOLED_CLASS(SetCondition, 4)
public:
    explicit SetCondition(bool* answer) : answer(answer) {}
    // Reads the flag through the pointer at each call, so a test can flip its local bool after the
    // statement has been built. That bool must outlive the statement.
    bool evaluate(IBot*) override { return *answer; }
    i32 getType() const override { return 34; }
    bool* answer;
};

class MoveActionsTest : public MoveFixture
{
protected:
    // Steps of the shared generator from a known state.
    i32 drawsSince(i32 state) const
    {
        // Replays a private generator from the given state and compares before each step, so 0
        // means nothing was drawn. After two draws n = 0 and n = 1 differ and n = 2 matches. Up to
        // nine draws are recognised; beyond that the result is -1.
        RandomGenerator g;
        g.setState(state);
        for (i32 n = 0; n < 10; ++n)
        {
            if (g.getState() == globalRandomGenerator.getState()) return n;
            g.next();
        }
        return -1;
    }
};

TEST_F(MoveActionsTest, ADirectMoveIsAValidWaypointAtOnce)
{
    // The state has to be set before the move is built, because the draws being counted happen in
    // its constructor.
    globalRandomGenerator.setState(12345);
    auto* move = new BAPAMoveToDirect(&bot, Vec3(110.0f, 3.0f, 120.0f), 1.0f, 1.0f, nullptr, 0x18, 7, true);
    EXPECT_EQ(drawsSince(12345), 2) << "the chooser's scale, then its threshold factor";
    bool valid = false;
    const Vec2* w = move->getWaypoint(&valid);
    EXPECT_TRUE(valid);
    // Waypoints are horizontal: the target's x and z, with the height 3 dropped. The full point
    // still comes back from listMovementPoints.
    EXPECT_EQ(*w, Vec2(110.0f, 120.0f));
    EXPECT_FLOAT_EQ(move->getArrivalRadius(), 0.1f);
    EXPECT_TRUE(move->isFast());
    EXPECT_FALSE(move->updatePath(&bot, false));
    EXPECT_EQ(*move->getWaypoint(&valid), Vec2(110.0f, 120.0f)) << "never changes";
    EXPECT_EQ(move->getType(), BAPSTMoveTo);
    EXPECT_EQ(move->getControlMask(), 0x18u);
    EXPECT_TRUE(bot.requests.empty());
    std::vector<Vec3> points;
    move->listMovementPoints(points);
    EXPECT_EQ(points, std::vector<Vec3>{Vec3(110.0f, 3.0f, 120.0f)});

    // Both flags start as the opposite of what is expected, so the checks prove that execute wrote
    // them.
    bool ok = true, finished = false;
    EXPECT_FALSE(move->execute(&bot, &ok, &finished)) << "a move needs an entry";
    EXPECT_FALSE(ok);
    EXPECT_TRUE(finished);

    // The chooser: stands, lies above its threshold, at most one new answer per 10 s.
    BAPRandomizedParam& pose = move->poseParam;
    EXPECT_EQ(pose.getInterval(), 10.0f);
    EXPECT_GE(pose.getThreshold(), 1.0f);
    EXPECT_LE(pose.getThreshold(), 90.0f);
    const f32 where[3] = {0, 0, 0};
    // The threshold is drawn at random, so the test reads it back and goes one above it instead of
    // using a fixed number.
    const f32 high = pose.getThreshold() + 1.0f;
    EXPECT_EQ(pose.update(0.0f, 0.0f, 0.0f, where, nullptr), 1);
    EXPECT_EQ(pose.update(high, 0.0f, 9.9f, where, nullptr), 1) << "within 10 s";
    // The refused change at 9.9 did not restart the interval: it still counts from the answer at
    // 0. The next one counts from this change at 10, so 19 is too early and 20 is allowed.
    EXPECT_EQ(pose.update(high, 0.0f, 10.0f, where, nullptr), 3);
    EXPECT_EQ(pose.update(0.0f, -0.5f, 19.0f, where, nullptr), 3);
    EXPECT_EQ(pose.update(0.0f, -0.5f, 20.0f, where, nullptr), 2)
        << "crouches where the area value is negative";
    deleteStatement(move);
}

TEST_F(MoveActionsTest, APathMoveRequestsItsRouteAndEndsOnItsTarget)
{
    // Cells are 1.0 wide, so the target (120.3, 130.8) lies in cell (120, 130), where the route
    // ends, and the exact point can replace the cell's corner. A target at x 125.3 lies in another
    // cell, so the corner stays the last waypoint.
    const struct
    {
        const char* what;
        bool searchFlag;
        f32 goalRadius;
        Vec3 target;
        Vec2 lastWaypoint;
    } cases[] = {
        {"goal radius 0: the exact target in its cell", true, 0.0f, {120.3f, 0.0f, 130.8f}, {120.3f, 130.8f}},
        {"another goal radius: the cell", false, -2.0f, {120.3f, 0.0f, 130.8f}, {120.0f, 130.0f}},
        {"a target outside the last cell", true, 0.0f, {125.3f, 0.0f, 130.8f}, {120.0f, 130.0f}},
    };
    for (const auto& c : cases)
    {
        bot.requests.clear();
        // The route is scripted before the move is built, since the first waypoint is read without
        // an updatePath in between.
        bot.route = {MapPos{110, 0, 110}, MapPos{120, 0, 130}};
        auto* move = new BAPAMoveToFinding(&bot, c.target, 0, 0, nullptr, 0, 1, c.searchFlag, c.goalRadius);
        ASSERT_EQ(bot.requests.size(), 1u) << c.what;
        EXPECT_EQ(bot.requests[0].kind, c.searchFlag ? 0u : 1u) << c.what;
        EXPECT_EQ(bot.requests[0].radius, c.goalRadius) << "the signed radius: " << c.what;
        bool valid = false;
        EXPECT_EQ(*move->getWaypoint(&valid), Vec2(110.0f, 110.0f)) << c.what;
        EXPECT_TRUE(valid);
        EXPECT_EQ(move->getArrivalRadius(), bot.waypointRadius);
        // One entry left makes the bot report its last leg; only then may the exact target stand
        // in for the cell.
        bot.route.pop_front();
        move->updatePath(&bot, false);
        EXPECT_EQ(*move->getWaypoint(&valid), c.lastWaypoint) << c.what;
        EXPECT_TRUE(valid);
        bot.route.clear();
        move->updatePath(&bot, false);
        move->getWaypoint(&valid);
        EXPECT_FALSE(valid) << "no route left: " << c.what;
        deleteStatement(move);
    }
    // The bot still records the request but answers false. The route holds a waypoint, so the
    // invalid result comes from the refusal and not from an empty route.
    bot.acceptRequests = false;
    bot.route = {MapPos{110, 0, 110}};
    auto* refused = new BAPAMoveToFinding(&bot, Vec3(120, 0, 130), 0, 0, nullptr, 0, 1, true, 0.0f);
    bool valid = true;
    refused->getWaypoint(&valid);
    EXPECT_FALSE(valid) << "a refused request";
    deleteStatement(refused);
}

TEST_F(MoveActionsTest, AnObjectMoveApproachesAFreePointNearABlockedTarget)
{
    // The target stands in a block of cells (x 118..122 or 110..122, z 98..102); the bot west
    // of it at x 100.5. The first free point toward the bot, or toward the nearest free cell,
    // must lie within the approach distance.
    const auto shortBlock = [](i32 x, i32 z) { return x >= 118 && x <= 122 && z >= 98 && z <= 102; };
    // Toward the bot the first free cell is now x 109, far beyond 4.0. Sideways, z 97 is only
    // three cells from the target's cell, which gives the goal (120, 97).
    const auto longBlock = [](i32 x, i32 z) { return x >= 110 && x <= 122 && z >= 98 && z <= 102; };
    MoveView* target = addView({120.5f, 0.0f, 100.5f});
    const AiHandle targetHandle = lastHandle;
    target->shape.radius = 1.0f;
    // The corner (117, 100) is about 3.54 from the target at (120.5, 100.5): inside an approach
    // distance of 4.0 but outside 3.0, where no route is requested at all.
    const struct
    {
        const char* what;
        std::function<bool(i32, i32)> blocked;
        f32 approach;
        bool valid;
        Vec3 goal;
    } cases[] = {
        {"the first free cell toward the bot", shortBlock, 4.0f, true, {117.0f, 0.0f, 100.0f}},
        {"toward the nearest free cell", longBlock, 4.0f, true, {120.0f, 0.0f, 97.0f}},
        {"nothing within the approach distance", shortBlock, 3.0f, false, {}},
    };
    for (const auto& c : cases)
    {
        // Replaces the previous case's blocked cells and rebuilds the map. This must come before
        // the move is built, because the goal is chosen and requested during construction.
        block(c.blocked);
        bot.requests.clear();
        bot.route = {MapPos{110, 0, 100}};
        auto* move = new BAPAMoveToObjectFinding(&bot, targetHandle, c.approach, 0, 0, nullptr, 0, 1, true,
                                                 nullptr, 1.0f);
        bool valid = false;
        move->getWaypoint(&valid);
        EXPECT_EQ(valid, c.valid) << c.what;
        ASSERT_EQ(bot.requests.size(), c.valid ? 1u : 0u) << c.what;
        if (c.valid)
        {
            EXPECT_EQ(bot.requests[0].target, c.goal) << c.what;
            EXPECT_EQ(bot.requests[0].kind, 2u);
            EXPECT_FLOAT_EQ(bot.requests[0].radius, 1.1f) << "the smaller of the approach and 1.1 radii";
        }
        EXPECT_EQ(move->getTargetObjectHandle(), targetHandle);
        deleteStatement(move);
    }

    // A free target cell is the goal itself.
    addView({140.5f, 0.0f, 140.5f});
    // The last block covers x 118 to 122 only, so cell (140, 140) is free. The goal is then the
    // target's exact position, not a cell corner, and the cleared search flag turns kind 2 into
    // kind 3.
    bot.requests.clear();
    auto* move =
        new BAPAMoveToObjectFinding(&bot, lastHandle, 3.0f, 0, 0, nullptr, 0, 1, false, nullptr, 1.0f);
    ASSERT_EQ(bot.requests.size(), 1u);
    EXPECT_EQ(bot.requests[0].target, Vec3(140.5f, 0.0f, 140.5f));
    EXPECT_EQ(bot.requests[0].kind, 3u);
    deleteStatement(move);
}

TEST_F(MoveActionsTest, AnObjectMoveStartedTooCloseBacksAway)
{
    // The target is 2.0 ahead, inside the close distance of 3.0, which is what makes the move back
    // away instead of approaching.
    own->position = {100.5f, 0.0f, 100.5f}; // facing +z
    MoveView* target = addView({100.5f, 0.0f, 102.5f});
    (void)target;
    const AiHandle targetHandle = lastHandle;
    // Straight back, 4.5 from z 100.5 gives z 96, hence cell (100, 96). With columns 99 to 101
    // blocked behind the bot, the goal shifts to column 102 in the same row. In the last case only
    // the bot's own cell is free, and nothing is requested.
    const struct
    {
        const char* what;
        std::function<bool(i32, i32)> blocked;
        bool valid;
        Vec3 goal;
    } cases[] = {
        {"straight back along its forward axis", [](i32, i32) { return false; }, true, {100.0f, 0.0f, 96.0f}},
        // Behind blocked: the free cell most directly away from the target, sideways and back.
        {"the free cell most directly away",
         [](i32 x, i32 z) { return z <= 99 && x >= 99 && x <= 101; },
         true,
         {102.0f, 0.0f, 96.0f}},
        {"no free cell far enough", [](i32 x, i32 z) { return !(x == 100 && z == 100); }, false, {}},
    };
    for (const auto& c : cases)
    {
        block(c.blocked);
        bot.requests.clear();
        auto* move =
            new BAPAMoveToObjectFinding(&bot, targetHandle, 4.5f, 0, 0, nullptr, 0, 1, true, nullptr, 3.0f);
        EXPECT_EQ(move->getCloseDistance(), 3.0f);
        ASSERT_EQ(bot.requests.size(), c.valid ? 1u : 0u) << c.what;
        if (c.valid) EXPECT_EQ(bot.requests[0].target, c.goal) << c.what;
        deleteStatement(move);
    }
    // The close distance is cut to the approach distance.
    auto* cut =
        new BAPAMoveToObjectFinding(&bot, targetHandle, 2.0f, 0, 0, nullptr, 0, 1, true, nullptr, 3.0f);
    EXPECT_EQ(cut->getCloseDistance(), 2.0f);
    deleteStatement(cut);
}

TEST_F(MoveActionsTest, ReplanningOnAConditionThatStaysTrue)
{
    addView({130.5f, 0.0f, 100.5f});
    const AiHandle targetHandle = lastHandle;
    // Already true when the move is built, so the first update must not take it for a change from
    // false to true.
    bool replan = true;
    bot.route = {MapPos{110, 0, 100}, MapPos{120, 0, 100}};
    auto* move = new BAPAMoveToObjectFinding(&bot, targetHandle, 3.0f, 0, 0, nullptr, 0, 1, true,
                                             new SetCondition(&replan), 1.0f);
    ASSERT_EQ(bot.requests.size(), 1u) << "the path requested at construction";
    // The steps run on one move and the counts add up, so their order matters. A new request needs
    // a true condition together with either a change from false since the previous update or the
    // last waypoint.
    const struct
    {
        const char* what;
        bool condition;
        bool lastLeg;
        size_t requests;
    } steps[] = {
        {"true since construction, not on the last waypoint", true, false, 1},
        {"still not", true, false, 1},
        {"on the last waypoint", true, true, 2},
        {"still on it", true, true, 3},
        {"false", false, false, 3},
        {"true again: at once", true, false, 4},
        {"and then not before the last waypoint", true, false, 4},
    };
    for (const auto& step : steps)
    {
        replan = step.condition;
        bot.route = step.lastLeg ? std::deque<MapPos>{MapPos{120, 0, 100}}
                                 : std::deque<MapPos>{MapPos{110, 0, 100}, MapPos{120, 0, 100}};
        move->updatePath(&bot, false);
        EXPECT_EQ(bot.requests.size(), step.requests) << step.what;
    }
    // One advance for each of the seven updates, whether or not that update also requested a new
    // path.
    EXPECT_EQ(bot.advances, 7);

    // A vanished target leaves no waypoint.
    aiHandleTable()->release(targetHandle);
    // The fixture releases the handles left in this list, so one released here has to be taken
    // out. The target was added last and is therefore at the back.
    handles.pop_back();
    // The route still holds two waypoints from the last step, so the missing waypoint is due to
    // the vanished target alone.
    EXPECT_FALSE(move->updatePath(&bot, false));
    bool valid = true;
    move->getWaypoint(&valid);
    EXPECT_FALSE(valid);
    deleteStatement(move);
}

TEST_F(MoveActionsTest, LookAheadLooksAlongTheBotsForwardAxis)
{
    own->face(1.0f, 0.0f);
    auto* look = new BAPALookAhead(&bot, 0.1f, nullptr, 0, 1);
    Vec3 dir;
    bool valid = false;
    look->getLookDirection(&dir, &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(dir, Vec3(1.0f, 0.0f, 0.0f));
    // The front handle is the bot's own view, added first by the fixture. It is erased from the
    // list as well, so that the teardown does not release it again.
    aiHandleTable()->release(handles.front());
    handles.erase(handles.begin());
    look->getLookDirection(&dir, &valid);
    EXPECT_FALSE(valid);
    // The earlier direction is overwritten, not left in place for a caller that ignores the flag.
    EXPECT_EQ(dir, Vec3());
    deleteStatement(look);
}
} // namespace moveactionstest
