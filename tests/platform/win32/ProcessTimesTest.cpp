#include "platform/win32/ProcessTimes.h"
#include "platform/win32/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform::win32;

namespace
{
TEST(ProcessTimes, StatLinesGiveUserAndKernelTime)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::uint64_t user, kernel;
    };
    // utime and stime are fields 14 and 15; the command name may hold spaces and ')'.
    const Case cases[] = {
        {"123 (kv) S 1 2 3 4 5 6 7 8 9 10 250 30 0 0 20 0 1 0", true, 25'000'000, 3'000'000},
        {"9 (a b) c)) R 1 2 3 4 5 6 7 8 9 10 1 2 3", true, 100'000, 200'000},
        {"9 (short) S 1 2 3", false, 0, 0},
        {"9 (bad) S 1 2 3 4 5 6 7 8 9 10 x 2", false, 0, 0},
        {"no parenthesis at all", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        CpuTimes t;
        EXPECT_EQ(parseThreadStat(c.text, 100, t), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(t.user, c.user) << c.text;
        EXPECT_EQ(t.kernel, c.kernel) << c.text;
    }
    CpuTimes t;
    EXPECT_FALSE(parseThreadStat(cases[0].text, 0, t));
}

TEST(ProcessTimes, ThisProcessAndItsThreadsAreReadable)
{
    CpuTimes before, after;
    ASSERT_TRUE(getProcessTimes(before));
    ASSERT_TRUE(getThreadTimes(getCurrentThreadHandle(), before));
    volatile double sink = 0;
    for (int i = 0; i < 2'000'000; ++i)
        sink = sink + i * 0.5;
    ASSERT_TRUE(getThreadTimes(getCurrentThreadHandle(), after));
    EXPECT_GE(after.user + after.kernel, before.user + before.kernel);
    EXPECT_EQ(getCurrentThreadHandle(), ThreadHandle(getCurrentThreadId()));
    EXPECT_TRUE(isThreadActive(getCurrentThreadHandle()));
}

// The calling thread's CPU clock resolves work far shorter than a scheduler tick (4 ms): each
// reading moves by more than nothing and by no more than the real time the work took (the
// booked times of getThreadTimes mostly read no change, now and then a whole tick).
TEST(ProcessTimes, TheCallingThreadsCpuClockResolvesWorkShorterThanATick)
{
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 20; ++i)
    {
        std::uint64_t before = 0, after = 0;
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(getCurrentThreadCpuTime(before));
        while (Clock::now() - start < std::chrono::microseconds(100))
        {
        }
        ASSERT_TRUE(getCurrentThreadCpuTime(after));
        const auto real = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        EXPECT_GT(after, before) << "try " << i;
        // 100 ns units; 10 us more for the two clocks' rates and roundings.
        EXPECT_LE(after - before, std::uint64_t(real) / 100 + 100) << "try " << i;
    }
}

// The bounding clock's interval around a piece of work, busy or asleep, is never shorter than
// what the thread's CPU clock moves in it (one 100 ns unit for the two roundings).
TEST(ProcessTimes, TheBoundingClockMovesAtLeastAsMuchAsTheThreadsCpuClock)
{
    for (int i = 0; i < 20; ++i)
    {
        std::uint64_t b0 = 0, c0 = 0, c1 = 0, b1 = 0;
        ASSERT_TRUE(readCpuBoundingClock(b0));
        ASSERT_TRUE(getCurrentThreadCpuTime(c0));
        if (i % 4 == 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
        {
            volatile double sink = 0;
            for (int k = 0; k < 20'000 * (i + 1); ++k)
                sink = sink + k * 0.5;
        }
        ASSERT_TRUE(getCurrentThreadCpuTime(c1));
        ASSERT_TRUE(readCpuBoundingClock(b1));
        EXPECT_GE(b1 - b0 + 1, c1 - c0) << "try " << i;
    }
}

TEST(ProcessTimes, AnotherThreadIsActiveUntilItEnds)
{
    std::atomic<ThreadHandle> handle{0};
    std::atomic<bool> release{false};
    std::thread worker(
        [&]
        {
            handle = getCurrentThreadHandle();
            while (!release)
                std::this_thread::yield();
        });
    while (handle == 0)
        std::this_thread::yield();
    CpuTimes t;
    EXPECT_TRUE(getThreadTimes(handle, t));
    EXPECT_TRUE(isThreadActive(handle));
    release = true;
    worker.join();
    // The kernel lets join return before it takes the ended thread's entry away: a moment later
    // it is gone.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((isThreadActive(handle) || getThreadTimes(handle, t)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(isThreadActive(handle));
    EXPECT_FALSE(getThreadTimes(handle, t));
    EXPECT_FALSE(isThreadActive(0));
}
} // namespace
