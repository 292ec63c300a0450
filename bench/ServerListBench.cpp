// A full server list update against the loopback test master listing 500 servers that
// answer at once (servers of the benchmark's own on loopback), from the request to the
// report of 100% (the last answer or time-out: "answered" says how many answered by then),
// with 10 and with 25 queries in flight; beside it the same 500 status
// queries sent and answered one after another on one socket. The ratio of the two is the
// gain of the concurrent slots less what the list, its parsing and its callbacks cost.
#include "plugins/LoopbackMaster.h"
#include "plugins/common/ServerList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace vesk::matchmaking::lobby;
namespace sockets = platform::sockets;

constexpr int Servers = 500;
const std::string BenchKey = "tK3yQ9";

struct Bench
{
    Bench()
    {
        std::vector<std::string> replies;
        for (int i = 0; i < Servers; ++i)
            replies.push_back("\\gamename\\kvrath2031d\\hostname\\Server " + std::to_string(i) +
                              "\\mapname\\Sample\\numplayers\\4\\maxplayers\\16\\player_0\\Ann\\player_1\\Bob"
                              "\\player_2\\Cid\\player_3\\Dee\\final\\\\queryid\\1.1");
        servers = std::make_unique<mastertest::LoopbackServers>(replies);
        mastertest::ListScenario scenario;
        for (std::uint16_t port : servers->ports)
            scenario.servers.emplace_back("127.0.0.1", port);
        master = std::make_unique<mastertest::LoopbackListMaster>(BenchKey, scenario);
    }
    std::unique_ptr<mastertest::LoopbackServers> servers;
    std::unique_ptr<mastertest::LoopbackListMaster> master;
};

Bench& bench()
{
    static Bench b;
    return b;
}

struct Progress
{
    int answered = 0;
    bool full = false;
};

void onMessage(ServerList&, int message, void* instance, ServerRecord*, int progress)
{
    auto* p = static_cast<Progress*>(instance);
    if (message != ListMessageServer) return;
    ++p->answered;
    if (progress == 100) p->full = true;
}

void FullUpdate(benchmark::State& state)
{
    Bench& b = bench();
    ListNetwork net;
    net.gameKey = BenchKey;
    net.maxQueries = int(state.range(0));
    net.masterPort = b.master->port();
    int answered = 0;
    for (auto _ : state)
    {
        Progress progress;
        ServerList list(ListLimits{}, net, onMessage, &progress);
        if (list.update(true, nullptr, ListQueryStatus) != ListErrorNone)
        {
            state.SkipWithError("the master did not take the request");
            return;
        }
        while (list.state != ListIdle && !progress.full)
            list.think();
        answered += progress.answered;
        state.PauseTiming();
        list.halt();
        while (list.state != ListIdle)
            list.think();
        state.ResumeTiming();
    }
    state.counters["answered"] = benchmark::Counter(double(answered), benchmark::Counter::kAvgIterations);
}
BENCHMARK(FullUpdate)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

void OneAfterAnother(benchmark::State& state)
{
    Bench& b = bench();
    sockets::Version granted;
    sockets::startup({1, 1}, granted);
    sockets::Handle s = sockets::InvalidHandle;
    sockets::createUdp(s);
    int answered = 0;
    for (auto _ : state)
        for (std::uint16_t port : b.servers->ports)
        {
            std::size_t sent = 0;
            sockets::sendTo(s, "\\status\\", 8, sockets::Address::loopback(port), sent);
            bool readable = false;
            if (sockets::waitReadable(s, std::chrono::milliseconds(3000), readable) != sockets::Error::None ||
                !readable)
                continue;
            char reply[1500];
            std::size_t got = 0;
            sockets::Address from;
            if (sockets::receiveFrom(s, reply, sizeof reply - 1, got, from) == sockets::Error::None) ++answered;
        }
    state.counters["answered"] = benchmark::Counter(double(answered), benchmark::Counter::kAvgIterations);
    sockets::close(s);
    sockets::cleanup();
}
BENCHMARK(OneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
