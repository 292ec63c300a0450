// Processor times of the process and of its threads (GetProcessTimes, GetThreadTimes,
// GetExitCodeThread), in the kernel's 100-nanosecond units.
//
// A thread is named by its handle, which here is its kernel thread id (the value
// getCurrentThreadId answers on that thread). The calling thread is read with
// getrusage; other threads of the process through /proc/self/task/<tid>/stat, whose
// figures move in clock ticks (usually 10 ms). Budgets below a tick read
// getCurrentThreadCpuTime.
//
//   CpuTimes t;
//   if (getThreadTimes(getCurrentThreadHandle(), t)) show(t.user, t.kernel);
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::win32
{
// Kernel and user time, 100 ns units.
struct CpuTimes
{
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
};

using ThreadHandle = std::uint64_t;

// The calling thread's handle (its kernel thread id).
ThreadHandle getCurrentThreadHandle();

// Times of the whole process; false when they cannot be read.
bool getProcessTimes(CpuTimes& times);
// Times of one thread of this process; false when it is gone or cannot be read.
bool getThreadTimes(ThreadHandle thread, CpuTimes& times);
// The calling thread's processor time, user and kernel together, from its CPU clock, which
// moves with every nanosecond the thread runs: getThreadTimes of a running thread moves only
// when the scheduler books its time, at a switch or a tick (4 ms here). False when unreadable.
bool getCurrentThreadCpuTime(std::uint64_t& units);
// A clock, in the same units, whose every interval is at least as long as the calling thread's
// CPU clock moves in it (the kernel's monotonic clock without rate corrections: a thread runs
// no faster than real time), read without a system call. Below such an interval the thread's
// CPU time is below it too: a time budget of CPU time reads this first. False when unreadable.
bool readCpuBoundingClock(std::uint64_t& units);
// True while the thread runs (GetExitCodeThread answering STILL_ACTIVE); false once it
// has ended or when it never belonged to this process.
bool isThreadActive(ThreadHandle thread);

// Reads utime and stime from the text of a /proc stat file; the command name in
// parentheses may hold spaces and parentheses. ticksPerSecond: sysconf(_SC_CLK_TCK).
bool parseThreadStat(std::string_view text, long ticksPerSecond, CpuTimes& times);
} // namespace platform::win32
