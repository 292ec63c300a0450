// The cell cache: entries recycled least recently used first after five idle frames, the
// cache growing when none is free, and the vertices an entry is filled with.
#include "geom/terrain/PatchCellCache.h"
#include "geom/terrain/HeightMap.h"
#include "geom/terrain/PatchCellGeometry.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
TEST(PatchCellCache, FreshEntriesAreTakenBeforeTheCacheGrows)
{
    PatchCellCache cache;
    cache.init(16, 64, 1);
    EXPECT_EQ(cache.getFrame(), 6u);
    std::vector<PatchCell> cells(64);
    std::set<PatchCellCacheEntry*> taken;
    for (i32 i = 0; i < 64; ++i)
    {
        PatchCellCacheEntry* e = cache.lookup(cells[size_t(i)], i, 0, 1);
        EXPECT_EQ(e->cellX, i);
        EXPECT_EQ(e->lastUsedFrame, 6u);
        EXPECT_EQ(cells[size_t(i)].entries[1], e);
        EXPECT_EQ(cells[size_t(i)].lastLevel, 1);
        taken.insert(e);
    }
    EXPECT_EQ(taken.size(), 64u);
    EXPECT_EQ(cache.getEntryCount(), 64u);
    // The same cell again in the same frame: the same entry, nothing new.
    EXPECT_EQ(cache.lookup(cells[3], 3, 0, 1), cells[3].entries[1]);
    PatchCell extra;
    cache.lookup(extra, 99, 0, 1);
    EXPECT_EQ(cache.getEntryCount(), 65u) << "every entry was used this frame";
}

TEST(PatchCellCache, AnEntryWaitsFiveFramesBeforeAnotherCellTakesIt)
{
    PatchCellCache cache;
    cache.init(16, 1, 0);
    PatchCell a, b;
    PatchCellCacheEntry* first = cache.lookup(a, 0, 0, 0); // frame 6
    for (int f = 7; f <= 11; ++f)
    {
        cache.advanceFrame();
        PatchCell other;
        PatchCellCacheEntry* e = cache.lookup(other, 5, f, 0);
        EXPECT_NE(e, first) << "frame " << f;
    }
    EXPECT_EQ(cache.getEntryCount(), 6u);
    EXPECT_EQ(a.entries[0], first);
    cache.advanceFrame(); // frame 12: 6 + 5 < 12
    EXPECT_EQ(cache.lookup(b, 1, 1, 0), first) << "the least recently used, now free";
    EXPECT_EQ(a.entries[0], nullptr) << "its old cell lost it";
    EXPECT_EQ(first->owner, &b);
    EXPECT_EQ(first->cellX, 1);
    EXPECT_EQ(first->geometry, nullptr) << "to be refilled";
    EXPECT_EQ(cache.getEntryCount(), 6u);
}

TEST(PatchCellCache, AnIdleEntryOfTheSameCellIsReusedInPlace)
{
    PatchCellCache cache;
    cache.init(16, 2, 2);
    PatchCell cell;
    PatchCellCacheEntry* e = cache.lookup(cell, 4, 4, 2);
    for (int f = 0; f < 10; ++f)
        cache.advanceFrame();
    // The cell moved (a wrapped copy elsewhere) while its entry was idle: the same entry.
    EXPECT_EQ(cache.lookup(cell, 20, 4, 2), e);
    EXPECT_EQ(e->cellX, 20);
    EXPECT_EQ(cache.getFront() != e, true) << "the touched entry moved to the back";
}

// A view wider than the map sees wrapped copies of a cell: each keeps its own entry, filled
// once, however the copies' lookups alternate.
TEST(PatchCellCache, TheWrappedCopiesOfACellInViewKeepAnEntryEach)
{
    PatchCellCache cache;
    cache.init(16, 4, 1);
    PatchCell cell;
    PatchCellGeometry pattern;
    PatchCellCacheEntry* a = cache.lookup(cell, 1, 2, 1);
    PatchCellCacheEntry* b = cache.lookup(cell, 17, 2, 1);
    ASSERT_NE(a, b);
    a->geometry = b->geometry = &pattern; // as after a fill
    for (int f = 0; f < 10; ++f)
    {
        cache.advanceFrame();
        EXPECT_EQ(cache.lookup(cell, 1, 2, 1), a);
        EXPECT_EQ(cache.lookup(cell, 17, 2, 1), b);
        EXPECT_EQ(cell.entries[1], b) << "the slot holds the copy looked up last";
    }
    EXPECT_EQ(a->geometry, &pattern) << "not to be refilled";
    EXPECT_EQ(b->geometry, &pattern);
    EXPECT_EQ(cache.getEntryCount(), 4u);
    // Out of view for more than five frames, a copy's entry goes to another cell.
    for (int f = 0; f < 6; ++f)
    {
        cache.advanceFrame();
        cache.lookup(cell, 1, 2, 1);
    }
    PatchCell other;
    cache.lookup(other, 3, 3, 1);
    cache.lookup(other, 4, 3, 1);
    cache.lookup(other, 5, 3, 1);
    EXPECT_EQ(b->owner, &other);
    EXPECT_EQ(cache.getEntryCount(), 4u);
    EXPECT_NE(cache.lookup(cell, 17, 2, 1), b) << "the copy back in view takes an entry afresh";
    EXPECT_EQ(cache.lookup(cell, 1, 2, 1), a);
}

// The place table against a plain map over a long run of sets and erasures of nearby
// places, negative ones too, through several growths.
TEST(PatchCellCache, ThePlaceTableFindsWhatAMapWouldAfterSetsAndErasures)
{
    CellPlaceTable table;
    std::map<std::pair<i32, i32>, PatchCellCacheEntry*> expected;
    std::vector<PatchCellCacheEntry> pool(16);
    std::mt19937 random(2031);
    std::uniform_int_distribution<i32> place(-20, 20), pick(0, 15), action(0, 2);
    for (int step = 0; step < 20000; ++step)
    {
        const i32 x = place(random), z = place(random);
        PatchCellCacheEntry* e = &pool[size_t(pick(random))];
        if (action(random) == 0)
        {
            // Erasure takes the place out only when it holds that entry.
            table.erase(x, z, e);
            const auto it = expected.find({x, z});
            if (it != expected.end() && it->second == e) expected.erase(it);
        }
        else
        {
            table.set(x, z, e);
            expected[{x, z}] = e;
        }
        ASSERT_EQ(table.size(), expected.size()) << "step " << step;
    }
    for (i32 x = -21; x <= 21; ++x)
        for (i32 z = -21; z <= 21; ++z)
        {
            const auto it = expected.find({x, z});
            EXPECT_EQ(table.find(x, z), it == expected.end() ? nullptr : it->second) << x << "," << z;
        }
    table.clear();
    EXPECT_EQ(table.find(0, 0), nullptr);
}

TEST(PatchCellCache, VerticesLieAtTheUnwrappedCellWithWrappedHeights)
{
    RefPtr<HeightMap> heights(new HeightMap);
    std::vector<u16> data(32 * 32);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = u16(i);
    ASSERT_TRUE(heights->assign(32, data));
    PatchCellGeometry pattern;
    pattern.build(2048); // level 3: 9 vertices, every 8 samples
    std::vector<TerrainVertex> v;
    // Cell x = 2 with mask 1 is the copy of cell 0, one map further along x.
    EXPECT_TRUE(buildCellVertices(pattern, *heights, 2, 1, 1, 0, 0, 1.0f / 64, 0.5f, v));
    ASSERT_EQ(v.size(), 9u);
    for (const TerrainVertex& p : v)
    {
        const i32 sx = i32(p.x) - 32, sz = i32(p.z);
        EXPECT_GE(sx, 0);
        EXPECT_LE(sx, 16);
        EXPECT_GE(sz, 16);
        EXPECT_LE(sz, 32);
        EXPECT_EQ(p.y, float(heights->getSample(sx, sz)));
        EXPECT_FLOAT_EQ(p.tu0, float(sx) / 64);
        EXPECT_FLOAT_EQ(p.tv0, float(sz) / 64);
        // Detail coordinates measured from the corner nearest zero: (32, 16) * 0.5.
        EXPECT_FLOAT_EQ(p.tu1, p.x * 0.5f - 16.0f);
        EXPECT_FLOAT_EQ(p.tv1, p.z * 0.5f - 8.0f);
    }
}

TEST(PatchCellCache, WithoutBuffersNothingIsFilledOrDrawn)
{
    PatchCellCache cache;
    cache.init(16, 1, 0); // no renderer: entries without buffers
    PatchCell cell;
    PatchCellCacheEntry* e = cache.lookup(cell, 0, 0, 0);
    RefPtr<HeightMap> heights(new HeightMap);
    PatchCellGeometry pattern;
    pattern.build(256);
    testsupport::LogCapture log;
    EXPECT_FALSE(e->fill(&pattern, *heights, 0, 0, 0, 1.0f, 1.0f));
    EXPECT_TRUE(log.contains("vertexBlock not created"));
    EXPECT_FALSE(e->draw());
    EXPECT_EQ(e->geometry, nullptr);
}
} // namespace
