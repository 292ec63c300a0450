// The host's answer to "\status\" on a full server of 32 players: the query layer with the
// program's reply callbacks filling the groups on every query and the shipped key map
// renaming every key, beside a plain formatting of the same pairs into one buffer sent in
// packets of the same size. Both send to a loopback socket that the run empties. Each
// reports replies per second.
#include "plugins/common/HostService.h"
#include "session/matchmaking/HostReplies.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace vesk::matchmaking;
using namespace vesk::matchmaking::lobby;
namespace mm = kv::matchmaking;
namespace sockets = platform::sockets;

constexpr int Players = 32;

// A running 32-player game's values.
class FullServer final : public mm::HostReplySource
{
public:
    HostMatchmaking* replyRecord() override { return record; }
    bool hasGame() override { return true; }
    bool hasGameServer() override { return true; }
    mm::BasicReplyValues basicReplyValues() override { return {"1.8", 1033, "English"}; }
    mm::InfoReplyValues infoReplyValues() override
    {
        mm::InfoReplyValues v;
        v.hostName = "KV2031 Sample Server";
        v.hostPort = 14567;
        v.mapName = "Sample";
        v.gameType = 2;
        v.gameState = 2;
        v.maxPlayers = Players;
        v.dedicated = true;
        v.version = "1.8";
        return v;
    }
    std::vector<mm::ReplyPlayer> replyPlayers() override
    {
        std::vector<mm::ReplyPlayer> players;
        for (int i = 0; i < Players; ++i)
            players.push_back(
                {"Player number " + std::to_string(i), i, i / 2, i * 10, 40 + i, 1 + i % 2, false});
        return players;
    }
    mm::RuleReplyValues ruleReplyValues() override
    {
        mm::RuleReplyValues v;
        v.version = "1.8";
        v.gameType = 2;
        v.timeLimit = 20;
        v.numberOfRounds = 5;
        return v;
    }

    HostMatchmaking* record = nullptr;
};

void onBasic(void* u, int)
{
    mm::fillBasicReply(static_cast<FullServer*>(u));
}
void onInfo(void* u, int)
{
    mm::fillInfoReply(static_cast<FullServer*>(u));
}
void onPlayers(void* u, int)
{
    mm::fillPlayersReply(static_cast<FullServer*>(u));
}
void onTeams(void* u, int)
{
    mm::fillTeamsReply(static_cast<FullServer*>(u));
}
void onRules(void* u, int)
{
    mm::fillRulesReply(static_cast<FullServer*>(u));
}

// Every query falls in a second of its own: the rate limit never holds one back.
std::uint32_t benchNow = 1;
std::uint32_t benchClock()
{
    return benchNow += 1000;
}

// The server's record and its started "lan" service on loopback; the shipped key map is
// read from the data folder.
struct Host
{
    Host()
    {
        sockets::Version granted;
        sockets::startup({2, 2}, granted);
        sockets::createUdp(client);
        sockets::bind(client, sockets::Address::loopback(0));
        sockets::localAddress(client, clientAddress);
        record = std::make_unique<HostMatchmaking>(onBasic, onInfo, onPlayers, onTeams, onRules, &source,
                                                   "kvrath2031d", "kvrath2031d");
        source.record = record.get();
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(KV_DATA_DIR);
        service = std::make_unique<LobbyHost>("lan", record.get(), "127.0.0.1", 22000);
        std::filesystem::current_path(previous);
        service->start();
        service->getReporter().clock = &benchClock;
    }
    ~Host()
    {
        service.reset();
        record.reset();
        sockets::close(client);
        sockets::cleanup();
    }

    // Empties the client's socket; answers the bytes read.
    std::size_t drain()
    {
        std::size_t bytes = 0;
        bool readable = false;
        char packet[2048];
        while (sockets::waitReadable(client, std::chrono::microseconds(0), readable) ==
                   sockets::Error::None &&
               readable)
        {
            std::size_t n = 0;
            sockets::Address from;
            if (sockets::receiveFrom(client, packet, sizeof packet, n, from) != sockets::Error::None) break;
            bytes += n;
        }
        return bytes;
    }

    FullServer source;
    std::unique_ptr<HostMatchmaking> record;
    std::unique_ptr<LobbyHost> service;
    sockets::Handle client = sockets::InvalidHandle;
    sockets::Address clientAddress;
};

void BM_StatusReplyThroughTheQueryLayer(benchmark::State& state)
{
    Host host;
    if (!host.service->active())
    {
        state.SkipWithError("the host service did not start");
        return;
    }
    const std::string query = "\\status\\";
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        parseQuery(host.service->getReporter(), query.data(), query.size(), host.clientAddress);
        bytes += host.drain();
    }
    state.counters["replies/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/reply"] =
        double(bytes) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_StatusReplyThroughTheQueryLayer);

void BM_StatusReplyPlainlyFormatted(benchmark::State& state)
{
    Host host;
    // The same pairs, gathered once under the key map's names.
    onBasic(&host.source, 0);
    onInfo(&host.source, 0);
    onPlayers(&host.source, 0);
    onTeams(&host.source, 0);
    onRules(&host.source, 0);
    struct Pair
    {
        std::string key, value;
    };
    std::vector<Pair> pairs;
    const KeyMap& keys = host.service->getKeyMap();
    for (const DataStorage* group :
         {&host.record->hostData.basic, &host.record->hostData.info, &host.record->hostData.rules})
        for (const DataStorageEntry* e = group->head; e != nullptr; e = e->next)
            pairs.push_back({keys.lookup(e->key), e->value});
    for (const DataStorage* group : {&host.record->hostData.players, &host.record->hostData.teams})
        for (const DataStorageEntry* e = group->head; e != nullptr; e = e->next)
            pairs.push_back({keys.lookup(e->key) + "_" + e->index, e->value});

    std::vector<char> buffer(64 * 1024);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        std::size_t used = 0;
        for (const Pair& p : pairs)
            used += std::size_t(std::snprintf(buffer.data() + used, buffer.size() - used, "\\%s\\%s",
                                              p.key.c_str(), p.value.c_str()));
        used +=
            std::size_t(std::snprintf(buffer.data() + used, buffer.size() - used, "\\final\\\\queryid\\2.1"));
        for (std::size_t at = 0; at < used; at += MaxPacketText)
        {
            std::size_t sent = 0;
            sockets::sendTo(host.client, buffer.data() + at, std::min(MaxPacketText, used - at),
                            host.clientAddress, sent);
        }
        bytes += host.drain();
    }
    state.counters["replies/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/reply"] =
        double(bytes) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_StatusReplyPlainlyFormatted);
} // namespace

BENCHMARK_MAIN();
