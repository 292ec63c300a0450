// Frame pacing: the frame loop waits for the start of the next frame by sleeping until
// close to it and spinning only the last fraction of a millisecond, so that a paced
// client or dedicated server leaves the processor idle between frames.
//
//   waitForFrameStart(lastStart, 1.0 / lockFps, &frameClock, &sleepSeconds);
//
// The clock and the sleeper are parameters so that tests can drive the wait.
#pragma once

#include "foundation/Types.h"

namespace kv
{
using vesk::tyr3::f64;

// The part of a wait that is spun rather than slept: sleeps end late by up to about this.
constexpr f64 FrameSpinMargin = 0.0005;

using PacingClock = f64 (*)();
using PacingSleeper = void (*)(f64 seconds);

// Seconds to sleep when `remaining` seconds are left before the frame may start; 0 means
// spin (the deadline is within the spin margin, or past).
f64 pacingSleepFor(f64 remaining);

// Returns once clock() - lastStart >= minimumFrame; at once when that holds already.
void waitForFrameStart(f64 lastStart, f64 minimumFrame, PacingClock clock, PacingSleeper sleeper);

// Suspends the calling thread for at least the given seconds.
void sleepSeconds(f64 seconds);
} // namespace kv
