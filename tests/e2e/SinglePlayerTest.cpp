// Single player from the main menu, as a player plays it: Start hosts the level against its
// bots with the single-player settings, and leaves the host page's saved settings as they were.
#include "RelaunchFollower.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace singleplayer
{
namespace fs = std::filesystem;
using namespace e2etest::menuclicks;
using e2etest::ProgramStep;

class SinglePlayer : public e2etest::RelaunchFollower
{
};

// Single player, Start: the round runs with the bots for a few seconds (no draw, no relaunch),
// then Escape, Back, Leave game, Yes: the program comes back at the menus, and Host game
// shows the saved settings; the settings file is the same, byte for byte, and no per-user copy was
// written.
TEST_F(SinglePlayer, StartPlaysAgainstTheBotsAndLeavesTheHostSettingsAlone)
{
    keepBots();
    ASSERT_FALSE(serveOnFreePort().empty());
    const std::string savedSettings = read("Settings/ServerSettings.con");
    std::vector<ProgramStep> steps = fromCentre(ToSinglePlayerButton);
    click(steps, ToBottomRight, ToRightBottomButton); // Start
    steps.back().framesAfter = 300;
    steps.push_back({"Debug.logBots", 10});
    leaveTheGameThenShoot(steps, fromCentre(ToHostButton));

    const Relaunch r = runAndFollow({"+restart", "1"}, 170, 120);
    ASSERT_TRUE(r.first.finished);
    EXPECT_EQ(r.first.exitCode, 0);
    EXPECT_NE(firstLog.find("Single player: hosting Sample"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("Hosting level Sample on port"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("Bot 0 "), std::string::npos) << "no bots\n" << firstLog;
    EXPECT_EQ(firstLog.find("Round ended"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("Leaving the game: the program starts again"), std::string::npos) << firstLog;
    EXPECT_EQ(read("Settings/ServerSettings.con"), savedSettings);
    EXPECT_FALSE(fs::exists(fs::path(home) / "Settings/ServerSettings.con"));

    ASSERT_TRUE(r.second.finished);
    EXPECT_EQ(r.second.exitCode, 0) << logText();
    expectRelaunchedShotLike("HostPage.tga");
}
} // namespace singleplayer
} // namespace
