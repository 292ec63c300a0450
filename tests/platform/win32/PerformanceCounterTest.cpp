/*
 * Checks that the counter and the millisecond tick count read one clock that never runs backwards.
 */
#include "platform/win32/PerformanceCounter.h"

#include <gtest/gtest.h>

using namespace platform::win32;

TEST(PerformanceCounter, RunsAtTenMegahertzAndNeverGoesBack)
{
    EXPECT_EQ(queryPerformanceFrequency(), 10'000'000);
    std::int64_t previous = queryPerformanceCounter();
    for (int i = 0; i < 1000; ++i)
    {
        std::int64_t now = queryPerformanceCounter();
        EXPECT_GE(now, previous);
        previous = now;
    }
}

TEST(PerformanceCounter, TickCountIsTheSameClockInWrappingMilliseconds)
{
    // Read between two counter values: the tick lies between their millisecond values.
    std::int64_t before = queryPerformanceCounter();
    std::uint32_t tick = getTickCount();
    std::int64_t after = queryPerformanceCounter();
    auto ms = [](std::int64_t counter) { return std::uint32_t(std::uint64_t(counter / 10'000)); };
    // At 10 MHz a millisecond is 10,000 counts. Comparing unsigned distances from the first
    // reading keeps the check valid when the 32-bit milliseconds wrap to 0 between readings.
    EXPECT_LE(std::uint32_t(tick - ms(before)), std::uint32_t(ms(after) - ms(before)));
}
