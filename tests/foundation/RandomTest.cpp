/*
 * Pins the random generators to exact values. The congruential generator is compared with a direct
 * 64-bit formula, and its draws are checked exactly from the start seed and by their statistics
 * over many samples. Uniform and exponential draws take one step of a generator's own state, while
 * the normal draw leaves a spare value shared between generators, so tests that use it clear the
 * spare first. The second generator, reached through crtSrand and crtRand, has one state for all
 * threads, and seeding it restarts its sequence.
 */
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using namespace vesk::tyr3;

namespace
{
// Reference for RandomGenerator::step, with the product formed in 64 bits. The largest state gives
// 2147483646 * 630360016, about 1.35e18, which fits in an i64 but would overflow an i32.
i32 directStep(i32 s)
{
    return i32((i64(s) * 630360016) % 2147483647);
}
} // namespace

TEST(RandomGenerator, SequenceFromTheStartSeed)
{
    RandomGenerator g;
    EXPECT_EQ(g.getState(), 1973272912);
    EXPECT_EQ(g.next(), 860127133);
    EXPECT_EQ(g.next(), 1317664762);
    EXPECT_EQ(g.next(), 931142530);
    EXPECT_EQ(g.getState(), 931142530);
}

TEST(RandomGenerator, StepEdgesAndDirectFormula)
{
    EXPECT_EQ(RandomGenerator::step(1), 630360016);
    // The largest state is -1 modulo 2147483647, so its step is 2147483647 - 630360016 =
    // 1517123631.
    EXPECT_EQ(RandomGenerator::step(2147483646), 1517123631);
    // States whose split sum passes 2^31 in the first or second multiplication.
    for (i32 s : {1, 2, 3, 65535, 65536, 1 << 30, 2147483646, 2147483645, 2147418112, 2147450879, 1234567891,
                  0x7FFF0000, 0x7FFFFFFE})
        EXPECT_EQ(RandomGenerator::step(s), directStep(s)) << s;
    // Each result feeds the next step, so one wrong value would also change the states tested
    // after it. The lower bound of 1 matters because a state of 0 would stay 0 for ever.
    i32 s = 42;
    for (int i = 0; i < 200000; ++i)
    {
        i32 n = RandomGenerator::step(s);
        ASSERT_EQ(n, directStep(s)) << s;
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 2147483646);
        s = n;
    }
}

TEST(RandomGenerator, FirstUniformDrawOfTheProcess)
{
    RandomGenerator g;
    float v = g.sample(CRD_UNIFORM, 0.0f, 1.0f);
    EXPECT_EQ(RandomGenerator::unitInteger(g.getState()), 6719744);
    EXPECT_EQ(v, 0.400527954f);
}

TEST(RandomGenerator, ConstantAndUnknownKindsDoNotStep)
{
    RandomGenerator g;
    EXPECT_EQ(g.sample(CRD_NONE, 3.5f, 9.0f), 3.5f);
    EXPECT_EQ(g.getState(), RandomGenerator::StartSeed);
    EXPECT_EQ(g.sample(4, 3.5f, 9.0f), 0.0f);
    EXPECT_EQ(g.sample(0xFFFFFFFFu, 3.5f, 9.0f), 0.0f);
    EXPECT_EQ(g.getState(), RandomGenerator::StartSeed);
}

TEST(RandomGenerator, ExponentialUsesTheUnitDraw)
{
    // Worked by hand: the first step from the start seed gives 860127133, whose unit integer
    // is (860127133 >> 7 | 1) + 1 = 6719744; u = 6719744 / 2^24 = 0.40052795 and
    // -2 ln u = 1.8299434.
    RandomGenerator g;
    float v = g.sample(CRD_EXPONENTIAL, 2.0f, 123.0f);
    EXPECT_EQ(g.getState(), 860127133);
    EXPECT_NEAR(v, 1.8299434f, 1e-6f);
}

TEST(RandomGenerator, ExponentialStatistics)
{
    // An exponential distribution of mean m has standard deviation m and no negative values.
    RandomGenerator g(4242);
    double sum = 0, sq = 0;
    float low = 1.0f;
    const int n = 40000;
    for (int i = 0; i < n; ++i)
    {
        float v = g.sample(CRD_EXPONENTIAL, 3.0f, 0.0f);
        low = std::min(low, v);
        sum += v;
        sq += double(v) * v;
    }
    double mean = sum / n, var = sq / n - mean * mean;
    // The unit draw can reach exactly 1, where -3 ln u is 0, but never goes above it, so no sample
    // may be negative.
    EXPECT_GE(low, 0.0f);
    EXPECT_NEAR(mean, 3.0, 0.1);
    EXPECT_NEAR(std::sqrt(var), 3.0, 0.15);
}

TEST(RandomGenerator, UnitDrawRange)
{
    // The smallest unit integer is 2 (state 1: (0 | 1) + 1), the largest 2^24.
    EXPECT_EQ(RandomGenerator::unitDraw(1), std::ldexp(1.0f, -23));
    // 2147483646 >> 7 is 16777215, already odd, and adding 1 gives 2^24, hence exactly 1. Zero
    // can't occur, which keeps the logarithms finite.
    EXPECT_EQ(RandomGenerator::unitDraw(2147483646), 1.0f);
}

TEST(RandomGenerator, NormalCachesItsSpare)
{
    // A spare left by an earlier test would be returned without a step, and the state check below
    // would fail.
    RandomGenerator::clearNormalSpare();
    RandomGenerator g;
    float first = g.sample(CRD_NORMAL, 0.0f, 1.0f);
    i32 afterFirst = g.getState();
    EXPECT_NE(afterFirst, RandomGenerator::StartSeed);

    // Replay the polar method by hand.
    RandomGenerator h;
    float a, b, s;
    int steps = 0;
    do
    {
        // Maps a draw from (0, 1] to (-1, 1]. Points outside the unit circle, or at its centre
        // where log(s) / s has no value, are thrown away and cost two steps each.
        a = 2.0f * RandomGenerator::unitDraw(h.next()) - 1.0f;
        b = 2.0f * RandomGenerator::unitDraw(h.next()) - 1.0f;
        steps += 2;
        s = a * a + b * b;
    } while (!(s > 0.0f && s <= 1.0f));
    float f = std::sqrt(-2.0f * std::log(s) / s);
    EXPECT_GE(steps, 2);
    EXPECT_EQ(h.getState(), afterFirst);
    EXPECT_EQ(first, 0.0f + 1.0f * a * f);

    // The second call steps nothing and scales the spare with its own parameters.
    float second = g.sample(CRD_NORMAL, 10.0f, 2.0f);
    EXPECT_EQ(g.getState(), afterFirst);
    EXPECT_EQ(second, 10.0f + 2.0f * (b * f));
    RandomGenerator::clearNormalSpare();
}

TEST(RandomGenerator, NormalSpareIsSharedBetweenGenerators)
{
    RandomGenerator::clearNormalSpare();
    RandomGenerator g, other(777);
    g.sample(CRD_NORMAL, 0.0f, 1.0f);
    other.sample(CRD_NORMAL, 0.0f, 1.0f);
    EXPECT_EQ(other.getState(), 777); // served from g's spare
    RandomGenerator::clearNormalSpare();
}

TEST(RandomGenerator, NormalStatistics)
{
    RandomGenerator::clearNormalSpare();
    RandomGenerator g(12345);
    double sum = 0, sq = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i)
    {
        double v = g.sample(CRD_NORMAL, 5.0f, 2.0f);
        sum += v;
        sq += v * v;
    }
    double mean = sum / n, var = sq / n - mean * mean;
    EXPECT_NEAR(mean, 5.0, 0.1);
    EXPECT_NEAR(std::sqrt(var), 2.0, 0.1);
    RandomGenerator::clearNormalSpare();
}

TEST(CrtRand, MsvcSequence)
{
    crtSrand(1);
    // The Microsoft C library's rand() from seed 1.
    EXPECT_EQ(crtRand(), 41);
    EXPECT_EQ(crtRand(), 18467);
    EXPECT_EQ(crtRand(), 6334);
    EXPECT_EQ(crtRand(), 26500);
    crtSrand(1);
    EXPECT_EQ(crtRand(), 41);
    for (int i = 0; i < 1000; ++i)
    {
        int r = crtRand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, CrtRandMax);
    }
}

TEST(CrtRand, ThreadsShareOneGenerator)
{
    crtSrand(99);
    std::vector<int> expected;
    for (int i = 0; i < 4000; ++i)
        expected.push_back(crtRand());
    crtSrand(99);
    // Sized before the threads start, so each thread appends to its own vector and none moves the
    // outer one.
    std::vector<std::vector<int>> got(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 1000; ++i)
                    got[t].push_back(crtRand());
            });
    for (auto& t : threads)
        t.join();
    std::vector<int> all;
    for (auto& v : got)
        all.insert(all.end(), v.begin(), v.end());
    // The threads may interleave in a different way each run, so only the sorted values can be
    // compared with the single-threaded sequence.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected); // no draw lost or repeated
}
