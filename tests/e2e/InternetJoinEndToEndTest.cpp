// The internet join page of the real KV2031 with LobbyJoin.so loaded from the program's
// folder: its Update button, pressed by injected input, asks the test's loopback master for
// the list and the page gets a row for each of the two servers the master announces; a click
// on a row queries that server again.
#include "ProgramRun.h"
#include "plugins/LoopbackMaster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace internetjoin
{
using e2etest::Press;
using e2etest::Release;

const char* const JoinKey = "tK3yQ9";

// From the centre to the main menu's Join button; to the bottom-right corner, from there to
// the internet page's Update button and on to its second server row (a count moves the
// pointer 1.2 pixels).
const std::string ToJoinButton = "Debug.injectMouseMove 0 -10";
const std::string ToCorner = "Debug.injectMouseMove 2000 2000";
const std::string CornerToUpdate = "Debug.injectMouseMove -592 -165";
const std::string UpdateToSecondRow = "Debug.injectMouseMove 175 -185";

std::string statusOf(const std::string& name, int hostPort, const std::string& players)
{
    return "\\gamename\\kvrath2031d\\hostname\\" + name + "\\hostport\\" + std::to_string(hostPort) +
           "\\mapname\\Sample\\gametype\\conquest\\numplayers\\1\\maxplayers\\16\\player_0\\" + players +
           "\\Time Limit\\20\\final\\\\queryid\\1.1";
}

using InternetJoin = e2etest::ProgramRun;

TEST_F(InternetJoin, UpdateListsTheMastersServersAndARowClickQueriesItAgain)
{
    mastertest::LoopbackServers servers({statusOf("Alpha Base", 14567, "Ann"), statusOf("Bravo Hill", 14568, "Bob")});
    ASSERT_NE(servers.ports[0], 0);
    ASSERT_NE(servers.ports[1], 0);
    mastertest::ListScenario scenario;
    for (std::uint16_t port : servers.ports)
        scenario.servers.emplace_back("127.0.0.1", port);
    mastertest::LoopbackListMaster master(JoinKey, scenario);
    ASSERT_NE(master.port(), 0);
    write("RidezurezirServers/MatchmakingSettings.ini",
          std::string("\ngame.key=") + JoinKey + ";\nmaster.host=127.0.0.1;\nmaster.listPort=" +
              std::to_string(master.port()) + ";\n");

    // The Join button opens the internet page, which updates once; Update asks again; a
    // double click on a row selects that server.
    const std::string replies = e2etest::pauseFrames(40);
    runLines({ToJoinButton, Press, Release, replies, ToCorner, CornerToUpdate, Press, Release, replies,
              UpdateToSecondRow, Press, Release, Press, Release, replies, "quit"});
    // The rows the page writes are info lines: they reach the error output.
    ::setenv("KV2031_DEBUG_OUTPUT", "1", 1);
    captureErrors = true;
    const e2etest::RunResult result = run({"+restart", "1"}, 120);
    ::unsetenv("KV2031_DEBUG_OUTPUT");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string rows = read("stderr.txt");
    EXPECT_EQ(master.requests().size(), 2u) << rows;
    for (const auto& [name, port] :
         {std::pair{std::string("Alpha Base"), 14567}, std::pair{std::string("Bravo Hill"), 14568}})
        EXPECT_NE(rows.find("Internet server row added: \"" + name + "\" 127.0.0.1 host port " +
                            std::to_string(port) + ", 1/16 players, ping "),
                  std::string::npos)
            << name << "\n"
            << rows;
    // Each listed twice; the double click on Bravo's row queried it once more.
    EXPECT_EQ(servers.queriesOf(0), 2) << rows;
    EXPECT_EQ(servers.queriesOf(1), 3) << rows;
    EXPECT_NE(rows.find("Internet server row updated: \"Bravo Hill\""), std::string::npos) << rows;
}
} // namespace internetjoin
