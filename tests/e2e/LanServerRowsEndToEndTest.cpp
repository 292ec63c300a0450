// The LAN page as a player reads it: a dedicated KV2031 server of the sample level (a
// conquest game, with a name longer than the list's column) and a KV2031 whose player clicks
// from the main menu to the join screen's "LAN servers" page, picks the row and opens Server
// info. The row shows the name up to the column's end with "...", the game type of the
// running game and the map; Server info shows each rule's name beside its value. The server
// sends full replies only to addresses that show they receive: the browser does so with the
// cookie it is given. The server answers its own status query with the hosted game type and,
// being dedicated, without graphics, the status grade "1". With the shipped broadcast the page
// lists the server from this machine's own address, whatever that address is.
#include "LoopbackPeers.h"
#include "OwnNetwork.h"
#include "plugins/LoopbackMaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace lanrows
{
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Pointer moves (a count moves it about 1.2 pixels) in the 800 x 600 menu space, each from a
// corner the move before reaches.
const std::string ToJoinButton = "0 -10";              // from the centre, the main menu's Join
const std::string ToTopRight = "2000 -2000";           // (799, 0)
const std::string TopRightToLanTab = "-232 68";        // the tab "LAN servers", centre 520/82
const std::string ToTopLeft = "-2000 -2000";           // (0, 0)
const std::string TopLeftToFirstRow = "250 131";       // the list's first row, y 157
const std::string ToBottomLeft = "-2000 2000";         // (0, 599)
const std::string BottomLeftToServerInfo = "292 -164"; // the LAN page's Server info, centre 350/402

const std::string LongName = "KV2031 WIDE NAME MMMMMMMMMMMMMM"; // 31 characters, the most a name has

class LanServerRows : public e2etest::LoopbackPeers
{
protected:
    std::string errorsOf(const e2etest::Peer& peer) const { return read(folderOf(peer) + "stderr.txt"); }

    // The client, its row lines (info lines) on its error output, clicked to the LAN page.
    void openLanPage()
    {
        ::setenv("KV2031_DEBUG_OUTPUT", "1", 1);
        const bool started = startPeer(client, {"+restart", "1"}, "offscreen");
        ::unsetenv("KV2031_DEBUG_OUTPUT");
        ASSERT_TRUE(started);
        ASSERT_TRUE(clickAfterMoveGroups(client, {{ToJoinButton}, {ToTopRight, TopRightToLanTab}}, 120))
            << errorsOf(client);
    }

    // The listing asks the 11 ports from lan.firstPort, and a hosting program takes the first
    // free one from the shipped first port on: other programs on this machine (the cases beside
    // this one) may hold those, so the client's listing starts at its server's port.
    void listFromPort(int queryPort)
    {
        write("RidezurezirServers/MatchmakingSettings.ini",
              "\nlan.firstPort=" + std::to_string(queryPort) + ";\n");
    }

    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }

    e2etest::Peer server{"server", ""}, client{"client", ""};
};

TEST_F(LanServerRows, TheRowShowsTheNameTheGameTypeAndServerInfoNamesEachRule)
{
    // The listing asks this machine's loopback network; the server takes every address. Its
    // reply budget holds no full status: the browser gets the server's details by sending
    // back the cookie it was given (the master server of the settings is none of the test's
    // addresses, which would need no cookie).
    write("RidezurezirServers/MatchmakingSettings.ini",
          "\nlan.broadcastAddress=127.255.255.255;\nmaster.host=127.0.0.2;\nquery.replyBudget=100;\n");
    const std::uint16_t gamePort = e2etest::freeLoopbackPort();
    ASSERT_NE(gamePort, 0);
    write("Settings/ServerSettings.con",
          "\ngame.serverName \"" + LongName + "\"\ngame.setServerPort " + std::to_string(gamePort) + "\n");
    server.logMark = "on port " + std::to_string(gamePort);
    ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    const int queryPort = lanQueryPort(folderOf(server) + "stderr.txt", 120s);
    ASSERT_NE(queryPort, 0) << errorsOf(server);

    // The server's own answer: the hosted game type, and no graphics to grade.
    mastertest::LoopbackMaster asker("tK3yQ9");
    std::string cookie;
    for (int attempt = 0; attempt < 20 && cookie.empty(); ++attempt)
        cookie = mastertest::replyValue(
            asker.query("127.0.0.1", std::uint16_t(queryPort), "\\status\\\\cookie\\", 3000ms), "cookie");
    const std::vector<std::string> status =
        asker.query("127.0.0.1", std::uint16_t(queryPort), "\\status\\\\cookie\\" + cookie, 3000ms);
    EXPECT_EQ(mastertest::replyValue(status, "gametype"), "conquest");
    EXPECT_EQ(mastertest::replyValue(status, "dedicated"), "1");
    EXPECT_EQ(mastertest::replyValue(status, "status"), "1");
    EXPECT_EQ(mastertest::replyValue(status, "hostname"), LongName);

    listFromPort(queryPort);
    ASSERT_NO_FATAL_FAILURE(openLanPage());
    const std::regex row("LAN server row (added|updated): \"" + LongName + "\" 127\\.0\\.0\\.1 host port " +
                         std::to_string(gamePort) + ", 0/16 players, ping \\d+, map SAMPLE, game CONQUEST");
    const auto deadline = Clock::now() + 90s;
    while (!std::regex_search(errorsOf(client), row) && Clock::now() < deadline)
        std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(std::regex_search(errorsOf(client), row)) << errorsOf(client);

    // Another program's server on this machine may take a row too: the pictures are of the
    // first row, which is ours only when it is the one row.
    const std::regex anyRow("LAN server row added: ");
    const std::string rows = errorsOf(client);
    const bool onlyRow =
        std::distance(std::sregex_iterator(rows.begin(), rows.end(), anyRow), std::sregex_iterator()) == 1;
    kv::ScreenPicture page = screenshotOf(client);
    ASSERT_NE(page.width, 0u);
    const auto across = [&](unsigned x) { return x * page.width / 800; };
    const auto down = [&](unsigned y) { return y * page.height / 600; };
    if (onlyRow)
    {
        // The name from beside the icons to its column's end, "..." there; then the players.
        levelimages::expectLikeReference(
            levelimages::crop(page, across(40), down(148), across(360), down(22)),
            reference("LanRowName.tga"));
        // The game type and the map.
        levelimages::expectLikeReference(
            levelimages::crop(page, across(468), down(148), across(300), down(22)),
            reference("LanRowGame.tga"));
    }

    // The row, then Server info: the rules list, each rule's name and its value. Its first row
    // (the processor clock) differs between machines and is left out.
    ASSERT_TRUE(clickAfterMoveGroups(
        client, {{ToTopLeft, TopLeftToFirstRow}, {ToBottomLeft, BottomLeftToServerInfo}}, 120))
        << errorsOf(client);
    page = screenshotOf(client);
    ASSERT_NE(page.width, 0u);
    if (onlyRow)
        levelimages::expectLikeReference(
            levelimages::crop(page, across(44), down(373), across(420), down(96)),
            reference("ServerInfoRules.tga"));
    stop(client);
    stop(server);
}
// With the shipped broadcast (to every host of the local network) the page lists the server
// of this machine from the machine's own address, whatever that address is: one outside the
// private ranges included. The two programs run in a network of the case's own, whose
// address is such a one: the broadcast leaves by its interface to nowhere else.
TEST_F(LanServerRows, TheShippedBroadcastListsThisMachinesServerFromItsOwnAddress)
{
    const std::string address = "198.51.100.2";
    e2etest::OwnNetwork network(address);
    if (!network.failure().empty()) GTEST_SKIP() << network.failure();
    launcher = network.launcher();
    keepShippedBroadcast();

    write("RidezurezirServers/MatchmakingSettings.ini", "\nmaster.host=127.0.0.2;\n");
    const std::uint16_t gamePort = e2etest::freeLoopbackPort();
    ASSERT_NE(gamePort, 0);
    write("Settings/ServerSettings.con",
          "\ngame.serverName \"" + LongName + "\"\ngame.setServerPort " + std::to_string(gamePort) + "\n");
    server.logMark = "on port " + std::to_string(gamePort);
    ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    const int queryPort = lanQueryPort(folderOf(server) + "stderr.txt", 120s);
    ASSERT_NE(queryPort, 0) << errorsOf(server);

    listFromPort(queryPort);
    ASSERT_NO_FATAL_FAILURE(openLanPage());
    const std::regex row("LAN server row added: \"" + LongName + "\" ([0-9.]+) host port " +
                         std::to_string(gamePort) + ",");
    std::smatch found;
    std::string errors;
    const auto deadline = Clock::now() + 90s;
    while (!std::regex_search(errors = errorsOf(client), found, row) && Clock::now() < deadline)
        std::this_thread::sleep_for(200ms);
    ASSERT_FALSE(found.empty()) << errors;
    EXPECT_EQ(found[1].str(), address);
    EXPECT_EQ(errors.find("not on the local network"), std::string::npos) << errors;
    stop(client);
    stop(server);
}
} // namespace lanrows
