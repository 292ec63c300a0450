// A dedicated KV2031 reports its server through LobbyHost.so, loaded from the program's
// folder, to a master server of the test's own on loopback: heartbeats, the master's status
// query with a challenge, a round restart and the end of the server.
#include "LoopbackPeers.h"
#include "plugins/LoopbackMaster.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{
using namespace std::chrono_literals;
using mastertest::Heartbeat;
using mastertest::LoopbackMaster;

const char* const TestKey = "tK3yQ9";

class MatchmakingHost : public e2etest::LoopbackPeers
{
protected:
    void SetUp() override
    {
        LoopbackPeers::SetUp();
        ASSERT_NE(master.port(), 0);
        // The plug-ins' settings of this install copy: the test key and the test's master.
        write("RidezurezirServers/MatchmakingSettings.ini",
              std::string("\ngame.key=") + TestKey +
                  ";\nmaster.host=127.0.0.1;\nmaster.heartbeatPort=" + std::to_string(master.port()) + ";\n");
        ASSERT_FALSE(serveOnFreePort().empty());
    }

    std::string errorsOf(const e2etest::Peer& peer) const { return read(folderOf(peer) + "stderr.txt"); }

    // What went on, for a failure message.
    std::string story(const e2etest::Peer& peer) const
    {
        std::string text = "stderr:\n" + errorsOf(peer) + "\nheartbeats:\n";
        for (const Heartbeat& beat : master.heartbeats)
            text += beat.text + " from " + beat.senderIp + ":" + std::to_string(beat.senderPort) + "\n";
        return text;
    }

    // The query port the peer's service names on its error output; 0 when it does not within
    // the time.
    int servicePort(const e2etest::Peer& peer, const std::string& serviceId, std::chrono::seconds limit)
    {
        const std::regex line("the \"" + serviceId + "\" host service answers queries on port (\\d+)");
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline)
        {
            std::smatch match;
            const std::string errors = errorsOf(peer);
            if (std::regex_search(errors, match, line)) return std::stoi(match[1]);
            std::this_thread::sleep_for(200ms);
        }
        return 0;
    }

    // The master's status query, asked again until a reply comes (the server's first frames).
    std::vector<std::string> status(int port, const std::string& text)
    {
        std::vector<std::string> reply;
        for (int attempt = 0; attempt < 20 && reply.empty(); ++attempt)
            reply = master.query("127.0.0.1", std::uint16_t(port), text, 3000ms);
        return reply;
    }

    // Asks "\info\" until the reply's "gamemode" is the one wanted.
    bool waitForGameMode(int port, const std::string& mode, std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline)
        {
            if (mastertest::replyValue(master.query("127.0.0.1", std::uint16_t(port), "\\info\\", 1000ms),
                                       "gamemode") == mode)
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    LoopbackMaster master{TestKey};
    e2etest::Peer server{"server", "Dedicated server"};
};

TEST_F(MatchmakingHost, AnInternetServerBeatsToTheMasterAnswersItsChallengeAndReportsItsStates)
{
    write("Settings/ServerSettings.con", "\ngame.serverInternet 1\n");
    ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    const int internetPort = servicePort(server, "internet", 120s);
    const int lanPort = servicePort(server, "lan", 10s);
    ASSERT_NE(internetPort, 0) << story(server);
    ASSERT_NE(lanPort, 0) << story(server);

    const std::optional<Heartbeat> beat = master.waitForHeartbeat(
        60s, [](const Heartbeat& h) { return h.queryPort != 0 && h.stateChanged == 0; });
    ASSERT_TRUE(beat) << story(server);
    EXPECT_EQ(beat->text, "\\heartbeat\\" + std::to_string(internetPort) + "\\gamename\\kvrath2031d");
    EXPECT_EQ(beat->senderIp, "127.0.0.1");
    EXPECT_EQ(beat->senderPort, internetPort) << "heartbeats leave from the query socket";

    const std::vector<std::string> reply = status(beat->queryPort, "\\status\\\\secure\\XYZ");
    EXPECT_EQ(master.checkReply(reply, "XYZ"), "") << story(server);
    EXPECT_EQ(mastertest::replyValue(reply, "hostname"), "KV2031 Sample Server");
    EXPECT_EQ(mastertest::replyValue(reply, "mapname"), "Sample");
    EXPECT_EQ(mastertest::replyValue(reply, "gamename"), "kvrath2031d");
    // An internet game is found on the local network too.
    EXPECT_EQ(mastertest::replyValue(status(lanPort, "\\info\\"), "hostname"), "KV2031 Sample Server");
    const std::string log = logOf(server);
    EXPECT_NE(log.find("The \"lan\" host service started"), std::string::npos);
    EXPECT_NE(log.find("The \"internet\" host service started"), std::string::npos);

    // A round restart of the running round: both services say the state changed.
    ASSERT_TRUE(waitForGameMode(internetPort, "openplaying", 60s)) << story(server);
    master.receive(0ms);
    master.heartbeats.clear();
    ASSERT_TRUE(ask(server, "admin.restartMap"));
    for (int port : {internetPort, lanPort})
        EXPECT_TRUE(master.waitForHeartbeat(60s, [&](const Heartbeat& h)
                                            { return h.queryPort == port && h.stateChanged == 1; }))
            << port << "\n"
            << story(server);

    // The end of the server.
    stop(server);
    for (int port : {internetPort, lanPort})
        EXPECT_TRUE(master.waitForHeartbeat(10s, [&](const Heartbeat& h)
                                            { return h.queryPort == port && h.stateChanged == 2; }))
            << port << "\n"
            << story(server);
}

TEST_F(MatchmakingHost, TheShippedLanServerAnswersOnItsPortAndSendsNoPeriodicHeartbeat)
{
    ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    const int lanPort = servicePort(server, "lan", 120s);
    ASSERT_NE(lanPort, 0) << story(server);

    const std::vector<std::string> reply = status(lanPort, "\\status\\");
    EXPECT_EQ(master.checkReply(reply, ""), "") << story(server);
    EXPECT_EQ(mastertest::replyValue(reply, "hostname"), "KV2031 Sample Server");
    EXPECT_EQ(mastertest::replyValue(reply, "mapname"), "Sample");
    const std::string log = logOf(server);
    EXPECT_NE(log.find("The \"lan\" host service started"), std::string::npos);
    EXPECT_EQ(log.find("\"internet\" host service"), std::string::npos);

    master.receive(1000ms);
    stop(server);
    EXPECT_TRUE(master.waitForHeartbeat(10s, [&](const Heartbeat& h)
                                        { return h.queryPort == lanPort && h.stateChanged == 2; }))
        << story(server);
    for (const Heartbeat& beat : master.heartbeats)
        EXPECT_NE(beat.stateChanged, 0) << beat.text;
}
} // namespace
