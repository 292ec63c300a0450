// Helpers of the benchmarks that run the KV2031 program: the text of the run's log files and
// the CPU time a process has used.
#pragma once

#include "support/ProgramInstall.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace benchsupport
{
// Every log file the programs of the install wrote, one after the other.
inline std::string allLogs(const testsupport::ProgramInstall& made)
{
    namespace fs = std::filesystem;
    std::string text;
    std::error_code ec;
    const fs::path logs = fs::path(made.install) / "Logs";
    for (fs::directory_iterator it(logs, ec), end; !ec && it != end; it.increment(ec))
    {
        std::ifstream in(it->path(), std::ios::binary);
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

// The user and system CPU seconds of a process, from /proc/<pid>/stat; negative when unreadable.
inline double processCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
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
} // namespace benchsupport
