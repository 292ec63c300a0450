/*
 * Checks how player profiles are made from the shipped defaults, and which folder settings and
 * logs are read from and written to. Each test gets a temporary program folder with a copy of the
 * shipped data and a per-user folder below it, which paths reach as home/ on disk and as user:/ in
 * the program. Setup fills the profiles, and the tests then look at the files in both places. The
 * last part reads a display mode out of a profile's video script and checks which profile names
 * are allowed.
 */
#include "AppTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/SettingsPaths.h"

#include "console/IConsole.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace kv;
namespace fs = std::filesystem;

namespace
{
// Counts at all depths, and subfolders count as entries like files do. A folder that does not
// exist makes the iterator throw, which fails the test too.
std::size_t countEntries(const std::string& folder)
{
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        ++n;
    return n;
}

class ProfilesTest : public ::testing::Test
{
protected:
    // The folder member is constructed before this runs, and so are the subsystems, so the shipped
    // data arrives only after they have started.
    void SetUp() override { folder.copyShippedData(); }
    apptest::ProgramFolder folder;
    apptest::SubsystemScope subsystems;
};

// A writable install stays as shipped: both profiles and the top-level scripts are made in
// the per-user folder.
TEST_F(ProfilesTest, BothProfilesAreMadeInThePerUserFolder)
{
    kv::Setup setup;
    ASSERT_TRUE(setup.prepareProfiles());
    // The nine entries include the Controls folder as well as the files in it. A file added to the
    // shipped defaults changes this number here and in the read-only test.
    for (const char* profile : {"Default", "Custom"})
        EXPECT_EQ(countEntries(folder.home() + "/Settings/Profiles/" + profile), 9u) << profile;
    for (const char* top : {"Controls.con", "Profile.con", "Video.con", "Sound.con", "GeneralOptions.con"})
    {
        EXPECT_TRUE(fs::exists(folder.home() + "/Settings/" + top)) << top;
        // Made in the per-user folder only: a copy in the program folder would mean that the
        // install was written to.
        EXPECT_FALSE(folder.exists(std::string("Settings/") + top)) << top;
    }
    EXPECT_FALSE(folder.exists("Settings/Profiles"));
    EXPECT_FALSE(folder.exists("Settings/TempFileName"));
}

// An install's own top-level script (an earlier run's) is carried over to the per-user folder.
TEST_F(ProfilesTest, TheInstallsOwnScriptsCarryOver)
{
    folder.write("Settings/Profile.con", "game.setProfile Custom\n");
    kv::Setup setup;
    ASSERT_TRUE(setup.prepareProfiles());
    EXPECT_EQ(folder.read("home/Settings/Profile.con"), "game.setProfile Custom\n");
    // The install has no Sound.con of its own at the top level, so this one comes from the shipped
    // defaults.
    EXPECT_EQ(folder.read("home/Settings/Sound.con"), folder.read("Settings/Default/Sound.con"));
}

// Class 2 takes the medium files, and its video settings go to both Video.con and VideoCustom.con.
// Class 7 has no variant: the copy still succeeds and brings the controls, but makes no Video.con.
TEST_F(ProfilesTest, MachineClassPicksTheVariant)
{
    kv::Setup setup;
    ASSERT_TRUE(setup.copyDefaultProfile("Settings/Default/", "Settings/Profiles/P/", 2));
    const std::string medium = folder.read("Settings/Default/VideoMedium.con");
    EXPECT_EQ(folder.read("Settings/Profiles/P/Video.con"), medium);
    EXPECT_EQ(folder.read("Settings/Profiles/P/VideoCustom.con"), medium);
    EXPECT_EQ(folder.read("Settings/Profiles/P/Sound.con"), folder.read("Settings/Default/SoundMedium.con"));

    ASSERT_TRUE(setup.copyDefaultProfile("Settings/Default/", "Settings/Profiles/Q/", 7));
    EXPECT_FALSE(folder.exists("Settings/Profiles/Q/Video.con"));
    EXPECT_TRUE(folder.exists("Settings/Profiles/Q/Controls/Infantry.con"));
}

TEST_F(ProfilesTest, RefillKeepsTheUsersFiles)
{
    kv::Setup setup;
    ASSERT_TRUE(setup.prepareProfiles());
    // Eight entries: refilled, but the player's changed video settings stay.
    fs::remove(folder / "home/Settings/Profiles/Default/Sound.con");
    // This text differs from each shipped variant, so a refill that copied over existing files
    // would be seen.
    folder.write("home/Settings/Profiles/Default/Video.con", "game.setDisplayMode 1600 1200 32\n");
    folder.write("home/Settings/Profile.con", "game.setProfile Custom\n");
    fs::remove(folder / "home/Settings/Sound.con");
    // With one file gone from the profile and one from the top level, the second run must make
    // just those two again.
    ASSERT_TRUE(setup.prepareProfiles());
    EXPECT_TRUE(folder.exists("home/Settings/Profiles/Default/Sound.con"));
    EXPECT_EQ(folder.read("home/Settings/Profiles/Default/Video.con"), "game.setDisplayMode 1600 1200 32\n");
    EXPECT_TRUE(folder.exists("home/Settings/Sound.con"));
    // Profile.con was there, so the choice of Custom survives.
    EXPECT_EQ(folder.read("home/Settings/Profile.con"), "game.setProfile Custom\n");
}

// A Common page saved before its User.con was made with it: the start makes the missing file
// the page's script runs; a file the player wrote, and a profile that runs none, stay as they are.
TEST_F(ProfilesTest, TheProfilesControlsFindTheUserScriptTheirCommonPageRuns)
{
    kv::Setup setup;
    ASSERT_TRUE(setup.prepareProfiles());
    const std::string controls = "home/Settings/Profiles/Custom/Controls/";
    // Kept so that the changed page below is the shipped one plus the run line, and the new line
    // alone explains the new file.
    const std::string shipped = folder.read(controls + "Common.con");
    setup.loadProfileControls();
    EXPECT_FALSE(folder.exists(controls + "User.con")) << "the shipped page runs no User.con";

    folder.write(controls + "Common.con",
                 shipped + "\nrem *** Run User defined control map file ***\nrun User.con\n");
    // The missing script is made before the page that runs it is loaded, so the run line finds a
    // file.
    setup.loadProfileControls();
    ASSERT_TRUE(folder.exists(controls + "User.con"));
    // rfind with position 0 looks only at the start of the text: the new file must begin with a
    // comment.
    EXPECT_EQ(folder.read(controls + "User.con").rfind("rem ", 0), 0u) << folder.read(controls + "User.con");

    folder.write(controls + "User.con", "rem the player's own\n");
    // This time the file exists, and the load must use it as it is.
    setup.loadProfileControls();
    EXPECT_EQ(folder.read(controls + "User.con"), "rem the player's own\n");
}

TEST_F(ProfilesTest, ReadOnlyProgramFolderUsesThePerUserFolder)
{
    // Root may write whatever the permission bits say, so the folder would not be read-only and
    // the test would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    fs::permissions(folder / "Settings",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_directories(folder / "Settings/Profiles");
    fs::permissions(folder / "Settings/Profiles", fs::perms::owner_write, fs::perm_options::remove);
    kv::Setup setup;
    EXPECT_EQ(getSettingsRoot(), "user:/");
    ASSERT_TRUE(setup.prepareProfiles());
    EXPECT_EQ(countEntries(folder.home() + "/Settings/Profiles/Default"), 9u);
    EXPECT_TRUE(fs::exists(folder.home() + "/Settings/Profile.con"));
    EXPECT_FALSE(folder.exists("Settings/TempFileName"));
    // The read path leads to the per-user copy because prepareProfiles() has made one there.
    EXPECT_EQ(resolveReadPath("Settings/Profile.con"), "user:/Settings/Profile.con");
    EXPECT_EQ(resolveWritePath("Settings/maplist.con"), "user:/Settings/maplist.con");
    // Entries can only be removed from a folder that is writable, so the rights come back before
    // the fixture is torn down.
    fs::permissions(folder / "Settings", fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(folder / "Settings/Profiles", fs::perms::owner_all, fs::perm_options::add);
}

// Settings and logs are written to the per-user folder; settings are read from there first.
TEST_F(ProfilesTest, ResolversWriteToThePerUserFolder)
{
    // Holds although the program folder is writable here: where a file is written does not depend
    // on that.
    EXPECT_EQ(resolveWritePath("Settings/maplist.con"), "user:/Settings/maplist.con");
    EXPECT_EQ(getSettingsRoot(), "user:/");
    // No per-user copy exists yet, so reading falls back to the program folder. The same call
    // gives another path as soon as the copy is written below.
    EXPECT_EQ(resolveReadPath("Settings/Default.con"), "Settings/Default.con");
    EXPECT_EQ(logWritePath("Logs/KvLog_x.log"), "user:/Logs/KvLog_x.log");
    folder.write("home/Settings/Default.con", "rem per-user copy\n");
    EXPECT_EQ(resolveReadPath("Settings/Default.con"), "user:/Settings/Default.con");
}

TEST_F(ProfilesTest, ALogThePerUserFolderCannotTakeIsWrittenInTheProgramFolder)
{
    // A plain file stands where the Logs folder would have to be, so no log can be made under it
    // and the path falls back to the program folder.
    folder.write("home/Logs", "not a folder");
    EXPECT_EQ(logWritePath("Logs/KvLog_x.log"), "Logs/KvLog_x.log");
}

TEST_F(ProfilesTest, ClearReadOnlyFilesMakesFilesWritable)
{
    folder.write("Settings/Restart/a.con", "x");
    // Without further options this replaces all permissions, so reading by the owner is the only
    // right left.
    fs::permissions(folder / "Settings/Restart/a.con", fs::perms::owner_read);
    clearReadOnlyFiles("Settings/Restart/");
    const auto perms = fs::status(folder / "Settings/Restart/a.con").permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
}

// profileLine and videoText are the whole contents of the two scripts. The sizes count only where
// found is true.
struct DisplayModeCase
{
    const char* name;
    std::string profileLine;
    std::string videoText;
    bool found;
    u32 width, height, depth;
};

class ProfileDisplayMode : public ProfilesTest, public ::testing::WithParamInterface<DisplayModeCase>
{
};

TEST_P(ProfileDisplayMode, ReadsTheCurrentProfilesVideoScript)
{
    const DisplayModeCase& c = GetParam();
    folder.write("Settings/Profile.con", c.profileLine);
    // No profiles are prepared in this test, so there are no per-user copies and the reader falls
    // back to these files.
    folder.write("Settings/Profiles/Mine/Video.con", c.videoText);
    kv::Setup setup;
    AppGraphics graphics(setup, false);
    DisplayModeRecord record;
    EXPECT_EQ(graphics.readProfileDisplayMode(record), c.found);
    // When no mode is found the record is not looked at, so what it then holds is not laid down
    // here.
    if (!c.found) return;
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_EQ(record.bitsPerPixel, c.depth);
    EXPECT_FALSE(record.windowed); // full screen by default
}

// The cases cover quotes around the name, a line end with a carriage return, a missing line in
// either script, a negative size, which must be refused rather than wrap to a huge unsigned width,
// and a name that would lead out of the profiles folder. Each case's name becomes part of the
// test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Settings, ProfileDisplayMode,
    ::testing::Values(DisplayModeCase{"Plain", "rem x\n\ngame.setProfile Mine\n",
                                      "rem\ngame.setDisplayMode 1024 768 16\n", true, 1024, 768, 16},
                      DisplayModeCase{"QuotedName", "game.setProfile \"Mine\"\n",
                                      "game.setDisplayMode 800 600 32\r\n", true, 800, 600, 32},
                      DisplayModeCase{"NoProfileLine", "rem nothing\n", "game.setDisplayMode 800 600 32\n",
                                      false, 0, 0, 0},
                      DisplayModeCase{"NoModeLine", "game.setProfile Mine\n", "rem none\n", false, 0, 0, 0},
                      DisplayModeCase{"NegativeSize", "game.setProfile Mine\n",
                                      "game.setDisplayMode -1 600 32\n", false, 0, 0, 0},
                      DisplayModeCase{"PathInName", "game.setProfile ../Mine\n",
                                      "game.setDisplayMode 800 600 32\n", false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DisplayModeCase>& info) { return std::string(info.param.name); });

// The name becomes a folder in a path, so blanks are fine, but an empty name, the dot names, both
// kinds of slash, a drive colon and control characters such as a tab are not.
TEST(ProfileNames, SafeNames)
{
    EXPECT_TRUE(isSafeProfileName("Default"));
    EXPECT_TRUE(isSafeProfileName("My Profile"));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x", "tab\tname"})
        EXPECT_FALSE(isSafeProfileName(bad)) << bad;
}
} // namespace
