// Kernel thread services: the calling thread's id (GetCurrentThreadId) and Sleep.
#pragma once

#include <cstdint>

namespace platform::win32
{
// The calling thread's id: non-zero, unique among running threads, fixed for the thread's
// life. Cheap after the first call on a thread (cached), and safe inside operator new.
std::uint32_t getCurrentThreadId();

// Suspends the calling thread for at least the given milliseconds; 0 yields.
void Sleep(std::uint32_t milliseconds);
} // namespace platform::win32
