// The front's host replies from a running game server: its players, port and state.
#include "ServerTestSupport.h"

#include "game/KVPlayer.h"
#include "session/matchmaking/Matchmaking.h"
#include "support/LogCapture.h"
#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MatchmakingFront.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;

namespace
{
// Runs a front's host services against a live game server and checks what they would tell a
// browser. The base fixture supplies the server, and the constructor loads the host services. The
// tests then change server and menu fields, call the host's callbacks by hand and read the key and
// value groups these leave in hostData. A group holds what its last callback wrote, so the state
// has to be set before the call.
class HostReplyValues : public servertest::ServerFixture
{
protected:
    HostReplyValues()
    {
        // The folder must be set before loadHostServices, which looks there for plug-ins.
        front.pluginFolder = plugins.path() + "/";
        testsupport::LogCapture quiet; // the folder holds no plug-in
        front.loadHostServices("127.0.0.1");
    }

    testsupport::TempDir plugins{"kvnoplugins"};
    // A menu host without its GUI: only its fields are read.
    kv::ui::KVMenu menu{[](f32, f32) -> vesk::tyr3::menu::Tyr3System* { return nullptr; }};
    // Declared after menu because it is built with menu's address: members are built in this order
    // and destroyed in reverse, so menu outlives it.
    kv::ui::MatchmakingFront front{&menu};
};

TEST_F(HostReplyValues, GroupsComeFromTheRunningServer)
{
    ASSERT_NE(front.host, nullptr);
    // Backslashes separate keys from values in a reply, so a raw name like this would add a
    // password key of its own. It has to come out as Alpha_password_1.
    menu.hostServerName = "Alpha\\password\\1";
    menu.hostMapName = "Big_Dam";
    menu.hostMaxPlayers = 2;
    const i32 ann = server->createPlayer("Ann", 1, nullptr, Vec3(), false);
    // The bot sits between the two people on purpose: numplayers stays 2 and Eve gets index 1, so
    // bots take neither a count nor an index.
    server->createPlayer("Bot", 2, nullptr, Vec3(), true);
    const i32 eve = server->createPlayer("Eve\\x", 2, nullptr, Vec3(), false);
    player(ann)->roundCounters().kills = 5;
    player(eve)->setPing(70);
    server->setGamePlayMode(3);
    server->setGameState(1);
    // A fractional delay shows the format of the rule: 2.5 is reported as "2s".
    server->setSpawnDelay(2.5f);

    vesk::matchmaking::HostMatchmaking& host = *front.host;
    host.callBasic(0);
    host.callInfo(0);
    host.callPlayers(0);
    host.callTeams(0);
    host.callRules(0);
    const auto& data = host.hostData;
    EXPECT_EQ(data.basic.get("gamename"), "kvrath2031d");
    EXPECT_EQ(data.info.get("hostname"), "Alpha_password_1");
    EXPECT_EQ(data.info.get("mapname"), "Big Dam");
    EXPECT_EQ(data.info.get("hostport"), std::to_string(server->getServerPort()));
    EXPECT_EQ(data.info.get("numplayers"), "2");
    EXPECT_EQ(data.info.get("gametype"), "tdm");
    EXPECT_EQ(data.info.get("gamemode"), "closedplaying");
    EXPECT_EQ(data.players.getIndexed(0, "playername"), "Ann");
    EXPECT_EQ(data.players.getIndexed(0, "kills"), "5");
    EXPECT_EQ(data.players.getIndexed(1, "playername"), "Eve_x");
    EXPECT_EQ(data.players.getIndexed(1, "ping"), "70");
    EXPECT_EQ(data.players.getIndexed(1, "team"), "2");
    EXPECT_EQ(data.players.getIndexed(2, "playername"), "");
    EXPECT_EQ(data.teams.getIndexed(0, "teamname"), "red");
    EXPECT_EQ(data.rules.get("Spawn Delay"), "2s");
}

TEST_F(HostReplyValues, NothingWithoutAGame)
{
    kv::game::releaseGameInstance();
    front.host->callBasic(0);
    front.host->callInfo(0);
    front.host->callRules(0);
    // The counts are unsigned, so a sum of zero means that all three groups stayed empty.
    EXPECT_EQ(front.host->hostData.basic.count + front.host->hostData.info.count +
                  front.host->hostData.rules.count,
              0u);
}
} // namespace
