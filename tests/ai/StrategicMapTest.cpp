#include "PathfindingTestSupport.h"

#include "ai/pathfinding/AStarStrategicSearch.h"
#include "ai/pathfinding/StrategicMap.h"

#include <algorithm>
#include <vector>

namespace pathtest
{
namespace
{
// Strategic cells along z = 0: cell 0 split by a wall into two halves of 31 columns, cell 1
// five separate regions of 100, 81, 64, 49 and 4 units in blocked ground, cell 2 all blocked;
// the rest of the map free.
bool cellsLayout(i32 x, i32 z)
{
    if (z >= 64) return false;
    if (x < 64) return x == 31 || x == 32;
    if (x < 128)
    {
        const i32 ox = x - 64;
        const auto in = [&](i32 x0, i32 z0, i32 side) { return ox >= x0 && ox < x0 + side && z >= z0 && z < z0 + side; };
        return !(in(2, 2, 10) || in(20, 2, 9) || in(40, 2, 8) || in(2, 30, 7) || in(50, 50, 2));
    }
    return x < 192;
}

class StrategicMapTest : public PathfindingFixture
{
protected:
    void build(const std::function<bool(i32, i32)>& blocked)
    {
        map = makePyramid(0, 2, blocked);
        local = LocalMap::create(map.get(), 0);
        strategic = std::make_unique<StrategicMap>("Tank", local.get(), 8, 8);
        local->setStrategicMap(strategic.get());
        strategic->buildStrategicMap();
    }

    std::unique_ptr<SearchMap> map;
    std::unique_ptr<LocalMap> local;
    std::unique_ptr<StrategicMap> strategic;
};

TEST_F(StrategicMapTest, CellsRankTheirRegionsIntoComponents)
{
    build(cellsLayout);
    bool many = true;

    // Two equal halves: the later seed (the right half) ranks first.
    EXPECT_EQ(strategic->componentCount({10, 0, 10}, &many), 2);
    EXPECT_FALSE(many);
    EXPECT_EQ(strategic->getStrategicCellInfoNo({50, 0, 10}), 0);
    EXPECT_EQ(strategic->getStrategicCellInfoNo({10, 0, 10}), 1);
    EXPECT_EQ(strategic->getStrategicCellInfoNo({31, 0, 10}), -1) << "a blocked unit";

    // Five regions: four components by size, the flag, the smallest resolves to -1.
    EXPECT_EQ(strategic->componentCount({64, 0, 0}, &many), 4);
    EXPECT_TRUE(many);
    struct Case
    {
        MapPos at;
        i32 component;
    };
    for (const Case& c : {Case{{64 + 5, 0, 5}, 0}, {{64 + 22, 0, 4}, 1}, {{64 + 41, 0, 3}, 2}, {{64 + 3, 0, 33}, 3},
                          {{64 + 50, 0, 50}, -1}, {{64 + 51, 0, 51}, -1}})
        EXPECT_EQ(strategic->getStrategicCellInfoNo(c.at), c.component) << c.at.x << "," << c.at.z;
    for (i32 c = 0; c < 4; ++c)
    {
        const MapPos point = strategic->representativePoint({64, 0, 0}, c);
        EXPECT_EQ(local->getGrid()->get(point), 0u) << "representative of " << c << " lies in its region";
        EXPECT_EQ(strategic->getStrategicCellInfoNo(point), c);
    }

    // A cell without free ground has no component and links to nothing.
    const StrategicCell& blocked = strategic->cell({130, 0, 0});
    EXPECT_EQ(blocked.flags, 0);
    EXPECT_EQ(blocked.links, 0u);
    EXPECT_EQ(strategic->cellAt(1, 0)->links & 0xFFFF0000u, 0u) << "nothing links toward the blocked cell";
    // Both halves of cell 0 reach the free cell above them.
    EXPECT_TRUE(strategic->cellAt(0, 0)->linkedUp(0, 0));
    EXPECT_TRUE(strategic->cellAt(0, 0)->linkedUp(1, 0));
}

// The fifth region of the crowded cell gets number 4 for routes, with a point of its own, and
// links to the free cell above it across the border; the files' view stays as it was.
TEST_F(StrategicMapTest, ARegionBeyondTheFourIsNumberedOnForRoutesWithItsPointAndBorderLinks)
{
    // The 4-unit region of cell 1 reaches the cell's top border, under the free cell above.
    build([](i32 x, i32 z) { return cellsLayout(x, z) && !(x >= 64 + 50 && x < 64 + 52 && z >= 50 && z < 64); });
    const MapPos fifth{64 + 50, 0, 55};
    EXPECT_EQ(strategic->getStrategicCellInfoNo(fifth), -1);
    EXPECT_EQ(strategic->componentOf(fifth), 4);
    EXPECT_EQ(strategic->componentOf({64 + 5, 0, 5}), 0) << "a ranked region keeps its number";
    EXPECT_EQ(strategic->componentOf({64, 0, 0}), -1) << "blocked";
    EXPECT_TRUE(strategic->hasCrowdedCells());
    EXPECT_TRUE(strategic->hasComponent(fifth, 4));
    EXPECT_FALSE(strategic->hasComponent(fifth, 5));
    const MapPos point = strategic->representativePoint(fifth, 4);
    EXPECT_EQ(point.y, 4);
    EXPECT_EQ(local->getGrid()->get(point), 0u);
    EXPECT_EQ(strategic->componentOf(point), 4) << "the point lies in its region";

    const auto& links = strategic->borderLinks(1, 0);
    const auto up = std::find_if(links.begin(), links.end(), [](const auto& l) { return l.from == 4; });
    ASSERT_NE(up, links.end());
    EXPECT_EQ(up->side, 0);
    EXPECT_EQ(up->to, 0);
    EXPECT_TRUE(std::any_of(strategic->borderLinks(1, 1).begin(), strategic->borderLinks(1, 1).end(),
                            [](const auto& l) { return l.side == 2 && l.from == 0 && l.to == 4; }))
        << "and back from the cell above";
    EXPECT_TRUE(strategic->borderLinks(3, 3).empty()) << "far from it";

    // A route from the fifth region to the free cell at the far corner.
    AStarStrategicSearch search;
    search.init(local.get(), {fifth.x, 4, fifth.z}, {250, strategic->componentOf({250, 0, 250}), 250}, 1.0f, {}, {});
    AStarEngine engine;
    EXPECT_TRUE(engine.runToEnd(search));
}

TEST_F(StrategicMapTest, FreeCellHasOneComponentAtItsCoarsestCentre)
{
    build([](i32, i32) { return false; });
    EXPECT_EQ(strategic->componentCount({100, 0, 100}, nullptr), 1);
    EXPECT_EQ(strategic->representativePoint({100, 0, 100}, 0), (MapPos{64 + 34, 0, 64 + 34}));
    EXPECT_EQ(StrategicMap::firstExistingComponent(strategic->cell({0, 0, 0}), 1), 1) << "none of 1..4 exists";
    EXPECT_EQ(StrategicMap::firstExistingComponent(strategic->cell({0, 0, 0}), 0), 0);
}

TEST_F(StrategicMapTest, ReachablePointsStopAtTheRadius)
{
    build([](i32 x, i32) { return x >= 128 && x < 132; }); // a wall between the two halves
    std::vector<MapPos> out;
    strategic->collectReachablePoints({1, 0, 1}, out, 0.0f);
    EXPECT_TRUE(out.empty()) << "radius 0";

    strategic->collectReachablePoints({1, 0, 1}, out, 10.0f);
    ASSERT_EQ(out.size(), 1u) << "a start point beyond the radius is kept once";
    EXPECT_EQ(out[0], (MapPos{34, 0, 34}));

    out.clear();
    strategic->collectReachablePoints({1, 0, 1}, out, 1000.0f);
    for (const MapPos& p : out)
        EXPECT_LT(p.x, 128) << "the wall keeps the walk on its side";
    // Every cell of the west half, the start cell possibly twice.
    EXPECT_GE(out.size(), 8u);
    EXPECT_LE(out.size(), 9u);
    for (i32 cz = 0; cz < 4; ++cz)
        for (i32 cx = 0; cx < 2; ++cx)
            EXPECT_NE(std::find(out.begin(), out.end(), strategic->representativePoint({cx * 64, 0, cz * 64}, 0)),
                      out.end());
    for (i32 cz = 0; cz < 4; ++cz)
        for (i32 cx = 0; cx < 4; ++cx)
            EXPECT_EQ(strategic->cellAt(cx, cz)->flags & 0x0F, 0) << "visit marks are cleared";
}

// Two cells above one another, each with component 0 at its centre; the link is stored only
// in the lower cell.
class StrategicSearchTest : public StrategicMapTest
{
protected:
    StrategicSearchTest()
    {
        map = makePyramid(0, 2, [](i32, i32) { return false; });
        local = LocalMap::create(map.get(), 0);
        strategic = std::make_unique<StrategicMap>("Boat", local.get(), 8, 8);
        local->setStrategicMap(strategic.get());
        for (i32 cz = 0; cz < 2; ++cz)
        {
            StrategicCell& cell = *strategic->cellAt(0, cz);
            cell.flags = 0x10;
            cell.offsets[0] = 32;
            cell.offsets[1] = 32;
        }
    }

    bool search(const MapPos& from, const MapPos& to)
    {
        AStarStrategicSearch problem;
        problem.init(local.get(), from, to, 0.0f, {}, {});
        return engine.runToEnd(problem);
    }

    AStarEngine engine;
};

TEST_F(StrategicSearchTest, ALinkStoredInTheLowerCellIsFollowedBothWays)
{
    const MapPos lower{10, 0, 10};
    const MapPos upper{10, 0, 70};
    EXPECT_FALSE(search(lower, upper)) << "no link yet";
    EXPECT_FALSE(search(upper, lower));

    strategic->cellAt(0, 0)->links = 1u; // component 0 to component 0 of the cell at z + 64
    ASSERT_TRUE(search(lower, upper));
    MapPos path[4];
    ASSERT_EQ(engine.getPath(path, 4, nullptr), 2);
    EXPECT_EQ(path[0], (MapPos{32, 0, 32}));
    EXPECT_EQ(path[1], (MapPos{32, 0, 96}));
    ASSERT_TRUE(search(upper, lower));
    ASSERT_EQ(engine.getPath(path, 4, nullptr), 2);
    EXPECT_EQ(path[1], (MapPos{32, 0, 32}));

    EXPECT_FALSE(search(lower, {10, 1, 70})) << "the right cell but a component it does not have";
}

TEST_F(StrategicSearchTest, BoundsKeepSuccessorsInside)
{
    strategic->cellAt(0, 0)->links = 1u;
    AStarStrategicSearch problem;
    problem.init(local.get(), {10, 0, 10}, {10, 0, 70}, 0.0f, {0, 0, 0}, {64, 0, 64});
    EXPECT_FALSE(engine.runToEnd(problem)) << "the goal cell lies outside the rectangle";
    problem.init(local.get(), {10, 0, 10}, {10, 0, 70}, 0.0f, {5, 0, 5}, {5, 0, 5});
    EXPECT_TRUE(engine.runToEnd(problem)) << "equal corners: unbounded";
}
} // namespace
} // namespace pathtest
