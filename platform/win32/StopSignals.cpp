#include "platform/win32/StopSignals.h"

#include <atomic>
#include <csignal>

namespace platform::win32
{
namespace
{
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

bool installed = false;
struct sigaction previousTerm
{
}, previousInt{};

void onStopSignal(int signal)
{
    // The first signal asks; a second one, with the first not yet taken, ends the process.
    if (stopRequested.exchange(true))
    {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}
} // namespace

void installStopSignals()
{
    if (installed) return;
    struct sigaction action
    {
    };
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousTerm);
    sigaction(SIGINT, &action, &previousInt);
    installed = true;
}

void uninstallStopSignals()
{
    if (installed)
    {
        sigaction(SIGTERM, &previousTerm, nullptr);
        sigaction(SIGINT, &previousInt, nullptr);
        installed = false;
    }
    stopRequested = false;
}

bool isStopRequested()
{
    return stopRequested.load(std::memory_order_relaxed);
}

void requestStop()
{
    stopRequested = true;
}

bool takeStopRequest()
{
    return stopRequested.exchange(false);
}
} // namespace platform::win32
