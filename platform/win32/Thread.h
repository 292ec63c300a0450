// Kernel thread services: the calling thread's id (GetCurrentThreadId), Sleep and the
// time-critical priority of a receive thread (SetThreadPriority).
#pragma once

#include <cstdint>

namespace platform::win32
{
// The calling thread's id: non-zero, unique among running threads, fixed for the thread's
// life. Cheap after the first call on a thread (cached), and safe inside operator new.
std::uint32_t getCurrentThreadId();

// Suspends the calling thread for at least the given milliseconds; 0 yields.
void Sleep(std::uint32_t milliseconds);

// Raises the calling thread to the highest priority of the normal class. False when the
// system refuses (it needs privileges here); the thread then keeps its priority.
bool setCurrentThreadTimeCritical();
} // namespace platform::win32
