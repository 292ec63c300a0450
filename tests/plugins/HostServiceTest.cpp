// The host service over a test HostMatchmaking: its replies to queries (from a socket of the
// test's own, read back there), the request functions' calls, heartbeats under a clock of
// the test's own, query ports, the rate limit per source and the budget of replies to
// sources that have not shown they receive.
#include "plugins/common/HostService.h"
#include "LoopbackMaster.h"
#include "PluginPorts.h"
#include "PluginWorkFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace vesk::matchmaking;
using namespace vesk::matchmaking::lobby;
namespace sockets = platform::sockets;

namespace
{
const char* const HostKeyMap = "basic.gamename=gamename;\n"
                               "info.hostname=hostname;\n"
                               "info.mapname=mapname;\n"
                               "players.playername=player;\n"
                               "players.kills=kills;\n";
const std::string GameKey = "tK3yQ9";

struct Pair
{
    std::string index; // empty: none
    std::string key, value;
};

struct Groups
{
    std::vector<Pair> basic{{"", "gamename", "kvrath2031d"}, {"", "gamever", "1.8"}};
    std::vector<Pair> info{{"", "hostname", "Alpha"}, {"", "mapname", "Sample"}};
    std::vector<Pair> players{{"0", "playername", "Ann"}, {"0", "kills", "3"}};
    std::vector<Pair> teams{{"0", "teamname", "red"}, {"1", "teamname", "blue"}};
    std::vector<Pair> rules{{"", "Time Limit", "20"}};
    int fills = 0;
};

// The texts of the groups above: unlisted keys go out under the program's names.
const std::string Basic = "\\gamename\\kvrath2031d\\gamever\\1.8";
const std::string Info = "\\hostname\\Alpha\\mapname\\Sample";
const std::string Rules = "\\Time Limit\\20";
const std::string Players = "\\player_0\\Ann\\kills_0\\3\\teamname_0\\red\\teamname_1\\blue";

// The group in the pairs' order (a storage puts new entries in front).
void fill(DataStorage& storage, const std::vector<Pair>& pairs)
{
    storage.clear();
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
        if (it->index.empty())
            storage.set(it->key.c_str(), it->value.c_str());
        else
            storage.setGrouped(it->index.c_str(), it->key.c_str(), it->value.c_str());
}

std::uint32_t testNow = 1000;
std::uint32_t testClock()
{
    return testNow;
}

using plugintest::freeBase;
using plugintest::openLoopbackUdp;

class HostServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sockets::Version granted;
        ASSERT_EQ(sockets::startup({2, 2}, granted), sockets::Error::None);
        client = openLoopbackUdp(clientAddress);
        master = openLoopbackUdp(masterAddress);
        ASSERT_NE(client, sockets::InvalidHandle);
        ASSERT_NE(master, sockets::InvalidHandle);
        writeSettings("query.rateLimit=1000;\n");
        record = std::make_unique<HostMatchmaking>(
            [](void* u, int) { fillOf(u, &Groups::basic, &ServerData::basic); },
            [](void* u, int) { fillOf(u, &Groups::info, &ServerData::info); },
            [](void* u, int) { fillOf(u, &Groups::players, &ServerData::players); },
            [](void* u, int) { fillOf(u, &Groups::teams, &ServerData::teams); },
            [](void* u, int) { fillOf(u, &Groups::rules, &ServerData::rules); }, this, "listed",
            "kvrath2031d"); // a host reports under the second name, the engine name
        testNow = 1000;
    }
    void TearDown() override
    {
        hosts.clear();
        record.reset();
        work.reset();
        sockets::close(client);
        sockets::close(master);
        sockets::cleanup();
    }

    static void fillOf(void* fixture, std::vector<Pair> Groups::*pairs, DataStorage ServerData::*storage)
    {
        auto* self = static_cast<HostServiceFixture*>(fixture);
        ++self->groups.fills;
        fill(self->record->hostData.*storage, self->groups.*pairs);
    }

    // The plug-ins' settings: the test key, the test's master and the extra lines.
    void writeSettings(const std::string& extra)
    {
        settings = "game.key=" + GameKey +
                   ";\nmaster.host=127.0.0.1;\nmaster.heartbeatPort=" + std::to_string(masterAddress.port) +
                   ";\n" + extra;
        work.reset();
        work = std::make_unique<plugintest::WorkFolder>(HostKeyMap, settings.c_str());
    }

    // A started service on loopback from the base port (a free one when 0).
    LobbyHost& startHost(const char* serviceId, unsigned base = 0)
    {
        hosts.push_back(
            std::make_unique<LobbyHost>(serviceId, record.get(), "127.0.0.1", base ? base : freeBase(1)));
        LobbyHost& host = *hosts.back();
        host.start();
        EXPECT_TRUE(host.active());
        return host;
    }

    std::uint16_t portOf(LobbyHost& host) { return host.getReporter().queryPort; }

    // Every datagram waiting on the socket.
    static std::vector<std::string> drain(sockets::Handle s, int firstWaitMs = 200)
    {
        std::vector<std::string> got;
        bool readable = false;
        auto wait = std::chrono::milliseconds(firstWaitMs);
        while (sockets::waitReadable(s, wait, readable) == sockets::Error::None && readable)
        {
            wait = std::chrono::milliseconds(0);
            char text[2048];
            std::size_t n = 0;
            sockets::Address from;
            if (sockets::receiveFrom(s, text, sizeof text, n, from) != sockets::Error::None) break;
            got.emplace_back(text, n);
        }
        return got;
    }

    // The reply the service writes for the query text, as the reporter gets it from the client.
    std::vector<std::string> ask(LobbyHost& host, const std::string& text)
    {
        parseQuery(host.getReporter(), text.data(), text.size(), clientAddress);
        return drain(client, 50);
    }

    // The same through the sockets: sent to the query port, answered in one update.
    void send(LobbyHost& host, const std::string& text)
    {
        std::size_t sent = 0;
        sockets::sendTo(client, text.data(), text.size(), sockets::Address::loopback(portOf(host)), sent);
    }

    Groups groups;
    std::string settings;
    std::unique_ptr<plugintest::WorkFolder> work;
    std::unique_ptr<HostMatchmaking> record;
    std::vector<std::unique_ptr<LobbyHost>> hosts;
    sockets::Handle client = sockets::InvalidHandle, master = sockets::InvalidHandle;
    sockets::Address clientAddress, masterAddress;
};

std::string repeated(char c, std::size_t n)
{
    return std::string(n, c);
}
} // namespace

TEST_F(HostServiceFixture, QueriesGetTheirPartsInKeyOrderNumberedAndFinal)
{
    const std::string longChallenge = repeated('c', 129);
    const std::string validate = "\\validate\\" + mastertest::validateFor(GameKey, "XYZ");
    struct Case
    {
        const char* name;
        std::string query;
        std::vector<std::string> packets;
    };
    const Case cases[] = {
        {"status", "\\status\\", {Basic + Info + Rules + Players + "\\final\\\\queryid\\2.1"}},
        {"basic and info", "\\basic\\\\info\\", {Basic + Info + "\\final\\\\queryid\\2.1"}},
        {"info and rules", "\\info\\\\rules\\", {Info + Rules + "\\final\\\\queryid\\2.1"}},
        {"key order, not text order", "\\players\\\\basic\\", {Basic + Players + "\\final\\\\queryid\\2.1"}},
        {"repeated key",
         "\\status\\\\status\\",
         {Basic + Info + Rules + Players + "\\final\\\\queryid\\2.1"}},
        {"packets",
         "\\packets\\",
         {Basic + "\\queryid\\2.1", Info + "\\queryid\\2.2", Rules + "\\queryid\\2.3",
          Players + "\\final\\\\queryid\\2.4"}},
        {"secure",
         "\\status\\\\secure\\XYZ",
         {Basic + Info + Rules + Players + validate + "\\final\\\\queryid\\2.1"}},
        {"echo", "\\echo\\hello", {"\\echo\\hello\\final\\\\queryid\\2.1"}},
        {"echo of 1351 characters", "\\echo\\" + repeated('e', 1351), {"\\final\\\\queryid\\2.1"}},
        {"challenge of 129 characters", "\\basic\\\\secure\\" + longChallenge, {}},
        {"challenge of 129 characters after packets",
         "\\packets\\\\secure\\" + longChallenge,
         {Basic + "\\queryid\\2.1", Info + "\\queryid\\2.2", Rules + "\\queryid\\2.3"}},
        {"raw packet", ";\\status\\", {}},
        {"cut key", "\\stat", {"\\final\\\\queryid\\2.1"}},
        {"unknown key", "\\nothing\\", {"\\final\\\\queryid\\2.1"}},
        {"empty", "", {"\\final\\\\queryid\\2.1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        hosts.clear();
        LobbyHost& host = startHost("internet");
        testing::internal::CaptureStderr();
        EXPECT_EQ(ask(host, c.query), c.packets);
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(HostServiceFixture, TheSecondQueryIsNumberedOnAndTheMasterAcceptsTheValidate)
{
    LobbyHost& host = startHost("lan");
    ask(host, "\\basic\\");
    const std::vector<std::string> reply = ask(host, "\\status\\\\secure\\XYZ");
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_NE(reply[0].find("\\queryid\\3.1"), std::string::npos) << reply[0];
    mastertest::LoopbackMaster checker(GameKey);
    EXPECT_EQ(checker.checkReply(reply, "XYZ"), "");
}

TEST_F(HostServiceFixture, ALongReplyIsSplitAtPairsIntoNumberedPacketsEachPairOnce)
{
    groups.info.clear();
    for (int i = 0; i < 100; ++i) // 100 pairs of 30 characters
    {
        char key[16];
        std::snprintf(key, sizeof key, "key%011d", i);
        groups.info.push_back({"", key, repeated('v', 14)});
    }
    LobbyHost& host = startHost("internet");
    const std::vector<std::string> packets = ask(host, "\\info\\");
    ASSERT_GE(packets.size(), 3u);
    std::string all;
    for (std::size_t i = 0; i < packets.size(); ++i)
    {
        const std::string id = "\\queryid\\2." + std::to_string(i + 1);
        ASSERT_GE(packets[i].size(), id.size());
        EXPECT_EQ(packets[i].substr(packets[i].size() - id.size()), id);
        const std::string body = packets[i].substr(0, packets[i].size() - id.size());
        EXPECT_LE(body.size(), MaxPacketText);
        EXPECT_EQ(body.find("\\final\\") != std::string::npos, i + 1 == packets.size()) << i;
        all += body;
    }
    std::string expected;
    for (const Pair& p : groups.info)
        expected += "\\" + p.key + "\\" + p.value;
    EXPECT_EQ(all, expected + "\\final\\");
}

TEST_F(HostServiceFixture, AFullBufferGoesOnAtThePairsIndexWithoutRefilling)
{
    groups.info.clear();
    for (int i = 0; i < 100; ++i)
    {
        std::string key(1, 'k');
        key += std::to_string(1000 + i) + repeated('k', 9);
        groups.info.push_back({"", key, repeated('v', 14)});
    }
    LobbyHost& host = startHost("internet");
    groups.fills = 0;
    std::vector<std::size_t> pairsPerCall;
    std::string all;
    for (int call = 0; call < 6; ++call)
    {
        char buffer[ReplyCapacity];
        buffer[0] = '\0';
        host.infoRequest(buffer, ReplyCapacity);
        const std::string text = buffer;
        pairsPerCall.push_back(text.size() / 30);
        all += text;
        if (text.empty()) break;
    }
    EXPECT_EQ(pairsPerCall, (std::vector<std::size_t>{46, 46, 8, 0}));
    EXPECT_EQ(groups.fills, 1);
    std::string expected;
    for (const Pair& p : groups.info)
        expected += "\\" + p.key + "\\" + p.value;
    EXPECT_EQ(all, expected);
}

TEST_F(HostServiceFixture, TeamPairsThatDoNotFitGoOnInTheNextCall)
{
    groups.players = {{"0", "playername", "Ann"}};
    groups.teams.clear();
    for (int i = 0; i < 80; ++i)
        groups.teams.push_back({std::to_string(i), "teamname", "team" + repeated('t', 20)});
    LobbyHost& host = startHost("internet");
    std::string all;
    int calls = 0;
    for (char buffer[ReplyCapacity]; calls < 10; ++calls)
    {
        buffer[0] = '\0';
        host.playersRequest(buffer, ReplyCapacity);
        if (buffer[0] == '\0') break;
        all += buffer;
    }
    std::string expected = "\\player_0\\Ann";
    for (const Pair& p : groups.teams)
        expected += "\\teamname_" + p.index + "\\" + p.value;
    EXPECT_EQ(all, expected);
    EXPECT_GE(calls, 2);
}

TEST_F(HostServiceFixture, AnEmptyGroupLeavesTheNextPartWhole)
{
    groups.basic.clear();
    groups.rules.clear();
    LobbyHost& host = startHost("internet");
    EXPECT_EQ(ask(host, "\\status\\"),
              (std::vector<std::string>{Info + Players + "\\final\\\\queryid\\2.1"}));
}

TEST_F(HostServiceFixture, APairTooLongForAnyBufferIsSkippedWithALine)
{
    groups.info = {{"", "hostname", repeated('h', 1500)}, {"", "mapname", "Sample"}};
    LobbyHost& host = startHost("internet");
    testing::internal::CaptureStderr();
    const std::vector<std::string> reply = ask(host, "\\info\\");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply, (std::vector<std::string>{"\\mapname\\Sample\\final\\\\queryid\\2.1"}));
    EXPECT_NE(errors.find("skipped"), std::string::npos) << errors;
}

TEST_F(HostServiceFixture, AnInactiveServiceWritesNothing)
{
    auto host = std::make_unique<LobbyHost>("internet", record.get(), "127.0.0.1", freeBase(1));
    char buffer[ReplyCapacity] = "left";
    host->basicRequest(buffer, ReplyCapacity);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(groups.fills, 0);
}

TEST_F(HostServiceFixture, TwoLanHostsBindTheBasePortAndTheNext)
{
    const unsigned base = freeBase(2);
    ASSERT_NE(base, 0u);
    LobbyHost& first = startHost("lan", base);
    LobbyHost& second = startHost("lan", base);
    EXPECT_EQ(portOf(first), base);
    EXPECT_EQ(portOf(second), base + 1);
    // Each answers on its own port at the same time.
    for (LobbyHost* host : {&first, &second})
    {
        send(*host, "\\info\\");
        host->update();
        EXPECT_EQ(drain(client), (std::vector<std::string>{Info + "\\final\\\\queryid\\2.1"}));
    }
}

// The LAN listing asks the 11 ports from lan.firstPort: a LAN host of those settings binds
// from there whatever port the program gives; the internet service keeps its own.
TEST_F(HostServiceFixture, ALanHostBindsFromTheListingsFirstPortWhenTheSettingsNameOne)
{
    const unsigned listed = freeBase(2), given = freeBase(1);
    ASSERT_NE(listed, 0u);
    ASSERT_NE(given, 0u);
    writeSettings("query.rateLimit=1000;\nlan.firstPort=" + std::to_string(listed) + ";\n");
    EXPECT_EQ(portOf(startHost("lan", given)), listed);
    EXPECT_EQ(portOf(startHost("lan", given)), listed + 1);
    EXPECT_EQ(portOf(startHost("internet", given)), given);
}

TEST_F(HostServiceFixture, ALoopbackAddressStaysLoopback)
{
    LobbyHost& host = startHost("lan");
    sockets::Address bound;
    ASSERT_EQ(sockets::localAddress(host.getReporter().querySocket, bound), sockets::Error::None);
    EXPECT_EQ(bound, sockets::Address::loopback(portOf(host)));
}

TEST_F(HostServiceFixture, NoFreePortLeavesTheServiceInactive)
{
    testing::internal::CaptureStderr();
    LobbyHost host("lan", record.get(), "192.0.2.1", freeBase(1)); // an address of no interface here
    host.start();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(host.active());
    EXPECT_NE(errors.find("LobbyHost.dll Error: Failed to execute qr_init!"), std::string::npos) << errors;
}

TEST_F(HostServiceFixture, ABurstFromOneSourceGetsNoMoreRepliesThanTheLimit)
{
    writeSettings("query.rateLimit=5;\n");
    LobbyHost& host = startHost("lan");
    host.getReporter().clock = &testClock;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 20; ++i)
        send(host, "\\packets\\");
    host.update();
    EXPECT_EQ(drain(client).size(), 5u * 4u) << "five answered queries of four packets";
    // The next second answers again.
    testNow += 1000;
    for (int i = 0; i < 3; ++i)
        send(host, "\\basic\\");
    host.update();
    EXPECT_EQ(drain(client).size(), 3u);
    const std::string errors = testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    for (std::size_t at = errors.find("over the limit"); at != std::string::npos;
         at = errors.find("over the limit", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << errors;
}

TEST_F(HostServiceFixture, BadDatagramsAreSurvivedWithOneLineEachAndTheNextQueryIsAnswered)
{
    LobbyHost& host = startHost("lan");
    host.getReporter().clock = &testClock;
    testing::internal::CaptureStderr();
    send(host, repeated('\\', 400));               // oversized
    send(host, repeated('x', 600));                // oversized again: no second line
    send(host, std::string("\\sta\0tus\\", 9));    // cut at a zero byte
    send(host, ";\\status\\");                     // raw
    send(host, "\\secure\\" + repeated('s', 200)); // challenge too long
    send(host, "\\info\\");
    host.update();
    const std::vector<std::string> replies = drain(client);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(replies,
              (std::vector<std::string>{"\\final\\\\queryid\\2.1", Info + "\\final\\\\queryid\\4.1"}));
    EXPECT_EQ(errors.find("more than 255 bytes"), errors.rfind("more than 255 bytes")) << errors;
    EXPECT_NE(errors.find("more than 255 bytes"), std::string::npos) << errors;
}

// ---- heartbeats
TEST_F(HostServiceFixture, TheInternetServiceBeatsTenTimesFastThenEveryFiveMinutes)
{
    LobbyHost& host = startHost("internet");
    host.getReporter().clock = &testClock;
    std::vector<std::uint32_t> times;
    for (testNow = 1000; testNow < 1000 + 700000; testNow += 500)
    {
        host.update();
        for (const std::string& beat : drain(master, 0))
        {
            EXPECT_EQ(beat, "\\heartbeat\\" + std::to_string(portOf(host)) + "\\gamename\\kvrath2031d");
            times.push_back(testNow);
        }
    }
    ASSERT_EQ(times.size(), 12u);
    EXPECT_EQ(times[0], 1000u);
    for (std::size_t i = 1; i <= 10; ++i)
        EXPECT_NEAR(double(times[i] - times[i - 1]), 30000.0, 500.0) << i;
    for (std::size_t i = 11; i < times.size(); ++i)
        EXPECT_NEAR(double(times[i] - times[i - 1]), 300000.0, 500.0) << i;
}

TEST_F(HostServiceFixture, AQueryEndsTheFastHeartbeats)
{
    LobbyHost& host = startHost("internet");
    host.getReporter().clock = &testClock;
    host.update();
    EXPECT_EQ(drain(master).size(), 1u);
    testNow += 1000;
    ask(host, "\\basic\\");
    for (; testNow < 290000; testNow += 1000)
        host.update();
    EXPECT_TRUE(drain(master, 0).empty());
    testNow = 302000;
    host.update();
    EXPECT_EQ(drain(master).size(), 1u);
    // A clock that reads earlier than the last heartbeat sends one at once.
    testNow = 5000;
    host.update();
    EXPECT_EQ(drain(master).size(), 1u);
}

TEST_F(HostServiceFixture, TheLanServiceSendsOnlyStateChanges)
{
    LobbyHost& host = startHost("LAN");
    host.getReporter().clock = &testClock;
    for (testNow = 1000; testNow < 400000; testNow += 1000)
        host.update();
    EXPECT_TRUE(drain(master, 0).empty());
    const std::string port = std::to_string(portOf(host));
    host.stateChange();
    EXPECT_EQ(drain(master), (std::vector<std::string>{"\\heartbeat\\" + port +
                                                       "\\gamename\\kvrath2031d\\statechanged\\1"}));
    host.stop();
    EXPECT_EQ(drain(master), (std::vector<std::string>{"\\heartbeat\\" + port +
                                                       "\\gamename\\kvrath2031d\\statechanged\\2"}));
    EXPECT_FALSE(host.active());
    host.stateChange();
    EXPECT_TRUE(drain(master, 50).empty()) << "a stopped service says nothing";
}

TEST_F(HostServiceFixture, AStartAfterStopOpensTheReporterAnew)
{
    LobbyHost& host = startHost("internet");
    ask(host, "\\basic\\");
    host.stop();
    drain(master);
    host.start();
    ASSERT_TRUE(host.active());
    EXPECT_EQ(ask(host, "\\basic\\"), (std::vector<std::string>{Basic + "\\final\\\\queryid\\2.1"}));
}

// ---- replies to sources that have not shown they receive
namespace
{
// A sender on a loopback address of its own (not the master's 127.0.0.1): what the service
// sends to that address arrives on its socket.
struct Stranger
{
    explicit Stranger(std::uint8_t last)
    {
        sockets::createUdp(socket);
        sockets::bind(socket, sockets::Address{{127, 0, 3, last}, 0});
        sockets::localAddress(socket, address);
    }
    ~Stranger() { sockets::close(socket); }
    Stranger(const Stranger&) = delete;
    Stranger& operator=(const Stranger&) = delete;

    sockets::Handle socket = sockets::InvalidHandle;
    sockets::Address address;
};

std::size_t bytesOf(const std::vector<std::string>& packets)
{
    std::size_t n = 0;
    for (const std::string& p : packets)
        n += p.size();
    return n;
}

const std::string FullStatus = Basic + Info + Rules + Players + "\\final\\";
} // namespace

class UnprovenSources : public HostServiceFixture
{
protected:
    // A budget of 400 bytes a second: two full status replies (about 190 bytes each).
    void SetUp() override
    {
        HostServiceFixture::SetUp();
        writeSettings("query.rateLimit=1000;\nquery.replyBudget=400;\n");
    }

    LobbyHost& startTimedHost()
    {
        LobbyHost& host = startHost("lan");
        host.getReporter().clock = &testClock;
        host.getReporter().unprovenBudget.refill(testNow);
        return host;
    }

    std::vector<std::string> askFrom(LobbyHost& host, const Stranger& from, const std::string& text)
    {
        parseQuery(host.getReporter(), text.data(), text.size(), from.address);
        return drain(from.socket, 50);
    }

    // Small replies from the sender until none comes: what is left of the budget is spent.
    void spendTheBudget(LobbyHost& host, const Stranger& spender)
    {
        for (int i = 0; i < 100 && !askFrom(host, spender, "x").empty(); ++i)
        {
        }
    }
};

TEST_F(UnprovenSources, BeyondTheBudgetAQueryGetsAtMostTwiceItsSize)
{
    LobbyHost& host = startTimedHost();
    Stranger first(1), second(2), third(3);
    // Within the budget a plain status query is answered in full, as a browser expects.
    for (const Stranger* s : {&first, &second})
    {
        const std::vector<std::string> reply = askFrom(host, *s, "\\status\\");
        ASSERT_EQ(reply.size(), 1u);
        EXPECT_EQ(reply[0].substr(0, FullStatus.size()), FullStatus);
    }
    testing::internal::CaptureStderr();
    spendTheBudget(host, first);
    struct Case
    {
        const char* name;
        std::string query;
        bool cookieReply; // else nothing comes back
    };
    const Case cases[] = {
        {"plain status", "\\status\\", false},
        {"one garbage byte", "x", false},
        {"packets", "\\packets\\", false},
        {"status asking for a cookie", "\\status\\\\cookie\\", true},
        {"a made-up cookie", "\\status\\\\cookie\\01234567", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> reply = askFrom(host, third, c.query);
        EXPECT_LE(bytesOf(reply), 2 * c.query.size());
        if (!c.cookieReply)
        {
            EXPECT_TRUE(reply.empty());
            continue;
        }
        ASSERT_EQ(reply.size(), 1u);
        EXPECT_TRUE(std::regex_match(reply[0], std::regex(R"(\\cookie\\[0-9a-f]{8}\\final\\)"))) << reply[0];
    }
    // A reply within twice its query needs no budget; an echo asked for comes first.
    EXPECT_TRUE(std::regex_match(askFrom(host, third, "\\echo\\" + repeated('e', 20)).at(0),
                                 std::regex(R"(\\echo\\e{20}\\final\\\\queryid\\\d+\.1)")));
    EXPECT_TRUE(std::regex_match(askFrom(host, third, "\\status\\\\echo\\ab12\\cookie\\").at(0),
                                 std::regex(R"(\\echo\\ab12\\cookie\\[0-9a-f]{8}\\final\\)")));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("over 400 bytes a second"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("over 400 bytes a second"), errors.rfind("over 400 bytes a second")) << errors;

    // The next second fills the budget again.
    testNow += 1000;
    EXPECT_EQ(askFrom(host, third, "\\status\\").at(0).substr(0, FullStatus.size()), FullStatus);
}

TEST_F(UnprovenSources, ACookieOfTheSendersAddressGetsTheFullReplyWhateverTheBudget)
{
    LobbyHost& host = startTimedHost();
    Stranger browser(1), other(2);
    testing::internal::CaptureStderr();
    // The budget is spent by other senders.
    spendTheBudget(host, other);
    const std::vector<std::string> first = askFrom(host, browser, "\\status\\\\cookie\\");
    ASSERT_EQ(first.size(), 1u);
    std::string cookie;
    ASSERT_TRUE(findQueryKey(first[0], "cookie", cookie)) << first[0];
    struct Case
    {
        const char* name;
        std::uint32_t later; // ms after the cookie was given
        const Stranger* sender;
        bool full;
    };
    const Case cases[] = {
        {"at once", 0, &browser, true},
        {"from another address", 0, &other, false},
        {"one period later", CookiePeriod, &browser, true},
        {"two periods later", 2 * CookiePeriod, &browser, false},
    };
    const std::uint32_t given = testNow;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testNow = given + c.later;
        // Spend what the time added to the budget.
        spendTheBudget(host, other);
        const std::vector<std::string> reply = askFrom(host, *c.sender, "\\status\\\\cookie\\" + cookie);
        ASSERT_EQ(reply.size(), 1u);
        EXPECT_EQ(reply[0].substr(0, FullStatus.size()) == FullStatus, c.full) << reply[0];
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(UnprovenSources, TwoHundredForgedSourcesDrawNoMoreThanTheBudget)
{
    LobbyHost& host = startTimedHost();
    std::vector<std::unique_ptr<Stranger>> sources;
    for (int i = 1; i <= 200; ++i)
        sources.push_back(std::make_unique<Stranger>(std::uint8_t(i)));
    testing::internal::CaptureStderr();
    std::size_t sent = 0, received = 0;
    for (int round = 0; round < 3; ++round)
        for (const auto& s : sources)
            for (const char* query : {"\\status\\", "\\packets\\", "x"})
            {
                sent += std::strlen(query);
                parseQuery(host.getReporter(), query, std::strlen(query), s->address);
            }
    testing::internal::GetCapturedStderr();
    for (const auto& s : sources)
        received += bytesOf(drain(s->socket, 0));
    EXPECT_LE(received, 400u) << sent << " bytes sent";
    EXPECT_GT(received, 0u);
}

TEST_F(UnprovenSources, TheMastersAddressNeedsNoCookie)
{
    LobbyHost& host = startTimedHost();
    Stranger other(1);
    testing::internal::CaptureStderr();
    spendTheBudget(host, other);
    testing::internal::GetCapturedStderr();
    // The fixture's client sends from 127.0.0.1, the master server of the settings.
    const std::vector<std::string> reply = ask(host, "\\status\\");
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].substr(0, FullStatus.size()), FullStatus);
}
