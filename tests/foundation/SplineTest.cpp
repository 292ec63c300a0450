/*
 * Builds curves from small point lists and checks positions, tangents, lengths and the conversion
 * between parameter and distance. A build turns the points into polynomial segments, each one unit
 * of parameter long, and fills a table of lengths. A cursor remembers a parameter and its
 * distance, and lookups that use one must agree with those that start without it. Looping curves
 * wrap out-of-range input, while the others clamp distances to their ends.
 */
#include "foundation/Spline.h"

#include "support/VectorExpect.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vesk::tyr3;

namespace
{
// Two legs of length 3 and 4 meeting at a right angle, 7 in total. With straight pieces, parameter
// 1 is the corner at distance 3 and parameter 2 is the end, so expected values can be worked out
// by hand.
const std::vector<Vec3> corner{{0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
} // namespace

TEST(Spline, CubicBSplineOverFourPoints)
{
    std::vector<Vec3> p{{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}};
    Spline s;
    ASSERT_TRUE(s.buildBSpline(3, p, 10, false));
    // Degree 3 needs four points for a segment, and each further point adds one: 4 - 3 = 1 here, 6
    // - 3 = 3 in the next test.
    EXPECT_EQ(s.getSegmentCount(), 1);
    EXPECT_EQ(s.getDegree(), 3);
    Vec3 out;
    EXPECT_EQ(s.positionAtParam(out, 0.0f), p[0]);
    testsupport::expectVecNear(s.positionAtParam(out, 1.0f), p[3], 1e-5f);
    // Bernstein form at t = 0.5.
    Vec3 mid = p[0] * 0.125f + p[1] * 0.375f + p[2] * 0.375f + p[3] * 0.125f;
    testsupport::expectVecNear(s.positionAtParam(out, 0.5f), mid, 1e-5f);
    EXPECT_EQ(s.getLengths().size(), 10u);
}

TEST(Spline, UniformBSplineSegmentsJoin)
{
    std::vector<Vec3> p{{0, 0, 0}, {1, 3, 0}, {2, -1, 0}, {4, 2, 1}, {5, 0, 0}, {7, 1, 2}};
    Spline s;
    ASSERT_TRUE(s.buildBSpline(3, p, 8, false));
    ASSERT_EQ(s.getSegmentCount(), 3);
    Vec3 a, b;
    for (int seg = 0; seg < 2; ++seg)
    {
        Polynom x0 = s.getSegmentPolynom(seg, 0), x1 = s.getSegmentPolynom(seg + 1, 0);
        EXPECT_NEAR(x0.evaluate(1.0f), x1.evaluate(0.0f), 1e-4f);
        EXPECT_NEAR(x0.derivative().evaluate(1.0f), x1.derivative().evaluate(0.0f), 1e-4f);
    }
    testsupport::expectVecNear(s.positionAtParam(a, 0.0f), p.front(), 1e-4f);
    testsupport::expectVecNear(s.positionAtParam(b, 3.0f), p.back(), 1e-4f);
    // The linear B-spline is the polyline through the points.
    Spline lin;
    ASSERT_TRUE(lin.buildBSpline(1, corner, 4, false));
    testsupport::expectVecNear(lin.positionAtParam(a, 1.5f), Vec3(3, 2, 0), 1e-4f);
}

TEST(Spline, SegmentIndex)
{
    Spline s;
    ASSERT_TRUE(s.buildThroughPoints(1, corner, 4, false));
    // The end parameter belongs to the last segment, so 2 gives index 1 and not a segment past the
    // end. An inner joint belongs to the segment that starts there.
    EXPECT_EQ(s.getSegmentIndex(2.0f), 1);
    EXPECT_EQ(s.getSegmentIndex(1.0f), 1);
    EXPECT_EQ(s.getSegmentIndex(0.5f), 0);
    Vec3 out;
    EXPECT_EQ(s.positionAtParam(out, 2.0f), Vec3(3, 4, 0));
    EXPECT_EQ(s.getEndParam(), 2.0f);
}

TEST(Spline, StraightPiecesLengthAndLookups)
{
    Spline s;
    ASSERT_TRUE(s.buildThroughPoints(1, corner, 5, false));
    EXPECT_NEAR(s.getLength(), 7.0f, 1e-5f);
    EXPECT_NEAR(s.paramToDistance(1.0f), 3.0f, 1e-5f);
    EXPECT_NEAR(s.paramToDistance(2.0f), 7.0f, 1e-5f);
    // Distance 5 is 3 along the first leg and 2 of the 4 along the second, hence 1 + 2 / 4 = 1.5.
    EXPECT_NEAR(s.distanceToParam(5.0f, nullptr), 1.5f, 1e-5f);
    Vec3 out;
    testsupport::expectVecNear(s.positionAtDistance(out, 5.0f, nullptr), Vec3(3, 2, 0), 1e-4f);
    // The tangent is the derivative by parameter, not a unit vector, so on a straight piece it is
    // the whole leg.
    testsupport::expectVecNear(s.tangentAtDistance(out, 1.0f, nullptr), Vec3(3, 0, 0), 1e-4f);
}

TEST(Spline, HermitePiecesPassThroughThePoints)
{
    std::vector<Vec3> p{{0, 0, 0}, {2, 1, 0}, {4, 0, 3}, {5, 5, 5}};
    Spline s;
    ASSERT_TRUE(s.buildThroughPoints(3, p, 10, false));
    Vec3 out;
    for (int i = 0; i < 4; ++i)
        testsupport::expectVecNear(s.positionAtParam(out, float(i)), p[i], 1e-4f);
    testsupport::expectVecNear(s.tangentAtParam(out, 0.0f), p[1] - p[0], 1e-4f);
    testsupport::expectVecNear(s.tangentAtParam(out, 3.0f), p[3] - p[2], 1e-4f);
    EXPECT_GT(s.getLength(), (p[3] - p[0]).length());
}

TEST(Spline, LoopingWrapsDistancesAndParams)
{
    Spline s;
    // Looping adds no closing piece: the length stays 7 and the end parameter 2, so distance 8 is
    // distance 1, -1 is 6, and parameter -0.5 is 1.5.
    ASSERT_TRUE(s.buildThroughPoints(1, corner, 5, true));
    Vec3 a, b;
    testsupport::expectVecNear(s.positionAtDistance(a, 8.0f, nullptr), s.positionAtDistance(b, 1.0f, nullptr), 1e-4f);
    testsupport::expectVecNear(s.positionAtDistance(a, -1.0f, nullptr), s.positionAtDistance(b, 6.0f, nullptr), 1e-4f);
    testsupport::expectVecNear(s.positionAtParam(a, 2.5f), s.positionAtParam(b, 0.5f), 1e-4f);
    testsupport::expectVecNear(s.positionAtParam(a, -0.5f), s.positionAtParam(b, 1.5f), 1e-4f);
}

TEST(Spline, NonLoopingOutOfRangeClampsToTheEnds)
{
    Spline s;
    ASSERT_TRUE(s.buildThroughPoints(1, corner, 5, false));
    EXPECT_EQ(s.distanceToParam(-3.0f, nullptr), 0.0f);
    EXPECT_NEAR(s.distanceToParam(100.0f, nullptr), 2.0f, 1e-6f);
    Vec3 out;
    testsupport::expectVecNear(s.positionAtDistance(out, 50.0f, nullptr), Vec3(3, 4, 0), 1e-4f);
    auto c = std::unique_ptr<SplineCursor>(s.createCursor());
    s.setCursorToDistance(*c, 99.0f);
    EXPECT_NEAR(c->param, 2.0f, 1e-6f);
    EXPECT_NEAR(s.distanceToParam(-1.0f, c.get()), 0.0f, 1e-6f);
    // Unlike the distance lookups, this conversion isn't clamped: the first piece runs at 3 units
    // per parameter, so -1 gives -3.
    EXPECT_NEAR(s.paramToDistance(-1.0f), s.paramToDistance(0.0f) - 1.0f * 3.0f,
                1e-5f); // the first piece extended
}

TEST(Spline, Cursors)
{
    Spline s;
    ASSERT_TRUE(s.buildThroughPoints(1, corner, 10, false));
    std::unique_ptr<SplineCursor> c(s.createCursor());
    EXPECT_EQ(c->param, 0.0f);
    EXPECT_EQ(c->distance, 0.0f);
    s.setCursorToEnd(*c, false);
    EXPECT_EQ(s.getCursorParam(*c), 2.0f);
    EXPECT_EQ(s.getCursorDistance(*c), s.getLength());
    // With true the cursor goes to the start of the curve instead.
    s.setCursorToEnd(*c, true);
    EXPECT_EQ(c->param, 0.0f);
    // Walking with a cursor agrees with the lookup without one.
    for (float d = 0.0f; d <= 7.0f; d += 0.37f)
    {
        s.setCursorToDistance(*c, d);
        EXPECT_NEAR(c->param, s.distanceToParam(d, nullptr), 1e-5f) << d;
        EXPECT_EQ(c->distance, d);
    }
    // Jumps from the far end.
    s.setCursorToEnd(*c, false);
    EXPECT_NEAR(s.distanceToParam(0.5f, c.get()), s.distanceToParam(0.5f, nullptr), 1e-6f);
    EXPECT_NEAR(s.distanceToParam(6.9f, c.get()), s.distanceToParam(6.9f, nullptr), 1e-6f);
    s.setCursorToParam(*c, 1.5f);
    EXPECT_NEAR(c->distance, 5.0f, 1e-5f);
}

TEST(Spline, LoopingCursorStepsAcrossTheEnds)
{
    Spline s;
    ASSERT_TRUE(s.buildThroughPoints(1, corner, 10, true));
    std::unique_ptr<SplineCursor> c(s.createCursor());
    s.setCursorToDistance(*c, 6.95f);
    s.setCursorToDistance(*c, 7.5f); // wraps to 0.5
    EXPECT_NEAR(c->distance, 0.5f, 1e-5f);
    EXPECT_NEAR(c->param, s.distanceToParam(0.5f, nullptr), 1e-5f);
}

TEST(Spline, BuildsRefuseTooFewPointsOrBadKinds)
{
    Spline s;
    // Three points are too few for degree 3; the next calls fail for degree 2, for a single point
    // and for a sample count of zero.
    EXPECT_FALSE(s.buildBSpline(3, corner, 10, false));
    EXPECT_FALSE(s.buildThroughPoints(2, corner, 10, false));
    EXPECT_FALSE(s.buildThroughPoints(1, {Vec3(1, 1, 1)}, 10, false));
    EXPECT_FALSE(s.buildThroughPoints(1, corner, 0, false));
    EXPECT_EQ(s.getSegmentCount(), 0);
    Vec3 out(9, 9, 9);
    EXPECT_EQ(s.positionAtDistance(out, 1.0f, nullptr), Vec3(0, 0, 0)); // empty curve
    EXPECT_EQ(s.getLength(), 0.0f);
}

TEST(Spline, RebuildReplacesTheArrays)
{
    Spline s;
    ASSERT_TRUE(s.buildThroughPoints(1, corner, 10, false));
    ASSERT_TRUE(s.buildThroughPoints(3, {Vec3(0, 0, 0), Vec3(1, 0, 0)}, 4, true));
    EXPECT_EQ(s.getSegmentCount(), 1);
    // One segment at four samples. Entries kept from the first build would make the table longer.
    EXPECT_EQ(s.getLengths().size(), 4u);
    EXPECT_NEAR(s.getLength(), 1.0f, 1e-4f);
    EXPECT_TRUE(s.isLooping());
}
