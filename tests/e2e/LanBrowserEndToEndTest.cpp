// Browsing the local network as a player: two dedicated KV2031 servers of the sample level on
// one machine and a third KV2031 whose player clicks from the main menu to the join screen's
// LAN page. The LAN join plug-in, loaded from the program's folder, broadcasts to the
// loopback network (the install's plug-in settings), and each server's "lan" host service
// answers from its own query port. The test reads the rows from the client's row lines
// (info lines on its error output: name, address, host port, players, map), compares a
// screenshot of the page with its reference, then the player joins the first server from
// its row and both logs show the join; Escape over his game brings up the menus, whose Leave
// game takes him back to the main menu. A second case opens the page from the command line
// ("+goToInterface 7") beside a test server of the plug-in tests, presses its Update, and
// joins a listed server whose game has gone: the join fails and the program goes on.
#include "SampleLevelPeers.h"
#include "plugins/LoopbackMaster.h"
#include "plugins/PluginPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace lanbrowser
{
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Pointer moves (a count moves it about 1.2 pixels) in the 800 x 600 menu space, each from a
// corner the move before reaches, so that the error of a long way stays small.
const std::string ToJoinButton = "0 -10";         // from the centre, the main menu's Join
const std::string ToTopRight = "2000 -2000";      // (799, 0)
const std::string TopRightToLanTab = "-232 68";   // the tab "LAN servers", centre 520/82
const std::string ToBottomLeft = "-2000 2000";    // (0, 599)
const std::string BottomLeftToUpdate = "75 -164"; // the LAN page's Update, centre 90/402
const std::string BottomLeftToJoin = "183 -164";  // the LAN page's Join, centre 220/402
const std::string BottomLeftToBack = "333 -18";   // the page's Back, centre 400/578
const std::string ToTopLeft = "-2000 -2000";      // (0, 0)

// From the top-left corner to the middle of a row of the list: the rows are 18 pixels high,
// the first from 148 (clicks from the list's top at 130 down to there select it too).
std::string topLeftToRow(int row)
{
    return "250 " + std::to_string(int((157 + 18 * row) / 1.2 + 0.5));
}

class LanBrowser : public e2etest::SampleLevelPeers
{
protected:
    // The sockets layer the test's own port look-ups and queries use.
    struct SocketsInUse
    {
        SocketsInUse()
        {
            platform::sockets::Version granted;
            started = platform::sockets::startup({2, 2}, granted) == platform::sockets::Error::None;
        }
        ~SocketsInUse()
        {
            if (started) platform::sockets::cleanup();
        }
        bool started = false;
    } socketsInUse;

    // The game port of a server: the settings' last port line counts, and a server reads
    // them as it starts. No address: the servers take every address, so that their "lan"
    // query sockets hear the loopback network's broadcast.
    std::uint16_t nextServerPort()
    {
        const std::uint16_t port = e2etest::freeLoopbackPort();
        write("Settings/ServerSettings.con", "\ngame.setServerPort " + std::to_string(port) + "\n");
        return port;
    }

    void click(e2etest::Peer& peer, const std::vector<std::vector<std::string>>& groups)
    {
        ASSERT_TRUE(clickAfterMoveGroups(peer, groups, 120)) << peer.name << " did not click";
    }

    std::string clientErrors() const { return read(folderOf(client) + "stderr.txt"); }
    // The lines of the text that begin with the prefix.
    static int lineCount(const std::string& text, const std::string& prefix)
    {
        std::istringstream lines(text);
        int n = 0;
        for (std::string line; std::getline(lines, line);)
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    // The client's row lines of the server with that host port ("added" or "updated").
    int rowLines(const std::string& kind, std::uint16_t hostPort) const
    {
        const std::regex line("LAN server row " + kind +
                              ": \"KV2031 Sample Server\" 127\\.0\\.0\\.1 host port " +
                              std::to_string(hostPort) + ", \\d+/16 players, ping \\d+, map SAMPLE");
        const std::string text = clientErrors();
        return int(
            std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()));
    }

    // The host ports of the rows in list order: rows are added in the order they arrive and
    // none leaves the list.
    std::vector<int> rowPorts() const
    {
        const std::regex added("LAN server row added: \"[^\"]*\" \\S+ host port (\\d+)");
        const std::string text = clientErrors();
        std::vector<int> ports;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), added); it != std::sregex_iterator();
             ++it)
            ports.push_back(std::stoi((*it)[1]));
        return ports;
    }

    bool waitForRowLines(const std::string& kind, std::uint16_t hostPort, int count,
                         std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (rowLines(kind, hostPort) < count && Clock::now() < deadline)
            std::this_thread::sleep_for(200ms);
        return rowLines(kind, hostPort) >= count;
    }

    // Whether the "lan" host service on that port answers a status query within the limit:
    // the server runs its frames (a host answers from its frame loop, and what it has not
    // answered within the page's listing time the page does not hear).
    static bool answersQueries(int queryPort, std::chrono::seconds limit)
    {
        namespace sockets = platform::sockets;
        sockets::Address bound;
        sockets::Handle probe = plugintest::openLoopbackUdp(bound);
        if (probe == sockets::InvalidHandle) return false;
        const std::string query = "\\status\\";
        bool answered = false;
        for (const auto deadline = Clock::now() + limit; !answered && Clock::now() < deadline;)
        {
            std::size_t sent = 0;
            sockets::sendTo(probe, query.data(), query.size(),
                            sockets::Address::loopback(std::uint16_t(queryPort)), sent);
            bool readable = false;
            // A query or its answer may be lost: asked again each second.
            if (sockets::waitReadable(probe, std::chrono::seconds(1), readable) != sockets::Error::None ||
                !readable)
                continue;
            char reply[1500];
            std::size_t got = 0;
            sockets::Address from;
            answered = sockets::receiveFrom(probe, reply, sizeof reply, got, from) == sockets::Error::None &&
                       std::string_view(reply, got).find("\\final\\") != std::string_view::npos;
        }
        sockets::close(probe);
        return answered;
    }

    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }

    e2etest::Peer first{"first", ""}, second{"second", ""}, client{"client", "Joined as player"};
};

TEST_F(LanBrowser, TheLanPageListsBothServersOnceEachJoinsTheFirstFromItsRowAndTheMenusLeaveIt)
{
    // The run's own 11 ports: the servers bind from the first of them and the page asks them.
    // On the shared 22000 to 22010 every LAN server of the other runs on this machine would
    // answer the page and spend the servers' reply budget with its own browser's broadcasts,
    // and a twelfth server binds past 22010, where no page asks.
    const unsigned lanPorts = plugintest::freeBase(11);
    ASSERT_NE(lanPorts, 0u);
    write("RidezurezirServers/MatchmakingSettings.ini",
          "\nlan.broadcastAddress=127.255.255.255;\nlan.firstPort=" + std::to_string(lanPorts) + ";\n");
    const std::uint16_t firstPort = nextServerPort();
    ASSERT_NE(firstPort, 0);
    first.logMark = "on port " + std::to_string(firstPort);
    ASSERT_TRUE(startPeer(first, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    const int firstQueryPort = lanQueryPort(folderOf(first) + "stderr.txt", 120s);
    ASSERT_NE(firstQueryPort, 0) << read(folderOf(first) + "stderr.txt");
    ASSERT_LE(unsigned(firstQueryPort - lanPorts), 10u) << "outside the asked ports from " << lanPorts;

    // The rows are info lines: they reach the client's error output.
    ::setenv("KV2031_DEBUG_OUTPUT", "1", 1);
    const bool clientStarted = startPeer(client, {"+restart", "1"}, "offscreen");
    ::unsetenv("KV2031_DEBUG_OUTPUT");
    ASSERT_TRUE(clientStarted);
    // Main menu, Join game, then the tab "LAN servers": its entry lists the first server.
    click(client, {{ToJoinButton}, {ToTopRight, TopRightToLanTab}});
    ASSERT_TRUE(waitForRowLines("added", firstPort, 1, 90s)) << clientErrors();
    // Join game asked the internet list of the install's master, where none listens: at most
    // one line of the join plug-in says so.
    EXPECT_LE(lineCount(clientErrors(), "LobbyJoin: "), 1) << clientErrors();

    // A second server of another game port takes the next free "lan" query port.
    const std::uint16_t secondPort = nextServerPort();
    ASSERT_NE(secondPort, 0);
    ASSERT_NE(secondPort, firstPort);
    second.logMark = "on port " + std::to_string(secondPort);
    ASSERT_TRUE(startPeer(second, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    const int secondQueryPort = lanQueryPort(folderOf(second) + "stderr.txt", 120s);
    ASSERT_NE(secondQueryPort, 0) << read(folderOf(second) + "stderr.txt");
    ASSERT_NE(secondQueryPort, firstQueryPort);
    ASSERT_LE(unsigned(secondQueryPort - lanPorts), 10u) << "outside the asked ports from " << lanPorts;
    ASSERT_TRUE(answersQueries(secondQueryPort, 120s)) << read(folderOf(second) + "stderr.txt");

    // Update lists the second server and the first one again, in its own row.
    click(client, {{ToBottomLeft, BottomLeftToUpdate}});
    ASSERT_TRUE(waitForRowLines("added", secondPort, 1, 90s)) << clientErrors();
    ASSERT_TRUE(waitForRowLines("updated", firstPort, 1, 30s)) << clientErrors();
    EXPECT_EQ(rowLines("added", firstPort), 1) << clientErrors();
    EXPECT_EQ(rowLines("added", secondPort), 1) << clientErrors();

    // The page as the player sees it: the two rows, the first selected, the pointer on Update.
    // A game of another program on this machine that takes every address answers the
    // broadcast too: its row is no fault of the page, but the picture would differ.
    const kv::ScreenPicture shot = screenshotOf(client);
    ASSERT_NE(shot.width, 0u);
    const std::vector<int> ports = rowPorts(); // every row of the shot, maybe one more
    if (ports == std::vector<int>({firstPort, secondPort}))
        levelimages::expectLikeReference(levelimages::shrink(shot), reference("LanServerList.tga"));
    else
        std::cout << "Rows of other programs' servers on this machine (host ports of the rows in order "
                  << ::testing::PrintToString(ports) << "): the page is not compared with its picture\n";

    // The first server's row (found first: the first row but for a game of another program)
    // and Join: the sample level's spawn screen.
    const int row = int(std::find(ports.begin(), ports.end(), firstPort) - ports.begin());
    ASSERT_LT(row, int(ports.size()));
    click(client, {{ToTopLeft, topLeftToRow(row)}, {ToBottomLeft, BottomLeftToJoin}});
    ASSERT_TRUE(waitForTheSpawnScreen(client, 120)) << clientErrors();
    const std::regex joined("Player \\S+ joined on connection");
    EXPECT_TRUE(std::regex_search(logOf(first), joined)) << logOf(first);
    EXPECT_FALSE(std::regex_search(logOf(second), joined));
    EXPECT_NE(logOf(client).find("Joined as player"), std::string::npos);

    // Escape over his spawn screen brings up the menus in place of his game, with their
    // pointer, on the page he used last: the LAN page's buttons show, none lit. Back leads to
    // the main menu, whose Leave game and Yes take him out of the game.
    ASSERT_TRUE(escapeToTheMenus(client)) << "the menus showed no pointer\n" << logOf(client);
    const fs::path buttons = reference("LanPageButtonsOverAGame.tga");
    const auto buttonsOf = [](const kv::ScreenPicture& shot)
    {
        const kv::ScreenPicture small = levelimages::shrink(shot);
        const unsigned top = small.height * 370 / 600;
        return levelimages::crop(small, 0, top, small.width, small.height - top);
    };
    const kv::ScreenPicture menus = pictureUntil(
        30, [&] { return screenshotOf(client); },
        [&](const kv::ScreenPicture& p) { return levelimages::likeReference(buttonsOf(p), buttons); });
    ASSERT_NE(menus.width, 0u) << "no screenshot";
    levelimages::expectLikeReference(buttonsOf(menus), buttons);
    click(client, {{ToBottomLeft, BottomLeftToBack}});
    ASSERT_TRUE(leaveByTheMenu(client, true)) << logOf(client);
    expectTheMainMenuWithNoBox(client);
    stop(client);
    stop(second);
    stop(first);
}

using LanPageFromTheCommandLine = e2etest::ProgramRun;

TEST_F(LanPageFromTheCommandLine, OpensOnTheLanPageAndAServerGoneBeforeTheJoinIsAJoinFailure)
{
    // A test server of the plug-in tests answers the listing for a game port where nothing
    // runs: the server has gone by the time the player joins.
    const std::uint16_t gonePort = e2etest::freeLoopbackPort();
    ASSERT_NE(gonePort, 0);
    const std::string gone = std::to_string(gonePort);
    mastertest::LoopbackServers servers(
        {"\\gamename\\kvrath2031d\\hostname\\Alpha Base\\hostport\\" + gone +
         "\\mapname\\Sample\\gametype\\conquest\\numplayers\\1\\maxplayers\\16"
         "\\final\\\\queryid\\1.1"});
    ASSERT_NE(servers.ports[0], 0);
    // The test server takes loopback only: the listing asks it directly.
    write("RidezurezirServers/MatchmakingSettings.ini",
          "\nlan.broadcastAddress=127.0.0.1;\nlan.firstPort=" + std::to_string(servers.ports[0]) +
              ";\nlan.listingTime=500;\n");
    // The page's entry lists the server (the listing ends well within the first wait); the
    // Update click, where the page shows its button, lists it again; its row and Join try the
    // join, which fails; the program goes on.
    runSteps({{"", 240},
              {"Debug.injectMouseMove " + ToBottomLeft, 10},
              {"Debug.injectMouseMove " + BottomLeftToUpdate, 40},
              {e2etest::Press, 10},
              {e2etest::Release, 240},
              {"Debug.injectMouseMove " + ToTopLeft, 10},
              {"Debug.injectMouseMove " + topLeftToRow(0), 40},
              {e2etest::Press, 10},
              {e2etest::Release, 40},
              {"Debug.injectMouseMove " + ToBottomLeft, 10},
              {"Debug.injectMouseMove " + BottomLeftToJoin, 40},
              {e2etest::Press, 10},
              {e2etest::Release, 120},
              {"quit", 1}});
    ::setenv("KV2031_DEBUG_OUTPUT", "1", 1);
    captureErrors = true;
    const e2etest::RunResult result = run({"+restart", "1", "+goToInterface", "7"}, 170);
    ::unsetenv("KV2031_DEBUG_OUTPUT");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string rows = read("stderr.txt");
    const std::string row = "\"Alpha Base\" 127.0.0.1 host port " + gone + ", 1/16 players, ping ";
    EXPECT_NE(rows.find("LAN server row added: " + row), std::string::npos) << rows;
    EXPECT_EQ(rows.find("LAN server row added: ", rows.find("LAN server row added: ") + 1), std::string::npos)
        << rows;
    EXPECT_NE(rows.find("LAN server row updated: " + row), std::string::npos) << rows;
    EXPECT_NE(logText().find("Join of 127.0.0.1:" + gone + " failed"), std::string::npos) << logText();
}
} // namespace lanbrowser
