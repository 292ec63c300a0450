// The `game` debugging members that act on the local players' soldiers: found as the
// player's control object or inside the vehicle it controls.
#include "SoldierTestSupport.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"
#include "console/ConsoleRegistry.h"
#include "game/Game.h"
#include "game/GameModule.h"
#include "game/items/ItemInterfaces.h"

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
