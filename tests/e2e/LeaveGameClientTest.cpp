// A client that leaves a server by the menus comes back to the main menu with no box over it:
// nothing for the player to close, and the menu takes clicks. A game he hosts then starts as
// in a fresh program: nothing the joined game's level made (the AI's templates and strategies
// of an AI level) is left to clash with the hosted level's.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace leavegameclient
{
using e2etest::Peer;

class LeaveGameClient : public e2etest::SampleLevelPeers
{
protected:
    void SetUp() override
    {
        SampleLevelPeers::SetUp();
        // An AI level, as shipped, whose games run no bots: its AI scripts run in every game.
        keepBots();
        limitBots(0);
    }

    Peer client{"client", "Joined as player 0 "};
};

TEST_F(LeaveGameClient, AClientThatLeavesComesBackToTheMainMenuWithNoBoxAndHostsAfresh)
{
    ASSERT_TRUE(startServer()) << allLogs();
    ASSERT_TRUE(join(client));
    ASSERT_NE(teamOf(server, 0), 0) << allLogs();
    ASSERT_TRUE(leaveByTheMenu(client)) << logOf(client);

    expectTheMainMenuWithNoBox(client);
    EXPECT_TRUE(waitFor(server, 60, [](const e2etest::Snapshot& s) { return s.players.empty(); })) << lastReply;
    EXPECT_TRUE(running(client));

    // Host game, Host (the host page offers the sample level), on a port of the player's own.
    const std::uint16_t port = e2etest::freeLoopbackPort();
    ASSERT_NE(port, 0);
    std::ofstream(homeOf(client) + "/Settings/ServerSettings.con", std::ios::app)
        << "\ngame.setServerIP 127.0.0.1\ngame.setServerPort " << port << "\n";
    const std::size_t terminalBefore = read(folderOf(client) + "stderr.txt").size();
    ASSERT_TRUE(clickAfterMoveGroups(client, {{"-2000 -2000", "333 185"}, {"2000 2000", "-192 -90"}}, 120))
        << logOf(client);
    ASSERT_TRUE(waitFor(client, 120, [](const e2etest::Snapshot& s) { return s.players.size() == 1; }))
        << "the hosted game has no player\n"
        << logOf(client);
    const std::string log = logOf(client);
    const std::size_t hosted = log.find("Host page: hosting Sample");
    ASSERT_NE(hosted, std::string::npos) << log;
    EXPECT_NE(log.find("Hosting level Sample on port", hosted), std::string::npos) << log;
    const std::string hostedLog = log.substr(hosted);
    const std::string terminal = read(folderOf(client) + "stderr.txt").substr(terminalBefore);
    for (const char* fault : {"already exists", "script error", "asertion failed"})
    {
        EXPECT_EQ(hostedLog.find(fault), std::string::npos) << fault << "\n" << hostedLog;
        EXPECT_EQ(terminal.find(fault), std::string::npos) << fault << "\n" << terminal;
    }
    stop(client);
}
} // namespace leavegameclient
} // namespace
