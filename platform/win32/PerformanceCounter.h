// The performance counter: ticks of 100 ns (10 MHz) from the monotonic clock; and the tick
// count: milliseconds of the same clock as a u32 that wraps (compare two by subtraction).
#pragma once

#include <cstdint>

namespace platform::win32
{
constexpr std::int64_t PerformanceFrequency = 10'000'000;

// Current counter value; never goes backwards.
std::int64_t queryPerformanceCounter();
// Always PerformanceFrequency.
std::int64_t queryPerformanceFrequency();
// Milliseconds of the monotonic clock, wrapping after about 49.7 days.
std::uint32_t getTickCount();
// Suspends the calling thread until the counter reaches `counter` (an absolute deadline on
// the monotonic clock, so a late start of the sleep does not push the wake-up back);
// returns at once when it has.
void sleepUntilCounter(std::int64_t counter);
} // namespace platform::win32
