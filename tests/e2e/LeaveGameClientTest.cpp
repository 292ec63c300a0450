// A client that leaves a server by the menus comes back to the main menu with no box over it:
// nothing for the player to close, and the menu takes clicks.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace leavegameclient
{
using e2etest::Peer;

class LeaveGameClient : public e2etest::SampleLevelPeers
{
protected:
    Peer client{"client", "Joined as player 0 "};
};

TEST_F(LeaveGameClient, AClientThatLeavesComesBackToTheMainMenuWithNoBox)
{
    ASSERT_TRUE(startServer()) << allLogs();
    ASSERT_TRUE(join(client));
    ASSERT_NE(teamOf(server, 0), 0) << allLogs();
    ASSERT_TRUE(leaveByTheMenu(client)) << logOf(client);

    expectTheMainMenuWithNoBox(client);
    EXPECT_TRUE(waitFor(server, 60, [](const e2etest::Snapshot& s) { return s.players.empty(); })) << lastReply;
    EXPECT_TRUE(running(client));
    stop(client);
}
} // namespace leavegameclient
} // namespace
