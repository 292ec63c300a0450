#include "platform/win32/ProcessTimes.h"

#include "platform/win32/Thread.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace platform::win32
{
namespace
{
constexpr std::uint64_t UnitsPerSecond = 10'000'000;

std::uint64_t toUnits(const timeval& t)
{
    return std::uint64_t(t.tv_sec) * UnitsPerSecond + std::uint64_t(t.tv_usec) * 10;
}

// The whole of a small /proc file; empty when it cannot be read.
std::string readProcFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[512];
    for (;;)
    {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return text;
}

std::string statPath(ThreadHandle thread)
{
    return "/proc/self/task/" + std::to_string(thread) + "/stat";
}

// The state letter after the command name, or 0.
char threadState(std::string_view text)
{
    auto close = text.rfind(')');
    if (close == std::string_view::npos || close + 2 >= text.size()) return 0;
    return text[close + 2];
}
} // namespace

ThreadHandle getCurrentThreadHandle()
{
    return getCurrentThreadId();
}

bool getProcessTimes(CpuTimes& times)
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
    times.kernel = toUnits(usage.ru_stime);
    times.user = toUnits(usage.ru_utime);
    return true;
}

bool getThreadTimes(ThreadHandle thread, CpuTimes& times)
{
    if (thread == 0) return false;
    if (thread == getCurrentThreadHandle())
    {
        rusage usage{};
        if (getrusage(RUSAGE_THREAD, &usage) != 0) return false;
        times.kernel = toUnits(usage.ru_stime);
        times.user = toUnits(usage.ru_utime);
        return true;
    }
    std::string text = readProcFile(statPath(thread));
    if (text.empty()) return false;
    return parseThreadStat(text, sysconf(_SC_CLK_TCK), times);
}

bool getCurrentThreadCpuTime(std::uint64_t& units)
{
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return false;
    units = std::uint64_t(t.tv_sec) * UnitsPerSecond + std::uint64_t(t.tv_nsec) / 100;
    return true;
}

bool readCpuBoundingClock(std::uint64_t& units)
{
    timespec t{};
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &t) != 0) return false;
    units = std::uint64_t(t.tv_sec) * UnitsPerSecond + std::uint64_t(t.tv_nsec) / 100;
    return true;
}

bool isThreadActive(ThreadHandle thread)
{
    if (thread == 0) return false;
    if (thread == getCurrentThreadHandle()) return true;
    char state = threadState(readProcFile(statPath(thread)));
    return state != 0 && state != 'Z' && state != 'X' && state != 'x';
}

bool parseThreadStat(std::string_view text, long ticksPerSecond, CpuTimes& times)
{
    if (ticksPerSecond <= 0) return false;
    auto close = text.rfind(')');
    if (close == std::string_view::npos) return false;
    // Fields after the command name, from the state (field 3) on; utime is field 14.
    std::string_view rest = text.substr(close + 1);
    std::uint64_t values[2] = {};
    int field = 2;
    std::size_t pos = 0;
    while (field < 15)
    {
        while (pos < rest.size() && rest[pos] == ' ')
            ++pos;
        if (pos >= rest.size()) return false;
        std::size_t end = rest.find(' ', pos);
        if (end == std::string_view::npos) end = rest.size();
        ++field;
        if (field >= 14)
        {
            std::string_view token = rest.substr(pos, end - pos);
            auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), values[field - 14]);
            if (ec != std::errc() || p != token.data() + token.size()) return false;
        }
        pos = end;
    }
    const std::uint64_t perTick = UnitsPerSecond / std::uint64_t(ticksPerSecond);
    times.user = values[0] * perTick;
    times.kernel = values[1] * perTick;
    return true;
}
} // namespace platform::win32
