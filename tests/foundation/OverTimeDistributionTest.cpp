/*
 * Checks a curve of samples 0 to 100 that is shaped by keys. Setting a key redraws the lines to
 * its neighbours, while setting a sample changes that one alone. Reading at a fraction blends two
 * samples.
 */
#include "foundation/OverTimeDistribution.h"

#include <gtest/gtest.h>

using vesk::tyr3::OverTimeDistribution;

namespace
{
TEST(OverTimeDistributionTest, KeyPointsAreJoinedByLinesAndTheLastOneHoldsToTheEnd)
{
    OverTimeDistribution curve(2.0f);
    curve.setKey(40, 6.0f);
    // Sample 0 (the base value) opens the first segment.
    EXPECT_FLOAT_EQ(curve.samples[0], 2.0f);
    // A quarter of the way to key 40: 2 + (6 - 2) * 10 / 40 = 3.
    EXPECT_FLOAT_EQ(curve.samples[10], 3.0f);
    EXPECT_FLOAT_EQ(curve.samples[40], 6.0f);
    EXPECT_FLOAT_EQ(curve.samples[100], 6.0f);
    curve.setKey(60, 0.0f);
    EXPECT_FLOAT_EQ(curve.samples[50], 3.0f);
    EXPECT_FLOAT_EQ(curve.samples[80], 0.0f);
    curve.setKey(100, 4.0f);
    // The new key ends the hold after 60, so sample 80 lies halfway from 0 to 4.
    EXPECT_FLOAT_EQ(curve.samples[80], 2.0f);
    EXPECT_TRUE(curve.isKey(40));
    EXPECT_FALSE(curve.isKey(41));
}

TEST(OverTimeDistributionTest, ReadingInterpolatesAndHoldsTheEnds)
{
    OverTimeDistribution curve(0.0f);
    curve.setKey(100, 100.0f);
    const struct
    {
        float at;
        float value;
    } cases[] = {{0.0f, 0.0f},     {12.5f, 12.5f},   {99.5f, 99.5f},
                 {100.0f, 100.0f}, {140.0f, 100.0f}, {-3.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(curve.at(c.at), c.value) << c.at;
}

TEST(OverTimeDistributionTest, SamplesSetAloneLeaveTheOthers)
{
    OverTimeDistribution curve(1.0f);
    curve.setSample(50, 9.0f);
    EXPECT_FLOAT_EQ(curve.samples[49], 1.0f);
    EXPECT_FLOAT_EQ(curve.samples[50], 9.0f);
    curve.setKey(101, 5.0f); // beyond the last sample: ignored
    EXPECT_FLOAT_EQ(curve.samples[100], 1.0f);
}
} // namespace
