// The performance counter: ticks of 100 ns (10 MHz) from the monotonic clock.
#pragma once

#include <cstdint>

namespace platform::win32
{
constexpr std::int64_t PerformanceFrequency = 10'000'000;

// Current counter value; never goes backwards.
std::int64_t queryPerformanceCounter();
// Always PerformanceFrequency.
std::int64_t queryPerformanceFrequency();
} // namespace platform::win32
