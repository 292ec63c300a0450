// A bot's route requests, path search, route following and potential obstacles, over a small
// hand-made search map (256 x 256 cells of 1.0, a wall) answered by the search-map manager,
// with test views of the bot's vehicle and of other objects in the AI handle table.
#include "PathfindingTestSupport.h"
#include "WorldTestSupport.h"

#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/BehaviourSelector.h"
#include "ai/BotOrders.h"
#include "ai/pathfinding/AStarLocalSearch.h"
#include "ai/pathfinding/PathfindingDebugDrawing.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "ai/pathfinding/StrategicMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// The wall: x 120 to 123 for z below 220; the way round passes above it.
bool inWall(i32 x, i32 z)
{
    return x >= 120 && x < 124 && z < 220;
}

struct TestShape final : AiShapePart
{
    Vec3 getLocalOffset() override { return offset; }
    f32 getRadius() override { return radius; }
    f32 getOutline(std::vector<Vec2>& out) override
    {
        out.insert(out.end(), outline.begin(), outline.end());
        return outlineRadius;
    }
    Vec3 offset;
    f32 radius = 2.0f;
    std::vector<Vec2> outline{{0.0f, 0.0f}};
    f32 outlineRadius = 1.0f;
};

struct TestMovement final : AiMovementPart
{
    Vec3 getVelocity() override { return velocity; }
    f32 getSpeed() override { return velocity.length(); }
    f32 getCommandedSpeed() override { return commanded; }
    bool acceptsPosition(const Vec3&) override { return false; }
    u32 getMovementFlags() override { return flags; }
    i32 getSearchMap() override { return 0; }
    f32 getMovementValue() override { return movementValue; }
    Vec3 velocity;
    f32 commanded = 0.0f;
    u32 flags = 0;
    f32 movementValue = 2.0f;
};

// One side's view of an object: a position (identity rotation), flags, links and parts.
struct TestView final : AiUnitEntry
{
    Vec3 getPosition() const override { return position; }
    Mat4 getTransform() const override
    {
        Mat4 m = Mat4::identity();
        m.rows[3] = Vec4(position, 1.0f);
        return m;
    }
    u32 getViewFlags() const override { return flags; }
    void getHeading(Vec3& out) const override { out = heading; }
    AiHandle getOccupiedVehicleView(u32) const override { return occupied; }
    bool hasLinkedControlObject() const override { return linked != NoAiHandle; }
    AiHandle getLinkedControlView(u32) const override { return linked; }
    world::IObject* getWorldObject() const override { return object; }
    AiShapePart* getShapePart() override { return &shape; }
    AiMovementPart* getMovementPart() override { return &movement; }

    Vec3 position;
    u32 flags = 0;
    Vec3 heading{0.0f, 0.0f, 1.0f};
    AiHandle occupied = NoAiHandle;
    AiHandle linked = NoAiHandle;
    world::IObject* object = nullptr;
    TestShape shape;
    TestMovement movement;
};

// The AI clock the obstacles stamp; real time stands still, so searches finish in one call.
struct TestClock final : IAIMainCore
{
    f32 getTime() override { return time; }
    f32 getFrameTime() override { return 0.0f; }
    f64 getRealTime() override { return 0.0; }
    bool reset() override { return true; }
    f32 time = 0.0f;
};

// A manager whose strategic searches answer a given path.
struct ScriptedMaps final : SearchMapManager
{
    bool runStrategicSearch(u32 resource, u32 v, const MapPos& from, const MapPos& to, f32 radius,
                            f64& budget, AStarPathVisitor& visitor, bool& timedOut, bool resume) override
    {
        if (!scripted)
            return SearchMapManager::runStrategicSearch(resource, v, from, to, radius, budget, visitor,
                                                        timedOut, resume);
        ++strategicSearches;
        timedOut = false;
        for (const MapPos& p : strategicPath)
            visitor.visit(p.x, p.y, p.z);
        return true;
    }
    // Scripted local legs, one a search, while any are left.
    bool runLocalSearch(u32 resource, u32 v, MapPos& from, const MapPos& to, f32 radius, f64& budget,
                        AStarPathVisitor& visitor, bool& timedOut, bool resume,
                        const std::vector<f32>* circles) override
    {
        if (legs.empty())
            return SearchMapManager::runLocalSearch(resource, v, from, to, radius, budget, visitor, timedOut,
                                                    resume, circles);
        timedOut = false;
        for (const MapPos& p : legs.front())
            visitor.visit(p.x, p.y, p.z);
        legs.erase(legs.begin());
        return true;
    }
    bool scripted = false;
    std::vector<MapPos> strategicPath;
    i32 strategicSearches = 0;
    std::vector<std::vector<MapPos>> legs;
};

class BotMovementTest : public worldtest::WorldFixture
{
protected:
    BotMovementTest() : savedDimensions(searchMapDimensions()), savedRandom(globalRandomGenerator.getState())
    {
        setSearchMapDimensionBits(8, 32, 8);
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
        createAiHandleTable();
        EXPECT_TRUE(maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
        EXPECT_TRUE(maps.addSearchType("Tank", 0, 0));
        pathtest::fillPyramid(*maps.getSearchMapEntry(0)->searchMap, inWall);
        maps.getStrategicMap(0)->buildStrategicMap();
        maps.numAStarResources(2);
        maps.setSmoothing(0, 100000); // the whole route ahead

        bot = std::make_unique<AiBot>(new AiObjectHandle, 0u, nullptr, 1.0f, 1.0f, 0u, 0.5f, nullptr, nullptr,
                                      new BehaviourState, nullptr, 1u, nullptr, nullptr);
        vehicleObject = makeObject("vehicle");
        vehicle = addView({100.0f, 0.0f, 100.0f});
        vehicle->object = vehicleObject;
        vehicle->shape.radius = 3.0f;
        bot->setVehicleHandle(vehicleHandle);
    }
    ~BotMovementTest() override
    {
        bot.reset();
        for (AiHandle h : handles)
            aiHandleTable()->release(h);
        destroyAiHandleTable();
        setSearchMapDimensionBits(savedDimensions.bitsX, savedDimensions.bitsY, savedDimensions.bitsZ);
        setSearchMapDimensionScales(savedDimensions.scaleX, savedDimensions.scaleY, savedDimensions.scaleZ);
        globalRandomGenerator.setState(savedRandom);
    }

    TestView* addView(const Vec3& position)
    {
        auto* view = new TestView;
        view->position = position;
        const AiHandle h = aiHandleTable()->insert(view);
        handles.push_back(h);
        if (handles.size() == 1) vehicleHandle = h;
        lastHandle = h;
        return view;
    }

    // An object view near the vehicle with a world object of its own.
    AiHandle addObstacle(const Vec3& position)
    {
        TestView* view = addView(position);
        view->object = makeObject();
        return lastHandle;
    }

    // Path-search steps until the request is complete or abandoned.
    bool searchToEnd(f64 budget = 1.0)
    {
        for (i32 i = 0; i < 200; ++i)
        {
            bool pending = false;
            const bool ok = bot->updatePathSearch(&budget, &pending, nullptr);
            const u32 state = bot->getCurrentPath()->state;
            if (!ok || state == BotPathRequest::Idle) return false;
            if (state == BotPathRequest::RouteComplete) return true;
        }
        return false;
    }

    // A new route from the cell to the cell, searched to its end: its Manhattan length, each
    // step between waypoints a free line (or, where a free line is not asked for, each
    // waypoint a free cell: a step across a coarse cell may cut the corner of a blocked fine
    // one); -1 when the search fails.
    i32 routeLength(const MapPos& from, const MapPos& to, bool freeLines = true)
    {
        vehicle->position = Vec3(f32(from.x) + 0.5f, 0.0f, f32(from.z) + 0.5f);
        const Vec3 target(f32(to.x) + 0.5f, 0.0f, f32(to.z) + 0.5f);
        bot->getCurrentPath()->flags |= BotPathRequest::ObstaclesChangedFlag; // never the route before
        if (!bot->requestRoute(&target, 0, 0.0f) || !searchToEnd()) return -1;
        const BotPathRequest& r = *bot->getCurrentPath();
        EXPECT_GT(r.routeQueue.size(), 2u);
        EXPECT_EQ(r.routeQueue.back(), (MapPos{to.x, r.routeQueue.back().y, to.z}));
        i32 length = 0;
        for (size_t i = 0; i + 1 < r.routeQueue.size(); ++i)
        {
            const MapPos& a = r.routeQueue[i];
            const MapPos& b = r.routeQueue[i + 1];
            if (freeLines)
                EXPECT_TRUE(maps.traceFreeLine(0, mapPosToVec2(a), mapPosToVec2(b), nullptr)) << "leg " << i;
            else
                EXPECT_TRUE(maps.isFree(0, b)) << "waypoint " << i + 1;
            length += std::abs(b.x - a.x) + std::abs(b.z - a.z);
        }
        return length;
    }

    SearchMapDimensions savedDimensions;
    i32 savedRandom;
    TestClock clock;
    ScriptedMaps maps;
    std::unique_ptr<AiBot> bot;
    world::IObject* vehicleObject = nullptr;
    TestView* vehicle = nullptr;
    AiHandle vehicleHandle = NoAiHandle;
    AiHandle lastHandle = NoAiHandle;
    std::vector<AiHandle> handles;
};

TEST_F(BotMovementTest, ARouteAcrossTheWallGoesRoundItInTravelOrder)
{
    const Vec3 target(150.0f, 0.0f, 100.0f);
    ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
    BotPathRequest& r = *bot->getCurrentPath();
    EXPECT_EQ(r.state, BotPathRequest::StrategicSearch);
    ASSERT_EQ(r.routeQueue.size(), 1u) << "the corridor: the vehicle's position alone";
    EXPECT_EQ(r.routeQueue.front(), (MapPos{100, 0, 100}));
    EXPECT_EQ(*bot->getRouteTarget(), Vec2(150.0f, 100.0f));

    ASSERT_TRUE(searchToEnd());
    EXPECT_EQ(bot->getPathSearch(), -1) << "the search record went back";
    EXPECT_TRUE(r.localQueue.empty());
    ASSERT_GT(r.routeQueue.size(), 2u);
    EXPECT_EQ(r.routeQueue.back(), (MapPos{150, r.routeQueue.back().y, 100})) << "an exact goal";
    bool passedAbove = false;
    for (size_t i = 0; i + 1 < r.routeQueue.size(); ++i)
    {
        const Vec2 a = mapPosToVec2(r.routeQueue[i]);
        const Vec2 b = mapPosToVec2(r.routeQueue[i + 1]);
        EXPECT_TRUE(maps.traceFreeLine(0, a, b, nullptr)) << "leg " << i << " crosses the wall";
        passedAbove = passedAbove || r.routeQueue[i].z >= 220;
    }
    EXPECT_TRUE(passedAbove);
    EXPECT_EQ(bot->getRouteWaypointCount(), r.routeQueue.size());
    EXPECT_EQ(bot->getRouteWaypointStart(), 0);
    EXPECT_EQ(bot->getRouteWaypoint(i32(r.routeQueue.size())), nullptr) << "read only below the count";
    EXPECT_EQ(bot->getRouteWaypoint(-1), nullptr);
    EXPECT_EQ(bot->getLocalWaypointStart(), -1);
    EXPECT_EQ(bot->getLocalWaypoint(0), nullptr);
}

// Each 64 x 64 block holds one corridor a cell wide that winds through all of it (a wall on
// every odd row, open at alternate ends); the blocks' last row and column are walls with one
// door each, so that the way runs up the even block columns and down the odd ones, through
// every block from end to end: about 32k cells, all of them at the finest level.
bool inWindingBlocks(i32 x, i32 z)
{
    const i32 bx = x >> 6, bz = z >> 6, lx = x & 63, lz = z & 63;
    if (lx == 63)
    {
        // The door to the next block column: at the top of an even column, the bottom of an odd one.
        if (bx == 3) return true;
        return !((bx % 2 == 0 && bz == 3 && lz == 62) || (bx % 2 == 1 && bz == 0 && lz == 0));
    }
    if (lz == 63) return bz == 3 || lx != (bx % 2 == 0 ? 0 : 62);
    if (lz % 2 == 1) return lx != ((lz / 2) % 2 == 0 ? 62 : 0);
    return false;
}

// A route through such winding blocks is longer than one local search reaches before its
// node cap; the strategic search over the blocks and the local legs between its waypoints
// find it, through free cells only.
TEST_F(BotMovementTest, ARouteBeyondOneLocalSearchIsFoundLegByLeg)
{
    pathtest::fillPyramid(*maps.getSearchMapEntry(0)->searchMap, inWindingBlocks);
    maps.getStrategicMap(0)->buildStrategicMap();
    const MapPos from{1, 0, 0};
    const MapPos to{250, 0, 2};
    const i32 reference = pathtest::plainPathLength(inWindingBlocks, from, to);
    ASSERT_GT(reference, 20000);

    AStarLocalSearch alone;
    alone.init(maps.getLocalMap(0), from, to, 1.0f);
    AStarEngine engine;
    EXPECT_FALSE(engine.runToEnd(alone)) << "beyond one local search";

    const i32 length = routeLength(from, to);
    EXPECT_GE(length + 8, reference);
    EXPECT_LE(length * 5, reference * 7) << "plain length " << reference;
}

// Mazes of corridors 4 and 2 cells wide cut most blocks into more than four regions: the
// route runs through the regions beyond each block's four, corner to corner, through free
// cells only and near the plain shortest length.
TEST_F(BotMovementTest, ARouteThroughAMazeOfNarrowCorridorsCrossesBlocksOfManyRegions)
{
    struct Case
    {
        i32 pitch, width, offset;
        u32 seed;
    };
    for (const Case c : {Case{8, 4, 2, 1}, Case{8, 4, 0, 2}, Case{4, 2, 1, 4}})
    {
        const auto cells = pathtest::carveMaze(c.pitch, c.width, c.offset, c.seed);
        const auto blocked = [&cells](i32 x, i32 z) { return cells[size_t(z * 256 + x)] != 0; };
        pathtest::fillPyramid(*maps.getSearchMapEntry(0)->searchMap, blocked);
        StrategicMap& strategic = *maps.getStrategicMap(0);
        strategic.buildStrategicMap();
        const i32 crowded = i32(std::count_if(strategic.getCells().begin(), strategic.getCells().end(),
                                              [](const StrategicCell& cell) { return cell.hasMoreThanFour(); }));
        const MapPos from{c.offset + 1, 0, c.offset + 1};
        const i32 far = (256 / c.pitch - 1) * c.pitch + c.offset + c.width - 2;
        const MapPos to{far, 0, far};
        const i32 reference = pathtest::plainPathLength(blocked, from, to);
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", width " + std::to_string(c.width) + ", offset " +
                     std::to_string(c.offset) + ", plain length " + std::to_string(reference) + ", " +
                     std::to_string(crowded) + " blocks of more than four regions");
        ASSERT_GT(reference, 0);
        ASSERT_GE(crowded, 8);

        const i32 length = routeLength(from, to);
        EXPECT_GE(length + 8, reference);
        EXPECT_LE(length * 2, reference * 3) << "route length " << length;
    }
}

// The maps on which one local search gives up within its caps or finds its way: the clutter,
// mazes and open ground of the local search tests, levels 0..2 (the manager takes no more
// levels on a map of 256 x 256). The bot's route, a strategic search with a local leg to each
// of its waypoints, gets from the same start to the same goal through free cells wherever a
// way exists, near the plain shortest length; where there is none the request is given up.
TEST_F(BotMovementTest, ARouteCrossesTheMapsOfOneLocalSearchLegByLeg)
{
    struct Map
    {
        std::string name;
        std::function<bool(i32, i32)> blocked;
        MapPos from, to;
        i32 seed = RandomGenerator::StartSeed;
    };
    std::vector<Map> cases;
    for (const u32 percent : {10u, 20u, 40u})
        cases.push_back({std::to_string(percent) + " per cent clutter",
                         [percent](i32 x, i32 z) { return pathtest::clutter(x, z, percent); },
                         {32, 0, 32},
                         {224, 0, 224}});
    struct Maze
    {
        i32 pitch, width, offset;
        u32 seed;
    };
    for (const Maze m :
         {Maze{8, 4, 2, 1}, Maze{8, 4, 0, 2}, Maze{16, 8, 4, 3}, Maze{4, 2, 1, 4}, Maze{4, 1, 1, 5}})
    {
        auto cells =
            std::make_shared<std::vector<u8>>(pathtest::carveMaze(m.pitch, m.width, m.offset, m.seed));
        const auto blocked = [cells](i32 x, i32 z) { return (*cells)[size_t(z * 256 + x)] != 0; };
        const i32 far = (256 / m.pitch - 1) * m.pitch + m.offset + m.width - 1;
        const i32 near = m.offset + 3 * m.pitch;
        for (const i32 corner : {far, near})
            cases.push_back({"maze of pitch " + std::to_string(m.pitch) + ", width " +
                                 std::to_string(m.width) + ", offset " + std::to_string(m.offset) + " to " +
                                 std::to_string(corner),
                             blocked,
                             {m.offset, 0, m.offset},
                             {corner, 0, corner}});
    }
    // The seeds whose ties bring one search over open ground to its iteration limit.
    for (const i32 seed : {49, 67, 70})
        cases.push_back({"open ground, seed " + std::to_string(seed),
                         [](i32, i32) { return false; },
                         {32, 0, 32},
                         {224, 0, 224},
                         seed});

    for (const Map& c : cases)
    {
        SCOPED_TRACE(c.name);
        pathtest::fillPyramid(*maps.getSearchMapEntry(0)->searchMap, c.blocked);
        maps.getStrategicMap(0)->buildStrategicMap();
        const i32 reference = pathtest::plainPathLength(c.blocked, c.from, c.to);
        globalRandomGenerator.setState(c.seed);
        const i32 length = routeLength(c.from, c.to, false);
        if (reference < 0)
        {
            EXPECT_EQ(length, -1);
            continue;
        }
        EXPECT_GE(length + 8, reference);
        EXPECT_LE(length * 2, reference * 3) << "plain length " << reference;
    }
}

TEST_F(BotMovementTest, TheStrategicPathLeavesOnlyTheWaypointsBetweenStartAndGoalBlocks)
{
    maps.scripted = true;
    const Vec3 target(150.0f, 0.0f, 100.0f);
    struct Case
    {
        size_t delivered;
        size_t left;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 2}, Case{5, 4}})
    {
        maps.strategicPath.assign(c.delivered, MapPos{100, 0, 230});
        ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
        bot->getCurrentPath()->flags |= BotPathRequest::ObstaclesChangedFlag; // a new request each time
        ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
        bool pending = true;
        bool noSearchFree = true;
        const f64 budget = 1.0;
        EXPECT_TRUE(bot->updatePathSearch(&budget, &pending, &noSearchFree));
        EXPECT_FALSE(pending);
        EXPECT_FALSE(noSearchFree);
        EXPECT_EQ(bot->getCurrentPath()->state, BotPathRequest::LocalLegs) << c.delivered;
        EXPECT_EQ(bot->getLocalWaypointCount(), c.left) << c.delivered;
        EXPECT_EQ(bot->getLocalWaypointStart(), c.left ? 0 : -1);
    }
}

// The path drawing reads the bot's path state as the debug view does: the local waypoints are
// the yellow path, the route waypoints the orange one, and the circle marks the route waypoint
// the follower steers to.
TEST_F(BotMovementTest, ThePathDrawingShowsLocalWaypointsYellowAndTheRouteOrangeWithItsSteeringPoint)
{
    maps.scripted = true;
    maps.strategicPath = {{100, 0, 100}, {100, 0, 230}, {150, 0, 230}, {150, 0, 100}};
    const Vec3 target(150.0f, 0.0f, 100.0f);
    ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
    const f64 budget = 1.0;
    bool pending = false;
    ASSERT_TRUE(bot->updatePathSearch(&budget, &pending, nullptr)); // the strategic step
    ASSERT_TRUE(bot->updatePathSearch(&budget, &pending, nullptr)); // the first leg
    BotPathRequest& r = *bot->getCurrentPath();
    ASSERT_EQ(r.localQueue.size(), 2u);
    ASSERT_GT(r.routeQueue.size(), 3u);
    r.lookahead = 2;

    const auto xzOf = [](const std::list<Vec3>& points) {
        std::vector<MapPos> cells;
        for (const Vec3& p : points)
            cells.push_back({i32(p.x), 0, i32(p.z)});
        return cells;
    };
    const auto flat = [](const std::deque<MapPos>& queue) {
        std::vector<MapPos> cells;
        for (const MapPos& p : queue)
            cells.push_back({p.x, 0, p.z});
        return cells;
    };
    EXPECT_EQ(xzOf(botLocalPathPoints(*bot)), flat(r.localQueue));
    EXPECT_EQ(xzOf(botStrategicPathPoints(*bot)), flat(r.routeQueue));
    const std::optional<Vec3> circle = botStrategicWaypointCentre(*bot);
    ASSERT_TRUE(circle.has_value());
    EXPECT_EQ(circle->x, f32(r.routeQueue[2].x) + 0.5f);
    EXPECT_EQ(circle->z, f32(r.routeQueue[2].z) + 0.5f);

    r.lookahead = u32(r.routeQueue.size());
    EXPECT_FALSE(botStrategicWaypointCentre(*bot).has_value()) << "a steering index past the route";
    r.routeQueue.clear();
    EXPECT_TRUE(botStrategicPathPoints(*bot).empty());
    EXPECT_FALSE(botStrategicWaypointCentre(*bot).has_value());
}

// A leg starts on the route's last cell, and one that ended in a dead end beside an obstacle
// goes back over the route's end: the route holds each cell once, without the dead end.
TEST_F(BotMovementTest, ALegThatGoesBackOverTheRouteLeavesTheDeadEndOut)
{
    maps.scripted = true;
    maps.strategicPath = {{100, 0, 100}, {104, 0, 180}, {150, 0, 100}};
    struct Case
    {
        const char* what;
        std::vector<std::vector<MapPos>> legs;
        std::vector<MapPos> route;
    };
    const std::vector<Case> cases = {
        {"legs that only meet",
         {{{100, 0, 100}, {100, 0, 104}, {104, 0, 104}}, {{104, 0, 104}, {108, 0, 104}, {150, 0, 100}}},
         {{100, 0, 100}, {100, 0, 104}, {104, 0, 104}, {108, 0, 104}, {150, 0, 100}}},
        {"a leg out of a dead end",
         {{{100, 0, 100}, {100, 0, 104}, {104, 0, 104}, {104, 0, 108}},
          {{104, 0, 108}, {104, 0, 104}, {108, 0, 104}, {150, 0, 100}}},
         {{100, 0, 100}, {100, 0, 104}, {104, 0, 104}, {108, 0, 104}, {150, 0, 100}}},
        {"a leg back to the start",
         {{{100, 0, 100}, {100, 0, 104}, {104, 0, 104}},
          {{104, 0, 104}, {100, 0, 104}, {100, 0, 100}, {96, 0, 100}, {150, 0, 100}}},
         {{100, 0, 100}, {96, 0, 100}, {150, 0, 100}}},
    };
    const Vec3 target(150.0f, 0.0f, 100.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        maps.legs = c.legs;
        bot->getCurrentPath()->flags |= BotPathRequest::ObstaclesChangedFlag; // a new request each time
        ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
        ASSERT_TRUE(searchToEnd());
        EXPECT_TRUE(maps.legs.empty());
        const std::deque<MapPos>& route = bot->getCurrentPath()->routeQueue;
        EXPECT_EQ(std::vector<MapPos>(route.begin(), route.end()), c.route);
    }
}

TEST_F(BotMovementTest, StartAndGoalInOneBlockGoStraightToTheFinalLeg)
{
    maps.scripted = true;
    const Vec3 target(110.0f, 0.0f, 100.0f);
    ASSERT_TRUE(bot->requestRoute(&target, 1, 2.0f));
    EXPECT_EQ(bot->getRouteMode(), 1u);
    ASSERT_TRUE(searchToEnd());
    EXPECT_EQ(maps.strategicSearches, 0);
    const BotPathRequest& r = *bot->getCurrentPath();
    EXPECT_FLOAT_EQ(r.legRadius, 2.0f) << "the final leg ends within the minimum distance";
    EXPECT_EQ(r.legTarget, (MapPos{110, 0, 100}));
    EXPECT_TRUE(bot->isRouteArrived());
}

// The final leg ends within the request's minimum distance of the target, whichever way the
// route comes in and wherever the target lies in its cell: a follower stops within its own
// radius of that end, which an order counts as reached only inside its radius plus that one.
TEST_F(BotMovementTest, TheFinalLegEndsWithinTheMinimumDistanceOfTheTarget)
{
    struct Case
    {
        Vec3 target;
        f32 minDistance;
    };
    const Case cases[] = {{{80.0f, 0.0f, 100.0f}, 12.0f},
                          {{80.7f, 0.0f, 100.3f}, 12.0f},
                          {{80.2f, 0.0f, 100.9f}, 5.2f},
                          {{80.5f, 0.0f, 100.5f}, 2.0f}};
    for (const Case& c : cases)
        for (int i = 0; i < 16; ++i) // from 16 directions, 35 m out
        {
            const f32 angle = f32(i) * 0.3926991f;
            const Vec2 from(c.target.x + 35.0f * std::cos(angle), c.target.z + 35.0f * std::sin(angle));
            SCOPED_TRACE(::testing::Message() << "to " << c.target.x << "/" << c.target.z << " within "
                                              << c.minDistance << " from " << from.x << "/" << from.y);
            vehicle->position = Vec3(from.x, 0.0f, from.y);
            bot->getCurrentPath()->flags |= BotPathRequest::ObstaclesChangedFlag; // never the route before
            ASSERT_TRUE(bot->requestRoute(&c.target, 0, c.minDistance));
            ASSERT_TRUE(searchToEnd());
            const Vec2 end = mapPosToVec2(bot->getCurrentPath()->routeQueue.back());
            const Vec2 target(c.target.x, c.target.z);
            EXPECT_LE(std::sqrt((end - target).lengthSquared()), c.minDistance) << end.x << "/" << end.y;
        }
}

TEST_F(BotMovementTest, WithoutAFreeSearchRecordTheRequestWaits)
{
    maps.numAStarResources(1);
    u32 taken = 0xFFFFFFFFu;
    ASSERT_TRUE(maps.acquireAStarResource(taken));
    const Vec3 target(150.0f, 0.0f, 100.0f);
    ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));

    bool pending = true;
    bool noSearchFree = false;
    const f64 budget = 1.0;
    EXPECT_TRUE(bot->updatePathSearch(&budget, &pending, &noSearchFree));
    EXPECT_TRUE(noSearchFree);
    EXPECT_FALSE(pending);
    EXPECT_EQ(bot->getCurrentPath()->state, BotPathRequest::StrategicSearch) << "kept";
    EXPECT_EQ(bot->getPathSearch(), -1);

    maps.releaseAStarResource(taken);
    EXPECT_TRUE(searchToEnd()) << "the next calls go on";
}

TEST_F(BotMovementTest, TheRouteStopsSearchingAtTheLookAheadBound)
{
    maps.setSmoothing(0, 1);
    const Vec3 target(150.0f, 0.0f, 100.0f);
    ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
    const f64 budget = 1.0;
    bool pending = false;
    ASSERT_TRUE(bot->updatePathSearch(&budget, &pending, nullptr)); // strategic
    const size_t local = bot->getLocalWaypointCount();
    ASSERT_TRUE(bot->updatePathSearch(&budget, &pending, nullptr));
    EXPECT_EQ(bot->getLocalWaypointCount(), local) << "one route point already fills the look-ahead";
    EXPECT_EQ(bot->getRouteWaypointCount(), 1u);
    EXPECT_EQ(bot->getPathSearch(), -1);
}

TEST_F(BotMovementTest, RouteKindsSelectRequestsAndBadRequestsChangeNothing)
{
    const Vec3 target(110.0f, 0.0f, 100.0f);
    ASSERT_TRUE(bot->requestRoute(&target, 3, 0.0f));
    EXPECT_EQ(bot->getRouteMode(), 2u);
    EXPECT_EQ(bot->getCurrentPath(), bot->getPathRequest(2));
    EXPECT_EQ(bot->getPathRequest(2)->state, BotPathRequest::StrategicSearch);

    struct Case
    {
        const char* what;
        Vec3 target;
        u32 kind;
    };
    const Case refusals[] = {
        {"kind 5", {110.0f, 0.0f, 100.0f}, 5},
        {"off the map", {300.0f, 0.0f, 100.0f}, 0},
        {"in the wall", {121.0f, 0.0f, 100.0f}, 0},
    };
    for (const Case& c : refusals)
    {
        EXPECT_FALSE(bot->requestRoute(&c.target, c.kind, 0.0f)) << c.what;
        EXPECT_EQ(bot->getRouteMode(), 2u) << c.what;
        EXPECT_EQ(bot->getPathRequest(0)->state, BotPathRequest::Idle) << c.what;
    }

    // The same goal again keeps the route and takes the new distance.
    ASSERT_TRUE(searchToEnd());
    const size_t route = bot->getRouteWaypointCount();
    ASSERT_TRUE(bot->requestRoute(&target, 2, 4.0f));
    EXPECT_EQ(bot->getCurrentPath()->state, BotPathRequest::RouteComplete);
    EXPECT_EQ(bot->getRouteWaypointCount(), route);
    EXPECT_FLOAT_EQ(bot->getCurrentPath()->minDistance, 4.0f);
}

// A vehicle that stands in the wall (spawned in an obstacle's margin, never on a free cell)
// still gets a route: its search starts from the nearest free cell.
TEST_F(BotMovementTest, AVehicleStandingInTheWallSearchesFromTheNearestFreeCell)
{
    vehicle->position = Vec3(121.0f, 0.0f, 100.0f);
    const Vec3 target(150.0f, 0.0f, 100.0f);
    ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
    const MapPos start = bot->getCurrentPath()->startCell;
    EXPECT_FALSE(inWall(start.x, start.z));
    EXPECT_LE(std::abs(start.x - 121) + std::abs(start.z - 100), 4) << start.x << ", " << start.z;
    ASSERT_TRUE(searchToEnd());
    EXPECT_EQ(bot->getCurrentPath()->routeQueue.back(),
              (MapPos{150, bot->getCurrentPath()->routeQueue.back().y, 100}));
}

TEST_F(BotMovementTest, TheReservedModeSavesTheFirstModeAndLeavesWhenIdle)
{
    bot->setRouteMode(1);
    bot->setRouteMode(4);
    bot->setRouteMode(4);
    EXPECT_EQ(bot->getSavedRouteMode(), 1u);
    EXPECT_EQ(bot->getCurrentPath(), bot->getPathRequest(3));

    bot->getPathRequest(1)->state = BotPathRequest::LocalLegs;
    bool pending = false;
    const f64 budget = 1.0;
    EXPECT_FALSE(bot->updatePathSearch(&budget, &pending, nullptr)) << "request 3 is idle";
    EXPECT_EQ(bot->getRouteMode(), 1u);
    EXPECT_EQ(bot->getCurrentPath(), bot->getPathRequest(1));
    EXPECT_EQ(bot->getPathRequest(1)->state, BotPathRequest::Idle) << "abandoned as well";

    // A waypoint that arrives while a request is complete or idle is ignored.
    BotPathRequest& r = *bot->getPathRequest(0);
    for (u32 state : {BotPathRequest::RouteComplete, BotPathRequest::Idle})
    {
        r.state = state;
        r.visit(1, 0, 2);
        EXPECT_TRUE(r.localQueue.empty() && r.routeQueue.empty()) << state;
    }
}

// Steps without progress add up over the requests: stuck only beyond 3000 of them.
TEST_F(BotMovementTest, ABotCountsAsStuckAfterMoreThan3000StepsWithoutProgress)
{
    const Vec3 target(101.0f, 0.0f, 100.0f); // within the vehicle radius
    bool onLastLeg = true;
    MapPos waypoint;
    // Each request gives up at its 401st step, which counts as well.
    u32 total = 0;
    while (total < 3000)
    {
        ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
        bool following = true;
        while (following && total < 3000)
        {
            following = bot->followRoute(&onLastLeg, &waypoint);
            ++total;
        }
    }
    u32 reported = 0;
    EXPECT_FALSE(bot->getStuckTicks(&reported));
    EXPECT_EQ(reported, 3000u);
    bot->followRoute(&onLastLeg, &waypoint);
    EXPECT_TRUE(bot->getStuckTicks(&reported));
    EXPECT_EQ(reported, 3001u);
}

TEST_F(BotMovementTest, AFollowerWithoutProgressNearTheTargetStallsAndGivesUp)
{
    const Vec3 target(101.0f, 0.0f, 100.0f); // within the vehicle radius 2.97
    ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
    bool onLastLeg = true;
    MapPos waypoint;
    for (i32 step = 1; step <= 400; ++step)
    {
        ASSERT_TRUE(bot->followRoute(&onLastLeg, &waypoint)) << step;
        EXPECT_EQ((bot->getCurrentPath()->flags & BotPathRequest::StalledFlag) != 0, step > 150) << step;
    }
    EXPECT_EQ(waypoint, (MapPos{100, 0, 100}));
    EXPECT_EQ(bot->getStuckCounters().total, 400u);
    EXPECT_FALSE(bot->followRoute(&onLastLeg, &waypoint)) << "the 401st step ends the request";
    EXPECT_EQ(bot->getCurrentPath()->state, BotPathRequest::Idle);
    EXPECT_FALSE(bot->followRoute(&onLastLeg, &waypoint));

    // Moving on resets both counters.
    ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
    vehicle->movement.velocity = {2.0f, 0.0f, 0.0f};
    vehicle->movement.commanded = 1.0f;
    ASSERT_TRUE(bot->followRoute(&onLastLeg, &waypoint));
    EXPECT_EQ(bot->getStuckCounters().total, 0u);
    EXPECT_FLOAT_EQ(bot->getVehicleRadius(), 2.97f);
}

// The follower's segment tests at the level of 4-unit cells, round a post that blocks one
// such cell, on a route that turns the post's corner: a shortcut past the first waypoint keeps
// half a cell (2 units) from the post, as the route's cells do, and does not cut the corner by
// a line along the post's edge that the plain cell test lets through.
TEST_F(BotMovementTest, AShortcutKeepsTheRoomTheRoutesCellsGive)
{
    pathtest::fillPyramid(*maps.getSearchMapEntry(0)->searchMap,
                          [](i32 x, i32 z) { return x >= 100 && x < 104 && z >= 104 && z < 108; });
    maps.setSmoothingLevel(0, 2);
    ASSERT_EQ(maps.getClearance(0), 2u);
    BotPathRequest& r = *bot->getCurrentPath();
    struct Case
    {
        const char* what;
        Vec2 at;
        MapPos steerTo;
    };
    const Case cases[] = {
        {"beside the post's corner: to the corner first", {98.5f, 108.4f}, {98, 0, 110}},
        {"on the route, two units from the post: along it", {98.0f, 110.0f}, {110, 0, 110}},
        {"beyond the route: past the post", {98.0f, 111.5f}, {110, 0, 110}},
        {"before the corner: the line past the post's far side", {98.0f, 103.0f}, {98, 0, 110}},
        {"on the far side of the post", {106.5f, 108.5f}, {110, 0, 110}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        r.reset();
        r.state = BotPathRequest::RouteComplete;
        r.target = Vec2(110.0f, 110.0f);
        r.routeQueue = {{98, 0, 110}, {102, 0, 110}, {106, 0, 110}, {110, 0, 110}};
        vehicle->position = Vec3(c.at.x, 0.0f, c.at.y);
        bool onLastLeg = false;
        MapPos waypoint;
        ASSERT_TRUE(bot->followRoute(&onLastLeg, &waypoint));
        EXPECT_EQ(waypoint, c.steerTo);
        EXPECT_FALSE(r.flags & BotPathRequest::StalledFlag);
    }
}

// Far from the target, a vehicle that stays where it is (standing, or rocking against what
// stops it) makes no progress whatever its speed: the request is flagged stalled after 150
// steps and given up after 400, as near the target. One that creeps on goes on following.
TEST_F(BotMovementTest, AFollowerWhoseVehicleStaysWhereItIsFarFromTheTargetGivesUp)
{
    const Vec3 target(150.0f, 0.0f, 100.0f);
    struct Case
    {
        const char* what;
        Vec2 (*offsetAt)(i32 step);
        bool givesUp;
    };
    const Case cases[] = {
        {"standing", [](i32) { return Vec2(0.0f, 0.0f); }, true},
        {"rocking against an obstacle", [](i32 step) { return Vec2(step % 2 ? 0.4f : -0.4f, 0.0f); }, true},
        {"creeping on", [](i32 step) { return Vec2(0.02f * f32(step), 0.0f); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        vehicle->position = Vec3(100.0f, 0.0f, 100.0f);
        vehicle->movement.velocity = {1.5f, 0.0f, 0.0f}; // the speed of a vehicle rocking on its springs
        vehicle->movement.commanded = 1.0f;
        bot->getCurrentPath()->flags |= BotPathRequest::ObstaclesChangedFlag; // a new request each time
        ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
        bool onLastLeg = true;
        MapPos waypoint;
        for (i32 step = 1; step <= 400; ++step)
        {
            const Vec2 offset = c.offsetAt(step);
            vehicle->position = Vec3(100.0f + offset.x, 0.0f, 100.0f + offset.y);
            ASSERT_TRUE(bot->followRoute(&onLastLeg, &waypoint)) << step;
            if (c.givesUp)
            {
                ASSERT_EQ((bot->getCurrentPath()->flags & BotPathRequest::StalledFlag) != 0, step > 150) << step;
            }
        }
        EXPECT_NE(bot->followRoute(&onLastLeg, &waypoint), c.givesUp) << "the 401st step";
        EXPECT_EQ(bot->getCurrentPath()->state == BotPathRequest::Idle, c.givesUp);
    }
}

TEST_F(BotMovementTest, AFollowerOnAnEmptyRouteHandsOutNothing)
{
    const Vec3 target(110.0f, 0.0f, 100.0f);
    ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
    bot->getCurrentPath()->routeQueue.clear();
    for (u32 level : {u32(BLLFull), 1u})
    {
        bot->setControlMode(level);
        bot->getCurrentPath()->state = BotPathRequest::LocalLegs;
        bool onLastLeg = true;
        MapPos waypoint{7, 7, 7};
        EXPECT_FALSE(bot->followRoute(&onLastLeg, &waypoint)) << level;
        EXPECT_EQ(waypoint, (MapPos{7, 7, 7})) << level;
        EXPECT_EQ(bot->getCurrentPath()->state, BotPathRequest::Idle) << level;
    }
}

TEST_F(BotMovementTest, ReachedWaypointsArePoppedOnlyPastTheFirst)
{
    BotPathRequest& r = *bot->getPathRequest(0);
    r.state = BotPathRequest::RouteComplete;
    struct Case
    {
        const char* what;
        std::deque<MapPos> route;
        u32 lookahead;
        bool reached;
        size_t left;
    };
    const Case cases[] = {
        {"the first within the radius", {{101, 0, 100}, {130, 0, 100}}, 0, true, 1},
        {"a single waypoint is never passed", {{90, 0, 100}}, 0, false, 1},
        {"passed, but steering to the first", {{90, 0, 100}, {110, 0, 100}}, 0, true, 2},
        {"passed while steering beyond it", {{90, 0, 100}, {110, 0, 100}, {120, 0, 100}}, 2, true, 2},
        {"not yet at the first", {{110, 0, 100}, {120, 0, 100}}, 1, false, 2},
    };
    for (const Case& c : cases)
    {
        r.routeQueue = c.route;
        r.lookahead = c.lookahead;
        EXPECT_EQ(bot->advanceRoute(), c.reached) << c.what;
        EXPECT_EQ(r.routeQueue.size(), c.left) << c.what;
    }
}

TEST_F(BotMovementTest, ObstaclesAreFilteredAndKeepTheirFirstRecord)
{
    EXPECT_FALSE(bot->addPotentialObstacle(NoAiHandle));
    EXPECT_FALSE(bot->addPotentialObstacle(vehicleHandle)) << "the own vehicle";

    const AiHandle followed = addObstacle({105.0f, 0.0f, 100.0f});
    bot->setFollowHandle(followed);
    EXPECT_FALSE(bot->addPotentialObstacle(followed)) << "the followed object";

    const AiHandle rooted = addObstacle({105.0f, 0.0f, 100.0f});
    TestView* rootedView = static_cast<TestView*>(lookupAiHandle(rooted));
    vehicleObject->addChild(rootedView->object);
    EXPECT_FALSE(bot->addPotentialObstacle(rooted)) << "a part of the own vehicle";

    const AiHandle linked = addObstacle({105.0f, 0.0f, 100.0f});
    static_cast<TestView*>(lookupAiHandle(linked))->linked = vehicleHandle;
    EXPECT_FALSE(bot->addPotentialObstacle(linked)) << "linked to the own vehicle";
    EXPECT_TRUE(bot->getObstacleCircles().empty());

    const AiHandle other = addObstacle({105.0f, 0.0f, 100.0f});
    clock.time = 3.0f;
    ASSERT_TRUE(bot->addPotentialObstacle(other));
    EXPECT_TRUE(bot->haveObstaclesChanged());
    for (u32 i = 0; i < 3; ++i)
        EXPECT_TRUE(bot->getPathRequest(i)->flags & BotPathRequest::ObstaclesChangedFlag) << i;
    EXPECT_FALSE(bot->getPathRequest(3)->flags & BotPathRequest::ObstaclesChangedFlag);
    ASSERT_EQ(bot->getObstacleCircles().size(), 1u);
    EXPECT_FLOAT_EQ(bot->getObstacleCircles()[0].radius, 4.0f) << "vehicle radius 3 + outline radius 1";

    static_cast<TestView*>(lookupAiHandle(other))->position = {140.0f, 0.0f, 100.0f};
    clock.time = 4.0f;
    EXPECT_TRUE(bot->addPotentialObstacle(other)) << "already known";
    const PotentialObstacle* record = bot->findPotentialObstacle(other);
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->time, 3.0f);
    EXPECT_EQ(record->centre, Vec3(105.0f, 0.0f, 100.0f));
    AiHandleList list;
    bot->getPotentialObstacles(list);
    EXPECT_EQ(list, AiHandleList{other});
}

TEST_F(BotMovementTest, ObstaclesArePrunedBySpeedAgeAndDistance)
{
    // Kept until older than 10 s, then only within 5 m + r0 = 13 of the reference point.
    struct Case
    {
        const char* what;
        Vec3 laterPosition;
        f32 speed;
        f32 age;
        bool kept;
    };
    const Case cases[] = {
        {"fresh and still", {140.0f, 0.0f, 100.0f}, 0.0f, 1.0f, true},
        {"faster than 1.2 x S", {105.0f, 0.0f, 100.0f}, 1.3f, 0.0f, false},
        {"1.2 x S itself", {105.0f, 0.0f, 100.0f}, 1.2f, 0.0f, true},
        {"old but near", {105.0f, 0.0f, 100.0f}, 0.0f, 500.0f, true},
        {"old and far", {105.0f, 0.0f, 100.0f}, 0.0f, 10.5f, false},
    };
    for (const Case& c : cases)
    {
        const bool far = std::string(c.what) == "old and far";
        const AiHandle h = addObstacle(far ? Vec3(114.0f, 0.0f, 100.0f) : Vec3(105.0f, 0.0f, 100.0f));
        clock.time = 0.0f;
        ASSERT_TRUE(bot->addPotentialObstacle(h)) << c.what;
        auto* view = static_cast<TestView*>(lookupAiHandle(h));
        view->position = c.laterPosition;
        view->movement.velocity = {c.speed, 0.0f, 0.0f};
        clock.time = c.age;
        bot->updatePotentialObstacles();
        EXPECT_EQ(bot->findPotentialObstacle(h) != nullptr, c.kept) << c.what;
        EXPECT_EQ(bot->getObstacleCircles().size(), c.kept ? 1u : 0u) << c.what;
        bot->resetState();
    }

    // A released object is dropped; an empty set leaves no circles.
    const AiHandle gone = addObstacle({105.0f, 0.0f, 100.0f});
    ASSERT_TRUE(bot->addPotentialObstacle(gone));
    aiHandleTable()->release(gone);
    bot->updatePotentialObstacles();
    EXPECT_EQ(bot->findPotentialObstacle(gone), nullptr);
    EXPECT_TRUE(bot->getObstacleCircles().empty());
    bot->updatePotentialObstacles();
    EXPECT_TRUE(bot->getObstacleCircles().empty());
}

TEST_F(BotMovementTest, ObstaclesBlockTheOrdersTarget)
{
    const AiHandle h = addObstacle({105.0f, 0.0f, 100.0f}); // circle radius 4 round (105, 100)
    ASSERT_TRUE(bot->addPotentialObstacle(h));
    struct Case
    {
        const char* what;
        std::list<Vec3> targets;
        f32 radius;
        u32 flags;
        bool blocked;
    };
    const Case cases[] = {
        {"no target", {}, 5.0f, 0, true},
        {"no target, obstacle test off", {}, 5.0f, AiMovementPart::NoOrderBlockFlag, false},
        {"target clear of the circle", {{130.0f, 0.0f, 100.0f}}, 1.0f, 0, false},
        {"target inside the circle less the radius", {{105.5f, 0.0f, 100.0f}}, 1.0f, 0, true},
        {"radius larger than the circle", {{105.0f, 0.0f, 100.0f}}, 5.0f, 0, false},
    };
    for (const Case& c : cases)
    {
        vehicle->movement.flags = c.flags;
        bot->setOrder(new FlyToOrder(c.radius, 1.0f, 1.0f, 1, c.targets));
        bot->updatePotentialObstacles();
        EXPECT_EQ(bot->getOrder()->isBlocked(), c.blocked) << c.what;
    }
}

TEST_F(BotMovementTest, ASoldiersCorridorStepsAsideOfAnOverlappingVehicle)
{
    std::vector<Vec3> corridor;
    ASSERT_TRUE(bot->buildAvoidancePoints(corridor));
    EXPECT_EQ(corridor, std::vector<Vec3>{vehicle->position}) << "no obstacles";

    vehicle->flags = AiUnitEntry::FootSoldierFlag;
    vehicle->shape.radius = 1.0f;
    const AiHandle h = addObstacle({101.0f, 0.0f, 100.0f}); // shape radius 2, overlapping
    ASSERT_TRUE(bot->addPotentialObstacle(h));
    ASSERT_TRUE(bot->buildAvoidancePoints(corridor));
    ASSERT_EQ(corridor.size(), 2u) << "p and the shifted position";
    EXPECT_EQ(corridor[0], vehicle->position);
    // The obstacle's x axis points away from the soldier's side: the soldier steps to x - 4.
    EXPECT_FLOAT_EQ(corridor[1].x, 97.0f);
    EXPECT_FLOAT_EQ(corridor[1].z, 100.0f);

    // Off the map, with no free cell anywhere near the side point, the build ends there.
    const Vec3 home = vehicle->position;
    const Vec3 obstacleHome = static_cast<TestView*>(lookupAiHandle(h))->position;
    vehicle->position = {-500.0f, 0.0f, -500.0f};
    const AiHandle far = addObstacle({-499.0f, 0.0f, -500.0f});
    ASSERT_TRUE(bot->addPotentialObstacle(far));
    EXPECT_FALSE(bot->buildAvoidancePoints(corridor));
    EXPECT_EQ(corridor.size(), 2u) << "p and the shifted position, nothing after it";
    aiHandleTable()->release(far);
    bot->updatePotentialObstacles();
    vehicle->position = home;
    static_cast<TestView*>(lookupAiHandle(h))->position = obstacleHome;

    // The follower's next step replaces the route by the corridor, in world units.
    const Vec3 target(110.0f, 0.0f, 130.0f);
    ASSERT_TRUE(bot->requestRoute(&target, 0, 0.0f));
    ASSERT_TRUE(searchToEnd());
    ASSERT_TRUE(bot->addPotentialObstacle(h));
    bot->getCurrentPath()->flags |= BotPathRequest::ObstaclesChangedFlag;
    bool onLastLeg = false;
    MapPos waypoint;
    ASSERT_TRUE(bot->followRoute(&onLastLeg, &waypoint));
    EXPECT_EQ(bot->getCurrentPath()->state, BotPathRequest::LocalLegs) << "the final leg is searched again";
    EXPECT_EQ(bot->getCurrentPath()->routeQueue, (std::deque<MapPos>{{100, 0, 100}, {97, 0, 100}}));
}
} // namespace
