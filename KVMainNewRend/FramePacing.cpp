#include "KVMainNewRend/FramePacing.h"

#include "foundation/Log.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace kv
{
f64 pacingSleepFor(f64 remaining)
{
    return remaining > FrameSpinMargin ? remaining - FrameSpinMargin : 0.0;
}

void waitForFrameStart(f64 lastStart, f64 minimumFrame, PacingClock clock, PacingSleeper sleeper)
{
    for (;;)
    {
        const f64 elapsed = clock() - lastStart;
        if (!(elapsed < minimumFrame)) return;
        const f64 nap = pacingSleepFor(minimumFrame - elapsed);
        if (nap > 0.0) sleeper(nap);
    }
}

void sleepSeconds(f64 seconds)
{
    if (!(seconds > 0.0)) return;
    const f64 bounded = seconds < MaxSleepSeconds ? seconds : MaxSleepSeconds;
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::int64_t(bounded * 1e9)));
}

namespace
{
f32 bounded(const char* setting, f32 requested, f32 current, f32 low, f32 high)
{
    using namespace vesk::tyr3;
    if (std::isnan(requested))
    {
        KV_LOG_AT(LogLog) << setting << ": not a number, kept " << current;
        return current;
    }
    const f32 kept = requested < low ? low : requested > high ? high : requested;
    if (kept != requested)
        KV_LOG_AT(LogLog) << setting << ": " << requested << " is out of range (" << low << " to " << high
                          << "), set to " << kept;
    return kept;
}
} // namespace

f32 boundedLockFps(f32 requested, f32 current)
{
    // 0 or less: no lock, as before.
    if (requested <= 0.0f) return requested;
    return bounded("Renderer.lockFps", requested, current, MinLockFps, INFINITY);
}

f32 boundedEngineSpeed(f32 requested, f32 current)
{
    return bounded("Console.engineSpeed", requested, current, 0.0f, MaxEngineSpeed);
}
} // namespace kv
