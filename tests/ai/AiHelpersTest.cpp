/*
 * Checks the AI's helper maths against fixed numbers: curve lookups, rectangles on the ground
 * plane, vector conversions and the footprints of boxes. The curve tests share a fixture, because
 * the lookups read tables that must be filled first; the other tests need no set-up. Many helpers
 * write into an output argument and also return it, so some checks read the result and others the
 * argument.
 */
#include "ai/AiHelpers.h"
#include "ai/AIMain.h"
#include "ai/pathfinding/SearchGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// The main object is gone again before a test body runs, so the tables have to outlive it.
class AiHelpersTest : public ::testing::Test
{
protected:
    // The AI main object's constructor fills the tables.
    AiHelpersTest() { AIMain made; }
};

TEST_F(AiHelpersTest, CurveLookups)
{
    // NaN fails every ordered comparison, so a lookup could turn it into a wild index; each curve
    // has to answer 0 instead.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float (*lookup)(float);
        const char* curve;
        float x;
        float expected;
    };
    // A lookup cuts x * 100 down to an entry: 0.189 reads entry 18 and not 19. Above 1 the curves
    // differ: rise stays at 1, while the sixth power goes on as 1 + x / 100, so 1.5 gives 1.015.
    const Case cases[] = {
        {&riseCurveLookup, "rise", 1.0f, 1.0f},
        {&riseCurveLookup, "rise", 1.0001f, 1.0f},
        {&riseCurveLookup, "rise", -0.5f, 0.0f},
        {&riseCurveLookup, "rise", 0.189f, 0.526358f}, // entry 18, no interpolation
        {&riseCurveLookup, "rise", 0.10f, 0.292421f},
        {&riseCurveLookup, "rise", 0.19f, 0.551246f},
        {&riseCurveLookup, "rise", 0.50f, 0.894737f},
        {&riseCurveLookup, "rise", 0.99f, 0.998937f},
        {&riseCurveLookup, "rise", nan, 0.0f},
        {&sixthPowerCurveLookup, "sixth power", 1.0f, 1.0f},
        {&sixthPowerCurveLookup, "sixth power", 1.5f, 1.015f},
        {&sixthPowerCurveLookup, "sixth power", 2.0f, 1.02f},
        {&sixthPowerCurveLookup, "sixth power", 0.5f, 0.015625f},
        {&sixthPowerCurveLookup, "sixth power", 0.9f, 0.531441f},
        {&sixthPowerCurveLookup, "sixth power", -1.0f, 0.0f},
        {&sixthPowerCurveLookup, "sixth power", nan, 0.0f},
        {&sigmoidCurveLookup, "sigmoid", 0.5f, 0.5f},
        {&sigmoidCurveLookup, "sigmoid", 0.999f, 0.997751f},
        {&sigmoidCurveLookup, "sigmoid", 1.0f, 1.0f},
        {&sigmoidCurveLookup, "sigmoid", 0.0f, 0.0f},
        {&sigmoidCurveLookup, "sigmoid", 0.01f, 0.002249f},
        {&sigmoidCurveLookup, "sigmoid", 0.25f, 0.087256f},
        {&sigmoidCurveLookup, "sigmoid", 0.9f, 0.982871f},
        {&sigmoidCurveLookup, "sigmoid", nan, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.lookup(c.x), c.expected, 1e-6) << c.curve << " at " << c.x;
}

TEST_F(AiHelpersTest, SigmoidIsSymmetric)
{
    // The added 0.001 keeps the product clear of a whole number, where rounding could pick the
    // entry below. For k = 25 entries 25 and 75 are read, and they must add up to 1.
    for (int k = 0; k <= 100; ++k)
        EXPECT_NEAR(sigmoidCurveLookup(k / 100.0f + 0.001f) + sigmoidCurveLookup((100 - k) / 100.0f + 0.001f),
                    1.0f, 1e-6)
            << k;
}

TEST(AiRectangles, PointsOnEveryEdgeAreInside)
{
    // The same rectangle in two forms: a is a corner, c the centre and b the opposite corner,
    // which is 2c - a = (2, 4). pointInRect2d takes corner and centre, pointInBox2d both corners.
    const Vec2 a(0, 0), c(1, 2), b(2, 4);
    const Vec2 points[] = {{0, 0}, {2, 4}, {0, 3}, {2, 1}, {1, 0}, {1, 4}};
    for (const Vec2& p : points)
    {
        EXPECT_TRUE(pointInRect2d(p, a, c)) << p.x << "," << p.y;
        EXPECT_TRUE(pointInBox2d(p, a, b)) << p.x << "," << p.y;
    }
    EXPECT_FALSE(pointInRect2d(Vec2(2.01f, 1), a, c));
    EXPECT_FALSE(pointInBox2d(Vec2(1, -0.01f), a, b));
    Vec2 far;
    EXPECT_EQ(rectFarCorner(a, c, far), b);
}

TEST(AiRectangles, Overlaps)
{
    struct Case
    {
        const char* name;
        Vec2 a, b, c, d;
        bool overlap;
        Vec2 o1, o2;
    };
    // A shared edge counts as an overlap. The outputs need not be the corners of the common area:
    // in the last case that is (1, 1) to (2, 3), but (1, 3) and (2, 3) come out.
    const Case cases[] = {
        {"touching along an edge", {0, 0}, {1, 1}, {1, 0}, {2, 1}, true, {1, 0}, {1, 1}},
        {"corner overlap", {0, 0}, {2, 2}, {1, 1}, {3, 3}, true, {1, 1}, {2, 2}},
        {"apart", {0, 0}, {1, 1}, {2, 0}, {3, 1}, false, {}, {}},
        {"apart in y", {0, 0}, {1, 1}, {0, 2}, {1, 3}, false, {}, {}},
        // The first's x range inside the second's: both outputs on one line of y.
        {"x range spanned", {1, 0}, {2, 5}, {0, 1}, {3, 3}, true, {1, 3}, {2, 3}},
    };
    for (const Case& c : cases)
    {
        Vec2 o1, o2;
        EXPECT_EQ(rectOverlap2d(c.a, c.b, c.c, c.d, o1, o2), c.overlap) << c.name;
        // The output points are only checked when there is an overlap.
        if (!c.overlap) continue;
        EXPECT_EQ(o1, c.o1) << c.name;
        EXPECT_EQ(o2, c.o2) << c.name;
    }
}

TEST(AiRectangles, EdgeCrossings)
{
    const Vec2 q(1, 1);
    // A value no crossing here can give, so it shows whether the function wrote to out.
    Vec2 out(-7, -7);
    rectEdgeCrossing(Vec2(0, 0), Vec2(0, 2), Vec2(1, 0), q, out);
    EXPECT_EQ(out, q) << "zero width";

    out = Vec2(-7, -7);
    rectEdgeCrossing(Vec2(0, 0), Vec2(2, 2), Vec2(0, 0), q, out);
    EXPECT_EQ(out, Vec2(-7, -7)) << "no direction: unchanged";

    struct Case
    {
        Vec2 dir;
        Vec2 expected;
    };
    // From q = (1, 1) along each axis to the edge of the square from 0 to 2: direction (0, 1)
    // leaves it at (1, 2).
    const Case cases[] = {{{0, 1}, {1, 2}}, {{0, -1}, {1, 0}}, {{-1, 0}, {0, 1}}, {{1, 0}, {2, 1}}};
    for (const Case& c : cases)
    {
        rectEdgeCrossing(Vec2(0, 0), Vec2(2, 2), c.dir, q, out);
        EXPECT_EQ(out, c.expected) << c.dir.x << "," << c.dir.y;
    }
}

TEST(AiVectors, Conversions)
{
    Vec2 v2;
    // The plane's second coordinate is the world's z; the height is dropped on the way down and
    // becomes 0 on the way back.
    EXPECT_EQ(vec3ToVec2(Vec3(1, 2, 3), v2), Vec2(1, 3));
    Vec3 v3;
    EXPECT_EQ(vec2ToVec3(Vec2(4, 5), v3), Vec3(4, 0, 5));
    EXPECT_EQ(vec2Perpendicular(Vec2(1, 2), v2), Vec2(2, -1));
    Vec3 w(1, 1, 1);
    addVec2ToVec3(Vec2(2, 3), w);
    EXPECT_EQ(w, Vec3(3, 1, 4));
    EXPECT_EQ(mapPosToVec2(MapPos{5, 6, 7}, v2), Vec2(5, 7));
    EXPECT_EQ(vec2Midpoint(Vec2(0, 0), Vec2(2, 4), v2), Vec2(1, 2));
    // The heights 10 and -5 play no part: sides of 3 and 4 give 5.
    EXPECT_EQ(horizontalDistance(Vec3(0, 10, 0), Vec3(3, -5, 4)), 5.0f);
}

TEST(AiFootprintTest, UnrotatedBoxGivesItsLowestFace)
{
    const Vec3 m(-1, 0, -2), M(3, 5, 4);
    Vec3 corners[8];
    boxCorners(m, M, corners);
    const AiFootprint footprint(corners, Mat4::identity());
    // The comparison also fixes the order of the points, once around the outline from the minimum
    // corner.
    const std::vector<Vec2> expected{{m.x, m.z}, {M.x, m.z}, {M.x, M.z}, {m.x, M.z}};
    EXPECT_EQ(footprint.getPoints(), expected);

    // Moved by (10, 0, 20): the same outline in the object's frame, moved back out by transformed.
    Mat4 moved = Mat4::identity();
    moved.rows[3] = Vec4(10, 0, 20, 1);
    Vec3 world[8];
    for (int i = 0; i < 8; ++i)
        moved.transformPoint(corners[i], world[i]);
    // The corners are in world space here, and the matrix takes them back to the object's frame,
    // so the move cancels out.
    const AiFootprint local(world, moved);
    EXPECT_EQ(local.getPoints(), expected);
    // The outline moved by x + 10 and z + 20: (-1, -2) becomes (9, 18).
    const std::vector<Vec2> placed{{9, 18}, {13, 18}, {13, 24}, {9, 24}};
    AiFootprint out;
    local.transformInto(moved, out);
    EXPECT_EQ(out.getPoints(), placed);
    // Placed again elsewhere in the same storage: the points are replaced, not added.
    moved.rows[3] = Vec4(0, 0, 0, 1);
    local.transformInto(moved, out);
    EXPECT_EQ(out.getPoints(), expected);
}

TEST(AiFootprintTest, BoxOnItsSideGivesThatFace)
{
    // Rotated so that local x points down: the lowest corners are the maximum-x face.
    Mat4 onSide = Mat4::identity();
    // The corners with local x = 1 land at height -1 and the others at 0, so exactly four are
    // lowest.
    onSide.setAxes(Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1));
    Vec3 corners[8];
    boxCorners(Vec3(0, 0, 0), Vec3(1, 1, 1), corners);
    const AiFootprint footprint(corners, onSide);
    EXPECT_EQ(footprint.getPoints().size(), 4u);
}
} // namespace
