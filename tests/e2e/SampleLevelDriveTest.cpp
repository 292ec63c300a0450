// The sample level's standing tank over loopback: a dedicated server and a client on the
// offscreen device both make it with the level's scripts; the client knows it under the
// server's network id, its player spawns beside it, gets in with the use key and drives it on
// the throttle key, and the tank moves on the server and on the client. The client runs the
// game's material settings as the server does.
#include "VehicleDrivePeers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>

namespace drivetest
{
namespace fs = std::filesystem;
using e2etest::Position;
using e2etest::Snapshot;

// Where the level's StaticObjects.con stands the tank.
const Position StandingTank{268.0f, 20.0f, 244.0f};

class SampleLevelDrive : public e2etest::WithSmallPacedWindows<e2etest::VehicleDrivePeers>
{
protected:
    // The test's conquest script: each team's base and a spawn point right beside the tank's
    // entry (on its left, whichever way its yaw turns it), and the yard's control point around
    // the tank; no spawner makes a second tank.
    void writeDriveConquestScript()
    {
        writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                            "Object.create Team1Spawn 264.3/21/243\nObject.rotation 90/0/0\n"
                            "Object.create Team2Base 296/24.62/296\n"
                            "Object.create Team2Spawn 264.3/21/245\nObject.rotation 90/0/0\n"
                            "Object.create YardPoint 266/20/244\n");
    }
};

// The team a control point of the last reply holds; -100 when the reply does not name it.
int teamOf(const std::string& reply, int networkId)
{
    const std::regex line("Network object " + std::to_string(networkId) + R"( \S+ at \S+ team (-?\d+))");
    std::smatch match;
    return std::regex_search(reply, match, line) ? std::stoi(match[1]) : -100;
}

bool inTank(const Snapshot& s, int playerId)
{
    const auto p = s.player(playerId);
    if (!p || p->controls == 0 || !s.objects.count(p->controls)) return false;
    const std::string& in = s.objects.at(p->controls).templateName;
    return in == "Tank" || in == "TankDriverSeat";
}

TEST_F(SampleLevelDrive, AJoinedPlayerEntersTheLevelsTankAndDrivesIt)
{
    const std::string address = serveOnFreePort();
    ASSERT_FALSE(address.empty());
    writeDriveConquestScript();

    ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    ASSERT_TRUE(ask(server, "game.spawnWaves 0")) << allLogs();
    // The server gave the level's tank a network id of its own.
    const Snapshot hosted = snapshot(server);
    const int tank = hosted.onlyObjectOf("Tank");
    ASSERT_NE(tank, 0) << lastReply;
    const Position parked = hosted.objects.at(tank).at;
    EXPECT_LT(parked.distance(StandingTank), 2.0f) << "it settles on its wheels\n" << lastReply;

    ASSERT_TRUE(startPeer(client, {"+restart", "1", "+joinServer", address}, "offscreen"));
    // The client's own copy of the tank answers to the same id, at the same place.
    const std::optional<Snapshot> joined = waitFor(client, 90,
                                                   [&](const Snapshot& s)
                                                   {
                                                       return s.objects.count(tank) &&
                                                              s.objects.at(tank).templateName == "Tank" &&
                                                              s.objects.at(tank).at.distance(parked) < 1.0f;
                                                   });
    ASSERT_TRUE(joined) << lastReply << read(folderOf(client) + "stderr.txt") << allLogs();
    EXPECT_EQ(joined->onlyObjectOf("Tank"), tank) << "one tank on the client";
    // So do the level's control points.
    for (const char* point : {"Team1Base", "Team2Base", "YardPoint"})
        EXPECT_EQ(joined->onlyObjectOf(point), hosted.onlyObjectOf(point)) << point << "\n" << lastReply;
    // The client ran the game's material settings as well: its material list holds them.
    ASSERT_TRUE(ask(client, "MaterialManager.dumpMaterialList"));
    const std::string materials = readFile(fs::path(homeOf(client)) / "Logs/materialList.con");
    EXPECT_NE(materials.find("MaterialManager.material 52\n"), std::string::npos) << materials;
    EXPECT_NE(materials.find("MaterialManager.attGroup 1\n"), std::string::npos) << materials;

    // The player spawns in his soldier beside the tank: his spawn screen's map has either
    // team's point at (545, 300) of the menu space, on the row of the screen's Spawn. Under
    // load the screen may come up late: the clicks are tried again, from Spawn.
    const std::optional<Snapshot> spawned = spawnInSoldier("121 0", "-133 0", "133 0");
    ASSERT_TRUE(spawned) << lastReply << allLogs();
    EXPECT_LT(spawned->objects.at(spawned->player(0)->controls).at.distance(parked), 8.0f) << lastReply;

    // Standing in the yard he takes its control point, and the client sees it change hands.
    const int team = spawned->player(0)->team;
    const int yard = hosted.onlyObjectOf("YardPoint");
    ASSERT_NE(yard, 0);
    EXPECT_TRUE(waitFor(server, 90, [&](const Snapshot&) { return teamOf(lastReply, yard) == team; }))
        << "the yard was not taken\n"
        << lastReply;
    EXPECT_TRUE(waitFor(client, 60, [&](const Snapshot&) { return teamOf(lastReply, yard) == team; }))
        << "the client does not see the yard taken\n"
        << lastReply;

    // The use key seats him in the tank; he may use something only a while after spawning, so
    // the key is pressed again until he sits in it.
    const std::optional<Snapshot> seated = useUntil([](const Snapshot& s) { return inTank(s, 0); });
    ASSERT_TRUE(seated) << lastReply << allLogs();
    const int seat = seated->player(0)->controls;
    const std::optional<Snapshot> seatedThere =
        waitFor(client, 60, [](const Snapshot& s) { return inTank(s, 0); });
    ASSERT_TRUE(seatedThere) << "the client sees him in the tank\n" << lastReply;
    EXPECT_EQ(seatedThere->player(0)->controls, seat) << lastReply;

    // The throttle key drives the tank off, on the server and on the client.
    ask(client, "Debug.injectKey W 1");
    const std::optional<Snapshot> driven =
        waitFor(server, 60,
                [&](const Snapshot& s)
                { return s.objects.count(tank) && s.objects.at(tank).at.distance(parked) > 3.0f; });
    const std::optional<Snapshot> drivenThere =
        waitFor(client, 60,
                [&](const Snapshot& s)
                { return s.objects.count(tank) && s.objects.at(tank).at.distance(parked) > 3.0f; });
    ask(client, "Debug.injectKey W 0");
    ASSERT_TRUE(driven) << "the tank did not move on the server\n" << lastReply;
    EXPECT_TRUE(drivenThere) << "the tank did not move on the client\n" << lastReply;

    // Once it stands again, both put it at one place.
    std::string serverReply;
    const bool there = bothPutItAtOnePlace(tank, serverReply);
    EXPECT_TRUE(there) << "client and server disagree on where the tank is\nclient: " << lastReply
                       << "\nserver: " << serverReply;

    stop(client);
    stop(server);
}
} // namespace drivetest
