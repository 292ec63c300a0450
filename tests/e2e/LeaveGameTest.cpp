// Leaving a hosted game from the menus, as a player does in the full-screen game: the program
// ends and starts again at the menus, a new process that the test follows to its end. Neither
// run writes into the install.
#include "RelaunchFollower.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace leavegame
{
using namespace e2etest::menuclicks;
using e2etest::ProgramStep;
using e2etest::Shot;

namespace fs = std::filesystem;

class LeaveGame : public e2etest::RelaunchFollower
{
protected:
    // Every file of the install with its bytes, but the test's own: its scripts (Tests/) and
    // the program's error output it keeps (stderr.txt).
    std::map<std::string, std::string> installFiles() const
    {
        std::map<std::string, std::string> files;
        for (auto it = fs::recursive_directory_iterator(install); it != fs::recursive_directory_iterator(); ++it)
        {
            const std::string relative = it->path().lexically_relative(install).generic_string();
            if (relative.rfind("Tests", 0) == 0 || relative == "stderr.txt") continue;
            files[relative] = it->is_regular_file() ? readFile(it->path()) : std::string("(folder)");
        }
        return files;
    }
};

// The names of the entries that differ between two listings, one a line.
std::string changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::string text;
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) text += "made " + name + "\n";
        else if (before.at(name) != bytes) text += "changed " + name + "\n";
    for (const auto& entry : before)
        if (!after.count(entry.first)) text += "removed " + entry.first + "\n";
    return text;
}

// Host game, SampleRoam, Host, Escape, Back, Leave game, Yes: the full-screen game ends, the
// program starts again with "+goToInterface 3" once it has gone, and the new process shows the
// menus; its host page offers the level hosted last.
TEST_F(LeaveGame, LeavingAFullScreenGameBringsTheProgramBackToTheMenus)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    std::vector<ProgramStep> steps = fromCentre(ToHostButton);
    click(steps, ToTopLeft, moveBy(83, 134));         // SampleRoam, the level list's second row
    click(steps, ToBottomRight, ToRightBottomButton); // Host
    steps.back().framesAfter = 90;
    std::vector<ProgramStep> relaunched = {{Shot, 5}};
    for (const ProgramStep& step : fromCentre(ToHostButton))
        relaunched.push_back(step);
    leaveTheGameThenShoot(steps, relaunched);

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
    // Host game: SampleRoam is chosen, the page tells what it is for.
    kv::ScreenPicture page;
    ASSERT_TRUE(levelimages::readPicture(shotFile(1), page));
    levelimages::expectTextLikeReference(levelimages::crop(page, 30, 396, 310, 66),
                                         fs::path(KV_TEST_DATA_DIR) / "e2e" / "HostPageRoamText.tga", 160);
}

// A player's game on a writable install, played from the menus: Host game, Host, the in-game
// menu key once his spawn screen is up (it holds the player's keys), the Print Screen key,
// Escape, Back, Leave game, Yes, and the relaunched menus. The install is left byte for byte
// as it was; the log and both screenshots are in the player's own folder.
TEST_F(LeaveGame, APlayedGameLeavesTheInstallAsItWasAndWritesLogAndScreenshotsToTheHome)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    std::vector<ProgramStep> steps = fromCentre(ToHostButton);
    click(steps, ToBottomRight, ToRightBottomButton); // Host
    steps.push_back({e2etest::WhenMenusDown, 1});     // the game runs
    steps.push_back({e2etest::WhenPointerShown, 10}); // on it, the spawn screen
    key(steps, "F10", 60);
    key(steps, "PrintScreen", 30);
    leaveTheGameThenShoot(steps);
    const auto before = installFiles();

    const Relaunch r = runAndFollow({"+restart", "1"}, 170, 120);
    ASSERT_TRUE(r.first.finished);
    EXPECT_EQ(r.first.exitCode, 0);
    ASSERT_TRUE(r.second.finished);
    EXPECT_EQ(r.second.exitCode, 0) << logText();
    EXPECT_NE(firstLog.find("Hosting level"), std::string::npos) << firstLog;

    EXPECT_EQ(changes(before, installFiles()), "") << "the runs wrote into the install";
    ASSERT_EQ(logFiles().size(), 1u);
    EXPECT_EQ(logFiles()[0].parent_path(), fs::path(home) / "Logs");
    EXPECT_NE(logText().find("Shutdown complete"), std::string::npos) << logText();
    // The key's shot of the game, then the relaunched run's of the menus.
    EXPECT_TRUE(fs::is_regular_file(shotFile(0)));
    EXPECT_TRUE(fs::is_regular_file(shotFile(1)));
    expectRelaunchedShotLike("MainMenu.tga", 1);
}
} // namespace leavegame
} // namespace
