/*
 * Waits for the next frame by sleeping to an absolute deadline, and bounds the frame-rate lock and
 * engine speed that are requested.
 */
#include "KVMainNewRend/FramePacing.h"

#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <cmath>

namespace kv
{
// A start at 10.0 with a minimum of 0.02 waits until 10.02. The clock must advance across sleeps,
// or the loop does not end.
void waitForFrameStart(f64 lastStart, f64 minimumFrame, PacingClock clock, PacingSleeper sleeper)
{
    const f64 deadline = lastStart + minimumFrame;
    // A sleep that ends early (a test clock, a clock step) sleeps again to the same deadline.
    while (clock() < deadline)
        sleeper(deadline);
}

void sleepUntil(f64 deadline)
{
    const f64 now = vesk::tyr3::getTime();
    // Written as a negation so that a NaN deadline returns too.
    if (!(deadline > now)) return;
    // A capped sleep ends early; waitForFrameStart then sleeps again.
    vesk::tyr3::sleepUntilTime(deadline - now > MaxSleepSeconds ? now + MaxSleepSeconds : deadline);
}

namespace
{
f32 bounded(const char* setting, f32 requested, f32 current, f32 low, f32 high)
{
    using namespace vesk::tyr3;
    // Tested first, because NaN fails both comparisons below and would be kept.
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
    // No upper limit: 0.5 becomes 1, while 500 stays.
    return bounded("Renderer.lockFps", requested, current, MinLockFps, INFINITY);
}

f32 boundedEngineSpeed(f32 requested, f32 current)
{
    return bounded("Console.engineSpeed", requested, current, 0.0f, MaxEngineSpeed);
}
} // namespace kv
