// Everything a player's session writes goes to the per-user folder: on a read-only install the
// player names himself on the profile page, picks a level on the host page and hosts it; the
// install is left exactly as it was, the per-user folder holds the profiles, the host
// settings, the map list and the level's load count, and a second start reads them back.
// Input comes as injected mouse moves, clicks and keys.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace peruserrun
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::ProgramStep;
using e2etest::RunResult;

std::string moveBy(int countsX, int countsY)
{
    return "Debug.injectMouseMove " + std::to_string(countsX) + " " + std::to_string(countsY);
}

const std::string ToTopLeft = moveBy(-2000, -2000);
const std::string ToBottomRight = moveBy(2000, 2000);
// From the centre: Options; from the top-left corner: the Profile tab, the player name field,
// Host game of the main menu and the host page's second level; from the bottom-right corner:
// the options panel's Back and the host page's Host.
const std::string ToOptions = moveBy(0, 35);
const std::string ToProfileTab = moveBy(67, 100);
const std::string ToPlayerName = moveBy(512, 212);
const std::string ToHostGame = moveBy(333, 185);
const std::string ToSecondLevel = moveBy(83, 134);
const std::string ToOptionsBack = moveBy(-333, -18);
const std::string ToHost = moveBy(-192, -90);

using PerUserFiles = ProgramRun;

TEST_F(PerUserFiles, APlayersSessionOnAReadOnlyInstallWritesOnlyToThePerUserFolder)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\n");
    std::vector<ProgramStep> steps = {{ToOptions}, {e2etest::Press}, {e2etest::Release, 20}};
    e2etest::clickFrom(steps, ToTopLeft, ToProfileTab);
    e2etest::clickFrom(steps, ToTopLeft, ToPlayerName);
    for (const std::string key : {"End", "Backspace", "Backspace", "Backspace", "Backspace", "Backspace",
                                  "Backspace", "Backspace", "Backspace", "w", "r", "e", "n"})
    {
        steps.push_back({"Debug.injectKey " + key + " 1", 4});
        steps.push_back({"Debug.injectKey " + key + " 0", 18});
    }
    e2etest::clickFrom(steps, ToBottomRight, ToOptionsBack);
    e2etest::clickFrom(steps, ToTopLeft, ToHostGame);
    e2etest::clickFrom(steps, ToTopLeft, ToSecondLevel);
    e2etest::clickFrom(steps, ToBottomRight, ToHost);
    steps.back().framesAfter = 60;
    steps.push_back({"quit"});
    runSteps(steps);
    RunResult result = runReadOnly({"+restart", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    EXPECT_NE(logText().find("Hosting level SampleRoam on port"), std::string::npos) << logText();

    for (const char* file : {"Settings/Profile.con", "Settings/Profiles/Custom/GeneralOptions.con",
                             "Settings/ServerSettings.con", "Settings/maplist.con",
                             "Kv2031/Levels/SampleRoam/loadcounter.dat"})
        EXPECT_TRUE(fs::exists(fs::path(home) / file)) << file;
    EXPECT_NE(readUser("Settings/Profiles/Custom/GeneralOptions.con").find("PlayerName=wren\n"), std::string::npos);

    // A second start reads them back: the saved options run without a complaint, and the
    // hosted game's player is "wren".
    fs::remove_all(fs::path(install) / "Tests");
    fs::remove_all(fs::path(home) / "Logs");
    fs::copy_file(fs::path(KV_DATA_DIR) / "Settings/Default.con", fs::path(install) / "Settings/Default.con",
                  fs::copy_options::overwrite_existing);
    runSteps({{"Player.saveAll Tests/players.con", 5}, {"quit"}});
    result = runReadOnly({"+restart", "1", "+hostServer", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    EXPECT_EQ(logText().find("Wrong syntax"), std::string::npos) << logText();
    EXPECT_NE(readUser("Tests/players.con").find(" wren\n"), std::string::npos) << readUser("Tests/players.con");
}
} // namespace peruserrun
} // namespace
