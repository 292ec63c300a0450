#include "KVMainNewRend/FramePacing.h"

#include <chrono>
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
    if (seconds > 0.0) std::this_thread::sleep_for(std::chrono::duration<f64>(seconds));
}
} // namespace kv
