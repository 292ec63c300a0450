#include "foundation/BAPRandomizedParam.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using namespace vesk::tyr3;

namespace
{
struct Terrain : BAPTerrainQuery
{
    float water = 0.0f, ground = 0.0f;
    mutable std::vector<std::string> calls;
    float getWaterLevel(float, float) const override
    {
        calls.push_back("water");
        return water;
    }
    float getTerrainHeight(float, float) const override
    {
        calls.push_back("terrain");
        return ground;
    }
};

const float where[3] = {10.0f, 5.0f, 20.0f};

BAPRandomizedParam makeParam(i32 def = 1, i32 high = 3, float base = 2.0f, i32 low = 2, float limit = 0.0f,
                             float interval = 5.0f)
{
    RandomGenerator g;
    return BAPRandomizedParam(def, high, base, low, limit, interval, g);
}
} // namespace

TEST(BAPRandomizedParam, FirstMoveToBaseFromTheStartSeed)
{
    globalRandomGenerator.setState(RandomGenerator::StartSeed);
    float f = drawMoveToThresholdFactor();
    BAPRandomizedParam p(1, 3, f, 2, 0.0f, 10.0f);
    // Worked by hand from the first two states after the start seed, 860127133 and
    // 1317664762: unit integers (state >> 7 | 1) + 1 = 6719744 and 10294256; the factor is
    // 1 + 6719744 x 14 / 2^24 = 6.6073914 (exact in a float), the threshold
    // (1 + 10294256 x 5 / 2^24) x 6.6073914 = 26.878388, rounded to the float 26.878387.
    EXPECT_EQ(f, 6.6073914f);
    EXPECT_EQ(p.getThreshold(), 26.878387f);
    EXPECT_EQ(globalRandomGenerator.getState(), 1317664762);
    EXPECT_EQ(p.getState(), 1);
    EXPECT_EQ(p.getLastTime(), -FLT_MAX);
}

TEST(BAPRandomizedParam, ConstructorClampsTheLimitSetterDoesNot)
{
    EXPECT_EQ(makeParam(1, 3, 2, 2, 2.5f).getLimit(), 1.0f);
    EXPECT_EQ(makeParam(1, 3, 2, 2, -7.0f).getLimit(), -1.0f);
    EXPECT_EQ(makeParam(1, 3, 2, 2, 0.25f).getLimit(), 0.25f);
    EXPECT_TRUE(std::isnan(makeParam(1, 3, 2, 2, NAN).getLimit()));
    auto p = makeParam();
    p.setLimit(2.5f);
    EXPECT_EQ(p.getLimit(), 2.5f);
    p.setThreshold(4.0f);
    EXPECT_EQ(p.getThreshold(), 4.0f);
}

TEST(BAPRandomizedParam, ThresholdFactorInRange)
{
    RandomGenerator g(12345);
    for (int i = 0; i < 1000; ++i)
    {
        BAPRandomizedParam p(1, 3, 1.0f, 2, 0, 1, g);
        ASSERT_GT(p.getThreshold(), 1.0f);
        ASSERT_LE(p.getThreshold(), 6.0f);
    }
}

TEST(BAPRandomizedParam, ChoiceAndBoundaries)
{
    Terrain dry;
    auto p = makeParam(1, 3, 2.0f, 2, 0.5f, 1.0f);
    float t = p.getThreshold();
    EXPECT_EQ(p.update(t, 0.0f, 0.0f, where, &dry), 2);        // equal value: not high; level below limit
    EXPECT_EQ(p.update(t + 1.0f, 0.0f, 1.0f, where, &dry), 3); // high
    EXPECT_EQ(p.update(0.0f, 0.5f, 2.0f, where, &dry), 1);     // level equal to limit: default
    EXPECT_EQ(p.update(0.0f, NAN, 3.0f, where, &dry), 1);      // NaN level: default
    EXPECT_EQ(dry.calls, (std::vector<std::string>{"water", "terrain", "water", "terrain", "water", "terrain",
                                                   "water", "terrain"}));
}

TEST(BAPRandomizedParam, IntervalThrottles)
{
    Terrain dry;
    auto p = makeParam(1, 3, 2.0f, 2, 0.0f, 5.0f);
    float high = p.getThreshold() + 1.0f;
    EXPECT_EQ(p.update(high, 0.0f, 1000.0f, where, &dry), 3);  // the first call always evaluates
    EXPECT_EQ(p.update(0.0f, 1.0f, 1004.99f, where, &dry), 3); // just below the interval
    EXPECT_EQ(dry.calls.size(), 2u);                           // no water check while throttled
    EXPECT_EQ(p.update(0.0f, 1.0f, 1005.0f, where, &dry), 1);  // equal to the interval
}

TEST(BAPRandomizedParam, SameNowEvaluatesOnce)
{
    Terrain dry;
    auto p = makeParam();
    float high = p.getThreshold() + 1.0f;
    EXPECT_EQ(p.update(0.0f, 1.0f, 0.0f, where, &dry), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.update(high, -1.0f, 0.0f, where, &dry), 1);
}

TEST(BAPRandomizedParam, WaterOverrides)
{
    auto lying = [](float water, float ground)
    {
        Terrain t;
        t.water = water;
        t.ground = ground;
        auto p = makeParam(3, 3, 2.0f, 3, 0.0f, 1.0f);
        return p.update(0.0f, 1.0f, 0.0f, where, &t);
    };
    EXPECT_EQ(lying(10.2f, 10.0f), 2); // shallow water: crouch instead of lying
    EXPECT_EQ(lying(10.0f, 10.0f), 3); // dry
    EXPECT_EQ(lying(9.0f, 10.0f), 3);  // below ground
    EXPECT_EQ(lying(0.4f, 0.0f), 2);   // exactly 0.4: not forced to stand
    EXPECT_EQ(lying(0.5f, 0.0f), 1);   // deep: stand

    Terrain shallow;
    shallow.water = 0.1f;
    auto crouch = makeParam(2, 2, 2.0f, 2, 0.0f, 1.0f);
    EXPECT_EQ(crouch.update(0.0f, 1.0f, 0.0f, where, &shallow), 2);

    // High state 3 in 0.1 of water gives 2; in 0.5 gives 1.
    auto p = makeParam(1, 3, 2.0f, 2, 0.0f, 1.0f);
    float high = p.getThreshold() + 1.0f;
    EXPECT_EQ(p.update(high, 0.0f, 0.0f, where, &shallow), 2);
    Terrain deep;
    deep.water = 0.5f;
    EXPECT_EQ(p.update(high, 0.0f, 1.0f, where, &deep), 1);
    EXPECT_EQ(p.getState(), 1);
    // Without a terrain query the ground counts as dry.
    EXPECT_EQ(p.update(high, 0.0f, 2.0f, where, nullptr), 3);
}

TEST(BAPRandomizedParam, ConstructionStepsTheGeneratorOnce)
{
    RandomGenerator g;
    BAPRandomizedParam p(1, 1, 1.0f, 1, 0, 0, g);
    // One step of the generator: the start seed x 630360016 mod (2^31 - 1).
    EXPECT_EQ(g.getState(), i32((i64(RandomGenerator::StartSeed) * 630360016) % 2147483647));
}
