/*
 * Drives hosting, joining and reconnecting through a Setup whose network service and menus are
 * fakes. A test writes settings scripts into its program folder or passes the rules directly, and
 * then reads what the session was asked to host or connect to and what the menu was told. The
 * result preset in the fake session decides whether a game runs or a failure is reported. A start
 * or join is refused while a game runs, so tests that make several call stopGame after each
 * success. The last tests run console commands against the same Setup.
 */
#include "AppTestSupport.h"

#include "KVMainNewRend/SettingsPaths.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"

#include "console/IConsole.h"
#include "foundation/Locale.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace kv;

namespace
{
// The setup is declared last and is therefore destroyed first, while the folder, the fake session
// and the fake menu it works with still exist.
class HostAndJoinTest : public ::testing::Test
{
protected:
    // The path mode belongs to the process-wide console, so it is set for each test instead of
    // being assumed.
    void SetUp() override
    {
        folder.write("Settings/Default.con", "");
        vesk::tyr3::io::mainConsole->setUseRelativePaths(false);
        setup.menu = &menu;
    }
    void TearDown() override { setup.menu = nullptr; }
    // Returns the recorded calls that begin with the prefix, in the order they were made.
    // Searching backwards from position 0 can match only at the start of the text, so "report"
    // inside a longer call does not count.
    std::vector<std::string> menuCalls(const std::string& prefix)
    {
        std::vector<std::string> r;
        for (const auto& c : menu.calls)
            if (c.rfind(prefix, 0) == 0) r.push_back(c);
        return r;
    }
    // Names no level, which leaves the choice to the map list.
    void startFromSettings() { setup.startServerFromSettings(); }

    apptest::ProgramFolder folder;
    apptest::SubsystemScope subsystems;
    apptest::FakeSession session;
    kv::ScopedSubsystem<kv::INetworkService, kv::NullNetworkService> installed{&session};
    apptest::FakeMenu menu;
    kv::Setup setup;
};

// The server path of a run without menus: settings and map list are read, the map list is
// written back with the following level, and the server hosts the current level.
TEST_F(HostAndJoinTest, ServerStartFromSettingsHostsTheMapListsLevel)
{
    // The values are converted on their way to the session: 10 minutes become 10 * 60 = 600
    // seconds, 50 percent friendly fire becomes 0.5, and the underscore in the server name reaches
    // the menu as a space.
    folder.write("Settings/ServerSettings.con", "game.serverName Ridge_Server\ngame.serverMaxPlayers 64\n"
                                                "game.serverGameTime 10\ngame.serverSoldierFriendlyFire 50\n"
                                                "game.setServerPort 23000\ngame.serverRedTeamRatio 3\n");
    // Ridge is both current and last, so the level that follows it wraps round to Sample.
    folder.write("Settings/maplist.con", "game.addLevel Sample\ngame.addLevel Ridge\n"
                                         "game.setCurrentLevel Ridge\n");
    setup.dedicated = true;
    startFromSettings();

    ASSERT_EQ(session.serverStarts, 1);
    EXPECT_EQ(session.hosted.levelPath, "Kv2031/Levels/Ridge/");
    EXPECT_EQ(session.hosted.gameModeScript, "conquest.con");
    EXPECT_EQ(session.hosted.maxPlayers, 64) << "the server takes the players it advertises";
    EXPECT_EQ(session.hosted.gameTimeSeconds, 600);
    EXPECT_FLOAT_EQ(session.hosted.soldierFriendlyFire, 0.5f);
    EXPECT_FLOAT_EQ(session.hosted.redTeamRatio, 3.0f);
    EXPECT_EQ(session.hosted.port, 23000);
    // The list was read from the program folder's Settings but is written under home, so the
    // shipped file is not the one that changes.
    EXPECT_EQ(splitLines(folder.read("home/Settings/maplist.con")).back(), "game.setCurrentLevel Sample");
    EXPECT_EQ(menuCalls("host page"), std::vector<std::string>{"host page Ridge Server Ridge"});
    EXPECT_EQ(menuCalls("report"), std::vector<std::string>{"report :23000 lan"})
        << "internet only when asked";
    EXPECT_TRUE(setup.gameRunning);
    EXPECT_EQ(setup.gameMode, GMServer);
    EXPECT_TRUE(setup.showFPS); // dedicated: no local player, the frame rate shows
    EXPECT_TRUE(session.players.empty());
    EXPECT_FALSE(setup.menusActive);
}

// A server nobody watches (dedicated, or without graphics) runs without particles and reads
// no texture; one with graphics keeps both.
TEST_F(HostAndJoinTest, AServerWithoutGraphicsSwitchesParticlesAndTexturesOff)
{
    struct Case
    {
        bool dedicated, graphics, particles;
    };
    // The first two cases both lack graphics and differ only in the dedicated flag, which shows
    // that missing graphics alone are enough to switch particles off.
    for (const Case c : {Case{true, false, false}, Case{false, false, false}, Case{false, true, true}})
    {
        // A new fake for each case keeps the particle state of one server from passing for that of
        // the next. The slot is declared after the fake and so ends before it.
        apptest::FakeFx fx;
        kv::ScopedSubsystem<kv::IFxService, kv::NullFxService> fxSlot(&fx);
        // The game left running by the previous case would make the next start do nothing. On the
        // first pass there is no game to stop.
        setup.stopGame();
        setup.dedicated = c.dedicated;
        setup.graphicsEnabled = c.graphics;
        setup.startServer("Ridge", 16, 0, 0, 20.0f, 10.0f, 1.0f, 1.0f, 1.0f, 5, 20, "", false);
        EXPECT_EQ(fx.particlesEnabled, c.particles) << c.dedicated << c.graphics;
        // The texture manager can be null when no renderer is registered in this process; the
        // texture half of the check is then left out.
        if (vesk::tyr3::rend::ITextureManager* textures = vesk::tyr3::rend::getTextureManager())
        {
            EXPECT_EQ(textures->isDisabled(), !c.particles);
            textures->setDisabled(false); // the next case starts with texture loading on
        }
        EXPECT_TRUE(setup.gameRunning);
    }
    setup.stopGame();
}

// A single-player game: the default rules whatever the saved settings say, but for twice the
// level's tickets and the teams' places shared 4 to 5, hosted where they host, the level
// chosen; neither the settings nor the map list are written.
TEST_F(HostAndJoinTest, ASinglePlayerStartTakesTheDefaultRulesAndWritesNothing)
{
    // Saved rules such as one player, no rounds and no spawn delay must not reach the hosted game.
    // Of these lines, the port is the one expected to.
    const std::string settings = "game.serverName Ridge_Server\ngame.serverMaxPlayers 1\n"
                                 "game.serverTicketRatio 1\ngame.serverNumberOfRounds 0\n"
                                 "game.serverSpawnTime 0\ngame.serverGameStartDelay 0\n"
                                 "game.setServerPort 23000\ngame.serverDedicated 1\n";
    const std::string maps = "game.addLevel Ridge\ngame.setCurrentLevel Ridge\n";
    folder.write("Settings/ServerSettings.con", settings);
    folder.write("Settings/maplist.con", maps);
    setup.startSinglePlayer("Sample");

    ASSERT_EQ(session.serverStarts, 1);
    EXPECT_EQ(session.hosted.levelPath, "Kv2031/Levels/Sample/");
    // The expected rules come from a newly made ServerSettings, not from literals, so this test
    // follows when a default changes.
    const kv::ServerSettings defaults;
    EXPECT_EQ(session.hosted.maxPlayers, defaults.maxPlayers);
    EXPECT_EQ(session.hosted.numberOfRounds, defaults.numberOfRounds);
    EXPECT_FLOAT_EQ(session.hosted.ticketRatio, 2.0f);
    EXPECT_FLOAT_EQ(session.hosted.redTeamRatio, 4.0f);
    EXPECT_FLOAT_EQ(session.hosted.blueTeamRatio, 5.0f);
    EXPECT_FLOAT_EQ(session.hosted.spawnTime, f32(defaults.spawnTime));
    EXPECT_FLOAT_EQ(session.hosted.gameStartDelay, f32(defaults.gameStartDelay));
    EXPECT_EQ(session.hosted.port, 23000);
    EXPECT_EQ(setup.gameMode, GMSingle);
    // The saved file says dedicated 1, yet the settings in force after the start say otherwise.
    EXPECT_FALSE(setup.getServerSettings().dedicated);
    EXPECT_EQ(folder.read("Settings/ServerSettings.con"), settings);
    EXPECT_EQ(folder.read("Settings/maplist.con"), maps);
}

// A level picked on the host page is hosted though the map list names another or lacks it.
TEST_F(HostAndJoinTest, ThePickedLevelIsHostedWhateverTheMapListSays)
{
    // Ridge is missing from this list altogether, the harder of the two situations.
    folder.write("Settings/maplist.con", "game.addLevel Sample\ngame.setCurrentLevel Sample\n");
    setup.dedicated = true;
    setup.startServerFromSettings("Ridge");
    ASSERT_EQ(session.serverStarts, 1);
    EXPECT_EQ(session.hosted.levelPath, "Kv2031/Levels/Ridge/");
    EXPECT_EQ(folder.read("Settings/maplist.con"), "game.addLevel Sample\ngame.setCurrentLevel Sample\n")
        << "the install's list stays as shipped";
}

TEST_F(HostAndJoinTest, WithoutCurrentLevelTheFirstEntryIsHosted)
{
    // With no setCurrentLevel line the order of the entries decides, and Ridge stands first.
    folder.write("Settings/maplist.con", "game.addLevel Ridge\ngame.addLevel Sample\n");
    setup.dedicated = true;
    startFromSettings();
    EXPECT_EQ(session.hosted.levelPath, "Kv2031/Levels/Ridge/");
}

TEST_F(HostAndJoinTest, SecondStartWhileAGameRunsDoesNothing)
{
    setup.dedicated = true;
    startFromSettings();
    startFromSettings();
    EXPECT_EQ(session.serverStarts, 1);
    // A join is refused for the same reason as the second start, before the session is asked to
    // connect.
    EXPECT_FALSE(setup.joinServer("127.0.0.1", "Viper", 1, ""));
    EXPECT_TRUE(session.connects.empty());
}

TEST_F(HostAndJoinTest, GameWithoutServerInterfaceLogsServerNotStarted)
{
    session.hostResult = HostResult::NoServerInterface;
    testsupport::LogCapture log;
    setup.dedicated = true;
    startFromSettings();
    EXPECT_TRUE(log.contains("server not started"));
    // A dedicated start that succeeds turns the frame rate display on, so this shows that the
    // failed one stopped before that step.
    EXPECT_FALSE(setup.showFPS);
}

TEST_F(HostAndJoinTest, ALevelThatCannotBeLoadedLeavesNoGameRunning)
{
    session.hostResult = HostResult::LevelNotLoaded;
    testsupport::LogCapture log;
    setup.startServer("Ridge", 16, 0, 0, 20.0f, 10.0f, 1.0f, 1.0f, 1.0f, 5, 20, "", false);
    EXPECT_FALSE(setup.gameRunning);
    // This start is not dedicated and would make a local player on success, so an empty list means
    // that the failure ended it earlier.
    EXPECT_TRUE(session.players.empty());
    EXPECT_TRUE(log.contains("could not be loaded: nothing is hosted"));
}

// A port that cannot be opened leaves no game running and says why; the next start that
// opens its port clears the reason.
TEST_F(HostAndJoinTest, APortThatCannotBeOpenedLeavesNoGameRunning)
{
    const struct
    {
        // The result is what the fake session answers; the text is a fragment looked for both in
        // hostFailure and in the log.
        HostResult result;
        const char* why;
    } cases[] = {{HostResult::PortInUse, "is in use by another program"},
                 {HostResult::PortNotOpened, "could not be opened"}};
    for (const auto& c : cases)
    {
        // No stopGame is needed between the cases, because a failed start leaves no game running
        // that could block the next one.
        session.hostResult = c.result;
        testsupport::LogCapture log;
        setup.startServer("Ridge", 16, 0, 0, 20.0f, 10.0f, 1.0f, 1.0f, 1.0f, 5, 20, "", false);
        EXPECT_FALSE(setup.gameRunning) << c.why;
        EXPECT_TRUE(session.players.empty()) << c.why;
        EXPECT_NE(setup.hostFailure.find(c.why), std::string::npos) << setup.hostFailure;
        EXPECT_TRUE(log.contains(c.why));
    }
    session.hostResult = HostResult::Started;
    setup.startServer("Ridge", 16, 0, 0, 20.0f, 10.0f, 1.0f, 1.0f, 1.0f, 5, 20, "", false);
    EXPECT_TRUE(setup.hostFailure.empty());
}

// A settings file that cannot be read whole, or a line of it that fails to run, hosts nothing
// and says which file and line; once it is mended, the next start hosts and the reason is gone.
TEST_F(HostAndJoinTest, ASettingsFileThatCannotBeReadWholeHostsNothing)
{
    using namespace std::string_literals;
    // The map list is sound, which leaves the server settings as the only cause of failure.
    folder.write("Settings/maplist.con", "game.addLevel Sample\n");
    setup.dedicated = true;
    const struct
    {
        // The text must be a std::string with its length kept by the s suffix. As a plain C string
        // the first case would end at its zero byte, and the damaged part of the file would never
        // be written.
        std::string text, why;
    } damaged[] = {
        {"game.serverPassword secret\n\0game.setServerIP 127.0.0.1\ngame.setServerPort 23000\n"s,
         "Settings/ServerSettings.con holds a zero byte in line 2"},
        {"game.setServerPort 23000\ngame.serverPassword kv secret 9\n",
         "Settings/ServerSettings.con line 2 (Properties only takes one argument!) could not be run"},
    };
    for (const auto& d : damaged)
    {
        folder.write("Settings/ServerSettings.con", d.text);
        testsupport::LogCapture log;
        startFromSettings();
        // The counter covers the whole test, so zero here after the second case also confirms the
        // first.
        EXPECT_EQ(session.serverStarts, 0);
        EXPECT_FALSE(setup.gameRunning);
        EXPECT_EQ(setup.hostFailureKind, FatalFailure::DamagedServerSettings);
        EXPECT_NE(setup.hostFailure.find(d.why), std::string::npos) << setup.hostFailure;
        EXPECT_TRUE(log.contains("nothing is hosted"));
    }

    // The password is now a single word, as the property takes one argument; the earlier text with
    // three words was the line that failed.
    folder.write("Settings/ServerSettings.con", "game.serverPassword secret\ngame.setServerPort 23000\n");
    startFromSettings();
    EXPECT_EQ(session.serverStarts, 1);
    EXPECT_EQ(session.hosted.password, "secret");
    EXPECT_TRUE(setup.hostFailure.empty()) << setup.hostFailure;
}

TEST_F(HostAndJoinTest, HostingWithGraphicsMakesTheLocalPlayer)
{
    // The fixture's setup is not dedicated and has graphics on by default, the combination that
    // gives the host a player of its own.
    setup.startServer("Ridge", 16, 0, 0, 20.0f, 10.0f, 1.0f, 1.0f, 1.0f, 5, 20, "", false);
    EXPECT_FALSE(setup.showFPS);
    // The menu host's player name and skirmish team, seen through a view of its own.
    EXPECT_EQ(session.players, std::vector<std::string>{"Profiled/2"});
    EXPECT_EQ(session.playerViews, std::vector<bool>{true});
    EXPECT_EQ(session.localPlayer, 7);
    // Without an input tick buffer the player gets no controls and is not counted as local.
    EXPECT_TRUE(setup.localPlayers.empty());
}

TEST_F(HostAndJoinTest, LocalPlayerTakesTheInputBuffer)
{
    apptest::FakeTickBuffer input;
    setup.threadedInput = &input;
    // An id other than 0 makes it possible to tell the player's id from its position in the list.
    session.playerId = 12;
    // connectToServer expects the client mode to be set already, whereas joinServer sets it for
    // its caller.
    setup.gameMode = GMClient;
    EXPECT_EQ(setup.connectToServer("10.1.2.3", "Viper", 1, ""), 1);
    EXPECT_EQ(setup.localPlayers, std::vector<u32>{12});
    // The value is 0 although the player's id is 12: it is a position in localPlayers, not an id.
    EXPECT_EQ(setup.newestLocalPlayer, 0);
    EXPECT_EQ(input.playerMaps[12], "defaultPlayerInputControlMap");
    // The buffer is a local and dies before the fixture's setup, so the pointer must not outlive
    // this test body.
    setup.threadedInput = nullptr;
}

// The time the level load took is not owed as ticks, hosted or dedicated: the tick schedule
// starts again once the game is up (else the server's first frame would say it runs behind).
TEST_F(HostAndJoinTest, TheTickScheduleStartsAgainAfterTheLoad)
{
    for (const bool dedicated : {false, true})
    {
        SCOPED_TRACE(dedicated ? "dedicated" : "hosted");
        apptest::FakeTickBuffer input;
        setup.threadedInput = &input;
        setup.dedicated = dedicated;
        // Ten ticks are owed before the start. One restart has to bring them to zero, otherwise
        // the server would try to catch up on the loading time.
        input.pending = 10;
        setup.startServer("Ridge", 16, 0, 0, 20.0f, 10.0f, 1.0f, 1.0f, 1.0f, 5, 20, "", false);
        EXPECT_EQ(input.restarts, 1);
        EXPECT_EQ(input.pendingTicks(), 0);
        setup.stopGame();
        // Each pass has its own buffer, so the setup lets go of this one before the pass ends.
        setup.threadedInput = nullptr;
    }
    setup.dedicated = false;
}

TEST_F(HostAndJoinTest, GameThatRefusesThePlayerLeavesNoLocalPlayer)
{
    // An id of -1 is how the session refuses a player; the setup must then record neither a local
    // player nor a list entry.
    session.playerId = -1;
    EXPECT_FALSE(setup.createLocalPlayer("Viper", 1, "defaultPlayerInputControlMap"));
    EXPECT_EQ(session.localPlayer, -1);
    EXPECT_TRUE(setup.localPlayers.empty());
}

TEST_F(HostAndJoinTest, JoinAddressesAndPorts)
{
    struct Case
    {
        const char* address;
        std::vector<std::string> connects;
    };
    // A given port is kept, a missing one becomes 14567, and an empty address means localhost.
    // Port 99999 is above the 65535 limit, and the last two addresses hold characters that are not
    // accepted; these three never reach the session. The trailing pw is the password.
    const std::vector<Case> cases = {
        {"10.1.2.3:23000", {"10.1.2.3:23000 pw"}},
        {"10.1.2.3", {"10.1.2.3:14567 pw"}},
        {"", {"localhost:14567 pw"}},
        {"10.1.2.3:99999", {}},
        {"a;b:1", {}},
        {"+makeArchive x", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        session.connects.clear();
        // An address that connected leaves a game running, which would make the next join refuse
        // for the wrong reason.
        setup.stopGame();
        setup.joinServer(c.address, "Viper", 1, "pw");
        EXPECT_EQ(session.connects, c.connects);
        // The mode reads GMClient after the refused addresses as well.
        EXPECT_EQ(setup.gameMode, GMClient);
    }
}

TEST_F(HostAndJoinTest, FailedJoinsReachTheMenuHost)
{
    struct Case
    {
        i32 result;
        const char* joinCall;
        const char* reconnectCall;
    };
    // Result 2 asks for a password, with a different prompt number for a first join than for a
    // reconnect. The other results give a join error: 3 becomes 2 and 5 becomes 4, one less each
    // time, while 0 becomes 1.
    const std::vector<Case> cases = {
        {2, "password prompt 2", "password prompt 1"},
        {3, "join error 2", "join error 2"},
        {5, "join error 4", "join error 4"},
        {0, "join error 1", "join error 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        session.connectResult = c.result;
        // Emptying the record lets the count and the positions checked below refer to this case
        // alone.
        menu.calls.clear();
        setup.stopGame();
        EXPECT_FALSE(setup.joinServer("10.1.2.3", "Viper", 1, ""));
        EXPECT_FALSE(setup.reconnect("secret"));
        // Two failed attempts must give exactly two messages, one each. The reconnect's is then
        // the last call and the join's the one before it.
        EXPECT_EQ(menuCalls("join error").size() + menuCalls("password prompt").size(), 2u);
        EXPECT_EQ(menu.calls.back(), c.reconnectCall);
        EXPECT_EQ(menu.calls[menu.calls.size() - 2], c.joinCall);
    }
}

TEST_F(HostAndJoinTest, ReconnectGoesToTheLastServerWithTheLastName)
{
    // No server address has been stored yet, so there is nowhere to go and the session is not
    // contacted.
    EXPECT_FALSE(setup.reconnect("")); // before any join
    EXPECT_TRUE(session.connects.empty());

    // Result 2 makes the join fail for want of a password. The address and the name must be
    // remembered all the same, as that is what lets the player try again with the right one.
    session.connectResult = 2;
    // The empty player name is replaced by the localized default before it is stored.
    setup.joinServer("10.1.2.3:23000", "", 1, "");
    const std::string defaultName =
        vesk::tyr3::localeManager().lookup(vesk::tyr3::LocaleAll, "DEFAULT_PLAYER_NAME");
    EXPECT_EQ(setup.lastPlayerName, defaultName);
    EXPECT_EQ(setup.lastServerAddress, "10.1.2.3:23000");

    session.connectResult = 1;
    EXPECT_TRUE(setup.reconnect("secret"));
    // The stored address, including its port, is combined with the password given to reconnect,
    // not with the empty one of the join.
    EXPECT_EQ(session.connects.back(), "10.1.2.3:23000 secret");
    EXPECT_FALSE(setup.menusActive);
}

// The still objects take the terrain's light as the last step of a start, a join and a
// reconnect that succeed; a failed connect leaves them as they are.
TEST_F(HostAndJoinTest, AStartJoinOrReconnectEndsWithTheTerrainLightSampling)
{
    apptest::FakeWorld world;
    kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService> worldSlot(&world);
    setup.startServer("Ridge", 16, 0, 0, 20.0f, 10.0f, 1.0f, 1.0f, 1.0f, 5, 20, "", false);
    EXPECT_EQ(world.terrainSamplings, 1);
    setup.stopGame();

    // From here connects fail, so the count must stay at the 1 left by the hosted start through
    // both the join and the reconnect.
    session.connectResult = 2;
    EXPECT_FALSE(setup.joinServer("10.1.2.3", "Viper", 1, ""));
    EXPECT_EQ(world.terrainSamplings, 1);
    EXPECT_FALSE(setup.reconnect("wrong"));
    EXPECT_EQ(world.terrainSamplings, 1);
    session.connectResult = 1;
    // The failed attempts left no game running, so this reconnect can go ahead without a stopGame.
    EXPECT_TRUE(setup.reconnect("secret"));
    EXPECT_EQ(world.terrainSamplings, 2);
    // The reconnect did start a game, and the join below would be refused while it runs.
    setup.stopGame();
    EXPECT_TRUE(setup.joinServer("10.1.2.3", "Viper", 1, ""));
    EXPECT_EQ(world.terrainSamplings, 3);
    setup.stopGame();
}

// A profile without a player name (a fresh home) hosts under the default name, never "".
TEST_F(HostAndJoinTest, HostingWithoutAProfileNameUsesTheDefaultName)
{
    menu.profilePlayerName.clear();
    setup.startServer("Ridge", 16, 0, 0, 20.0f, 10.0f, 1.0f, 1.0f, 1.0f, 5, 20, "", false);
    const std::string defaultName =
        vesk::tyr3::localeManager().lookup(vesk::tyr3::LocaleAll, "DEFAULT_PLAYER_NAME");
    // Without this check an empty lookup would make the expected text "/2", and a nameless player
    // would pass.
    ASSERT_FALSE(defaultName.empty());
    EXPECT_EQ(session.players, std::vector<std::string>{defaultName + "/2"});
}

TEST_F(HostAndJoinTest, JoinWithoutGameClientFails)
{
    // When no client can be made, the join must end before any address is handed to the session.
    session.canMakeClient = false;
    EXPECT_FALSE(setup.joinServer("10.1.2.3", "Viper", 1, ""));
    EXPECT_TRUE(session.connects.empty());
}

TEST_F(HostAndJoinTest, ConnectNeedsAClientGame)
{
    setup.gameMode = GMServer;
    // The function returns 1 for a connection made, so any other value is a refusal.
    EXPECT_NE(setup.connectToServer("10.1.2.3", "Viper", 1, ""), 1);
    EXPECT_TRUE(session.connects.empty());
}
// Stands in for the name tag drawer and records each pair of distances it is given. Drawing and
// updating do nothing, as the test looks only at the limits.
class DistanceRecorder final : public kv::NameTagRenderer
{
public:
    void update(f32) override {}
    void draw(kv::IFont*, vesk::tyr3::rend::IRenderView*) override {}
    void setTagDistances(f32 distance, f32 scope) override { given.emplace_back(distance, scope); }
    // Reports the last distance given, since the capping of new limits starts from what the drawer
    // shows now. Before any call it answers 75, and the scope getter 300, the same as the setup's
    // local distances.
    f32 getTagDistance() override { return given.empty() ? 75.0f : given.back().first; }
    f32 getScopeDistance() override { return given.empty() ? 300.0f : given.back().second; }
    std::vector<std::pair<f32, f32>> given;
};

TEST_F(HostAndJoinTest, NameTagDistancesAreCappedByTheGamesAndTheServersLimits)
{
    DistanceRecorder tags;
    setup.nameTags = &tags;
    // Writes the line to a script file, replacing the one before, and runs it through the console,
    // so the commands are tested the way a settings file would use them.
    const auto run = [this](const std::string& line)
    {
        folder.write("Settings/tags.con", line + "\n");
        std::string result;
        vesk::tyr3::io::mainConsole->run("Settings/tags.con", vesk::tyr3::io::ScriptArguments{}, result);
    };
    // No game is current yet, so there are no limits and 500 500 passes unchanged.
    run("game.setNameTagDistance 500 500");
    auto* game = new apptest::FakeGame;
    game->nameTagLimit = 50.0f;
    game->nameTagScopeLimit = 300.0f;
    kv::setCurrentGame(game);
    // Each distance is capped on its own: the smaller of 500 and 50 is 50, and the smaller of 500
    // and 300 is 300. The next command's 20 and 100 lie below both limits and pass as they are.
    run("game.setNameTagDistance 500 500");
    run("game.setNameTagDistance 20 100");
    EXPECT_EQ(tags.given,
              (std::vector<std::pair<f32, f32>>{{500.0f, 500.0f}, {50.0f, 300.0f}, {20.0f, 100.0f}}));
    EXPECT_EQ(setup.nameTagDistance, 75.0f) << "the local distances stay";
    EXPECT_EQ(setup.nameTagDistanceScope, 300.0f);

    // New limits of the game cap what the drawer shows now; the local distances stay.
    game->nameTagLimit = 10.0f;
    game->nameTagScopeLimit = 80.0f;
    // The drawer shows 20 and 100 at this point, so limits of 10 and 80 lower both.
    setup.applyServerNameTagLimits();
    EXPECT_EQ(tags.given.back(), (std::pair<f32, f32>{10.0f, 80.0f}));
    game->nameTagLimit = 40.0f;
    game->nameTagScopeLimit = 400.0f;
    // The cap works on the shown 10 and 80, not on the local 75 and 300, so limits of 40 and 400
    // change nothing.
    setup.applyServerNameTagLimits();
    EXPECT_EQ(tags.given.back(), (std::pair<f32, f32>{10.0f, 80.0f})) << "looser limits widen nothing";
    EXPECT_EQ(setup.nameTagDistance, 75.0f);
    EXPECT_EQ(setup.nameTagDistanceScope, 300.0f);
    kv::setCurrentGame(nullptr);
    // The recorder is a local of this test, so the setup must drop its pointer before the recorder
    // is destroyed.
    setup.nameTags = nullptr;
}

// The AI debug tools' switches: a script sets them, the setup keeps them for the frame.
TEST_F(HostAndJoinTest, TheAIDebugToolSwitchesReadAndSetTheSetup)
{
    const auto run = [this](const std::string& line)
    {
        folder.write("Settings/tools.con", line + "\n");
        std::string result;
        vesk::tyr3::io::mainConsole->run("Settings/tools.con", vesk::tyr3::io::ScriptArguments{}, result);
        return result;
    };
    // The two switches are independent: turning one on leaves the other off, and below, turning
    // the first off leaves the second on.
    run("game.aiPathfindingDebuggingActive 1");
    EXPECT_TRUE(setup.aiPathfindingDebuggingActive);
    EXPECT_FALSE(setup.aiSensingDebuggingActive);
    run("game.aiSensingDebuggingActive 1");
    run("game.aiPathfindingDebuggingActive 0");
    EXPECT_FALSE(setup.aiPathfindingDebuggingActive);
    EXPECT_TRUE(setup.aiSensingDebuggingActive);
    setup.aiSensingDebuggingActive = false;
}
} // namespace
