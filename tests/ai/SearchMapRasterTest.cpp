// Painting for search-map generation: lines, brushes, triangle spans, byte images, and the
// cuts and image sizes of object rasterisation.
#include "ai/pathfinding/ObjectRasteriser.h"
#include "ai/pathfinding/Raster.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
using Cells = std::vector<std::pair<i32, i32>>;

Cells lineCells(i32 x0, i32 z0, i32 x1, i32 z1, i32 mode)
{
    Cells out;
    walkLine(x0, z0, x1, z1, mode, [&](i32 x, i32 z) { out.emplace_back(x, z); });
    return out;
}

std::set<std::pair<i32, i32>> setBits(const BitImage& image)
{
    std::set<std::pair<i32, i32>> out;
    image.forEachSet([&](i32 x, i32 z) { out.emplace(x, z); });
    return out;
}

// A bit image keeps its cells in a bit array: cell (x, z) of an image w wide is bit w * z + x,
// the bit 1 << (i % 32) of word i / 32; clearing and testing read the same bits.
TEST(SearchMapRaster, ABitImageKeepsCellXZAsBitWidthTimesZPlusXOfItsBitArray)
{
    BitImage image(40, 3);
    EXPECT_EQ(image.getBits().getBitCount(), 120u);
    ASSERT_EQ(image.getBits().getWords().size(), 4u);
    image.set(5, 1); // bit 45: word 1, bit 13
    image.set(0, 0);
    image.set(39, 2); // bit 119: word 3, bit 23
    EXPECT_EQ(image.getBits().getWords(), (std::vector<u32>{1u, 1u << 13, 0u, 1u << 23}));
    EXPECT_TRUE(image.getBits().test(45));
    EXPECT_TRUE(image.test(5, 1));
    image.clear(5, 1);
    EXPECT_FALSE(image.getBits().test(45));
    EXPECT_EQ(image.count(), 2u);
    EXPECT_EQ(setBits(image), (std::set<std::pair<i32, i32>>{{0, 0}, {39, 2}}));
}

TEST(SearchMapRaster, LinesVisitTheirCellsInOrder)
{
    const struct
    {
        i32 x0, z0, x1, z1, mode;
        Cells expected;
    } cases[] = {
        {5, 3, 1, 3, LineThin, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {2, 2, 2, 2, LineThin, {{2, 2}}},
        {0, 0, 3, 3, LineThin, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 3, 3, 0, LineThin, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {0, 0, 1, 4, LineThin, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        // Both side cells at every corner, the one along the major axis first.
        {0, 0, 2, 2, LineCovering, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        {0, 0, 4, 1, LineCovering, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineCells(c.x0, c.z0, c.x1, c.z1, c.mode), c.expected)
            << c.x0 << "," << c.z0 << " -> " << c.x1 << "," << c.z1 << " mode " << c.mode;
}

TEST(SearchMapRaster, BrushDiscsHoldTheCellsWithinTheRadius)
{
    const struct
    {
        f32 radius;
        i32 side;
        u32 cells;
    } cases[] = {{0.0f, 1, 1}, {0.5f, 1, 1}, {1.0f, 3, 5}, {1.5f, 3, 9}, {2.0f, 5, 13}, {-2.0f, 5, 13}};
    for (const auto& c : cases)
    {
        const BitImage disc = makeBrushDisc(c.radius);
        EXPECT_EQ(disc.getWidth(), c.side) << c.radius;
        EXPECT_EQ(disc.count(), c.cells) << c.radius;
    }
    EXPECT_EQ(makeBrushDisc(1e9f).getWidth(), 2 * i32(MaxBrushRadius) + 1) << "capped";
    EXPECT_EQ(makeBrushDisc(std::numeric_limits<f32>::quiet_NaN()).getWidth(), 2 * i32(MaxBrushRadius) + 1);
}

TEST(SearchMapRaster, BrushStampsAreClippedToTheImageAndClearOnRequest)
{
    BitImage target(8, 8);
    const BitImage brush = makeBrushDisc(1.0f);
    BitDrawer drawer{&target, &brush, true};
    stampBrush(drawer, 0, 0);
    EXPECT_EQ(setBits(target), (std::set<std::pair<i32, i32>>{{0, 0}, {1, 0}, {0, 1}}));
    stampBrush(drawer, 7, 7);
    EXPECT_EQ(target.count(), 6u);

    drawer.setBits = false;
    stampBrush(drawer, 0, 0);
    EXPECT_EQ(setBits(target), (std::set<std::pair<i32, i32>>{{7, 7}, {6, 7}, {7, 6}}));

    // Without a brush (or with a 1 x 1 one) only the cell.
    BitDrawer thin{&target, nullptr, true};
    ASSERT_TRUE(drawLine(thin, 0, 4, 3, 4, LineThin));
    EXPECT_TRUE(target.test(0, 4) && target.test(3, 4) && !target.test(0, 3));
    EXPECT_EQ(target.count(), 7u);
}

TEST(SearchMapRaster, HalvedBrushKeepsACellWhereAnyOfItsFourSourcesIsSet)
{
    const BitImage half = halveBrush(makeBrushDisc(2.0f));
    EXPECT_EQ(half.getWidth(), 3);
    EXPECT_EQ(setBits(half), (std::set<std::pair<i32, i32>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}));
    EXPECT_EQ(halveBrush(makeBrushDisc(0.0f)).count(), 1u);
}

TEST(SearchMapRaster, TrianglesVisitTheirSpansRowByRow)
{
    const auto cells = [](Vec2 a, Vec2 b, Vec2 c) {
        Cells out;
        rasteriseTriangle(a, b, c, [&](i32 x, i32 z) { out.emplace_back(x, z); });
        return out;
    };
    // Three vertices on one row: one span.
    EXPECT_EQ(cells({1.2f, 3.1f}, {4.5f, 3.5f}, {2.0f, 3.9f}), (Cells{{2, 3}, {3, 3}}));
    const Cells square = cells({0, 0}, {4, 0}, {0, 4});
    for (const auto& [x, z] : square)
        EXPECT_LE(x + z, 4) << x << "," << z;
    EXPECT_FALSE(square.empty());
    EXPECT_EQ(square.front().second, 0) << "rows from the top";
    // Order of the corners does not change the cells.
    Cells other = cells({0, 4}, {4, 0}, {0, 0});
    EXPECT_EQ(std::set(other.begin(), other.end()), std::set(square.begin(), square.end()));
    // Bad corners visit nothing and end.
    EXPECT_TRUE(cells({0, 0}, {std::numeric_limits<f32>::quiet_NaN(), 1}, {0, 4}).empty());
}

TEST(SearchMapRaster, ByteImagesDraw127ForAPositiveValueAndClipTheirLines)
{
    ByteImage image(4, 4);
    image.value = 5;
    drawLine(image, -3, 1, 9, 1, LineThin);
    for (i32 x = 0; x < 4; ++x)
        EXPECT_EQ(image.at(x, 1), 127);
    image.value = 0;
    drawLine(image, 2, 1, 2, 1, LineThin);
    EXPECT_EQ(image.at(2, 1), 0);
    EXPECT_EQ(image.at(1, 0), 0);
}

TEST(ObjectRasterisation, ImageSidesAreThePowerOfTwoAboveBothExtents)
{
    const struct
    {
        f32 x, z;
        i32 side;
    } cases[] = {{64, 10, 128}, {63.5f, 10, 64}, {64.5f, 10, 128}, {1, 1, 2}, {0.5f, 0.5f, 2}, {3, 200, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(objectImageSide(c.x, c.z), c.side) << c.x << " by " << c.z;
    EXPECT_GT(objectImageSide(1e6f, 1), MaxObjectImageSide);
}

TEST(ObjectRasterisation, PlaneCutsOfTriangles)
{
    Vec3 p, q;
    // An edge lying in the plane gives no point; the other two edges cut.
    const TriangleRecord flatEdge = makeTriangleRecord({0, 1, 0}, {2, 1, 0}, {1, 3, 0});
    ASSERT_TRUE(cutTriangleAt(flatEdge, 1.0f, p, q));
    EXPECT_EQ(p, Vec3(2, 1, 0));
    EXPECT_EQ(q, Vec3(0, 1, 0));
    // Touching with one vertex: a zero-length segment at that vertex.
    const TriangleRecord touching = makeTriangleRecord({1, 0, 1}, {3, 2, 1}, {0, 2, 4});
    ASSERT_TRUE(cutTriangleAt(touching, 0.0f, p, q));
    EXPECT_EQ(p, Vec3(1, 0, 1));
    EXPECT_EQ(q, Vec3(1, 0, 1));
    EXPECT_FALSE(cutTriangleAt(touching, 5.0f, p, q)) << "wholly below";
    // Interpolated from the lower end.
    ASSERT_TRUE(cutTriangleAt(makeTriangleRecord({0, 0, 0}, {4, 4, 0}, {0, 4, 4}), 1.0f, p, q));
    EXPECT_EQ(p, Vec3(1, 1, 0));
}

TEST(ObjectRasterisation, TriangleTriangleSegments)
{
    Vec3 p, q;
    const TriangleRecord ground = makeTriangleRecord({-4, 0, -4}, {4, 0, -4}, {0, 0, 4});
    EXPECT_FALSE(triangleTriangleSegment(ground, makeTriangleRecord({-1, 0, -1}, {1, 0, -1}, {0, 0, 1}), p, q))
        << "coplanar";
    EXPECT_FALSE(triangleTriangleSegment(ground, makeTriangleRecord({-4, 1, -4}, {4, 1, -4}, {0, 1, 4}), p, q))
        << "parallel";
    // A wall standing across the ground triangle cuts it along x = 0.
    const TriangleRecord wall = makeTriangleRecord({0, -2, -10}, {0, -2, 10}, {0, 5, 0});
    ASSERT_TRUE(triangleTriangleSegment(ground, wall, p, q));
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(q.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(std::min(p.z, q.z), -4.0f, 1e-3f);
    EXPECT_NEAR(std::max(p.z, q.z), 4.0f, 1e-3f);
    // A wall beside the triangle does not reach it.
    EXPECT_FALSE(triangleTriangleSegment(ground, makeTriangleRecord({9, -2, -1}, {9, -2, 1}, {9, 5, 0}), p, q));
}

TEST(ObjectRasterisation, SegmentsIntoTheCellLayerRoundAndStayInTheMap)
{
    BitImage cells(16, 16);
    std::vector<world::IObject*> surfaces;
    ObjectRasteriser r(GenerationStep::Objects, cells, surfaces);
    r.rasteriseSegment({2.4f, 0, 3.6f}, {5.4f, 0, 3.6f}, nullptr, 1);
    EXPECT_EQ(setBits(cells), (std::set<std::pair<i32, i32>>{{2, 4}, {3, 4}, {4, 4}, {5, 4}}));
    r.rasteriseSegment({3.0f, 0, 4.0f}, {3.0f, 0, 4.0f}, nullptr, 0);
    EXPECT_FALSE(cells.test(3, 4));
    // A segment from far away only writes the cells inside, and does not walk the distance.
    cells.clearAll();
    r.rasteriseSegment({-1e9f, 0, 8.0f}, {1e9f, 0, 8.0f}, nullptr, 1);
    EXPECT_EQ(cells.count(), 16u);
    // The last row and column keep their cell (not rounded off the map).
    cells.clearAll();
    r.rasteriseSegment({15.7f, 0, 15.7f}, {15.7f, 0, 15.7f}, nullptr, 1);
    EXPECT_TRUE(cells.test(15, 15));
}
} // namespace
