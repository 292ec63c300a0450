// A dedicated server of the sample level with its bots and a per-user Objects.con of 20,000
// crates (the editor's saved objects file, which stands in for the level's own crates), beside
// the same server without the file: the KV2031 program runs the server (null renderer) on a
// copy of data/, and once the level is hosted and has settled its CPU time (/proc/<pid>/stat)
// is read over 20 s of play. Printed: the server's share of one core, the CPU milliseconds it
// spends per 33 ms frame, and whether it logged that it runs behind after it settled (a
// server that keeps its frame rate never does). The goal: with 20,000 objects the server
// stays well within its 33 ms frame.
//
// KV_BENCH_PROGRAM names another build of the program to measure the same way (say, one
// without a change, for the figures beside it).
#include "ProgramBench.h"
#include "support/ProgramInstall.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto Settle = std::chrono::seconds(10);
constexpr auto Stretch = std::chrono::seconds(20);
constexpr auto HostTimeout = std::chrono::seconds(240);
constexpr double FrameMs = 1000.0 / 30.0;
const std::string HostedLine = "Hosting level Sample on port";
const std::string BehindLine = "The server runs behind";

// Crates on a 2.5 m grid around the level's middle, each its own line as the editor saves it.
void writeCrates(const testsupport::ProgramInstall& made, int count)
{
    const fs::path file = fs::path(made.home) / "Kv2031/Levels/Sample/Objects.con";
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const int side = 142;
    for (int n = 0; n < count; ++n)
    {
        const double x = 80.0 + 2.5 * (n / side), z = 80.0 + 2.5 * (n % side);
        out << "Object.create Crate " << x << "/20.00/" << z << "\n";
    }
}

struct Measured
{
    double share = -1.0;
    bool behindAfterSettling = false;
};

Measured measure(int crates, std::string& error)
{
    Measured m;
    testsupport::ProgramInstall made;
    try
    {
        if (!testsupport::makeProgramInstall("kv2031-bench-big-level", made))
        {
            error = "no install folder";
            return m;
        }
        if (crates > 0) writeCrates(made, crates);
    }
    catch (const fs::filesystem_error& e)
    {
        testsupport::removeProgramInstall(made);
        error = e.what();
        return m;
    }
    const std::uint16_t port = testsupport::freeLoopbackPort();
    std::ofstream(fs::path(made.install) / "Settings/ServerSettings.con", std::ios::app)
        << "\ngame.setServerIP 127.0.0.1\ngame.setServerPort " << port << "\n";
    const pid_t server =
        testsupport::startProgram(benchsupport::programUnderTest(), {"+restart", "1", "+dedicated", "1"}, made, "kv2031-no-video");
    if (server == 0)
        error = "the server did not start";
    else
    {
        const auto deadline = Clock::now() + HostTimeout;
        while (benchsupport::allLogs(made).find(HostedLine) == std::string::npos && Clock::now() < deadline &&
               waitpid(server, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::this_thread::sleep_for(Settle);
        const std::size_t behindBefore = benchsupport::countOf(benchsupport::allLogs(made), BehindLine);
        const double share = benchsupport::cpuShareOver(server, Stretch);
        const std::string logs = benchsupport::allLogs(made);
        if (logs.find(HostedLine) == std::string::npos || share < 0 || waitpid(server, nullptr, WNOHANG) != 0)
            error = "the server did not host the level: " + benchsupport::linesWith(logs, "rror");
        else
        {
            m.share = share;
            // The line is written once: a server that fell behind only while loading wrote it then.
            m.behindAfterSettling = behindBefore == 0 && benchsupport::countOf(logs, BehindLine) > 0;
        }
        kill(server, SIGTERM);
        testsupport::waitForProgram(server, std::chrono::seconds(60), std::chrono::milliseconds(20), [] {});
    }
    testsupport::removeProgramInstall(made);
    return m;
}

void BM_DedicatedServerObjects(benchmark::State& state)
{
    const int crates = int(state.range(0));
    Measured m;
    if (!benchsupport::measureOnce(state, Stretch, m,
                                   [&](std::string& error) { return measure(crates, error); }))
        return;
    state.counters["cpu_share"] = m.share;
    state.counters["cpu_ms_per_33ms_frame"] = m.share * FrameMs;
    state.counters["fell_behind_after_settling"] = m.behindAfterSettling ? 1.0 : 0.0;
}
BENCHMARK(BM_DedicatedServerObjects)
    ->Arg(0)
    ->Arg(20000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
