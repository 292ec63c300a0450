// Frames per second of the sample level on the headless device. The KV2031 program runs on
// a copy of data/ with the frame pacing off, loads the level with its show script and draws
// a fixed run of frames; a marker file written at the first and one at the last frame of
// the run time it. Beside it the plain alternative: the same program drawing the same run
// of frames with no level loaded (clear colour and overlays only). And the level hosted
// (`+hostServer 1`) with its one local player: the run is timed once he has spawned.
// `main_ms` is the processor time of the program's main thread a timed frame (the engine and
// the GL driver's own work on it, not the driver's rasterising threads).
// KV_BENCH_PROGRAM runs another build of the program (the one before a change, back to back);
// KV_BENCH_FRAMES sets the timed frames (a longer run for a profiler).
#include "ProgramBench.h"
#include "support/ProgramInstall.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int WarmFrames = 10;

int timedFrames()
{
    const char* frames = std::getenv("KV_BENCH_FRAMES");
    const int n = frames ? std::atoi(frames) : 0;
    return n > 0 ? n : 40;
}

enum class Run
{
    Empty,
    Level,
    Hosted
};

// The hosted run's local player is in a vehicle (his soldier) once it spawned.
bool localPlayerSpawned(const testsupport::ProgramInstall& made)
{
    static const std::regex spawned(R"(Network player \d+ \S+ team \d+ in [1-9])");
    return std::regex_search(benchsupport::allLogs(made), spawned);
}

struct Timed
{
    double seconds = -1.0;    // the timed frames, negative on failure
    double mainThread = -1.0; // the main thread's processor seconds over them
};

// One run of the program.
Timed timedRun(Run run)
{
    Timed failed;
    testsupport::ProgramInstall made;
    try
    {
        if (!testsupport::makeProgramInstall("kv2031-bench", made)) return failed;
    }
    catch (const fs::filesystem_error&)
    {
        testsupport::removeProgramInstall(made);
        return failed;
    }
    const fs::path install = made.install;
    fs::create_directories(install / "Bench");
    {
        std::ofstream settings(install / "Settings/Default.con", std::ios::app);
        settings << "\nRenderer.lockFps 0\n";
        if (run == Run::Level) settings << "Debug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n";
        if (run == Run::Hosted) settings << "Debug.runScriptAfterFrames 1 Bench/Wait.con\n";
        else settings << "Debug.runScriptAfterFrames " << WarmFrames << " Bench/Start.con\n";
    }
    std::vector<std::string> arguments = {"+restart", "1"};
    if (run == Run::Hosted)
    {
        const std::uint16_t port = testsupport::freeLoopbackPort();
        if (port == 0)
        {
            testsupport::removeProgramInstall(made);
            return failed;
        }
        std::ofstream(install / "Settings/ServerSettings.con", std::ios::app)
            << "\ngame.setServerIP 127.0.0.1\ngame.setServerPort " << port << "\n";
        // Until the benchmark has seen the spawn it leaves Go.txt, the program logs its players.
        std::ofstream(install / "Bench/Wait.con")
            << "if FileManager.fileExists Bench/Go.txt\n"
            << "Debug.runScriptAfterFrames " << WarmFrames << " Bench/Start.con\n"
            << "else\nDebug.logNetworkObjects\nDebug.runScriptAfterFrames 10 Bench/Wait.con\nendIf\n";
        arguments.insert(arguments.end(), {"+hostServer", "1"});
    }
    std::ofstream(install / "Bench/Marker.txt") << "frame\n";
    std::ofstream(install / "Bench/Start.con")
        << "FileManager.copyFile Bench/Marker.txt Bench/Started.txt\n"
        << "Debug.runScriptAfterFrames " << timedFrames() << " Bench/End.con\n";
    std::ofstream(install / "Bench/End.con")
        << "FileManager.copyFile Bench/Marker.txt Bench/Ended.txt\nquit\n";

    const pid_t pid = testsupport::startProgram(benchsupport::programUnderTest(), arguments, made);
    if (pid == 0)
    {
        testsupport::removeProgramInstall(made);
        return failed;
    }

    Clock::time_point started{}, ended{};
    double mainAtStart = -1.0, mainAtEnd = -1.0;
    bool haveStart = false, haveEnd = false, go = run != Run::Hosted;
    Clock::time_point lookedAtLog{};
    testsupport::waitForProgram(pid, std::chrono::seconds(300), std::chrono::microseconds(500),
                                [&]
                                {
                                    if (!go && Clock::now() - lookedAtLog > std::chrono::milliseconds(200))
                                    {
                                        lookedAtLog = Clock::now();
                                        if (localPlayerSpawned(made))
                                        {
                                            std::ofstream(install / "Bench/Go.txt") << "go\n";
                                            go = true;
                                        }
                                    }
                                    if (!haveStart && fs::exists(install / "Bench/Started.txt"))
                                    {
                                        started = Clock::now();
                                        mainAtStart = benchsupport::mainThreadCpuSeconds(pid);
                                        haveStart = true;
                                    }
                                    if (haveStart && !haveEnd && fs::exists(install / "Bench/Ended.txt"))
                                    {
                                        ended = Clock::now();
                                        mainAtEnd = benchsupport::mainThreadCpuSeconds(pid);
                                        haveEnd = true;
                                    }
                                });
    testsupport::removeProgramInstall(made);
    if (!haveStart || !haveEnd) return failed;
    Timed timed;
    timed.seconds = std::chrono::duration<double>(ended - started).count();
    if (mainAtStart >= 0.0 && mainAtEnd >= 0.0) timed.mainThread = mainAtEnd - mainAtStart;
    return timed;
}

void runFrames(benchmark::State& state, Run run)
{
    double frames = 0, seconds = 0, mainThread = 0;
    for (auto _ : state)
    {
        const Timed t = timedRun(run);
        if (t.seconds <= 0.0)
        {
            state.SkipWithError("the program did not run its timed frames");
            return;
        }
        state.SetIterationTime(t.seconds);
        seconds += t.seconds;
        mainThread += std::max(t.mainThread, 0.0);
        frames += timedFrames();
    }
    state.counters["fps"] = seconds > 0 ? frames / seconds : 0.0;
    state.counters["main_ms"] = frames > 0 ? mainThread * 1000.0 / frames : 0.0;
}

void BM_SampleLevelFrames(benchmark::State& state)
{
    runFrames(state, Run::Level);
}
void BM_HostedSampleLevelFrames(benchmark::State& state)
{
    runFrames(state, Run::Hosted);
}
void BM_EmptyFrames(benchmark::State& state)
{
    runFrames(state, Run::Empty);
}
BENCHMARK(BM_SampleLevelFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostedSampleLevelFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
