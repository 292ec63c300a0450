/*
 * Checks evaluation, arithmetic and root finding on polynoms whose coefficients run from the
 * constant term upwards. The root tests mostly go through rootsOf, which starts from an empty
 * vector because findRoots appends to the one it is given. Its return value tells whether the
 * degree was handled, not whether a root exists.
 */
#include "foundation/Polynom.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using testsupport::LogCapture;

namespace
{
std::vector<float> rootsOf(const Polynom& p)
{
    std::vector<float> r;
    p.findRoots(r);
    return r;
}
} // namespace

TEST(Polynom, Evaluate)
{
    EXPECT_EQ(Polynom{}.evaluate(3.0f), 3.0f);
    EXPECT_EQ(Polynom{4}.evaluate(-17.0f), 4.0f);
    // 2 - 3 * 5 + 5 * 5 = 12.
    EXPECT_EQ((Polynom{2, -3, 1}.evaluate(5.0f)), 12.0f);
}

TEST(Polynom, Arithmetic)
{
    Polynom a{1, 2};
    Polynom b{3, 0, 1};
    Polynom c = a;
    c *= b;
    // (1 + 2x)(3 + x^2) = 3 + 6x + x^2 + 2x^3.
    EXPECT_EQ(c.coefficients, (std::vector<float>{3, 6, 1, 2}));
    EXPECT_EQ(a.coefficients, (std::vector<float>{1, 2})); // copies are deep
    EXPECT_EQ((a * 2.0f).coefficients, (std::vector<float>{2, 4}));
    EXPECT_EQ((a + b).coefficients, (std::vector<float>{4, 2, 1}));
    EXPECT_EQ(b.derivative().coefficients, (std::vector<float>{0, 2}));
    EXPECT_EQ(Polynom{7}.derivative().coefficients, (std::vector<float>{0}));
}

TEST(Polynom, LinearAndQuadraticRoots)
{
    EXPECT_EQ(rootsOf({-6, 1}), (std::vector<float>{6}));
    EXPECT_EQ(rootsOf({2, -3, 1}), (std::vector<float>{1, 2}));
    // (x + 1)^2 touches zero once, so the double root is reported once.
    EXPECT_EQ(rootsOf({1, 2, 1}), (std::vector<float>{-1}));
    EXPECT_TRUE(rootsOf({1, 0, 1}).empty());
    EXPECT_TRUE(rootsOf({5, 0, 0, 0}).empty());
    EXPECT_TRUE(rootsOf({}).empty());
    EXPECT_TRUE(rootsOf({0, 0}).empty());
    // The trailing zero is ignored, which leaves 2x^2 with its double root at 0.
    auto r = rootsOf({0, 0, 2, 0});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], 0.0f);
}

TEST(Polynom, RootsAreAppended)
{
    std::vector<float> r{42.0f};
    Polynom{-6, 1}.findRoots(r);
    EXPECT_EQ(r, (std::vector<float>{42, 6}));
}

TEST(Polynom, CubicThreeRoots)
{
    // (x - 1)(x - 2)(x - 3). The cubic's roots come largest first here, unlike the ascending pair
    // of the quadratic above.
    auto r = rootsOf({-6, 11, -6, 1});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[0], 3.0f, 1e-3f);
    EXPECT_NEAR(r[1], 2.0f, 1e-3f);
    EXPECT_NEAR(r[2], 1.0f, 1e-3f);
}

TEST(Polynom, CubicOneRoot)
{
    auto r = rootsOf({-1, 0, 0, 1});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0], 1.0f, 1e-5f);
    r = rootsOf({8, 0, 0, 1}); // x^3 + 8: -2
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0], -2.0f, 1e-5f);
    r = rootsOf({-2, 1, 0, 1, 0}); // a trailing zero keeps degree 3
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(Polynom({-2, 1, 0, 1}).evaluate(r[0]), 0.0f, 1e-4f);
}

TEST(Polynom, AboveDegreeThreeGivesNoRootsAndLogs)
{
    LogCapture log;
    std::vector<float> r;
    EXPECT_FALSE((Polynom{1, 0, 0, 0, 1}.findRoots(r)));
    EXPECT_TRUE(r.empty());
    EXPECT_TRUE(log.contains("Polynom::findRoots() unhandled polynom degree"));
    // What remains is the constant 1: no root, yet the call succeeds.
    EXPECT_TRUE((Polynom{1, 0, 0, 0, 0}.findRoots(r))); // trailing zeros lower the degree
}
