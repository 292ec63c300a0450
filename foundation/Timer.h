// The process time base and high-resolution timers over the performance counter
// (10 MHz, platform/win32/PerformanceCounter.h).
//
//   initTime();                       // start-up: restarts the time base
//   double now = getTime();           // seconds since the last initTime (any thread)
//
//   HiResTimer* t = new HiResTimer;   // runs from construction
//   t->update(); double dt = t->getDeltaSeconds();
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3
{
// Records the current counter value and the counter frequency as the start point.
void initTime();
// Seconds since the last initTime; the difference in 64-bit ticks, the division in double.
double getTime();
// Sleeps until getTime() reaches `time` (an absolute deadline); at once when it has.
void sleepUntilTime(double time);

class HiResTimer
{
public:
    // Starts the timer and takes one reading at once.
    HiResTimer();

    // Takes a new reading: delta since the last one, and the running total.
    void update();
    double getDeltaSeconds() const { return deltaSeconds; }
    double getTotalSeconds() const { return totalSeconds; }
    i64 getTotalTicks() const { return totalTicks; }
    i64 getLastCount() const { return lastCount; }
    double getSecondsPerTick() const { return secondsPerTick; }

    // Reads the counter frequency into the class-wide value.
    static void queryFrequency();
    static i64 getFrequency();
    static i64 readCounter();

private:
    i64 lastCount = 0;
    i64 totalTicks = 0;
    double deltaSeconds = 0.0;
    double totalSeconds = 0.0;
    double secondsPerTick = 0.0;
};
} // namespace vesk::tyr3
