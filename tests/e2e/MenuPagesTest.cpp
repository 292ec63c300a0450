// The menu pages a player reaches by clicks: the single-player page and its Start, the host
// page's map list (Add), server name, password and dedicated server, the join page's server
// information, and the question before leaving a running game (from the host page's Host and
// from the main menu's Leave game), answered No, then Yes. Input comes as injected mouse moves,
// clicks and keys; the pointer starts at the screen's centre, moves about 1.2 pixels a mouse
// count and stops at the screen's edges, so targets are reached from the centre or a corner.
#include "MenuClicks.h"
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace menupages
{
namespace fs = std::filesystem;
using e2etest::Press;
using e2etest::ProgramRun;
using e2etest::ProgramStep;
using e2etest::Release;
using e2etest::RunResult;
using e2etest::Shot;

using namespace e2etest::menuclicks;

class MenuPages : public ProgramRun
{
protected:
    // Typed as a player types: each key held a few frames, then a pause.
    static void type(std::vector<ProgramStep>& steps, const std::string& letters)
    {
        for (char c : letters)
            key(steps, std::string(1, c));
    }
    kv::ScreenPicture shot(int index) const
    {
        kv::ScreenPicture picture;
        EXPECT_TRUE(levelimages::readPicture(shotFile(index), picture))
            << "no screenshot " << index;
        return levelimages::shrink(picture);
    }
    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }
    // The file wherever the program keeps it: the home folder's copy is read first.
    std::string settingsText(const std::string& relative) const
    {
        for (const std::string& root : {home, install})
        {
            std::ifstream in(fs::path(root) / relative, std::ios::binary);
            if (in) return std::string((std::istreambuf_iterator<char>(in)), {});
        }
        return {};
    }
    RunResult runToEnd(const std::vector<ProgramStep>& steps, int timeoutSeconds = 150)
    {
        runSteps(steps);
        return run({"+restart", "1"}, timeoutSeconds);
    }
    // The page's right bottom button (Host, Start), a second to start the game, then the end.
    RunResult startThenEnd(std::vector<ProgramStep> steps)
    {
        click(steps, ToBottomRight, ToRightBottomButton);
        steps.back().framesAfter = 60;
        steps.push_back({"quit"});
        return runToEnd(steps);
    }
    static std::size_t count(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(MenuPages, TheSinglePlayerPageShowsTheLevelAndStartHostsIt)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    std::vector<ProgramStep> steps = fromCentre(ToSinglePlayerButton);
    steps.push_back({Shot, 5});
    const RunResult result = startThenEnd(steps);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    const std::string log = logText();
    EXPECT_NE(log.find("Single player: hosting Sample"), std::string::npos) << log;
    EXPECT_NE(log.find("Hosting level Sample on port"), std::string::npos) << log;
    // "Sample", its thumbnail, "Conquest" and the level's objectives, with Back and Start.
    levelimages::expectLikeReference(shot(0), reference("SinglePlayerPage.tga"));
}

// A second level beside the sample: the list offers "Harbour" first, and the page opens on
// "Sample", the map list's current level. A click on "Harbour" and Add put it on the map list,
// a click on "Sample" chooses that one and Add puts it after; Host writes the map list in that
// order and hosts the chosen level.
TEST_F(MenuPages, TheHostPagesAddBuildsTheMapListThatHostWrites)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    write("Kv2031/Levels/Harbour/Heightmap.raw", "");
    std::vector<ProgramStep> steps = fromCentre(ToHostButton);
    const std::string toAdd = moveBy(241, 186);
    click(steps, ToTopLeft, moveBy(83, 118)); // the list's first row
    click(steps, ToTopLeft, toAdd);
    click(steps, ToTopLeft, moveBy(83, 134)); // the list's second row
    click(steps, ToTopLeft, toAdd);
    steps.push_back({Shot, 5});
    const RunResult result = startThenEnd(steps);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    // The server's start moves the current level on along the list.
    EXPECT_EQ(settingsText("Settings/maplist.con").rfind("game.addLevel Harbour\ngame.addLevel Sample\n", 0),
              0u)
        << settingsText("Settings/maplist.con");
    EXPECT_NE(logText().find("Hosting level Sample on port"), std::string::npos) << logText();
    levelimages::expectLikeReference(shot(0), reference("HostPageMapList.tga"));
}

// The server name and password typed into their fields and the dedicated server switched on:
// Host writes them and starts the program again as a dedicated server (here the run only ends:
// "game.exitAtRestart"); the next start's host page shows them.
TEST_F(MenuPages, TheServerNamePasswordAndDedicatedFlagAreWrittenByHostAndShownAgain)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    std::vector<ProgramStep> steps = fromCentre(ToHostButton);
    click(steps, ToTopRight, moveBy(-35, 98)); // the server name, behind its text
    key(steps, "End");
    type(steps, "x");
    click(steps, ToTopRight, moveBy(-150, 123)); // the password
    type(steps, "pw");
    click(steps, ToTopRight, moveBy(-61, 374)); // the dedicated server's ">"
    steps.push_back({"game.exitAtRestart 1"});
    click(steps, ToBottomRight, ToRightBottomButton);
    steps.back().framesAfter = 120;
    steps.push_back({"quit"});
    RunResult result = runToEnd(steps);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    std::string log = logText();
    EXPECT_NE(log.find("Host page: the program starts again as a dedicated server for Sample"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The program starts again as a dedicated server with +hostServer 1"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Hosting level Sample on port"), std::string::npos) << "the menus' process hosted";
    const std::string settings = settingsText("Settings/ServerSettings.con");
    EXPECT_NE(settings.find("game.serverName \"KV2031 Sample Serverx\"\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("game.serverPassword \"pw\"\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("game.serverDedicated 1\n"), std::string::npos) << settings;

    // The next start: the host page shows the name, the password and "On".
    fs::remove_all(fs::path(install) / "Tests");
    fs::remove(fs::path(install) / "Settings/Default.con");
    fs::copy_file(fs::path(KV_DATA_DIR) / "Settings/Default.con", fs::path(install) / "Settings/Default.con");
    steps = fromCentre(ToHostButton);
    steps.push_back({Shot, 5});
    steps.push_back({"quit"});
    result = runToEnd(steps, 120);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    levelimages::expectLikeReference(shot(0), reference("HostPageServerSettings.tga"));
}

// The previous run's three servers on the internet page: the first row chosen, Server info
// shows its name, address and ping in the page's place, Close brings the page back.
TEST_F(MenuPages, ServerInfoShowsTheChosenServerUntilClose)
{
    write("Settings/Profiles/Custom/ServerList.con",
          read((fs::path(KV_TEST_DATA_DIR) / "ui" / "ServerList.con").string()));
    std::vector<ProgramStep> steps = fromCentre(ToJoinButton);
    steps.push_back({Shot, 5});
    click(steps, ToTopLeft, moveBy(167, 133)); // the list's first row
    click(steps, ToTopLeft, moveBy(400, 335)); // Server info
    steps.push_back({Shot, 5});
    click(steps, ToTopLeft, moveBy(333, 438)); // Close
    steps.push_back({Shot, 5});
    steps.push_back({"quit"});
    const RunResult result = runToEnd(steps, 120);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    const kv::ScreenPicture page = shot(0), info = shot(1), closed = shot(2);
    levelimages::expectLikeReference(info, reference("ServerInfoPage.tga"));
    EXPECT_GT(levelimages::compare(page, info).farShare, 0.05) << "the information did not show";
    // Back on the page, its first row chosen.
    EXPECT_LT(levelimages::compare(page, closed).farShare, 0.05) << "Close did not bring the page back";
}

// In a hosted game Escape brings the menus (the host page, used last). Host there asks
// whether to leave the running game: No keeps it. Back, then Leave game asks again: No goes
// back to the buttons, Yes leaves: the program starts again on the host page (here the run
// only ends: "game.exitAtRestart"), with its menus, not as a dedicated server.
TEST_F(MenuPages, TheLeaveGameQuestionAnsweredNoKeepsTheGameAndYesLeavesIt)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    std::vector<ProgramStep> steps = fromCentre(ToHostButton);
    click(steps, ToBottomRight, ToRightBottomButton);
    steps.back().framesAfter = 90;
    key(steps, "Escape", 150);                        // the menus take clicks once they have shown
    click(steps, ToBottomRight, ToRightBottomButton); // Host, in the running game
    steps.push_back({Shot, 5});                       // 0: the question
    click(steps, ToBottomRight, ToNo);
    steps.push_back({Shot, 5});                      // 1: the host page again
    click(steps, ToBottomRight, ToLeftBottomButton); // Back
    click(steps, ToBottomRight, ToLeaveGame);
    steps.push_back({Shot, 5}); // 2: the question
    click(steps, ToBottomRight, ToNo);
    steps.push_back({Shot, 5}); // 3: the buttons with Leave game
    steps.push_back({"game.exitAtRestart 1"});
    click(steps, ToBottomRight, ToLeaveGame);
    click(steps, ToBottomRight, ToYes);
    steps.back().framesAfter = 120;
    steps.push_back({"quit"});
    const RunResult result = runToEnd(steps, 170);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    const std::string log = logText();
    EXPECT_EQ(count(log, "Hosting level Sample on port"), 1u) << "No hosted again\n" << log;
    EXPECT_EQ(count(log, "Leaving the game: the program starts again on menu page 3"), 1u) << log;
    EXPECT_NE(log.find("The program starts again with +goToInterface 3"), std::string::npos) << log;
    EXPECT_EQ(log.find("as a dedicated server"), std::string::npos) << log;

    const kv::ScreenPicture question = shot(0), hostPage = shot(1), leave = shot(2), buttons = shot(3);
    levelimages::expectLikeReference(question, reference("LeaveGameQuestion.tga"));
    // Both questions look alike; No brings back what was there before.
    EXPECT_LT(levelimages::compare(question, leave).farShare, 0.05);
    EXPECT_GT(levelimages::compare(question, hostPage).farShare, 0.05) << "No left the question up";
    EXPECT_GT(levelimages::compare(leave, buttons).farShare, 0.05) << "No left the question up";
    levelimages::expectLikeReference(buttons, reference("InGameMainMenu.tga"));
}
} // namespace menupages
} // namespace
