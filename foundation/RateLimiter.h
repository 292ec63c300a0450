// Rate limits for what outside traffic makes the program do. RateLimiter lets at most a
// number of events through per window of time and counts the ones it held back.
// LogRateLimit applies one to a kind of log line: a few lines a minute go out, the rest are
// counted, and the count goes out as one line once a minute (at the next line of the kind,
// or when the owner calls reportSuppressedLogLines).
//
//   static LogRateLimit badPackets("bad packets from strangers");
//   if (badPackets.allow()) KV_LOG_AT(LogWarning) << "Bad packet from " << address;
#pragma once

#include "foundation/Types.h"

#include <mutex>
#include <string>

namespace vesk::tyr3
{
class RateLimiter
{
public:
    RateLimiter(u32 limit, f64 windowSeconds) : limit(limit), window(windowSeconds) {}

    // True when the event at `now` (seconds) is within the limit of its window.
    bool allow(f64 now);
    // A new window at the next event, nothing counted.
    void reset() { *this = RateLimiter(limit, window); }
    // The events held back since the last call.
    u32 takeRefused();
    // Whether the window that began before `now` has ended.
    bool windowEnded(f64 now) const { return started && now - windowStart >= window; }

private:
    u32 limit;
    f64 window;
    f64 windowStart = 0.0;
    bool started = false;
    u32 passed = 0;
    u32 refused = 0;
};

class LogRateLimit
{
public:
    static constexpr u32 DefaultLinesPerMinute = 10;
    static constexpr f64 WindowSeconds = 60.0;

    explicit LogRateLimit(std::string kind, u32 linesPerMinute = DefaultLinesPerMinute);
    ~LogRateLimit();
    LogRateLimit(const LogRateLimit&) = delete;
    LogRateLimit& operator=(const LogRateLimit&) = delete;

    // True when a line of the kind may go out now (the process time); logs the count held
    // back in the minute before first, when one ended.
    bool allow();
    bool allow(f64 now);
    // Logs the count held back when its minute has ended (nothing else to report it).
    void reportSuppressed(f64 now);
    // Forgets what was counted: the next lines of the kind go out.
    void reset();

    const std::string& getKind() const { return kind; }

private:
    void reportLocked(f64 now);

    std::string kind;
    RateLimiter limiter;
    std::mutex lock;
};

// Reports the held-back counts of every log rate limit whose minute has ended.
void reportSuppressedLogLines();
void reportSuppressedLogLines(f64 now);
// Every log rate limit forgets what it counted (a new log sink hears the next lines).
void resetLogRateLimits();
} // namespace vesk::tyr3
