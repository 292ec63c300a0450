// The internet and LAN join services as the program loads them, under a test JoinMatchmaking
// with recording callbacks: hosts of our host library on loopback, the test master listing
// them, and servers of the test's own for what a host never answers.
#include "plugins/common/HostService.h"
#include "LoopbackMaster.h"
#include "PluginPorts.h"
#include "PluginWorkFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vesk::matchmaking;
using namespace vesk::matchmaking::lobby;

namespace jointest
{
namespace sockets = platform::sockets;

const std::string JoinKey = "tK3yQ9";
const char* const JoinKeyMap = "basic.gamename=gamename;\n"
                               "info.hostname=hostname;\n"
                               "info.mapname=mapname;\n"
                               "info.numplayers=numplayers;\n"
                               "info.hostport=hostport;\n"
                               "players.playername=player;\n";

std::string library(const char* name)
{
    return plugintest::builtLibrary(KV2031_PROGRAM, name);
}

// A hosted server of our host library: its name, map, players and game port.
class TestHost
{
public:
    TestHost(const char* serviceId, const std::string& address, unsigned basePort, std::string name,
             std::vector<std::string> players, int gamePort)
        : name(std::move(name)), players(std::move(players)), gamePort(gamePort)
    {
        record = std::make_unique<HostMatchmaking>(fillBasic, fillInfo, fillPlayers, nullptr, nullptr, this,
                                                   "kvrath2031d", "kvrath2031d");
        host = std::make_unique<LobbyHost>(serviceId, record.get(), address, basePort);
        host->start();
    }
    std::uint16_t port() { return host->getReporter().queryPort; }

    std::unique_ptr<HostMatchmaking> record;
    std::unique_ptr<LobbyHost> host;

private:
    static void fillBasic(void* self, int)
    {
        auto* h = static_cast<TestHost*>(self);
        h->record->hostData.basic.clear();
        h->record->hostData.basic.set("gamename", "kvrath2031d");
    }
    static void fillInfo(void* self, int)
    {
        auto* h = static_cast<TestHost*>(self);
        DataStorage& info = h->record->hostData.info;
        info.clear();
        info.set("hostport", std::to_string(h->gamePort).c_str());
        info.set("numplayers", std::to_string(h->players.size()).c_str());
        info.set("mapname", "Sample");
        info.set("hostname", h->name.c_str());
    }
    static void fillPlayers(void* self, int)
    {
        auto* h = static_cast<TestHost*>(self);
        DataStorage& players = h->record->hostData.players;
        players.clear();
        for (std::size_t i = 0; i < h->players.size(); ++i)
            players.setIndexed(int(i), "playername", h->players[i].c_str());
    }

    std::string name;
    std::vector<std::string> players;
    int gamePort;
};

// A server that is not ours: a UDP socket on any address answering datagrams with its text,
// the first `answers` of them (all when negative).
struct OtherServer
{
    OtherServer(std::uint16_t port, std::string reply, int answers = -1)
        : reply(std::move(reply)), answers(answers)
    {
        sockets::createUdp(socket);
        bound = sockets::bind(socket, sockets::Address::any(port)) == sockets::Error::None;
    }
    ~OtherServer() { sockets::close(socket); }
    void answer()
    {
        bool readable = false;
        while (sockets::waitReadable(socket, std::chrono::microseconds(0), readable) == sockets::Error::None &&
               readable)
        {
            char text[1500];
            std::size_t n = 0;
            sockets::Address from;
            if (sockets::receiveFrom(socket, text, sizeof text, n, from) != sockets::Error::None) break;
            ++queries;
            if (reply.empty() || (answers >= 0 && queries > answers)) continue;
            std::size_t sent = 0;
            sockets::sendTo(socket, reply.data(), reply.size(), from, sent);
        }
    }
    sockets::Handle socket = sockets::InvalidHandle;
    std::string reply;
    int answers;
    bool bound = false;
    int queries = 0;
};

struct Announcement
{
    std::string name;
    unsigned percent;
    bool isNew;
};

class JoinFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sockets::Version granted;
        ASSERT_EQ(sockets::startup({2, 2}, granted), sockets::Error::None);
    }
    void TearDown() override
    {
        join.reset();
        hosts.clear();
        others.clear();
        work.reset();
        sockets::cleanup();
    }

    // The program's JoinMatchmaking with the library loaded under the settings' extra lines.
    void load(const char* libraryName, const char* serviceId, const std::string& settings)
    {
        folder();
        work->dir.write("RidezurezirServers/MatchmakingSettings.ini", "game.key=" + JoinKey + ";\n" + settings);
        join = std::make_unique<JoinMatchmaking>(
            [](ServerData* data, unsigned percent, bool isNew, void* self)
            {
                // A client reads the record it is given: there is always one.
                if (data == nullptr)
                {
                    ADD_FAILURE() << "a server report without its record, at " << percent << " %";
                    return;
                }
                static_cast<JoinFixture*>(self)->announced.push_back(
                    {data->info.get("hostname"), percent, isNew});
            },
            [](unsigned state, void* self) { static_cast<JoinFixture*>(self)->states.push_back(state); },
            this, 10, "kvrath2031d", "kvrath2031d");
        ASSERT_TRUE(join->loadJoinService(library(libraryName), serviceId));
        service = serviceId;
    }

    // The working folder with the key map, for hosts made before the program's side.
    void folder()
    {
        if (!work) work = std::make_unique<plugintest::WorkFolder>(JoinKeyMap, nullptr);
    }

    // Frames of the program and the hosts until the test holds or a bound of frames passes.
    bool runUntil(const std::function<bool()>& done, int frames = 5000)
    {
        for (int i = 0; i < frames; ++i)
        {
            join->updateServices();
            for (auto& host : hosts)
                host->host->update();
            for (auto& other : others)
                other->answer();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool runUntilIdle()
    {
        return runUntil([&] { return !states.empty() && states.back() == 1; });
    }

    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        for (ServerData* data = join->serverTail; data != nullptr; data = data->prev)
            out.push_back(data->info.get("hostname") + " " + data->address + ":" + std::to_string(data->port));
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<plugintest::WorkFolder> work;
    std::unique_ptr<JoinMatchmaking> join;
    std::vector<std::unique_ptr<TestHost>> hosts;
    std::vector<std::unique_ptr<OtherServer>> others;
    std::vector<Announcement> announced;
    std::vector<unsigned> states;
    std::string service;
};
} // namespace jointest

using namespace jointest;

// Every report carries its server, with the records sent a query so far of all listed (all
// five asked at once: 100 each); a server that answers the broadcast but not its query is
// not reported.
TEST_F(JoinFixture, TheLanServiceListsTheGamesServersOnItsElevenPorts)
{
    const unsigned base = plugintest::freeBase(12);
    ASSERT_NE(base, 0u);
    load("LobbyLanJoin.so", "lan",
         "lan.broadcastAddress=127.255.255.255;\nlan.firstPort=" + std::to_string(base) +
             ";\nlan.listingTime=200;\nquery.timeout=200;\n");
    hosts.push_back(std::make_unique<TestHost>("lan", "0.0.0.0", base, "Alpha", std::vector<std::string>{"Ann"}, 1));
    hosts.push_back(std::make_unique<TestHost>("lan", "0.0.0.0", base, "Bravo", std::vector<std::string>{}, 2));
    others.push_back(std::make_unique<OtherServer>(base + 2, "\\hostname\\Plain\\final\\\\queryid\\1.1"));
    others.push_back(
        std::make_unique<OtherServer>(base + 3, "\\gamename\\othergame\\hostname\\Other\\final\\\\queryid\\1.1"));
    // Answers the broadcast, then never again: its queries time out.
    others.push_back(std::make_unique<OtherServer>(base + 4, "\\hostname\\Mute\\final\\", 1));
    // A host whose settings name no first port binds from the port it is given: past the
    // eleven the listing asks.
    work->dir.write("RidezurezirServers/MatchmakingSettings.ini", "game.key=" + JoinKey + ";\n");
    hosts.push_back(std::make_unique<TestHost>("lan", "0.0.0.0", base + 11, "Far", std::vector<std::string>{}, 3));
    ASSERT_EQ(hosts[0]->port(), base);
    ASSERT_EQ(hosts[1]->port(), base + 1);
    ASSERT_EQ(hosts[2]->port(), base + 11);
    ASSERT_TRUE(others[0]->bound && others[1]->bound && others[2]->bound);

    join->serverListFullUpdate(service);
    ASSERT_TRUE(runUntil([&] { return !states.empty() && states.back() == 4; }));
    join->serverListFullUpdate(service); // while querying: dropped
    ASSERT_TRUE(runUntilIdle());
    const std::string b = std::to_string(base);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha 127.0.0.1:" + b, "Bravo 127.0.0.1:" + std::to_string(base + 1),
                                                "Plain 127.0.0.1:" + std::to_string(base + 2)}));
    EXPECT_EQ(others[1]->queries, 2); // the broadcast and the status query: queried, not listed
    EXPECT_EQ(others[2]->queries, 2);
    EXPECT_EQ(announced.size(), 3u);
    for (const Announcement& a : announced)
        EXPECT_EQ(a.percent, 100u) << a.name;
    ServerData* alpha = join->findServer("127.0.0.1", base);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->players.getIndexed(0, "playername"), "Ann");
    EXPECT_NE(alpha->info.get("ping"), "9999");
    EXPECT_EQ(states, (std::vector<unsigned>{4, 1})); // a listing reports no state of its own

    // Again without clearing: the same servers, each entry reported as known.
    announced.clear();
    states.clear();
    join->serverListAuxUpdate(service, "127.0.0.1", base, QuerySingleServer);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(announced.size(), 3u);
    for (const Announcement& a : announced)
        EXPECT_FALSE(a.isNew) << a.name;
    EXPECT_EQ(join->serverCount, 3u);
}

TEST_F(JoinFixture, TheInternetServiceMirrorsTheMastersServersNumberedByQueryPort)
{
    folder();
    hosts.push_back(std::make_unique<TestHost>("internet", "127.0.0.1", plugintest::freeBase(1), "Alpha",
                                               std::vector<std::string>{"Ann", "Bob"}, 14567));
    hosts.push_back(std::make_unique<TestHost>("internet", "127.0.0.1", plugintest::freeBase(1), "Bravo",
                                               std::vector<std::string>{}, 14568));
    mastertest::ListScenario scenario;
    for (auto& host : hosts)
        scenario.servers.emplace_back("127.0.0.1", host->port());
    mastertest::LoopbackListMaster master(JoinKey, scenario);
    load("LobbyJoin.so", "internet", "master.listPort=" + std::to_string(master.port()) + ";\n");

    join->serverListFullUpdate(service);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(states, (std::vector<unsigned>{2, 4, 1}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha 127.0.0.1:" + std::to_string(hosts[0]->port()),
                                                "Bravo 127.0.0.1:" + std::to_string(hosts[1]->port())}));
    ASSERT_EQ(announced.size(), 2u);
    // Both asked at once: each answer reports both records sent.
    EXPECT_EQ(announced[0].percent, 100u);
    EXPECT_EQ(announced[1].percent, 100u);
    // Numbered by query port: the program finds each by its game port.
    const unsigned alphaId = join->findServerId("127.0.0.1", "14567");
    EXPECT_EQ(alphaId, hosts[0]->port());
    ServerData* alpha = join->findServer("127.0.0.1", alphaId);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->players.getIndexed(1, "playername"), "Bob");
    EXPECT_EQ(alpha->info.get("mapname"), "Sample");
    EXPECT_EQ(alpha->basic.get("gamename"), "kvrath2031d");
    ServerData* bravo = join->findServer("127.0.0.1", hosts[1]->port());
    ASSERT_NE(bravo, nullptr);
    EXPECT_EQ(bravo->players.count, 0u); // numplayers 0: no player values

    // The program's query of one server by that id reaches the right port.
    announced.clear();
    join->serverListAuxUpdate(service, "127.0.0.1", alphaId, QuerySingleServer);
    EXPECT_EQ(alpha->info.get("ping"), "9999");
    ASSERT_TRUE(runUntil([&] { return !announced.empty() && !states.empty() && states.back() == 1; }));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].name, "Alpha");
    EXPECT_FALSE(announced[0].isNew);
    EXPECT_NE(alpha->info.get("ping"), "9999");

    // Sorting announces every server again in the new order.
    struct Sort
    {
        const char* key;
        CompareMode mode;
        bool ascending;
        const char* first;
    };
    // "player_0" is no key of the key map: the servers' own key is sorted by.
    for (const Sort& sort : {Sort{"hostname", CompareText, true, "Alpha"}, Sort{"hostname", CompareText, false, "Bravo"},
                             Sort{"player_0", CompareTextNoCase, false, "Alpha"},
                             Sort{"player_0", CompareTextNoCase, true, "Bravo"}})
    {
        const std::string key = sort.key, first = sort.first;
        announced.clear();
        join->sortServers(service, sort.ascending, key, sort.mode);
        ASSERT_EQ(announced.size(), 2u) << key;
        EXPECT_EQ(announced[0].name, first) << key;
        EXPECT_EQ(announced[0].percent, 100u);
    }
    announced.clear();
    join->sortServers(service, true, "ping", CompareNumeric);
    EXPECT_EQ(announced.size(), 2u);
}

TEST_F(JoinFixture, AProgramMadeEntryGetsItsIdTheFirstTimeTheServiceReportsIt)
{
    folder();
    hosts.push_back(std::make_unique<TestHost>("internet", "127.0.0.1", plugintest::freeBase(1), "Alpha",
                                               std::vector<std::string>{}, 14567));
    load("LobbyJoin.so", "internet", "master.listPort=1;\n");
    ServerData* made = join->addServerData("internet", 0, "127.0.0.1", hosts[0]->port(), nullptr);
    join->serverListAuxUpdate(service, "127.0.0.1", hosts[0]->port(), QuerySingleServer);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(made->id, hosts[0]->port());
    EXPECT_NE(made->handle, nullptr);
    EXPECT_EQ(made->info.get("hostname"), "Alpha");
    EXPECT_EQ(join->serverCount, 1u);
}

TEST_F(JoinFixture, AFullUpdateWhileQueryingHaltsItAndStartsAnewOnALaterFrame)
{
    // A server that never answers keeps the first update querying.
    others.push_back(std::make_unique<OtherServer>(0, ""));
    sockets::Address bound;
    sockets::localAddress(others[0]->socket, bound);
    mastertest::ListScenario scenario;
    scenario.servers.emplace_back("127.0.0.1", bound.port);
    mastertest::LoopbackListMaster master(JoinKey, scenario);
    load("LobbyJoin.so", "internet", "master.listPort=" + std::to_string(master.port()) + ";\n");

    join->serverListFullUpdate(service);
    ASSERT_TRUE(runUntil([&] { return others[0]->queries == 1; }));
    states.clear();
    join->serverListFullUpdate(service); // busy: halts, retried each frame
    EXPECT_TRUE(states.empty());
    ASSERT_TRUE(runUntil([&] { return others[0]->queries == 2; }));
    EXPECT_EQ(master.requests().size(), 2u);
    EXPECT_EQ(states, (std::vector<unsigned>{1, 2, 4}));
    join->stopUpdate(service);
}

TEST_F(JoinFixture, NoMasterEndsTheRequestQuietly)
{
    std::uint16_t closed = 0;
    {
        mastertest::LoopbackListMaster gone(JoinKey, {});
        closed = gone.port();
    }
    load("LobbyJoin.so", "internet", "master.listPort=" + std::to_string(closed) + ";\n");
    testing::internal::CaptureStderr();
    join->serverListFullUpdate(service);
    const std::string err = testing::internal::GetCapturedStderr();
    // One line says it: the master and why.
    EXPECT_NE(err.find("cannot be reached"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    runUntil([] { return false; }, 20);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(join->serverCount, 0u);
}

TEST_F(JoinFixture, AnInfoUpdateWithoutFilterQueriesEveryListedServerOnceAgain)
{
    std::vector<std::string> replies;
    for (int i = 0; i < 10; ++i)
        replies.push_back("\\hostname\\S" + std::to_string(i) + "\\final\\\\queryid\\1.1");
    mastertest::LoopbackServers servers(replies);
    mastertest::ListScenario scenario;
    for (std::uint16_t port : servers.ports)
        scenario.servers.emplace_back("127.0.0.1", port);
    mastertest::LoopbackListMaster master(JoinKey, scenario);
    load("LobbyJoin.so", "internet", "master.listPort=" + std::to_string(master.port()) + ";\n");
    join->serverListFullUpdate(service);
    ASSERT_TRUE(runUntilIdle());
    ASSERT_EQ(announced.size(), 10u);

    announced.clear();
    states.clear();
    join->serverListInfoUpdate(service, "", QueryType1);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(announced.size(), 10u);
    for (std::size_t i = 0; i < servers.ports.size(); ++i)
        EXPECT_EQ(servers.queriesOf(i), 2) << i;
    for (const Announcement& a : announced)
        EXPECT_FALSE(a.isNew) << a.name;
    EXPECT_EQ(master.requests().size(), 1u); // no new list
}
