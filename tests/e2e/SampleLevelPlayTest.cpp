// The sample level played over loopback: a dedicated server and clients on the offscreen
// device. Each program runs the console lines the test hands it in a file (keys injected,
// Debug.logNetworkObjects), and the test reads the replicated objects and players back from
// its log.
#include "LoopbackPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using e2etest::Peer;
using e2etest::Position;
using e2etest::Snapshot;

// The object the player controls when it is of one of the templates, 0 otherwise.
int controlledOf(const Snapshot& s, int playerId, std::initializer_list<std::string_view> templates)
{
    const auto p = s.player(playerId);
    if (!p || p->controls == 0 || !s.objects.count(p->controls)) return 0;
    for (std::string_view name : templates)
        if (s.objects.at(p->controls).templateName == name) return p->controls;
    return 0;
}

// The soldier the player is spawned in.
int soldierOf(const Snapshot& s, int playerId)
{
    return controlledOf(s, playerId, {"kv_soldier"});
}

// The tank or tank seat the player sits in.
int tankSeatOf(const Snapshot& s, int playerId)
{
    return controlledOf(s, playerId, {"Tank", "TankDriverSeat"});
}

// How far the object stands from the place; NaN (no comparison holds) when it is not there.
float distanceFrom(const Snapshot& s, int id, const Position& place)
{
    return s.objects.count(id) ? s.objects.at(id).at.distance(place) : std::nanf("");
}

class SampleLevelPlay : public e2etest::LoopbackPeers
{
protected:
    // The dedicated server; false when it did not come up.
    bool startServer()
    {
        serverAddress = serveOnFreePort();
        if (serverAddress.empty() ||
            !startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"))
            return false;
        // Clients join once the server hosts (its first answer comes after that). Without
        // spawn waves a joined player spawns after the spawn delay.
        return ask(server, "game.spawnWaves 0");
    }

    bool join(Peer& client)
    {
        return startPeer(client, {"+restart", "1", "+joinServer", serverAddress}, "offscreen");
    }

    // Holds the key down until the peer's snapshot satisfies the condition, then lets it go.
    bool holdKeyUntil(Peer& keys, const std::string& key, Peer& watched, int seconds,
                      const std::function<bool(const Snapshot&)>& ok)
    {
        ask(keys, "Debug.injectKey " + key + " 1");
        const bool reached = waitFor(watched, seconds, ok).has_value();
        ask(keys, "Debug.injectKey " + key + " 0");
        return reached;
    }

    // Taps the key (down for the few frames the program takes to run two commands) until the
    // server's snapshot satisfies the condition: each tap moves a step, so a small target is
    // not walked past.
    bool stepUntil(Peer& keys, const std::string& key, int taps,
                   const std::function<bool(const Snapshot&)>& ok)
    {
        for (int tap = 0; tap < taps; ++tap)
        {
            if (ok(snapshot(server))) return true;
            ask(keys, "Debug.injectKey " + key + " 1");
            ask(keys, "Debug.injectKey " + key + " 0");
        }
        return ok(snapshot(server));
    }

    // Waits until the object stands at one place on the server and on the client, within the
    // tolerance.
    bool sameOnBoth(Peer& client, int id, float tolerance)
    {
        std::string serverReply;
        for (int attempt = 0; attempt < 60; ++attempt)
        {
            const Snapshot onServer = snapshot(server);
            serverReply = lastReply;
            if (!onServer.objects.count(id)) continue;
            const Position at = onServer.objects.at(id).at;
            if (waitFor(client, 1, [&](const Snapshot& s) { return distanceFrom(s, id, at) < tolerance; }))
                return true;
        }
        ADD_FAILURE() << id << " stands elsewhere on " << client.name << "\n"
                      << lastReply << "\nserver: " << serverReply;
        return false;
    }

    // How many times the peers' logs say a player left.
    std::size_t leftCount() const
    {
        const std::string logs = allLogs();
        std::size_t count = 0;
        for (std::size_t at = logs.find(" left the game"); at != std::string::npos;
             at = logs.find(" left the game", at + 1))
            ++count;
        return count;
    }

    void waitForLeft(std::size_t count)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (leftCount() < count && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    std::string failureText(const Peer& client) const
    {
        return lastReply + read(folderOf(client) + "stderr.txt") + allLogs();
    }

    std::string serverAddress;
    Peer server{"server", "Dedicated server"}, clientA{"a", "Joined as player 0 "},
        clientB{"b", "Joined as player 1 "};
};

// A client spawns and walks on injected keys, seen on the server; it leaves and the server
// says so.
TEST_F(SampleLevelPlay, AJoinedPlayerSpawnsAndWalksOnTheServer)
{
    // One spawn point a team with a tank spawner for that team beside it.
    writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                        "Object.create Team1Spawn 214/23.30/212\n"
                        "Object.create TankSpawner 217/23.45/212\nObject.setTeam 1\nObject.setOSId 2\n"
                        "Object.create Team2Base 296/24.62/296\n"
                        "Object.create Team2Spawn 298/26.64/302\n"
                        "Object.create TankSpawner 301/26.97/302\nObject.setTeam 2\nObject.setOSId 3\n");
    ASSERT_TRUE(startServer()) << allLogs();
    ASSERT_TRUE(join(clientA));
    // Client A's player spawns in his soldier from his spawn screen: his team's point lies at
    // (494, 328) or (578, 244) of the menu space.
    const std::optional<Snapshot> joined =
        waitFor(server, 60, [](const Snapshot& s) { return s.player(0) && s.player(0)->team != 0; });
    ASSERT_TRUE(joined) << failureText(clientA);
    const bool teamOne = joined->player(0)->team == 1;
    spawnFromTheSpawnScreen(clientA, teamOne ? "78 23" : "148 -47", teamOne ? "176 -24" : "106 46");
    const std::optional<Snapshot> spawned =
        waitFor(server, 60, [](const Snapshot& s) { return soldierOf(s, 0) != 0; });
    ASSERT_TRUE(spawned) << failureText(clientA);
    const int soldier = soldierOf(*spawned, 0);
    // Walking: a step to the left, seen on the server.
    const Position start = spawned->objects.at(soldier).at;
    EXPECT_TRUE(holdKeyUntil(clientA, "A", server, 30,
                             [&](const Snapshot& s) { return distanceFrom(s, soldier, start) > 1.0f; }))
        << "A's soldier did not move on the server";
    stop(clientA);
    waitForLeft(1);
    stop(server);
    EXPECT_EQ(leftCount(), 1u) << allLogs();
}

// A second client joins once the first has spawned: with two players the round starts over,
// and both clients keep the server's objects under the server's ids. The second sees the
// first's soldier walk and the level's tank drive where the server has them. Both leave, and
// the server says so.
TEST_F(SampleLevelPlay, ASecondClientSeesTheFirstPlayerWalkAndDrive)
{
    // Both teams spawn beside the level's standing tank.
    writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                        "Object.create Team2Base 296/24.62/296\n"
                        "Object.create Team1Spawn 264.3/21/243\nObject.rotation 90/0/0\n"
                        "Object.create Team2Spawn 264.3/21/245\nObject.rotation 90/0/0\n");
    ASSERT_TRUE(startServer()) << allLogs();
    const int tank = snapshot(server).onlyObjectOf("Tank");
    ASSERT_NE(tank, 0) << lastReply;
    ASSERT_TRUE(join(clientA));
    // Either team's point lies at (545, 300) of the menu space, on the row of Spawn.
    spawnFromTheSpawnScreen(clientA, "121 0", "133 0");
    ASSERT_TRUE(waitFor(server, 90, [](const Snapshot& s) { return soldierOf(s, 0) != 0; }))
        << failureText(clientA);

    // The second player starts the round over: A spawns again, and B sees him in the soldier
    // the server has him in.
    ASSERT_TRUE(join(clientB));
    ASSERT_TRUE(waitFor(server, 90, [](const Snapshot& s) { return s.player(1).has_value(); }))
        << failureText(clientB);
    int soldier = 0;
    const std::optional<Snapshot> seen =
        waitFor(clientB, 120,
                [&](const Snapshot& s)
                {
                    soldier = soldierOf(s, 0);
                    return soldier != 0 && soldierOf(snapshot(server), 0) == soldier;
                });
    ASSERT_TRUE(seen) << failureText(clientB);
    // Each of the server's replicated objects is B's under the same id (one made just now may
    // still be on its way).
    std::optional<Snapshot> onB;
    std::string serverReply;
    for (int attempt = 0; attempt < 10 && !onB; ++attempt)
    {
        const Snapshot onServer = snapshot(server);
        serverReply = lastReply;
        onB =
            waitFor(clientB, 5,
                    [&](const Snapshot& s)
                    {
                        for (const auto& [id, object] : onServer.objects)
                            if (!s.objects.count(id) || s.objects.at(id).templateName != object.templateName)
                                return false;
                        return true;
                    });
    }
    ASSERT_TRUE(onB) << "B does not hold the server's objects under their ids\n"
                     << lastReply << "\nserver: " << serverReply;
    EXPECT_EQ(onB->onlyObjectOf("Tank"), tank) << lastReply;
    sameOnBoth(clientB, tank, 1.0f);

    // A steps back from the tank; B sees the soldier move, then stand where the server has him.
    const Position start = onB->objects.at(soldier).at;
    ASSERT_TRUE(stepUntil(clientA, "S", 100,
                          [&](const Snapshot& s) { return distanceFrom(s, soldier, start) > 1.0f; }))
        << "A's soldier did not move on the server\n"
        << lastReply;
    EXPECT_TRUE(
        waitFor(clientB, 30, [&](const Snapshot& s) { return distanceFrom(s, soldier, start) > 1.0f; }))
        << "B did not see A's soldier move\n"
        << lastReply;
    sameOnBoth(clientB, soldier, 0.5f);

    // A steps up to the tank again, at least as near as he spawned, and gets in it with the use
    // key (pressed again until he sits in it: he may use something only a while after spawning).
    const Position parked = onB->objects.at(tank).at;
    ASSERT_TRUE(stepUntil(clientA, "W", 100,
                          [&](const Snapshot& s)
                          { return distanceFrom(s, soldier, parked) <= start.distance(parked); }))
        << lastReply;
    std::optional<Snapshot> seated;
    for (int attempt = 0; attempt < 20 && !seated; ++attempt)
    {
        ask(clientA, "Debug.injectKey E 1");
        ask(clientA, "Debug.injectKey E 0");
        seated = waitFor(server, 3, [](const Snapshot& s) { return tankSeatOf(s, 0) != 0; });
    }
    ASSERT_TRUE(seated) << lastReply << allLogs();
    const int seat = tankSeatOf(*seated, 0);
    EXPECT_TRUE(waitFor(clientB, 60, [&](const Snapshot& s) { return tankSeatOf(s, 0) == seat; }))
        << "B does not see A in the tank\n"
        << lastReply;

    // A drives off; B sees the tank move, then stand where the server has it.
    const Position standing = snapshot(server).objects.at(tank).at;
    EXPECT_TRUE(holdKeyUntil(clientA, "W", clientB, 60,
                             [&](const Snapshot& s) { return distanceFrom(s, tank, standing) > 3.0f; }))
        << "B did not see the tank move\n"
        << lastReply;
    sameOnBoth(clientB, tank, 1.0f);

    stop(clientB);
    waitForLeft(1);
    EXPECT_EQ(leftCount(), 1u) << allLogs();
    stop(clientA);
    waitForLeft(2);
    stop(server);
    EXPECT_EQ(leftCount(), 2u) << allLogs();
    EXPECT_EQ(allLogs().find("invalid regressionstatus"), std::string::npos) << allLogs();
}
} // namespace
