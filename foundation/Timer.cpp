/*
 * Turns performance-counter ticks into seconds, for one process-wide time base and for separate
 * HiResTimer objects. initTime stores the frequency and then the start count in atomics; getTime
 * and sleepUntilTime measure against that pair, so their zero point is the last initTime. A
 * HiResTimer keeps its own last count and running total and shares only the class-wide frequency.
 */
#include "foundation/Timer.h"

#include "platform/win32/PerformanceCounter.h"

#include <atomic>
#include <cmath>

namespace vesk::tyr3
{
namespace
{
// Written by initTime on the main thread, read by getTime on any thread.
std::atomic<i64> startCount{0};
std::atomic<i64> timeFrequency{platform::win32::PerformanceFrequency};
std::atomic<i64> timerFrequency{0};

// The counter never reports 0 here; keep a sane divisor all the same.
i64 counterFrequency()
{
    i64 f = platform::win32::queryPerformanceFrequency();
    return f > 0 ? f : platform::win32::PerformanceFrequency;
}
} // namespace

void initTime()
{
    timeFrequency.store(counterFrequency(), std::memory_order_relaxed);
    // Stored after the frequency and with release order, so a thread whose acquire load sees this
    // start count also sees the frequency that belongs to it.
    startCount.store(platform::win32::queryPerformanceCounter(), std::memory_order_release);
}

double getTime()
{
    i64 start = startCount.load(std::memory_order_acquire);
    i64 ticks = platform::win32::queryPerformanceCounter() - start;
    return double(ticks) / double(timeFrequency.load(std::memory_order_relaxed));
}

void sleepUntilTime(double time)
{
    // Written as a negated comparison so that a NaN time returns at once too.
    if (!(time > getTime())) return;
    const double ticks = time * double(timeFrequency.load(std::memory_order_relaxed));
    // Beyond an hour of sleep the deadline is an hour away.
    const double hour = 3600.0 * double(timeFrequency.load(std::memory_order_relaxed));
    const i64 start = startCount.load(std::memory_order_acquire);
    const i64 now = platform::win32::queryPerformanceCounter();
    // Rounded up so the sleep does not end a fraction of a tick early: at 10 MHz, 0.00000015 s is
    // 1.5 ticks and becomes 2.
    const i64 deadline = start + i64(std::ceil(ticks));
    platform::win32::sleepUntilCounter(deadline - now > i64(hour) ? now + i64(hour) : deadline);
}

void HiResTimer::queryFrequency()
{
    timerFrequency.store(counterFrequency(), std::memory_order_relaxed);
}
i64 HiResTimer::getFrequency()
{
    return timerFrequency.load(std::memory_order_relaxed);
}
i64 HiResTimer::readCounter()
{
    return platform::win32::queryPerformanceCounter();
}

HiResTimer::HiResTimer()
{
    queryFrequency();
    // Fixed at construction; a later queryFrequency does not change a timer that already runs.
    secondsPerTick = 1.0 / double(getFrequency());
    lastCount = readCounter();
    totalTicks = 0;
    update();
}

void HiResTimer::update()
{
    i64 now = readCounter();
    i64 delta = now - lastCount;
    lastCount = now;
    // The total is summed in whole ticks and converted afresh below, so rounding errors do not
    // build up over many updates.
    totalTicks += delta;
    deltaSeconds = double(delta) * secondsPerTick;
    totalSeconds = double(totalTicks) * secondsPerTick;
}
} // namespace vesk::tyr3
