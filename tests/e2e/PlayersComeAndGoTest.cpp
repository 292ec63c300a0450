// Players coming and going on a dedicated server of the sample level, as players do: a client
// joins, spawns from his spawn screen and dies, and a second client joins while the dead
// soldier's kit still lies in the yard; both play on and leave through the menu.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace
{
using e2etest::Peer;
using e2etest::Snapshot;
using e2etest::soldierOf;

class PlayersComeAndGo : public e2etest::WithSmallPacedWindows<e2etest::SampleLevelPeers>
{
protected:
    // How many times the logs hold the text.
    std::size_t countInLogs(const std::string& text) const
    {
        const std::string logs = allLogs();
        std::size_t n = 0;
        for (std::size_t at = logs.find(text); at != std::string::npos; at = logs.find(text, at + 1))
            ++n;
        return n;
    }
    void waitForInLogs(const std::string& text, std::size_t count, int seconds)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (countInLogs(text) < count && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    // Whether the client holds every object of the server under the server's id (one made
    // just now may still be on its way: the server is asked again).
    bool holdsTheServersObjects(Peer& client)
    {
        std::string serverReply;
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            const Snapshot onServer = snapshot(server);
            serverReply = lastReply;
            if (waitFor(client, 5,
                        [&](const Snapshot& s)
                        {
                            for (const auto& [id, object] : onServer.objects)
                                if (!s.objects.count(id) ||
                                    s.objects.at(id).templateName != object.templateName)
                                    return false;
                            return true;
                        }))
                return true;
        }
        ADD_FAILURE() << client.name << " does not hold the server's objects under their ids\n"
                      << lastReply << "\nserver: " << serverReply;
        return false;
    }

    // Once the client knows its game ended, its screen shows nothing of the magenta and black
    // checkerboard that stands in for a missing picture (its map's, of a game without a level).
    void expectNoCheckerboard(Peer& client)
    {
        const kv::ScreenPicture shot = screenshotOf(client);
        ASSERT_NE(shot.width, 0u) << "no screenshot of " << client.name;
        EXPECT_EQ(levelimages::pixelsOfColour(shot, 0xFF00FF), 0u) << "a checkerboard on " << client.name;
    }

    // The player leaves the game by the menus (leaveByTheMenu): the client disconnects and
    // stays at its menu, and ends cleanly when he quits.
    void leaveTheGame(Peer& client)
    {
        EXPECT_TRUE(leaveByTheMenu(client)) << client.name << " did not leave by Leave game\n"
                                            << logOf(client);
        // At the menu the program runs on and answers its console.
        EXPECT_TRUE(running(client));
        EXPECT_TRUE(ask(client, "Debug.logNetworkObjects"));
        stop(client);
    }

    Peer clientA{"a", "Joined as player 0 "}, clientB{"b", "Joined as player 1 "};
};

// A joins and spawns; the server's operator kills him, and his kit lies in the yard. B joins:
// both hold the server's objects under the server's ids, nobody is dropped, B spawns and A
// spawns again at the point he chose, and both leave by Escape, Leave game and Yes, the
// server letting each go.
TEST_F(PlayersComeAndGo, APlayerDiesThenASecondJoinsAndBothPlayOn)
{
    ASSERT_TRUE(startServer()) << allLogs();
    ASSERT_TRUE(join(clientA));
    const int soldierA = spawnAtTheBase(clientA, server, 0);
    ASSERT_NE(soldierA, 0) << "A did not spawn\n" << allLogs();
    ASSERT_TRUE(ask(server, "game.killPlayer 0"));
    ASSERT_TRUE(waitFor(server, 60, [](const Snapshot& s) { return soldierOf(s, 0) == 0; })) << lastReply;

    ASSERT_TRUE(join(clientB));
    ASSERT_NE(teamOf(server, 1), 0) << allLogs();
    // B holds every object of the server under its id, A too.
    for (Peer* client : {&clientA, &clientB})
        EXPECT_TRUE(holdsTheServersObjects(*client));
    EXPECT_NE(spawnAtTheBase(clientB, server, 1), 0) << "B did not spawn\n" << allLogs();
    // A's choice of spawn point stays: the next spawn wave brings him back there (in a new
    // soldier, whose id may be his body's when a round restart gave the ids out again).
    EXPECT_TRUE(waitFor(server, 120, [](const Snapshot& s) { return soldierOf(s, 0) != 0; }))
        << "A did not spawn again\n"
        << lastReply << allLogs();
    const std::string logs = allLogs();
    EXPECT_EQ(logs.find("Duplicate descriptor"), std::string::npos) << logs;
    EXPECT_EQ(logs.find("Broken section"), std::string::npos) << logs;
    EXPECT_EQ(logs.find(" left the game"), std::string::npos) << "somebody was dropped\n" << logs;

    leaveTheGame(clientB);
    EXPECT_TRUE(waitFor(server, 60, [](const Snapshot& s) { return s.players.size() == 1; })) << lastReply;
    leaveTheGame(clientA);
    EXPECT_TRUE(waitFor(server, 60, [](const Snapshot& s) { return s.players.empty(); })) << lastReply;
    EXPECT_EQ(logOf(server).find("Duplicate descriptor"), std::string::npos);
}

// The server's operator kicks a player: his client says it was disconnected and why, in a box
// over the main menu, runs on, and ends cleanly when he quits; the server serves on. Then the
// operator stops the server (Ctrl+C) under the next player: it ends cleanly, and his client
// comes back to the main menu with a box that says he was disconnected. Neither client's map
// turns into the checkerboard of a missing picture.
TEST_F(PlayersComeAndGo, AClientWhoseServerKicksHimOrStopsSaysSoOverTheMainMenu)
{
    ASSERT_TRUE(startServer()) << allLogs();
    ASSERT_TRUE(join(clientA));
    ASSERT_NE(teamOf(server, 0), 0) << allLogs();
    // He is in the game, at his spawn screen with its map.
    ASSERT_TRUE(waitForTheSpawnScreen(clientA, 90)) << "no spawn screen on a";
    ASSERT_TRUE(ask(server, "admin.kickPlayer 0"));
    // A kick ends the connection with its own reason, which the client's menu page follows; the
    // client tells why a frame after it went back, the server its player's leaving in its own time.
    waitForInLogs("Disconnected from the server: back to menu page 4", 1, 90);
    EXPECT_EQ(countInLogs("Disconnected from the server: back to menu page 4"), 1u) << allLogs();
    waitForInLogs("The player is shown why the connection ended: KICKED_FROM_SERVER", 1, 30);
    EXPECT_EQ(countInLogs("The player is shown why the connection ended: KICKED_FROM_SERVER"), 1u)
        << allLogs();
    expectNoCheckerboard(clientA);
    waitForInLogs(" left the game", 1, 30);
    EXPECT_EQ(countInLogs(" left the game"), 1u) << allLogs();
    EXPECT_TRUE(waitFor(server, 30, [](const Snapshot& s) { return s.players.empty(); })) << lastReply;
    // B joins while A reads why he is out.
    ASSERT_TRUE(join(clientB));
    expectTheMainMenuWithABoxSaying(clientA, "You were kicked from the server.");
    // The client runs on at its menu and answers its console.
    EXPECT_TRUE(running(clientA));
    EXPECT_TRUE(ask(clientA, "Debug.logNetworkObjects"));
    stop(clientA);
    EXPECT_NE(teamOf(server, 0), 0) << "the server takes a player again\n" << allLogs();

    // B is in the game too when the server stops.
    ASSERT_TRUE(waitForTheSpawnScreen(clientB, 90)) << "no spawn screen on b";
    kill(server.pid, SIGINT);
    EXPECT_EQ(ProgramRun::waitFor(server.pid, 120).exitCode, 0) << logOf(server);
    server.pid = 0;
    waitForInLogs("Disconnected from the server: back to menu page 1", 1, 60);
    expectNoCheckerboard(clientB);
    expectTheMainMenuWithABoxSaying(clientB, "Disconnected from the server");
    EXPECT_TRUE(running(clientB));
    stop(clientB);
}
} // namespace

// Clients leave every way, and new ones take the ids they gave back: one quits, one falls
// silent and one is killed (both timed out by the server), then two join; the silent one wakes
// up again. The server serves on throughout and ends cleanly, its sanitizers quiet.
TEST_F(PlayersComeAndGo, ClientsThatQuitFallSilentOrDieAreReplacedAndTheServerServesOn)
{
    ASSERT_TRUE(startServer()) << allLogs();
    Peer quits{"quits", "Joined as player 0 "}, silent{"silent", "Joined as player 1 "},
        dies{"dies", "Joined as player 2 "};
    // Stopped in the test run's process group, it would be hung up (and ended without a word)
    // when that group lost its last parent outside it, as when the shell that started the run
    // ends first.
    silent.ownGroup = true;
    for (Peer* p : {&quits, &silent, &dies})
        ASSERT_TRUE(join(*p));
    ASSERT_TRUE(waitFor(server, 120, [](const Snapshot& s) { return s.players.size() == 3; })) << lastReply;

    stop(quits);
    kill(silent.pid, SIGSTOP);
    kill(dies.pid, SIGKILL);
    waitpid(dies.pid, nullptr, 0);
    dies.pid = 0;
    // The quitter leaves at once; the two others when the server's time-out takes them.
    waitForInLogs(" left the game", 3, 90);
    ASSERT_EQ(countInLogs(" left the game"), 3u) << allLogs();

    Peer second{"second", "Joined as player 0 "}, third{"third", "Joined as player 1 "};
    ASSERT_TRUE(join(second));
    ASSERT_TRUE(join(third));
    ASSERT_TRUE(waitFor(server, 120, [](const Snapshot& s) { return s.players.size() == 2; })) << lastReply;
    // The silent client wakes up to a server that let it go: it says so and goes back to the
    // menu, and the others play on.
    kill(silent.pid, SIGCONT);
    waitForInLogs("Disconnected from the server: back to menu page", 1, 90);
    EXPECT_EQ(countInLogs("Disconnected from the server: back to menu page"), 1u) << allLogs();
    EXPECT_TRUE(waitFor(server, 30, [](const Snapshot& s) { return s.players.size() == 2; })) << lastReply;
    EXPECT_EQ(countInLogs(" left the game"), 3u) << allLogs();
    stop(third);
    stop(second);
    stop(silent);
    EXPECT_EQ(read(folderOf(silent) + "stderr.txt").find("ERROR"), std::string::npos)
        << read(folderOf(silent) + "stderr.txt");
    stop(server);
    EXPECT_EQ(allLogs().find("AddressSanitizer"), std::string::npos);
    EXPECT_EQ(read(folderOf(server) + "stderr.txt").find("ERROR"), std::string::npos)
        << read(folderOf(server) + "stderr.txt");
}
