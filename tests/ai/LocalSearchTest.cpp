#include "PathfindingTestSupport.h"

#include "ai/pathfinding/AStarLocalSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace pathtest
{
namespace
{
constexpr i32 WallX = 128;
constexpr i32 GapZ = 60;

// A 256 x 256 pyramid of levels 0..3 with a wall along x = 128 open at z = 60 only.
class LocalSearchTest : public PathfindingFixture
{
protected:
    LocalSearchTest()
        : map(makePyramid(0, 3, [](i32 x, i32 z) { return x == WallX && z != GapZ; })),
          local(LocalMap::create(map.get(), 0))
    {
    }

    std::vector<std::pair<MapPos, i32>> pathOf(const AStarEngine& engine) const
    {
        std::vector<MapPos> points(AStarEngine::MaxNodes);
        std::vector<i32> levels(AStarEngine::MaxNodes);
        const i32 n = engine.getPath(points.data(), AStarEngine::MaxNodes, levels.data());
        std::vector<std::pair<MapPos, i32>> path;
        for (i32 i = 0; i < n; ++i)
            path.push_back({points[size_t(i)], levels[size_t(i)]});
        return path;
    }

    std::unique_ptr<SearchMap> map;
    std::unique_ptr<LocalMap> local;
};

TEST_F(LocalSearchTest, PathThroughTheGapCrossesOpenGroundInBigSteps)
{
    const MapPos start{40, 0, 30};
    const MapPos goal{221, 0, 203};
    AStarLocalSearch search;
    search.init(local.get(), start, goal, 1.0f);
    AStarEngine engine;
    ASSERT_TRUE(engine.runToEnd(search));
    const auto path = pathOf(engine);
    ASSERT_GE(path.size(), 3u);

    EXPECT_EQ(path.front().first.x, 44) << "the start moves to its level-3 cell's centre";
    EXPECT_EQ(path.front().first.z, 28);
    EXPECT_EQ(path.back().first.x, goal.x);
    EXPECT_EQ(path.back().first.z, goal.z);

    i32 coarseSteps = 0;
    bool throughGap = false;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const MapPos& p = path[i].first;
        const i32 level = i + 1 == path.size() ? 0 : path[i].second;
        ASSERT_TRUE(isInsideMap(p.x, p.z));
        EXPECT_EQ(map->getLevel(level)->get(p), 0u) << "node " << i << " at " << p.x << "," << p.z;
        if (path[i].second == 3) ++coarseSteps;
        if (p.x == WallX)
        {
            EXPECT_EQ(p.z, GapZ);
            EXPECT_EQ(path[i].second, 0);
            throughGap = true;
        }
        if (i > 0)
        {
            const i32 before = path[i - 1].first.x;
            EXPECT_FALSE((before < WallX && p.x > WallX) || (before > WallX && p.x < WallX)) << "a jump over the wall";
        }
    }
    EXPECT_TRUE(throughGap);
    EXPECT_GT(coarseSteps, 10);
    EXPECT_EQ(search.getStartPosition(), start) << "the owner's object is not changed";
}

TEST_F(LocalSearchTest, OnFreeGroundEveryStepGoesToANeighbouringCoarseCell)
{
    auto open = makePyramid(0, 3, [](i32, i32) { return false; });
    auto openLocal = LocalMap::create(open.get(), 0);
    AStarLocalSearch search;
    search.init(openLocal.get(), {3, 0, 3}, {60, 0, 3}, 0.0f);
    AStarEngine engine;
    ASSERT_TRUE(engine.runToEnd(search));
    std::vector<MapPos> points(64);
    std::vector<i32> levels(64);
    const i32 n = engine.getPath(points.data(), 64, levels.data());
    ASSERT_EQ(n, 8);
    for (i32 i = 0; i + 1 < n; ++i)
    {
        EXPECT_EQ(levels[size_t(i)], 3);
        EXPECT_EQ(points[size_t(i)].x, 4 + 8 * i);
        EXPECT_EQ(points[size_t(i)].z, 4);
    }
    EXPECT_EQ(points[7].x, 60) << "the goal's coarse cell lands on the requested goal";
    EXPECT_EQ(points[7].z, 3);
}

TEST_F(LocalSearchTest, SlicedSearchAnswersTheUninterruptedPath)
{
    AStarLocalSearch search;
    search.init(local.get(), {40, 0, 200}, {220, 0, 30}, 1.0f);
    const i32 seed = 424242;

    globalRandomGenerator.setState(seed);
    AStarEngine whole;
    ASSERT_TRUE(whole.runToEnd(search));
    const auto expected = pathOf(whole);
    const i32 stateAfter = globalRandomGenerator.getState();

    globalRandomGenerator.setState(seed);
    AStarEngine sliced;
    sliced.setClock(&tickingClock);
    bool timedOut = false;
    ASSERT_TRUE(sliced.run(search, false, timedOut, 0.0));
    ASSERT_TRUE(timedOut);
    bool ok = true;
    i32 calls = 0;
    while (ok && timedOut && calls++ < 100000)
        ok = sliced.run(search, true, timedOut, 5.0);
    ASSERT_TRUE(ok);
    EXPECT_GT(calls, 10);
    EXPECT_EQ(pathOf(sliced), expected);
    EXPECT_EQ(globalRandomGenerator.getState(), stateAfter);
}

// Random clutter on a share of the cells (a tenth, a fifth, two fifths), the corners of the
// search kept free; the same map for the same share.
bool clutter(i32 x, i32 z, u32 percent)
{
    if ((x < 36 && z < 36) || (x > 220 && z > 220)) return false;
    u32 h = u32(x) * 73856093u ^ u32(z) * 19349663u ^ percent * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h % 100u < percent;
}

// Through clutter, 192 cells apart on each axis: the local search finds a path wherever the
// plain search finds one, at most two fifths longer (its heuristic weighs the distance by the
// price of a cell of the node's level), over pyramids of 3, 5 and 7 levels; where there is
// none it ends without one.
TEST_F(LocalSearchTest, ThroughClutterItFindsThePathsAPlainSearchFinds)
{
    const MapPos from{32, 0, 32};
    const MapPos to{224, 0, 224};
    for (const u32 percent : {10u, 20u, 40u})
    {
        const auto blocked = [percent](i32 x, i32 z) { return clutter(x, z, percent); };
        const i32 reference = plainPathLength(blocked, from, to);
        for (const i32 maxLevel : {2, 4, 6})
        {
            SCOPED_TRACE(std::to_string(percent) + " per cent, levels 0.." + std::to_string(maxLevel));
            auto cluttered = makePyramid(0, maxLevel, blocked);
            auto clutteredLocal = LocalMap::create(cluttered.get(), 0);
            AStarLocalSearch search;
            search.init(clutteredLocal.get(), from, to, 1.0f);
            AStarEngine engine;
            const bool found = engine.runToEnd(search);
            EXPECT_EQ(found, reference > 0) << "plain length " << reference;
            if (!found) continue;
            const auto path = pathOf(engine);
            i32 length = 0;
            for (size_t i = 1; i < path.size(); ++i)
                length += std::abs(path[i].first.x - path[i - 1].first.x) +
                          std::abs(path[i].first.z - path[i - 1].first.z);
            EXPECT_GE(length + 8, reference);
            EXPECT_LE(length * 5, reference * 7) << "plain length " << reference;
        }
    }
}

// Through mazes whose corridors lie on the coarse cells (offset 0), across them (so that the
// search walks finer cells than the corridor) and narrower than a level-1 cell, to a far and a
// near corner: the local search finds the path a plain search finds, at most two fifths longer.
TEST_F(LocalSearchTest, ThroughMazesItFindsThePathsAPlainSearchFinds)
{
    struct Case
    {
        i32 pitch, width, offset;
        u32 seed;
    };
    for (const Case c : {Case{8, 4, 2, 1}, Case{8, 4, 0, 2}, Case{16, 8, 4, 3}, Case{4, 2, 1, 4}, Case{4, 1, 1, 5}})
    {
        const auto cells = carveMaze(c.pitch, c.width, c.offset, c.seed);
        const auto blocked = [&cells](i32 x, i32 z) { return cells[size_t(z * 256 + x)] != 0; };
        const MapPos from{c.offset, 0, c.offset};
        const i32 far = (256 / c.pitch - 1) * c.pitch + c.offset + c.width - 1;
        const i32 near = c.offset + 3 * c.pitch;
        for (const i32 maxLevel : {2, 4, 6})
        {
            auto maze = makePyramid(0, maxLevel, blocked);
            auto mazeLocal = LocalMap::create(maze.get(), 0);
            for (const MapPos to : {MapPos{far, 0, far}, MapPos{near, 0, near}})
            {
                // A corridor one cell wide to the far corner: a path of 7.7k level-0 cells,
                // beyond the node cap (the strategic search and its legs find that one).
                if (c.width == 1 && to.x == far) continue;
                const i32 reference = plainPathLength(blocked, from, to);
                SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", width " + std::to_string(c.width) +
                             ", offset " + std::to_string(c.offset) + ", to " + std::to_string(to.x) +
                             ", levels 0.." + std::to_string(maxLevel) + ", plain length " +
                             std::to_string(reference));
                ASSERT_GT(reference, 0);
                AStarLocalSearch search;
                search.init(mazeLocal.get(), from, to, 1.0f);
                AStarEngine engine;
                ASSERT_TRUE(engine.runToEnd(search));
                const auto path = pathOf(engine);
                i32 length = 0;
                for (size_t i = 1; i < path.size(); ++i)
                {
                    EXPECT_EQ(maze->getLevel(path[i].second)->get(path[i].first), 0u) << "node " << i;
                    length += std::abs(path[i].first.x - path[i - 1].first.x) +
                              std::abs(path[i].first.z - path[i - 1].first.z);
                }
                EXPECT_GE(length + 8, reference);
                EXPECT_LE(length * 5, reference * 7);
            }
        }
    }
}

// On open ground every way between two corners costs the same: however the random draws break
// the ties, the search ends on the goal (a closed node reached again at its own cost used to
// be opened again, and such reopenings cascaded past the iteration limit).
TEST_F(LocalSearchTest, OnOpenGroundEveryTieBreakFindsThePath)
{
    for (const i32 maxLevel : {2, 4})
    {
        auto open = makePyramid(0, maxLevel, [](i32, i32) { return false; });
        auto openLocal = LocalMap::create(open.get(), 0);
        for (i32 seed = 1; seed <= 100; ++seed)
        {
            globalRandomGenerator.setState(seed);
            AStarLocalSearch search;
            search.init(openLocal.get(), {32, 0, 32}, {224, 0, 224}, 1.0f);
            AStarEngine engine;
            ASSERT_TRUE(engine.runToEnd(search)) << "levels 0.." << maxLevel << ", seed " << seed;
            EXPECT_LT(engine.getNodeCount(), 4096) << "levels 0.." << maxLevel << ", seed " << seed;
        }
    }
}

TEST_F(LocalSearchTest, IterationLimitOfOneFails)
{
    AStarLocalSearch search;
    search.init(local.get(), {40, 0, 30}, {44, 0, 30}, 1.0f);
    search.iterationLimit = 1;
    AStarEngine engine;
    EXPECT_FALSE(engine.runToEnd(search));
}

TEST_F(LocalSearchTest, BlockedStartFindsNothing)
{
    AStarLocalSearch search;
    search.init(local.get(), {WallX, 0, 10}, {200, 0, 10}, 1.0f);
    AStarEngine engine;
    EXPECT_FALSE(engine.runToEnd(search));
}

TEST_F(LocalSearchTest, BoundedSearchStaysInItsRectangle)
{
    AStarLocalSearch search;
    AStarEngine engine;
    // The gap lies outside: the only way leaves the rectangle.
    search.initBounded(local.get(), {40, 0, 150}, {220, 0, 150}, {0, 0, 100}, {256, 0, 256});
    EXPECT_FALSE(engine.runToEnd(search));
    // With the gap inside the path keeps to the rectangle.
    search.initBounded(local.get(), {40, 0, 150}, {220, 0, 150}, {0, 0, 40}, {256, 0, 256});
    ASSERT_TRUE(engine.runToEnd(search));
    for (const auto& [p, level] : pathOf(engine))
        EXPECT_GE(p.z, 40);
}

TEST_F(LocalSearchTest, FreeRectangleTest)
{
    AStarLocalSearch search;
    AStarEngine engine;
    search.initFreeRectangle(local.get(), {50, 0, 40}, {40, 0, 30});
    ASSERT_TRUE(engine.runToEnd(search));
    std::vector<MapPos> points(4);
    EXPECT_EQ(engine.getPath(points.data(), 4, nullptr), 1);
    EXPECT_EQ(search.getFreeRectMax().x, WallX + 8) << "the wall bounds it, widened by one cell";

    search.initFreeRectangle(local.get(), {200, 0, 40}, {40, 0, 30});
    EXPECT_FALSE(engine.runToEnd(search)) << "beyond the wall";

    // A goal blocked at every level has no free rectangle: no start passes.
    search.initFreeRectangle(local.get(), {50, 0, 40}, {WallX, 0, 30});
    EXPECT_FALSE(engine.runToEnd(search));

    // One position: start and goal; a repeat keeps the mode-3 state.
    search.init(local.get(), {10, 0, 10}, {200, 0, 10}, 1.0f);
    search.initFreeRectangle(local.get(), {10, 0, 10});
    EXPECT_EQ(search.getMode(), AStarLocalSearch::FreeRectangle);
    EXPECT_TRUE(engine.runToEnd(search));
}

TEST_F(LocalSearchTest, FreeRectangleOfALoneFreeCellIsThreeByThree)
{
    auto walled = makePyramid(0, 3, [](i32 x, i32 z) { return !(x == 50 && z == 70); });
    auto walledLocal = LocalMap::create(walled.get(), 0);
    MapPos min, max;
    ASSERT_TRUE(AStarLocalSearch::findFreeRectangle(*walledLocal, {50, 0, 70}, min, max));
    EXPECT_EQ(min, (MapPos{49, 0, 69}));
    EXPECT_EQ(max, (MapPos{52, 0, 72}));
    EXPECT_FALSE(AStarLocalSearch::findFreeRectangle(*walledLocal, {51, 0, 70}, min, max));
}

TEST_F(LocalSearchTest, AvoidingRefusesAGoalInsideAShrunkCircle)
{
    struct Case
    {
        f32 circleRadius;
        f32 searchRadius;
        MapPos goal;
        bool accepted;
    };
    const Case cases[] = {
        {20.0f, 2.0f, {105, 0, 100}, false},  // well inside
        {20.0f, 2.0f, {119, 0, 100}, true},   // inside the circle, outside the shrunk octagon
        {2.0f, 2.0f, {100, 0, 100}, true},    // not larger than the search radius
        {2.5f, 3.0f, {100, 0, 100}, true},
    };
    for (const Case& c : cases)
    {
        AStarLocalSearch search;
        MapPos start{10, 0, 10};
        EXPECT_EQ(search.initAvoiding(local.get(), start, c.goal, {100.0f, 100.0f, c.circleRadius}, c.searchRadius),
                  c.accepted)
            << c.circleRadius << " " << c.searchRadius << " " << c.goal.x;
        EXPECT_EQ(start, (MapPos{10, 0, 10}));
    }
}

TEST_F(LocalSearchTest, AvoidingMovesAStartInACircleToTheNearestEscapeCell)
{
    AStarLocalSearch search;
    MapPos start{100, 0, 100};
    ASSERT_TRUE(search.initAvoiding(local.get(), start, {20, 0, 20}, {100.0f, 100.0f, 10.0f}, 1.0f));
    // The first ring with a cell outside the octagon (half 10, diagonal 14) is 7 cells out;
    // its first such candidate is the bottom-left corner.
    EXPECT_EQ(start, (MapPos{93, 0, 93}));
    EXPECT_EQ(search.getStartPosition(), start);
    ASSERT_EQ(search.getAvoidZones().size(), 1u);
    EXPECT_EQ(search.getAvoidZones()[0].diagonal, 14);

    AStarEngine engine;
    ASSERT_TRUE(engine.runToEnd(search));
    std::vector<MapPos> points(256);
    const i32 n = engine.getPath(points.data(), 256, nullptr);
    for (i32 i = 0; i < n; ++i)
        EXPECT_FALSE(std::abs(points[size_t(i)].x - 100) < 10 && std::abs(points[size_t(i)].z - 100) < 10 &&
                     std::abs(points[size_t(i)].x - 100) + std::abs(points[size_t(i)].z - 100) < 14)
            << i;
}

TEST_F(LocalSearchTest, CloneKeepsTheZones)
{
    AStarLocalSearch search;
    MapPos start{10, 0, 10};
    ASSERT_TRUE(search.initAvoiding(local.get(), start, {200, 0, 200}, {50.0f, 50.0f, 5.0f, 80.0f, 80.0f, 6.0f}, 1.0f));
    std::unique_ptr<AStarSearch> copy(search.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->kind(), 1);
    EXPECT_EQ(static_cast<AStarLocalSearch&>(*copy).getAvoidZones().size(), 2u);
    EXPECT_EQ(copy->successorSlots, 32);
    EXPECT_EQ(copy->iterationLimit, 16382);
}

// The radius whose goal zone fits within a distance of a point in the goal cell: the zone's
// cells lie within the radius along each axis and within the radius times root 2 in steps,
// so its corners reach past the radius. Ranges worked out by hand from the zone's corners.
TEST(LocalSearchGoalZone, TheRadiusWithinADistanceIsTheLargestWhoseZoneFits)
{
    struct Case
    {
        f32 distance;
        Vec2 offset;
        f32 atLeast, below;
    };
    const Case cases[] = {
        {2.0f, {0.0f, 0.0f}, 2.0f, 2.0001f},       // corners (2, 0): it fits as it is
        {12.0f, {0.0f, 0.0f}, 11.0f, 11.3138f},    // (12, 4) reaches 12.65; (11, 4) 11.70
        {5.2f, {0.2f, 0.9f}, 4.0f, 4.9498f},       // (-5, -2) from the point 5.95; (-4, -2) 5.10
        {0.5f, {0.9f, 0.9f}, 0.0f, 0.0001f},       // the goal cell alone
        {1.0e6f, {0.5f, 0.5f}, 0.9e6f, 1.0e6f},    // a long way, in few steps
    };
    for (const Case& c : cases)
    {
        const f32 r = AStarLocalSearch::radiusWithin(c.distance, c.offset);
        EXPECT_GE(r, c.atLeast) << c.distance;
        EXPECT_LT(r, c.below) << c.distance;
    }
    EXPECT_TRUE(std::isinf(AStarLocalSearch::radiusWithin(std::numeric_limits<f32>::infinity(), {})));
}
} // namespace
} // namespace pathtest
