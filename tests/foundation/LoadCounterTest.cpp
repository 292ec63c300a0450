/*
 * Checks the progress counter for loading: the percentage it derives from bytes read, the
 * finishing redraws and the counts that come from file access. All tests share the one LoadCounter
 * instance, so the fixture resets it before and after each of them. Asking for the percentage can
 * itself change the counter, so the number and order of getPercent() calls matter here.
 */
#include "foundation/LoadCounter.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;

namespace
{
int redraws = 0;

class LoadCounterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadCounter::reset();
        LoadCounter::setFinishPause(0);
        redraws = 0;
    }
    void TearDown() override
    {
        // A test that does not reach finish() with its callback set would otherwise leave it in
        // the shared instance.
        LoadCounter::instance().redrawCallback = nullptr;
        LoadCounter::setFinishPause(100);
        LoadCounter::reset();
    }
    LoadCounter& c = LoadCounter::instance();
};

TEST_F(LoadCounterTest, PercentAgainstExpectedBytes)
{
    // More than 95 percent counts as full: 950 of 1000 bytes give 95, but 951 give 100. When more
    // bytes arrive than expected, getPercent() raises the expectation to match, here from 1000 to
    // 1200.
    struct Case
    {
        u32 bytes;
        f32 percent;
        u32 expectedAfter;
    } cases[] = {{0, 0.0f, 1000},     {500, 50.0f, 1000},   {950, 95.0f, 1000},
                 {951, 100.0f, 1000}, {1000, 100.0f, 1000}, {1200, 100.0f, 1200}};
    for (const auto& k : cases)
    {
        c.expectedBytes = 1000;
        c.byteCount = k.bytes;
        EXPECT_FLOAT_EQ(LoadCounter::getPercent(), k.percent) << k.bytes;
        EXPECT_EQ(c.expectedBytes, k.expectedAfter) << k.bytes;
    }
}

TEST_F(LoadCounterTest, CreepsWithoutExpectedBytes)
{
    // Without an expected size each call adds 4, so the 25th reaches 100 and the next starts again
    // at 0.
    for (int i = 1; i <= 25; ++i)
        EXPECT_FLOAT_EQ(LoadCounter::getPercent(), 4.0f * f32(i));
    EXPECT_FLOAT_EQ(LoadCounter::getPercent(), 0.0f);
    EXPECT_FLOAT_EQ(LoadCounter::getPercent(), 4.0f);
    LoadCounter::reset();
    EXPECT_FLOAT_EQ(LoadCounter::getPercent(), 4.0f);
}

TEST_F(LoadCounterTest, FinishWithoutCallbackChangesNothing)
{
    c.expectedBytes = 1000;
    c.byteCount = 500;
    LoadCounter::finish();
    EXPECT_FALSE(LoadCounter::isFinished());
    EXPECT_FLOAT_EQ(LoadCounter::getPercent(), 50.0f);
}

TEST_F(LoadCounterTest, FinishRedrawsFiveTimesAndStaysFullUntilReset)
{
    c.expectedBytes = 1000;
    c.byteCount = 300;
    c.redrawCallback = [] { ++redraws; };
    LoadCounter::finish();
    EXPECT_EQ(redraws, 5);
    EXPECT_EQ(c.redrawCallback, nullptr);
    // The bytes really read become the expectation, 300 in place of 1000.
    EXPECT_EQ(c.expectedBytes, 300u);
    // Now 0 of 300 bytes are read, yet the answer is 100: after finish() the count no longer
    // matters until reset().
    c.byteCount = 0;
    EXPECT_FLOAT_EQ(LoadCounter::getPercent(), 100.0f);
    LoadCounter::reset();
    EXPECT_EQ(c.expectedBytes, 0u);
    EXPECT_FLOAT_EQ(LoadCounter::getPercent(), 4.0f);
}

TEST_F(LoadCounterTest, FileLayerFeedsCountsAndNames)
{
    // No redraw callback is set yet, and without one the name is not taken over.
    LoadCounter::setCurrentFile("ignored.con");
    EXPECT_NE(c.currentFile, "ignored.con");
    c.redrawCallback = [] { ++redraws; };
    LoadCounter::setCurrentFile("Levels/Init.con");
    EXPECT_EQ(c.currentFile, "Levels/Init.con");
    LoadCounter::addBytesRead(10);
    LoadCounter::addBytesRead(5);
    LoadCounter::addOpen();
    LoadCounter::addExistenceCheck();
    EXPECT_EQ(c.byteCount, 15u);
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(c.openCount, 1u);
    EXPECT_EQ(c.existenceCheckCount, 1u);
    LoadCounter::reset();
    EXPECT_EQ(c.byteCount, 0u);
    EXPECT_EQ(c.openCount, 0u);
    EXPECT_EQ(c.currentFile, "Levels/Init.con") << "reset keeps the name";
}
} // namespace
