// A bot's orders and move goals: reach radii, urgencies, consumed and rotated waypoints,
// blocked waypoints, areas and landing zones (through test areas and zones of their own).
#include "NullBot.h"

#include "AIInterfaces/IStrategicAreas.h"
#include "ai/BotOrders.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// A bot with a vehicle radius and a side.
struct RadiusBot final : aitest::NullBot
{
    explicit RadiusBot(f32 r) : radius(r) {}
    f32 getVehicleRadius() override { return radius; }
    u32 getSide() override { return 2; }
    f32 radius;
};

// An area: an x-z rectangle, a radius and a status per side, and a fixed random point.
struct TestArea final : IStrategicArea
{
    bool isInside(const Vec3& p) const override
    {
        // The rectangle's y bounds are compared with the position's z. Height is ignored, and a
        // point on an edge counts as inside.
        return p.x >= min.x && p.x <= max.x && p.z >= min.y && p.z <= max.y;
    }
    void getRandomPosition(u32 side, f32 factor, Vec2& out) override
    {
        // The side and factor are recorded so a test can check what an order asked for. The answer
        // is a fixed point, which makes the moved waypoint predictable: (55, 66) becomes the
        // position (55, 0, 66).
        askedSide = side;
        askedFactor = factor;
        out = randomPoint;
    }
    // Status and radius ignore the side they are asked for, so a test sets one value for all
    // sides.
    u32 getStatus(u32) const override { return status; }
    f32 getRadius(u32) const override { return radius; }
    f32 getSideValue(i32, i32) override { return 0.0f; }

    // By default the rectangle lies away from every bot position used here, so a bot is inside
    // only after a test lowers min.
    Vec2 min{1000.0f, 1000.0f}, max{1010.0f, 1010.0f};
    f32 radius = 8.0f;
    u32 status = 0;
    Vec2 randomPoint{55.0f, 66.0f};
    u32 askedSide = 0;
    f32 askedFactor = 0.0f;
};

// The tests hand this manager to no order, yet the orders reach its areas by index. It therefore
// has to exist before an update that needs an area and outlive it.
struct TestAreas final : IStrategicAreaManager
{
    IStrategicArea* getArea(i32 index) override
    {
        // An index of -1, used here for a waypoint without an area, answers null, as does an index
        // past the end.
        return index >= 0 && size_t(index) < areas.size() ? areas[size_t(index)].get() : nullptr;
    }
    TestArea& add()
    {
        areas.push_back(std::make_unique<TestArea>());
        return *areas.back();
    }
    // Each area is allocated separately, so the reference add() returned stays valid when the
    // vector grows.
    std::vector<std::unique_ptr<TestArea>> areas;
};

// A zone whose distance is the plain distance to a point; answers fixed positions.
struct TestZone final : ILandingZone
{
    f32 getDistance(const Vec2& p) const override { return std::sqrt((p - centre).lengthSquared()); }
    bool getBeachPosition(i32 vehicle, Vec2& out) const override
    {
        askedVehicle = vehicle;
        out = beach;
        return true;
    }
    bool findLandingPosition(i32 vehicle, Vec2& out, f32 inset) const override
    {
        askedVehicle = vehicle;
        askedInset = inset;
        // The position is written even when the answer is false, so a goal has to go by the return
        // value and not by the output.
        out = landing;
        return landingFound;
    }
    Vec2 centre{100.0f, 0.0f};
    Vec2 beach{1.0f, 2.0f};
    Vec2 landing{3.0f, 4.0f};
    bool landingFound = true;
    // Mutable because the zone's queries are const but still have to record their arguments.
    mutable i32 askedVehicle = -1;
    mutable f32 askedInset = 0.0f;
};

// Height comes last and defaults to 0: at(0, 0, 8) is 8 m above the origin, and at(1, 2, 3) is x
// 1, y 3, z 2.
Vec3 at(f32 x, f32 z = 0.0f, f32 y = 0.0f)
{
    return {x, y, z};
}

// Waypoint, patrol and landing orders raise a radius below 5.0 to 5.0, while fly-to and 3-D patrol
// keep small ones. NaN must also end as 5.0, which depends on how the comparison is written:
// std::max(nan, 5.0f) would return NaN.
TEST(BotOrders, RadiiAreKeptOrRaisedByKind)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::unique_ptr<BotOrder> order;
        f32 radius;
    };
    Case cases[] = {
        {"waypoints 3.0", std::make_unique<WaypointOrder>(3.0f, 1, std::list<Vec3>{at(1)}, -1), 5.0f},
        {"waypoints 7.5", std::make_unique<WaypointOrder>(7.5f, 1, std::list<Vec3>{at(1)}, -1), 7.5f},
        {"waypoints NaN", std::make_unique<WaypointOrder>(nan, 1, std::list<Vec3>{at(1)}, -1), 5.0f},
        {"patrol 3.0", std::unique_ptr<BotOrder>(PatrolOrder::create(3.0f, 2, {at(1)})), 5.0f},
        {"fly-to 1.0", std::make_unique<FlyToOrder>(1.0f, 1.0f, 25.0f, 1, std::list<Vec3>{at(1)}), 1.0f},
        {"3-D patrol 2.0", std::unique_ptr<BotOrder>(Patrol3dOrder::create(2.0f, 10.0f, 2.0f, 100, {at(1)})),
         2.0f},
        {"landing 2.0",
         std::make_unique<LandingZoneGoal>(nullptr, 2.0f, 0, 3, std::list<RouteWaypoint>{}, nullptr), 5.0f},
        {"landing 7.3",
         std::make_unique<LandingZoneGoal>(nullptr, 7.3f, 0, 3, std::list<RouteWaypoint>{}, nullptr), 7.3f},
        {"hold", std::make_unique<HoldPositionGoal>(at(1)), 0.0f},
    };
    for (Case& c : cases)
    {
        // The patrols come from create(), which can answer null, so the test stops here before
        // using the pointer.
        ASSERT_NE(c.order, nullptr) << c.what;
        EXPECT_FLOAT_EQ(c.order->getRadius(), c.radius) << c.what;
        EXPECT_TRUE(c.order->changed) << c.what << ": the first waypoint is new";
    }
}

TEST(BotOrders, AWaypointIsConsumedStrictlyInsideTheReachRadius)
{
    RadiusBot bot(1.0f); // R = ceil(5.0) + 1.0 = 6.0
    struct Case
    {
        f32 distance;
        size_t left;
    };
    // At 5.9 the first waypoint goes; at exactly 6.0 it stays. The second waypoint at 100 is
    // needed because the last one of an order is not consumed.
    for (const Case& c : {Case{5.9f, 1}, Case{6.0f, 2}, Case{20.0f, 2}})
    {
        WaypointOrder order(5.0f, 1, {at(0), at(100)}, -1);
        // A new order starts with the flag set. Clearing it lets the check below show whether this
        // update consumed a waypoint.
        order.changed = false;
        EXPECT_FLOAT_EQ(order.update(at(c.distance), &bot), 1.0f) << c.distance;
        EXPECT_EQ(order.waypoints.size(), c.left) << c.distance;
        EXPECT_EQ(order.changed, c.left == 1) << c.distance;
        EXPECT_FALSE(order.arrived) << c.distance;
    }
}

// The expected values follow d^2 / (2R)^2, capped at 1 and dropping to 0 strictly inside R. With R
// = 6 the divisor is 144: 20 m gives 400 / 144, capped to 1; 6 m gives 36 / 144 = 0.25; 5 m is
// inside and gives 0, not 25 / 144. Arrival is reported before the urgency reaches 0, as at 7 m.
TEST(BotOrders, TheLastWaypointsUrgencyFallsWithTheSquaredDistance)
{
    RadiusBot bot(1.0f); // R = 6.0, R^2 = 36
    struct Case
    {
        f32 distance;
        f32 urgency;
        bool arrived;
    };
    const Case cases[] = {
        {20.0f, 1.0f, false},         {10.0f, 100.0f / 144.0f, false},
        {7.0f, 49.0f / 144.0f, true}, {6.0f, 0.25f, true},
        {5.0f, 0.0f, true},           {0.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        WaypointOrder order(5.0f, 1, {at(0)}, -1);
        EXPECT_FLOAT_EQ(order.update(at(c.distance), &bot), c.urgency) << c.distance;
        EXPECT_EQ(order.arrived, c.arrived) << c.distance;
        EXPECT_EQ(order.waypoints.size(), 1u) << "the last waypoint is never removed";
        Vec3 target;
        EXPECT_TRUE(order.getTarget(&target));
    }

    // An order without waypoints counts as arrived but has no target, so a caller has to check
    // what getTarget answers.
    WaypointOrder empty(5.0f, 1, std::list<Vec3>{}, 7);
    Vec3 target;
    EXPECT_FLOAT_EQ(empty.update(at(0), &bot), 0.0f);
    EXPECT_TRUE(empty.arrived);
    EXPECT_FALSE(empty.getTarget(&target));
}

// The area's squared radius is taken off the squared distance before dividing by 144. At 8.5 m
// that is 72.25 - 64 = 8.25, or about 0.057, which the floor raises to 0.1. At 30 m the value is
// capped at 1 before the status doubles it, hence 2.0.
TEST(BotOrders, TheLastWaypointsAreaShapesItsUrgency)
{
    RadiusBot bot(1.0f);
    TestAreas areas;
    TestArea& area = areas.add(); // radius 8, status 0, far from the bot
    struct Case
    {
        const char* what;
        u32 status;
        bool inside;
        f32 distance;
        f32 urgency;
        bool arrived;
    };
    const Case cases[] = {
        {"10 m: 100 - 64 = 36", 0, false, 10.0f, 0.25f, true},
        {"8.5 m: below the floor", 0, false, 8.5f, 0.1f, true},
        {"not owned: twice the urgency", 1, false, 30.0f, 2.0f, false},
        {"inside the area", 0, true, 30.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        area.status = c.status;
        // Only min moves; max stays at (1010, 1010), so the rectangle then stretches over the bot
        // at (30, 0). Both fields are set in every case because the area is shared between them.
        area.min = c.inside ? Vec2(-100.0f, -100.0f) : Vec2(1000.0f, 1000.0f);
        WaypointOrder order(5.0f, 2, {OrderWaypoint{at(0), 0}});
        EXPECT_FLOAT_EQ(order.update(at(c.distance), &bot), c.urgency) << c.what;
        EXPECT_EQ(order.arrived, c.arrived) << c.what;
    }
}

// A blocked waypoint without an area is dropped if another follows; one with an area is moved to a
// point the area supplies. Both clear the request. A last waypoint without an area can do neither,
// so the order stays blocked.
TEST(BotOrders, ABlockedWaypointIsDroppedOrMovedWithinItsArea)
{
    RadiusBot bot(1.0f);
    TestAreas areas;
    TestArea& area = areas.add();

    WaypointOrder plain(5.0f, 1, {at(50), at(100), at(150)}, -1);
    plain.setBlocked(true);
    plain.changed = false;
    EXPECT_FLOAT_EQ(plain.update(at(0), &bot), 1.0f);
    EXPECT_EQ(plain.waypoints.size(), 2u) << "the blocked waypoint went";
    EXPECT_TRUE(plain.changed);
    EXPECT_FALSE(plain.isBlocked());

    WaypointOrder withArea(5.0f, 2, {OrderWaypoint{at(50), 0}, OrderWaypoint{at(100), -1}});
    withArea.setBlocked(true);
    withArea.changed = false;
    // The bot stands 3 m up, so a height wrongly taken from the bot would show as 3 in the new
    // position, where 0 is expected.
    EXPECT_FLOAT_EQ(withArea.update(at(0, 0, 3.0f), &bot), 1.0f);
    ASSERT_EQ(withArea.waypoints.size(), 2u) << "kept, somewhere else in its area";
    EXPECT_EQ(withArea.waypoints.front().position, Vec3(55.0f, 0.0f, 66.0f));
    // This is the side RadiusBot::getSide answers.
    EXPECT_EQ(area.askedSide, 2u);
    EXPECT_FLOAT_EQ(area.askedFactor, 0.9f);
    // The target has moved although the flag stays false, so code that watches only this flag does
    // not notice the move.
    EXPECT_FALSE(withArea.changed);
    EXPECT_FALSE(withArea.isBlocked());

    WaypointOrder last(5.0f, 1, {at(50)}, -1);
    last.setBlocked(true);
    EXPECT_FLOAT_EQ(last.update(at(0), &bot), 0.0f) << "a blocked last waypoint has no urgency";
    EXPECT_TRUE(last.isBlocked()) << "and stays blocked";
}

TEST(BotOrders, APatrolLoopsThroughItsPointsAndNeedsOne)
{
    std::unique_ptr<PatrolOrder> patrol(PatrolOrder::create(5.0f, 3, {at(0), at(100), at(200)}));
    ASSERT_NE(patrol, nullptr);
    const Vec3 a = at(0), b = at(100), c = at(200);
    patrol->changed = false;
    // Without a bot the patrol works from its own radius. The reached point goes from the front to
    // the back of the list.
    EXPECT_FLOAT_EQ(patrol->update(at(1), nullptr), 1.0f);
    EXPECT_EQ(patrol->waypoints, (std::list<Vec3>{b, c, a}));
    EXPECT_TRUE(patrol->changed);
    // Standing on each target in turn makes every update rotate the list; six steps are two full
    // laps.
    for (int i = 0; i < 6; ++i)
    {
        Vec3 target;
        ASSERT_TRUE(patrol->getTarget(&target));
        patrol->update(target, nullptr);
    }
    EXPECT_EQ(patrol->waypoints.size(), 3u) << "a patrol never empties";
    EXPECT_FALSE(patrol->arrived);
    patrol->setBlocked(true);
    EXPECT_FLOAT_EQ(patrol->update(at(100), nullptr), 0.0f);

    // A ground patrol measures on the ground: a point given 8 m above where the bot stands
    // over it is reached.
    std::unique_ptr<PatrolOrder> raised(PatrolOrder::create(5.0f, 2, {at(0, 0, 8), at(100)}));
    ASSERT_NE(raised, nullptr);
    // The bot is 1 m away on the ground but about 8.06 m away in space, so a 3-D distance would
    // miss the 5 m radius.
    raised->update(at(1), nullptr);
    EXPECT_EQ(raised->waypoints.front(), at(100));

    // Within the reach a ground plan stops at, the radius rounded up plus the bot's own: a bot
    // of radius 1 standing 6.5 m from a point of a 5.2 m patrol (reach 7) has reached it, at
    // 7.5 m it has not.
    RadiusBot bot(1.0f);
    std::unique_ptr<PatrolOrder> reach(PatrolOrder::create(5.2f, 2, {at(0), at(100)}));
    ASSERT_NE(reach, nullptr);
    // The miss is tested first because a hit rotates the list. Without rounding 5.2 up to 6 the
    // reach would be 6.2, and the 6.5 m case below would fail.
    reach->update(at(7.5f), &bot);
    EXPECT_EQ(reach->waypoints.front(), at(0));
    reach->update(at(6.5f), &bot);
    EXPECT_EQ(reach->waypoints.front(), at(100));

    std::unique_ptr<Patrol3dOrder> air(
        Patrol3dOrder::create(5.0f, 10.0f, 2.0f, 100, {at(0, 0, 50), at(100)}));
    ASSERT_NE(air, nullptr);
    air->update(at(1, 0, 61), nullptr);
    EXPECT_EQ(air->waypoints.front(), at(0, 0, 50)) << "11 m above is outside the tolerance";
    // Now the bot is 9 m below the point, within the 10 m tolerance, and 1 m away on the ground.
    air->update(at(1, 0, 41), nullptr);
    EXPECT_EQ(air->waypoints.front(), at(100));

    // The capture has to exist before the two calls, whose log lines are counted below.
    testsupport::LogCapture log;
    EXPECT_EQ(PatrolOrder::create(5.0f, 1, {}), nullptr);
    EXPECT_EQ(Patrol3dOrder::create(5.0f, 10.0f, 1.0f, 100, {}), nullptr);
    EXPECT_EQ(log.texts().size(), 2u) << "one line each";
}

TEST(BotOrders, FlyToAnswersOneUntilWithinReachAndDropsWaypointsItLeaves)
{
    FlyToOrder order(1.0f, 1.0f, 25.0f, 1, {at(0, 0, 100)});
    struct Case
    {
        Vec3 position;
        f32 urgency;
    };
    const Case cases[] = {
        {at(50, 0, 100), 1.0f},
        {at(0.5f, 0, 100), 0.125f},   // (0 + 0.25) / 2
        {at(0.5f, 0, 100.5f), 0.25f}, // (0.25 + 0.25) / 2
        {at(0.5f, 0, 101.5f), 1.0f},  // above the tolerance
    };
    // One order serves all the cases. The last step moves away from the point, yet a single
    // remaining waypoint is kept.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(order.update(c.position, nullptr), c.urgency) << c.position.x;
    EXPECT_EQ(order.waypoints.size(), 1u);

    FlyToOrder route(1.0f, 1.0f, 25.0f, 2, {at(100), at(200)});
    route.changed = false;
    // The distances to the first waypoint run 100, 90, 95. None is within the reach of 1, so the
    // drop on the third update comes from the growing distance, not from arrival.
    route.update(at(0), nullptr);
    EXPECT_EQ(route.waypoints.size(), 2u);
    route.update(at(10), nullptr);
    EXPECT_EQ(route.waypoints.size(), 2u) << "closer";
    route.update(at(5), nullptr);
    EXPECT_EQ(route.waypoints.size(), 1u) << "moving away drops it";
    EXPECT_TRUE(route.changed);
    route.setBlocked(true);
    EXPECT_FLOAT_EQ(route.update(at(5), nullptr), 0.0f);

    FlyToOrder none(1.0f, 1.0f, 25.0f, 1, {});
    EXPECT_FLOAT_EQ(none.update(at(0), nullptr), 0.0f);
    EXPECT_TRUE(none.arrived);
}

TEST(BotOrders, HoldPositionTakesTheRatedPosition)
{
    HoldPositionGoal hold(at(1, 2, 3));
    hold.changed = false;
    // The position passed to update replaces the one given at construction, so the goal holds
    // wherever the bot was last rated.
    EXPECT_FLOAT_EQ(hold.update(at(7, 8, 9), nullptr), 0.0f);
    EXPECT_TRUE(hold.changed);
    Vec3 target;
    ASSERT_TRUE(hold.getTarget(&target));
    EXPECT_EQ(target, at(7, 8, 9));
    EXPECT_EQ(hold.getKind(), 8u);
}

// The reach is 9.0, tested strictly: 8.99 and 8.5 go in successive calls, while 9.0 stays until
// the bot steps to 0.5 and the distance becomes 8.5. Unlike a waypoint order, a landing route may
// lose its last waypoint.
TEST(BotOrders, ALandingRouteLosesOneWaypointPerRating)
{
    RadiusBot bot(1.0f); // reach 8.0 + 1.0 for 7.3
    TestAreas areas;
    TestArea& area = areas.add();
    TestZone zone;
    // The goal's constructor writes its zone through this pointer; other tests pass null and get
    // no record.
    ILandingZone* record = nullptr;
    LandingZoneGoal goal(&zone, 7.3f, 4, 3, {{at(8.99f), -1}, {at(8.5f), -1}, {at(9.0f), -1}, {at(500), 0}},
                         &record);
    EXPECT_EQ(record, &zone);

    for (size_t left : {3u, 2u})
    {
        goal.changed = false;
        EXPECT_FLOAT_EQ(goal.update(at(0), &bot), 1.0f);
        EXPECT_EQ(goal.waypoints.size(), left) << "two in reach leave one per call";
        EXPECT_TRUE(goal.changed);
    }
    goal.changed = false;
    goal.update(at(0), &bot);
    EXPECT_EQ(goal.waypoints.size(), 2u) << "exactly on the reach circle: kept";
    EXPECT_FALSE(goal.changed);
    goal.update(at(0.5f), &bot);
    EXPECT_EQ(goal.waypoints.size(), 1u);

    goal.changed = false;
    goal.setBlocked(true);
    goal.update(at(0), &bot);
    ASSERT_EQ(goal.waypoints.size(), 1u);
    EXPECT_EQ(goal.waypoints.front().position, Vec3(55.0f, 0.0f, 66.0f)) << "moved within its area";
    EXPECT_FALSE(goal.changed) << "a move is no change";
    EXPECT_FALSE(goal.isBlocked());

    // Lowering min stretches the area over the origin. The waypoint now lies about 86 m away, so
    // being inside its area is what removes it, not the reach.
    area.min = {-100.0f, -100.0f};
    goal.update(at(0), &bot);
    EXPECT_TRUE(goal.waypoints.empty()) << "inside the waypoint's area";
    std::list<Vec3> positions;
    goal.appendWaypointPositions(positions);
    EXPECT_TRUE(positions.empty());
}

// With no route the goal turns to the zone at once. At 5 m it counts as near, heads for the beach
// position and has no distance left. At 10 m and beyond it asks for a landing position and reports
// the full distance.
TEST(BotOrders, TheLandingApproachFollowsTheZone)
{
    RadiusBot bot(0.0f);
    TestZone zone; // centre (100, 0)
    struct Case
    {
        f32 x;
        bool near;
        bool changed;
        f32 distanceLeft;
    };
    const Case cases[] = {
        {95.0f, true, true, 0.0f}, {90.0f, false, false, 10.0f}, {80.0f, false, false, 20.0f}};
    for (const Case& c : cases)
    {
        LandingZoneGoal goal(&zone, 1.0f, 4, 3, {}, nullptr);
        EXPECT_FLOAT_EQ(goal.update(at(c.x), &bot), 1.0f) << c.x;
        EXPECT_EQ(goal.nearZone, c.near) << c.x;
        EXPECT_EQ(goal.changed, c.changed) << c.x;
        EXPECT_FLOAT_EQ(goal.distanceLeft, c.distanceLeft) << c.x;
        Vec3 target;
        EXPECT_TRUE(goal.getTarget(&target));
        EXPECT_EQ(target, c.near ? Vec3(1.0f, 0.0f, 2.0f) : Vec3(3.0f, 0.0f, 4.0f)) << c.x;
        EXPECT_EQ(zone.askedVehicle, 4);
        // The beach query takes no inset, so there is nothing to check when the bot is near.
        if (!c.near)
        {
            EXPECT_FLOAT_EQ(zone.askedInset, 10.0f);
        }
    }
    zone.landingFound = false;
    LandingZoneGoal lost(&zone, 1.0f, 4, 3, {}, nullptr);
    // At 50 m the goal is not near, so it asks for the landing position, which the zone now
    // refuses.
    lost.update(at(50), &bot);
    Vec3 target;
    EXPECT_FALSE(lost.getTarget(&target)) << "no landing position";

    // No area manager exists in this test, so area index 0 leads nowhere. The blocked waypoint is
    // dropped although it is the last, where a waypoint order would keep it.
    LandingZoneGoal noZone(nullptr, 1.0f, 4, 3, {{at(50), 0}}, nullptr);
    noZone.setBlocked(true);
    EXPECT_FLOAT_EQ(noZone.update(at(0), &bot), 0.0f)
        << "no area: the request drops the waypoint, no zone to go to";
    EXPECT_FALSE(noZone.getTarget(&target));
}
} // namespace
