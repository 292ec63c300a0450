// The profile page: listing, creating, picking and deleting profiles, and the switch with
// its redirect scripts.
#include "MenuHostFixture.h"

#include "KVMainNewRend/SettingsPaths.h"
#include "console/IConsole.h"
#include "support/LogCapture.h"
#include "ui/nodes/KvListBoxData.h"

#include <filesystem>

namespace menutest
{
namespace
{
namespace fs = std::filesystem;
using kv::ui::KVMenu;

// Each test starts with two profiles on disk, the shipped Default and a Custom that belongs to
// Ann, with Custom in use. The tests drive the page through the menu's own methods, then compare
// the files and the list with what they expect.
class ProfilePage : public MenuHostFixture
{
protected:
    void SetUp() override
    {
        MenuHostFixture::SetUp();
        folder->write("Settings/Profiles/Default/GeneralOptions.con", "PlayerName=Shipped\n");
        folder->write("Settings/Profiles/Custom/GeneralOptions.con", "PlayerName=Ann\n");
        folder->write("Settings/Profiles/Custom/Sound.con", "game.setSoundQuality 1\n");
        folder->write("Settings/Profiles/Custom/Controls/Extra.txt", "keep me\n");
        menu->setProfile("Custom");
        // A profile that is not found costs a restart on the way back to Custom, so 0 proves that
        // the folder written above was accepted.
        ASSERT_EQ(restarts.restarts, 0);
    }
    RelativeScriptPaths relativePaths;
    // Types the two fields of the page and uses the profile.
    void use(const std::string& profile, const std::string& player)
    {
        menu->setStringData(menu->profileNameData, profile);
        menu->setStringData(menu->playerNameData, player);
        menu->UseProfile();
    }
    std::vector<std::string> rows(int column) const
    {
        std::vector<std::string> out;
        for (int row = 0; row < menu->profileList->getNumRows(); ++row)
            out.push_back(menu->profileList->getCellText(column, row));
        return out;
    }
    int profileFolders() const
    {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(*folder / "Settings/Profiles"))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }
    // The list shows this profile under its text from the lexicon, not under its folder name, so
    // expected rows use this.
    static std::string custom() { return KVMenu::lexiconTextNarrow("Custom"); }
    // The general options a save writes after the name, at their defaults.
    const std::string generalTail =
        "game.setConnection 2\ngame.setToolTip 0\nHud.setMinimapTransparency 0\nHud.setStaticMinimap 0\n";
};

TEST_F(ProfilePage, ANewProfileCopiesTheCurrentOneAndStaysCurrent)
{
    // The blank turns into an underscore, and "My_Profile" is then the name of folder, scripts and
    // list row alike.
    use("My Profile", "Bob");
    EXPECT_EQ(menu->currentProfile, "My_Profile");
    EXPECT_EQ(folder->read("Settings/Profiles/My_Profile/Controls/Extra.txt"), "keep me\n");
    // The copied sound settings were loaded, then saved again.
    EXPECT_EQ(folder->read("Settings/Profiles/My_Profile/Sound.con"),
              "game.setSoundQuality 1\ngame.setSoundDetail 0\ngame.setLocalizedDialog 0\n");
    // The name that was typed is the one the new profile keeps; the old one keeps its own.
    EXPECT_EQ(folder->read("Settings/Profiles/My_Profile/GeneralOptions.con"), "rem PlayerName=Bob\n" + generalTail);
    // A save would have put "rem " in front of the name, so the unchanged line shows that the old
    // profile's options were not written again.
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/GeneralOptions.con"), "PlayerName=Ann\n");
    EXPECT_EQ(folder->read("Settings/Profile.con"), "rem ** My_Profile **\ngame.setProfile \"My_Profile\"");
    // These scripts in Settings hold no settings themselves: Settings/Sound.con just runs
    // Profiles/My_Profile/Sound.con, so a switch of profile has to rewrite them.
    for (const char* name : {"Sound.con", "Video.con", "GeneralOptions.con"})
        EXPECT_EQ(folder->read(std::string("Settings/") + name),
                  std::string("rem ** My_Profile **\nrun Profiles/My_Profile/") + name + "\n");
    EXPECT_EQ(rows(1), (std::vector<std::string>{custom(), "My_Profile"}));
    EXPECT_EQ(rows(0), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(menu->profileList->selectedRow, 1);
    EXPECT_EQ(menu->showMainProfile, 0);
    EXPECT_FALSE(menu->showProfile);
    EXPECT_EQ(restarts.restarts, 0);

    // A later start reads the profile back.
    std::string profile;
    ASSERT_TRUE(kv::readCurrentProfileName(profile));
    // A fresh menu has nothing of the first one's state, so it depends on the files; the restart
    // count of 0 below means it found the folder and needed no fallback.
    KVMenu next;
    next.setProfile(profile);
    EXPECT_EQ(next.currentProfile, "My_Profile");
    EXPECT_EQ(restarts.restarts, 0);

    // Using it again copies nothing over it.
    folder->write("Settings/Profiles/Custom/Sound.con", "changed\n");
    use("My_Profile", "Bob");
    EXPECT_NE(folder->read("Settings/Profiles/My_Profile/Sound.con"), "changed\n");
}

TEST_F(ProfilePage, RefusedNamesChangeNothing)
{
    const int before = profileFolders();
    // The name becomes a folder and stands in a quoted script line. "a/b" and ".." would point to
    // another folder; a quote or a line break would end the argument early. The empty name is
    // refused too.
    for (const char* name : {"a.b", ".hidden", "!x", "", "a\nb", "a/b", "..", "x;run y", "q\"uote"})
    {
        SCOPED_TRACE(name);
        menu->showProfileError = 0;
        use(name, "Eve");
        EXPECT_EQ(menu->showProfileError, 1);
        EXPECT_EQ(menu->currentProfile, "Custom");
    }
    EXPECT_EQ(profileFolders(), before);
    // The setProfile call in SetUp does not write this file either, so its absence shows that no
    // switch went through.
    EXPECT_FALSE(folder->exists("Settings/Profile.con"));
}

TEST_F(ProfilePage, FixedProfilesByTheirShownNames)
{
    const int before = profileFolders();
    // Case does not matter, and the raw name and the lexicon text mean the same profile. Typing
    // Default leads to Custom as well, which keeps the shipped profile from being used or
    // overwritten here.
    for (const std::string& typed :
         {custom(), std::string("CUSTOM"), std::string("Default"), KVMenu::lexiconTextNarrow("Default")})
    {
        SCOPED_TRACE(typed);
        use(typed, "Cy");
        EXPECT_EQ(menu->currentProfile, "Custom");
        EXPECT_EQ(menu->profileName, custom());
        EXPECT_EQ(folder->read("Settings/Profile.con"), "rem ** Custom **\ngame.setProfile \"Custom\"");
        // 17 characters are just the header line, "rem ** Custom **" and its line break; the rest
        // is not compared here.
        EXPECT_EQ(folder->read("Settings/Controls.con").substr(0, 17), "rem ** Custom **\n");
    }
    EXPECT_EQ(profileFolders(), before);
    EXPECT_EQ(folder->read("Settings/Profiles/Default/GeneralOptions.con"), "PlayerName=Shipped\n");
}

TEST_F(ProfilePage, TheListLeavesOutDefaultFilesAndHiddenFolders)
{
    // Default is left out whatever its case, so this second spelling must not give a row.
    folder->write("Settings/Profiles/DEFAULT/GeneralOptions.con", "PlayerName=X\n");
    folder->write("Settings/Profiles/.hidden/GeneralOptions.con", "PlayerName=X\n");
    folder->write("Settings/Profiles/loose.con", "");
    // There are two ways to have no name: a file without a name line shows the default player
    // name, while a folder without the file, like Bare below, shows an empty one.
    folder->write("Settings/Profiles/Zed/GeneralOptions.con", "rem no name\n");
    fs::create_directories(*folder / "Settings/Profiles/Bare");
    menu->InitProfile();
    EXPECT_EQ(rows(1), (std::vector<std::string>{"Bare", custom(), "Zed"}));
    EXPECT_EQ(rows(0),
              (std::vector<std::string>{"", "Ann", KVMenu::lexiconTextNarrow("DEFAULT_PLAYER_NAME")}));
    EXPECT_EQ(menu->profileList->selectedRow, 1);
    EXPECT_EQ(menu->playerName, "Ann");
    EXPECT_EQ(menu->capturedSettings, (std::array<int, 4>{-1, -1, -1, -1}));

    // No row names the current profile: none is selected, the player name stays.
    menu->currentProfile = "Gone";
    menu->playerName = "Kept";
    menu->InitProfile();
    EXPECT_EQ(menu->profileList->selectedRow, -1);
    EXPECT_EQ(menu->playerName, "Kept");
}

TEST_F(ProfilePage, SelectingARow)
{
    folder->write("Settings/Profiles/Zed/GeneralOptions.con", "PlayerName=Zoe\n");
    menu->InitProfile();
    menu->profileList->setSelectedRow(1);
    menu->SelectProfile();
    EXPECT_EQ(menu->currentProfile, "Zed");
    EXPECT_EQ(menu->playerName, "Zoe");
    EXPECT_EQ(folder->read("Settings/Profile.con"), "rem ** Zed **\ngame.setProfile \"Zed\"");

    // At or past the end: the last row is selected and nothing switches.
    menu->profileList->setSelectedRow(7);
    folder->write("Settings/Profile.con", "untouched");
    menu->SelectProfile();
    EXPECT_EQ(menu->profileList->selectedRow, 1);
    EXPECT_EQ(folder->read("Settings/Profile.con"), "untouched");
}

TEST_F(ProfilePage, DeletingCustomIsRefused)
{
    menu->InitProfile();
    menu->profileList->setSelectedRow(0);
    ASSERT_EQ(menu->profileList->getSelectedText(1), custom());
    menu->DeleteProfile();
    const std::string shown(menu->errorText.begin(), menu->errorText.end());
    EXPECT_EQ(shown, KVMenu::lexiconTextNarrow("ERROR_DELETE_CUSTOM_PROFILE"));
    EXPECT_EQ(menu->errorTextMode, 1);
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/Controls/Extra.txt"), "keep me\n");
    EXPECT_EQ(rows(1).size(), 1u);
}

TEST_F(ProfilePage, DeletingRemovesNestedFoldersAndFollowsNoLink)
{
    folder->write("Settings/Profiles/Old/GeneralOptions.con", "PlayerName=Ole\n");
    folder->write("Settings/Profiles/Old/Controls/Deep/deeper/a.con", "x");
    folder->write("outside/precious.con", "precious");
    // The link points out of the profile to a folder in the same test directory. Deleting must
    // remove the link itself; going through it would take precious.con along.
    fs::create_symlink(*folder / "outside", *folder / "Settings/Profiles/Old/link");
    menu->InitProfile();
    ASSERT_EQ(rows(1), (std::vector<std::string>{custom(), "Old"}));
    menu->profileList->setSelectedRow(1);
    // The name field says Custom while the selected row is Old. Old goes and Custom stays, so the
    // row decides what is deleted.
    menu->profileName = custom();
    menu->DeleteProfile();
    EXPECT_FALSE(fs::exists(*folder / "Settings/Profiles/Old"));
    EXPECT_EQ(folder->read("outside/precious.con"), "precious");
    EXPECT_EQ(rows(1), (std::vector<std::string>{custom()}));
    EXPECT_EQ(menu->profileList->selectedRow, 0);
    EXPECT_EQ(menu->currentProfile, "Custom");
}

TEST_F(ProfilePage, DeletingTheProfileInUseSwitchesToTheRowAbove)
{
    use("Mine", "Max");
    ASSERT_EQ(menu->currentProfile, "Mine");
    // Using a profile closes the page, so it is opened again by hand. Deleting also switches
    // profiles here, but must leave the page as it was.
    menu->showProfile = true;
    menu->showMainProfile = 2;
    menu->profileList->setSelectedRow(1);
    menu->profileName = "Mine";
    menu->DeleteProfile();
    EXPECT_FALSE(fs::exists(*folder / "Settings/Profiles/Mine"));
    EXPECT_EQ(menu->currentProfile, "Custom");
    EXPECT_EQ(folder->read("Settings/Profile.con"), "rem ** Custom **\ngame.setProfile \"Custom\"");
    EXPECT_EQ(rows(1), (std::vector<std::string>{custom()}));
    EXPECT_TRUE(menu->showProfile);
    EXPECT_EQ(menu->showMainProfile, 2);
}

TEST_F(ProfilePage, AMissingProfileFallsBackToCustomOnce)
{
    menu->setProfile("Nowhere");
    EXPECT_EQ(menu->currentProfile, "Custom");
    EXPECT_EQ(restarts.restarts, 1);
    EXPECT_EQ(folder->read("Settings/Profile.con"), "rem ** Custom **\ngame.setProfile \"Custom\"");

    // Without "Custom" it is made again rather than switched to without end.
    fs::remove_all(*folder / "Settings/Profiles/Custom");
    menu->setProfile("Nowhere");
    // The count goes from 1 to 2: one more restart, although the fallback itself had to be made
    // first.
    EXPECT_EQ(restarts.restarts, 2);
    EXPECT_TRUE(fs::is_directory(*folder / "Settings/Profiles/Custom"));
    EXPECT_EQ(menu->currentProfile, "Custom");
}

TEST_F(ProfilePage, PlayerNames)
{
    menu->setPlayerName("");
    EXPECT_EQ(menu->playerName, KVMenu::lexiconTextNarrow("DEFAULT_PLAYER_NAME"));
    // Both line break characters are dropped and the rest is joined. The name is saved in a "rem"
    // line, so a break would put "run evil.con" on a line of its own, outside the remark.
    menu->setPlayerName("Ann\r\nrun evil.con");
    EXPECT_EQ(menu->playerName, "Annrun evil.con");
    menu->saveGeneralOptions();
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/GeneralOptions.con"),
              "rem PlayerName=Annrun evil.con\n" + generalTail);
}
} // namespace
} // namespace menutest

namespace menutest
{
namespace
{
// The shipped main menu's options pages bind to the host's own data objects and actions.
TEST_F(MenuHostFixture, TheShippedOptionsPagesUseTheHostsData)
{
    folder->copyShippedData();
    // Taken before loading, so that objects found later under new paths are known to come from the
    // load.
    const auto before = registered<quil::Object>();
    testsupport::LogCapture log;
    ASSERT_TRUE(menu->loadMenus(1));
    EXPECT_FALSE(log.contains("Quil: Error"));
    // Every host object the file names exists: the file made none of its own there.
    for (const auto& [path, object] : registered<quil::Object>())
    {
        if (before.count(path)) continue;
        // rfind with position 0 can match at the start only, so a result other than 0 means the
        // path does not begin with this folder: "Options/Sound" would fail, "Menu/Options/Sound"
        // would pass.
        for (const char* hostFolder : {"Options/", "Profile/", "ConfirmEdit/"})
            EXPECT_NE(path.rfind(hostFolder, 0), 0u) << path;
    }
    EXPECT_EQ(find("Profile/ProfileList"), menu->profileList);
    EXPECT_EQ(find("Options/Controls/WaitForKey"), menu->waitForKeyData);
}
} // namespace
} // namespace menutest
