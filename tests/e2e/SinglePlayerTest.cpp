// Single player from the main menu, as a player plays it: Start hosts the level against its
// bots with the single-player settings (200 tickets a team, 3 bots beside the player and 5
// against him), and leaves the host page's saved settings as they were.
#include "RelaunchFollower.h"
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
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

// Single player, Start: the round runs with the bots for a few seconds (no draw, no relaunch):
// each team has 200 tickets, and the level's 8 bots stand 3 on the player's team and 5 on the
// other. Then Escape, Back, Leave game, Yes: the program comes back at the menus, and Host game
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
    steps.push_back({"Debug.logBots\nDebug.logNetworkObjects", 10});
    leaveTheGameThenShoot(steps, fromCentre(ToHostButton));

    const Relaunch r = runAndFollow({"+restart", "1"}, 170, 120);
    ASSERT_TRUE(r.first.finished);
    EXPECT_EQ(r.first.exitCode, 0);
    EXPECT_NE(firstLog.find("Single player: hosting Sample"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("Hosting level Sample on port"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("Bot 0 "), std::string::npos) << "no bots\n" << firstLog;
    const std::size_t snapshot = firstLog.rfind("Network snapshot");
    ASSERT_NE(snapshot, std::string::npos) << firstLog;
    const std::string listed = firstLog.substr(snapshot);
    std::smatch tickets;
    ASSERT_TRUE(
        std::regex_search(listed, tickets, std::regex(R"(Network game state \d+ tickets (\d+) (\d+))")))
        << listed;
    EXPECT_EQ(tickets[1].str(), "200") << listed;
    EXPECT_EQ(tickets[2].str(), "200") << listed;
    int own = 0, against = 0, team = 0;
    const std::vector<e2etest::ListedPlayer> players = e2etest::playersOf(listed);
    for (const e2etest::ListedPlayer& p : players)
        if (!p.bot) team = p.team;
    ASSERT_NE(team, 0) << "the player has no team\n" << listed;
    for (const e2etest::ListedPlayer& p : players)
        if (p.bot) ++(p.team == team ? own : against);
    EXPECT_EQ(own, 3) << "bots on the player's team\n" << listed;
    EXPECT_EQ(against, 5) << "bots against him\n" << listed;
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
