// Frame pacing: the frame loop waits for the start of the next frame by sleeping until
// that moment, an absolute deadline on the frame clock, and spins not at all: a sleep on a
// deadline ends within a few tens of microseconds of it (bench_frame_pacing measures how
// late), so a paced client or dedicated server leaves the processor idle between frames.
//
//   waitForFrameStart(lastStart, 1.0 / lockFps, &frameClock, &sleepUntil);
//
// The clock and the sleeper are parameters so that tests can drive the wait.
#pragma once

#include "foundation/Types.h"

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::f64;

using PacingClock = f64 (*)();
// Sleeps until the clock reads at least `deadline` (seconds on the clock's own scale).
using PacingSleeper = void (*)(f64 deadline);

// Returns once clock() - lastStart >= minimumFrame; at once when that holds already.
void waitForFrameStart(f64 lastStart, f64 minimumFrame, PacingClock clock, PacingSleeper sleeper);

// Sleeps until the program's clock (vesk::tyr3::getTime) reads `deadline`, at most
// MaxSleepSeconds from now; nothing for a deadline already past or not a number.
constexpr f64 MaxSleepSeconds = 3600.0;
void sleepUntil(f64 deadline);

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
