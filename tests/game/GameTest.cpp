/*
 * Tests the current game in three ways: by loading levels, by calling its members, and through the
 * service that the shell holds. The level tests write small scripts into a temporary folder; each
 * script leaves a mark when it runs, so the list from marks() shows which scripts ran and in what
 * order. The other tests place objects, create players and compare matrices, answers and whole log
 * texts. Class modules are registered for the whole process, so tests that need one first ask
 * whether it is there.
 */
#include "FakePlayers.h"
#include "GameTestSupport.h"
#include "GridTestSupport.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/MeshRenderingService.h"
#include "foundation/ClassRegistry.h"
#include "game/KVPlayer.h"
#include "game/ShellGameLink.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/classes/KVClassModule.h"
#include "game/effects/EffectBundle.h"
#include "game/effects/EffectsModule.h"
#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"
#include "world/IObjectTemplate.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/VehiclePhysicsModule.h"
#include "world/physics/VehicleTemplates.h"

using namespace vesk::tyr3;
using namespace kv::game;
using gametest::marks;
using Lines = std::vector<std::string>;

namespace
{
class GameLevelTest : public gametest::GameFixture
{
protected:
    // A level whose every script marks itself.
    void writeLevel(bool withCache)
    {
        // The names cover the cases of the object scan. a and B differ in letter case to show the
        // sorting, the ai folders are spelled both ways and at two depths, and y.CON and
        // readme.txt must not run because of their endings.
        const std::string level = "Kv2031/Levels/Test/";
        writeData(level + "Init.con", "gameTest.mark Init\n");
        if (withCache) writeData(level + "Cache.con", "gameTest.mark Cache\n");
        writeData(level + "objects/a.con", "gameTest.mark a\n");
        writeData(level + "objects/B.con", "gameTest.mark B\n");
        writeData(level + "objects/x/ai/y.con", "gameTest.mark ai\n");
        writeData(level + "objects/AI/z.con", "gameTest.mark AI\n");
        writeData(level + "objects/x/y.CON", "gameTest.mark upper\n");
        writeData(level + "objects/readme.txt", "gameTest.mark text\n");
        writeData(level + "PreCache.con", "gameTest.mark PreCache\n");
        // The loader passes the role as the first argument, so v_arg1 turns into "host" or "join"
        // in the mark.
        writeData(level + "GameTypes/Conquest.con", "gameTest.mark gameType v_arg1\n");
        writeData(level + "StaticObjects.con", "gameTest.mark StaticObjects\n");
        writeData("Kv2031/Game/MaterialManagerSettings.con", "gameTest.mark Materials\n");
        writeData("Kv2031/Game/ScoreManagerSettings.con", "gameTest.mark Scores\n");
    }
    bool load(const std::string& role = "host")
    {
        return game->loadLevel("Kv2031/Levels/Test/", "GameTypes/Conquest.con", role);
    }
};

TEST_F(GameLevelTest, ScriptsRunInTheirOrderAndSkipAiFolders)
{
    writeLevel(false);
    ASSERT_TRUE(load());
    EXPECT_EQ(marks(),
              (Lines{"Init", "a", "B", "PreCache", "gameType host", "StaticObjects", "Materials", "Scores"}));
}

TEST_F(GameLevelTest, ThePrecacheScriptWrittenForThePlayerRunsInPlaceOfTheShippedOne)
{
    writeLevel(false);
    // Only the file in the user folder is added; the shipped PreCache.con still exists. Its mark
    // must be absent and the user's must stand in the same place of the order.
    tmp.write("user/Kv2031/Levels/Test/PreCache.con", "gameTest.mark UserPreCache\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(marks(), (Lines{"Init", "a", "B", "UserPreCache", "gameType host", "StaticObjects", "Materials",
                              "Scores"}));
}

TEST_F(GameLevelTest, TheCacheScriptReplacesTheScanWhileTheSwitchIsOn)
{
    struct Case
    {
        bool cacheFile;
        bool switchOn;
        Lines objects;
    };
    // The cache script runs only if it exists and the switch is on. In the other two rows the scan
    // of the objects folder takes its place.
    const Case cases[] = {
        {true, true, {"Cache"}},
        {false, true, {"a", "B"}},
        {true, false, {"a", "B"}},
    };
    for (const Case& c : cases)
    {
        // writeLevel only adds files, so without this the Cache.con of the first row would still
        // be there for the second.
        std::filesystem::remove_all(tmp / "data");
        writeLevel(c.cacheFile);
        setEnableConFileCache(c.switchOn);
        // The marks pile up over several loads and have to be emptied for each row.
        marks().clear();
        ASSERT_TRUE(load("join"));
        Lines expected{"Init"};
        expected.insert(expected.end(), c.objects.begin(), c.objects.end());
        expected.insert(expected.end(),
                        {"PreCache", "gameType join", "StaticObjects", "Materials", "Scores"});
        EXPECT_EQ(marks(), expected) << c.cacheFile << c.switchOn;
    }
}

TEST_F(GameLevelTest, AnAiLevelRunsItsAiScriptsToo)
{
    writeLevel(false);
    game->setIsAiLevel(true);
    ASSERT_TRUE(load());
    // The scan goes through files and folders together, sorted without regard to case: a.con,
    // AI/z.con, B.con, then x/ai/y.con. The AI scripts therefore run between the others and not
    // after them.
    EXPECT_EQ(marks(), (Lines{"Init", "a", "AI", "B", "ai", "PreCache", "gameType host", "StaticObjects",
                              "Materials", "Scores"}));
}

// A faulty line of a level's script is logged by each load of the level, the same level
// loaded again or after another one: a server restarting its map tells its faults again.
TEST_F(GameLevelTest, EachLoadOfALevelLogsItsFaultyScriptLines)
{
    writeLevel(false);
    // Overwrites a.con so that its first line runs and its second fails. The load still succeeds:
    // a faulty line in an object script does not stop the level.
    writeData("Kv2031/Levels/Test/objects/a.con", "gameTest.mark a\ngameTest.noSuchMember 1\n");
    const std::string fault = "script error in Kv2031/Levels/Test/objects/a.con line 2";
    for (int load = 0; load < 2; ++load)
    {
        // A new capture for each pass keeps the counts apart. The loop variable hides the member
        // function load, hence this->load() below.
        testsupport::LogCapture log;
        ASSERT_TRUE(this->load());
        int logged = 0;
        // Counts the messages that begin with the fault text; whatever follows the line number is
        // left open.
        for (const std::string& text : log.texts(LogLog))
            logged += text.rfind(fault, 0) == 0 ? 1 : 0;
        EXPECT_EQ(logged, 1) << "load " << load;
    }
}

// The light maps of a loaded level: the palette with the application's switch, the object
// light maps only with the menu's as well (no menu counts as off).
class RecordingMeshRendering final : public kv::IMeshRenderingService
{
public:
    void bindSubShaderBuilder() override {}
    void flushOpaque(bool) override {}
    void flushTransparent(bool) override {}
    void flushTrees(bool) override {}
    void flushNear(bool) override {}
    void reloadLightmapPalette() override {}
    // Notes the folder and one word for each switch that is on, so a call with the palette alone
    // reads "Kv2031/Levels/Test/ palette". The other methods do nothing, as only this call is
    // tested.
    void setLevelDirectory(const std::string& folder, bool palette, bool lightmaps) override
    {
        calls.push_back(folder + (palette ? " palette" : "") + (lightmaps ? " lightmaps" : ""));
    }
    void prepareTrees() override {}
    void forgetGeometryTemplates() override {}
    void advanceTrees(f32) override {}
    void createTreeBillboards() override {}
    Lines calls;
};

TEST_F(GameLevelTest, TheLevelsLightMapsLoadByTheApplicationsAndTheMenusSwitches)
{
    writeLevel(false);
    RecordingMeshRendering meshes;
    // Puts the recorder into the service slot for the length of the test. It is declared after
    // meshes and so is destroyed before it, and the slot does not outlive the object it points to.
    kv::ScopedSubsystem<kv::IMeshRenderingService, kv::NullMeshRenderingService> slot(&meshes);
    auto setup = std::make_unique<kv::Setup>();
    ASSERT_TRUE(load());
    // The first load ran with the setup's default, which is on. Switching it off takes the palette
    // away as well, and the folder is still handed over.
    setup->objectLightmaps = false;
    ASSERT_TRUE(load());
    EXPECT_EQ(meshes.calls, (Lines{"Kv2031/Levels/Test/ palette", "Kv2031/Levels/Test/"}))
        << "no menu host: the palette only; the switch off (a dedicated server): neither";
}

TEST_F(GameLevelTest, AMissingInitScriptIsReportedAndLoadingGoesOn)
{
    writeLevel(false);
    std::filesystem::remove(tmp / "data/Kv2031/Levels/Test/Init.con");
    testsupport::LogCapture log;
    // The load reports failure although it carries on, so a caller must go by the answer and not
    // by what has been loaded.
    EXPECT_FALSE(load());
    EXPECT_NE(std::find(log.texts().begin(), log.texts().end(),
                        "Level init.con file not found:Kv2031/Levels/Test/Init.con"),
              log.texts().end());
    EXPECT_EQ(marks().front(), "a") << "the rest of the level still loads";
}

TEST_F(GameLevelTest, ADamagedInitScriptIsNotRunAndTheLevelCannotBePlayed)
{
    writeLevel(false);
    // Bytes no script holds (a damaged file), before and after a line that would run.
    writeData("Kv2031/Levels/Test/Init.con",
              std::string("gameTest.mark Init\n\x01\x9f\x00\x02garbage\n", 27));
    testsupport::LogCapture log;
    EXPECT_FALSE(load());
    // The first line takes 19 bytes with its line end, so the offset 19, counted from zero, is the
    // first damaged byte, and its value is 1.
    EXPECT_TRUE(log.contains("The level Kv2031/Levels/Test/ cannot be loaded: Not a script file: "
                             "Kv2031/Levels/Test/Init.con holds the byte 1 at 19!"))
        << (log.texts().empty() ? std::string() : log.texts().back());
    // The first line of Init.con is valid, yet its mark is absent: the file is checked as a whole
    // before any line runs. The scripts after it still run, as with an absent Init.con.
    EXPECT_EQ(marks().front(), "a") << "Init.con ran";
}

TEST_F(GameLevelTest, LevelFoldersThatLeaveTheDataRootAreRefused)
{
    writeLevel(false);
    // Covers climbing out, an absolute path, a drive letter and ".." in the middle. The last path
    // would end up inside the data root as x/, and is refused all the same because of its "..".
    for (const char* folder : {"../Kv2031/Levels/Test/", "/etc/", "C:/Levels/", "Kv2031/Levels/../../x/"})
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(game->loadLevel(folder, "GameTypes/Conquest.con", "host")) << folder;
        EXPECT_FALSE(log.texts().empty());
    }
    // The game type script is held to the same rule. The folder is valid here, and still no mark
    // is left, so both paths are checked before Init.con runs.
    EXPECT_FALSE(game->loadLevel("Kv2031/Levels/Test/", "../../../evil.con", "host"));
    EXPECT_TRUE(marks().empty());
}

TEST(LevelNames, OnlyPlainFolderNamesBecomeLevelFolders)
{
    EXPECT_EQ(levelFolderForName("Sample"), "Kv2031/Levels/Sample/");
    EXPECT_EQ(levelFolderForName("Kv2031/Levels/Sample/"), "Kv2031/Levels/Sample/")
        << "the folder path itself";
    testsupport::LogCapture log;
    // Two forms are accepted: a plain name, or the full folder with its closing slash around
    // exactly one name. "Kv2031/Levels/Sample" is neither, because it has slashes but does not end
    // in one. The others are empty, hold separators, a colon or a line break, or nest deeper.
    for (const char* name :
         {"", ".", "..", "a/b", "a\\b", "C:x", "x\ny", "Kv2031/Levels/", "Kv2031/Levels//",
          "Kv2031/Levels/../", "Kv2031/Levels/a/b/", "Kv2031/Levels/Sample", "Other/Sample/"})
        EXPECT_EQ(levelFolderForName(name), "") << name;
}

// An object that records its updates.
class Ticking final : public vesk::tyr3::world::PlayerObject
{
public:
    // The flag marks the object as one that wants update calls. No template is needed for that.
    Ticking() : PlayerObject(nullptr) { setFlags(vesk::tyr3::world::ObjectFlags::HasUpdate, 0); }
    void update(float dt, u32) override { steps.push_back(dt); }
    std::vector<float> steps;
};

using GameWorldTest = gametest::GameFixture;

TEST_F(GameWorldTest, TheWorldStepUpdatesTheObjects)
{
    // The object is handed to nobody, yet the world step finds it: constructing it is enough to be
    // listed.
    auto* o = new Ticking;
    updateWorldPhysics(0.05f);
    updateWorldPhysics(0.025f);
    EXPECT_EQ(o->steps, (std::vector<float>{0.05f, 0.025f}));
}

TEST_F(GameWorldTest, ObjectsArePlacedAndTurnedButLeftOutOfTheLevelsSaves)
{
    IObjectTemplate* box = templates().createTemplateByTypeName("TestBox", "box");
    ASSERT_NE(box, nullptr);
    // The first angle, in degrees, turns about the vertical axis: the up row stays as it was and
    // the forward row swings onto the x axis. Row 3 of the matrix holds the position.
    IObject* o = game->createObjectAt(box, Pos3(10.0f, 2.0f, 5.0f), Vec3(90.0f, 0.0f, 0.0f));
    ASSERT_NE(o, nullptr);
    const Mat4& m = *o->getAbsoluteMatrix();
    EXPECT_NEAR(m.rows[3].x, 10.0f, 1e-5f);
    EXPECT_NEAR(m.rows[3].y, 2.0f, 1e-5f);
    EXPECT_NEAR(m.rows[3].z, 5.0f, 1e-5f);
    EXPECT_NEAR(m.rows[1].y, 1.0f, 1e-5f) << "up stays up";
    // Taking the absolute value leaves open to which side the quarter turn goes.
    EXPECT_NEAR(std::fabs(m.rows[2].x), 1.0f, 1e-5f) << "forward turned a quarter";
    EXPECT_FALSE(o->flags & vesk::tyr3::world::ObjectFlags::IsSaveable)
        << "the game's objects are not the level's";
    // The template was created as "box", so names are found without regard to case. An unknown
    // name or a null template creates nothing and is answered with false or null.
    EXPECT_TRUE(game->spawnObjectAt("BOX", Pos3(1.0f, 0.0f, 1.0f), Vec3()));
    EXPECT_FALSE(game->spawnObjectAt("nothing", Pos3(), Vec3()));
    EXPECT_EQ(game->createObjectAt(nullptr, Pos3(), Vec3()), nullptr);
}

TEST_F(GameWorldTest, OrientedObjectsTakeTheUpDirection)
{
    IObjectTemplate* box = templates().createTemplateByTypeName("TestBox", "box");
    struct Case
    {
        Vec3 up;
        Vec3 right, upRow, forward;
    };
    // The up direction is scaled to length 1, so (0, 2, 0) gives (0, 1, 0). Forward stays +z and
    // right is up x forward: (1, 0, 0) x (0, 0, 1) = (0, -1, 0). A zero up cannot be scaled and
    // leaves a zero row, while right and forward keep their axes.
    const Case cases[] = {
        {Vec3(0.0f, 0.0f, 0.0f), Vec3(1, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 1)},
        {Vec3(0.0f, 2.0f, 0.0f), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
        {Vec3(1.0f, 0.0f, 0.0f), Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        IObject* o = game->createOrientedObject(Pos3(3.0f, 4.0f, 5.0f), box, c.up);
        ASSERT_NE(o, nullptr);
        const Mat4& m = *o->getAbsoluteMatrix();
        for (int row = 0; row < 3; ++row)
        {
            const Vec3 want = row == 0 ? c.right : row == 1 ? c.upRow : c.forward;
            EXPECT_NEAR(m.rows[row].x, want.x, 1e-5f) << row;
            EXPECT_NEAR(m.rows[row].y, want.y, 1e-5f) << row;
            EXPECT_NEAR(m.rows[row].z, want.z, 1e-5f) << row;
        }
        EXPECT_NEAR(m.rows[3].y, 4.0f, 1e-5f);
    }
    EXPECT_EQ(game->createOrientedObject(Pos3(), nullptr, Vec3(0, 1, 0)), nullptr);
}

TEST_F(GameWorldTest, AnImpactEffectHandsItsIntensityAndSpeedToTheBundlesSound)
{
    // The effect classes join the game's here, once.
    static const bool effects = (classRegistry().registerModule(vesk::tyr3::world::effectsModule()),
                                 vesk::tyr3::world::effectsModule()->init());
    // The comma expression registers the module and keeps only what init() answered. Being static,
    // it runs once in the process however often the test is repeated.
    ASSERT_TRUE(effects);
    IObjectTemplate* effect = templates().createTemplateByTypeName("EffectBundle", "impact");
    ASSERT_NE(effect, nullptr);
    auto* bundle = dynamic_cast<vesk::tyr3::world::EffectBundle*>(
        kv::game::orientPlayerObject(Pos3(1.0f, 2.0f, 3.0f), effect, Vec3(0, 1, 0), 0.4f, 12.5f));
    ASSERT_NE(bundle, nullptr);
    // Slot 0 holds the intensity and slot 1 the speed, in the order of the arguments.
    EXPECT_FLOAT_EQ(bundle->getSoundValue(0), 0.4f);
    EXPECT_FLOAT_EQ(bundle->getSoundValue(1), 12.5f);
    // Anything else is placed as it is.
    IObjectTemplate* box = templates().createTemplateByTypeName("TestBox", "box");
    // A plain box has no sound to receive the two numbers; it must still be created.
    EXPECT_NE(kv::game::orientPlayerObject(Pos3(), box, Vec3(0, 1, 0), 1.0f, 2.0f), nullptr);
}

TEST_F(GameWorldTest, SettingsAreStoredAndAnswered)
{
    game->setGamePlayMode(GPM_TDM);
    EXPECT_EQ(game->getGamePlayMode(), GPM_TDM);
    game->setIsAiLevel(true);
    EXPECT_TRUE(game->isAiLevel());
    game->setRandomNames(false);
    EXPECT_FALSE(game->getRandomNames());
    game->setRandomNames(true);
    EXPECT_TRUE(game->getRandomNames());
    // Read a second time to show that the AI and name switches have not disturbed the mode.
    EXPECT_EQ(game->getGamePlayMode(), GPM_TDM);

    // The first skin of a team stays and a later one is ignored. The same goes for the kits below,
    // whose key is 2 * 256 + 3 = 515.
    game->setTeamSkin(1, "x");
    game->setTeamSkin(1, "y");
    EXPECT_EQ(game->getTeamSkin(1), "x");
    EXPECT_EQ(game->getTeamSkin(3), "");
    // The teams are 1 and 2; numbers on either side and a negative one answer 0.
    for (i32 team : {0, 3, -1})
        EXPECT_EQ(game->getTeamStartTickets(team), 0);
    game->setKit(2, 3, "medic");
    game->setKit(2, 3, "other");
    EXPECT_EQ(game->getKitTemplates().at(2 * 256 + 3), "medic");
    game->setActiveCombatArea(1, 2, 3, 4);
    EXPECT_TRUE(game->getUseActiveCombatArea());
    f32 a, b, c, d;
    game->getActiveCombatArea(a, b, c, d);
    EXPECT_EQ(std::vector<f32>({a, b, c, d}), std::vector<f32>({1, 2, 3, 4}));
    game->addFirstNameOnTeam(1, "Ann");
    // There is no team 3, so this name is dropped. The check of team 2 further down shows that it
    // did not land there either.
    game->addFirstNameOnTeam(3, "Nobody");
    game->addSecondNameOnTeam(2, "Smith");
    EXPECT_EQ(game->getFirstNames(1), Lines{"Ann"});
    EXPECT_EQ(game->getSecondNames(2), Lines{"Smith"});
    EXPECT_TRUE(game->getFirstNames(2).empty());
}

TEST_F(GameWorldTest, RemoteAdminPasswordsOfAtMostEightCharacters)
{
    // Nothing is accepted while remote admin is off, not even an empty password.
    EXPECT_FALSE(game->checkRemoteAdminPassword(""));
    // Eight characters are the longest allowed. The wrong ones that follow differ by one character
    // each: one too few, one too many, and a different last one, so a comparison of the beginning
    // alone would fail here.
    EXPECT_TRUE(game->enableRemoteAdmin("12345678"));
    EXPECT_TRUE(game->checkRemoteAdminPassword("12345678"));
    for (const char* wrong : {"1234567", "123456789", "12345679", ""})
        EXPECT_FALSE(game->checkRemoteAdminPassword(wrong)) << wrong;
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(game->enableRemoteAdmin("123456789"));
        // Said, so that a server operator knows remote admin stays off; the secret is not logged.
        EXPECT_TRUE(log.contains("Remote admin not switched on: its password is longer than 8 characters"));
        EXPECT_FALSE(log.contains("123456789"));
    }
    EXPECT_TRUE(game->checkRemoteAdminPassword("12345678")) << "a refused password keeps the old state";
    game->disableRemoteAdmin();
    EXPECT_FALSE(game->isRemoteAdminEnabled());
    EXPECT_FALSE(game->checkRemoteAdminPassword("12345678"));
    // An empty password counts as one that was set. It is accepted now, unlike at the start of the
    // test, because remote admin is on.
    EXPECT_TRUE(game->enableRemoteAdmin(""));
    EXPECT_TRUE(game->checkRemoteAdminPassword("")) << "the old password is gone";
}

TEST_F(GameWorldTest, ProjectilesAreListedOnce)
{
    auto* p = makeObject("shell");
    auto* q = makeObject("other");
    game->addProjectile(p);
    game->addProjectile(q);
    game->addProjectile(p);
    // Adding p, q and p again leaves two entries. The comparison includes the order, so q has to
    // come before p.
    EXPECT_EQ(game->getProjectiles(), (std::list<IObject*>{q, p}));
    // Removing an object that was not listed changes nothing.
    game->removeProjectile(makeObject("never"));
    EXPECT_EQ(game->getProjectiles().size(), 2u);
    game->removeProjectile(q);
    EXPECT_EQ(game->getProjectiles(), (std::list<IObject*>{p}));
}

TEST_F(GameWorldTest, PlayerInputIsQueuedOnlyForRegisteredPlayers)
{
    std::list<io::PlayerInputSnapshot> queue;
    // The game keeps only a pointer under the player's id; the list itself belongs to the caller
    // and must live as long as input may arrive.
    game->getPlayerInputQueues()[4] = &queue;
    io::PlayerInputSnapshot s;
    s.values[0] = 0.5f;
    game->addPlayerInput(4, s);
    // No queue is registered for id 5, so this input is dropped and does not end up in the queue
    // of player 4.
    game->addPlayerInput(5, s);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front().values[0], 0.5f);
}

TEST_F(GameWorldTest, PlayersAreListedAndLetGoOfTheirVehicles)
{
    IPlayer* a = players().createPlayer(KVPlayer::ClassId, "Alpha", -1);
    IPlayer* b = players().createPlayer(KVPlayer::ClassId, "Bravo", -1);
    ASSERT_TRUE(a && b);
    b->setRemote(true);
    b->setBot(true);
    // The ids asked for as -1 were given out as 0 and 1. The text is compared exactly, with the
    // blank at the end of each line and the two blanks before "is ai".
    EXPECT_EQ(game->listPlayers(), "id:0 Alpha is local \nid:1 Bravo is remote  is ai \n");
    EXPECT_EQ(game->getPlayer(1), b);
    EXPECT_EQ(game->getPlayer(9), nullptr);
    EXPECT_TRUE(game->setSpawnTemplateName(0, "WestSoldier"));
    EXPECT_EQ(KVPlayer::from(a)->getSoldierTemplateName(), "WestSoldier");
    EXPECT_FALSE(game->setSpawnTemplateName(9, "x"));
    game->setPlayerSpawnGroup(a, 5);
    EXPECT_EQ(KVPlayer::from(a)->getSpawnGroup(), 5);
    testsupport::LogCapture log;
    EXPECT_TRUE(game->killPlayerById(0));
    EXPECT_FALSE(game->killPlayerById(9));
    // One message for two calls: the unknown id 9 is turned away before anything is logged.
    EXPECT_EQ(log.texts(), Lines{"old giveDamage"});
    EXPECT_TRUE(game->detachAllPlayers());
}

TEST_F(GameWorldTest, RetiredOperationsLogAndAnswerTheirNeutralValue)
{
    testsupport::LogCapture log;
    // The qualified name calls Game's own init, whatever class the fixture's game has.
    EXPECT_FALSE(game->Game::init());
    EXPECT_EQ(game->createPlayer("x", 0, nullptr, Vec3(), false), -1);
    game->update(1, 0.1f);
    EXPECT_FALSE(game->destroyObjects(nullptr));
    // The one neutral answer here that means success; the other calls answer false or -1.
    EXPECT_TRUE(game->simulateFrame(0.1f));
    EXPECT_FALSE(game->spawnPlayer(nullptr));
    // The whole log is compared, so each call must write exactly one message, in the order of the
    // calls and with this very spelling.
    EXPECT_EQ(log.texts(),
              (Lines{"Is not in use any more!",
                     "createPlayer in Game are not in use any more, use client or Server version!",
                     "Game::update should NOT be called!", "game::destroyObjects Should never get here ",
                     "simulateFram in Game are not in use any more, use client or Server version!",
                     "spawnPlayer in Game are not in use any more, use client or Server version!"}));
}

TEST(CurrentGame, ANewGameReplacesAndReleasesTheOld)
{
    // This test uses no fixture and expects no game at its start, so the tests before it must have
    // released theirs.
    EXPECT_EQ(currentGameObject(), nullptr);
    // No class is registered under this number. The failure must leave the current game as it was,
    // here none.
    EXPECT_EQ(createGameInstance(424242), nullptr) << "an unknown class";
    EXPECT_EQ(currentGameObject(), nullptr);
}
} // namespace

namespace
{
using ShellLinkTest = gametest::GameFixture;

TEST_F(ShellLinkTest, TheShellDrivesTheCurrentGameAndItsStopReleasesIt)
{
    // The shell's service and the fixture's game stand for the same game: what is set through one
    // is read through the other, in both directions.
    kv::IGameService* shell = kv::currentGame();
    ASSERT_NE(shell, nullptr);
    shell->setState(GameState::Playing);
    EXPECT_EQ(game->getGameState(), GameState::Playing);
    EXPECT_FALSE(shell->isServer());
    game->setIsAiLevel(true);
    EXPECT_TRUE(shell->isAiLevel());
    std::list<io::PlayerInputSnapshot> queue;
    game->getPlayerInputQueues()[2] = &queue;
    shell->setPlayerInput(2, io::PlayerInputSnapshot{});
    EXPECT_EQ(queue.size(), 1u);
    players().createPlayer(KVPlayer::ClassId, "Alpha", -1);
    EXPECT_EQ(shell->getPlayerCount(), 1u);
    EXPECT_TRUE(shell->endGame());
    EXPECT_TRUE(shell->afterEndGame());
    // Comes last, after endGame and afterEndGame, because clearing the shell's pointer also
    // releases the instance. Neither shell nor game may be used afterwards.
    kv::setCurrentGame(nullptr);
    EXPECT_EQ(currentGameObject(), nullptr) << "the shell's stop ends the game";
}

TEST_F(ShellLinkTest, ThePlayerViewsSeeThePlayersOfTheGame)
{
    kv::IGameService* shell = kv::currentGame();
    ASSERT_NE(shell, nullptr);
    // With no players the service answers null and not an empty view, so callers have to check.
    EXPECT_EQ(shell->getPlayer(0), nullptr);
    EXPECT_EQ(shell->getLocalPlayer(), nullptr);
    // The ids 3 and 5 are asked for and kept, unlike -1, which lets the manager choose. The gap at
    // 4 is used below as an id without a player.
    KVPlayer* a = KVPlayer::from(players().createPlayer(KVPlayer::ClassId, "Alpha", 3));
    KVPlayer* b = KVPlayer::from(players().createPlayer(KVPlayer::ClassId, "Bravo", 5));
    ASSERT_TRUE(a && b);
    vesk::tyr3::RefPtr<worldtest::TestRenderView> view(new worldtest::TestRenderView);
    a->setRenderView(view.get());
    a->setAlive(true);
    // Bravo is the local player but gets neither a view nor life, so his answers show that the two
    // views are not mixed up.
    players().setLocalPlayer(b);

    kv::IPlayer* seen = shell->getPlayer(3);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->getRenderView(), view.get());
    EXPECT_TRUE(seen->isAlive());
    EXPECT_EQ(seen->getControlObject(), nullptr);
    Mat4 camera;
    EXPECT_FALSE(seen->getCameraMatrix(0.0f, camera)) << "no camera yet";
    EXPECT_EQ(shell->getPlayer(4), nullptr);
    kv::IPlayer* local = shell->getLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->getRenderView(), nullptr);
    EXPECT_FALSE(local->isAlive());

    // A player that left is not seen any more, even by an earlier look-up's id.
    players().removePlayer(a);
    // Gives up the test's own reference, so a must not be used from here on.
    a->release();
    EXPECT_EQ(shell->getPlayer(3), nullptr);
}

// The mouse-look filter acts for the mouse-look control kind: an aircraft's driver.
TEST_F(ShellLinkTest, AnAircraftIsTheMouseLookControlKind)
{
    // The registry outlives a single test, so the module is registered only if its class is not
    // known yet; known merely receives the name. init() runs either way.
    if (std::string known; !classRegistry().getClassName(ClassIds::PlayerControlObject, known))
        classRegistry().registerModule(kvClassModule());
    kvClassModule()->init();
    kv::IGameService* shell = kv::currentGame();
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(players().createPlayer(KVPlayer::ClassId, "Pilot", 7), nullptr);
    ASSERT_NE(shell->getPlayer(7), nullptr);
    EXPECT_EQ(shell->getPlayer(7)->getControlKind(), -1) << "on foot";
    EXPECT_EQ(controlKindOf(nullptr), -1);

    struct Case
    {
        const char* setup;
        int kind;
    };
    // An aircraft gives the mouse-look kind, a vehicle without that category gives 0, and an
    // object that nobody can control gives -1, the same as on foot.
    for (const Case& c : {Case{"ObjectTemplate.create PlayerControlObject jet\nObjectTemplate.setVehicleCategory VCAir\n"
                               "Object.create jet",
                               kv::ControlKindMouseLook},
                          Case{"ObjectTemplate.create PlayerControlObject jeep\nObject.create jeep", 0},
                          Case{"ObjectTemplate.create SimpleObject crate\nObject.create crate", -1}})
    {
        lines(c.setup);
        // Object.create makes the new object the active one, which is how the test gets hold of
        // it.
        world::IObject* vehicle = manager().getActiveObject();
        ASSERT_NE(vehicle, nullptr) << c.setup;
        EXPECT_EQ(controlKindOf(vehicle), c.kind) << c.setup;
    }
}

// The statistics page's block of a controlled vehicle: its engine is found below it (a
// child's child too), its physics node and its place are read.
TEST_F(ShellLinkTest, AControlledVehicleIsDescribedWithTheEngineBelowIt)
{
    if (std::string known; !classRegistry().getClassName(ClassIds::PlayerControlObject, known))
        classRegistry().registerModule(kvClassModule());
    kvClassModule()->init();
    // The physics makes the nodes; the vehicle physics names the Engine template type.
    if (std::string known; !classRegistry().getClassName(world::VehicleClassId::Engine, known))
    {
        // The Engine class stands for both physics modules here: if it is unknown, both are
        // registered.
        classRegistry().registerModule(world::physics::physicsModule());
        classRegistry().registerModule(world::vehiclePhysicsModule());
    }
    world::physics::physicsModule()->init();
    world::vehiclePhysicsModule()->init();
    // Each addTemplate goes to the template created just before it, so the truck holds the hull
    // and the hull holds the motor. The engine lies two levels down, and a search of the direct
    // children alone would not find it.
    lines("ObjectTemplate.create Engine motor\n"
          "ObjectTemplate.create Bundle hull\nObjectTemplate.addTemplate motor\n"
          "ObjectTemplate.create PlayerControlObject truck\nObjectTemplate.hasMobilePhysics 1\n"
          "ObjectTemplate.addTemplate hull\n"
          "Object.create truck\nObject.absolutePosition 10/20/30");
    world::IObject* truck = manager().getActiveObject();
    ASSERT_NE(truck, nullptr);
    world::IObject* engine = findEngineObject(truck);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getTemplate()->getName(), "motor");
    EXPECT_EQ(findEngineObject(nullptr), nullptr);

    kv::GameStatistics figures;
    describeControlledObject(truck, figures);
    EXPECT_TRUE(figures.hasControlledObject);
    EXPECT_EQ(figures.position, vesk::tyr3::Vec3(10, 20, 30));
    EXPECT_TRUE(figures.hasEngine);
    EXPECT_EQ(figures.gear, 1) << "an engine starts in first gear";
    EXPECT_FLOAT_EQ(figures.revolutions, 0.0f);
    // The node comes from hasMobilePhysics, which the truck's template switches on.
    EXPECT_TRUE(figures.hasNode);
    EXPECT_FALSE(figures.disabled);

    // The crate is described as an object without an engine, whereas null leaves even
    // hasControlledObject false. Each call gets a new structure, so that no figure of the truck is
    // carried over.
    lines("ObjectTemplate.create SimpleObject crate\nObject.create crate");
    kv::GameStatistics crate;
    describeControlledObject(manager().getActiveObject(), crate);
    EXPECT_TRUE(crate.hasControlledObject);
    EXPECT_FALSE(crate.hasEngine);
    kv::GameStatistics none;
    describeControlledObject(nullptr, none);
    EXPECT_FALSE(none.hasControlledObject);
}

TEST_F(ShellLinkTest, ReleasingTheGameTakesItFromTheShell)
{
    // The opposite direction to the shell's own stop: releasing the game also clears the shell's
    // pointer, which would otherwise point to a released object.
    releaseGameInstance();
    EXPECT_EQ(kv::currentGame(), nullptr);
}
} // namespace
