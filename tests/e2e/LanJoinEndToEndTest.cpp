// A dedicated KV2031 hosting the sample level is found on the local network by LobbyLanJoin.so,
// loaded from the program's folder into a JoinMatchmaking of the test's own: the listing
// asks the server's "lan" query port and the server's status becomes a browsed entry.
#include "LoopbackPeers.h"
#include "plugins/PluginWorkFolder.h"
#include "session/matchmaking/Matchmaking.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace lanjoin
{
using namespace std::chrono_literals;
using namespace vesk::matchmaking;

class LanJoin : public e2etest::LoopbackPeers
{
protected:
    void SetUp() override
    {
        LoopbackPeers::SetUp();
        ASSERT_FALSE(serveOnFreePort().empty());
    }

    e2etest::Peer server{"server", "Dedicated server"};
};

TEST_F(LanJoin, TheLanServiceFindsAHostedServer)
{
    ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    const int port = lanQueryPort(folderOf(server) + "stderr.txt", 120s);
    ASSERT_NE(port, 0) << read(folderOf(server) + "stderr.txt");

    // The server binds loopback: the listing asks 127.0.0.1 itself, from its query port on.
    const std::string settings = "lan.broadcastAddress=127.0.0.1;\nlan.firstPort=" + std::to_string(port) +
                                 ";\nlan.listingTime=500;\n";
    const std::string keyMap = read("RidezurezirServers/MatchmakingKeyMap.ini");
    plugintest::WorkFolder work(keyMap.c_str(), settings.c_str());
    std::vector<unsigned> states;
    JoinMatchmaking join(
        nullptr, [](unsigned state, void* s) { static_cast<std::vector<unsigned>*>(s)->push_back(state); },
        &states, 10, "kvrath2031d", "kvrath2031d");
    ASSERT_TRUE(join.loadJoinService(plugintest::builtLibrary(program, "LobbyLanJoin.so"), "lan"));

    ServerData* found = nullptr;
    // The server answers once its level runs: the listing is asked again until it does.
    for (int attempt = 0; attempt < 30 && found == nullptr; ++attempt)
    {
        states.clear();
        join.serverListFullUpdate("lan");
        for (int frame = 0; frame < 2000 && (states.empty() || states.back() != 1); ++frame)
        {
            join.updateServices();
            std::this_thread::sleep_for(2ms);
        }
        found = join.findServer("127.0.0.1", unsigned(port));
    }
    ASSERT_NE(found, nullptr) << read(folderOf(server) + "stderr.txt");
    EXPECT_EQ(found->info.get("hostname"), "KV2031 Sample Server");
    EXPECT_EQ(found->info.get("mapname"), "Sample");
    EXPECT_EQ(found->basic.get("gamename"), "kvrath2031d");
    EXPECT_EQ(found->serviceId, "lan");
    EXPECT_NE(found->info.get("ping"), "9999");
    stop(server);
}
} // namespace lanjoin
