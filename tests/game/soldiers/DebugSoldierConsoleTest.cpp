// The `game` debugging members that act on the local players' soldiers: found as the
// player's control object or inside the vehicle it controls.
#include "SoldierTestSupport.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"
#include "console/ConsoleRegistry.h"
#include "game/Game.h"
#include "game/GameModule.h"
#include "game/items/ItemInterfaces.h"

#include <algorithm>
#include <map>

using namespace vesk::tyr3;
using namespace soldiertest;

namespace
{
// A game whose players the test hands it.
class PlayersGame final : public RefCounted<kv::game::Game>
{
public:
    static constexpr u32 ClassId = 99186;
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == kv::game::IGame::IID ? static_cast<kv::game::IGame*>(this)
                                                                : nullptr;
    }
    IPlayer* getPlayer(i32 id) override { return players.contains(id) ? players[id] : nullptr; }
    void reportDamage(const Pos3&, const kv::game::DamageReport&) override {}
    std::string getGameLevelPath() override { return {}; }
    bool changePlayerName(const std::string&) override { return false; }
    void setPlayerTeam(IPlayer*, i32) override {}

    std::map<i32, IPlayer*> players;
};

KV_MODULE_CLASS_LIST(playersGameClasses)
IBase* createPlayersGame(u32 iid, IBase* outer)
{
    if (outer) return nullptr;
    auto* g = new PlayersGame;
    IBase* answer = g->queryInterface(iid);
    if (!answer) g->release();
    return answer;
}
const ClassLink playersGameLink(playersGameClasses(), PlayersGame::ClassId, "test.kv.PlayersGame",
                                &createPlayersGame);

class DebugSoldierConsoleTest : public KVSoldierTest
{
protected:
    void SetUp() override
    {
        KVSoldierTest::SetUp();
        static const bool registered = []
        {
            classRegistry().registerModule(new StandardClassModule(playersGameClasses()));
            if (!io::consoleRegistry().findMethod("game", "debugShowFullSoldier"))
                io::consoleRegistry().registerMethods(kv::game::gameConsoleMethods());
            return true;
        }();
        (void)registered;
        lines({"ObjectTemplate.create Item pistol", "ObjectTemplate.create SimpleObject jeep"});
        queryInterfaceAs<world::IItemTemplate>(findTemplate("pistol"))->setItemIndex(3);
    }
    void TearDown() override
    {
        kv::game::releaseGameInstance();
        KVSoldierTest::TearDown();
    }
    PlayersGame* startGame()
    {
        return static_cast<PlayersGame*>(kv::game::createGameInstance(PlayersGame::ClassId));
    }
    // A local player of the game controlling the object.
    TestPlayer* localPlayer(PlayersGame* game, i32 id, world::IObject* control)
    {
        TestPlayer* p = player(false);
        if (control) p->setVehicle(control, -1);
        game->players[id] = p;
        setup.localPlayers.push_back(u32(id));
        return p;
    }

    kv::Setup setup;
};

TEST_F(DebugSoldierConsoleTest, WithoutGameOrLocalPlayerNothingHappens)
{
    KVSoldier* soldier = spawn();
    soldier->setPlayer(player(false));
    soldier->setFirstPerson(true);
    ASSERT_TRUE(soldier->isFirstPerson());
    lines({"game.debugShowFullSoldier 1", "game.debugAddWeaponToSoldier pistol"});
    EXPECT_TRUE(soldier->isFirstPerson());
    startGame();
    lines({"game.debugShowFullSoldier 1", "game.debugAddWeaponToSoldier pistol"});
    EXPECT_TRUE(soldier->isFirstPerson());
    EXPECT_TRUE(soldier->getWeapons().empty());
}

TEST_F(DebugSoldierConsoleTest, ShowFullSoldierSwitchesTheFirstPersonBody)
{
    PlayersGame* game = startGame();
    KVSoldier* soldier = spawn();
    soldier->setPlayer(localPlayer(game, 1, soldier));
    soldier->setFirstPerson(true);
    ASSERT_TRUE(soldier->isFirstPerson());
    lines({"game.debugShowFullSoldier 1"});
    EXPECT_FALSE(soldier->isFirstPerson());
    lines({"game.debugShowFullSoldier 0"});
    EXPECT_TRUE(soldier->isFirstPerson());
}

TEST_F(DebugSoldierConsoleTest, AddWeaponArmsTheLocalSoldierOnly)
{
    PlayersGame* game = startGame();
    KVSoldier* local = spawn();
    KVSoldier* other = spawn(5.0f, 5.0f);
    localPlayer(game, 1, local);
    game->players[2] = player(false);
    game->players[2]->setVehicle(other, -1);
    lines({"game.debugAddWeaponToSoldier pistol"});
    ASSERT_EQ(local->getWeapons().size(), 1u);
    EXPECT_EQ(local->getItemSlots()[3], i32(local->getWeapons().front()->getObjectId()));
    EXPECT_TRUE(other->getWeapons().empty());
    lines({"game.debugAddWeaponToSoldier noSuchTemplate"});
    EXPECT_EQ(local->getWeapons().size(), 1u);
}

TEST_F(DebugSoldierConsoleTest, SoldierInAVehicleIsFoundInItsTree)
{
    PlayersGame* game = startGame();
    world::IObject* jeep = makeObject(findTemplate("jeep"));
    ASSERT_NE(jeep, nullptr);
    world::IObject* seat = makeObject(findTemplate("jeep"));
    KVSoldier* driver = spawn();
    jeep->addChild(seat);
    seat->addChild(driver);
    driver->setPlayer(localPlayer(game, 1, jeep));
    // A player whose vehicle holds no soldier is passed over.
    localPlayer(game, 2, makeObject(findTemplate("jeep")));
    localPlayer(game, 3, nullptr);
    driver->setFirstPerson(true);
    ASSERT_TRUE(driver->isFirstPerson());
    lines({"game.debugShowFullSoldier 1"});
    EXPECT_FALSE(driver->isFirstPerson());
}
} // namespace

namespace
{
class RecordingNameTags final : public kv::NameTagRenderer
{
public:
    void update(f32) override {}
    void draw(kv::IFont*, vesk::tyr3::rend::IRenderView*) override {}
    void setTagDistances(f32, f32) override {}
    f32 getTagDistance() override { return 0.0f; }
    f32 getScopeDistance() override { return 0.0f; }
    void setShowAllVehicleNameTags(bool on) override { showAll.push_back(on); }
    std::vector<bool> showAll;
};

TEST_F(DebugSoldierConsoleTest, ShowAllVehicleNameTagsReachesTheNameTagRenderer)
{
    lines({"game.debugShowAllVehicleNameTags 1"}); // without a name tag renderer: nothing
    RecordingNameTags tags;
    setup.nameTags = &tags;
    lines({"game.debugShowAllVehicleNameTags 1", "game.debugShowAllVehicleNameTags 0"});
    setup.nameTags = nullptr;
    EXPECT_EQ(tags.showAll, (std::vector<bool>{true, false}));
}
} // namespace

namespace
{
TEST_F(DebugSoldierConsoleTest, SpeakReachesTheSoldierOfPlayer255)
{
    PlayersGame* game = startGame();
    world::IObject* jeep = makeObject(findTemplate("jeep"));
    KVSoldier* driver = spawn();
    KVSoldier* other = spawn(5.0f, 5.0f);
    jeep->addChild(driver);
    localPlayer(game, 255, jeep);
    localPlayer(game, 1, other);
    // The fixture's state machine has no hand signs: the soldier reached says so.
    auto reached = [](const testsupport::LogCapture& log)
    {
        const std::vector<std::string> errors = log.texts(LogError);
        return std::count(errors.begin(), errors.end(), "handsign not found");
    };
    {
        testsupport::LogCapture log;
        lines({"Debug.speak 9 hello tone"});
        EXPECT_EQ(reached(log), 1);
    }
    EXPECT_TRUE(other->getSpeechSymbols().empty());
    {
        // Without local players nothing is said.
        setup.localPlayers.clear();
        testsupport::LogCapture log;
        lines({"Debug.speak 1 hi tone"});
        EXPECT_EQ(reached(log), 0);
    }
}

TEST_F(DebugSoldierConsoleTest, FreeCameraEnterNeedsAGameAndPrivilegedMembersRefuseOrdinaryRights)
{
    io::Console console;
    auto run = [&](const std::string& text, u32 access)
    {
        std::string result;
        console.executeLine(text, result, access);
        return result;
    };
    EXPECT_EQ(run("Debug.setDebugFreeCameraEnter 1", io::ConsoleAccess::Total), "Unknown object or method!")
        << "not active without a game";
    PlayersGame* game = startGame();
    struct Case
    {
        const char* line;
        u32 access;
        bool refused;
    };
    for (const Case& c : {Case{"Debug.animationTweakingEnabled 1", io::ConsoleAccess::EndUser, true},
                          Case{"Debug.speak 2 hello tone", io::ConsoleAccess::EndUser, true},
                          Case{"Debug.setDebugFreeCameraEnter 1", io::ConsoleAccess::EndUser, true},
                          Case{"Debug.setDebugFreeCameraEnter 1", io::ConsoleAccess::Total, false},
                          Case{"Debug.animationTweakingEnabled 0", io::ConsoleAccess::Total, false}})
    {
        const std::string result = run(c.line, c.access);
        EXPECT_EQ(result == "Unauthorised method!", c.refused) << c.line << ": " << result;
    }
    EXPECT_TRUE(game->getDebugFreeCameraEnter());
    run("Debug.setDebugFreeCameraEnter 0", io::ConsoleAccess::Total);
    EXPECT_FALSE(game->getDebugFreeCameraEnter());
}
} // namespace
