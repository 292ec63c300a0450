/*
 * Pins the numeric behaviour of the vector, matrix, quaternion and text helpers in
 * vesk::tyr3::Math with small inputs whose results can be worked out by hand. Matrices are rows of
 * axes with the position in row 3, and points multiply from the left, which the expected values of
 * the matrix tests rely on. Comparisons are exact where the arithmetic leaves no rounding or where
 * bit-identical results are the rule, and use a tolerance where roots or trigonometry come in.
 * Several tests feed one helper's result to its inverse and compare with the start. The layout
 * checks at the end run at compile time.
 */
#include "foundation/MathTypes.h"

#include "support/VectorExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::Math;

namespace
{
// Compares the upper left 3x3 block alone, so the position row and the fourth column may differ
// unnoticed; tests that care about them check them separately.
void expectNear3x3(const Mat4& a, const Mat4& b, float eps = 1e-5f)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a[r][c], b[r][c], eps) << r << "," << c;
}
} // namespace

TEST(MathTypes, DegreeFactorsAreTheFloatProducts)
{
    // Exact comparison on purpose: a change by a single last place in either factor would shift
    // every converted angle.
    EXPECT_EQ(DegToRad, 0.0174532942f);
    EXPECT_EQ(RadToDeg, 57.2957764f);
    // One unit in the last place above the float nearest pi/180.
    EXPECT_EQ(DegToRad, std::nextafter(float(3.14159265358979 / 180.0), 1.0f));
    EXPECT_NEAR(double(DegToRad) * double(RadToDeg), 1.0, 1e-6);
}

TEST(MathTypes, NormalizeCases)
{
    // A vector too short to have a direction gives -20001 and ends up as zero, so callers must
    // look at the result before using it as a direction.
    Vec3 zero(0, 0, 0);
    EXPECT_EQ(zero.normalize(), -20001);
    EXPECT_EQ(zero, Vec3(0, 0, 0));

    // The length is 1e-4 and its square 1e-8: not zero, yet below what normalize accepts, and the
    // components are cleared rather than left as they were.
    Vec3 tiny(1e-4f, 0, 0);
    EXPECT_EQ(tiny.normalize(), -20001);
    EXPECT_EQ(tiny, Vec3(0, 0, 0));

    // The length is 5, so the components become 3/5 and 4/5.
    Vec3 v(3, 4, 0);
    EXPECT_EQ(v.normalize(), 0);
    testsupport::expectVecNear(v, Vec3(0.6f, 0.8f, 0.0f), 1e-7f);

    // A vector that already has length 1 must come back bit for bit, with no drift from repeated
    // normalizing.
    Vec3 unit(1, 0, 0);
    EXPECT_EQ(unit.normalize(), 0);
    EXPECT_EQ(unit, Vec3(1, 0, 0));
}

TEST(MathTypes, Vec3Operations)
{
    Vec3 a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a + b, Vec3(5, 7, 9));
    EXPECT_EQ(a - b, Vec3(-3, -3, -3));
    EXPECT_EQ(a * 2.0f, Vec3(2, 4, 6));
    EXPECT_FLOAT_EQ(a.dot(b), 32.0f);
    EXPECT_FLOAT_EQ(a.lengthSquared(), 14.0f);
    Vec3 c;
    c.cross(Vec3(1, 0, 0), Vec3(0, 1, 0));
    EXPECT_EQ(c, Vec3(0, 0, 1));
    // Here c is (0, 0, 1) on entry. Writing y = 1 before computing z from the old y would give (0,
    // 1, -1), so the inputs have to be read before the output is stored.
    c.cross(c, Vec3(1, 0, 0)); // aliasing the output
    EXPECT_EQ(c, Vec3(0, 1, 0));
    // The direction runs from the object to the argument: b - a, not a - b. The free functions
    // vec3FromTo and vec2FromTo keep the same order.
    EXPECT_EQ(a.vectorTo(b), Vec3(3, 3, 3));
    Vec3 out;
    vec3FromTo(out, a, b);
    EXPECT_EQ(out, Vec3(3, 3, 3));
    Vec3 l(0, 0, 0);
    l.lerp(Vec3(10, 20, 30), 0.5f);
    EXPECT_EQ(l, Vec3(5, 10, 15));
    // Index 1 and the member y are the same storage.
    a[1] = 9;
    EXPECT_EQ(a.y, 9.0f);
    Vec2 p(1, 2);
    EXPECT_FLOAT_EQ(p.dot(Vec2(3, 4)), 11.0f);
    EXPECT_FLOAT_EQ(p.lengthSquared(), 5.0f);
    Vec2 d;
    vec2FromTo(d, p, Vec2(4, 4));
    EXPECT_EQ(d, Vec2(3, 2));
}

TEST(MathTypes, OrthonormalBasis)
{
    // Both inputs are changed in place. forward shrinks to length 1, and up loses its part along
    // forward: (0, 3, 1) becomes (0, 3, 0) and then (0, 1, 0).
    Vec3 forward(0, 0, 5), up(0, 3, 1), right;
    EXPECT_EQ(right.makeOrthonormalBasis(forward, up), 0);
    testsupport::expectVecNear(forward, Vec3(0, 0, 1));
    testsupport::expectVecNear(up, Vec3(0, 1, 0));
    testsupport::expectVecNear(right, Vec3(-1, 0, 0)); // forward x up

    // Without a forward direction there is no basis, and the caller gets -20003. Parallel axes
    // give the same code, since their cross product is zero.
    Vec3 f0(0, 0, 0), u0(0, 1, 0), r0;
    EXPECT_EQ(r0.makeOrthonormalBasis(f0, u0), -20003);
    Vec3 f1(0, 1, 0), u1(0, 2, 0), r1;
    EXPECT_EQ(r1.makeOrthonormalBasis(f1, u1), -20003); // parallel axes
}

TEST(MathTypes, MatrixBasics)
{
    Mat4 m;
    m.setIdentity();
    EXPECT_EQ(m, Mat4::identity());
    // The arguments are the rows: three axes and then the position. (1, 2, 3) maps to 1*(0, 1, 0)
    // + 2*(-1, 0, 0) + 3*(0, 0, 1) = (-2, 1, 3), and adding the position gives (8, 21, 33).
    m.setAxesAndPosition(Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(10, 20, 30));
    Vec3 out;
    m.transformPoint(Vec3(1, 2, 3), out);
    EXPECT_EQ(out, Vec3(8, 21, 33));
    // The same sum without the position row, as needed for directions.
    m.rotateVector(Vec3(1, 2, 3), out);
    EXPECT_EQ(out, Vec3(-2, 1, 3));

    Mat4 inv;
    // Checked twice: a point taken through m and then inv returns to its start, and the product of
    // both is the identity, position included.
    inv.setInverseOrthonormal(m);
    Vec3 back;
    m.transformPoint(Vec3(1, 2, 3), out);
    inv.transformPoint(out, back);
    testsupport::expectVecNear(back, Vec3(1, 2, 3));

    Mat4 both;
    both.setMulAffine(m, inv);
    expectNear3x3(both, Mat4::identity());
    testsupport::expectVecNear(both[3].xyz(), Vec3(0, 0, 0));
    // Exactly 1, not nearly: the affine product must not let rounding creep into the fourth
    // column.
    EXPECT_EQ(both[3].w, 1.0f);

    Mat4 t;
    t.transpose(m);
    // m has its position in row 3, so m[3][0] = 10 has to turn up in the fourth column of t.
    EXPECT_EQ(t[3][0], m[0][3]);
    EXPECT_EQ(t[0][3], m[3][0]);

    Mat4 s = Mat4::identity();
    // Scaling the identity puts the factors on the diagonal; resetRotation then has to remove the
    // scale as well, or the result would not equal the identity.
    s.scale(Vec3(2, 3, 4));
    EXPECT_EQ(s[0][0], 2.0f);
    EXPECT_EQ(s[1][1], 3.0f);
    EXPECT_EQ(s[2][2], 4.0f);
    s.resetRotation();
    EXPECT_EQ(s, Mat4::identity());
}

TEST(MathTypes, FullProductUsesEveryRowAndColumn)
{
    // b has entries in its fourth column, so a product that assumes (0, 0, 0, 1) there fails.
    // First row: 1*(1, 0, 0, 2) + 2*(0, 1, 0, 0) + 3*(0, 0, 1, -1) + 4*(1, 2, 3, 1) = (5, 10, 15,
    // 3).
    const Mat4 a(Vec4(1, 2, 3, 4), Vec4(5, 6, 7, 8), Vec4(9, 10, 11, 12), Vec4(13, 14, 15, 16));
    const Mat4 b(Vec4(1, 0, 0, 2), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, -1), Vec4(1, 2, 3, 1));
    Mat4 m;
    m.setMul(a, b);
    EXPECT_EQ(m, Mat4(Vec4(5, 10, 15, 3), Vec4(13, 22, 31, 11), Vec4(21, 34, 47, 19), Vec4(29, 46, 63, 27)));

    // Either operand may be the result.
    Mat4 self = b;
    // Both operands and the result are one object. Row 0 is (1, 0, 0, 2) + 2*(1, 2, 3, 1) = (3, 4,
    // 6, 4); the last row still needs the old row 0, so storing rows too early would show there.
    self.setMul(self, self);
    EXPECT_EQ(self, Mat4(Vec4(3, 4, 6, 4), Vec4(0, 1, 0, 0), Vec4(-1, -2, -2, -2), Vec4(2, 4, 6, 0)));
    Mat4 right = b;
    right.setMul(a, right);
    EXPECT_EQ(right, m);
}

TEST(MathTypes, RotationBuilders)
{
    Mat4 y;
    // Angles are in degrees. A quarter turn about y takes x to -z, which fixes the sense of
    // rotation.
    y.setRotationY(90);
    Vec3 out;
    y.rotateVector(Vec3(1, 0, 0), out);
    testsupport::expectVecNear(out, Vec3(0, 0, -1));

    Mat4 x;
    x.setRotationX(30);
    // cos 30 = sqrt(3)/2, sin 30 = 1/2: y turns toward z.
    EXPECT_NEAR(x[1][1], 0.8660254f, 1e-6f);
    EXPECT_NEAR(x[1][2], 0.5f, 1e-6f);
    x.rotateVector(Vec3(0, 1, 0), out);
    testsupport::expectVecNear(out, Vec3(0, 0.8660254f, 0.5f));

    Mat4 z = Mat4::identity();
    // Turning the identity must give exactly what setRotationZ builds, so the two cannot drift
    // apart in sign or order.
    z.rotateZ(45);
    Mat4 z2;
    z2.setRotationZ(45);
    EXPECT_EQ(z, z2);

    // About y the axis rotation equals setRotationY; about z its basis (right = forward x
    // up with up (0, 1, 0)) is mirrored, so it turns the other way.
    Mat4 a;
    a.setRotationAroundAxis(Vec3(0, 0, 1), 37);
    expectNear3x3(a, z2.setRotationZ(-37));
    a.setRotationAroundAxis(Vec3(0, 1, 0), 37);
    Mat4 ry;
    ry.setRotationY(37);
    expectNear3x3(a, ry);

    Mat4 keep = Mat4::identity();
    // A position in row 3 shows whether rotateAroundAxis leaves it alone. With angle 0 the whole
    // matrix must stay bit-identical, even for an axis that is not of unit length.
    keep[3] = Vec4(1, 2, 3, 1);
    Mat4 before = keep;
    keep.rotateAroundAxis(Vec3(1, 1, 0), 0.0f);
    EXPECT_EQ(keep, before);
    keep.rotateAroundAxis(Vec3(1, 0, 0), 90);
    EXPECT_EQ(keep[3], before[3]);
}

TEST(MathTypes, SetRotationWithYawOnlyEqualsRotationY)
{
    for (float yaw : {10.0f, 45.0f, -120.0f, 179.0f})
    {
        Mat4 m = Mat4::identity(), y;
        // The vector holds yaw, pitch and roll in that order. Zero pitch and roll must add no
        // rounding, hence the exact comparison.
        m.setRotation(Vec3(yaw, 0, 0));
        y.setRotationY(yaw);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(m[r][c], y[r][c]) << yaw;
    }
}

TEST(MathTypes, YawPitchRollRoundTrip)
{
    Vec3 ypr = matrixToYawPitchRoll(Mat4::identity());
    testsupport::expectVecNear(ypr, Vec3(0, 0, 0), 1e-4f);

    // The rebuilt matrices are compared, not the angles, because different angle triples can
    // describe one rotation.
    for (Vec3 angles : {Vec3(30, 0, 0), Vec3(-60, 0, 0), Vec3(30, 20, 0), Vec3(100, -40, 0), Vec3(0, 0, 25)})
    {
        Mat4 m = Mat4::identity();
        m.setRotation(angles);
        Vec3 r = matrixToYawPitchRoll(m);
        Mat4 again = Mat4::identity();
        again.setRotation(r);
        expectNear3x3(again, m, 1e-3f);
    }
}

TEST(MathTypes, QuaternionConversions)
{
    Quat q;
    EXPECT_EQ(q, Quat(0, 0, 0, 1));
    q.fromMatrix(Mat4::identity());
    EXPECT_EQ(q, Quat(0, 0, 0, 1));
    Mat4 m;
    Quat(0, 0, 0, 1).toMatrix(m);
    EXPECT_EQ(m, Mat4::identity());

    // w is chosen for unit length: 0.01 + 0.04 + 0.09 = 0.14. The matrix then has trace 4*0.86 - 1
    // = 2.44, so this goes through the branch for a positive trace.
    Quat unit(0.1f, 0.2f, 0.3f, std::sqrt(1.0f - 0.14f));
    unit.toMatrix(m);
    Quat back;
    back.fromMatrix(m);
    EXPECT_NEAR(back.x, unit.x, 1e-6f);
    EXPECT_NEAR(back.y, unit.y, 1e-6f);
    EXPECT_NEAR(back.z, unit.z, 1e-6f);
    EXPECT_NEAR(back.w, unit.w, 1e-6f);

    // A half turn about y has trace -1: the other branch.
    Mat4 ry;
    ry.setRotationY(180);
    back.fromMatrix(ry);
    // Only the size of y is fixed: q and -q are the same rotation, so either sign is right.
    EXPECT_NEAR(std::fabs(back.y), 1.0f, 1e-6f);
    EXPECT_NEAR(back.w, 0.0f, 1e-6f);
}

TEST(MathTypes, Slerp)
{
    // b is a turn of 1 radian about y, as a quaternion holds the sine and cosine of half the
    // angle. Halfway the turn is 0.5 radian, so y must be sin(0.25).
    Quat a(0, 0, 0, 1), b(0, std::sin(0.5f), 0, std::cos(0.5f)), r;
    r.slerp(a, b, 0.0f);
    EXPECT_NEAR(r.w, 1.0f, 1e-6f);
    EXPECT_NEAR(r.y, 0.0f, 1e-6f);
    r.slerp(a, b, 1.0f);
    EXPECT_NEAR(r.y, b.y, 1e-6f);
    EXPECT_NEAR(r.w, b.w, 1e-6f);
    r.slerp(a, b, 0.5f);
    EXPECT_NEAR(r.y, std::sin(0.25f), 1e-6f);

    Quat negB(-b.x, -b.y, -b.z, -b.w);
    r.slerp(a, negB, 1.0f); // d < 0: gives -to, the same rotation as b
    EXPECT_NEAR(r.y, b.y, 1e-6f);
    EXPECT_NEAR(r.w, b.w, 1e-6f);

    // Equal ends have dot product 1 and no angle between them; the usual weights divide by the
    // sine of that angle, which would be 0.
    r.slerp(b, b, 0.3f); // linear branch
    EXPECT_NEAR(r.y, b.y, 1e-6f);
    EXPECT_NEAR(r.w, b.w, 1e-6f);
}

TEST(MathTypes, ClampedTrigonometry)
{
    // Arguments are cut to the range -1000 to 1000 before the library call, so 2000 gives the sine
    // of 1000 and not its own.
    EXPECT_EQ(clampedSin(2000.0f), std::sin(1000.0f));
    EXPECT_EQ(clampedCos(-2000.0f), std::cos(-1000.0f));
    float s, c;
    sinCosClamped(5000.0f, s, c);
    EXPECT_EQ(s, std::sin(1000.0f));
    EXPECT_EQ(c, std::cos(1000.0f));
    // Arguments outside -1 to 1, as rounding can produce, are cut to the nearer end instead of
    // giving NaN: 2 counts as 1 and gives 0, -3 counts as -1 and gives pi.
    EXPECT_EQ(safeAcos(2.0f), 0.0f);
    EXPECT_FLOAT_EQ(safeAcos(-3.0f), 3.14159274f);
}

// The sprites' sines and cosines against the double functions: close to a float's rounding
// everywhere, near the quarter turns too (where the reduction by pi/2 loses the most), and a
// lane's result the same whatever the other lanes hold.
TEST(MathTypes, SinCos4Within1000MatchesTheLibraryFunctionsInEveryLane)
{
    std::vector<float> angles = {0.0f, -0.0f, 1e-20f, -1e-7f, 1e-4f, 0.5f, 0.78539819f, 1.5707964f,
                                 -1.5707964f, 3.1415927f, -3.1415927f, 4.712389f, 6.2831855f, 999.99f,
                                 1000.0f, -1000.0f};
    // 636 quarter turns are about 999.03 and 637 would exceed 1000, so these are the multiples of
    // pi/2 inside the range. The floats on both sides of each are added because the nearly zero
    // results there show reduction errors best.
    for (int k = -636; k <= 636; ++k)
    {
        const float quarter = float(k * 1.5707963267948966);
        angles.insert(angles.end(), {quarter, std::nextafter(quarter, 2000.0f), std::nextafter(quarter, -2000.0f)});
    }
    for (int i = -1000000; i <= 1000000; ++i)
        angles.push_back(float(i) * 0.001f);
    // The loop below reads four angles at a time, so the count has to be a multiple of 4 or the
    // last group would run past the end.
    while (angles.size() % 4 != 0)
        angles.push_back(0.0f);
    double worst = 0.0;
    for (std::size_t i = 0; i < angles.size(); i += 4)
    {
        const float four[4] = {angles[i], angles[i + 1], angles[i + 2], angles[i + 3]};
        float sines[4], cosines[4];
        sinCos4Within1000(four, sines, cosines);
        for (int lane = 0; lane < 4; ++lane)
        {
            // Widening the float is exact, so the reference is the sine of the very value passed
            // in, not of the decimal it came from.
            const double a = double(four[lane]);
            worst = std::max({worst, std::fabs(double(sines[lane]) - std::sin(a)),
                              std::fabs(double(cosines[lane]) - std::cos(a))});
            // The same angle alone in the first lane, beside zeros.
            const float alone[4] = {four[lane], 0.0f, 0.0f, 0.0f};
            float sine[4], cosine[4];
            sinCos4Within1000(alone, sine, cosine);
            // ASSERT rather than EXPECT: with about two million angles, a broken lane would
            // otherwise flood the output.
            ASSERT_EQ(sine[0], sines[lane]) << four[lane];
            ASSERT_EQ(cosine[0], cosines[lane]) << four[lane];
        }
    }
    EXPECT_LT(worst, 1.2e-7) << "a float's last place near 1 is 6e-8 below it, 1.2e-7 above";
    const float zeros[4] = {0.0f, -0.0f, 0.0f, 0.0f};
    float sines[4], cosines[4];
    sinCos4Within1000(zeros, sines, cosines);
    EXPECT_EQ(sines[0], 0.0f);
    EXPECT_EQ(cosines[1], 1.0f);
}

TEST(MathTypes, TextForms)
{
    // The parser takes whatever character stands between the numbers as the separator; slash,
    // comma, semicolon and colon are all used below. Blanks before a number or a separator are
    // skipped.
    Vec3 v;
    ASSERT_TRUE(fromString("1/2/3", v));
    EXPECT_EQ(v, Vec3(1, 2, 3));
    ASSERT_TRUE(fromString("1,2,3", v));
    EXPECT_EQ(v, Vec3(1, 2, 3));
    ASSERT_TRUE(fromString(" -1.5 / 2e1 / 0.25", v));
    EXPECT_EQ(v, Vec3(-1.5f, 20, 0.25f));
    // A failed parse must leave the target untouched, so callers can preset a default. The three
    // failing texts share this one vector to prove it.
    Vec3 keep(7, 8, 9);
    EXPECT_FALSE(fromString("1 2 3", keep)); // the blank is skipped: '2' becomes the separator
    EXPECT_FALSE(fromString("1/2", keep));
    EXPECT_FALSE(fromString("abc", keep));
    EXPECT_EQ(keep, Vec3(7, 8, 9));

    EXPECT_EQ(toString(Vec3(1, 2, 3)), "1/2/3");
    EXPECT_EQ(toString(Vec3(0.5f, -2.25f, 1e-5f)), "0.5/-2.25/1e-05");
    EXPECT_EQ(toString(Vec2(1, 2)), "1/2");
    EXPECT_EQ(toString(Vec4(1, 2, 3, 4)), "1/2/3/4");

    Vec4 w;
    ASSERT_TRUE(fromString("1;2;3;4", w));
    EXPECT_EQ(w, Vec4(1, 2, 3, 4));
    Pos2 p;
    ASSERT_TRUE(fromString("5:6", p));
    EXPECT_EQ(p, Vec2(5, 6));
    Pos3 p3;
    ASSERT_TRUE(fromString("5/6/7", p3));
    EXPECT_EQ(toString(p3), "5/6/7");

    // Extraction takes three numbers from the middle of a longer text; what follows them must not
    // make it fail.
    std::istringstream is("4/5/6 rest");
    Vec3 s;
    is >> s;
    EXPECT_EQ(s, Vec3(4, 5, 6));
    std::ostringstream os;
    os << Vec3(1, 2, 3);
    EXPECT_EQ(os.str(), "1/2/3");
}

TEST(MathTypes, TextFormsIgnoreTheGlobalLocale)
{
    std::locale old;
    try
    {
        // German writes a decimal comma, which would break "1.5" in code that follows the global
        // locale. The constructor throws if the locale is missing, before anything global has
        // changed.
        std::locale::global(std::locale("de_DE.UTF-8"));
    }
    catch (const std::exception&)
    {
        GTEST_SKIP() << "no German locale installed";
    }
    Vec3 v;
    bool ok = fromString("1.5/2/3", v);
    std::string text = toString(Vec3(1.5f, 2, 3));
    // The old locale is restored before the first expectation, so neither the failure output nor
    // later tests run under the German one.
    std::locale::global(old);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v, Vec3(1.5f, 2, 3));
    EXPECT_EQ(text, "1.5/2/3");
}

// The layouts are plain floats: checked when this file compiles.
static_assert(sizeof(Vec2) == 8 && sizeof(Pos2) == 8);
static_assert(sizeof(Vec3) == 12 && sizeof(Pos3) == 12);
static_assert(sizeof(Vec4) == 16 && sizeof(Quat) == 16);
// Four rows of 16 bytes, with nothing between or behind them.
static_assert(sizeof(Mat4) == 64);
