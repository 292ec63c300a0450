/*
 * Pins down the layers a search reads the map through: the global dimensions, grids whose blocks
 * may be shared, level pyramids, the local map over them and the free-level lookup. The fixture
 * sets up a 256 x 256 map and puts the old dimensions back, so a test may change them. Grids start
 * out on shared blocks: makeUnique gives a region blocks of its own before cells are written, and
 * compact folds uniform blocks back.
 */
#include "PathfindingTestSupport.h"

namespace pathtest
{
namespace
{
using SearchGridTest = PathfindingFixture;

TEST_F(SearchGridTest, DimensionsOfA32BitAxisHaveAFullMask)
{
    setSearchMapDimensionBits(12, 32, 10);
    const SearchMapDimensions& d = searchMapDimensions();
    EXPECT_EQ(d.sizeX, 4096u);
    EXPECT_EQ(d.maskX, 4095u);
    // The size needs 64 bits, since 2^32 does not fit in a u32; the mask, 2^32 - 1, still does.
    EXPECT_EQ(d.sizeY, u64(1) << 32);
    EXPECT_EQ(d.maskY, 0xFFFFFFFFu);
    EXPECT_EQ(d.maskZ, 1023u);
    EXPECT_TRUE(isInsideMap(4095, 1023));
    EXPECT_FALSE(isInsideMap(4096, 0));
    EXPECT_FALSE(isInsideMap(0, -1));
    setSearchMapDimensionScales(2.0f, 1.0f, 4.0f);
    EXPECT_FLOAT_EQ(searchMapDimensions().invScaleX, 0.5f);
    EXPECT_FLOAT_EQ(searchMapDimensions().invScaleZ, 0.25f);
}

TEST_F(SearchGridTest, NewGridReadsZeroAndCompactFoldsBlocksOntoSharedOnes)
{
    // Shift 6 makes blocks of 64 x 64 cells, so 256 / 64 = 4 blocks per axis; at one bit a cell, a
    // block takes 64 * 64 / 32 = 128 words.
    SearchGrid grid("Grid", 0, 0, 6, 8, 8);
    ASSERT_EQ(grid.getBlocksX(), 4);
    ASSERT_EQ(grid.getWordsPerBlock(), 128);
    for (i32 z = 0; z < 256; ++z)
        for (i32 x = 0; x < 256; ++x)
            ASSERT_EQ(grid.get({x, 0, z}), 0u) << x << "," << z;

    grid.makeUnique({70, 0, 70}, {130, 0, 130}); // blocks 1..2 on both axes
    EXPECT_FALSE(grid.isShared(grid.getBlock(1, 1)));
    EXPECT_FALSE(grid.isShared(grid.getBlock(2, 1)));
    EXPECT_FALSE(grid.isShared(grid.getBlock(2, 2)));
    EXPECT_TRUE(grid.isShared(grid.getBlock(0, 1)));
    EXPECT_TRUE(grid.isShared(grid.getBlock(3, 1)));
    EXPECT_TRUE(grid.isShared(grid.getBlock(1, 0)));
    EXPECT_TRUE(grid.isShared(grid.getBlock(1, 3)));

    grid.set({70, 0, 70}, 1);
    EXPECT_EQ(grid.get({70, 0, 70}), 1u);
    EXPECT_EQ(grid.get({71, 0, 70}), 0u);
    EXPECT_EQ(grid.get({70, 0, 71}), 0u);
    // Block (2, 1) all ones, block (1, 1) back to zeros.
    for (i32 z = 64; z < 128; ++z)
        for (i32 x = 128; x < 192; ++x)
            grid.set({x, 0, z}, 1);
    // Clears the only cell set in block (1, 1). Block (2, 2) was made private but never written,
    // so both must fold onto the zero block.
    grid.set({70, 0, 70}, 0);
    grid.compact({70, 0, 70}, {130, 0, 130});
    EXPECT_EQ(grid.getBlock(2, 2), grid.getSharedBlock(SearchGrid::ZeroBlock));
    EXPECT_EQ(grid.getBlock(1, 1), grid.getSharedBlock(SearchGrid::ZeroBlock));
    EXPECT_EQ(grid.getBlock(2, 1), grid.getSharedBlock(SearchGrid::OnesBlock));
    EXPECT_EQ(grid.get({150, 0, 100}), 1u);
}

TEST_F(SearchGridTest, MakeUniqueFromOriginToOriginPrivatisesEveryBlock)
{
    SearchGrid grid("Grid", 1, 0, 7, 8, 8);
    // Two equal corners at the origin stand for the whole map, not for block (0, 0) alone;
    // fillPyramid relies on this.
    grid.makeUnique({0, 0, 0}, {0, 0, 0});
    for (i32 bz = 0; bz < grid.getBlocksZ(); ++bz)
        for (i32 bx = 0; bx < grid.getBlocksX(); ++bx)
            EXPECT_FALSE(grid.isShared(grid.getBlock(bx, bz))) << bx << "," << bz;
}

TEST_F(SearchGridTest, TwoBitCellSitsAtItsBitInTheBlock)
{
    SearchGrid grid("Grid", 0, 1, 6, 8, 8);
    ASSERT_EQ(grid.getBitsPerCell(), 2);
    grid.makeUnique({0, 0, 0}, {0, 0, 0});
    const i32 cx = 5, cz = 3;
    grid.set({64 + cx, 0, 64 + cz}, 2);
    const u32* block = grid.getBlock(1, 1);
    // Rows hold 64 cells of two bits: (3 * 64 + 5) * 2 = 394, which is bit 10 of word 12, so that
    // word reads 2 << 10.
    const u32 bit = u32(cz * 64 + cx) * 2;
    EXPECT_EQ(block[bit >> 5], 2u << (bit & 31));
    for (i32 w = 0; w < grid.getWordsPerBlock(); ++w)
    {
        if (u32(w) == bit >> 5) continue;
        EXPECT_EQ(block[w], 0u) << w;
    }
    EXPECT_EQ(grid.get({64 + cx, 0, 64 + cz}), 2u);

    // setMax writes only a greater value; set keeps the neighbours' bits.
    grid.setMax({64 + cx, 0, 64 + cz}, 1);
    EXPECT_EQ(grid.get({64 + cx, 0, 64 + cz}), 2u);
    grid.setMax({64 + cx, 0, 64 + cz}, 2);
    EXPECT_EQ(grid.get({64 + cx, 0, 64 + cz}), 2u);
    grid.setMax({64 + cx, 0, 64 + cz}, 3);
    EXPECT_EQ(grid.get({64 + cx, 0, 64 + cz}), 3u);
    grid.set({64 + cx + 1, 0, 64 + cz}, 1);
    EXPECT_EQ(grid.get({64 + cx, 0, 64 + cz}), 3u);
    EXPECT_EQ(grid.get({64 + cx + 1, 0, 64 + cz}), 1u);
}

TEST_F(SearchGridTest, PyramidLevelsAreNamedAndRefusedWhenTheyDoNotFit)
{
    auto map = SearchMap::create("Tank", 0, 3);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getLevel(2)->getName(), "TankLevel2Map");
    EXPECT_EQ(map->getLevel(2)->getCellShift(), 2);
    EXPECT_EQ(map->getLevel(2)->getBlockShift(), 8);
    EXPECT_EQ(map->getLevel(4), nullptr);
    // Refused in turn: a first level above the last, a negative level, and level 9, whose 512-wide
    // cells exceed the 256-wide map.
    EXPECT_FALSE(SearchMap::create("Bad", 2, 1));
    EXPECT_FALSE(SearchMap::create("Bad", -1, 2));
    EXPECT_FALSE(SearchMap::create("Bad", 0, 9));
}

TEST_F(SearchGridTest, LocalMapRefusesAnUnsearchableLevelSpan)
{
    auto map = SearchMap::create("Wide", 0, 8);
    ASSERT_TRUE(map);
    EXPECT_FALSE(LocalMap::create(map.get(), 0)); // 8 levels apart
    EXPECT_FALSE(LocalMap::create(map.get(), 1)); // 7
    EXPECT_FALSE(LocalMap::create(map.get(), 9)); // above the last level
    EXPECT_FALSE(LocalMap::create(nullptr, 0));
    // Levels 2 to 8 lie 6 apart, which is accepted where 7 was not.
    auto local = LocalMap::create(map.get(), 2);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->getGrid(), map->getLevel(2));
    EXPECT_EQ(local->getLevelCost(0), 8u);
    EXPECT_EQ(local->getLevelCost(8), 0u);
    // A list shorter than the levels repeats its last cost, so level 2 also reads 6.
    local->setLocalLevelCost({5, 6});
    EXPECT_EQ(local->getLevelCost(0), 5u);
    EXPECT_EQ(local->getLevelCost(1), 6u);
    EXPECT_EQ(local->getLevelCost(2), 6u);
    local->setLocalLevelCost(std::vector<u32>(20, 1));
    EXPECT_EQ(local->getLevelCost(8), 1u);
}

TEST_F(SearchGridTest, LargestFreeLevel)
{
    // Blocked: one cell at (100, 100) and the whole square 200..207 x 200..207.
    auto map = makePyramid(0, 3, [](i32 x, i32 z) { return (x == 100 && z == 100) || (x >= 200 && x < 208 && z >= 200 && z < 208); });
    auto local = LocalMap::create(map.get(), 0);

    MapPos open{21, 5, 42};
    // The 8 x 8 cell from (16, 40) is free, so the position moves to its centre, (20, 44), and y
    // becomes 0.
    EXPECT_EQ(largestFreeLevel(*local, open), 3);
    EXPECT_EQ(open, (MapPos{20, 0, 44}));

    MapPos nearBlock{101, 7, 100};
    EXPECT_EQ(largestFreeLevel(*local, nearBlock), 0);
    EXPECT_EQ(nearBlock, (MapPos{101, 0, 100}));

    MapPos nextToIt{103, 0, 101};
    // The 2 x 2 cell from (102, 100) is free, but the 4 x 4 cell from (100, 100) holds the blocked
    // one.
    EXPECT_EQ(largestFreeLevel(*local, nextToIt), 1);
    EXPECT_EQ(nextToIt, (MapPos{103, 0, 101}));

    MapPos blocked{203, 9, 205};
    // Without a free level the position stays as it was, height included.
    EXPECT_EQ(largestFreeLevel(*local, blocked), -1);
    EXPECT_EQ(blocked, (MapPos{203, 9, 205}));

    // A local map whose finest level is 1 does not look at level 0.
    auto coarse = LocalMap::create(map.get(), 1);
    MapPos beside{101, 0, 100};
    // (101, 100) itself is free, but its level-1 cell also covers (100, 100).
    EXPECT_EQ(largestFreeLevel(*coarse, beside), -1);
}
} // namespace
} // namespace pathtest
