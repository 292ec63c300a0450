#include "PathfindingTestSupport.h"

#include "ai/pathfinding/AStarLocalSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

    // One search over a pyramid of levels 0..maxLevel from the generator's start seed: what it
    // answers, and a path found keeps to free cells and is no shorter than the plain shortest.
    void expectOneSearch(i32 maxLevel, const std::function<bool(i32, i32)>& blocked, const MapPos& from,
                         const MapPos& to, bool found, i32 cost, i32 closed, i64 draws) const;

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

// What one search answers, taken in slices of one pass each: found or given up, the cost of
// the path found, the closed nodes at its end (for a search that gave up, before the pass
// that ended it: giving up resets the engine) and the random draws it took.
struct Outcome
{
    bool found = false;
    i32 cost = 0;
    i32 closed = 0;
    i64 draws = 0;
};

// The number of draws that took the generator from one state to the other (-1: more than
// the limit).
i64 drawsBetween(i32 from, i32 to, i64 limit = 1000000)
{
    RandomGenerator r(from);
    for (i64 n = 0; n <= limit; ++n, r.next())
        if (r.getState() == to) return n;
    return -1;
}

// Runs the search from the seed in slices of one pass each, at most `calls` of them (-1: to
// its end); answers the number of calls taken.
i64 runInPasses(AStarEngine& engine, const AStarSearch& search, i32 seed, i64 calls, bool& found)
{
    globalRandomGenerator.setState(seed);
    engine.setClock(&tickingClock);
    bool timedOut = false;
    found = engine.run(search, false, timedOut, 1.5); // the clock moves a second a reading
    i64 taken = 1;
    for (; found && timedOut && taken != calls; ++taken)
        found = engine.run(search, true, timedOut, 1.5);
    return taken;
}

Outcome searchInPasses(const AStarSearch& search, i32 seed)
{
    std::vector<MapPos> closed(AStarEngine::MaxNodes);
    Outcome o;
    AStarEngine engine;
    const i64 calls = runInPasses(engine, search, seed, -1, o.found);
    const i32 after = globalRandomGenerator.getState();
    if (o.found)
    {
        o.cost = engine.getResult()->g;
        o.closed = engine.dumpSearchedNodes(closed.data(), AStarEngine::MaxNodes, nullptr);
    }
    else
    {
        // The same search again up to the pass before the one that gave up.
        AStarEngine again;
        bool running = false;
        runInPasses(again, search, seed, calls - 1, running);
        o.closed = again.dumpSearchedNodes(closed.data(), AStarEngine::MaxNodes, nullptr);
    }
    o.draws = drawsBetween(seed, after);
    return o;
}

void expectOutcome(const Outcome& o, bool found, i32 cost, i32 closed, i64 draws)
{
    EXPECT_EQ(o.found, found);
    EXPECT_EQ(o.cost, cost);
    EXPECT_EQ(o.closed, closed);
    EXPECT_EQ(o.draws, draws);
}

void LocalSearchTest::expectOneSearch(i32 maxLevel, const std::function<bool(i32, i32)>& blocked,
                                      const MapPos& from, const MapPos& to, bool found, i32 cost, i32 closed,
                                      i64 draws) const
{
    auto pyramid = makePyramid(0, maxLevel, blocked);
    auto pyramidLocal = LocalMap::create(pyramid.get(), 0);
    AStarLocalSearch search;
    search.init(pyramidLocal.get(), from, to, 1.0f);
    expectOutcome(searchInPasses(search, RandomGenerator::StartSeed), found, cost, closed, draws);
    if (!found) return;

    globalRandomGenerator.setState(RandomGenerator::StartSeed);
    AStarEngine engine;
    ASSERT_TRUE(engine.runToEnd(search));
    const auto path = pathOf(engine);
    i32 length = 0;
    for (size_t i = 1; i < path.size(); ++i)
    {
        EXPECT_EQ(pyramid->getLevel(path[i].second)->get(path[i].first), 0u) << "node " << i;
        length +=
            std::abs(path[i].first.x - path[i - 1].first.x) + std::abs(path[i].first.z - path[i - 1].first.z);
    }
    EXPECT_GE(length + 8, plainPathLength(blocked, from, to));
}

// Whether the first draws from a seed break ties for the first of two nodes (T) or not (F).
std::string tieDraws(i32 seed, size_t count)
{
    RandomGenerator r(seed);
    std::string pattern;
    while (pattern.size() < count)
        pattern += RandomGenerator::unitInteger(r.next()) < (1 << 23) ? 'T' : 'F';
    return pattern;
}

// Small maps worked out by hand, pass by pass, heap comparison by heap comparison: every
// cell blocked but the ones drawn, the start at the first cell, an exact goal (radius 0).
// Steps cost 16 at level 0 of a pyramid of level 0 alone, 32 at either level of levels
// 0..1; successors store 16 times the distance left as their h, the start the distance.
//
// "Square": S (0,0), A (1,0), B (0,1), D (1,1), goal G (2,1). S's successors B, A (f 48)
// tie, the first draw; A's successor D ties with B, and so on: every way costs 48.
// - TTFF: A before B, D before B, B before G; B reaches the closed D at its own cost 32, so
//   D takes B as its parent and goes back into the heap; G before D. Closed S, A, B: 3.
// - TTFT: the same, but D before G: D is closed again and G keeps D. Closed 4.
// - TF: A first, then B before D: B reaches the open D at its cost and D takes B. Closed 4.
// - FTT: B first, D before A, G before A. Closed S, B, D: 3.
// - FTFF: B first, D before A, A before G; A re-parents the closed D; G before D. Closed 3.
// "Levels": the 4 x 4 cells at the origin but (3,3), levels 0..1; S the level-1 cell at
// (1,1), goal (2,2). S's successors (1,3) and (3,1) (level 1, f 64) tie; each of them
// reaches G at level 0 by splitting the blocked (2..3, 2..3): (2,2) f 64, then (3,2) or
// (2,3) f 80.
// - TT: (3,1) first, its G before (1,3); G is the goal. Closed 2, draws 2.
// - TF: (3,1) first, (1,3) before its G; (1,3) reaches the open G at its cost 64: G takes
//   (1,3). Then removing G from the heap compares the two f 80 nodes: the third draw.
TEST_F(LocalSearchTest, SmallMapsAnswerThePathCostClosedNodesAndDrawsWorkedOutByHand)
{
    struct Step
    {
        i32 x, z, level;
    };
    struct Case
    {
        const char* map;
        i32 seed;
        const char* draws; // the ties' outcomes, in order
        std::vector<Step> path;
        i32 cost;
        i32 closed;
    };
    const std::vector<std::pair<i32, i32>> square = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}};
    std::vector<std::pair<i32, i32>> levels;
    for (i32 z = 0; z < 4; ++z)
        for (i32 x = 0; x < 4; ++x)
            if (x != 3 || z != 3) levels.push_back({x, z});
    const std::vector<Step> viaA = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}};
    const std::vector<Step> viaB = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    const Case cases[] = {
        {"square", 7, "TTFF", viaB, 48, 3},
        {"square", 14, "TTFT", viaB, 48, 4},
        {"square", 1, "TF", viaB, 48, 4},
        {"square", 2, "FTT", viaB, 48, 3},
        {"square", 64, "FTFF", viaA, 48, 3},
        {"levels", 7, "TT", {{1, 1, 1}, {3, 1, 1}, {2, 2, 0}}, 64, 2},
        {"levels", 1, "TFT", {{1, 1, 1}, {1, 3, 1}, {2, 2, 0}}, 64, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.map) + ", draws " + c.draws);
        const bool isSquare = std::string(c.map) == "square";
        const auto& cells = isSquare ? square : levels;
        auto small =
            makePyramid(0, isSquare ? 0 : 1,
                        [&cells](i32 x, i32 z) {
                            return std::find(cells.begin(), cells.end(), std::pair{x, z}) == cells.end();
                        });
        auto smallLocal = LocalMap::create(small.get(), 0);
        const size_t drawCount = std::strlen(c.draws);
        ASSERT_EQ(tieDraws(c.seed, drawCount), c.draws) << "seed " << c.seed;

        AStarLocalSearch search;
        search.init(smallLocal.get(), {0, 0, 0}, isSquare ? MapPos{2, 0, 1} : MapPos{2, 0, 2}, 0.0f);
        const Outcome o = searchInPasses(search, c.seed);
        expectOutcome(o, true, c.cost, c.closed, i64(drawCount));

        globalRandomGenerator.setState(c.seed);
        AStarEngine engine;
        ASSERT_TRUE(engine.runToEnd(search));
        const auto path = pathOf(engine);
        ASSERT_EQ(path.size(), c.path.size());
        for (size_t i = 0; i < path.size(); ++i)
        {
            EXPECT_EQ(path[i].first.x, c.path[i].x) << "node " << i;
            EXPECT_EQ(path[i].first.z, c.path[i].z) << "node " << i;
            EXPECT_EQ(path[i].second, c.path[i].level) << "node " << i;
        }
    }
}

// One search through clutter, 192 cells apart on each axis, from the generator's start seed:
// at a tenth of the cells and levels 0..2 it finds a path; at a fifth, or a tenth over more
// levels, where every step of the way is a fine cell dearer than the distance it covers, it
// widens until the node cap and gives up; at two fifths there is no way and its open set
// runs dry. (Worked out with scripts/local-search-model.py.) A path found keeps to free
// cells and is no shorter than the plain shortest path.
TEST_F(LocalSearchTest, ThroughClutterOneSearchFindsThePathOrGivesUpWithinItsCaps)
{
    struct Case
    {
        u32 percent;
        i32 maxLevel;
        bool found;
        i32 cost, closed;
        i64 draws;
    };
    const Case cases[] = {
        {10u, 2, true, 7008, 10403, 79883}, {10u, 4, false, 0, 15840, 72017},
        {10u, 6, false, 0, 15748, 58581},   {20u, 2, false, 0, 15938, 92787},
        {20u, 4, false, 0, 16027, 63769},   {20u, 6, false, 0, 15852, 52212},
        {40u, 2, false, 0, 4894, 12387},    {40u, 4, false, 0, 4834, 8187},
        {40u, 6, false, 0, 4831, 6471},
    };
    const MapPos from{32, 0, 32};
    const MapPos to{224, 0, 224};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.percent) + " per cent, levels 0.." + std::to_string(c.maxLevel));
        const auto blocked = [&c](i32 x, i32 z) { return clutter(x, z, c.percent); };
        expectOneSearch(c.maxLevel, blocked, from, to, c.found, c.cost, c.closed, c.draws);
    }
}

// One search through mazes whose corridors lie on the coarse cells (offset 0), across them
// (so that the search walks finer cells than the corridor) and narrower than a level-1 cell,
// to a far and a near corner, from the generator's start seed. Corridors of one cell to the
// far corner are a path of 7.7k level-0 cells: beyond the node cap, the search gives up (the
// strategic search and its legs find that way). (Worked out with
// scripts/local-search-model.py.)
TEST_F(LocalSearchTest, ThroughMazesOneSearchFindsThePathOrGivesUpWithinItsCaps)
{
    struct Case
    {
        i32 pitch, width, offset;
        u32 seed;
        i32 maxLevel;
        bool far, found;
        i32 cost, closed;
        i64 draws;
    };
    const Case cases[] = {
        {8, 4, 2, 1u, 2, true, true, 82272, 6840, 9014},
        {8, 4, 2, 1u, 2, false, true, 22080, 1377, 1355},
        {8, 4, 2, 1u, 4, true, true, 137120, 6999, 5679},
        {8, 4, 2, 1u, 4, false, true, 36800, 1429, 960},
        {8, 4, 2, 1u, 6, true, true, 191968, 7045, 4554},
        {8, 4, 2, 1u, 6, false, true, 51520, 1449, 837},
        {8, 4, 0, 2u, 2, true, true, 40960, 922, 511},
        {8, 4, 0, 2u, 2, false, true, 49408, 1182, 894},
        {8, 4, 0, 2u, 4, true, true, 61440, 928, 179},
        {8, 4, 0, 2u, 4, false, true, 74112, 1231, 303},
        {8, 4, 0, 2u, 6, true, true, 81920, 931, 269},
        {8, 4, 0, 2u, 6, false, true, 98816, 1287, 542},
        {16, 8, 4, 3u, 2, true, true, 12544, 446, 6296},
        {16, 8, 4, 3u, 2, false, true, 29568, 1858, 13312},
        {16, 8, 4, 3u, 4, true, true, 18816, 489, 434},
        {16, 8, 4, 3u, 4, false, true, 44352, 1911, 2328},
        {16, 8, 4, 3u, 6, true, true, 25088, 529, 547},
        {16, 8, 4, 3u, 6, false, true, 59136, 1920, 2785},
        {4, 2, 1, 4u, 2, true, true, 125424, 11417, 21183},
        {4, 2, 1, 4u, 2, false, true, 1392, 61, 38},
        {4, 2, 1, 4u, 4, true, true, 209040, 11473, 13596},
        {4, 2, 1, 4u, 4, false, true, 2320, 61, 18},
        {4, 2, 1, 4u, 6, true, true, 292656, 11514, 10954},
        {4, 2, 1, 4u, 6, false, true, 3248, 61, 18},
        {4, 1, 1, 5u, 2, true, false, 0, 16364, 16037},
        {4, 1, 1, 5u, 2, false, true, 24912, 776, 356},
        {4, 1, 1, 5u, 4, true, false, 0, 16317, 9920},
        {4, 1, 1, 5u, 4, false, true, 41520, 800, 206},
        {4, 1, 1, 5u, 6, true, false, 0, 16122, 8863},
        {4, 1, 1, 5u, 6, false, true, 58128, 811, 245},
    };
    for (const Case& c : cases)
    {
        const auto cells = carveMaze(c.pitch, c.width, c.offset, c.seed);
        const auto blocked = [&cells](i32 x, i32 z) { return cells[size_t(z * 256 + x)] != 0; };
        const i32 corner =
            c.far ? (256 / c.pitch - 1) * c.pitch + c.offset + c.width - 1 : c.offset + 3 * c.pitch;
        const MapPos from{c.offset, 0, c.offset};
        const MapPos to{corner, 0, corner};
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", width " + std::to_string(c.width) + ", offset " +
                     std::to_string(c.offset) + ", to " + std::to_string(corner) + ", levels 0.." +
                     std::to_string(c.maxLevel));
        expectOneSearch(c.maxLevel, blocked, from, to, c.found, c.cost, c.closed, c.draws);
    }
}

// On open ground every way between two corners costs the same, 6144, and each tie is drawn:
// over levels 0..4 every seed finds it; over levels 0..2 some draws let closed nodes reached
// again at their own cost open again one after another until the iteration limit ends the
// search (seeds 49, 67 and 70 of the first hundred; a bot's route takes legs of a strategic
// cell each). (Worked out with scripts/local-search-model.py.)
TEST_F(LocalSearchTest, OnOpenGroundSomeTieBreaksReachTheIterationLimit)
{
    struct GivenUp
    {
        i32 seed;
        i32 closed;
        i64 draws;
    };
    const GivenUp givenUp[] = {{49, 1265, 325363}, {67, 1377, 323278}, {70, 1312, 324333}};
    for (const i32 maxLevel : {2, 4})
    {
        auto open = makePyramid(0, maxLevel, [](i32, i32) { return false; });
        auto openLocal = LocalMap::create(open.get(), 0);
        AStarLocalSearch search;
        search.init(openLocal.get(), {32, 0, 32}, {224, 0, 224}, 1.0f);
        for (i32 seed = 1; seed <= 100; ++seed)
        {
            SCOPED_TRACE("levels 0.." + std::to_string(maxLevel) + ", seed " + std::to_string(seed));
            const auto up = std::find_if(std::begin(givenUp), std::end(givenUp),
                                         [seed](const GivenUp& g) { return g.seed == seed; });
            if (maxLevel == 2 && up != std::end(givenUp))
            {
                expectOutcome(searchInPasses(search, seed), false, 0, up->closed, up->draws);
                continue;
            }
            globalRandomGenerator.setState(seed);
            AStarEngine engine;
            ASSERT_TRUE(engine.runToEnd(search));
            EXPECT_EQ(engine.getResult()->g, 6144);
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
