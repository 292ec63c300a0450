/*
 * Checks the grid that files AI units by position and finds them by circle or rectangle. The grid
 * holds handles, not entries: add() puts an entry in the global handle table and files its handle,
 * and the queries look entries up through that table. A moved entry stays in its old cell until
 * update or insertOrUpdate is called. Filters run in the middle of a query and may change the
 * grid, so several tests do just that. Two tests with pseudo-random positions compare the queries
 * with a plain loop over the entries.
 */
#include "ai/AiObjectGrid.h"
#include "ai/AiPlugInInstance.h"

#include "AIInterfaces/AiUnitEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// Stands in for an entry's physical part; the grid tests use nothing of it but the bounding
// radius.
struct GridRadiusComponent final : AiPhysicalComponentBase
{
    f32 radius;
    GridRadiusComponent(AiUnitEntry* e, f32 r) : AiPhysicalComponentBase(e), radius(r) {}
    void update(f32) override {}
    f32 getBoundingRadius() override { return radius; }
};

// An entry whose position and side a test sets directly. Changing the position does not tell the
// grid, so the test has to file the entry again.
struct PlacedEntry final : AiUnitEntry
{
    Vec3 position;
    std::unique_ptr<GridRadiusComponent> physical;
    i32 side = 0;
    // A radius of 0 leaves the entry without a physical part, so the grid has to treat it as a
    // point.
    PlacedEntry(Vec3 p, f32 r) : position(p), physical(r > 0 ? new GridRadiusComponent(this, r) : nullptr) {}
    Vec3 getPosition() const override { return position; }
    AiPlugInComponent* getComponent(i32 n) const override { return n == 0 ? physical.get() : nullptr; }
    i32 getSide() const override { return side; }
};

struct SideFilter final : AiObjectFilter
{
    i32 side;
    explicit SideFilter(i32 s) : side(s) {}
    bool accept(AiUnitEntry* e) override { return e->getSide() == side; }
};

// Accepts every entry after doing to it what the test asks: a filter that changes the grid
// while its query runs.
struct ActingFilter final : AiObjectFilter
{
    // It must be set before the filter is used, since calling an empty std::function throws.
    std::function<void(AiUnitEntry*)> act;
    bool accept(AiUnitEntry* e) override
    {
        act(e);
        return true;
    }
};

// A 4 x 4 grid over 400 x 400 m: cells of 100 m.
class AiObjectGridTest : public ::testing::Test
{
protected:
    AiObjectGridTest() { createAiHandleTable(); }
    // The order matters: the grid goes first because it holds handles, then the handles are
    // released while their table still exists, and the table goes last. A handle that a test
    // released itself comes round here a second time.
    ~AiObjectGridTest() override
    {
        grid.reset();
        for (AiHandle h : handles)
            aiHandleTable()->release(h);
        destroyAiHandleTable();
    }
    AiHandle add(Vec3 p, f32 radius = 0.0f, bool file = true)
    {
        auto* e = new PlacedEntry(p, radius);
        const AiHandle h = aiHandleTable()->insert(e);
        handles.push_back(h);
        if (file) grid->insertOrUpdate(h);
        return h;
    }
    PlacedEntry* entry(AiHandle h) { return static_cast<PlacedEntry*>(lookupAiHandle(h)); }
    // A query appends to the list it is given, so the helper starts each one with an empty list.
    std::vector<AiHandle> circle(Vec2 c, f32 r)
    {
        std::vector<AiHandle> out;
        grid->queryCircle(c, r, out, nullptr);
        return out;
    }
    std::vector<AiHandle> rect(Vec2 lo, Vec2 hi)
    {
        std::vector<AiHandle> out;
        grid->queryRect(lo, hi, out, nullptr);
        return out;
    }

    std::unique_ptr<AiObjectGrid> grid = std::make_unique<AiObjectGrid>(1, 4, 4, 0.0f, 0.0f, 400.0f, 400.0f);
    std::vector<AiHandle> handles;
};
} // namespace

TEST_F(AiObjectGridTest, CellRangeClampsEveryPositionIntoTheGrid)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 huge = 3.0e38f;
    struct Case
    {
        const char* name;
        Vec2 lo, hi;
        AiObjectGrid::CellRange expected;
    };
    // The expected numbers are the lower cell's x and y, then the upper cell's. With cells of 100
    // m, 150 and 250 fall into cells 1 and 2. Positions outside end in the nearest border cell and
    // a position that is not a number in cell 0. A value like 3e38 does not fit an integer, so it
    // has to be limited before it is converted.
    const Case cases[] = {
        {"inside", {150, 250}, {250, 350}, {1, 2, 2, 3}},
        {"negative", {-50, -900}, {-10, -1}, {0, 0, 0, 0}},
        {"beyond the size", {450, 399.9f}, {1e6f, 1e6f}, {3, 3, 3, 3}},
        {"not a number", {nan, nan}, {nan, nan}, {0, 0, 0, 0}},
        {"huge", {-huge, -huge}, {huge, huge}, {0, 0, 3, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid->cellRange(c.lo, c.hi), c.expected) << c.name;
}

TEST_F(AiObjectGridTest, BadDimensionsAndSizesAreClamped)
{
    struct Case
    {
        i32 cells;
        f32 size;
        i32 expectedCells;
    };
    // A count below 1 becomes 1 and one of 100000 becomes 256. A size of 0 or less leaves the
    // count alone, although it gives no usable cell width.
    const Case cases[] = {{0, 100.0f, 1}, {-5, 100.0f, 1}, {100000, 100.0f, 256}, {8, 0.0f, 8}, {8, -10.0f, 8}};
    for (const Case& c : cases)
    {
        AiObjectGrid g(0, c.cells, c.cells, 0, 0, c.size, c.size);
        EXPECT_EQ(g.getCellsX(), c.expectedCells);
        // Every position lands in a cell, whatever the size was.
        EXPECT_EQ(g.cellRange(Vec2(50, 50), Vec2(50, 50)).x1 < g.getCellsX(), true);
    }
}

TEST_F(AiObjectGridTest, CircleIsStrictAndRectangleInclusiveAtTheTouchingDistance)
{
    const AiHandle h = add(Vec3(200, 0, 200), 5.0f);
    struct Case
    {
        const char* name;
        bool circleQuery;
        Vec2 a, b;
        f32 r;
        bool found;
    };
    // The circle's centre is 15 m from the object, exactly 10 + 5, and that is not enough; at
    // 14.99 m it is found. The object reaches to x = 205: a rectangle starting there finds it, one
    // starting at 205.01 does not.
    const Case cases[] = {
        {"circle touching", true, {200, 185}, {}, 10.0f, false},
        {"circle overlapping", true, {200, 185.01f}, {}, 10.0f, true},
        {"rect touching", false, {205, 150}, {300, 300}, 0, true},
        {"rect apart", false, {205.01f, 150}, {300, 300}, 0, false},
    };
    for (const Case& c : cases)
    {
        const auto out = c.circleQuery ? circle(c.a, c.r) : rect(c.a, c.b);
        EXPECT_EQ(out, c.found ? std::vector<AiHandle>{h} : std::vector<AiHandle>{}) << c.name;
    }
}

TEST_F(AiObjectGridTest, EntryOverFourCellsIsReportedOnce)
{
    // The entry covers 90 to 110 on both axes and so lies in cells 0 and 1 of each. The queries
    // below walk all four cells but must list it once.
    const AiHandle h = add(Vec3(100, 0, 100), 10.0f);
    for (i32 ix : {0, 1})
        for (i32 iy : {0, 1})
            EXPECT_EQ(grid->getCellHandles(ix, iy), std::vector<AiHandle>{h});
    EXPECT_EQ(circle(Vec2(100, 100), 150.0f), std::vector<AiHandle>{h});
    EXPECT_EQ(rect(Vec2(0, 0), Vec2(400, 400)), std::vector<AiHandle>{h});
}

TEST_F(AiObjectGridTest, ObjectsOutsideTheWorldAreFoundNearTheBorder)
{
    // It is filed in border cell (0, 0), but its true position decides the query: from x = 5 it is
    // 35 m away, within the 40.
    const AiHandle west = add(Vec3(-30, 0, 50));
    const AiHandle far = add(Vec3(1e9f, 0, 1e9f));
    // Filed in cell (0, 0) as well, yet the circle above it does not list it: a distance that is
    // not a number compares as false.
    const AiHandle lost = add(Vec3(std::numeric_limits<f32>::quiet_NaN(), 0, 10));
    EXPECT_EQ(circle(Vec2(5, 50), 40.0f), std::vector<AiHandle>{west});
    EXPECT_EQ(grid->getCellHandles(3, 3), std::vector<AiHandle>{far});
    EXPECT_EQ(grid->getCellHandles(0, 0), (std::vector<AiHandle>{west, lost}));
}

TEST_F(AiObjectGridTest, EntriesAreRefiledOnlyWhenTheyCrossACellBoundary)
{
    const AiHandle h = add(Vec3(50, 0, 50));
    // 90 and 60 are still in cell (0, 0), so the filing stays as it was. The move to 150 then
    // takes the entry to cell (1, 0) and must leave no second record behind.
    entry(h)->position = Vec3(90, 0, 60);
    grid->update(h);
    EXPECT_EQ(grid->getCellHandles(0, 0), std::vector<AiHandle>{h});
    entry(h)->position = Vec3(150, 0, 60);
    grid->insertOrUpdate(h);
    EXPECT_TRUE(grid->getCellHandles(0, 0).empty());
    EXPECT_EQ(grid->getCellHandles(1, 0), std::vector<AiHandle>{h});
    EXPECT_EQ(grid->getEntryCount(), 1u);
}

TEST_F(AiObjectGridTest, RemovalsFiltersAndDeadHandles)
{
    const AiHandle friendOne = add(Vec3(10, 0, 10));
    const AiHandle enemy = add(Vec3(20, 0, 10));
    entry(enemy)->side = 2;
    // Accepts side 0, which is the side of the first entry; the enemy has been given side 2.
    SideFilter sideOne(0);
    EXPECT_FALSE(grid->removeIf(enemy, &sideOne));
    EXPECT_TRUE(grid->isFiled(enemy));
    // The result tells whether the handle is out of the grid afterwards: true for one that was not
    // filed, false above where the filter kept the enemy in.
    EXPECT_TRUE(grid->removeIf(AiHandle(12345), &sideOne)); // not filed
    std::vector<AiHandle> out;
    grid->queryCircle(Vec2(15, 10), 20.0f, out, &sideOne);
    EXPECT_EQ(out, std::vector<AiHandle>{friendOne});
    // Results of two calls are appended in call order.
    grid->queryRect(Vec2(0, 0), Vec2(30, 30), out, nullptr);
    EXPECT_EQ(out, (std::vector<AiHandle>{friendOne, friendOne, enemy}));

    // The entry dies but its record stays in the grid. The circle passes over it, a listing
    // without filters still counts it, and a listing with a filter, which has to look at the
    // entry, removes the record.
    aiHandleTable()->release(friendOne); // the handle dies while filed
    EXPECT_TRUE(circle(Vec2(15, 10), 20.0f) == std::vector<AiHandle>{enemy});
    std::vector<AiHandle> all;
    grid->listAll(all, nullptr, nullptr);
    EXPECT_EQ(all.size(), 2u); // dead handles are listed without filters
    all.clear();
    grid->listAll(all, &sideOne, nullptr);
    EXPECT_TRUE(all.empty()); // the dead one is purged, the enemy not included
    EXPECT_FALSE(grid->isFiled(friendOne));
    grid->remove(enemy);
    grid->remove(enemy); // twice does nothing
    EXPECT_EQ(grid->getEntryCount(), 0u);
}

// A filter that queries the grid it is filtering: the inner query is refused.
TEST_F(AiObjectGridTest, NestedQueryIsRefused)
{
    add(Vec3(10, 0, 10));
    struct Nested final : AiObjectFilter
    {
        AiObjectGrid* grid;
        std::vector<AiHandle> inner;
        bool accept(AiUnitEntry*) override
        {
            grid->queryCircle(Vec2(10, 10), 50.0f, inner, nullptr);
            return true;
        }
    } nested;
    nested.grid = grid.get();
    std::vector<AiHandle> out;
    grid->queryCircle(Vec2(10, 10), 50.0f, out, &nested);
    EXPECT_EQ(out.size(), 1u);
    // The refused query leaves its list untouched, while the outer one carries on and finds its
    // entry.
    EXPECT_TRUE(nested.inner.empty());
    // The grid is usable again afterwards.
    EXPECT_EQ(circle(Vec2(10, 10), 50.0f).size(), 1u);
}

// A filter that refreshes what it is asked about re-files entries while the query runs: the
// query finds them where they are afterwards.
TEST_F(AiObjectGridTest, AFilterMayRefileOrRemoveEntriesDuringItsQuery)
{
    const AiHandle stays = add(Vec3(10, 0, 10));
    const AiHandle moves = add(Vec3(20, 0, 10));
    const AiHandle leaves = add(Vec3(30, 0, 10));
    const AiHandle gone = add(Vec3(40, 0, 10));
    ActingFilter filter;
    // The grid's answer must fit the positions after the filter has acted. From (10, 10) the new
    // place of "moves" is about 198 m away, inside the 250, and it is listed once although its new
    // cell is walked too. "leaves" ends about 481 m away and is dropped although the filter
    // accepts it.
    filter.act = [&](AiUnitEntry* e)
    {
        if (e == entry(moves))
        {
            entry(moves)->position = Vec3(150, 0, 150); // another cell, still inside the circle
            grid->insertOrUpdate(moves);
        }
        else if (e == entry(leaves))
        {
            entry(leaves)->position = Vec3(350, 0, 350); // out of the circle
            grid->insertOrUpdate(leaves);
        }
        else if (e == entry(stays))
            grid->remove(gone);
    };
    std::vector<AiHandle> out;
    grid->queryCircle(Vec2(10, 10), 250.0f, out, &filter);
    EXPECT_EQ(out, (std::vector<AiHandle>{stays, moves}));
    EXPECT_EQ(grid->getCellHandles(1, 1), std::vector<AiHandle>{moves});
    EXPECT_FALSE(grid->isFiled(gone));
}

// The walk keeps the records of the entries it met: one the filter takes out of the grid (and
// perhaps files again, as a new record) must neither be read after it went nor hide the new one.
// A grid wider than a word of cells (130 x 3, cells of 1 m): the walk skips the cells that
// hold nothing and must still meet every entry as entries move from cell to cell, leave the
// grid and come back, across the words' borders.
TEST_F(AiObjectGridTest, EntriesThatMoveLeaveAndComeBackAreFoundAcrossAWideGrid)
{
    // Replaces the fixture's grid before anything is filed. add() uses whichever grid is current.
    grid = std::make_unique<AiObjectGrid>(1, 130, 3, 0.0f, 0.0f, 130.0f, 3.0f);
    u32 s = 777;
    const auto draw = [&](f32 lo, f32 hi)
    {
        // A simple generator with a fixed seed, so that a failing step comes back on the next run.
        // The lowest eight bits are dropped because they repeat after a few draws in a generator
        // of this kind.
        s = s * 1103515245u + 12345u;
        return lo + (hi - lo) * f32((s >> 8) & 0xFFFF) / 65535.0f;
    };
    std::vector<AiHandle> placed;
    for (int i = 0; i < 40; ++i)
        placed.push_back(add(Vec3(draw(0, 130), 0, draw(0, 3)), i % 4 == 0 ? 1.5f : 0.0f));
    std::vector<bool> filed(placed.size(), true);
    for (int step = 0; step < 300; ++step)
    {
        // The 0.01 keeps the largest draw at 39.99, so the index stays below the 40 entries.
        const size_t k = size_t(draw(0, f32(placed.size()) - 0.01f));
        // Each fifth step takes an entry out if it is filed. The other steps move one, which also
        // brings back an entry that was taken out before.
        if (step % 5 == 0 && filed[k])
        {
            grid->remove(placed[k]);
            filed[k] = false;
        }
        else
        {
            entry(placed[k])->position = Vec3(draw(-5, 135), 0, draw(0, 3));
            grid->insertOrUpdate(placed[k]);
            filed[k] = true;
        }
        const f32 x0 = draw(-5, 135), x1 = x0 + draw(0, 70);
        std::vector<AiHandle> found;
        grid->queryRect(Vec2(x0, 0), Vec2(x1, 3), found, nullptr);
        std::vector<AiHandle> plain;
        for (size_t i = 0; i < placed.size(); ++i)
        {
            if (!filed[i]) continue;
            // The grid's own test on the positions (outside it, entries sit in its border cells).
            PlacedEntry* e = entry(placed[i]);
            const f32 r = e->physical ? e->physical->radius : 0.0f;
            // Only x is tested, since the rectangle spans the grid's full depth and the entries
            // stay within it. Touching counts, as it does for the grid's rectangle.
            if (e->position.x - r <= x1 && x0 <= e->position.x + r) plain.push_back(placed[i]);
        }
        // The grid answers in the order of its walk and the plain loop in the order of placing.
        // Sorting makes them comparable and still shows an entry that was listed twice.
        std::sort(found.begin(), found.end());
        std::sort(plain.begin(), plain.end());
        ASSERT_EQ(found, plain) << "step " << step << ", " << x0 << " to " << x1;
    }
}

TEST_F(AiObjectGridTest, AnEntryTheFilterTakesOutOrFilesAnewIsReadAsFiledThen)
{
    enum Action
    {
        RemoveItself,
        RefileItselfInside,
        RefileItselfOutside,
        RemoveTheNextThenRefileItInside,
        RemoveTheNext,
    };
    // Both entries start in cell (0, 0) inside the circle, and the filter acts when it is offered
    // the first. What is listed must follow from where an entry is filed after that: an entry
    // removed while being offered is dropped even though the filter returns true.
    const struct
    {
        const char* what;
        Action action;
        bool firstListed, nextListed;
    } cases[] = {
        {"taken out", RemoveItself, false, true},
        {"taken out, filed again in the circle", RefileItselfInside, true, true},
        {"taken out, filed again outside", RefileItselfOutside, false, true},
        {"the next taken out and filed again", RemoveTheNextThenRefileItInside, true, true},
        {"the next taken out", RemoveTheNext, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new grid for each case, because the entries of earlier cases stay in the handle table
        // until the fixture ends.
        grid = std::make_unique<AiObjectGrid>(1, 4, 4, 0.0f, 0.0f, 400.0f, 400.0f);
        const AiHandle first = add(Vec3(10, 0, 10), 5.0f);
        const AiHandle next = add(Vec3(20, 0, 10));
        ActingFilter filter;
        filter.act = [&](AiUnitEntry* e)
        {
            if (e != entry(first)) return;
            switch (c.action)
            {
            case RemoveItself:
                grid->remove(first);
                break;
            case RefileItselfInside:
                grid->remove(first);
                // About 212 m from the circle's centre, within the 250, and in a cell still to be
                // walked; the count of 1 below rules out a second listing. The other place, (390,
                // 390), is about 537 m away.
                entry(first)->position = Vec3(160, 0, 160);
                grid->insertOrUpdate(first);
                break;
            case RefileItselfOutside:
                grid->remove(first);
                entry(first)->position = Vec3(390, 0, 390);
                grid->insertOrUpdate(first);
                break;
            case RemoveTheNextThenRefileItInside:
                grid->remove(next);
                // Still in the cell being walked, so the record met before the removal and the new
                // one belong to the same cell.
                entry(next)->position = Vec3(30, 0, 30);
                grid->insertOrUpdate(next);
                break;
            case RemoveTheNext:
                grid->remove(next);
                break;
            }
        };
        std::vector<AiHandle> out;
        grid->queryCircle(Vec2(10, 10), 250.0f, out, &filter);
        EXPECT_EQ(std::count(out.begin(), out.end(), first), c.firstListed ? 1 : 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), next), c.nextListed ? 1 : 0);
        // The grid answers as before once the query is over.
        out.clear();
        // The entries that remain all lie inside the world, so a rectangle over the whole of it
        // must find as many as are filed.
        grid->queryRect(Vec2(0, 0), Vec2(400, 400), out, nullptr);
        EXPECT_EQ(out.size(), grid->getEntryCount());
    }
}

namespace
{
// Keeps the entries it was offered and accepts them all, so a test can see what the walk reached
// as well as what it listed.
struct CountingFilter final : AiObjectFilter
{
    std::vector<AiUnitEntry*> offered;
    bool accept(AiUnitEntry* e) override
    {
        offered.push_back(e);
        return true;
    }
};
} // namespace

// The circle query walks only the cells the circle touches: an entry alone in a corner cell of
// the circle's bounding square is never offered to the filter; the answers are those of a
// plain overlap test over every entry, inside and outside the world.
TEST_F(AiObjectGridTest, TheCircleWalksOnlyTheCellsItTouchesAndFindsWhatAPlainTestFinds)
{
    const AiHandle corner = add(Vec3(50, 0, 50));
    const AiHandle centre = add(Vec3(200, 0, 200));
    CountingFilter filter;
    std::vector<AiHandle> out;
    // The circle's square runs from 90 to 310 and so reaches into cell (0, 0). That cell's nearest
    // point, (100, 100), is about 141 m from the centre, beyond the 110, so the cell must be left
    // out.
    grid->queryCircle(Vec2(200, 200), 110.0f, out, &filter);
    EXPECT_EQ(out, std::vector<AiHandle>{centre});
    EXPECT_EQ(std::count(filter.offered.begin(), filter.offered.end(), entry(corner)), 0);

    u32 s = 12345;
    const auto draw = [&](f32 lo, f32 hi)
    {
        s = s * 1103515245u + 12345u;
        return lo + (hi - lo) * f32((s >> 8) & 0xFFFF) / 65535.0f;
    };
    // Positions go up to 100 m past each side of the world. Two thirds of the entries are points,
    // and the rest have a radius of up to 40 m.
    for (int i = 0; i < 300; ++i) add(Vec3(draw(-100, 500), 0, draw(-100, 500)), i % 3 == 0 ? draw(0, 40) : 0.0f);
    for (int q = 0; q < 200; ++q)
    {
        const Vec2 c(draw(-150, 550), draw(-150, 550));
        // Every tenth circle is a point, which can only find entries whose own radius reaches it.
        const f32 r = q % 10 == 0 ? 0.0f : draw(0, 180);
        std::vector<AiHandle> found = circle(c, r);
        std::vector<AiHandle> plain;
        for (AiHandle h : handles)
        {
            PlacedEntry* e = entry(h);
            const f32 dx = c.x - e->position.x, dz = c.y - e->position.z;
            const f32 reach = r + (e->physical ? e->physical->radius : 0.0f);
            // Strictly less, the same rule as the grid's circle. An entry without a radius is
            // therefore not found by a circle of radius 0, even at the same place.
            if (dx * dx + dz * dz < reach * reach) plain.push_back(h);
        }
        std::sort(found.begin(), found.end());
        std::sort(plain.begin(), plain.end());
        EXPECT_EQ(found, plain) << "circle " << c.x << ", " << c.y << " radius " << r;
    }
}
