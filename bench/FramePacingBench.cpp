// Frame pacing at 60 frames a second: the frame loop's wait (a sleep on the absolute deadline)
// beside the wait it replaced (a relative sleep to half a millisecond before the deadline,
// then a spin). Counters: how late the frames start (mean and worst, microseconds) and the
// waiting thread's share of one core.
#include "KVMainNewRend/FramePacing.h"

#include "foundation/Timer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <ctime>

using namespace vesk::tyr3;

namespace
{
constexpr int Frames = 60;
constexpr f64 Frame = 1.0 / 60.0;
// Each frame does this much work before it waits.
constexpr f64 Work = 0.002;

f64 threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return f64(ts.tv_sec) + f64(ts.tv_nsec) * 1e-9;
}

void spinFor(f64 seconds)
{
    const f64 end = getTime() + seconds;
    while (getTime() < end)
    {
    }
}

// The replaced wait: sleep all but the margin, then spin.
void sleepThenSpin(f64 lastStart, f64 minimumFrame)
{
    constexpr f64 SpinMargin = 0.0005;
    for (;;)
    {
        const f64 left = minimumFrame - (getTime() - lastStart);
        if (!(left > 0.0)) return;
        if (left > SpinMargin)
            std::this_thread::sleep_for(std::chrono::nanoseconds(i64((left - SpinMargin) * 1e9)));
    }
}

template <class Wait> void pacedFrames(benchmark::State& state, Wait wait)
{
    initTime();
    f64 lateSum = 0.0, lateMax = 0.0, cpu = 0.0, wall = 0.0;
    int frames = 0;
    for (auto _ : state)
    {
        const f64 wall0 = getTime();
        f64 last = getTime();
        for (int i = 0; i < Frames; ++i)
        {
            spinFor(Work);
            const f64 cpu0 = threadCpuSeconds();
            wait(last, Frame);
            cpu += threadCpuSeconds() - cpu0;
            const f64 start = getTime();
            const f64 late = start - (last + Frame);
            lateSum += late;
            lateMax = std::max(lateMax, late);
            last = start;
            ++frames;
        }
        wall += getTime() - wall0;
    }
    state.counters["late_us_mean"] = lateSum / frames * 1e6;
    state.counters["late_us_max"] = lateMax * 1e6;
    // The processor time of the waits alone.
    state.counters["wait_core_share"] = cpu / wall;
}
} // namespace

static void BM_FramePacing_DeadlineSleep(benchmark::State& state)
{
    pacedFrames(state,
                [](f64 last, f64 frame) { kv::waitForFrameStart(last, frame, &getTime, &kv::sleepUntil); });
}
BENCHMARK(BM_FramePacing_DeadlineSleep)->Iterations(3)->Unit(benchmark::kMillisecond);

static void BM_FramePacing_SleepThenSpin(benchmark::State& state)
{
    pacedFrames(state, &sleepThenSpin);
}
BENCHMARK(BM_FramePacing_SleepThenSpin)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
