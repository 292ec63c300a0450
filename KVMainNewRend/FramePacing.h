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
using vesk::tyr3::f32;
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

// Suspends the calling thread for the given seconds, at most MaxSleepSeconds; nothing for
// zero, negative or not-a-number values.
constexpr f64 MaxSleepSeconds = 3600.0;
void sleepSeconds(f64 seconds);

// Bounds of the timing values a console line sets. A frame-rate lock below MinLockFps would
// hold the whole program (remote console included) between frames; 0 or less turns the lock
// off. The engine speed scales every frame time.
constexpr f32 MinLockFps = 1.0f;
constexpr f32 MaxEngineSpeed = 10.0f;

// The value to keep for a requested frame-rate lock or engine speed: not a number keeps the
// current value, values out of range are clamped; both with a log line naming the setting.
f32 boundedLockFps(f32 requested, f32 current);
f32 boundedEngineSpeed(f32 requested, f32 current);
} // namespace kv
