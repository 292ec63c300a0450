/*
 * Exercises the search map manager against a small hand-made world of two islands in water. The
 * fixture owns one manager per test, and most tests that query positions or paths first call
 * addIslands, which registers a land map and a sea map, binds one vehicle to each, fills the free
 * cells and then builds the strategic maps. Path searches also need a pooled engine, so those
 * tests size the pool and acquire a slot before searching. The remaining tests cover registration,
 * refused input, the pool's hand-out order and resizing, line walks, random choices among cells,
 * and sliced searches compared with one-shot ones.
 */
#include "PathfindingTestSupport.h"

#include "ai/pathfinding/SearchMapManager.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pathtest
{
namespace
{
// Two square islands in water: A over [20, 100)^2, B over [150, 230)^2.
bool onIsland(i32 x, i32 z)
{
    // The upper bound is exclusive: 20 is land and 100 is water, so the last land cell of island A
    // is 99. Several tests below expect exactly that 99.
    const auto in = [](i32 v, i32 lo, i32 hi) { return v >= lo && v < hi; };
    return (in(x, 20, 100) && in(z, 20, 100)) || (in(x, 150, 230) && in(z, 150, 230));
}

// These numbers are vehicle indices, and they hold only because addIslands adds Tank before Boat.
// Swapping the two addSearchType calls would swap the meaning of both constants.
constexpr u32 Land = 0; // vehicle "Tank" on map 0 ("Land")
constexpr u32 Boat = 1; // vehicle "Boat" on map 1 ("Sea")

class SearchMapManagerTest : public PathfindingFixture
{
protected:
    // Both maps with levels 0..2, filled by hand and their strategic maps built.
    void addIslands()
    {
        // A failed ASSERT in this helper returns from the helper only; the calling test goes on
        // with a half-built world, so look at the first failure in the log.
        ASSERT_TRUE(maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
        ASSERT_TRUE(maps.addSearchMap("Sea", true, 2.0f, 90.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
        ASSERT_TRUE(maps.addSearchType("Tank", 0, 0));
        ASSERT_TRUE(maps.addSearchType("Boat", 1, 0));
        // The predicate answers true for blocked cells. The land map therefore takes the negated
        // island test and the sea map the plain one, which makes each cell free for exactly one of
        // the two vehicles.
        fillPyramid(*maps.getSearchMapEntry(0)->searchMap, [](i32 x, i32 z) { return !onIsland(x, z); });
        fillPyramid(*maps.getSearchMapEntry(1)->searchMap, onIsland);
        // This must follow the filling, since the strategic map is derived from the cells.
        // getStrategicMap takes a vehicle index while getSearchMapEntry takes a map index; the two
        // agree here only because vehicle 0 uses map 0 and vehicle 1 uses map 1.
        maps.getStrategicMap(Land)->buildStrategicMap();
        maps.getStrategicMap(Boat)->buildStrategicMap();
    }

    u32 acquire()
    {
        // The start value is the same one a release writes into its argument. With an empty pool
        // the variable stays unchanged, so a failed acquire returns 0xFFFFFFFF rather than a
        // plausible slot.
        u32 r = 0xFFFFFFFFu;
        EXPECT_TRUE(maps.acquireAStarResource(r));
        return r;
    }

    SearchMapManager maps;
};

struct PathCollector : AStarPathVisitor
{
    // The height is dropped and stored as 0, so collected points can be compared with other paths
    // by x and z only.
    void visit(i32 x, i32, i32 z) override { points.push_back({x, 0, z}); }
    std::vector<MapPos> points;
};

TEST_F(SearchMapManagerTest, RegistriesBindVehiclesToSearchTypes)
{
    EXPECT_EQ(searchMapQueries(), static_cast<ISearchMapQueries*>(&maps));
    EXPECT_EQ(searchMapConfig(), static_cast<ISearchMapConfig*>(&maps));

    ASSERT_TRUE(maps.addSearchMap("Land", false, 1.0f, 30.0f, -3.0f, 0.5f, 1.5f, false, 0, 2));
    ASSERT_TRUE(maps.addSearchMap("Sea", true, 2.0f, 90.0f, 1.0f, 0.5f, 1.5f, false, 1, 2));
    EXPECT_NEAR(maps.getSearchMapMaxSlope(0), 0.5236f, 1e-4f) << "degrees in, radians kept";
    maps.setSearchMapMaxSlope(0, 0.5f);
    EXPECT_EQ(maps.getSearchMapMaxSlope(0), 0.5f) << "radians in and out";
    EXPECT_EQ(maps.getBrush(0), 3.0f) << "absolute value";
    EXPECT_EQ(maps.getBrush(2), 0.0f) << "no such map";
    EXPECT_TRUE(maps.getSearchMapEntry(1)->searchMap->isNaval());
    EXPECT_EQ(maps.getWaterDepth(1), 2.0f);

    EXPECT_TRUE(maps.addSearchType("Tank", 0, 0)) << "a new search type";
    // A false result has two meanings here. Jeep and Heli are still added as vehicles, they just
    // create no search type, whereas Sub and Ghost are not added at all.
    EXPECT_FALSE(maps.addSearchType("Jeep", 0, 0)) << "the same map and level: bound to the first type";
    EXPECT_FALSE(maps.addSearchType("Heli", -1, 0)) << "no map: not used";
    EXPECT_FALSE(maps.addSearchType("Sub", 1, 0)) << "below the map's first level";
    EXPECT_TRUE(maps.addSearchType("Tank", 1, 1));
    EXPECT_FALSE(maps.addSearchType("Ghost", 2, 0)) << "no such map";
    EXPECT_EQ(maps.getNSearchTypes(), 2u);
    // The vehicles are Tank 0, Jeep 1, Heli 2 and the second Tank 3. Index 3 is therefore the Tank
    // on the Sea map, and index 2 is the unused Heli.
    ASSERT_EQ(maps.getNVehicles(), 4u);
    EXPECT_TRUE(maps.isVehicleUsed(1));
    EXPECT_FALSE(maps.isVehicleUsed(2));
    EXPECT_EQ(maps.getVehicleStrategicMapName(1), "Tank");
    EXPECT_EQ(maps.getVehicleLocalMapName(1), "Land");
    EXPECT_EQ(maps.getVehicleLocalMapName(3), "Sea");
    EXPECT_EQ(maps.getVehicleId("Tank"), 0) << "the first of equal names";
    EXPECT_EQ(maps.getVehicleId("tank"), -1);
    EXPECT_EQ(maps.getLocalMap(0), maps.getLocalMap(1)) << "one type shared";

    EXPECT_EQ(maps.getSmoothing(0), 5u);
    EXPECT_EQ(maps.getSmoothingLevel(3), 1u);
    // Vehicle 3 was bound at level 1 of a map that ends at level 2, so 99 comes back as 2.
    maps.setSmoothingLevel(3, 99);
    EXPECT_EQ(maps.getSmoothingLevel(3), 2u) << "clamped to the type's levels";
    EXPECT_EQ(maps.getLookaheadBound(0), 5u);
    // The cost is set through vehicle 1 and read through vehicle 0. Both share one local map, so a
    // change for one vehicle reaches every other vehicle of the same type.
    maps.setLocalLevelCost(1, {7});
    EXPECT_EQ(maps.getLocalMap(0)->getLevelCost(0), 7u) << "the cost is the type's";

    maps.mapObjectLocalRendering(true);
    maps.mapFloodingRendering(false);
    EXPECT_EQ(maps.getGenerationSteps(), 29u);

    maps.clearMaps();
    EXPECT_EQ(maps.getNSearchMaps(), 0u);
    EXPECT_EQ(maps.getNSearchTypes(), 0u);
    EXPECT_EQ(maps.getNVehicles(), 0u);
    EXPECT_TRUE(maps.checkStrategicPositionForAll({10, 0, 10})) << "no vehicles";
    EXPECT_EQ(maps.getGenerationSteps(), 29u) << "settings stay";
    // Map indices start again at 0 after clearing, so the new map answers as entry 0. An index
    // kept from before clearMaps would now name a different map.
    EXPECT_TRUE(maps.addSearchMap("Again", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
    EXPECT_EQ(maps.getSearchMapEntry(0)->searchMap->getName(), "Again");
}

TEST_F(SearchMapManagerTest, InterfacesArePublishedWhileAManagerLives)
{
    {
        // The fixture's manager is already published at this point; the newer one takes its place.
        SearchMapManager inner;
        EXPECT_EQ(searchMapQueries(), static_cast<ISearchMapQueries*>(&inner));
    }
    // The end of the inner manager leaves both pointers null. The fixture's manager is still alive
    // but is not published again, so nested managers do not restore each other.
    EXPECT_EQ(searchMapQueries(), nullptr);
    EXPECT_EQ(searchMapConfig(), nullptr);
}

TEST_F(SearchMapManagerTest, BadNamesAndLevelsAreRefusedWithALogLine)
{
    ASSERT_TRUE(maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
    struct MapCase
    {
        std::string name;
        i32 first, last;
    };
    // The first four cases have a bad name (a parent step, an absolute path, a drive prefix, a
    // control character) with a good level range. The last three keep a plain name and vary the
    // range: 0..3, a first level below 0, and a first level above the last.
    for (const MapCase& c : {MapCase{"../Land", 0, 2}, {"/tmp/Land", 0, 2}, {"C:Land", 0, 2}, {"La\x01nd", 0, 2},
                             {"Land", 0, 3}, {"Land", -1, 2}, {"Land", 2, 1}})
    {
        // Each case gets its own capture, so a line logged for an earlier case cannot satisfy the
        // check of a later one.
        testsupport::LogCapture log;
        EXPECT_FALSE(maps.addSearchMap(c.name, false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, c.first, c.last))
            << c.name << " " << c.first << ".." << c.last;
        EXPECT_TRUE(log.contains("refused")) << c.name;
    }
    EXPECT_EQ(maps.getNSearchMaps(), 1u);

    struct TypeCase
    {
        std::string name;
        i32 level;
    };
    // Map 0 exists with levels 0..2, so a refusal here comes from the name in the first two cases
    // and from the level, 3 or -1, in the other two.
    for (const TypeCase& c : {TypeCase{"..", 0}, {"a/../../b", 0}, {"Tank", 3}, {"Tank", -1}})
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(maps.addSearchType(c.name, 0, c.level)) << c.name << " " << c.level;
        EXPECT_TRUE(log.contains("refused")) << c.name;
    }
    EXPECT_EQ(maps.getNVehicles(), 0u) << "nothing added";

    // A level span of 7 on a map large enough for it.
    setSearchMapDimensionBits(14, 32, 14);
    testsupport::LogCapture log;
    EXPECT_FALSE(maps.addSearchMap("Wide", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 7));
    EXPECT_TRUE(log.contains("refused"));
}

TEST_F(SearchMapManagerTest, PoolHandsOutReleasedResourcesInOrder)
{
    ASSERT_TRUE(maps.numAStarResources(4));
    for (u32 expected : {0u, 1u, 2u, 3u})
        EXPECT_EQ(acquire(), expected);
    // An arbitrary marker: a failed acquire must not write to its output, and 77 is no slot number
    // of this pool of four.
    u32 none = 77;
    EXPECT_FALSE(maps.acquireAStarResource(none));
    EXPECT_EQ(none, 77u) << "unchanged";

    u32 two = 2, zero = 0;
    // The order 2 then 0 is deliberate. The pool is a queue, so 2 must come out first; a stack or
    // a lowest-number-first pool would give 0.
    maps.releaseAStarResource(two);
    maps.releaseAStarResource(zero);
    EXPECT_EQ(two, 0xFFFFFFFFu);
    // The release above overwrote its argument, so a second release of slot 2 needs a new variable
    // holding the number. If it were queued twice, two callers could end up sharing one engine.
    u32 again = 2;
    maps.releaseAStarResource(again); // not out: nothing happens
    EXPECT_EQ(acquire(), 2u);
    EXPECT_EQ(acquire(), 0u);
    EXPECT_FALSE(maps.acquireAStarResource(none)) << "a double release gave nothing twice";

    testsupport::LogCapture log;
    maps.numAStarResources(100000);
    EXPECT_EQ(maps.numAStarResources(), SearchMapManager::MaxAStarResources);
    EXPECT_TRUE(log.contains("cut to 256"));
}

TEST_F(SearchMapManagerTest, ShrinkingWhileOutAndGrowingBack)
{
    maps.numAStarResources(4);
    // All four slots are taken first so that releasing 2 leaves one idle slot and one busy slot
    // above the coming size of 2.
    for (i32 i = 0; i < 4; ++i)
        acquire();
    u32 r2 = 2;
    maps.releaseAStarResource(r2);
    AStarEngine* engine3 = maps.getEngine(3);

    maps.numAStarResources(2);
    EXPECT_EQ(maps.getEngine(2), nullptr) << "an idle slot beyond the pool loses its engine";
    EXPECT_EQ(maps.getEngine(3), engine3) << "a slot in use keeps it";

    // Growing again gives slot 2 a new engine and puts it in the free queue. Slot 3 never came
    // back, so it keeps its engine and must not be queued, or it would be handed out twice.
    maps.numAStarResources(4);
    EXPECT_EQ(maps.getEngine(3), engine3);
    EXPECT_NE(maps.getEngine(2), nullptr);
    EXPECT_EQ(maps.getFreeAStarResources(), (std::deque<u32>{2})) << "3 waits for its release";
    EXPECT_EQ(acquire(), 2u);
    u32 r3 = 3;
    maps.releaseAStarResource(r3);
    EXPECT_EQ(acquire(), 3u);

    // Shrunk while out: the release destroys the engine and never frees the slot.
    maps.numAStarResources(2);
    // Slots 2 and 3 are both out again when the pool shrinks to 2. Their handles are still reset
    // on release, although the slots do not return to the queue.
    u32 out3 = 3, out2 = 2;
    maps.releaseAStarResource(out3);
    maps.releaseAStarResource(out2);
    EXPECT_EQ(maps.getEngine(3), nullptr);
    EXPECT_EQ(out3, 0xFFFFFFFFu);
    u32 none = 0;
    // Slots 0 and 1 have been held since the start of the test, so nothing is free until they are
    // released just below.
    EXPECT_FALSE(maps.acquireAStarResource(none));
    u32 zero = 0, one = 1;
    maps.releaseAStarResource(zero);
    maps.releaseAStarResource(one);
    EXPECT_EQ(acquire(), 0u);
    EXPECT_EQ(acquire(), 1u);
    EXPECT_FALSE(maps.acquireAStarResource(none));

    // Slots 0 and 1 are out at this moment. A reset still drops the whole pool, so slot numbers
    // and engine pointers held by callers are invalid afterwards.
    EXPECT_TRUE(maps.reset());
    EXPECT_EQ(maps.numAStarResources(), 0u);
    EXPECT_EQ(maps.getEngine(0), nullptr);
}

TEST_F(SearchMapManagerTest, StrategicPathsBetweenIslands)
{
    addIslands();
    maps.numAStarResources(1);
    u32 r = acquire();
    MapPos out[64];
    u16 count = 0;

    EXPECT_FALSE(maps.searchStrategicPathWorld(r, Land, {60, 0, 60}, {190, 0, 190}, 64, out, count, 1.0f))
        << "no land between the islands";
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(maps.searchStrategicPathWorld(r, Land, {30, 0, 30}, {90, 0, 90}, 64, out, count, 1.0f))
        << "across one island";

    // Both ends are water: x = 110 lies past island A, which ends at 99, and x = 140 lies before
    // island B, which starts at 150.
    ASSERT_TRUE(maps.searchStrategicPathWorld(r, Boat, {110, 0, 60}, {140, 0, 190}, 64, out, count, 1.0f))
        << "shore to shore by water";
    ASSERT_GE(count, 2);
    for (u16 i = 0; i < count; ++i)
        EXPECT_TRUE(maps.isFree(Boat, out[i])) << "waypoint " << i << " on water";
    u16 cut = 0;
    // A capacity of 1 is no failure: the call succeeds and keeps the points at the start of the
    // path. Callers cannot take the last stored point for the goal.
    ASSERT_TRUE(maps.searchStrategicPathWorld(r, Boat, {110, 0, 60}, {140, 0, 190}, 1, out, cut, 1.0f));
    EXPECT_EQ(cut, 1) << "the points nearest the goal are dropped";

    EXPECT_TRUE(maps.cellsConnected(Boat, {110, 0, 60}, {140, 0, 190}));
    EXPECT_FALSE(maps.cellsConnected(Land, {60, 0, 60}, {190, 0, 190}));
    EXPECT_TRUE(maps.cellsConnected(Land, {30, 0, 30}, {90, 0, 90}));
    EXPECT_TRUE(maps.inSameBlock(Land, {30, 0, 30}, {40, 0, 40}));
    // Connection reaches further than a shared block: this pair passes cellsConnected just above
    // and still fails here.
    EXPECT_FALSE(maps.inSameBlock(Land, {30, 0, 30}, {90, 0, 90}));
    EXPECT_FALSE(maps.checkStrategicPositionForAll({60, 0, 60})) << "land for the tank, not for the boat";
}

TEST_F(SearchMapManagerTest, LinesWalkCellsThroughCorners)
{
    std::vector<std::pair<i32, i32>> cells;
    walkLineCells(0, 0, 2, 2, [&](i32 x, i32 z) {
        cells.emplace_back(x, z);
        return true;
    });
    // A diagonal step passes through a cell corner, and both side cells are visited so that a line
    // cannot slip between two blocked cells. Three diagonal cells plus two side cells for each of
    // two steps make seven.
    const std::vector<std::pair<i32, i32>> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}};
    EXPECT_EQ(cells, expected) << "(new major, old minor) first; z is the major axis on a tie";

    cells.clear();
    walkLineCells(0, 0, 4, 1, [&](i32 x, i32 z) {
        cells.emplace_back(x, z);
        // The cell is recorded before the answer is given, so the cell that stops the walk, x = 2,
        // is still the last one in the list.
        return x < 2;
    });
    EXPECT_EQ(cells.back().first, 2) << "the visitor stops the walk";

    addIslands();
    struct TraceCase
    {
        Vec2 from, to;
        bool free;
        Vec2 last;
    };
    // The three cases are a blocked start, where the last free point is the start itself with its
    // fraction kept, a line free to its end, and a line leaving the island, where z stops at 99.
    for (const TraceCase& c : {TraceCase{{5.5f, 5.5f}, {60, 60}, false, {5.5f, 5.5f}},
                               {{30, 30}, {90, 90}, true, {90, 90}},
                               {{60, 60}, {60, 120}, false, {60, 99}}})
    {
        Vec2 last;
        EXPECT_EQ(maps.traceFreeLine(Land, c.from, c.to, &last), c.free) << c.from.x << "," << c.from.y;
        EXPECT_EQ(last, c.last) << c.from.x << "," << c.from.y;
    }
    Vec2 found;
    // The same line walked the other way, from water towards land: the first free cell met is
    // again z = 99.
    EXPECT_TRUE(maps.findFreeOnLine(Land, {60, 120}, {60, 60}, found));
    EXPECT_EQ(found, Vec2(60, 99));
    EXPECT_FALSE(maps.findFreeOnLine(Land, {120, 120}, {140, 140}, found)) << "water all the way";
}

TEST_F(SearchMapManagerTest, PositionalQueries)
{
    addIslands();
    EXPECT_TRUE(maps.isFree(Land, {60, 0, 60}));
    EXPECT_FALSE(maps.isFree(Land, {300, 0, 60})) << "outside the map";
    EXPECT_FALSE(maps.isFreeAtLevel(Land, {60, 0, 60}, 9)) << "no such level";
    EXPECT_TRUE(maps.isFree2D(Boat, {110.9f, 10.0f}));
    // Dropping the fraction turns -0.5 into 0, which is inside the map, while -1.5 becomes -1 and
    // falls outside. Rounding down instead would put both outside.
    EXPECT_TRUE(maps.isFree2D(Boat, {-0.5f, 10.0f})) << "truncated toward zero";
    EXPECT_FALSE(maps.isFree2D(Boat, {-1.5f, 10.0f}));

    // Both corners start at 1 so the next checks can tell written results from untouched ones.
    MapPos max{1, 1, 1}, min{1, 1, 1};
    maps.getFreeRectangleAt(Land, {5, 0, 5}, max, min);
    EXPECT_EQ(max, (MapPos{5, 0, 5})) << "blocked: the position itself";
    EXPECT_EQ(min, (MapPos{5, 0, 5}));
    maps.getFreeRectangleAt(Land, {60, 0, 60}, max, min);
    EXPECT_LE(min.x, 60);
    EXPECT_GE(max.x, 60);
    Vec2 rmin, rmax, centre;
    EXPECT_FALSE(maps.getFreeRectangle(Land, {5, 5}, {60, 60}, rmin, rmax, centre));
    EXPECT_EQ(centre, Vec2(5, 5));
    EXPECT_TRUE(maps.getFreeRectangleAround(Land, {60, 60}, rmin, rmax, centre));
    EXPECT_EQ(centre, rmin + (rmax - rmin) * 0.5f);
    EXPECT_TRUE(maps.isInFreeRectangle(Land, {60, 0, 60}, {61, 0, 61}));
    EXPECT_FALSE(maps.isInFreeRectangle(Land, {60, 0, 60}, {5, 0, 5}));

    MapPos p{61, 0, 61};
    EXPECT_EQ(maps.getLargestFreeLevel(Land, p), 2);
    MapPos strategic;
    EXPECT_TRUE(maps.getStrategicPosition(Land, {60, 0, 60}, strategic));
    EXPECT_EQ(strategic.y, 0);
    EXPECT_FALSE(maps.getStrategicPoint(Land, {5, 0, 5}, strategic));
    // The count belongs to the whole strategic cell, not to the position. (5, 5) is water, but its
    // cell spans 0..63 and the island begins at 20.
    EXPECT_EQ(maps.getStrategicComponentCount(Land, {5, 0, 5}, nullptr), 1u) << "island A reaches into the cell";

    // Positions outside the map and unknown vehicles get neutral answers.
    const MapPos outside{-5, 0, 300};
    // Even a position compared with itself gives false when it lies outside the map, because it
    // belongs to no component.
    EXPECT_FALSE(maps.isSameStrategicComponent(Land, outside, outside));
    EXPECT_EQ(maps.getStrategicComponentCount(Land, outside, nullptr), 0u);
    EXPECT_EQ(maps.getRepresentativePoint(Land, outside, 0), outside);
    EXPECT_FALSE(maps.getStrategicPosition(Land, outside, strategic));
    EXPECT_FALSE(maps.checkStrategicPositionForAll(outside));
    EXPECT_FALSE(maps.isFree(9, {60, 0, 60}));
    MapPos untouched{1, 2, 3};
    // One variable serves as both outputs, so a write to either corner would show in the check
    // below.
    maps.getFreeRectangleAt(Land, outside, untouched, untouched);
    EXPECT_EQ(untouched, (MapPos{1, 2, 3}));

    MapPos target;
    maps.blockTargetCell(Land, {5, 0, 5}, target);
    EXPECT_EQ(target, (MapPos{5, 0, 5})) << "blocked: the cell itself";
    maps.blockTargetCell(Land, {60, 0, 60}, target);
    EXPECT_TRUE(maps.isFree(Land, target));
    MapPos nearest;
    ASSERT_TRUE(maps.nearestFreeCell(Land, {110, 0, 60}, nearest));
    // Island A ends at x = 99 and z = 60 lies within it, so the nearest land is straight across
    // the water, 11 cells away.
    EXPECT_EQ(nearest, (MapPos{99, 0, 60}));
}

TEST_F(SearchMapManagerTest, NearestStrategicPointSearchesRingsOfCells)
{
    addIslands();
    MapPos point;
    ASSERT_TRUE(maps.getNearestStrategicPoint(Land, {60, 0, 60}, point));
    EXPECT_EQ(point, (MapPos{60, 0, 60})) << "a free position answers itself";

    // Cell (3, 0) holds no land; the second ring meets cells of both islands:
    // (1, 0), (1, 1), (3, 2), (2, 2) in collection order.
    const i32 state = globalRandomGenerator.getState();
    // The copy must be taken before the call under test, which advances the global generator. It
    // repeats the same draw so the test can predict which cell is chosen.
    RandomGenerator copy(state);
    const i32 r = copy.next();
    // This maps the draw to a fraction above 0 and up to 1. For r = 0x7FFFFFFF the shift gives
    // 16777215, plus one is 16777216, and u is exactly 1.
    const f64 u = f64(((r | 128) >> 7) + 1) / 16777216.0;
    const std::pair<i32, i32> ring[] = {{1, 0}, {1, 1}, {3, 2}, {2, 2}};
    // With u = 1 the product is 4, one past the last entry, so the index is capped at 3.
    const auto [cx, cz] = ring[std::min(i32(4 * u), 3)];
    // 224 / 64 = 3 and 32 / 64 = 0, so the search starts in cell (3, 0). Its direct neighbours
    // hold no land either, as island A ends before x = 128 and island B starts at z = 150.
    ASSERT_TRUE(maps.getNearestStrategicPoint(Land, {224, 0, 32}, point));
    EXPECT_EQ(globalRandomGenerator.getState(), copy.getState()) << "one draw";
    EXPECT_EQ(point, maps.getRepresentativePoint(Land, {cx * 64, 0, cz * 64}, 0));
    EXPECT_TRUE(maps.isFree(Land, point));

    ASSERT_TRUE(maps.snapToFreeCell(Land, {-40, 0, 60}, point)) << "clamped into the map";
    EXPECT_TRUE(maps.isFree(Land, point));
}

TEST_F(SearchMapManagerTest, SlicedLocalSearchAnswersTheOneShotPath)
{
    addIslands();
    maps.numAStarResources(1);
    u32 r = acquire();
    const MapPos from{10, 0, 10};
    const MapPos to{110, 0, 110};
    // The state is saved before the one-shot search and put back before the sliced one, so that
    // both run from the same random numbers and can be compared point by point.
    const i32 state = globalRandomGenerator.getState();

    MapPos out[512];
    u16 count = 0;
    ASSERT_TRUE(maps.searchLocalPath(r, Boat, from, to, 1.0f, 512, out, count));
    ASSERT_GT(count, 2);
    const std::vector<MapPos> oneShot(out, out + count);

    globalRandomGenerator.setState(state);
    // The replaced clock makes the small budget run out repeatedly, which the slice count below
    // confirms.
    maps.getEngine(r)->setClock(tickingClock);
    PathCollector sliced;
    MapPos start = from;
    bool timedOut = false;
    f64 budget = 3.0;
    i32 slices = 0;
    ASSERT_TRUE(maps.runLocalSearch(r, Boat, start, to, 1.0f, budget, sliced, timedOut, false, nullptr));
    // The first call passes false to begin a search and these pass true to continue it. The limit
    // of 10000 only keeps a search that never finishes from hanging the test.
    while (timedOut && slices < 10000)
    {
        ++slices;
        ASSERT_TRUE(maps.runLocalSearch(r, Boat, start, to, 1.0f, budget, sliced, timedOut, true, nullptr));
    }
    EXPECT_GT(slices, 1) << "the search was sliced";
    // This has to be an ASSERT, because the loop below indexes the collected points by the
    // one-shot length.
    ASSERT_EQ(sliced.points.size(), oneShot.size());
    for (size_t i = 0; i < oneShot.size(); ++i)
    {
        EXPECT_EQ(sliced.points[i].x, oneShot[i].x) << i;
        EXPECT_EQ(sliced.points[i].z, oneShot[i].z) << i;
    }
    // The engine outlives the sliced search and serves the calls below, so its clock is put back
    // first.
    maps.getEngine(r)->setClock(aiRealTime);

    EXPECT_FALSE(maps.runLocalSearch(r, Land, start, to, 1.0f, budget, sliced, timedOut, false, nullptr))
        << "a blocked start";

    // The count is the path's length: a ring with room for the path takes all of it, one with
    // less room takes none, which a count above its capacity shows.
    ASSERT_GT(oneShot.size(), 4u);
    // One slot more than the path needs: an equal head and tail mean an empty ring, so the tail
    // must be able to end apart from the head.
    PathRing ring(i32(oneShot.size()) + 1);
    bool done = false;
    ASSERT_TRUE(maps.searchLocalPathToBuffer(r, Boat, from, to, 1.0f, 0, ring, count, done));
    EXPECT_TRUE(done);
    EXPECT_EQ(size_t(count), oneShot.size());
    EXPECT_EQ(ring.tail, i32(oneShot.size()));
    EXPECT_EQ(ring.positions[0].x, oneShot[0].x);
    EXPECT_EQ(ring.positions[oneShot.size() - 1].z, oneShot.back().z);
    PathRing small(4);
    // Cleared again so that the second call has to set it itself.
    done = false;
    ASSERT_TRUE(maps.searchLocalPathToBuffer(r, Boat, from, to, 1.0f, 0, small, count, done));
    EXPECT_TRUE(done);
    EXPECT_EQ(size_t(count), oneShot.size());
    EXPECT_EQ(small.tail, small.head) << "nothing stored";
}
} // namespace
} // namespace pathtest
