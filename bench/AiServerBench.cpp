// A dedicated server of the sample level with 8, 16, 32 and 64 bots of its AI, beside the
// same server without bots: the KV2031 program runs the server (null renderer) on a copy of
// data/ whose AI runs that many bots (the server takes that many players), and once the bots
// have had time to spawn and set out its CPU time (/proc/<pid>/stat) is read over 30 s of
// play. Printed: the server's share of one core, the share of a 33 ms frame the bots add
// and the cost of one bot in a frame (both against the run without bots), and the resident
// memory; beside them the shares of the frame the AI's budgets give it (AI.aiSystemQuotient)
// and its bots (that times the bot manager's part, AI.setAISystemComponentsQuotient), which
// the copy's AI settings set to their defaults after AI.init. The bots' share also holds what
// their soldiers cost the game. The last run reads 64 bots over 150 s, by the end of which the
// two sides have met and fight over the yard. The goal: 64 bots within 0.15 of a core over
// 30 s and within 0.20 over the 150 s, the cost growing no faster than the bot count.
// KV_BENCH_PROGRAM=<path> measures another build (the one before a change) the same way.
#include "ProgramBench.h"
#include "support/ProgramInstall.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

constexpr auto Settle = std::chrono::seconds(15);
constexpr auto Stretch = std::chrono::seconds(30);
constexpr auto FightStretch = std::chrono::seconds(150);
constexpr double FrameMs = 1000.0 / 30.0;
const char* const AiSettings = "Kv2031/Levels/Sample/objects/ai/AISettings.con";
const std::string ShippedLimit = "aiSettings.setMaxNBots 8\n";
const std::string AiStart = "AI.init 0\n";
// The AI's part of a frame and the bot manager's and strategic AIs' parts of that.
constexpr double AiSystemQuotient = 0.2;
constexpr int BotManagerPart = 7;
constexpr int StrategicPart = 1;

// The share of a core the server without bots took, once measured.
double noBotShare = -1.0;

double residentMiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    if (!(in >> pages >> resident)) return -1.0;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The copy's AI runs `bots` bots and its server takes that many players at least.
bool setBots(const testsupport::ProgramInstall& made, int bots, std::string& error)
{
    const fs::path settings = fs::path(made.install) / AiSettings;
    std::stringstream text;
    text << std::ifstream(settings, std::ios::binary).rdbuf();
    std::string s = text.str();
    const std::size_t at = s.find(ShippedLimit);
    if (at == std::string::npos)
    {
        error = "no bot limit in the level's AI settings";
        return false;
    }
    s.replace(at, ShippedLimit.size(), "aiSettings.setMaxNBots " + std::to_string(bots) + "\n");
    const std::size_t start = s.find(AiStart);
    if (start == std::string::npos)
    {
        error = "no AI start in the level's AI settings";
        return false;
    }
    std::ostringstream budgets;
    budgets << "AI.aiSystemQuotient " << AiSystemQuotient << "\nAI.setAISystemComponentsQuotient "
            << BotManagerPart << " " << StrategicPart << "\n";
    s.insert(start + AiStart.size(), budgets.str());
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << s;
    std::ofstream(fs::path(made.install) / "Settings/ServerSettings.con", std::ios::app)
        << "\ngame.serverMaxPlayers " << std::max(bots, 16) << "\n";
    return true;
}

struct Measured
{
    double share = -1.0;
    double mib = -1.0;
};

// One run: the server's CPU seconds per wall second over the stretch.
Measured measure(int bots, std::chrono::seconds stretch, std::string& error)
{
    Measured m;
    testsupport::ProgramInstall made;
    try
    {
        if (!testsupport::makeProgramInstall("kv2031-bench-ai-server", made))
        {
            error = "no install folder";
            return m;
        }
    }
    catch (const fs::filesystem_error& e)
    {
        testsupport::removeProgramInstall(made);
        error = e.what();
        return m;
    }
    if (setBots(made, bots, error))
    {
        const std::uint16_t port = testsupport::freeLoopbackPort();
        std::ofstream(fs::path(made.install) / "Settings/ServerSettings.con", std::ios::app)
            << "game.setServerIP 127.0.0.1\ngame.setServerPort " << port << "\n";
        const pid_t server = testsupport::startProgram(
            benchsupport::programUnderTest(), {"+restart", "1", "+dedicated", "1"}, made, "kv2031-no-video");
        if (server == 0)
            error = "the server did not start";
        else
        {
            std::this_thread::sleep_for(Settle);
            const double share = benchsupport::cpuShareOver(server, stretch);
            m.mib = residentMiB(server);
            if (share < 0 || waitpid(server, nullptr, WNOHANG) != 0)
                error = "the server ended: " + benchsupport::linesWith(benchsupport::allLogs(made), "Error");
            else
                m.share = share;
            kill(server, SIGTERM);
            testsupport::waitForProgram(server, std::chrono::seconds(60), std::chrono::milliseconds(20), [] {});
        }
    }
    testsupport::removeProgramInstall(made);
    return m;
}

void BM_DedicatedServerBots(benchmark::State& state)
{
    const int bots = int(state.range(0));
    const std::chrono::seconds stretch(state.range(1));
    Measured m;
    if (!benchsupport::measureOnce(state, stretch, m,
                                   [&](std::string& error) { return measure(bots, stretch, error); }))
        return;
    state.counters["cpu_share"] = m.share;
    state.counters["resident_MiB"] = m.mib;
    state.counters["goal_share_64_bots"] = stretch == FightStretch ? 0.20 : 0.15;
    state.counters["budget_share_ai"] = AiSystemQuotient;
    state.counters["budget_share_bots"] =
        AiSystemQuotient * BotManagerPart / (BotManagerPart + StrategicPart);
    if (bots == 0 && stretch == Stretch)
    {
        noBotShare = m.share;
        return;
    }
    if (noBotShare < 0) return;
    // What the bots add, as a share of a 33 ms frame and per bot.
    const double added = m.share - noBotShare;
    state.counters["bots_share_of_33ms"] = added;
    state.counters["ms_per_bot_per_frame"] = added * FrameMs / bots;
}
BENCHMARK(BM_DedicatedServerBots)
    ->Args({0, Stretch.count()})
    ->Args({8, Stretch.count()})
    ->Args({16, Stretch.count()})
    ->Args({32, Stretch.count()})
    ->Args({64, Stretch.count()})
    ->Args({64, FightStretch.count()})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
