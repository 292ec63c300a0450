#include "AppTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/SettingsPaths.h"

#include "console/IConsole.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kv;

namespace
{
// A menu host whose calls are recorded; its "Exit" asks the run to end.
class PostInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        menu.onExit = []
        {
            if (theSetup) theSetup->quitRequested = true;
        };
        setup = std::make_unique<kv::Setup>();
        setup->menu = &menu;
        vesk::tyr3::io::mainConsole->setUseRelativePaths(false);
    }
    void TearDown() override
    {
        setup->menu = nullptr;
        setup.reset();
    }
    // The calls that carry a command-line request.
    std::vector<std::string> requestCalls()
    {
        std::vector<std::string> r;
        for (const auto& c : menu.calls)
            if (c.rfind("mode", 0) == 0 || c == "exit" || c.rfind("campaign", 0) == 0 ||
                c.rfind("password", 0) == 0 || c.rfind("join", 0) == 0 || c == "host" ||
                c.rfind("page", 0) == 0)
                r.push_back(c);
        return r;
    }

    apptest::ProgramFolder folder;
    apptest::SubsystemScope subsystems;
    apptest::FakeMenu menu;
    std::unique_ptr<kv::Setup> setup;
};

TEST_F(PostInitTest, NoRequestEndsWithMenusActive)
{
    setup->restartFlag = true;
    ASSERT_TRUE(setup->postInit());
    EXPECT_TRUE(setup->menusActive);
    EXPECT_EQ(menu.calls, (std::vector<std::string>{"profile options", "files 6", "sounds", "levels"}));
    EXPECT_FALSE(setup->gameRunning);
}

TEST_F(PostInitTest, WithoutAMenuHostTheMenusAreNotActiveAndTheWorldIsDrawn)
{
    setup->menu = nullptr;
    ASSERT_TRUE(setup->postInit());
    EXPECT_FALSE(setup->menusActive);
    EXPECT_TRUE(menu.calls.empty());
}

// Each command-line request reaches the menu host as its calls, in order; a request is
// used once (a second post-init after the first makes no calls).
TEST_F(PostInitTest, CommandLineRequestsReachTheMenuHostOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(kv::Setup&)> request;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"continue skirmish", [](kv::Setup& s) { s.continueSkirmish = true; }, {"mode 0", "exit"}},
        {"campaign",
         [](kv::Setup& s)
         {
             s.continueCampaign = true;
             s.campaignProfile = "Hero";
             s.campaignId = 4;
             s.newCampaign = true;
         },
         {"campaign Hero 4 new"}},
        // An empty password keeps the one the menus have.
        {"lan join",
         [](kv::Setup& s)
         {
             s.joinRequested = true;
             s.joinAddress = "10.0.0.2";
         },
         {"mode 7", "join 10.0.0.2 lan"}},
        {"internet join with password",
         [](kv::Setup& s)
         {
             s.joinRequested = true;
             s.joinIsInternet = true;
             s.joinAddress = "10.0.0.2";
             s.password = "pw";
         },
         {"password pw", "mode 6", "join 10.0.0.2 internet"}},
        {"page", [](kv::Setup& s) { s.goToInterface = 2; }, {"page 2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setup.reset();
        setup = std::make_unique<kv::Setup>();
        setup->menu = &menu;
        menu.calls.clear();
        c.request(*setup);
        ASSERT_TRUE(setup->postInit());
        EXPECT_EQ(requestCalls(), c.calls);

        menu.calls.clear();
        setup->quitRequested = false;
        ASSERT_TRUE(setup->postInit());
        EXPECT_TRUE(requestCalls().empty());
    }
    EXPECT_FALSE(setup->continueSkirmish);
    EXPECT_EQ(setup->goToInterface, -1);
}

TEST_F(PostInitTest, ContinueRequestEndsInExit)
{
    setup->continueSkirmish = true;
    ASSERT_TRUE(setup->postInit());
    EXPECT_TRUE(setup->quitRequested);
    EXPECT_FALSE(setup->continueSkirmish);
}

TEST_F(PostInitTest, DedicatedServerTakesTheServerPathEvenWithRequests)
{
    apptest::FakeSession session;
    kv::ScopedSubsystem<kv::INetworkService, kv::NullNetworkService> installed(&session);
    setup->dedicated = true;
    setup->useMenu = false;
    setup->graphicsEnabled = false;
    setup->hostServer = true;
    setup->joinRequested = true;
    ASSERT_TRUE(setup->postInit());
    EXPECT_EQ(session.serverStarts, 1);
    EXPECT_FALSE(setup->menusActive);
    EXPECT_TRUE(requestCalls().empty());
}

TEST_F(PostInitTest, FontFailureFailsPostInit)
{
    // The effects library is there but makes no font.
    apptest::FakeFx fx;
    kv::ScopedSubsystem<kv::IFxService, kv::NullFxService> installed(&fx);
    testsupport::LogCapture log;
    EXPECT_FALSE(setup->postInit());
    EXPECT_TRUE(log.contains("Error creating font, aborting"));
    setup->graphics->stopGraphics();
}

TEST_F(PostInitTest, SoundStartsBeforeTheSettingsScripts)
{
    apptest::FakeSound sound;
    kv::ScopedSubsystem<kv::ISoundService, kv::NullSoundService> installed(&sound);
    ASSERT_TRUE(setup->postInit());
    EXPECT_EQ(sound.starts, 1);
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
    apptest::FakeWorld world;
    kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService> installed(&world);
    apptest::FakeMeshRendering meshes;
    kv::ScopedSubsystem<kv::IMeshRenderingService, kv::NullMeshRenderingService> meshSlot(&meshes);
    int gamesDeleted = 0;
    EXPECT_FALSE(setup->stopGame());
    folder.write("Kv2031/Game/Init.con", "Console.maxCommandHistorySize 77\n");
    setup->runGameInitScript("");
    EXPECT_TRUE(setup->gameRunning);
    // What scripts made before goes (the world's objects and templates, then the geometry
    // templates), then the trees' billboards and sway are set, before the script.
    EXPECT_EQ(world.clears, std::vector<std::string>{"templates"});
    EXPECT_EQ(meshes.calls, (std::vector<std::string>{"templates", "trees"}));
    EXPECT_EQ(vesk::tyr3::io::mainConsole->getMaxCommandHistorySize(), 77u);
    auto* first = new apptest::FakeGame(&gamesDeleted);
    kv::setCurrentGame(first);
    setup->runGameInitScript(""); // a running game is stopped first: ended, world cleared, released
    EXPECT_EQ(gamesDeleted, 1);
    EXPECT_EQ(kv::currentGame(), nullptr);
    EXPECT_EQ(world.worldClears, 1);
    kv::setCurrentGame(new apptest::FakeGame(&gamesDeleted));
    EXPECT_TRUE(setup->stopGame());
    EXPECT_EQ(gamesDeleted, 2);
    EXPECT_EQ(world.worldClears, 2);
    // Each stop clears the sky before the world, whose objects hold the sun; a game's start
    // then lets the templates go.
    EXPECT_EQ(world.clears,
              (std::vector<std::string>{"templates", "sky", "world", "templates", "sky", "world"}));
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

namespace
{
// A relaunch starts a dedicated server when this is one, or when the menus host a game whose
// settings ask for one; a host leaving his own game comes back with the menus.
TEST_F(PostInitTest, ARelaunchIsDedicatedOnlyForADedicatedServerOrADedicatedHost)
{
    struct Case
    {
        bool dedicated, hosting, serverDedicated, relaunchDedicated;
    };
    const Case cases[] = {
        {false, false, false, false}, {false, true, false, false}, {false, false, true, false},
        {false, true, true, true},    {true, false, false, true},
    };
    for (const Case& c : cases)
    {
        setup->dedicated = c.dedicated;
        menu.hosting = c.hosting;
        setup->getServerSettings().dedicated = c.serverDedicated;
        EXPECT_EQ(setup->relaunchesDedicated(), c.relaunchDedicated)
            << c.dedicated << " " << c.hosting << " " << c.serverDedicated;
    }
    setup->menu = nullptr;
    setup->dedicated = false;
    setup->getServerSettings().dedicated = true;
    EXPECT_FALSE(setup->relaunchesDedicated()) << "no menus, no host";
}
} // namespace
