#include "platform/win32/PerformanceCounter.h"

#include <cerrno>
#include <ctime>

namespace platform::win32
{
std::int64_t queryPerformanceCounter()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * PerformanceFrequency + ts.tv_nsec / 100;
}

std::int64_t queryPerformanceFrequency()
{
    return PerformanceFrequency;
}

std::uint32_t getTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint32_t(std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u);
}

void sleepUntilCounter(std::int64_t counter)
{
    if (counter <= 0) return;
    timespec deadline{};
    deadline.tv_sec = time_t(counter / PerformanceFrequency);
    deadline.tv_nsec = long(counter % PerformanceFrequency) * 100;
    // A signal ends the sleep early; the deadline stays the same.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
}
} // namespace platform::win32
