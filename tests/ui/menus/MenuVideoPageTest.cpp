// The video options page: the display-mode list, the scripts it saves and the setters that
// read them back.
#include "MenuHostFixture.h"

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "KVMainNewRend/Setup.h"
#include "console/IConsole.h"
#include "fx/DifFontData.h"
#include "ui/nodes/KvListBoxData.h"

#include <filesystem>

namespace menutest
{
namespace
{
using vesk::tyr3::rend::DisplayModeRecord;

// Starts every test on the profile "Custom" with no display mode listed, so a test that saves
// without calling fill() gets the default mode in its script.
class VideoPage : public MenuHostFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, because the lines below already use the folder and the menu of the
        // base fixture.
        MenuHostFixture::SetUp();
        folder->write("Settings/Profiles/Custom/GeneralOptions.con", "");
        // Two settings are enough to tell this script from a generated one, which has ten.
        // ProfilesAndSaveStatus checks that the text survives a save and that its quality 1 can be
        // taken over.
        folder->write("Settings/Profiles/Default/Video.con",
                      "game.setGraphicsQuality 1\ngame.setDetailTexture 2\n");
        menu->currentProfile = "Custom";
        // Not saving from the profile page.
        menu->showMainProfile = 0;
    }
    // Reads the single column from top to bottom, so a comparison with the result checks the order
    // of the rows as well as their texts.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        for (int row = 0; row < menu->displayModeList->getNumRows(); ++row)
            out.push_back(menu->displayModeList->getCellText(0, row));
        return out;
    }
    // Offers the same nine modes each time; what differs between calls is the desktop mode, where
    // null means that no desktop size is offered.
    void fill(const DisplayModeRecord* desktop = nullptr)
    {
        // A mode passes by shape when width * 3 equals height * 4: 640x480 gives 1920 on both
        // sides, while 1280x1024 gives 3840 against 4096. 320x240 has the right shape and fails by
        // size alone. 1024x768x32 comes at three rates to show how duplicates are treated.
        static const DisplayModeRecord Modes[] = {
            {640, 480, 32, 60, 0},  {1024, 768, 32, 60, 0},  {1024, 768, 32, 75, 0},
            {1024, 768, 32, 85, 0}, {1280, 1024, 32, 60, 0}, {1280, 720, 32, 60, 0},
            {320, 240, 32, 60, 0},  {1024, 768, 16, 60, 0},  {2048, 1536, 32, 0, 0},
        };
        menu->fillDisplayModeList(Modes, int(std::size(Modes)), desktop);
    }
    void runScript(const std::string& path)
    {
        std::string result;
        vesk::tyr3::io::mainConsole->run(path, {}, result);
    }
    RelativeScriptPaths relativePaths;
};

TEST_F(VideoPage, TheListHoldsFourByThreeModesOnce)
{
    // The last number is the refresh rate. It stays 0 while rates are not offered, and the row is
    // then found by size and depth.
    menu->gameDisplayMode = {1024, 768, 32, 0};
    fill();
    // The three rates of 1024x768x32 collapse into one row. The 16-bit mode is a row of its own,
    // and the rows keep the order of the mode table.
    EXPECT_EQ(rows(), (std::vector<std::string>{"640x480x32", "1024x768x32", "1024x768x16", "2048x1536x32"}));
    EXPECT_EQ(menu->displayModeList->selectedRow, 1);

    // With rates offered the rate becomes part of the row, so 60, 75 and 85 Hz no longer count as
    // duplicates. A rate of 0 is shown as it stands.
    setup->allowAllRefreshRates = true;
    menu->gameDisplayMode = {1024, 768, 32, 75};
    fill();
    EXPECT_EQ(rows(), (std::vector<std::string>{"640x480x32 @ 60", "1024x768x32 @ 60", "1024x768x32 @ 75",
                                                "1024x768x32 @ 85", "1024x768x16 @ 60", "2048x1536x32 @ 0"}));
    // Three rows now share size and depth, so the rate 75 has to decide: rows 1, 2 and 3 are 60,
    // 75 and 85 Hz.
    EXPECT_EQ(menu->displayModeList->selectedRow, 2);
    setup->allowAllRefreshRates = false;
}

// The display's own size is offered whatever its shape; one too small for the menus is not.
TEST_F(VideoPage, TheListAlsoHoldsTheDesktopsOwnMode)
{
    menu->gameDisplayMode = {1280, 720, 32, 0};
    const DisplayModeRecord wide{1280, 720, 32, 60, 0};
    fill(&wide);
    // The wide mode takes the place it has in the mode table, between the two depths of 1024x768,
    // and is not appended at the end. That makes it row 2.
    EXPECT_EQ(rows(), (std::vector<std::string>{"640x480x32", "1024x768x32", "1280x720x32", "1024x768x16",
                                                "2048x1536x32"}));
    EXPECT_EQ(menu->displayModeList->selectedRow, 2);

    // This size is 4:3 and is also the desktop's, so its absence below can come from nothing but
    // the lower size limit.
    const DisplayModeRecord tiny{320, 240, 32, 60, 0};
    fill(&tiny);
    EXPECT_EQ(rows(), (std::vector<std::string>{"640x480x32", "1024x768x32", "1024x768x16", "2048x1536x32"}));
}

TEST_F(VideoPage, SaveWritesBothScriptsAndTheyReadBack)
{
    // The save takes the mode from the selected row, so fill() must run after this line to select
    // 1024x768x32.
    menu->gameDisplayMode = {1024, 768, 32, 0};
    fill();
    menu->textureDetail = 4;
    // Chosen and applied values are equal here and for the light maps below, which is why the save
    // leaves videoApplyMask at 0.
    menu->appliedTextureDetail = 4;
    menu->shadows = false;
    menu->environmentMapping = true;
    menu->graphicsQuality = 3;
    menu->lightmaps = true;
    menu->appliedLightmaps = true;
    menu->renderWhenSpawnMenu = false;
    menu->viewdistance = 80;
    menu->effectsQuality = 1;
    menu->performance = 2;
    menu->SaveVideoOptions();
    // The top script holds no settings. It runs the profile's own script, by a path relative to
    // the Settings folder.
    EXPECT_EQ(folder->read("Settings/Video.con"), "rem ** Custom **\nrun Profiles/Custom/Video.con\n");
    // The whole text is compared, so the order of the lines, the empty line after the heading and
    // switches written as 0 or 1 are all fixed by this test.
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/Video.con"), "rem *** Generated ***\n\n"
                                                                  "game.setGameDisplayMode 1024 768 32 0\n"
                                                                  "game.setDetailTexture 4\n"
                                                                  "game.setShadows 0\n"
                                                                  "game.setEnvironmentMapping 1\n"
                                                                  "game.setGraphicsQuality 3\n"
                                                                  "game.setLightmaps 1\n"
                                                                  "game.setRenderWhenSpawnMenu 0\n"
                                                                  "game.setMenuViewdistance 80\n"
                                                                  "game.setEffectsQuality 1\n"
                                                                  "game.setPerformance 2\n");
    // Status 3 stands for a save that worked; ProfilesAndSaveStatus gets 4 when the script cannot
    // be written.
    EXPECT_EQ(menu->showConfirmText, 3);
    EXPECT_EQ(menu->videoApplyMask, 0u);

    // The console setters take the values back.
    menu->shadows = true;
    // Every value set here differs from the saved one, so the checks after the reset can pass only
    // if the script was really read.
    menu->graphicsQuality = 0;
    menu->viewdistance = 0;
    menu->gameDisplayMode = {0, 0, 0, 0};
    menu->ResetVideoOptions();
    EXPECT_FALSE(menu->shadows);
    EXPECT_EQ(menu->graphicsQuality, 3);
    EXPECT_EQ(menu->viewdistance, 80);
    EXPECT_EQ(menu->gameDisplayMode, (std::array<int, 4>{1024, 768, 32, 0}));
}

TEST_F(VideoPage, DisplayModesAndRefreshRates)
{
    // No row selected: the default mode.
    menu->SaveVideoOptions();
    // The list was never filled in this test, so 800x600 at 32 bits with rate 0 has to come from
    // the menu itself.
    EXPECT_NE(
        folder->read("Settings/Profiles/Custom/Video.con").find("game.setGameDisplayMode 800 600 32 0\n"),
        std::string::npos);

    // Rates offered: a row at 0 Hz is written as given and kept as 60.
    setup->allowAllRefreshRates = true;
    menu->displayModeList->clearRows();
    // The save gets the mode from the text of the selected row, so a row typed by hand is enough
    // and need not match a real mode.
    menu->displayModeList->addTextCell(0, "1024x768x32 @ 0", 1, 1, 1, 1);
    menu->displayModeList->setSelectedRow(0);
    menu->SaveVideoOptions();
    EXPECT_NE(
        folder->read("Settings/Profiles/Custom/Video.con").find("game.setGameDisplayMode 1024 768 32 0\n"),
        std::string::npos);
    // Script and field differ on purpose: the file keeps the 0 of the row, while the menu goes on
    // with 60.
    EXPECT_EQ(menu->gameDisplayMode, (std::array<int, 4>{1024, 768, 32, 60}));
    setup->allowAllRefreshRates = false;
    // With rates not offered, a requested rate is refused: the setter returns false and stores 0
    // in place of 85.
    EXPECT_FALSE(menu->setGameDisplayMode(1024, 768, 32, 85));
    EXPECT_EQ(menu->gameDisplayMode[3], 0);
}

TEST_F(VideoPage, ChangeFlags)
{
    menu->appliedTextureDetail = 3;
    menu->textureDetail = 5;
    menu->lightmaps = true;
    menu->appliedLightmaps = false;
    menu->SaveVideoOptions();
    // The mask is 2 for the texture detail (3 applied, 5 chosen) plus 4 for the light maps (off
    // applied, on chosen).
    EXPECT_EQ(menu->videoApplyMask, 6u);
    // The save itself marks the new detail as applied but leaves appliedLightmaps alone, which is
    // what makes the next save differ.
    EXPECT_EQ(menu->appliedTextureDetail, 5);
    EXPECT_FALSE(menu->appliedLightmaps);
    // Until the pending change runs, light maps keep their flag; the detail does not.
    menu->SaveVideoOptions();
    // The mask is worked out anew by each save and not added to: 5 against 5 drops the 2, off
    // against on keeps the 4.
    EXPECT_EQ(menu->videoApplyMask, 4u);
}

TEST_F(VideoPage, ProfilesAndSaveStatus)
{
    // Saving under Default must not change that profile, so the save moves the menu to Custom and
    // writes there.
    menu->currentProfile = "Default";
    menu->SaveVideoOptions();
    EXPECT_EQ(menu->currentProfile, "Custom");
    EXPECT_EQ(folder->read("Settings/Video.con"), "rem ** Custom **\nrun Profiles/Custom/Video.con\n");
    // The next start takes up "Custom" as well.
    EXPECT_EQ(folder->read("Settings/Profile.con"), "rem ** Custom **\ngame.setProfile \"Custom\"");
    EXPECT_EQ(folder->read("Settings/Profiles/Default/Video.con"),
              "game.setGraphicsQuality 1\ngame.setDetailTexture 2\n");

    // The Default profile's settings taken over into the current one.
    menu->graphicsQuality = 3;
    // The 3 set just before must lose against the 1 in the Default script, and the result goes to
    // the Custom script at once.
    menu->DefaultVideoOptions();
    EXPECT_EQ(folder->read("Settings/Video.con"), "rem ** Custom **\nrun Profiles/Custom/Video.con\n");
    EXPECT_NE(folder->read("Settings/Profiles/Custom/Video.con").find("game.setGraphicsQuality 1\n"),
              std::string::npos);

    // Saves of the profile page leave the status; the no-status save clears it.
    menu->showConfirmText = 7;
    menu->showProfile = true;
    menu->SaveVideoOptions();
    EXPECT_EQ(menu->showConfirmText, 7);
    menu->saveVideoOptionsNoStatus();
    EXPECT_EQ(menu->showConfirmText, 0);
    // Both flags go back so that the last save counts as one of the video page and reports its
    // status again.
    menu->showProfile = false;
    menu->showMainProfile = 0;

    // A script that can be written neither in the program folder nor in the user's: status 4.
    std::filesystem::remove_all(*folder / "Settings/Profiles/Custom/Video.con");
    // A folder standing at the script's path makes opening it for writing fail. The same is done
    // below the home folder, because a save that succeeded there would not report 4.
    std::filesystem::create_directories(*folder / "Settings/Profiles/Custom/Video.con");
    std::filesystem::create_directories(folder->home() + "/Settings/Profiles/Custom/Video.con");
    menu->SaveVideoOptions();
    EXPECT_EQ(menu->showConfirmText, 4);
}

// Adds the preset scripts for levels 1 and 3. Level 0 is Custom, whose settings are kept in a
// script of their own so that they can return after a preset was tried.
class VideoPerformance : public VideoPage
{
protected:
    void SetUp() override
    {
        VideoPage::SetUp();
        // The field is static and outlives the menu, so a level left in one test would otherwise
        // decide whether the next one writes the Custom script. 0 means that Custom is the level
        // being left.
        kv::ui::KVMenu::performanceLevelLeft = 0;
        // The presets set the detail, the shadows, the quality and the level itself. The remaining
        // settings are left out so that the tests can see them untouched.
        folder->write("Settings/Default/VideoLow.con", "game.setDetailTexture 1\ngame.setShadows 0\n"
                                                       "game.setGraphicsQuality 1\ngame.setPerformance 1\n");
        folder->write("Settings/Default/VideoHigh.con", "game.setDetailTexture 5\ngame.setShadows 1\n"
                                                        "game.setGraphicsQuality 3\ngame.setPerformance 3\n");
    }
    void TearDown() override
    {
        kv::ui::KVMenu::performanceLevelLeft = 0;
        VideoPage::TearDown();
    }
    // Detail 4 and quality 2 lie between the presets' 1 and 5 and 1 and 3, so a later check can
    // tell which script ran last.
    void customSettings()
    {
        menu->textureDetail = 4;
        menu->appliedTextureDetail = 4;
        menu->shadows = true;
        menu->graphicsQuality = 2;
        menu->lightmaps = false;
        menu->environmentMapping = true;
        menu->viewdistance = 60;
        menu->effectsQuality = 3;
        menu->renderWhenSpawnMenu = false;
    }
    static constexpr const char* CustomScript = "Settings/Profiles/Custom/VideoCustom.con";
};

TEST_F(VideoPerformance, LeavingCustomKeepsItsSettingsForLater)
{
    customSettings();
    // The new level is stored before the call; the method learns the old one from
    // performanceLevelLeft, here 0, and therefore saves the Custom settings before it runs the Low
    // preset.
    menu->performance = 1;
    menu->ChangeVideoPerformance();
    // There is no setPerformance line, so running this script brings back the settings without
    // touching the level. The 800x600 is the default mode again, as no row is selected.
    EXPECT_EQ(folder->read(CustomScript), "rem *** Video Performance Custom ***\n\n"
                                          "game.setGameDisplayMode 800 600 32 0\n"
                                          "game.setDetailTexture 4\n"
                                          "game.setShadows 1\n"
                                          "game.setEnvironmentMapping 1\n"
                                          "game.setGraphicsQuality 2\n"
                                          "game.setLightmaps 0\n"
                                          "game.setMenuViewdistance 60\n"
                                          "game.setEffectsQuality 3\n"
                                          "game.setRenderWhenSpawnMenu 0\n");
    EXPECT_EQ(menu->textureDetail, 1);
    EXPECT_FALSE(menu->shadows);
    // The preset's detail is a change for the next save.
    EXPECT_EQ(menu->appliedTextureDetail, 4);

    // Once a level was left, later changes write nothing.
    menu->performance = 3;
    menu->ChangeVideoPerformance();
    EXPECT_EQ(menu->textureDetail, 5);
    // Had the second change written the script, the detail of the Low preset, 1, would stand here
    // in place of 4.
    EXPECT_NE(folder->read(CustomScript).find("game.setDetailTexture 4\n"), std::string::npos);

    menu->performance = 0;
    menu->ChangeVideoPerformance();
    EXPECT_EQ(menu->textureDetail, 4);
    EXPECT_EQ(menu->graphicsQuality, 2);
    EXPECT_EQ(menu->viewdistance, 60);
}

TEST_F(VideoPerformance, TheLevelFallsBackToCustomWhenItsPresetNoLongerMatches)
{
    customSettings();
    // Together with the shadows from customSettings() these match VideoHigh.con in every setting
    // it has, so level 3 stands at first.
    menu->textureDetail = 5;
    menu->graphicsQuality = 3;
    menu->performance = 3;
    menu->gameDisplayMode = {1024, 768, 32, 0};
    menu->checkPerformanceLevel();
    EXPECT_EQ(menu->performance, 3);
    // Settings the preset does not set, and the display mode, are not compared; the fields
    // keep their values.
    EXPECT_EQ(menu->viewdistance, 60);
    EXPECT_EQ(menu->gameDisplayMode, (std::array<int, 4>{1024, 768, 32, 0}));

    // The preset is read once: later checks need no file.
    std::filesystem::remove(*folder / "Settings/Default/VideoHigh.con");
    // One differing setting is enough: the preset has shadows 1, so the level drops to 0. The
    // settings themselves are not pulled back to the preset.
    menu->shadows = false;
    menu->checkPerformanceLevel();
    EXPECT_EQ(menu->performance, 0);
    EXPECT_FALSE(menu->shadows);
    EXPECT_EQ(menu->textureDetail, 5);
}

TEST_F(VideoPerformance, SavingUnderCustomWritesItsScript)
{
    customSettings();
    menu->performance = 0;
    menu->SaveVideoOptions();
    const std::string text = folder->read(CustomScript);
    // rfind with start position 0 tests for a beginning: it can match at 0 or not at all.
    EXPECT_EQ(text.rfind("rem *** Video Performance Custom ***\n\n", 0), 0u);
    // The script written by a save lacks this setting, while the one written on leaving Custom in
    // ChangeVideoPerformance contains it.
    EXPECT_EQ(text.find("RenderWhenSpawnMenu"), std::string::npos);
    EXPECT_NE(text.find("game.setEffectsQuality 3\n"), std::string::npos);
    EXPECT_EQ(menu->showConfirmText, 3);

    menu->performance = 2;
    // The script of the first save has to go, or the check below would find it whatever the second
    // save did.
    std::filesystem::remove(*folder / CustomScript);
    menu->SaveVideoOptions();
    EXPECT_FALSE(folder->exists(CustomScript));
}

TEST_F(VideoPage, FontRatiosByGameDisplayWidth)
{
    // The ratios are static and shared with everything that draws fonts, so the test puts the copy
    // back before it ends.
    const auto kept = vesk::tyr3::fx::DifFontData::fontRatios;
    struct Case
    {
        int width;
        float read;
    };
    for (const Case& c : {Case{640, 0.95f}, Case{800, 1.0f}, Case{1024, 1.25f}, Case{1152, 1.5f},
                          Case{1600, 1.0f}, Case{1920, 1.5f}, Case{2048, 1.5f}, Case{1280, 1.5f}})
    {
        SCOPED_TRACE(c.width);
        menu->gameDisplayMode[0] = c.width;
        EXPECT_EQ(menu->getFontRatio(), c.read);
    }
    menu->gameDisplayMode[0] = 800;
    // At width 800 the setter changes no entry, so reading and writing do not cover the same
    // widths.
    menu->setFontRatio(3.0f);
    EXPECT_EQ(vesk::tyr3::fx::DifFontData::fontRatios, kept);
    menu->gameDisplayMode[0] = 1920; // reads the 1152 entry but does not write it
    menu->setFontRatio(3.0f);
    EXPECT_EQ(vesk::tyr3::fx::DifFontData::fontRatios, kept);
    menu->gameDisplayMode[0] = 1152;
    menu->setFontRatio(2.0f);
    // 2048 has no ratio of its own: it reads the entry of 1152, which has just become 2.0.
    menu->gameDisplayMode[0] = 2048;
    EXPECT_EQ(menu->getFontRatio(), 2.0f);
    vesk::tyr3::fx::DifFontData::fontRatios = kept;

    // At start both expensive settings are left pending for the first frame.
    menu->applyVideoSettingsAtStart();
    // 6 is 2 for the texture detail plus 4 for the light maps, the same bits as in ChangeFlags.
    EXPECT_EQ(menu->videoApplyMask, 6u);
}

// The submarine's depth display hands over to the full-screen map, which a second call keeps.
TEST_F(VideoPage, DepthDisplayDoneShowsTheFullScreenMapOnce)
{
    menu->fullscreenMap = false;
    EXPECT_TRUE(menu->ShowDepthHudDone());
    EXPECT_TRUE(menu->fullscreenMap);
    EXPECT_TRUE(menu->ShowDepthHudDone());
    EXPECT_TRUE(menu->fullscreenMap);
}
} // namespace
} // namespace menutest
