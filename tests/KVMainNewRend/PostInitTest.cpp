#include "AppTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/SettingsPaths.h"

#include "console/IConsole.h"

#include <gtest/gtest.h>

using namespace kv;

namespace
{
// Records the menu host calls of post-initialisation.
struct MenuLog
{
    static inline std::vector<std::string> calls;
};

class PostInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        MenuLog::calls.clear();
        MenuHooks& m = appHooks().menu;
        m.setStartMode = [](KVMenu*, i32 mode) { MenuLog::calls.push_back("mode " + std::to_string(mode)); };
        m.exit = [](KVMenu*)
        {
            MenuLog::calls.push_back("exit");
            if (theSetup) theSetup->quitRequested = true;
        };
        m.continueCampaign = [](KVMenu*, const std::string& p, i32 id, bool isNew)
        { MenuLog::calls.push_back("campaign " + p + " " + std::to_string(id) + (isNew ? " new" : "")); };
        m.setJoinPassword = [](KVMenu*, const std::string& p) { MenuLog::calls.push_back("password " + p); };
        m.joinServer = [](KVMenu*, const std::string& a, bool internet)
        { MenuLog::calls.push_back("join " + a + (internet ? " internet" : " lan")); };
        m.hostFromCommandLine = [](KVMenu*) { MenuLog::calls.push_back("host"); };
        m.goToInterface = [](KVMenu*, i32 page) { MenuLog::calls.push_back("page " + std::to_string(page)); };
        m.loadMenuFiles = [](KVMenu*, i32 flags)
        { MenuLog::calls.push_back("files " + std::to_string(flags)); };
        setup = std::make_unique<kv::Setup>();
        setup->menu = reinterpret_cast<KVMenu*>(this); // a menu host for the hooks
        vesk::tyr3::io::mainConsole->setUseRelativePaths(false);
    }
    void TearDown() override
    {
        setup->menu = nullptr;
        setup.reset();
    }
    std::vector<std::string> requestCalls()
    {
        std::vector<std::string> r;
        for (const auto& c : MenuLog::calls)
            if (c.rfind("files", 0) != 0) r.push_back(c);
        return r;
    }

    apptest::ProgramFolder folder;
    apptest::HookScope hooks;
    std::unique_ptr<kv::Setup> setup;
};

TEST_F(PostInitTest, NoRequestEndsWithMenusActive)
{
    setup->restartFlag = true;
    ASSERT_TRUE(setup->postInit());
    EXPECT_TRUE(setup->menusActive);
    EXPECT_EQ(MenuLog::calls, (std::vector<std::string>{"files 6"}));
    EXPECT_FALSE(setup->gameRunning);
}

TEST_F(PostInitTest, ContinueRequestsEndInExit)
{
    setup->continueSkirmish = true;
    ASSERT_TRUE(setup->postInit());
    EXPECT_EQ(requestCalls(), (std::vector<std::string>{"mode 0", "exit"}));
    EXPECT_TRUE(setup->quitRequested);
    EXPECT_FALSE(setup->continueSkirmish);
}

TEST_F(PostInitTest, CampaignGoesToTheMenuHost)
{
    setup->continueCampaign = true;
    setup->campaignProfile = "Hero";
    setup->campaignId = 4;
    setup->newCampaign = true;
    ASSERT_TRUE(setup->postInit());
    EXPECT_EQ(requestCalls(), (std::vector<std::string>{"campaign Hero 4 new"}));
}

TEST_F(PostInitTest, JoinWithEmptyPasswordKeepsTheMenusPassword)
{
    setup->joinRequested = true;
    setup->joinAddress = "10.0.0.2";
    ASSERT_TRUE(setup->postInit());
    EXPECT_EQ(requestCalls(), (std::vector<std::string>{"mode 7", "join 10.0.0.2 lan"}));

    MenuLog::calls.clear();
    setup->joinRequested = true;
    setup->joinIsInternet = true;
    setup->password = "pw";
    ASSERT_TRUE(setup->postInit());
    EXPECT_EQ(requestCalls(), (std::vector<std::string>{"password pw", "mode 6", "join 10.0.0.2 internet"}));
}

TEST_F(PostInitTest, PageRequestIsUsedOnce)
{
    setup->goToInterface = 2;
    ASSERT_TRUE(setup->postInit());
    EXPECT_EQ(setup->goToInterface, -1);
    EXPECT_EQ(requestCalls(), (std::vector<std::string>{"page 2"}));
}

TEST_F(PostInitTest, DedicatedServerTakesTheServerPathEvenWithRequests)
{
    static int starts = 0;
    starts = 0;
    appHooks().game.startServerFromSettings = [](kv::Setup&) { ++starts; };
    setup->dedicated = true;
    setup->useMenu = false;
    setup->graphicsEnabled = false;
    setup->hostServer = true;
    setup->joinRequested = true;
    ASSERT_TRUE(setup->postInit());
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(setup->menusActive);
    EXPECT_TRUE(requestCalls().empty());
}

TEST_F(PostInitTest, FontFailureFailsPostInit)
{
    appHooks().renderer.createFonts = [] { return false; };
    EXPECT_FALSE(setup->postInit());
}

TEST_F(PostInitTest, SettingsScriptsRunAndBadOnesAreSurvived)
{
    folder.write("Settings/Default.con", "rem start\nnot.aMethod 1 2\nConsole.maxHistorySize 123\n");
    ASSERT_TRUE(setup->loadSettingsScripts());
    EXPECT_EQ(vesk::tyr3::io::mainConsole->getMaxHistorySize(), 123u);
    // A missing script is skipped.
    std::filesystem::remove(folder / "Settings/Default.con");
    EXPECT_TRUE(setup->loadSettingsScripts());
    vesk::tyr3::io::mainConsole->setMaxHistorySize(200);
}

TEST_F(PostInitTest, GameInitScriptAndStopGame)
{
    static int ends = 0;
    ends = 0;
    appHooks().game.endGame = [] { ++ends; };
    EXPECT_FALSE(setup->stopGame());
    folder.write("Kv2031/Game/Init.con", "Console.maxCommandHistorySize 77\n");
    setup->runGameInitScript("");
    EXPECT_TRUE(setup->gameRunning);
    EXPECT_EQ(vesk::tyr3::io::mainConsole->getMaxCommandHistorySize(), 77u);
    setup->runGameInitScript(""); // a running game is stopped first
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(setup->stopGame());
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(setup->gameRunning);
    vesk::tyr3::io::mainConsole->setMaxCommandHistorySize(50);
}

TEST_F(PostInitTest, RestartWithExitAtRestartEndsWithZero)
{
    setup->menu = nullptr;
    setup->exitAtRestart = true;
    setup->graphics->setFullscreen(false);
    try
    {
        setup->restart("+hostServer 1");
        FAIL() << "restart returned";
    }
    catch (const apptest::ProcessExit& e)
    {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_FALSE(setup->graphicsEnabled); // shut down first
}
} // namespace
