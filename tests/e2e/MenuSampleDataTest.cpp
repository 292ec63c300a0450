// The program on the shipped menus: the main menu and the host page match their reference
// pictures, Host hosts the chosen level and the local network finds it, Exit ends the run,
// the second language of the lexicon shows its words, damaged menu and level files are named
// and survived, a host that fails says why in its box and OK closes it, and a display mode
// chosen and saved on the options panel's video page is the one the page shows after a
// restart. Input comes as injected mouse moves and clicks; the pointer starts at the screen's
// centre and moves about 1.2 pixels a mouse count (the menus read the mouse per second, so the
// step varies with the input ticks' timing): targets are reached by short moves from the
// centre or from a corner, where the pointer stops.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"
#include "platform/win32/Registry.h"
#include "plugins/LoopbackMaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::RunResult;


class ShippedMenus : public ProgramRun
{
protected:
    // Runs the steps (console lines) one after the other, each once the one before was taken in.
    void steps(const std::vector<std::string>& lines) { runLines(lines); }
    static std::string moveTo(int countsX, int countsY)
    {
        return "Debug.injectMouseMove " + std::to_string(countsX) + " " + std::to_string(countsY);
    }
    kv::ScreenPicture shot(int index) const
    {
        kv::ScreenPicture picture;
        EXPECT_TRUE(levelimages::readPicture(shotFile(index), picture))
            << "no screenshot " << index;
        return picture;
    }
    void expectCleanMenuLog() const
    {
        const std::string log = logText();
        for (const char* text : {"not found", "Quil: Error", "No menu files", "KvMenu init fails"})
            EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
    }
    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }
};

using e2etest::Press;
using e2etest::Release;
using e2etest::Shot;
// From the centre to the main menu's Host button; to the bottom-right corner, and from there
// to the host page's Host.
const std::string ToHostButton = "Debug.injectMouseMove 0 -65";
const std::string ToCorner = "Debug.injectMouseMove 2000 2000";
const std::string ToHostPageHost = "Debug.injectMouseMove -192 -90";

TEST_F(ShippedMenus, TheMainMenuAndTheHostPageLookLikeTheirReferences)
{
    steps({Shot, ToHostButton, Press, Release, Shot, "quit"});
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    expectCleanMenuLog();
    levelimages::expectLikeReference(levelimages::shrink(shot(0)), reference("MainMenu.tga"));
    // The host page lists "Sample", chosen, with its thumbnail.
    const kv::ScreenPicture page = shot(1);
    levelimages::expectLikeReference(levelimages::shrink(page), reference("HostPage.tga"));
    // At full size: the chosen level's bar stays inside the list's frame, and the password
    // field's label is whole ("Password (empty: none)") beside its field.
    ASSERT_EQ(page.width, 800u);
    levelimages::expectLikeReference(levelimages::crop(page, 0, 120, 240, 60), reference("HostPageLevelsTop.tga"));
    levelimages::expectLikeReference(levelimages::crop(page, 340, 104, 420, 60),
                                     reference("HostPageNameFields.tga"));
}

// Under the map list the host page tells what the chosen level is for, in the level's own
// text: the sample level's objectives, and after a click on SampleRoam in the level list that
// it is the terrain editor's level, without bots or opponents.
TEST_F(ShippedMenus, TheHostPageSaysWhatTheChosenLevelIsFor)
{
    // From the top-left corner to the list's second row, SampleRoam (130, 157).
    steps({ToHostButton, Press, Release, Shot, "Debug.injectMouseMove -2000 -2000", moveTo(108, 131), Press,
           Release, Shot, "quit"});
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const auto text = [](const kv::ScreenPicture& page) { return levelimages::crop(page, 30, 396, 310, 66); };
    const kv::ScreenPicture sample = text(shot(0)), roam = text(shot(1));
    ASSERT_FALSE(roam.pixels.empty());
    levelimages::expectTextLikeReference(sample, reference("HostPageSampleText.tga"), 160);
    levelimages::expectTextLikeReference(roam, reference("HostPageRoamText.tga"), 160);
    const kv::ScreenPicture sampleText = levelimages::brightOnly(sample, 160),
                            roamText = levelimages::brightOnly(roam, 160);
    EXPECT_GT(levelimages::compare(roamText, sampleText).farShare, 0.05)
        << "the text did not follow the choice";
}

TEST_F(ShippedMenus, HostHostsTheChosenLevelAndLeavesTheMenus)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    steps({ToHostButton, Press, Release, ToCorner, ToHostPageHost, Press, Release,
           "Debug.runScriptAfterFrames 30 Tests/Last.con"});
    write("Tests/Last.con", Shot + "\nDebug.runScriptAfterFrames 2 Tests/Quit.con\n");
    write("Tests/Quit.con", "quit\n");
    const RunResult result = run({"+restart", "1"}, 120);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    const std::string log = logText();
    EXPECT_NE(log.find("Host page: hosting Sample"), std::string::npos) << log;
    EXPECT_NE(log.find("Hosting level Sample on port"), std::string::npos) << log;
    // The level, not a menu: the picture differs from the host page throughout.
    kv::ScreenPicture page;
    ASSERT_TRUE(levelimages::readPicture(reference("HostPage.tga"), page));
    const levelimages::Difference d = levelimages::compare(levelimages::shrink(shot(0)), page);
    EXPECT_GT(d.farShare, 0.5) << "the menus still show";
}

TEST_F(ShippedMenus, AHostedLevelAnswersStatusQueriesOnTheLocalNetwork)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    steps({ToHostButton, Press, Release, ToCorner, ToHostPageHost, Press, Release});
    captureErrors = true;
    const pid_t pid = start({"+restart", "1"});
    ASSERT_NE(pid, 0);
    // The host service names its query port on the error output.
    const int port = lanQueryPort("stderr.txt", std::chrono::seconds(120));
    std::vector<std::string> reply;
    mastertest::LoopbackMaster browser("");
    for (int attempt = 0; attempt < 10 && port != 0 && reply.empty(); ++attempt)
        reply = browser.query("127.0.0.1", std::uint16_t(port), "\\status\\");
    kill(pid, SIGTERM);
    const RunResult result = waitFor(pid, 120);
    ASSERT_NE(port, 0) << read("stderr.txt") << logText();
    EXPECT_EQ(browser.checkReply(reply, ""), "");
    EXPECT_EQ(mastertest::replyValue(reply, "hostname"), "KV2031 Sample Server");
    EXPECT_EQ(mastertest::replyValue(reply, "mapname"), "Sample");
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();
    EXPECT_NE(log.find("Host page: hosting Sample"), std::string::npos) << log;
    EXPECT_NE(log.find("The \"lan\" host service started"), std::string::npos) << log;
    EXPECT_EQ(log.find("\"internet\" host service"), std::string::npos) << log;
}

// The host page's game settings: ">" on the players row (in steps of 2), then Host; the setting
// is written, and the next start's page shows it: one more ">" adds 2 to it again. From the
// top-right corner to the row's ">" (726, 209).
const std::string ToTopRight = "Debug.injectMouseMove 2000 -2000";
const std::string ToPlayersUp = "Debug.injectMouseMove -61 174";

TEST_F(ShippedMenus, TheHostPagesSettingsAreWrittenByHostAndShownAfterARestart)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    // The players of the settings script wherever the program keeps it (the home folder's copy
    // is read first); -1 without the line.
    const auto players = [this]
    {
        for (const std::string& root : {home, install})
        {
            std::ifstream in(fs::path(root) / "Settings/ServerSettings.con");
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            std::smatch match;
            if (std::regex_search(text, match, std::regex("game\\.serverMaxPlayers (\\d+)\n")))
                return std::stoi(match[1]);
        }
        return -1;
    };
    const int shipped = players();
    ASSERT_GT(shipped, 0);
    for (const int expected : {shipped + 2, shipped + 4})
    {
        SCOPED_TRACE(expected);
        // The steps' files are written afresh (the fixture's writes append).
        fs::remove_all(fs::path(install) / "Tests");
        fs::remove(fs::path(install) / "Settings/Default.con");
        fs::copy_file(fs::path(KV_DATA_DIR) / "Settings/Default.con", fs::path(install) / "Settings/Default.con");
        steps({ToHostButton, Press, Release, ToTopRight, ToPlayersUp, Press, Release, ToCorner, ToHostPageHost,
               Press, Release, "Debug.runScriptAfterFrames 30 Tests/Quit.con"});
        write("Tests/Quit.con", "quit\n");
        const RunResult result = run({"+restart", "1"}, 120);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << logText();
        EXPECT_NE(logText().find("Hosting level Sample on port"), std::string::npos) << logText();
        EXPECT_EQ(players(), expected);
    }
}

TEST_F(ShippedMenus, AClickOnExitEndsTheRun)
{
    quitAfterFrames(400);
    steps({"Debug.injectMouseMove 0 100", Press, Release});
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(fs::exists(fs::path(install) / "Tests/Done.txt")) << "the run ended before its quit script";
    EXPECT_NE(logText().find("Shutdown complete"), std::string::npos);
}

// A damaged file of the menus or of a level (cut short or full of bytes no such file holds):
// one log line names it, the menus show what they can and a way back, and the run goes on.
class DamagedShippedData : public ShippedMenus
{
protected:
    // Keeps the first bytes of a shipped file and adds bytes no such file holds.
    void damage(const std::string& relative, std::size_t keep)
    {
        const std::string text = read(relative);
        ASSERT_GT(text.size(), keep) << relative;
        std::ofstream(fs::path(install) / relative, std::ios::binary | std::ios::trunc)
            << text.substr(0, keep) << std::string("\x01\x02\xff\x00garbage", 11);
    }
    std::size_t count(const std::string& text, const std::string& part) const
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    // Hosts the chosen level from the main menu, runs the steps (the first 30 frames after the
    // click) and quits; answers the run's log.
    std::string hostThen(const std::vector<std::string>& after)
    {
        if (serveOnFreePort().empty()) ADD_FAILURE() << "no free port";
        std::vector<std::string> list{ToHostButton, Press,   Release, ToCorner, ToHostPageHost,
                                      Press,        Release, e2etest::pauseFrames(30)};
        list.insert(list.end(), after.begin(), after.end());
        list.push_back("quit");
        runLines(list);
        const RunResult result = run({"+restart", "1"}, 150);
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << logText();
        return logText();
    }
};

TEST_F(DamagedShippedData, ADamagedInGameFileLeavesItsScreenEmptyAndEscapeLeadsBackToTheMenus)
{
    damage("Menu/InGame", 20);
    // In the game: a shot; Escape shows the menus (the host page, used last): a shot.
    const std::string log = hostThen(
        {Shot, "Debug.injectKey Escape 1", "Debug.injectKey Escape 0", e2etest::WhenPointerShown, Shot});
    EXPECT_EQ(count(log, "Damaged file menu/InGame skipped: "), 1u) << log;
    EXPECT_NE(log.find("Hosting level Sample on port"), std::string::npos) << log;
    EXPECT_NE(log.find("The menu page InGame is missing"), std::string::npos) << log;
    // No other screen's page stays up over the game: the loading page is gone.
    kv::ScreenPicture page;
    ASSERT_TRUE(levelimages::readPicture(reference("HostPage.tga"), page));
    EXPECT_GT(levelimages::compare(levelimages::shrink(shot(0)), page).farShare, 0.5) << "a menu page shows";
    // The menus (the pointer and the chosen button aside): the host page, used last.
    EXPECT_LT(levelimages::compare(levelimages::shrink(shot(1)), page).farShare, 0.1) << "no menu shows";
}

TEST_F(DamagedShippedData, ADamagedMainMenuFileLeavesTheProgramWithoutMenus)
{
    damage("Menu/Korvath", 20);
    quitAfterFrames(20);
    const RunResult result = run({"+restart", "1"}, 120);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
    const std::string log = logText();
    EXPECT_EQ(count(log, "Damaged file menu/Korvath skipped: "), 1u) << log;
    EXPECT_NE(log.find("The main menu could not be loaded: the program runs without menus"),
              std::string::npos)
        << log;
}

TEST_F(DamagedShippedData, ALevelWithADamagedInitScriptIsNotHostedAndTheMenuSaysSo)
{
    damage("Kv2031/Levels/Sample/Init.con", 40);
    const std::string log = hostThen({Shot});
    EXPECT_EQ(
        count(log,
              "cannot be loaded: Not a script file: Kv2031/Levels/Sample/Init.con holds the byte 1 at 40"),
        1u)
        << log;
    EXPECT_NE(log.find("The level Sample was not hosted"), std::string::npos) << log;
    EXPECT_EQ(log.find("Hosting level Sample on port"), std::string::npos) << log;
    // Back at the menus: the host page, a part of it under the message "The level could not
    // be hosted." with its OK (the box is dark over the page's dark panel: about a tenth of the
    // pixels change far).
    kv::ScreenPicture page;
    ASSERT_TRUE(levelimages::readPicture(reference("HostPage.tga"), page));
    const levelimages::Difference d = levelimages::compare(levelimages::shrink(shot(0)), page);
    EXPECT_LT(d.farShare, 0.5) << "no menu shows";
    EXPECT_GT(d.farShare, 0.05) << "no message shows";
}

// Host on the host page when the level cannot be hosted, as a player meets it: the box "The
// level could not be hosted." says why, in the words of the log (the game port in use, or the
// line of the settings file that cannot be read whole), and a click on its OK closes it.
class HostFailureBox : public ShippedMenus
{
protected:
    // From the bottom-right corner to the message box's OK (400, 357).
    const std::string ToBoxOk = "Debug.injectMouseMove -333 -202";

    // Host game, Host on the host page; once the box is up its text goes to the log and a
    // screenshot is taken, then a click on its OK, and the box again. The box said why and
    // closed, and nothing was hosted; its title and its OK read whole over the page's labels.
    // With `then` given, its lines run once the box is closed, and Host on the page brings up
    // the box with the words `thenWhy`, closed again with its OK. Answers the run's log.
    std::string hostAndClickOk(const std::string& why, const std::string& then = "",
                               const std::string& thenWhy = "")
    {
        const std::vector<std::string> hostAgain = {then,
                                                    ToCorner,
                                                    ToHostPageHost,
                                                    Press,
                                                    Release,
                                                    e2etest::WhenMessageBoxShown,
                                                    "Debug.logMenuMessageBox",
                                                    ToCorner,
                                                    ToBoxOk,
                                                    Press,
                                                    Release,
                                                    "Debug.logMenuMessageBox"};
        std::vector<std::string> clicks = {ToHostButton,
                                           Press,
                                           Release,
                                           ToCorner,
                                           ToHostPageHost,
                                           Press,
                                           Release,
                                           e2etest::WhenMessageBoxShown,
                                           "Debug.logMenuMessageBox",
                                           Shot,
                                           ToCorner,
                                           ToBoxOk,
                                           Press,
                                           Release,
                                           "Debug.logMenuMessageBox"};
        if (!then.empty()) clicks.insert(clicks.end(), hostAgain.begin(), hostAgain.end());
        clicks.push_back("quit");
        steps(clicks);
        const RunResult result = run({"+restart", "1"}, 150);
        const kv::ScreenPicture boxShot = shot(0);
        levelimages::expectTextLikeReference(levelimages::crop(boxShot, 270, 232, 260, 22),
                                             reference("HostFailureBoxTitle.tga"), 160);
        levelimages::expectTextLikeReference(levelimages::crop(boxShot, 370, 348, 60, 22),
                                             reference("HostFailureBoxOk.tga"), 160);
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << logText();
        const std::string log = logText();
        std::size_t from = 0;
        for (const std::string& said : {why, thenWhy})
        {
            if (said.empty()) continue;
            const std::size_t box =
                log.find("Menu message box: The level could not be hosted. " + said, from);
            EXPECT_NE(box, std::string::npos) << said << "\n" << log;
            from = box == std::string::npos ? from : box;
            const std::size_t closed = log.find("Menu message box: none", from);
            EXPECT_NE(closed, std::string::npos) << "OK did not close it\n" << log;
            from = closed == std::string::npos ? from : closed;
        }
        EXPECT_EQ(log.find("Hosting level"), std::string::npos) << log;
        return log;
    }
};

TEST_F(HostFailureBox, APortInUseIsNamedInTheBoxAndOkClosesIt)
{
    const std::string address = serveOnFreePort();
    ASSERT_FALSE(address.empty());
    // Another program holds the game port.
    const int blocker = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(std::uint16_t(std::stoi(address.substr(address.find(':') + 1))));
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    const std::string why = address + " is in use by another program (another server?); choose another port "
                                      "with game.setServerPort in Settings/ServerSettings.con";
    const std::string log = hostAndClickOk(why);
    ::close(blocker);
    EXPECT_NE(log.find("The server's port " + why + ": nothing is hosted"), std::string::npos) << log;
}

// The player's own settings file (the shipped one with an address, a port and a password
// added) with a zero byte in its first line: nothing is hosted on what could be read, the box
// names the file and the line, and the file stays as it was. Then the file holds a password
// line that fails to run (written without its quotes): Host again, and the box names that line.
TEST_F(HostFailureBox, ADamagedSettingsFileIsNamedInTheBoxAndIsNotWrittenOver)
{
    const std::string shipped = read("Settings/ServerSettings.con");
    const std::string added = "\ngame.setServerIP 127.0.0.1\ngame.setServerPort " +
                              std::to_string(testsupport::freeLoopbackPort()) + "\n";
    std::string damaged = shipped;
    damaged.insert(damaged.find(' '), 1, '\0');
    damaged += added + "game.serverPassword s3cret\n";
    const std::string failing = shipped + added + "game.serverPassword kv secret 9\n";
    const fs::path file = fs::path(home) / "Settings/ServerSettings.con";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << damaged;
    write("Tests/Failing.con", failing);
    const auto lines = std::count(failing.begin(), failing.end(), '\n');
    hostAndClickOk(file.string() +
                       " holds a zero byte in line 1, so the settings from there on would be lost: "
                       "remove it from that line (or delete the file to start from the shipped "
                       "settings)",
                   "FileManager.deleteFile user:/Settings/ServerSettings.con\n"
                   "FileManager.copyFile Tests/Failing.con user:/Settings/ServerSettings.con",
                   file.string() + " line " + std::to_string(lines) +
                       " (Properties only takes one argument!) could not be run, so what it sets would be "
                       "lost: mend that line (or delete the file to start from the shipped settings)");
    EXPECT_EQ(readUser("Settings/ServerSettings.con"), failing) << "the file was written over";
}

TEST_F(ShippedMenus, TheSecondLanguageShowsItsWordsOnTheMainMenu)
{
    namespace pw = platform::win32;
    {
        pw::Registry settings(home + "/registry.ini");
        pw::RegistryKey key;
        ASSERT_EQ(
            settings.createKey(pw::RegistryKey::localMachine(), "SOFTWARE\\VI VADOZ\\Korvath 2031", key),
            pw::RegistryResult::Success);
        ASSERT_EQ(settings.setString(key, "LANGUAGE", "German"), pw::RegistryResult::Success);
    }
    steps({Shot, "quit"});
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    expectCleanMenuLog();
    const kv::ScreenPicture german = levelimages::shrink(shot(0));
    levelimages::expectLikeReference(german, reference("MainMenu-German.tga"));
    kv::ScreenPicture english;
    ASSERT_TRUE(levelimages::readPicture(reference("MainMenu.tga"), english));
    EXPECT_GT(levelimages::compare(german, english).mean, 0.0) << "the buttons' words differ";
}

TEST_F(ShippedMenus, TheJoinPageListsTheServersOfThePreviousRun)
{
    // The previous run's server list cache of the player's profile; the servers go to the internet
    // join plug-in built beside the program.
    write("Settings/Profiles/Custom/ServerList.con",
          read((fs::path(KV_TEST_DATA_DIR) / "ui" / "ServerList.con").string()));
    // From the centre up to the main menu's Join button.
    steps({"Debug.injectMouseMove 0 -15", Press, Release, "quit"});
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();
    EXPECT_NE(log.find("Server list: 3 servers from Settings/Profiles/Custom/ServerList.con"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("ServerList.con line"), std::string::npos) << "every line of the cache was read";
    // Both join libraries loaded from the program's folder; they and their services were
    // released again at the end.
    EXPECT_EQ(log.find("Failed to load"), std::string::npos) << log;
    EXPECT_EQ(log.find("matchmaking plug-in"), std::string::npos) << log;
}
} // namespace

namespace
{
// From the centre to the main menu's Options; from a corner to the options panel's Video tab
// and to the video page's display-mode list (its fourth row, "800x600x32" on the virtual
// screen's list; a new profile here has the high preset's 1024x768x32); from the tab to the
// page's Save.
const std::string ToOptionsButton = "Debug.injectMouseMove 0 35";
const std::string ToTopLeft = "Debug.injectMouseMove -2000 -2000";
const std::string ToVideoTab = "Debug.injectMouseMove -66 100";
const std::string ToFourthMode = "Debug.injectMouseMove 125 231";
const std::string FromVideoTabToSave = "Debug.injectMouseMove -421 333";

// Two runs on one install: the first opens an options page, shoots it, makes a change, shoots
// the page again with the pointer back on the page's tab, saves, takes the steps given after
// the save and quits; the second opens the page and shoots it. No script of either run fails.
// The three pictures (shrunk) are handed back.
class OptionsAcrossRestart : public ShippedMenus
{
protected:
    std::vector<kv::ScreenPicture> twoRuns(const std::vector<std::string>& toTab,
                                           const std::vector<std::string>& change, const std::string& toSave,
                                           const std::vector<std::string>& afterSave = {})
    {
        std::vector<std::string> toPage = {ToOptionsButton, Press, Release};
        toPage.insert(toPage.end(), toTab.begin(), toTab.end());
        toPage.insert(toPage.end(), {Press, Release});
        std::vector<std::string> first = toPage;
        first.push_back(Shot);
        first.insert(first.end(), change.begin(), change.end());
        first.insert(first.end(), toTab.begin(), toTab.end());
        first.insert(first.end(), {Shot, toSave, Press, Release});
        first.insert(first.end(), afterSave.begin(), afterSave.end());
        first.push_back("quit");
        steps(first);
        RunResult result = run({"+restart", "1"}, 120);
        EXPECT_TRUE(result.finished && result.exitCode == 0) << logText();
        expectCleanMenuLog();
        expectNoScriptError();

        // The steps' files are written afresh (the fixture's writes append).
        fs::remove_all(fs::path(install) / "Tests");
        fs::remove(fs::path(install) / "Settings/Default.con");
        fs::copy_file(fs::path(KV_DATA_DIR) / "Settings/Default.con",
                      fs::path(install) / "Settings/Default.con");
        std::vector<std::string> second = toPage;
        second.insert(second.end(), {Shot, "quit"});
        steps(second);
        result = run({"+restart", "1"}, 120);
        EXPECT_TRUE(result.finished && result.exitCode == 0) << logText();
        expectNoScriptError();
        return {levelimages::shrink(shot(0)), levelimages::shrink(shot(1)), levelimages::shrink(shot(2))};
    }
    void expectNoScriptError() const
    {
        const std::string log = logText();
        const std::size_t at = log.find("script error");
        EXPECT_EQ(at, std::string::npos) << log.substr(at == std::string::npos ? 0 : at, 300);
    }
    // The restarted page shows the change: it looks like the changed page, not the first one.
    static void expectChangeShown(const std::vector<kv::ScreenPicture>& pictures)
    {
        ASSERT_EQ(pictures.size(), 3u);
        const double fromChanged = levelimages::compare(pictures[1], pictures[2]).mean;
        const double fromFirst = levelimages::compare(pictures[0], pictures[2]).mean;
        EXPECT_LT(fromChanged, fromFirst)
            << "the page after the restart shows the settings from before the change";
    }
};

TEST_F(OptionsAcrossRestart, AVideoModeChosenOnTheVideoPageIsKeptAcrossARestart)
{
    const auto pictures =
        twoRuns({ToTopRight, ToVideoTab}, {ToTopLeft, ToFourthMode, Press, Release}, FromVideoTabToSave);
    EXPECT_EQ(readUser("Settings/Video.con"), "rem ** Custom **\nrun Profiles/Custom/Video.con\n");
    const std::string video = readUser("Settings/Profiles/Custom/Video.con");
    EXPECT_NE(video.find("game.setGameDisplayMode 800 600 32 0\n"), std::string::npos) << video;
    // The save keeps the player in "Custom", for the next start too.
    EXPECT_NE(readUser("Settings/Profile.con").find("game.setProfile \"Custom\""), std::string::npos);
    expectChangeShown(pictures);
    levelimages::expectLikeReference(pictures[2], reference("VideoPage.tga"));
}

// The sound and general tabs sit on the title row, at its right; their pages' "<" and ">"
// buttons are in the right-hand column and Save is at the bottom left.
const std::string ToSoundTab = "Debug.injectMouseMove -173 68";
const std::string ToGeneralTab = "Debug.injectMouseMove -67 68";
const std::string ToSecondRowDown = "Debug.injectMouseMove 500 168";
const std::string ToThirdRowUp = "Debug.injectMouseMove 605 194";
const std::string ToFirstRowUp = "Debug.injectMouseMove 605 141";
const std::string ToFourthRowUp = "Debug.injectMouseMove 605 221";
const std::string FromSoundTabToSave = "Debug.injectMouseMove -314 365";
const std::string FromGeneralTabToSave = "Debug.injectMouseMove -421 365";

TEST_F(OptionsAcrossRestart, SoundSettingsChangedOnTheSoundPageAreKeptAcrossARestart)
{
    // Sound detail one step down from the new profile's high, the localized dialog on.
    const auto pictures = twoRuns({ToTopRight, ToSoundTab},
                                  {ToTopLeft, ToSecondRowDown, Press, Release, ToTopLeft, ToThirdRowUp, Press, Release},
                                  FromSoundTabToSave);
    EXPECT_EQ(readUser("Settings/Sound.con"), "rem ** Custom **\nrun Profiles/Custom/Sound.con\n");
    const std::string sound = readUser("Settings/Profiles/Custom/Sound.con");
    EXPECT_NE(sound.find("game.setSoundDetail 2\n"), std::string::npos) << sound;
    EXPECT_NE(sound.find("game.setLocalizedDialog 1\n"), std::string::npos) << sound;
    expectChangeShown(pictures);
    levelimages::expectLikeReference(pictures[2], reference("SoundPage.tga"));
}

// From the top-left corner to the Common controls tab and to its page's Save.
const std::string ToCommonTab = "Debug.injectMouseMove 173 100";
const std::string ToControlsSave = "Debug.injectMouseMove 242 444";

TEST_F(OptionsAcrossRestart, GeneralSettingsChangedOnTheGeneralPageAreKeptAcrossARestart)
{
    // The connection from broadband to LAN, the minimap north up; then the controls saved on
    // the Common page, whose script runs the player's own: no start fails to find it.
    const auto pictures =
        twoRuns({ToTopRight, ToGeneralTab},
                {ToTopLeft, ToFirstRowUp, Press, Release, ToTopLeft, ToFourthRowUp, Press, Release},
                FromGeneralTabToSave,
                {ToTopLeft, ToCommonTab, Press, Release, ToTopLeft, ToControlsSave, Press, Release});
    EXPECT_NE(readUser("Settings/Profiles/Custom/Controls/Common.con").find("\nrun User.con\n"),
              std::string::npos)
        << "the controls were not saved";
    EXPECT_EQ(readUser("Settings/GeneralOptions.con"), "rem ** Custom **\nrun Profiles/Custom/GeneralOptions.con\n");
    const std::string general = readUser("Settings/Profiles/Custom/GeneralOptions.con");
    EXPECT_NE(general.find("game.setConnection 3\n"), std::string::npos) << general;
    EXPECT_NE(general.find("Hud.setStaticMinimap 1\n"), std::string::npos) << general;
    expectChangeShown(pictures);
    levelimages::expectLikeReference(pictures[2], reference("GeneralPage.tga"));
}
} // namespace
