#include "platform/win32/MultimediaTimer.h"

#include <chrono>
#include <system_error>

namespace platform::win32
{
MultimediaTimer::~MultimediaTimer()
{
    stop();
}

bool MultimediaTimer::start(std::uint32_t periodMs, std::function<void()> newCallback, std::string* error)
{
    auto fail = [&](const std::string& text)
    {
        if (error != nullptr) *error = text;
        return false;
    };
    if (periodMs == 0) return fail("the timer period must be at least 1 ms");
    if (!newCallback) return fail("the timer has no callback");
    std::lock_guard lock(mutex);
    if (running || thread.joinable()) return fail("the timer is already running");
    callback = std::move(newCallback);
    stopRequested = false;
    ticks = 0;
    try
    {
        thread = std::thread(&MultimediaTimer::run, this, periodMs);
    }
    catch (const std::system_error& e)
    {
        callback = nullptr;
        return fail(std::string("cannot start the timer thread: ") + e.what());
    }
    running = true;
    return true;
}

void MultimediaTimer::stop()
{
    std::unique_lock lock(mutex);
    stopRequested = true;
    wake.notify_all();
    if (!thread.joinable()) return;
    // From inside the callback the thread cannot join itself: it ends after the call.
    if (thread.get_id() == std::this_thread::get_id()) return;
    std::thread finished = std::move(thread);
    lock.unlock();
    finished.join();
    lock.lock();
    running = false;
    callback = nullptr;
}

bool MultimediaTimer::isRunning() const
{
    std::lock_guard lock(mutex);
    return running && !stopRequested;
}

std::uint64_t MultimediaTimer::tickCount() const
{
    std::lock_guard lock(mutex);
    return ticks;
}

void MultimediaTimer::run(std::uint32_t periodMs)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(periodMs);
    auto due = Clock::now() + period;
    std::unique_lock lock(mutex);
    for (;;)
    {
        if (wake.wait_until(lock, due, [this] { return stopRequested; })) break;
        std::function<void()> call = callback;
        lock.unlock();
        call();
        lock.lock();
        ++ticks;
        due += period;
        auto now = Clock::now();
        if (due <= now) due = now + period - (now - due) % period; // skip missed ticks
    }
}
} // namespace platform::win32
