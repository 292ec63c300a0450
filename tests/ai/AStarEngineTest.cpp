/*
 * Checks AStarEngine on small problems supplied by two AStarSearch subclasses, a text grid and a
 * five-node graph. The engine asks a search for its start and goal, and expand fills slots and
 * costs with the neighbours of a node. A search runs to its end with runToEnd, or in slices with
 * run, where the clock and the limit decide whether it is cut short. The path is then read with
 * getPath, getPathIntoRing or visitPath; visitPath resets the engine, so it comes after the other
 * readers. The random generator and the node pool outlive a single engine, so the tests that check
 * them record or set their state first.
 */
#include "PathfindingTestSupport.h"

#include <string>
#include <vector>

namespace pathtest
{
namespace
{
// A 4-connected grid drawn in text ('#' blocked), unit steps scaled by 16, Manhattan h.
class TextGridSearch : public AStarSearch
{
public:
    TextGridSearch(std::vector<std::string> rows_, MapPos from, MapPos to)
        : rows(std::move(rows_)), startPos(from), goalPos(to)
    {
    }
    // Copies the whole object, grid included, so the copy counts its own expansions and the count
    // in the search handed to the engine stays 0.
    AStarSearch* clone() const override { return new TextGridSearch(*this); }
    i32 heuristic(const AStarNode& n) override { return std::abs(goalPos.x - n.x) + std::abs(goalPos.z - n.z); }
    // Fills slots and costs in parallel and returns how many entries are valid. A blocked step
    // takes no entry: from (0,0) in an open grid only (0,1) and (1,0) are free, so they land in
    // entries 0 and 1 and the result is 2.
    i32 expand(const AStarNode& n, AStarNode** slots, f32* costs) override
    {
        ++expansions;
        i32 count = 0;
        const i32 steps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        for (const auto& step : steps)
        {
            const i32 x = n.x + step[0];
            const i32 z = n.z + step[1];
            if (!free(x, z)) continue;
            slots[count]->x = x;
            slots[count]->z = z;
            slots[count]->y = 0;
            slots[count]->level = 0;
            // Needs x and z of the slot set first, since heuristic reads them. It counts steps, so
            // the factor 16 puts it on the scale of the truncated step cost; 8 steps left give
            // 128.
            slots[count]->h = 16 * heuristic(*slots[count]);
            costs[count] = 16.9f; // truncated to 16
            ++count;
        }
        return count;
    }
    bool isGoal(AStarNode& n) override { return n.x == goalPos.x && n.z == goalPos.z; }
    void getStart(AStarNode& n) override { n.x = startPos.x, n.z = startPos.z, n.level = 0; }
    void getGoal(AStarNode& n) override { n.x = goalPos.x, n.z = goalPos.z, n.level = 0; }

    bool free(i32 x, i32 z) const
    {
        // The bounds come before the character test, so a step off the grid never indexes a row.
        // The width is taken from the row itself, and z must be known valid before that row is
        // looked up.
        return z >= 0 && z < i32(rows.size()) && x >= 0 && x < i32(rows[size_t(z)].size()) &&
               rows[size_t(z)][size_t(x)] != '#';
    }

    std::vector<std::string> rows;
    MapPos startPos;
    MapPos goalPos;
    i32 expansions = 0;
};

// A row's index is z and a character's index is x. Wall leaves a gap only at z = 3, Closed has
// none, and StartCorner blocks both neighbours of (0,0).
const std::vector<std::string> Open = {"......", "......", "......", "......"};
const std::vector<std::string> Wall = {"..#...", "..#...", "..#...", "......"};
const std::vector<std::string> Closed = {"..#...", "..#...", "..#...", "..#..."};
const std::vector<std::string> StartCorner = {".#....", "##....", "......", "......"};

struct EngineCase
{
    const char* name;
    // Must not be null; the test dereferences it and the search takes its own copy of the rows.
    const std::vector<std::string>* rows;
    MapPos start;
    MapPos goal;
    bool found;
    i32 pathLength; // nodes, start and goal included
};

class AStarEngineCases : public PathfindingFixture, public ::testing::WithParamInterface<EngineCase>
{
};

TEST_P(AStarEngineCases, FindsAShortestPathOrNone)
{
    const EngineCase& c = GetParam();
    TextGridSearch search(*c.rows, c.start, c.goal);
    AStarEngine engine;
    engine.setClock(&stoppedClock);
    // Starts as true so that the check below proves run cleared it.
    bool timedOut = true;
    const bool found = engine.run(search, false, timedOut, 1.0);
    EXPECT_FALSE(timedOut);
    ASSERT_EQ(found, c.found);
    EXPECT_EQ(search.expansions, 0) << "the engine works on its own copy";
    if (!found)
    {
        EXPECT_EQ(engine.getNodeCount(), 0);
        EXPECT_EQ(engine.getResult(), nullptr);
        return;
    }
    std::vector<MapPos> path(64);
    const i32 n = engine.getPath(path.data(), 64, nullptr);
    // Has to stop the test on a mismatch, because path[n - 1] would be out of range for an empty
    // path.
    ASSERT_EQ(n, c.pathLength);
    EXPECT_EQ(path[0].x, c.start.x);
    EXPECT_EQ(path[0].z, c.start.z);
    EXPECT_EQ(path[size_t(n - 1)].x, c.goal.x);
    EXPECT_EQ(path[size_t(n - 1)].z, c.goal.z);
    // The right length alone would not prove a path: the nodes must also be free and one step
    // apart.
    for (i32 i = 0; i < n; ++i)
    {
        EXPECT_TRUE(search.free(path[size_t(i)].x, path[size_t(i)].z));
        if (i > 0)
        {
            EXPECT_EQ(std::abs(path[size_t(i)].x - path[size_t(i - 1)].x) + std::abs(path[size_t(i)].z - path[size_t(i - 1)].z), 1);
        }
    }
    // Shows that the fraction of 16.9 is dropped at each step: 11 steps round the wall give 176,
    // not 185.9.
    EXPECT_EQ(engine.getResult()->g, 16 * (c.pathLength - 1));
}

// Lengths count nodes, one more than the steps. Open takes 5 + 3 = 8 steps, so 9; AroundWall goes
// 3 down, 5 across and 3 up, 11 steps, so 12.
INSTANTIATE_TEST_SUITE_P(Grids, AStarEngineCases,
                         ::testing::Values(EngineCase{"Open", &Open, {0, 0, 0}, {5, 0, 3}, true, 9},
                                           EngineCase{"StartIsGoal", &Open, {2, 0, 2}, {2, 0, 2}, true, 1},
                                           EngineCase{"AroundWall", &Wall, {0, 0, 0}, {5, 0, 0}, true, 12},
                                           EngineCase{"Unreachable", &Closed, {0, 0, 0}, {5, 0, 0}, false, 0},
                                           EngineCase{"StartShutIn", &StartCorner, {0, 0, 0}, {5, 0, 3}, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

using AStarEngineTest = PathfindingFixture;

// The limit must exceed the passes needed by one: 1 leaves no pass even for a start on the goal, 2
// leaves the one it takes. The same engine is used again after the failure.
TEST_F(AStarEngineTest, IterationLimitOfOneExpandsNothingAndFails)
{
    TextGridSearch search(Open, {0, 0, 0}, {0, 0, 0});
    search.iterationLimit = 1;
    AStarEngine engine;
    EXPECT_FALSE(engine.runToEnd(search));
    search.iterationLimit = 2;
    EXPECT_TRUE(engine.runToEnd(search)) << "a start on the goal needs one pass";
}

TEST_F(AStarEngineTest, ResumedSlicesFindTheSamePathWithTheSameDraws)
{
    const std::vector<std::string> rows = {"..........", "..####....", ".....#....", "..#..#.##.", "..#.......",
                                           "..#####...", ".........."};
    TextGridSearch search(rows, {0, 0, 6}, {9, 0, 0});
    const i32 seed = 123456789;

    globalRandomGenerator.setState(seed);
    AStarEngine whole;
    ASSERT_TRUE(whole.runToEnd(search));
    std::vector<MapPos> expected(64);
    expected.resize(size_t(whole.getPath(expected.data(), 64, nullptr)));
    const i32 stateAfterWhole = globalRandomGenerator.getState();

    // Back to the same seed, so that the final generator state can be compared with that of the
    // uninterrupted run.
    globalRandomGenerator.setState(seed);
    AStarEngine sliced;
    sliced.setClock(&tickingClock);
    bool timedOut = false;
    // True here means only that the search has not failed; timedOut tells that it is unfinished.
    ASSERT_TRUE(sliced.run(search, false, timedOut, 0.0));
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(sliced.isSearching());
    i32 calls = 1;
    bool ok = true;
    // The cap on calls keeps a search that never finishes from hanging the test; the check for
    // more than 5 calls makes sure it really was sliced.
    while (ok && timedOut && calls < 1000)
    {
        ok = sliced.run(search, true, timedOut, 3.0); // two passes a call
        ++calls;
    }
    ASSERT_TRUE(ok);
    EXPECT_FALSE(timedOut);
    EXPECT_GT(calls, 5);
    std::vector<MapPos> path(64);
    path.resize(size_t(sliced.getPath(path.data(), 64, nullptr)));
    EXPECT_EQ(path, expected);
    EXPECT_EQ(globalRandomGenerator.getState(), stateAfterWhole);
}

TEST_F(AStarEngineTest, ResumeWithoutASearchFails)
{
    TextGridSearch search(Open, {0, 0, 0}, {1, 0, 0});
    AStarEngine engine;
    bool timedOut = true;
    EXPECT_FALSE(engine.run(search, true, timedOut, 1.0));
    EXPECT_FALSE(timedOut);
}

// A hand-made graph: node ids in x; D is reached from B and later from C at the same cost.
class DiamondSearch : public AStarSearch
{
public:
    enum : i32
    {
        A = 1,
        B,
        C,
        D,
        E
    };
    AStarSearch* clone() const override { return new DiamondSearch(*this); }
    i32 heuristic(const AStarNode&) override { return 0; }
    i32 expand(const AStarNode& n, AStarNode** slots, f32* costs) override
    {
        struct Edge
        {
            i32 from, to, cost, h;
        };
        // B closes first and opens D at cost 1 + 2 = 3. D's h of 5 puts it at 8, behind C at 2, so
        // C is expanded while D is still open and reaches it again at 2 + 1 = 3.
        static const Edge edges[] = {{A, B, 1, 0}, {A, C, 2, 0}, {B, D, 2, 5}, {C, D, 1, 5}, {D, E, 1, 0}};
        i32 count = 0;
        for (const Edge& e : edges)
        {
            if (e.from != n.x) continue;
            slots[count]->x = e.to;
            slots[count]->z = 0;
            slots[count]->level = 0;
            slots[count]->h = e.h;
            costs[count] = f32(e.cost);
            ++count;
        }
        return count;
    }
    bool isGoal(AStarNode& n) override { return n.x == E; }
    void getStart(AStarNode& n) override { n.x = A, n.z = 0, n.level = 0; }
    void getGoal(AStarNode& n) override { n.x = E, n.z = 0, n.level = 0; }
};

TEST_F(AStarEngineTest, EqualCostReparentsTheNode)
{
    AStarEngine engine;
    ASSERT_TRUE(engine.runToEnd(DiamondSearch()));
    std::vector<MapPos> path(8);
    ASSERT_EQ(engine.getPath(path.data(), 8, nullptr), 4);
    // The tie goes to the later parent: C replaces B although the cost is no lower. The goal E is
    // on the path but not among the closed nodes below.
    EXPECT_EQ(path[1].x, DiamondSearch::C);
    EXPECT_EQ(path[2].x, DiamondSearch::D);

    // The closed nodes, newest first: D, C, B, A.
    std::vector<MapPos> closed(8);
    ASSERT_EQ(engine.dumpSearchedNodes(closed.data(), 8, nullptr), 4);
    EXPECT_EQ(closed[0].x, DiamondSearch::D);
    EXPECT_EQ(closed[3].x, DiamondSearch::A);
}

struct Collector : AStarPathVisitor
{
    void visit(i32 x, i32 level, i32 z) override { points.push_back({x, level, z}); }
    std::vector<MapPos> points;
};

TEST_F(AStarEngineTest, PathReadersKeepThePartNearestTheStart)
{
    // The only shortest path is the straight row z = 0, so a node's x equals its place in the
    // path. The ring checks below rely on this.
    TextGridSearch search(Open, {0, 0, 0}, {5, 0, 0});
    AStarEngine engine;
    ASSERT_TRUE(engine.runToEnd(search));
    std::vector<MapPos> part(3);
    // Filled with -1 so that a level of 0 proves the entry was written.
    std::vector<i32> levels(3, -1);
    ASSERT_EQ(engine.getPath(part.data(), 3, levels.data()), 3);
    EXPECT_EQ(part[0].x, 0);
    EXPECT_EQ(part[2].x, 2);
    EXPECT_EQ(levels[2], 0);

    // The ring takes the whole path (0 to 5) behind what it holds, start first, or, when the
    // path does not fit in the room left (one place stays free), nothing: the tail moves onto
    // the head. The answer is the path's length either way.
    struct Case
    {
        const char* what;
        i32 capacity, head, tail;
        i32 tailAfter;
        // The slots of the path's nodes, start first; empty: nothing stored.
        std::vector<i32> slots;
    };
    // Room is the capacity less the positions held, less one. With capacity 8, head 6 and tail 7
    // hold one and leave 6, just enough; head 0 and tail 2 hold two and leave 5, so nothing is
    // stored and the tail becomes 0.
    const Case cases[] = {
        {"an empty ring", 8, 0, 0, 6, {0, 1, 2, 3, 4, 5}},
        {"behind one position, round the end", 8, 6, 7, 5, {7, 0, 1, 2, 3, 4}},
        {"filling the last free place", 8, 0, 2, 0, {}},
        {"room for fewer", 8, 6, 5, 6, {}},
        {"a ring smaller than the path", 4, 1, 1, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PathRing ring(c.capacity);
        for (MapPos& p : ring.positions)
            p = {99, 0, 99};
        ring.head = c.head;
        ring.tail = c.tail;
        EXPECT_EQ(engine.getPathIntoRing(ring), 6);
        EXPECT_EQ(ring.head, c.head);
        EXPECT_EQ(ring.tail, c.tailAfter);
        // Slots outside the path must still hold the 99 they were filled with, which shows that a
        // refused path writes nothing and a stored one touches no other slot.
        std::vector<i32> expected(size_t(c.capacity), 99);
        for (size_t i = 0; i < c.slots.size(); ++i)
            expected[size_t(c.slots[i])] = i32(i);
        for (i32 slot = 0; slot < c.capacity; ++slot)
            EXPECT_EQ(ring.positions[size_t(slot)].x, expected[size_t(slot)]) << "slot " << slot;
    }

    Collector collector;
    EXPECT_EQ(engine.visitPath(collector), 6);
    ASSERT_EQ(collector.points.size(), 6u);
    EXPECT_EQ(collector.points[5].x, 5);
    EXPECT_EQ(engine.getNodeCount(), 0) << "visiting resets the engine";
    PathRing ring(8);
    EXPECT_EQ(engine.getPathIntoRing(ring), 0) << "no result";
    EXPECT_EQ(ring.tail, 0);
}

TEST_F(AStarEngineTest, NodesGoBackToThePool)
{
    // The pool is shared, so the count is compared with its earlier value and not with 0.
    const u32 before = aStarNodePool().getItemsInUse();
    {
        AStarEngine engine;
        TextGridSearch search(Open, {0, 0, 0}, {5, 0, 3});
        bool timedOut = false;
        engine.setClock(&tickingClock);
        // Cut short on purpose, so that the engine still holds nodes when the block ends and its
        // destructor has to give them back.
        ASSERT_TRUE(engine.run(search, false, timedOut, 4.0));
        ASSERT_TRUE(timedOut);
        EXPECT_GT(engine.getNodeCount(), 0);
    }
    EXPECT_EQ(aStarNodePool().getItemsInUse(), before);
}
} // namespace
} // namespace pathtest
