// Multimedia timer: a thread that calls a function periodically, paced by the monotonic clock.
//
//   MultimediaTimer timer;
//   if (!timer.start(33, [&] { frameDue.notify(); }, &error)) report(error);
//   ...
//   timer.stop(); // returns once no call is running
//
// The calls come on the timer's own thread, one at a time, at start + n * period; a call
// that runs late makes the timer skip the ticks it missed rather than catch up in a burst.
// stop() may be called from any thread but the timer's own (from inside the callback it only
// asks the timer to end); the destructor stops the timer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform::win32
{
class MultimediaTimer
{
public:
    MultimediaTimer() = default;
    ~MultimediaTimer();
    MultimediaTimer(const MultimediaTimer&) = delete;
    MultimediaTimer& operator=(const MultimediaTimer&) = delete;

    // Starts calling callback every periodMs milliseconds (the first call one period from
    // now). False with *error when the period is 0, the callback empty, the timer already
    // running or the thread cannot start.
    bool start(std::uint32_t periodMs, std::function<void()> callback, std::string* error = nullptr);
    void stop();
    bool isRunning() const;
    // Calls made since start.
    std::uint64_t tickCount() const;

private:
    void run(std::uint32_t periodMs);

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    std::function<void()> callback;
    bool stopRequested = false;
    bool running = false;
    std::uint64_t ticks = 0;
};
} // namespace platform::win32
