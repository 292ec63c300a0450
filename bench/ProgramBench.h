// Helpers of the benchmarks that run the KV2031 program: the text of the run's log files and
// the CPU time a process has used.
#pragma once

#include "support/ProgramInstall.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace benchsupport
{
// The program a benchmark runs: KV_BENCH_PROGRAM names another build (the one before a
// change, run back to back), else the one built here.
inline std::string programUnderTest()
{
    const char* other = std::getenv("KV_BENCH_PROGRAM");
    return other && *other ? std::string(other) : std::string(KV2031_PROGRAM);
}

// Every log file the programs of the install wrote, one after the other.
inline std::string allLogs(const testsupport::ProgramInstall& made)
{
    std::string text;
    for (const std::filesystem::path& file : testsupport::logFilesOf(made))
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream part;
        part << in.rdbuf();
        text += part.str();
    }
    return text;
}

inline std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The lines of the text that hold `what`, joined by "; ".
inline std::string linesWith(const std::string& text, const std::string& what)
{
    std::istringstream in(text);
    std::string line, found;
    while (std::getline(in, line))
        if (line.find(what) != std::string::npos) found += (found.empty() ? "" : "; ") + line;
    return found;
}

// The user and system CPU seconds of a process (/proc/<pid>/stat) or, with statFile
// /proc/<pid>/task/<pid>/stat, of its main thread; negative when unreadable.
inline double cpuSecondsOf(const std::string& statFile)
{
    std::ifstream in(statFile);
    std::string stat;
    std::getline(in, stat);
    // The command name is in parentheses and may hold spaces: the fields follow the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3..13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13 && fields >> field; ++i) {}
    if (!(fields >> utime >> stime)) return -1.0;
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

inline double processCpuSeconds(pid_t pid)
{
    return cpuSecondsOf("/proc/" + std::to_string(pid) + "/stat");
}

// The CPU seconds of the process's main thread (the one that draws).
inline double mainThreadCpuSeconds(pid_t pid)
{
    return cpuSecondsOf("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
}

// The process's CPU seconds per wall second over the stretch (waited for); negative when its
// CPU time could not be read.
inline double cpuShareOver(pid_t pid, std::chrono::duration<double> stretch)
{
    const double before = processCpuSeconds(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(stretch);
    const double after = processCpuSeconds(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return before < 0 || after < 0 ? -1.0 : (after - before) / wall;
}

// The run's one measured iteration: measure(error) answers a result whose share is negative
// when it failed (the run is then skipped with the error); the iteration counts as the stretch
// measured. False when it failed.
template <class Measured, class Measure>
bool measureOnce(benchmark::State& state, std::chrono::duration<double> stretch, Measured& m, Measure measure)
{
    for (auto _ : state)
    {
        std::string error;
        m = measure(error);
        if (m.share < 0)
        {
            state.SkipWithError(error.c_str());
            return false;
        }
        state.SetIterationTime(stretch.count());
    }
    return true;
}
} // namespace benchsupport
