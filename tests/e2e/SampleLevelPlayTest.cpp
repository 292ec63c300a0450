// The shipped sample level played over loopback as players play it: a dedicated server and
// clients on the offscreen device (and a host of the command line), with the level's own
// conquest script (its yard, spawn groups, spawn waves and rotations) and the shipped server
// settings. Each program runs the console lines the test hands it in a file (keys and mouse
// injected through the window's input backend, Debug.logNetworkObjects), and the test reads
// the replicated objects and players back from its log.
#include "SampleLevelPeers.h"
#include "ReferencePictures.h"
#include "SceneSteps.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <sys/wait.h>

namespace
{
namespace fs = std::filesystem;
using e2etest::Peer;
using e2etest::Position;
using e2etest::Snapshot;
using e2etest::across;
using e2etest::distanceFrom;
using e2etest::soldierOf;
using e2etest::controlledOf;

// The tank or tank seat the player sits in.
int tankSeatOf(const Snapshot& s, int playerId)
{
    return controlledOf(s, playerId, {"Tank", "TankDriverSeat"});
}

// The tank of the level that stands nearest the place; 0 when there is none.
int nearestTank(const Snapshot& s, const Position& place)
{
    int found = 0;
    for (const auto& [id, o] : s.objects)
        if (o.templateName == "Tank" && (found == 0 || across(o.at, place) < across(s.objects.at(found).at, place)))
            found = id;
    return found;
}

// Where the level's StaticObjects.con stands its tank (yaw 30, the entry 2.5 m out on its
// left within a radius of 3 m).
const Position StandingTank{268.0f, 20.0f, 244.0f};

class SampleLevelPlay : public e2etest::WithSmallPacedWindows<e2etest::SampleLevelPeers>
{
protected:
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

    // The player leaves as a player does: Escape puts the menus up over the game, and a click
    // on the main menu's Exit ends his program, which ends cleanly.
    void leaveThroughTheMenu(Peer& client)
    {
        // Escape opens the in-game menu; once it shows the pointer, the pointer goes to the
        // bottom-right corner, where it stops, then to Exit. The pointer's speed varies a little
        // from run to run: a click that missed is tried again from the corner.
        int status = 0;
        bool ended = false;
        for (int attempt = 0; attempt < 3 && !ended; ++attempt)
        {
            std::vector<std::string> steps;
            if (attempt == 0) steps = {"Debug.injectKey Escape 1", "Debug.injectKey Escape 0"};
            steps.insert(steps.end(),
                         {e2etest::WhenPointerShown, "Debug.injectMouseMove 2000 2000",
                          "Debug.injectMouseMove " + ExitFromTheCorner, e2etest::Press, e2etest::Release});
            runChain(client, "Exit" + std::to_string(attempt), steps, "Exited.txt");
            const auto deadline = Clock::now() + std::chrono::seconds(40);
            while (!(ended = waitpid(client.pid, &status, WNOHANG) == client.pid) && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended)
        {
            kill(client.pid, SIGKILL);
            waitpid(client.pid, &status, 0);
        }
        EXPECT_TRUE(ended) << client.name << " did not end on Exit";
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << client.name << read(folderOf(client) + "stderr.txt");
        client.pid = 0;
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

    // From the bottom-right corner to the main menu's Exit.
    inline static const std::string ExitFromTheCorner = "-333 -150";

    Peer clientA{"a", "Joined as player 0 "},
        clientB{"b", "Joined as player 1 "}, host{"host", "Hosting level"};
};

// A client of the dedicated server spawns at his team's base from the spawn screen and walks,
// seen on the server; Escape and Exit end his program, and the server says he left.
TEST_F(SampleLevelPlay, AJoinedPlayerSpawnsWalksAndLeavesThroughTheMenu)
{
    ASSERT_TRUE(startServer()) << allLogs();
    ASSERT_TRUE(join(clientA));
    const int soldier = spawnAtTheBase(clientA, server, 0, true);
    ASSERT_NE(soldier, 0) << "he did not spawn\n" << failureText(clientA);
    // Walking: a step to the left, seen on the server.
    const Position start = *placeOnServer(soldier);
    EXPECT_TRUE(holdKeyUntil(clientA, "A", server, 30,
                             [&](const Snapshot& s) { return distanceFrom(s, soldier, start) > 1.0f; }))
        << "A's soldier did not move on the server";
    leaveThroughTheMenu(clientA);
    waitForLeft(1);
    stop(server);
    EXPECT_EQ(leftCount(), 1u) << allLogs();
}

// Two players of the dedicated server spawn at their bases from their spawn screens. Each
// holds the server's objects under the server's ids and sees the other walk; the first walks
// up to the level's tank, gets in with the use key and drives off, and the second sees it.
// Both leave through Escape and Exit, and the server says so.
TEST_F(SampleLevelPlay, TwoPlayersSpawnSeeEachOtherWalkAndDriveAndLeave)
{
    e2etest::SceneSteps step;
    int soldierA = 0, soldierB = 0, tank = 0;
    step("both join, each on a team, and the round starts over",
         [&]
         {
             ASSERT_TRUE(startServer()) << allLogs();
             ASSERT_TRUE(join(clientA));
             ASSERT_NE(teamOf(server, 0), 0) << failureText(clientA);
             ASSERT_TRUE(join(clientB));
             ASSERT_NE(teamOf(server, 1), 0) << failureText(clientB);
             // The second player starts the round over: both spawn once it is under way, each in
             // the soldier the server has him in.
             ASSERT_TRUE(waitFor(server, 60,
                                 [&](const Snapshot& s)
                                 {
                                     return s.players.size() == 2 &&
                                            lastReply.find("Network game state 1") != std::string::npos;
                                 }))
                 << lastReply;
         });
    step("both spawn at their bases, each in the soldier the server has him in",
         [&]
         {
             ASSERT_NE(spawnAtTheBase(clientA, server, 0), 0) << failureText(clientA);
             ASSERT_NE(spawnAtTheBase(clientB, server, 1), 0) << failureText(clientB);
             const auto bothIn = [&](const Snapshot& s)
             {
                 const Snapshot onServer = snapshot(server);
                 soldierA = soldierOf(onServer, 0);
                 soldierB = soldierOf(onServer, 1);
                 return soldierA != 0 && soldierB != 0 && soldierOf(s, 0) == soldierA &&
                        soldierOf(s, 1) == soldierB;
             };
             ASSERT_TRUE(waitFor(clientA, 120, bothIn)) << failureText(clientA);
             ASSERT_TRUE(waitFor(clientB, 120, bothIn)) << failureText(clientB);
         });
    step("B holds each of the server's objects under its id, the tank where the server has it",
         [&]
         {
             // One made just now may still be on its way.
             std::optional<Snapshot> onB;
             std::string serverReply;
             for (int attempt = 0; attempt < 10 && !onB; ++attempt)
             {
                 const Snapshot onServer = snapshot(server);
                 serverReply = lastReply;
                 onB = waitFor(clientB, 5,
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
             tank = nearestTank(*onB, StandingTank);
             ASSERT_NE(tank, 0) << lastReply;
             sameOnBoth(clientB, tank, 1.0f);
         });
    step("each sees the other walk: B steps aside, A walks up to the tank's entry",
         [&]
         {
             const Position startB = *placeOnServer(soldierB);
             ASSERT_TRUE(holdKeyUntil(clientB, "D", clientA, 30,
                                      [&](const Snapshot& s) { return distanceFrom(s, soldierB, startB) > 1.0f; }))
                 << "A did not see B walk\n"
                 << lastReply;
             sameOnBoth(clientA, soldierB, 0.5f);
             const Position parked = *placeOnServer(tank);
             ASSERT_TRUE(walkTo(clientA, soldierA, {parked.x - 2.8f, parked.y, parked.z}, 1.0f))
                 << "A did not reach the tank\n"
                 << lastReply;
             sameOnBoth(clientB, soldierA, 0.5f);
         });
    step("the use key seats A in the tank, and B sees him in it",
         [&]
         {
             // Pressed again until he sits in it: he may use something only a while after
             // spawning.
             std::optional<Snapshot> seated;
             for (int attempt = 0; attempt < 20 && !seated; ++attempt)
             {
                 tap(clientA, "E");
                 seated = waitFor(server, 3, [](const Snapshot& s) { return tankSeatOf(s, 0) != 0; });
             }
             ASSERT_TRUE(seated) << lastReply << allLogs();
             const int seat = tankSeatOf(*seated, 0);
             EXPECT_TRUE(waitFor(clientB, 60, [&](const Snapshot& s) { return tankSeatOf(s, 0) == seat; }))
                 << "B does not see A in the tank\n"
                 << lastReply;
         });
    step("A drives off; B sees the tank move, then stand where the server has it",
         [&]
         {
             const Position standing = *placeOnServer(tank);
             EXPECT_TRUE(holdKeyUntil(clientA, "W", clientB, 60,
                                      [&](const Snapshot& s) { return distanceFrom(s, tank, standing) > 3.0f; }))
                 << "B did not see the tank move\n"
                 << lastReply;
             sameOnBoth(clientB, tank, 1.0f);
         });
    step("both leave through Escape and Exit, and the server says so",
         [&]
         {
             leaveThroughTheMenu(clientB);
             waitForLeft(1);
             EXPECT_EQ(leftCount(), 1u) << allLogs();
             leaveThroughTheMenu(clientA);
             waitForLeft(2);
             stop(server);
             EXPECT_EQ(leftCount(), 2u) << allLogs();
             EXPECT_EQ(allLogs().find("invalid regressionstatus"), std::string::npos) << allLogs();
         });
}

// The host of the command line ("+hostServer 1") spawns from his spawn screen at his team's
// base, on the shipped level and settings, as he does after hosting from the menu.
TEST_F(SampleLevelPlay, TheHostOfTheCommandLineSpawnsFromTheSpawnScreen)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    ASSERT_TRUE(startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    const std::optional<Snapshot> hosting =
        waitFor(host, 90, [](const Snapshot& s) { return s.players.size() == 1 && s.players[0].team != 0; });
    ASSERT_TRUE(hosting) << failureText(host);
    EXPECT_NE(spawnAtTheBase(host, host, hosting->players[0].id, true), 0) << "the host did not spawn\n"
                                                                      << failureText(host);
    stop(host);
}
} // namespace
