#include "platform/win32/PerformanceCounter.h"

#include <ctime>

namespace platform::win32
{
std::int64_t queryPerformanceCounter()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * PerformanceFrequency + ts.tv_nsec / 100;
}

std::int64_t queryPerformanceFrequency() { return PerformanceFrequency; }
} // namespace platform::win32
