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
