// The dedicated server's share of one core with two clients joined: the KV2031 program runs
// a dedicated server of the sample level (null renderer) on a copy of data/, two more
// programs on the offscreen device join it over loopback, and once the server has logged
// both joins its CPU time (/proc/<pid>/stat) is read over a fixed stretch of wall time.
// Beside it the same server with one client and with none.
#include "ProgramBench.h"
#include "support/ProgramInstall.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto Stretch = std::chrono::seconds(10);
constexpr auto JoinTimeout = std::chrono::seconds(180);
const std::string JoinedLine = " joined on connection ";

// The started programs of one run, ended (and waited for) when the run ends.
struct Programs
{
    std::vector<pid_t> pids;
    ~Programs()
    {
        for (pid_t pid : pids)
            if (pid != 0) kill(pid, SIGTERM);
        for (pid_t pid : pids)
            if (pid != 0)
                testsupport::waitForProgram(pid, std::chrono::seconds(60), std::chrono::milliseconds(20),
                                            [] {});
    }
};

// Whether every started program still runs (a client that ends logs no "left" line at once).
bool stillRunning(const Programs& programs)
{
    for (pid_t pid : programs.pids)
        if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
    return true;
}

// Waits until the logs hold `count` join lines; false when a program ended or time ran out.
bool waitForJoins(const testsupport::ProgramInstall& made, const Programs& programs, std::size_t count)
{
    const auto deadline = Clock::now() + JoinTimeout;
    while (Clock::now() < deadline)
    {
        if (benchsupport::countOf(benchsupport::allLogs(made), JoinedLine) >= count) return true;
        if (!stillRunning(programs)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// One run: the server's CPU seconds per wall second over the stretch, negative on failure.
double serverShare(int clients, std::string& error)
{
    testsupport::ProgramInstall made;
    try
    {
        if (!testsupport::makeProgramInstall("kv2031-bench-server", made))
        {
            error = "no install folder";
            return -1.0;
        }
    }
    catch (const fs::filesystem_error& e)
    {
        testsupport::removeProgramInstall(made);
        error = e.what();
        return -1.0;
    }
    double share = -1.0;
    {
        Programs programs;
        const std::uint16_t port = testsupport::freeLoopbackPort();
        std::ofstream(fs::path(made.install) / "Settings/ServerSettings.con", std::ios::app)
            << "\ngame.setServerIP 127.0.0.1\ngame.setServerPort " << port << "\n";
        const pid_t server = testsupport::startProgram(KV2031_PROGRAM, {"+restart", "1", "+dedicated", "1"},
                                                       made, "kv2031-no-video");
        programs.pids.push_back(server);
        // The clients start once the server has had a moment to host.
        const std::string address = "127.0.0.1:" + std::to_string(port);
        bool joined = server != 0;
        for (int i = 0; i < clients && joined; ++i)
        {
            // Each client has its own home folder (settings, profile).
            testsupport::ProgramInstall client = made;
            client.home = made.root + "/home-" + std::to_string(i);
            fs::create_directories(client.home);
            if (i == 0) std::this_thread::sleep_for(std::chrono::seconds(3));
            programs.pids.push_back(
                testsupport::startProgram(KV2031_PROGRAM, {"+restart", "1", "+joinServer", address}, client));
            joined = programs.pids.back() != 0 && waitForJoins(made, programs, std::size_t(i + 1));
            if (!joined) error = "client " + std::to_string(i) + " did not join";
        }
        if (server == 0)
            error = "the server did not start";
        else if (joined)
        {
            // A settled server: the joins' loading is over.
            std::this_thread::sleep_for(std::chrono::seconds(clients > 0 ? 3 : 8));
            const double cpuBefore = benchsupport::processCpuSeconds(server);
            const auto wallBefore = Clock::now();
            std::this_thread::sleep_for(Stretch);
            const double cpuAfter = benchsupport::processCpuSeconds(server);
            const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
            if (cpuBefore < 0 || cpuAfter < 0 || waitpid(server, nullptr, WNOHANG) != 0)
                error = "the server ended";
            else if (!stillRunning(programs))
                error = "a client ended during the stretch: " +
                        benchsupport::linesWith(benchsupport::allLogs(made), "Text:");
            else if (clients > 0 && benchsupport::countOf(benchsupport::allLogs(made), " left the game") > 0)
                error = "a client left during the stretch: " +
                        benchsupport::linesWith(benchsupport::allLogs(made), " left the game");
            else
                share = (cpuAfter - cpuBefore) / wall;
        }
    }
    testsupport::removeProgramInstall(made);
    return share;
}

void runServer(benchmark::State& state, int clients)
{
    double shares = 0;
    int runs = 0;
    for (auto _ : state)
    {
        std::string error;
        const double share = serverShare(clients, error);
        if (share < 0)
        {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Stretch).count());
        shares += share;
        ++runs;
    }
    state.counters["cpu_share"] = runs > 0 ? shares / runs : 0.0;
}

void BM_DedicatedServerTwoClients(benchmark::State& state)
{
    runServer(state, 2);
}
void BM_DedicatedServerOneClient(benchmark::State& state)
{
    runServer(state, 1);
}
void BM_DedicatedServerNoClient(benchmark::State& state)
{
    runServer(state, 0);
}
BENCHMARK(BM_DedicatedServerTwoClients)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DedicatedServerOneClient)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DedicatedServerNoClient)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
