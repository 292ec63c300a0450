// The player's name: a name typed on the profile page (Home and End move the caret in its field)
// is the player's name in the game whichever button leaves the page, it is saved with the
// profile, and the saved general options run at the next start without an error. Input comes as
// injected mouse moves, clicks and keys.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace playernamerun
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::ProgramStep;
using e2etest::RunResult;

std::string moveBy(int countsX, int countsY)
{
    return "Debug.injectMouseMove " + std::to_string(countsX) + " " + std::to_string(countsY);
}

// From the centre to the main menu's Options and Host game; from the top-left corner to the
// options panel's Profile tab and the profile page's player name field; from the bottom-right
// corner to a page's right bottom button (Host) and the options panel's Back.
const std::string ToOptionsButton = moveBy(0, 35);
const std::string ToHostButtonFromTopLeft = moveBy(333, 185);
const std::string ToTopLeft = moveBy(-2000, -2000);
const std::string ToBottomRight = moveBy(2000, 2000);
const std::string ToProfileTab = moveBy(67, 100);
const std::string ToPlayerName = moveBy(512, 212);
const std::string ToRightBottomButton = moveBy(-192, -90);
const std::string ToOptionsBack = moveBy(-333, -18);

class PlayerNameRun : public ProgramRun
{
protected:
    static void key(std::vector<ProgramStep>& steps, const std::string& name)
    {
        steps.push_back({"Debug.injectKey " + name + " 1", 4});
        steps.push_back({"Debug.injectKey " + name + " 0", 18});
    }
};

TEST_F(PlayerNameRun, ANameTypedOnTheProfilePageAndLeftWithBackIsThePlayersNameAndIsKept)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\n");
    std::vector<ProgramStep> steps = {{ToOptionsButton}, {e2etest::Press}, {e2etest::Release, 20}};
    e2etest::clickFrom(steps, ToTopLeft, ToProfileTab);
    e2etest::clickFrom(steps, ToTopLeft, ToPlayerName);
    // The field holds the profile's player name: the end, then back space over it. The name
    // typed without its first letter, which Home goes back for; End goes on after the rest.
    key(steps, "End");
    for (int i = 0; i < 16; ++i)
        key(steps, "Backspace");
    for (char c : std::string("estre"))
        key(steps, std::string(1, c));
    key(steps, "Home");
    key(steps, "k");
    key(steps, "End");
    key(steps, "l");
    steps.push_back({e2etest::Shot, 5});
    e2etest::clickFrom(steps, ToBottomRight, ToOptionsBack);
    steps.push_back({e2etest::Shot, 5});
    e2etest::clickFrom(steps, ToTopLeft, ToHostButtonFromTopLeft);
    steps.push_back({e2etest::Shot, 5});
    e2etest::clickFrom(steps, ToBottomRight, ToRightBottomButton);
    steps.back().framesAfter = 60;
    steps.push_back({"Player.saveAll Tests/players.con", 5});
    steps.push_back({"quit"});
    runSteps(steps);
    RunResult result = run({"+restart", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    EXPECT_NE(readUser("Tests/players.con").find(" kestrel\n"), std::string::npos) << "[" << readUser("Tests/players.con") << "]"
        << readUser("Tests/players.con") << logText();
    EXPECT_NE(readUser("Settings/Profiles/Custom/GeneralOptions.con").find("PlayerName=kestrel\n"), std::string::npos)
        << readUser("Settings/Profiles/Custom/GeneralOptions.con");

    // The next start runs the saved options without a complaint and shows the name again.
    fs::remove_all(fs::path(install) / "Tests");
    fs::remove_all(fs::path(home) / "Logs");
    fs::copy_file(fs::path(KV_DATA_DIR) / "Settings/Default.con", fs::path(install) / "Settings/Default.con",
                  fs::copy_options::overwrite_existing);
    quitAfterFrames(60);
    result = run({"+restart", "1"}, 150);
    ASSERT_TRUE(result.finished);
    const std::string log = logText();
    EXPECT_EQ(log.find("Wrong syntax"), std::string::npos) << log;
}
} // namespace playernamerun
} // namespace
