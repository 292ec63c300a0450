/*
 * Checks the shared time base and the per-object timer. Both follow real time, so the tests sleep
 * briefly and compare with bounds. initTime moves the zero point that getTime measures from, and
 * each HiResTimer reading adds the ticks since the last one to a running total.
 */
#include "foundation/Timer.h"

#include "platform/win32/PerformanceCounter.h"
#include "platform/win32/Thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace vesk::tyr3;

TEST(TimeBase, StartsNearZeroAndNeverGoesBack)
{
    initTime();
    double t0 = getTime();
    EXPECT_GE(t0, 0.0);
    EXPECT_LT(t0, 0.5);
    double prev = t0;
    for (int i = 0; i < 1000; ++i)
    {
        double t = getTime();
        ASSERT_GE(t, prev);
        prev = t;
    }
    platform::win32::Sleep(20);
    // 20 ms were slept; the bound leaves 1 ms of slack.
    EXPECT_GE(getTime(), t0 + 0.019);
}

TEST(TimeBase, InitTimeRestarts)
{
    initTime();
    platform::win32::Sleep(30);
    double before = getTime();
    initTime();
    EXPECT_LT(getTime(), before);
}

TEST(TimeBase, ReadableFromOtherThreads)
{
    initTime();
    double seen = -1.0;
    std::thread t([&] { seen = getTime(); });
    // Joining first makes the write to seen visible here, and -1 would show that the thread never
    // stored a time.
    t.join();
    EXPECT_GE(seen, 0.0);
    EXPECT_LT(seen, 5.0);
}

TEST(HiResTimer, ConstructionTakesOneReading)
{
    auto t = std::make_unique<HiResTimer>();
    EXPECT_EQ(HiResTimer::getFrequency(), platform::win32::PerformanceFrequency);
    EXPECT_EQ(t->getSecondsPerTick(), 1.0 / 10000000.0);
    EXPECT_GE(t->getDeltaSeconds(), 0.0);
    EXPECT_EQ(t->getTotalSeconds(), t->getDeltaSeconds());
}

TEST(HiResTimer, TotalIsTheSumOfTheDeltas)
{
    HiResTimer t;
    // Construction already counted one delta, so the sum must start from it or it would fall short
    // of the total.
    i64 sumTicks = t.getTotalTicks(); // the construction's delta
    for (int i = 0; i < 5; ++i)
    {
        i64 before = t.getLastCount();
        platform::win32::Sleep(2);
        t.update();
        i64 delta = t.getLastCount() - before;
        EXPECT_GT(delta, 0);
        // Ticks of 100 ns: ten million to the second.
        EXPECT_NEAR(t.getDeltaSeconds(), double(delta) / 1e7, 1e-12);
        sumTicks += delta;
    }
    EXPECT_EQ(t.getTotalTicks(), sumTicks);
    EXPECT_NEAR(t.getTotalSeconds(), double(sumTicks) / 1e7, 1e-9);
    EXPECT_GE(t.getTotalSeconds(), 0.01);
}

TEST(HiResTimer, CounterReadsTheTenMegahertzClock)
{
    i64 a = HiResTimer::readCounter();
    i64 b = platform::win32::queryPerformanceCounter();
    EXPECT_LE(a, b);
    // Both read the same clock, so the readings must lie less than one second of ticks apart.
    EXPECT_LT(b - a, 10000000);
}
