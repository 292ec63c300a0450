// The sound and general options pages: what Save writes is read back by the next start, Reset
// shows the values in force again, Default takes the profile "Default"'s values.
#include "MenuHostFixture.h"

#include "ui/hud/HudNode.h"

namespace menutest
{
namespace
{
using kv::ui::KVMenu;

// Each test starts with two profiles on disk and "Custom" in force. It changes the menu's fields
// directly, calls the page's Save, Reset or Default, then compares the fields and the whole text
// of the written script.
class OptionsScripts : public MenuHostFixture
{
protected:
    // The base comes first because it provides the folder and the menu used below. The two
    // profiles differ on purpose, quality 1 against 0 and detail 3 against 2, so a test can tell
    // which one was read.
    void SetUp() override
    {
        MenuHostFixture::SetUp();
        folder->write("Settings/Profiles/Default/Sound.con", "game.setSoundQuality 0\ngame.setSoundDetail 2\n");
        folder->write("Settings/Profiles/Default/GeneralOptions.con", "game.setConnection 1\n");
        // The name stands here as a plain line, while a save writes it behind "rem". Loading has
        // to accept both forms, and the first test goes through both.
        folder->write("Settings/Profiles/Custom/GeneralOptions.con", "PlayerName=Ann\n");
        folder->write("Settings/Profiles/Custom/Sound.con", "game.setSoundQuality 1\ngame.setSoundDetail 3\n");
        // The scripts directly under Settings hold no values, only a run line that leads to the
        // profile's own file.
        for (const char* name : {"Sound.con", "GeneralOptions.con"})
            folder->write(std::string("Settings/") + name, std::string("run Profiles/Custom/") + name + "\n");
        menu->setProfile("Custom");
        // Past the profile page, as the options tabs leave it: saves report their status.
        menu->showMainProfile = 0;
    }
    // A menu host of a later start on the same folder, with the saved scripts run.
    std::unique_ptr<KVMenu> nextStart()
    {
        // setup lets go of the old host before that host is destroyed, and knows the new one
        // before the option scripts run. Afterwards the fixture's menu is null, so a test may go
        // on only with the returned host.
        setup->menu = nullptr;
        menu.reset();
        auto next = std::make_unique<KVMenu>();
        setup->menu = next.get();
        next->setProfile("Custom");
        next->LoadGeneralOptions();
        next->LoadSoundOptions();
        return next;
    }
    RelativeScriptPaths relativePaths;
};

TEST_F(OptionsScripts, GeneralOptionsSavedAreReadBackAtTheNextStart)
{
    menu->LoadGeneralOptions();
    EXPECT_EQ(menu->playerName, "Ann");
    // As the page's "<" and ">" leave them.
    menu->lineSpeed = 3;
    menu->toolTip = true;
    menu->minimapTransparency = 40;
    menu->staticMinimap = true;
    menu->SaveGeneralOptions();
    EXPECT_EQ(menu->showConfirmText, 3);
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/GeneralOptions.con"),
              "rem PlayerName=Ann\ngame.setConnection 3\ngame.setToolTip 1\nHud.setMinimapTransparency 40\n"
              "Hud.setStaticMinimap 1\n");
    // The save put the minimap settings into the HUD.
    ASSERT_NE(menu->getHudNode(), nullptr);
    EXPECT_TRUE(menu->getHudNode()->isStaticMinimap());

    auto next = nextStart();
    EXPECT_EQ(next->playerName, "Ann");
    EXPECT_EQ(next->lineSpeed, 3);
    EXPECT_TRUE(next->toolTip);
    EXPECT_EQ(next->minimapTransparency, 40);
    EXPECT_TRUE(next->staticMinimap);
    ASSERT_NE(next->getHudNode(), nullptr);
    EXPECT_TRUE(next->getHudNode()->isStaticMinimap());
    // The new host belongs to this test body and is gone before TearDown, so setup must not keep
    // its address.
    setup->menu = nullptr;
}

TEST_F(OptionsScripts, ScriptValuesOutOfRangeAreRefusedOrClamped)
{
    // The valid 1 comes first, so a final 1 proves that 9 and -1 were ignored and not clamped. The
    // transparency is treated differently: 250 becomes 100.
    folder->write("Settings/Profiles/Custom/GeneralOptions.con",
                  "game.setConnection 1\ngame.setConnection 9\ngame.setConnection -1\n"
                  "Hud.setMinimapTransparency 250\n");
    menu->LoadGeneralOptions();
    EXPECT_EQ(menu->lineSpeed, 1);
    EXPECT_EQ(menu->minimapTransparency, 100);
}

TEST_F(OptionsScripts, DefaultGeneralOptionsTakeTheDefaultProfileAndKeepTheName)
{
    menu->LoadGeneralOptions();
    menu->lineSpeed = 3;
    menu->toolTip = true;
    menu->minimapTransparency = 70;
    // The script of "Default" names only the connection. The tool tips, the transparency of 70 and
    // the static minimap therefore fall back to off and 0, and the result is written to the
    // current profile at once.
    menu->DefaultGeneralOptions();
    EXPECT_EQ(menu->lineSpeed, 1);
    EXPECT_FALSE(menu->toolTip);
    EXPECT_EQ(menu->minimapTransparency, 0);
    EXPECT_EQ(menu->playerName, "Ann");
    EXPECT_EQ(menu->currentProfile, "Custom");
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/GeneralOptions.con"),
              "rem PlayerName=Ann\ngame.setConnection 1\ngame.setToolTip 0\nHud.setMinimapTransparency 0\n"
              "Hud.setStaticMinimap 0\n");
    // The profile "Default" is only read.
    EXPECT_EQ(folder->read("Settings/Profiles/Default/GeneralOptions.con"), "game.setConnection 1\n");
}

TEST_F(OptionsScripts, SoundOptionsSavedAreReadBackAtTheNextStart)
{
    menu->LoadSoundOptions();
    EXPECT_EQ(menu->quality, 1);
    EXPECT_EQ(menu->soundDetail, 3);
    // Only the detail and the dialog change. Quality keeps the loaded 1 and is still written,
    // since the save writes all three lines.
    menu->soundDetail = 1;
    menu->localizedDialog = true;
    menu->SaveSoundOptions();
    EXPECT_EQ(menu->showConfirmText, 3);
    EXPECT_EQ(menu->soundApplyRequest, 1);
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/Sound.con"),
              "game.setSoundQuality 1\ngame.setSoundDetail 1\ngame.setLocalizedDialog 1\n");

    auto next = nextStart();
    EXPECT_EQ(next->quality, 1);
    EXPECT_EQ(next->soundDetail, 1);
    EXPECT_TRUE(next->localizedDialog);
    setup->menu = nullptr;
}

TEST_F(OptionsScripts, ResetShowsTheSoundValuesInForce)
{
    menu->LoadSoundOptions();
    // Loading also records the detail as the applied one. The reset below depends on that record,
    // so the test stops here if it is missing.
    ASSERT_EQ(menu->appliedSoundDetail, 3);
    menu->quality = 0;
    menu->soundDetail = 1;
    menu->localizedDialog = true;
    menu->ResetSoundOptions();
    EXPECT_EQ(menu->quality, 1);
    EXPECT_EQ(menu->soundDetail, 3);
    // No script sets the localized dialog, so the value in force is the false it had when the
    // options were loaded.
    EXPECT_FALSE(menu->localizedDialog);
    // Nothing was written.
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/Sound.con"), "game.setSoundQuality 1\ngame.setSoundDetail 3\n");
}

TEST_F(OptionsScripts, DefaultSoundOptionsTakeTheDefaultProfileAndSaveThem)
{
    menu->LoadSoundOptions();
    menu->localizedDialog = true;
    menu->DefaultSoundOptions();
    EXPECT_EQ(menu->quality, 0);
    EXPECT_EQ(menu->soundDetail, 2);
    EXPECT_FALSE(menu->localizedDialog);
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/Sound.con"),
              "game.setSoundQuality 0\ngame.setSoundDetail 2\ngame.setLocalizedDialog 0\n");
    // The changed quality and detail wait for the sound restart.
    EXPECT_EQ(menu->soundApplyRequest, 1);
    // The applied value already moves from 3 to 2 when the defaults are saved, while the request
    // is still pending. A later Reset therefore shows 2.
    EXPECT_EQ(menu->appliedSoundDetail, 2);
    EXPECT_EQ(folder->read("Settings/Profiles/Default/Sound.con"), "game.setSoundQuality 0\ngame.setSoundDetail 2\n");
}
} // namespace
} // namespace menutest
