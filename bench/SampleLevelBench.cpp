// Frames per second of the sample level on the headless device. The KV2031 program runs on
// a copy of data/ with the frame pacing off, loads the level with its show script and draws
// a fixed run of frames; a marker file written at the first and one at the last frame of
// the run time it. Beside it the plain alternative: the same program drawing the same run
// of frames with no level loaded (clear colour and overlays only).
#include "support/ProgramInstall.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int WarmFrames = 10;
constexpr int TimedFrames = 40;

// One run of the program: the seconds the timed frames took, or a negative value on failure.
double timedRun(bool withLevel)
{
    testsupport::ProgramInstall made;
    try
    {
        if (!testsupport::makeProgramInstall("kv2031-bench", made)) return -1.0;
    }
    catch (const fs::filesystem_error&)
    {
        testsupport::removeProgramInstall(made);
        return -1.0;
    }
    const fs::path install = made.install;
    fs::create_directories(install / "Bench");
    {
        std::ofstream settings(install / "Settings/Default.con", std::ios::app);
        settings << "\nRenderer.lockFps 0\n";
        if (withLevel) settings << "Debug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n";
        settings << "Debug.runScriptAfterFrames " << WarmFrames << " Bench/Start.con\n";
    }
    std::ofstream(install / "Bench/Marker.txt") << "frame\n";
    std::ofstream(install / "Bench/Start.con")
        << "FileManager.copyFile Bench/Marker.txt Bench/Started.txt\n"
        << "Debug.runScriptAfterFrames " << TimedFrames << " Bench/End.con\n";
    std::ofstream(install / "Bench/End.con")
        << "FileManager.copyFile Bench/Marker.txt Bench/Ended.txt\nquit\n";

    const pid_t pid = testsupport::startProgram(KV2031_PROGRAM, {"+restart", "1"}, made);
    if (pid == 0)
    {
        testsupport::removeProgramInstall(made);
        return -1.0;
    }

    Clock::time_point started{}, ended{};
    bool haveStart = false, haveEnd = false;
    testsupport::waitForProgram(pid, std::chrono::seconds(300), std::chrono::microseconds(500),
                                [&]
                                {
                                    if (!haveStart && fs::exists(install / "Bench/Started.txt"))
                                    {
                                        started = Clock::now();
                                        haveStart = true;
                                    }
                                    if (haveStart && !haveEnd && fs::exists(install / "Bench/Ended.txt"))
                                    {
                                        ended = Clock::now();
                                        haveEnd = true;
                                    }
                                });
    testsupport::removeProgramInstall(made);
    if (!haveStart || !haveEnd) return -1.0;
    return std::chrono::duration<double>(ended - started).count();
}

void runFrames(benchmark::State& state, bool withLevel)
{
    double frames = 0, seconds = 0;
    for (auto _ : state)
    {
        const double s = timedRun(withLevel);
        if (s <= 0.0)
        {
            state.SkipWithError("the program did not run its timed frames");
            return;
        }
        state.SetIterationTime(s);
        seconds += s;
        frames += TimedFrames;
    }
    state.counters["fps"] = seconds > 0 ? frames / seconds : 0.0;
}

void BM_SampleLevelFrames(benchmark::State& state)
{
    runFrames(state, true);
}
void BM_EmptyFrames(benchmark::State& state)
{
    runFrames(state, false);
}
BENCHMARK(BM_SampleLevelFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
