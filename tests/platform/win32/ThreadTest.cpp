#include "platform/win32/Thread.h"
#include "platform/win32/PerformanceCounter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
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

// The raise touches only the calling thread: granted, that thread runs at the top of the
// normal class; refused (no privilege), it keeps its priority. Other threads never change.
TEST(Thread, TimeCriticalPriorityIsTheCallingThreadsOwn)
{
    auto priority = [] { return getpriority(PRIO_PROCESS, id_t(getCurrentThreadId())); };
    const int before = priority();
    bool raised = false;
    int was = 0, after = 0;
    std::thread t(
        [&]
        {
            was = priority();
            raised = setCurrentThreadTimeCritical();
            after = priority();
        });
    t.join();
    EXPECT_EQ(after, raised ? -20 : was);
    EXPECT_EQ(priority(), before);
}
