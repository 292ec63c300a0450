// Leaving a hosted game from the menus, as a player does in the full-screen game: the program
// ends and starts again at the menus, a new process that the test follows to its end.
#include "RelaunchFollower.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace leavegame
{
using namespace e2etest::menuclicks;
using e2etest::ProgramStep;

class LeaveGame : public e2etest::RelaunchFollower
{
};

// Host game, Host, Escape, Back, Leave game, Yes: the full-screen game ends, the program starts
// again with "+goToInterface 3" once it has gone, and the new process shows the menus.
TEST_F(LeaveGame, LeavingAFullScreenGameBringsTheProgramBackToTheMenus)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    std::vector<ProgramStep> steps = fromCentre(ToHostButton);
    click(steps, ToBottomRight, ToRightBottomButton); // Host
    steps.back().framesAfter = 90;
    leaveTheGameThenShoot(steps);

    const Relaunch r = runAndFollow({"+restart", "1"}, 170, 120);
    ASSERT_TRUE(r.first.finished);
    EXPECT_EQ(r.first.exitCode, 0);
    EXPECT_EQ(r.arguments, " +restart 1 +goToInterface 3");
    EXPECT_NE(firstLog.find("The program starts again with +goToInterface 3"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("FullScreen Mode"), std::string::npos) << "the game ran in a window\n" << firstLog;
    ASSERT_TRUE(r.second.finished);
    EXPECT_EQ(r.second.exitCode, 0) << logText();
    const std::string log = logText(); // the relaunched run's
    EXPECT_NE(log.find("Shutdown complete"), std::string::npos) << log;
    EXPECT_EQ(log.find("Hosting level"), std::string::npos) << log;
    expectRelaunchedShotLike("MainMenu.tga");
}
} // namespace leavegame
} // namespace
