// Starting other programs: the game's sibling programs and its own relaunch.
//
// A program is started with an argument vector, never through a shell, so no argument can
// change what is run. The caller does not wait unless it asks:
//
//   ProcessStart started = startProcess(executableDirectory() + "/dimcover", {"1234", "+restart", "1"});
//   if (!started.ok()) report(started.error);
//   detachProcess(started.pid); // or waitForProcess(started.pid, exitCode)
#pragma once

#include <string>
#include <vector>

namespace platform::win32
{
struct ProcessStart
{
    int pid = 0;       // 0 when nothing started
    std::string error; // why not
    bool ok() const { return pid > 0; }
};

// Starts the program at path (searched in PATH when it holds no '/') with these arguments
// after its own name; the new process inherits the environment and the working folder.
ProcessStart startProcess(const std::string& path, const std::vector<std::string>& args);
// Waits for the process to end; false with *error when pid is not a child of ours.
bool waitForProcess(int pid, int& exitCode, std::string* error = nullptr);
// Lets the process run on its own: it is reaped in the background when it ends.
void detachProcess(int pid);
// Starts the program once this process has ended: a watcher process waits for this one to
// end, then becomes the program (same environment and working folder), so the answer's pid is
// the started program's. The path must name an executable file. When the program cannot be
// started after all, the watcher appends a line saying so to failureLog (when given) and to
// its error output.
ProcessStart startProcessAfterThisEnds(const std::string& path, const std::vector<std::string>& args,
                                       const std::string& failureLog = {});

// This program's own executable and its folder; empty when unknown.
std::string executablePath();
std::string executableDirectory();
int currentProcessId();
} // namespace platform::win32
