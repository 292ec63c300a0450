// The menu actions of the join, loading, server information, controls, information-menu and
// single-player pages, the command line's start mode, the scope overlay, the spawn screen's
// world switch and the sound settings in force.
#include "MenuHostFixture.h"

#include "ui/nodes/KvListBoxData.h"

#include "sound/PatchTable.h"
#include "sound/VoiceScheduler.h"

#include <string>
#include <vector>

namespace menutest
{
namespace
{
using kv::ui::KVMenu;

// Each pass starts from a join that is half way through and expects both actions to leave the same
// state behind. The failure box is looked at after the loop, so that check speaks for
// Join/FailedToJoin, the action run last.
TEST_F(MenuHostFixture, CancelLoadingAndFailedToJoinEndTheJoinOnTheMainMenu)
{
    for (const char* action : {"CancelLoading", "Join/FailedToJoin"})
    {
        SCOPED_TRACE(action);
        // The fields are set again in each pass because the first action has already reset them;
        // without this the second pass would prove nothing.
        menu->joining = true;
        menu->loadState = 1;
        menu->startingGame = 2;
        menu->showLoadingText = true;
        menu->showFailedToJoin = 2;
        menu->passwordAttempts = 2;
        menu->hostRequest = true;
        menu->screenWanted = kv::ui::MenuScreenLoading;
        EXPECT_TRUE(menu->runAction("", action));
        EXPECT_FALSE(menu->joining);
        EXPECT_EQ(menu->loadState, 0);
        // No start is -1 and not 0, since 0 is a start mode of its own: setStartMode gives it for
        // a skirmish.
        EXPECT_EQ(menu->startingGame, -1);
        EXPECT_FALSE(menu->showLoadingText);
        EXPECT_EQ(menu->passwordAttempts, 0);
        EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenMain);
    }
    EXPECT_EQ(menu->showFailedToJoin, 0) << "the failure box closed";
    EXPECT_EQ(restarts.restarts, 0);
}

TEST_F(MenuHostFixture, UpdateVersionHandsOverToThePatchCheck)
{
    menu->showFailedToJoin = 4;
    EXPECT_TRUE(menu->runAction("Join", "UpdateVersion"));
    EXPECT_EQ(menu->showFailedToJoin, 0);
    EXPECT_EQ(restarts.restarts, 1);
    EXPECT_EQ(restarts.restartArguments, (std::vector<std::string>{"+checkForPatch", "1"}));
}

TEST_F(MenuHostFixture, AfterConnectClosesThePasswordPageAndItsTries)
{
    menu->showPassword = 1;
    menu->passwordPending = true;
    menu->passwordAttempts = 2;
    menu->showFailedToJoin = 1;
    menu->afterConnect();
    EXPECT_EQ(menu->showPassword, 0);
    EXPECT_FALSE(menu->passwordPending);
    EXPECT_EQ(menu->passwordAttempts, 0) << "a later join has its own tries";
    EXPECT_EQ(menu->showFailedToJoin, 0);
    EXPECT_EQ(menu->startingGame, 2);
}

TEST_F(MenuHostFixture, ServerInfoShowsTheSelectedServerOfThePageInUse)
{
    ASSERT_NE(menu->lanServerList, nullptr);
    menu->internetPageActive = false;
    menu->lanServerList->clearRows();
    // -1 means no row. The action still reports itself as handled, so a true result does not mean
    // that the view has opened.
    menu->lanServerList->setSelectedRow(-1);
    EXPECT_TRUE(menu->runAction("ServerInfo", "ShowServerInfo"));
    EXPECT_FALSE(menu->showServerInfo) << "nothing selected: nothing to show";

    const std::vector<std::string> cells = {"",       "", "> Harbour",   "3/16",  "30", "CQ",
                                            "Sample", "", "192.168.1.7", "14567", ""};
    // A row takes one cell per column. The loop follows the list's own column count and gives
    // columns beyond the eleven texts an empty one, so cells is not read past its end.
    for (int column = 0; column < menu->lanServerList->getColumnCount(); ++column)
        menu->lanServerList->addTextCell(column, column < int(cells.size()) ? cells[column] : "", 1, 1, 1, 1);
    menu->lanServerList->setSelectedRow(0);
    EXPECT_TRUE(menu->runAction("ServerInfo", "ShowServerInfo"));
    EXPECT_TRUE(menu->showServerInfo);
    EXPECT_EQ(menu->serverInfoName, "Harbour");
    EXPECT_EQ(menu->serverIpPort, "192.168.1.7:14567");

    EXPECT_TRUE(menu->runAction("ServerInfo", "HideServerInfo"));
    EXPECT_FALSE(menu->showServerInfo);
    // The view is closed by now, so this checks that the page knows these action names, not that
    // anything moves.
    for (const char* scroll :
         {"ScrollUpPlayerInfoList", "ScrollDownPlayerInfoList", "ScrollUpRulesList", "ScrollDownRulesList",
          "ScrollUpLanPlayerInfoList", "ScrollDownLanPlayerInfoList", "ScrollUpLanRulesList",
          "ScrollDownLanRulesList"})
        EXPECT_TRUE(menu->runAction("ServerInfo", scroll)) << scroll;
}

// The two mouse buttons sit in different tables, one as a primary and one as an alternate key, so
// the swap has to go through both; the keyboard binding in slot 6 must stay.
TEST_F(MenuHostFixture, PrimaryMouseButtonSwapsTheMouseButtonsOnly)
{
    menu->primaryKeyNames[8] = "Mouse_IDButton_0";
    menu->alternateKeyNames[9] = "Mouse_IDButton_1";
    menu->primaryKeyNames[6] = "IDKey_W";
    EXPECT_TRUE(menu->runAction("Options/Controls", "PrimaryMouseButton"));
    EXPECT_EQ(menu->primaryKeyNames[8], "Mouse_IDButton_1");
    EXPECT_EQ(menu->alternateKeyNames[9], "Mouse_IDButton_0");
    EXPECT_EQ(menu->primaryKeyNames[6], "IDKey_W");
    // The shown text is stored beside the key name and has to be renewed with it, or the page
    // would go on showing the old button.
    EXPECT_EQ(menu->primaryKeyTexts[8], KVMenu::getInputDisplayText("Mouse_IDButton_1"));
    EXPECT_TRUE(menu->runAction("Options/Controls", "PrimaryMouseButton"));
    EXPECT_EQ(menu->primaryKeyNames[8], "Mouse_IDButton_0") << "twice: as before";
}

TEST_F(MenuHostFixture, DeActivateInfoMenuEmptiesItAndShowsTheRunningGame)
{
    menu->infoMenuHeading = u"Objectives";
    menu->infoMenuGeneralInfo[3] = u"Hold the bridge";
    menu->infoMenuComments[1] = "note";
    setup->gameRunning = true;
    setup->menusActive = true;
    EXPECT_TRUE(menu->runAction("InfoMenu", "DeActivateInfoMenu"));
    EXPECT_TRUE(menu->infoMenuHeading.empty());
    EXPECT_TRUE(menu->infoMenuGeneralInfo[3].empty());
    EXPECT_TRUE(menu->infoMenuComments[1].empty());
    EXPECT_FALSE(setup->menusActive);
    setup->gameRunning = false;
}

TEST_F(MenuHostFixture, TheCommandLineStartModeBecomesTheMenusStartMode)
{
    struct Case
    {
        int mode;
        int startingGame;
        bool internetJoin;
    };
    // Both join modes give 2 and are told apart by internetJoin alone; hosting gives 3 and a
    // skirmish 0.
    for (const Case& c : {Case{kv::StartModeJoinInternet, 2, true}, Case{kv::StartModeJoinLan, 2, false},
                          Case{kv::StartModeHost, 3, false}, Case{kv::StartModeSkirmish, 0, false}})
    {
        menu->internetJoin = false;
        menu->setStartMode(c.mode);
        EXPECT_EQ(menu->startingGame, c.startingGame) << c.mode;
        EXPECT_EQ(menu->internetJoin, c.internetJoin) << c.mode;
        EXPECT_TRUE(menu->hasStartMode());
    }
}

TEST_F(MenuHostFixture, TheScopeOverlayFollowsTheWeaponsScope)
{
    menu->enableScope(true);
    EXPECT_EQ(menu->scopeIndex, 1);
    menu->enableScope(false);
    EXPECT_EQ(menu->scopeIndex, 0);
}

TEST_F(MenuHostFixture, TheSpawnScreenHidesTheWorldOnlyOverAMenuWithTheOptionOff)
{
    struct Case
    {
        bool spawnScreen;
        int screen;
        bool renderOption;
        bool hidden;
    };
    // The first case meets the three conditions and hides the world. Each later one changes a
    // single condition, in turn the option, the spawn screen and the menu, which shows that none
    // can be left out.
    for (const Case& c : {Case{true, kv::ui::MenuScreenInGame, false, true},
                          Case{true, kv::ui::MenuScreenInGame, true, false},
                          Case{false, kv::ui::MenuScreenInGame, false, false},
                          Case{true, kv::ui::MenuScreenNone, false, false}})
    {
        menu->spawnSelection = c.spawnScreen;
        menu->screenShown = c.screen;
        menu->renderWhenSpawnMenu = c.renderOption;
        EXPECT_EQ(menu->spawnScreenHidesWorld(), c.hidden)
            << c.spawnScreen << " " << c.screen << " " << c.renderOption;
    }
    menu->spawnSelection = false;
}

TEST_F(MenuHostFixture, TheGeneralOptionsChangedFlagLastsUntilTheyAreSaved)
{
    menu->setProfile("Custom");
    menu->markGeneralOptionsChanged();
    EXPECT_TRUE(menu->generalOptionsChanged);
    menu->saveGeneralOptions();
    EXPECT_FALSE(menu->generalOptionsChanged);
}

TEST_F(MenuHostFixture, SinglePlayerHostsTheDefaultLevelAsASinglePlayerGame)
{
    // An empty height map is enough for initLevels to list a folder as a level. Aaa_Field comes
    // first in the list, so choosing Sample shows that the default level wins over the order.
    folder->write("Kv2031/Levels/Aaa_Field/Heightmap.raw", "");
    folder->write("Kv2031/Levels/Sample/Heightmap.raw", "");
    menu->initLevels("Kv2031/Levels/");
    menu->defaultLevel = "Sample";
    menu->internetHost = true;
    for (kv::ui::LevelMenuInfo& info : menu->levelMenuInfos)
        if (info.levelName == "Sample") info.briefingObjectives = "Hold the yard";
    EXPECT_TRUE(menu->runAction("", "LoadSinglePlayer"));
    EXPECT_EQ(menu->chosenLevelKey, "Sample");
    // The single-player page names the level and shows its objectives.
    EXPECT_EQ(menu->skirmishMap, "Sample");
    EXPECT_EQ(menu->objectivesText, u"Hold the yard");
    // Start hosts a single-player game: the host page's saved settings stay as they are.
    const std::string saved = "game.serverName \"Saved\"\ngame.serverMaxPlayers 7\n";
    // Written just before the start, with values this test never gives the menu, so a save by the
    // action would show in the text read back.
    folder->write("Settings/ServerSettings.con", saved);
    EXPECT_TRUE(menu->runAction("", "StartSinglePlayer"));
    EXPECT_TRUE(menu->hostRequest);
    EXPECT_TRUE(menu->singlePlayerHost);
    EXPECT_FALSE(menu->internetHost);
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenLoading);
    EXPECT_EQ(folder->read("Settings/ServerSettings.con"), saved);
    EXPECT_TRUE(menu->runAction("", "CancelSinglePlayer"));
    EXPECT_FALSE(menu->hostRequest);
    EXPECT_FALSE(menu->singlePlayerHost);
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenMain);

    // Without the default level the first listed one is played.
    menu->defaultLevel = "Missing";
    // "Missing" names no listed level, so the choice falls to the first. The key keeps the
    // folder's name, "Aaa_Field", while the page shows it with a blank, "Aaa Field".
    EXPECT_TRUE(menu->runAction("", "LoadSinglePlayer"));
    EXPECT_EQ(menu->chosenLevelKey, "Aaa_Field");
    EXPECT_EQ(menu->skirmishMap, "Aaa Field");
    EXPECT_EQ(menu->objectivesText, u"");
}

TEST_F(MenuHostFixture, TheBriefingNamesTheGameTypeAndTheLevelsObjectives)
{
    folder->write("Kv2031/Levels/Sample/Heightmap.raw", "");
    menu->initLevels("Kv2031/Levels/");
    // front() on an empty vector is undefined, so the test stops here if no level was found.
    ASSERT_FALSE(menu->levelMenuInfos.empty());
    // As a quoted script argument gives it: its blanks as '_'.
    menu->levelMenuInfos.front().briefingObjectives = "Hold_the_bridge";
    menu->levelMenuInfos.front().loadPicture = "Menu/load.tga";
    menu->chosenLevelKey = menu->levelMenuInfos.front().levelName;
    struct Case
    {
        int mode;
        const char* key;
    };
    // Mode 0 has no key of its own and falls back to CONQUEST, the key of mode 2.
    for (const Case& c :
         {Case{1, "CTF"}, Case{2, "CONQUEST"}, Case{3, "TDM"}, Case{4, "COOP"}, Case{0, "CONQUEST"}})
    {
        menu->gameType = c.mode;
        menu->updateBriefing();
        EXPECT_STREQ(KVMenu::gameTypeKey(c.mode), c.key);
        EXPECT_EQ(menu->briefingText, menu->lookupText(c.key)) << c.mode;
        EXPECT_EQ(menu->infoMenuGameType, menu->briefingText);
    }
    EXPECT_EQ(menu->objectivesText, u"Hold the bridge");
    EXPECT_EQ(menu->briefingPicture, "Menu/load.tga");

    // Without a chosen level there are no objectives.
    menu->chosenLevelKey.clear();
    menu->updateBriefing();
    EXPECT_TRUE(menu->objectivesText.empty());
}

// The sound settings in force: volume, voices and the scripts' detail level.
class SoundSettingsInForce : public MenuHostFixture
{
protected:
    // Volume and voice limit live outside the menu and outlast the test, so they are put back for
    // tests that follow in the same process.
    void TearDown() override
    {
        vesk::tyr3::sound::setSoundMasterVolume(keptVolume);
        vesk::tyr3::sound::voiceScheduler().setMaxVoices(keptVoices);
        MenuHostFixture::TearDown();
    }
    // Read when the fixture object is built, which is before SetUp and the test body, so the
    // test's own changes are not in these values.
    float keptVolume = vesk::tyr3::sound::getSoundMasterVolume();
    unsigned keptVoices = vesk::tyr3::sound::voiceScheduler().getMaxVoices();
};

TEST_F(SoundSettingsInForce, ApplyingTakesTheVolumeAndVoicesOfThePage)
{
    // The page holds the volume in percent: 40 becomes 0.4.
    menu->masterVolume = 40;
    menu->disableSound = false;
    menu->channel = 12;
    menu->applySoundSettings();
    EXPECT_FLOAT_EQ(vesk::tyr3::sound::getSoundMasterVolume(), 0.4f);
    EXPECT_EQ(vesk::tyr3::sound::voiceScheduler().getMaxVoices(), 12u);

    // masterVolume still stands at 40, so the 0 comes from the switch alone. The 12 voices are
    // those of the first call, since a channel of 0 does not change the limit.
    menu->disableSound = true;
    menu->channel = 0;
    menu->applySoundSettings();
    EXPECT_FLOAT_EQ(vesk::tyr3::sound::getSoundMasterVolume(), 0.0f) << "sound switched off";
    EXPECT_EQ(vesk::tyr3::sound::voiceScheduler().getMaxVoices(), 12u) << "no voice count: the limit stays";
}

TEST(SoundTemplateLevel, EachDetailHasItsLevel)
{
    EXPECT_STREQ(KVMenu::soundTemplateLevel(1), "LOW");
    EXPECT_STREQ(KVMenu::soundTemplateLevel(2), "MEDIUM");
    EXPECT_STREQ(KVMenu::soundTemplateLevel(3), "HIGH");
    // Values outside 1 to 3, below as well as above, get the middle level.
    EXPECT_STREQ(KVMenu::soundTemplateLevel(0), "MEDIUM");
    EXPECT_STREQ(KVMenu::soundTemplateLevel(7), "MEDIUM");
}
} // namespace
} // namespace menutest
