#include "platform/win32/Thread.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::win32
{
namespace
{
// Zero-initialised: no dynamic initialisation, so it may be read during allocation.
thread_local std::uint32_t cachedThreadId = 0;
} // namespace

std::uint32_t getCurrentThreadId()
{
    std::uint32_t id = cachedThreadId;
    if (id == 0)
    {
        id = std::uint32_t(syscall(SYS_gettid));
        cachedThreadId = id;
    }
    return id;
}

void Sleep(std::uint32_t milliseconds)
{
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) == -1 && errno == EINTR)
    {
    }
}

bool setCurrentThreadTimeCritical()
{
    // The top of the normal scheduling class (as on the original platform), not a real-time
    // class: a busy receive thread must not be able to starve the machine.
    return setpriority(PRIO_PROCESS, id_t(getCurrentThreadId()), -20) == 0;
}
} // namespace platform::win32
