#include "platform/win32/Thread.h"
#include "platform/win32/PerformanceCounter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform::win32;

TEST(Thread, IdIsStableAndDiffersBetweenThreads)
{
    std::uint32_t mine = getCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(getCurrentThreadId(), mine);
    std::uint32_t other = 0;
    std::thread t([&] { other = getCurrentThreadId(); });
    t.join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(Thread, SleepWaitsAtLeastTheTime)
{
    std::int64_t start = queryPerformanceCounter();
    Sleep(20);
    std::int64_t elapsed = queryPerformanceCounter() - start;
    EXPECT_GE(elapsed, 20 * PerformanceFrequency / 1000);
    Sleep(0); // yields, returns
}
