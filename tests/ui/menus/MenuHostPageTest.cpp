// The host page: "LevelsList" lists the level folders by display name (a folder without
// "Menu/" too), the selection picks the level and its thumbnail, and Host shows the loading
// menu with the level's name and leaves the hosting to the request pass. The page's game
// settings and map list are written by Host and shown again at the next start.
#include "MenuHostFixture.h"

#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/ServerSettings.h"
#include "gui/classes/ValueData.h"

#include <string>

namespace
{
using menutest::MenuHostFixture;

class MenuHostPage : public MenuHostFixture
{
protected:
    void SetUp() override
    {
        MenuHostFixture::SetUp();
        folder->write("Kv2031/Levels/Sample/Menu/thumbnail.tga", "tga");
        folder->write("Kv2031/Levels/Sample/Menu/init.con", "game.setLoadPicture Menu/load.tga\n");
        folder->write("Kv2031/Levels/Desert_Camp/Heightmap.raw", "");
        menu->initLevels("Kv2031/Levels/");
    }
    std::string row(int r) const { return menu->levelsList->getCellText(0, r); }
    std::string picture() const
    {
        char text[256] = {};
        menu->levelPictureData->getString(gui(), text, int(sizeof text));
        return text;
    }
    int rowOf(const std::string& displayName) const
    {
        for (int r = 0; r < menu->levelsList->getNumRows(); ++r)
            if (row(r) == displayName) return r;
        return -1;
    }
};

TEST_F(MenuHostPage, TheListShowsEveryLevelAndTheSelectionPicksItsThumbnail)
{
    ASSERT_NE(menu->levelsList, nullptr);
    ASSERT_TRUE(menu->InitCreateGame());
    ASSERT_EQ(menu->levelsList->getNumRows(), 2);
    const int sample = rowOf("Sample");
    const int desert = rowOf("Desert Camp");
    ASSERT_NE(sample, -1);
    ASSERT_NE(desert, -1) << "a level without Menu/ is listed under its display name";

    menu->levelsList->setSelectedRow(sample);
    EXPECT_TRUE(menu->SelectLevel());
    EXPECT_EQ(menu->chosenLevelKey, "Sample");
    EXPECT_EQ(picture(), "../../Kv2031/Levels/Sample/Menu/thumbnail.tga");

    menu->levelsList->setSelectedRow(desert);
    EXPECT_TRUE(menu->SelectLevel());
    EXPECT_EQ(menu->chosenLevelKey, "Desert_Camp");
    EXPECT_EQ(picture(), "") << "no thumbnail";

    // Opening the page again keeps the choice; a row beyond the list chooses nothing.
    ASSERT_TRUE(menu->InitCreateGame());
    EXPECT_EQ(menu->levelsList->getNumRows(), 2);
    EXPECT_EQ(menu->chosenLevelKey, "Desert_Camp");
    menu->levelsList->setSelectedRow(5);
    EXPECT_FALSE(menu->SelectLevel());
    EXPECT_EQ(menu->chosenLevelKey, "");
}

// Filled for the first time in a run, the page chooses the map list's current level: the
// level hosted last, also after the program started again; while a game runs, its level.
TEST_F(MenuHostPage, TheFirstOpeningChoosesTheMapListsCurrentLevel)
{
    menutest::RelativeScriptPaths relativePaths;
    const struct
    {
        const char* mapList;
        const char* runningLevel; // none: no game runs
        const char* chosen;       // none: the list's first row
    } cases[] = {
        {"game.addLevel Sample\ngame.setCurrentLevel Sample\n", nullptr, "Sample"},
        {"game.addLevel Desert_Camp\ngame.setCurrentLevel Desert_Camp\n", nullptr, "Desert_Camp"},
        // The running game's level, not the one its start saved for the next.
        {"game.addLevel Desert_Camp\ngame.addLevel Sample\ngame.setCurrentLevel Sample\n", "Desert_Camp",
         "Desert_Camp"},
        {"game.addLevel Sample\ngame.addLevel Desert_Camp\ngame.setCurrentLevel Desert_Camp\n", "Sample",
         "Sample"},
        {"game.addLevel Gone\ngame.setCurrentLevel Gone\n", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        folder->write("Settings/maplist.con", c.mapList);
        setup->gameRunning = c.runningLevel != nullptr;
        setup->setCurrentLevel(c.runningLevel ? c.runningLevel : "");
        menu->levelsList->clearRows();
        ASSERT_TRUE(menu->InitCreateGame()) << c.mapList;
        EXPECT_EQ(menu->chosenLevelKey, c.chosen ? c.chosen : menu->levelsList->getCellText(1, 0))
            << c.mapList;
    }
    // Opened again, the page keeps its own choice.
    menu->levelsList->setSelectedRow(rowOf("Desert Camp"));
    ASSERT_TRUE(menu->SelectLevel());
    setup->setCurrentLevel("Sample");
    ASSERT_TRUE(menu->InitCreateGame());
    EXPECT_EQ(menu->chosenLevelKey, "Desert_Camp");
    setup->gameRunning = false;
}

// Host without a rotation: the chosen level is the whole map list, and current, so that the
// next start offers it again.
TEST_F(MenuHostPage, HostWithoutARotationMakesTheChosenLevelTheMapList)
{
    menutest::RelativeScriptPaths relativePaths;
    folder->write("Settings/maplist.con", "game.addLevel Sample\ngame.setCurrentLevel Sample\n");
    ASSERT_TRUE(menu->InitCreateGame());
    menu->levelsList->setSelectedRow(rowOf("Desert Camp"));
    ASSERT_TRUE(menu->SelectLevel());
    ASSERT_TRUE(menu->HostLanGame());
    EXPECT_EQ(setup->mapList, std::vector<std::string>{"Desert_Camp"});
    EXPECT_EQ(folder->read("Settings/maplist.con"),
              "game.addLevel Desert_Camp\ngame.setCurrentLevel Desert_Camp\n");
}

TEST_F(MenuHostPage, HostShowsTheLoadingMenuOnlyWithAChosenLevel)
{
    menu->chosenLevelKey.clear();
    EXPECT_FALSE(menu->HostLanGame());
    EXPECT_FALSE(menu->hostRequest);

    ASSERT_TRUE(menu->InitCreateGame());
    menu->levelsList->setSelectedRow(rowOf("Sample"));
    ASSERT_TRUE(menu->SelectLevel());
    menu->loadPercent = 55.0f;
    EXPECT_TRUE(menu->HostLanGame());
    EXPECT_TRUE(menu->hostRequest);
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenLoading);
    EXPECT_EQ(menu->loadState, 1) << "the upkeep keeps the loading menu";
    EXPECT_EQ(menu->loadPercent, 0.0f);
    EXPECT_EQ(menu->loadingLevelName, u"Sample");
    EXPECT_EQ(menu->loadPicture, "Menu/load.tga");

    // The shell's loading page passes its progress on.
    menu->drawLoadingPage(42.0f, 0.0f, nullptr);
    EXPECT_EQ(menu->loadPercent, 42.0f);
}

TEST_F(MenuHostPage, TheGameSettingsHostWritesAreShownAtTheNextStart)
{
    menutest::RelativeScriptPaths relativePaths;
    ASSERT_TRUE(menu->InitCreateGame());
    EXPECT_EQ(menu->maxPlayers, kv::ServerSettings().maxPlayers) << "the settings' defaults without a script";
    EXPECT_EQ(menu->tickets, 100);
    menu->levelsList->setSelectedRow(rowOf("Sample"));
    ASSERT_TRUE(menu->SelectLevel());
    menu->maxPlayers = 24;
    menu->gameTime = 30;
    menu->tickets = 150;
    menu->friendlyFire = 50;
    menu->scoreLimit = 200;
    menu->nrOfRounds = 3;
    menu->spawnTime = 12;
    menu->gameStartDelay = 5;
    menu->blueTeamRatio = 2;
    menu->dedicated = true;
    menu->setStringData(menu->serverNameData, "Harbour");
    menu->setStringData(menu->passwordData, "pier7");
    ASSERT_TRUE(menu->HostLanGame());

    const std::string script = folder->read("Settings/ServerSettings.con");
    EXPECT_NE(script.find("game.serverMaxPlayers 24\n"), std::string::npos) << script;
    EXPECT_NE(script.find("game.serverInternet 0\n"), std::string::npos) << "a local-network game";

    // The next start: a new menu host and application record, the script read back.
    setup->menu = nullptr;
    menu.reset();
    setup.reset();
    setup = std::make_unique<kv::Setup>();
    menu = std::make_unique<kv::ui::KVMenu>();
    setup->menu = menu.get();
    menu->initLevels("Kv2031/Levels/");
    ASSERT_TRUE(menu->InitCreateGame());
    EXPECT_EQ(menu->maxPlayers, 24);
    EXPECT_EQ(menu->gameTime, 30);
    EXPECT_EQ(menu->tickets, 150);
    EXPECT_EQ(menu->friendlyFire, 50);
    EXPECT_EQ(menu->scoreLimit, 200);
    EXPECT_EQ(menu->nrOfRounds, 3);
    EXPECT_EQ(menu->spawnTime, 12);
    EXPECT_EQ(menu->gameStartDelay, 5);
    EXPECT_EQ(menu->blueTeamRatio, 2);
    EXPECT_TRUE(menu->dedicated);
    EXPECT_EQ(menu->serverName, "Harbour");
    EXPECT_EQ(menu->password, "pier7");
}

TEST_F(MenuHostPage, PageValuesNoServerTakesAreBroughtIntoRange)
{
    menu->maxPlayers = 500;
    menu->friendlyFire = -20;
    menu->tickets = 0;
    menu->gameTime = -5;
    menu->blueTeamRatio = 0;
    menu->gameType = 9;
    const kv::ServerSettings s = menu->hostPageSettings(kv::ServerSettings{});
    EXPECT_EQ(s.maxPlayers, kv::MaxServerPlayers);
    EXPECT_EQ(s.soldierFriendlyFire, 0);
    EXPECT_EQ(s.vehicleFriendlyFire, 0);
    EXPECT_EQ(s.ticketRatio, 1);
    EXPECT_EQ(s.gameTime, 0);
    EXPECT_EQ(s.blueTeamRatio, 1);
    EXPECT_EQ(s.gamePlayMode, kv::ServerModeCq) << "an unknown game type keeps the settings' mode";
}

TEST_F(MenuHostPage, TheAddedLevelsBecomeTheMapListInTheirOrder)
{
    ASSERT_TRUE(menu->InitCreateGame());
    auto* rotation = menu->selectedLevelsList;
    ASSERT_NE(rotation, nullptr);
    menu->levelsList->setSelectedRow(rowOf("Sample"));
    EXPECT_TRUE(menu->AddLevel());
    EXPECT_TRUE(menu->AddLevel());
    EXPECT_EQ(rotation->getNumRows(), 1) << "a level is in the list once";
    menu->levelsList->setSelectedRow(rowOf("Desert Camp"));
    EXPECT_TRUE(menu->AddLevel());
    ASSERT_EQ(rotation->getNumRows(), 2);

    // Desert Camp (selected, last) moves to the top; moving past the top does nothing.
    EXPECT_TRUE(menu->MoveUpLevelsList());
    EXPECT_TRUE(menu->MoveUpLevelsList());
    EXPECT_EQ(rotation->getCellText(1, 0), "Desert_Camp");
    EXPECT_EQ(rotation->getCellText(1, 1), "Sample");
    EXPECT_EQ(rotation->selectedRow, 0);

    rotation->setSelectedRow(1);
    EXPECT_TRUE(menu->SelectSelectedLevel());
    EXPECT_EQ(menu->chosenLevelKey, "Sample");
    ASSERT_TRUE(menu->HostLanGame());
    EXPECT_EQ(setup->mapList, (std::vector<std::string>{"Desert_Camp", "Sample"}));
    const std::string mapList = folder->read("Settings/maplist.con");
    EXPECT_NE(mapList.find("game.addLevel Desert_Camp\ngame.addLevel Sample\n"), std::string::npos)
        << mapList;
    EXPECT_NE(mapList.find("game.setCurrentLevel Sample"), std::string::npos) << mapList;

    EXPECT_TRUE(menu->RemoveLevel());
    EXPECT_TRUE(menu->RemoveLevel());
    EXPECT_EQ(rotation->getNumRows(), 0);
    EXPECT_TRUE(menu->RemoveLevel()) << "an empty list: nothing to remove";
}

// Host with a rotation writes a map list that names the level hosted, whatever list an earlier
// run wrote: a rotation without the chosen level gets it at its end.
TEST_F(MenuHostPage, TheMapListHostWritesNamesTheLevelHosted)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rotation; // display names added to the page's map list
        std::string expected;
    };
    const Case cases[] = {
        {"RotationWithoutIt",
         {"Sample"},
         "game.addLevel Sample\ngame.addLevel Desert_Camp\ngame.setCurrentLevel Desert_Camp\n"},
        {"RotationWithIt",
         {"Desert Camp", "Sample"},
         "game.addLevel Desert_Camp\ngame.addLevel Sample\ngame.setCurrentLevel Desert_Camp\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder->write("Settings/maplist.con", "game.addLevel Sample\ngame.setCurrentLevel Sample\n");
        setup->mapList.clear();
        ASSERT_TRUE(menu->InitCreateGame());
        for (auto* rotation = menu->selectedLevelsList; rotation->getNumRows() > 0;)
        {
            rotation->setSelectedRow(0);
            ASSERT_TRUE(menu->RemoveLevel());
        }
        for (const std::string& level : c.rotation)
        {
            menu->levelsList->setSelectedRow(rowOf(level));
            ASSERT_TRUE(menu->AddLevel());
        }
        menu->levelsList->setSelectedRow(rowOf("Desert Camp"));
        ASSERT_TRUE(menu->SelectLevel());
        ASSERT_TRUE(menu->HostLanGame());
        EXPECT_EQ(folder->read("Settings/maplist.con"), c.expected);
    }
}

// With Dedicated set, Host starts the program again as a dedicated server hosting the chosen
// level; the menus' own process hosts nothing.
TEST_F(MenuHostPage, ADedicatedHostStartsTheProgramAgainAsADedicatedServer)
{
    menutest::RelativeScriptPaths relativePaths;
    ASSERT_TRUE(menu->InitCreateGame());
    menu->levelsList->setSelectedRow(rowOf("Desert Camp"));
    ASSERT_TRUE(menu->SelectLevel());
    menu->dedicated = true;
    ASSERT_TRUE(menu->HostLanGame());
    // The request passes after the loading menu showed.
    for (int pass = 0; pass < 3 && menu->hostRequest; ++pass)
        menu->processRequests();
    EXPECT_EQ(restarts.restarts, 1);
    EXPECT_EQ(restarts.restartOptions, "+hostServer 1");
    EXPECT_TRUE(menu->isHosting());
    EXPECT_TRUE(setup->getServerSettings().dedicated) << "the relaunch reads the written settings";
    EXPECT_TRUE(setup->relaunchesDedicated());
    EXPECT_FALSE(setup->gameRunning);
    const std::string mapList = folder->read("Settings/maplist.con");
    EXPECT_NE(mapList.find("game.addLevel Desert_Camp\n"), std::string::npos) << mapList;
    EXPECT_NE(mapList.find("game.setCurrentLevel Desert_Camp"), std::string::npos) << mapList;
}

TEST_F(MenuHostPage, TheGameTypeListOffersTheLevelsTypes)
{
    ASSERT_TRUE(menu->InitCreateGame());
    for (kv::ui::LevelMenuInfo& info : menu->levelMenuInfos)
        if (info.levelName == "Sample") info.gameTypes = {"Conquest", "Unknown", "TDM"};
    menu->gameType = kv::ServerModeTdm;
    menu->levelsList->setSelectedRow(rowOf("Sample"));
    ASSERT_TRUE(menu->SelectLevel());
    ASSERT_EQ(menu->gameTypeList->getNumRows(), 2) << "a type no server plays is left out";
    EXPECT_EQ(menu->gameTypeList->selectedRow, 1) << "the page's type stays chosen";
    menu->gameTypeList->setSelectedRow(0);
    EXPECT_TRUE(menu->SelectGameType());
    EXPECT_EQ(menu->gameType, kv::ServerModeCq);
}
} // namespace
