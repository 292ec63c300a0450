// A dedicated server that one of its players floods, the way a hostile user would: the KV2031
// program runs a dedicated server of the sample level (game.serverMaxPlayers 64, null
// renderer) on a copy of data/; 16 headless players of this process join it from four loopback
// addresses and each says a line every two seconds; a 17th joins from a fifth address and sends
// 300 packets a second, each with 14 chat lines of 63 characters, or 14 name changes. Over the
// stretch the server's resident memory (growth and peak, /proc/<pid>/status) and its share of a
// core (/proc/<pid>/stat) are read, with the share of the quiet players' lines that reached the
// others and when the flooder was kicked. Beside it the same server and players for the same
// stretch without the flood, and a flooder who joins again each time he is kicked and floods on.
//
// KV_BENCH_PROGRAM names another build of the program to measure the same way (one before a
// change, for the figures beside it).
#include "ProgramBench.h"
#include "session/LoopbackClient.h"
#include "session/LoopbackCrowd.h"
#include "support/ProgramInstall.h"
#include "support/TestPaths.h"

#include "net/replication/PlayerMessages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace
{
namespace fs = std::filesystem;
namespace net = vesk::tyr3::net;
using Clock = std::chrono::steady_clock;
using servertest::LoopbackClient;
using vesk::tyr3::u8;

constexpr auto Stretch = std::chrono::seconds(30);
constexpr auto HostTimeout = std::chrono::seconds(180);
constexpr auto JoinTimeout = std::chrono::seconds(120);
constexpr int QuietPlayers = 16;
constexpr int PlayersPerAddress = 4;
constexpr double FloodPacketsPerSecond = 300.0;
constexpr int ItemsPerPacket = 14;
constexpr double QuietLineSeconds = 2.0;
constexpr double StepSeconds = 0.01;
constexpr vesk::tyr3::u32 KickedReason = 21;

enum class Flood
{
    None,
    Chat,
    Names,
};

struct Measured
{
    double share = -1.0;
    double rssStart = 0.0, rssEnd = 0.0, rssPeak = 0.0;
    // Lines of the quiet players heard by the other quiet players, of those said.
    double heard = 0.0;
    // Seconds into the stretch of the first kick; negative when the flooder was not kicked.
    double kickedAfter = -1.0;
    int kicks = 0;
    double floodPackets = 0.0;
};

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

bool joinedServer(const LoopbackClient& c)
{
    return c.count(net::ClockSyncMessage::TypeId) > 0;
}

bool kicked(const LoopbackClient& c)
{
    return std::find(c.events.begin(), c.events.end(), KickedReason) != c.events.end();
}

// The server program with its install, ended (and waited for) with the run.
struct Server
{
    testsupport::ProgramInstall made;
    pid_t pid = 0;
    ~Server()
    {
        if (pid != 0)
        {
            kill(pid, SIGTERM);
            testsupport::waitForProgram(pid, std::chrono::seconds(60), std::chrono::milliseconds(20), [] {});
        }
        testsupport::removeProgramInstall(made);
    }
};

// The socket layer of the run's clients, in place while it lives.
struct Sockets
{
    Sockets()
    {
        previous = net::socketLayer;
        net::socketLayer = &layer;
        layer.startup();
    }
    ~Sockets()
    {
        layer.shutdown();
        net::socketLayer = previous;
    }
    servertest::SourceSocketLayer layer;
    net::SocketLayer* previous = nullptr;
};

class FloodRun
{
public:
    FloodRun(Flood kind, bool rejoin) : kind(kind), rejoin(rejoin) {}

    Measured run(std::string& error)
    {
        Measured m;
        Server server;
        if (!startServer(server, error)) return m;
        Sockets sockets;
        layer = &sockets.layer;
        servertest::fileCheckWords(benchsupport::programUnderTest(), server.made.install, checks);
        for (int i = 0; i <= QuietPlayers; ++i)
        {
            clients.push_back(std::make_unique<LoopbackClient>());
            if (!connect(i))
            {
                error = "client " + std::to_string(i) + " could not connect";
                return m;
            }
        }
        const auto joinStart = Clock::now();
        while (!std::all_of(clients.begin(), clients.end(), [](const auto& c) { return joinedServer(*c); }))
        {
            if (Clock::now() - joinStart > JoinTimeout)
            {
                error = "the players did not join";
                return m;
            }
            stepAll(StepSeconds);
        }
        stepAll(2.0);
        measure(server.pid, m);
        // What the quiet players said last is still on its way.
        stepAll(1.5);
        m.heard = heardShare();
        if (waitpid(server.pid, nullptr, WNOHANG) != 0)
        {
            error = "the server ended";
            m.share = -1.0;
        }
        clients.clear();
        return m;
    }

private:
    bool startServer(Server& server, std::string& error)
    {
        try
        {
            if (!testsupport::makeProgramInstall("kv2031-bench-flood", server.made))
            {
                error = "no install folder";
                return false;
            }
        }
        catch (const fs::filesystem_error& e)
        {
            error = e.what();
            return false;
        }
        port = testsupport::freeLoopbackPort();
        std::ofstream(fs::path(server.made.install) / "Settings/ServerSettings.con", std::ios::app)
            << "\ngame.serverMaxPlayers 64\ngame.setServerIP 127.0.0.1\ngame.setServerPort " << port << "\n";
        server.pid =
            testsupport::startProgram(benchsupport::programUnderTest(), {"+restart", "1", "+dedicated", "1"},
                                      server.made, "kv2031-no-video");
        const auto start = Clock::now();
        while (server.pid != 0 && Clock::now() - start < HostTimeout)
        {
            if (benchsupport::countOf(benchsupport::allLogs(server.made), "Hosting level") > 0) return true;
            if (waitpid(server.pid, nullptr, WNOHANG) != 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        error = "the server did not host its level";
        return false;
    }

    LoopbackClient& flooder() { return *clients.back(); }

    // Player i connects from the address of his group (the flooder from one of his own).
    bool connect(int i)
    {
        layer->source = "127.0.0." + std::to_string(1 + i / PlayersPerAddress);
        return clients[size_t(i)]->connect(port, (i < QuietPlayers ? "Quiet" : "Flood") + std::to_string(i),
                                           u8(1 + i % 2), checks);
    }

    void stepAll(double seconds)
    {
        const auto start = Clock::now();
        do
        {
            for (auto& c : clients)
                c->step();
            std::this_thread::sleep_for(std::chrono::duration<double>(StepSeconds));
        } while (secondsSince(start) < seconds);
    }

    // One packet's worth of the flood in the flooder's queues.
    void fillFlood()
    {
        if (kind == Flood::Chat)
        {
            const std::string line(63, 'x');
            for (int i = 0; i < ItemsPerPacket; ++i)
                flooder().chat().postChat(line, 0);
        }
        else if (kind == Flood::Names)
        {
            for (int i = 0; i < ItemsPerPacket; ++i)
            {
                net::PlayerNameChangeMessage change;
                change.setName(("Flood" + std::to_string(++names)).c_str());
                flooder().messages().postMessage(change);
            }
        }
    }

    void measure(pid_t pid, Measured& m)
    {
        m.rssStart = m.rssPeak = servertest::residentMegabytes(pid);
        const double cpuBefore = benchsupport::processCpuSeconds(pid);
        const auto start = Clock::now();
        double nextQuiet = 0.0, nextFlood = 0.0, nextSample = 0.0, previous = 0.0;
        int floodPackets = 0;
        for (double t = 0.0; t < std::chrono::duration<double>(Stretch).count(); t = secondsSince(start))
        {
            // 300 packets a second, a late iteration catching up on what it missed.
            const bool flooding = kind != Flood::None && (rejoin || m.kicks == 0) && joinedServer(flooder());
            for (int burst = 0; flooding && t >= nextFlood && burst < 16; ++burst)
            {
                nextFlood += 1.0 / FloodPacketsPerSecond;
                fillFlood();
                flooder().step();
                ++floodPackets;
                if (!kicked(flooder())) continue;
                if (m.kicks++ == 0) m.kickedAfter = t;
                if (!rejoin) break;
                // He is back at once, from the same address.
                clients.back() = std::make_unique<LoopbackClient>();
                connect(QuietPlayers);
                break;
            }
            if (!flooding) nextFlood = t;
            if (flooding) floodSeconds += t - previous;
            previous = t;
            if (t >= nextQuiet)
            {
                nextQuiet += StepSeconds;
                sayQuietLines(t);
                for (int i = 0; i < QuietPlayers; ++i)
                    clients[size_t(i)]->step();
                if (!flooding) flooder().step();
            }
            if (t >= nextSample)
            {
                nextSample += 0.5;
                m.rssPeak = std::max(m.rssPeak, servertest::residentMegabytes(pid));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double wall = secondsSince(start);
        const double cpuAfter = benchsupport::processCpuSeconds(pid);
        m.rssEnd = servertest::residentMegabytes(pid);
        m.rssPeak = std::max(m.rssPeak, m.rssEnd);
        // Over the time the flooder flooded.
        m.floodPackets = floodSeconds > 0.0 ? floodPackets / floodSeconds : 0.0;
        m.share = cpuBefore < 0 || cpuAfter < 0 ? -1.0 : (cpuAfter - cpuBefore) / wall;
    }

    // Each quiet player says a line every two seconds, the players spread over the period.
    void sayQuietLines(double t)
    {
        for (int i = 0; i < QuietPlayers; ++i)
        {
            const double due = QuietLineSeconds * (double(spoken[size_t(i)]) + double(i) / QuietPlayers);
            if (t < due) continue;
            clients[size_t(i)]->chat().postChat("quiet " + std::to_string(spoken[size_t(i)]), 0);
            ++spoken[size_t(i)];
            ++said;
        }
    }

    double heardShare() const
    {
        if (said == 0) return 0.0;
        long heard = 0;
        for (int i = 0; i < QuietPlayers; ++i)
            for (const std::string& line : clients[size_t(i)]->chatLines)
                if (line.find(" all quiet ") != std::string::npos) ++heard;
        return double(heard) / double(said * (QuietPlayers - 1));
    }

    Flood kind;
    bool rejoin;
    vesk::tyr3::u16 port = 0;
    vesk::tyr3::u32 checks[3] = {};
    servertest::SourceSocketLayer* layer = nullptr;
    double floodSeconds = 0.0;
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    std::vector<int> spoken = std::vector<int>(QuietPlayers, 0);
    long said = 0;
    int names = 0;
};

void runFlood(benchmark::State& state, Flood kind, bool rejoin = false)
{
    net::registerNetMessageTypes();
    Measured m;
    if (!benchsupport::measureOnce(state, Stretch, m,
                                   [&](std::string& error) { return FloodRun(kind, rejoin).run(error); }))
        return;
    state.counters["cpu_share"] = m.share;
    state.counters["rss_start_mb"] = m.rssStart;
    state.counters["rss_growth_mb"] = m.rssEnd - m.rssStart;
    state.counters["rss_peak_mb"] = m.rssPeak;
    state.counters["quiet_lines_heard"] = m.heard;
    state.counters["kicked_after_s"] = m.kickedAfter;
    state.counters["kicks"] = m.kicks;
    state.counters["flood_packets_per_s"] = m.floodPackets;
}

void BM_ServerWithoutFlood(benchmark::State& state)
{
    runFlood(state, Flood::None);
}
void BM_ServerChatFlood(benchmark::State& state)
{
    runFlood(state, Flood::Chat);
}
void BM_ServerNameChangeFlood(benchmark::State& state)
{
    runFlood(state, Flood::Names);
}
void BM_ServerChatFloodJoiningAgain(benchmark::State& state)
{
    runFlood(state, Flood::Chat, true);
}
BENCHMARK(BM_ServerWithoutFlood)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerChatFlood)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerNameChangeFlood)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerChatFloodJoiningAgain)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
