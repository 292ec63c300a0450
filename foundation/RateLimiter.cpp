/*
 * Holds back log lines that come too often and later logs how many were held back. A LogRateLimit
 * enters itself in one shared list for its lifetime, which lets the process-wide functions reach
 * it. They take the list lock first and a limit's own lock second, so code added here should keep
 * that order.
 */
#include "foundation/RateLimiter.h"

#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <vector>

namespace vesk::tyr3
{
namespace
{
struct LimitList
{
    std::mutex lock;
    std::vector<LogRateLimit*> limits;
};

LimitList& limitList()
{
    // Built at first use, at the latest inside the first LogRateLimit constructor, so it outlives
    // static limits, whose destructors still use it.
    static LimitList list;
    return list;
}
} // namespace

bool RateLimiter::allow(f64 now)
{
    // A clock that went backwards also opens a new window. The refused count is left alone here
    // and survives until takeRefused.
    if (!started || now - windowStart >= window || now < windowStart)
    {
        started = true;
        windowStart = now;
        passed = 0;
    }
    if (passed < limit)
    {
        ++passed;
        return true;
    }
    ++refused;
    return false;
}

u32 RateLimiter::takeRefused()
{
    const u32 count = refused;
    refused = 0;
    return count;
}

LogRateLimit::LogRateLimit(std::string kind, u32 linesPerMinute)
    : kind(std::move(kind)), limiter(linesPerMinute, WindowSeconds)
{
    LimitList& list = limitList();
    std::lock_guard guard(list.lock);
    list.limits.push_back(this);
}

LogRateLimit::~LogRateLimit()
{
    LimitList& list = limitList();
    std::lock_guard guard(list.lock);
    std::erase(list.limits, this);
}

bool LogRateLimit::allow()
{
    return allow(getTime());
}

bool LogRateLimit::allow(f64 now)
{
    std::lock_guard guard(lock);
    // Must run before limiter.allow, which may move windowStart to now; windowEnded would then be
    // false and the held-back count would wait for another window.
    reportLocked(now);
    return limiter.allow(now);
}

void LogRateLimit::reportSuppressed(f64 now)
{
    std::lock_guard guard(lock);
    reportLocked(now);
}

void LogRateLimit::reportLocked(f64 now)
{
    if (!limiter.windowEnded(now)) return;
    if (const u32 held = limiter.takeRefused())
        KV_LOG_AT(LogLog) << held << " more log lines of " << kind << " were suppressed in the last minute";
}

void LogRateLimit::reset()
{
    std::lock_guard guard(lock);
    limiter.reset();
}

void resetLogRateLimits()
{
    LimitList& list = limitList();
    std::lock_guard guard(list.lock);
    for (LogRateLimit* limit : list.limits)
        limit->reset();
}

void reportSuppressedLogLines()
{
    reportSuppressedLogLines(getTime());
}

void reportSuppressedLogLines(f64 now)
{
    LimitList& list = limitList();
    std::lock_guard guard(list.lock);
    for (LogRateLimit* limit : list.limits)
        limit->reportSuppressed(now);
}
} // namespace vesk::tyr3
