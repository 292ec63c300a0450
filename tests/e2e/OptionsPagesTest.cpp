// The options panel as a player meets it: the controls pages name each bound key as a player
// reads it ("Pause", "Left Ctrl", "Left mouse button"), the Infantry page has the strafe rows
// and the Common page shows the use and in-game menu keys; a player name typed key by key
// into the profile page keeps every letter. Input comes as injected mouse moves, clicks and
// keys, the moves counted from the pointer's start at the screen's centre.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace optionspages
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::ProgramStep;
using e2etest::RunResult;

// From the centre to the main menu's Options; from the top-left corner to the options
// panel's tabs (Profile, Common, Infantry) and to the profile page's fields and Use (the
// pointer moves about 1.2 pixels a count).
const std::string ToOptionsButton = "Debug.injectMouseMove 0 35";
const std::string ToTopLeft = "Debug.injectMouseMove -2000 -2000";
const std::string ToProfileTab = "Debug.injectMouseMove 67 100";
const std::string ToCommonTab = "Debug.injectMouseMove 173 100";
const std::string ToInfantryTab = "Debug.injectMouseMove 280 100";
const std::string ToProfileName = "Debug.injectMouseMove 512 162";
const std::string ToPlayerName = "Debug.injectMouseMove 512 212";
const std::string ToUseButton = "Debug.injectMouseMove 567 255";

class OptionsPages : public ProgramRun
{
protected:
    // Clicks need the button down over a few input ticks.
    static void click(std::vector<ProgramStep>& steps, const std::string& move)
    {
        steps.push_back({ToTopLeft});
        steps.push_back({move});
        steps.push_back({e2etest::Press});
        steps.push_back({e2etest::Release, 20});
    }
    // Each key pressed and let go as a player types: held a few frames, then a pause of
    // about 300 ms before the next.
    static void type(std::vector<ProgramStep>& steps, const std::string& keys)
    {
        for (char c : keys)
        {
            const std::string key = c == '\b' ? "Backspace" : std::string(1, c);
            steps.push_back({"Debug.injectKey " + key + " 1", 4});
            steps.push_back({"Debug.injectKey " + key + " 0", 18});
        }
    }
    // The end of the clicked field, then back space over what it holds (up to 8 letters).
    static void clearField(std::vector<ProgramStep>& steps)
    {
        steps.push_back({"Debug.injectKey End 1", 4});
        steps.push_back({"Debug.injectKey End 0"});
        type(steps, std::string(8, '\b'));
    }
    // Runs the steps, then quit; the run ends cleanly within the time.
    void runToQuit(std::vector<ProgramStep> steps, int timeoutSeconds)
    {
        steps.push_back({"quit"});
        runSteps(steps);
        const RunResult result = run({"+restart", "1"}, timeoutSeconds);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << logText();
    }
    std::vector<ProgramStep> toOptions() const
    {
        return {{ToOptionsButton}, {e2etest::Press}, {e2etest::Release, 20}};
    }
    kv::ScreenPicture shot(int index) const
    {
        kv::ScreenPicture picture;
        EXPECT_TRUE(levelimages::readPicture(shotFile(index), picture))
            << "no screenshot " << index;
        return picture;
    }
    // The rows of a controls page (labels and primary keys), shrunk by half only: the key
    // names are a few pixels of text, which the usual shrinking would blur away.
    static kv::ScreenPicture rows(const kv::ScreenPicture& page)
    {
        constexpr unsigned Left = 60, Top = 160, Width = 440, Height = 340;
        kv::ScreenPicture out;
        if (page.width < Left + Width || page.height < Top + Height) return out;
        out.width = Width / 2;
        out.height = Height / 2;
        for (unsigned y = 0; y < out.height; ++y)
            for (unsigned x = 0; x < out.width; ++x)
                for (unsigned c = 0; c < 4; ++c)
                {
                    unsigned sum = 0;
                    for (unsigned d = 0; d < 4; ++d)
                        sum += page.pixels[(std::size_t(Top + 2 * y + d / 2) * page.width + Left + 2 * x +
                                            d % 2) *
                                               4 +
                                           c];
                    out.pixels.push_back(kv::u8(c == 3 ? 255 : (sum + 2) / 4));
                }
        return out;
    }
    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }
    // The file wherever the program keeps its settings: the install folder or the home folder.
    std::string settingsFile(const std::string& relative) const
    {
        for (const std::string& root : {install, home})
            if (fs::exists(fs::path(root) / relative)) return (fs::path(root) / relative).string();
        return {};
    }
};

TEST_F(OptionsPages, ControlsPagesNameTheBoundKeysAsAPlayerReadsThem)
{
    std::vector<ProgramStep> steps = toOptions();
    click(steps, ToInfantryTab);
    steps.push_back({e2etest::Shot});
    click(steps, ToCommonTab);
    steps.push_back({e2etest::Shot, 5});
    ASSERT_NO_FATAL_FAILURE(runToQuit(steps, 120));

    // Infantry: forward, back, strafe right and left on W, S, D and A (arrows beside them),
    // "Space", "Left Alt", "Left mouse button", "Left Ctrl"; Common: "F10" for the in-game
    // menu, "Pause", "Tab", "F1", "E" for use, "Print Screen".
    levelimages::expectLikeReference(rows(shot(0)), reference("ControlsInfantryRows.tga"));
    levelimages::expectLikeReference(rows(shot(1)), reference("ControlsCommonRows.tga"));
}

TEST_F(OptionsPages, APlayerNameTypedKeyByKeyKeepsEveryLetter)
{
    std::vector<ProgramStep> steps = toOptions();
    click(steps, ToProfileTab);
    click(steps, ToProfileName);
    // The fields hold the current profile's name, "Custom", and its player name, "Player".
    clearField(steps);
    type(steps, "tester");
    click(steps, ToPlayerName);
    clearField(steps);
    type(steps, "abcdefghijklmn");
    click(steps, ToUseButton);
    ASSERT_NO_FATAL_FAILURE(runToQuit(steps, 150));

    const std::string options = settingsFile("Settings/Profiles/tester/GeneralOptions.con");
    ASSERT_FALSE(options.empty()) << "Use made no profile \"tester\"\n" << logText();
    std::ifstream in(options);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("PlayerName=abcdefghijklmn\n"), std::string::npos) << text;
}
// A first start's profile page: the player's own profile, "Custom", listed whole beside its
// player name, chosen and named in the field (the shipped "Default" is only read and never
// listed). A name typed and used stays in that profile: the list and field still say "Custom",
// and the list cuts a name too long for its column with "...".
TEST_F(OptionsPages, TheProfilePageShowsThePlayersOwnProfileAndUseKeepsIt)
{
    const std::string ToBottomRight = "Debug.injectMouseMove 2000 2000";
    std::vector<ProgramStep> steps = toOptions();
    click(steps, ToProfileTab);
    steps.push_back({ToBottomRight});
    steps.push_back({e2etest::Shot, 5});
    click(steps, ToPlayerName);
    clearField(steps);
    type(steps, "kestrelwingcommander");
    click(steps, ToUseButton);
    steps.push_back({ToBottomRight});
    steps.push_back({e2etest::Shot, 5});
    ASSERT_NO_FATAL_FAILURE(runToQuit(steps, 150));

    // The list's first row and the profile name field, each cropped close so that a word
    // tells.
    const kv::ScreenPicture first = shot(0), used = shot(1);
    levelimages::expectLikeReference(levelimages::crop(first, 40, 182, 420, 26), reference("ProfileRowFirstVisit.tga"));
    levelimages::expectLikeReference(levelimages::crop(used, 40, 182, 420, 26), reference("ProfileRowAfterUse.tga"));
    for (const kv::ScreenPicture* page : {&first, &used})
        levelimages::expectLikeReference(levelimages::crop(*page, 480, 184, 260, 24), reference("ProfileNameField.tga"));
    EXPECT_NE(readUser("Settings/Profile.con").find("game.setProfile \"Custom\""), std::string::npos)
        << readUser("Settings/Profile.con");
    EXPECT_NE(readUser("Settings/Profiles/Custom/GeneralOptions.con").find("PlayerName=kestrelwingcommander\n"),
              std::string::npos)
        << readUser("Settings/Profiles/Custom/GeneralOptions.con");
}

// On a display whose own mode is not 4:3 (a virtual screen of 1280 x 800 here) the video
// page offers that mode below the 4:3 ones, and a player picks and saves it; the chosen row's
// bar begins at its text, not at the screen's left edge.
TEST_F(OptionsPages, TheVideoPageOffersTheDisplaysOwnMode)
{
    const std::string ToTopRight = "Debug.injectMouseMove 2000 -2000";
    const std::string ToVideoTab = "Debug.injectMouseMove -66 100";
    std::vector<ProgramStep> steps = toOptions();
    steps.push_back({ToTopRight});
    steps.push_back({ToVideoTab});
    steps.push_back({e2etest::Press});
    steps.push_back({e2etest::Release, 20});
    click(steps, "Debug.injectMouseMove 125 268"); // the sixth row
    steps.push_back({ToTopRight});
    steps.push_back({e2etest::Shot, 5});
    click(steps, "Debug.injectMouseMove 179 437"); // Save
    steps.push_back({"quit"});
    runSteps(steps);
    ::setenv("KV2031_VIRTUAL_DESKTOP", "1280x800", 1);
    const RunResult result = run({"+restart", "1"}, 120);
    ::unsetenv("KV2031_VIRTUAL_DESKTOP");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();

    const kv::ScreenPicture page = shot(0);
    ASSERT_EQ(page.width, 800u);
    levelimages::expectLikeReference(levelimages::crop(page, 0, 190, 280, 150), reference("VideoModesDesktop.tga"));
    const std::string video = settingsFile("Settings/Profiles/Custom/Video.con");
    ASSERT_FALSE(video.empty()) << logText();
    std::ifstream in(video);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("game.setGameDisplayMode 1280 800 32 0\n"), std::string::npos) << text;
}

// The console key opens the console over the main menu and over the options panel; what is
// typed goes into its edit line, and Enter runs it: "quit" ends the run before its own end.
TEST_F(OptionsPages, TheConsoleKeyOpensTheConsoleOverTheMenusAndRunsWhatIsTyped)
{
    for (const bool overOptions : {false, true})
    {
        SCOPED_TRACE(overOptions ? "over the options panel" : "over the main menu");
        fs::remove_all(fs::path(install) / "Tests");
        fs::remove(fs::path(install) / "Settings/Default.con");
        fs::copy_file(fs::path(KV_DATA_DIR) / "Settings/Default.con",
                      fs::path(install) / "Settings/Default.con");
        quitAfterFrames(900);
        std::vector<ProgramStep> steps = {{"", 30}};
        if (overOptions) steps = toOptions();
        type(steps, "`quit");
        steps.push_back({"Debug.injectKey Return 1", 4});
        steps.push_back({"Debug.injectKey Return 0", 30});
        runSteps(steps);
        const RunResult result = run({"+restart", "1"}, 120);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_FALSE(fs::exists(fs::path(install) / "Tests/Done.txt")) << "the typed quit did not run";
        EXPECT_NE(logText().find("Shutdown complete"), std::string::npos);
    }
}
} // namespace optionspages
} // namespace
