// The artillery requests of a running game: the HUD's records of the game's projectile list,
// the own call announced when a projectile of the local player joins the list, and the
// program's game link aiming through the current game.
#include "HudFixtures.h"
#include "HudRadioFixture.h"

#include "foundation/ClassRegistry.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/KVClassModule.h"
#include "game/weapons/KVProjectile.h"
#include "game/weapons/WeaponGame.h"
#include "ui/hud/GameHudWorld.h"

#include <algorithm>

namespace
{
using namespace hudtest;
using kv::game::KVPlayer;
using kv::game::KVProjectile;

// A clock that the tests set by hand. It installs itself as the global player hooks on
// construction and clears them on destruction, so two of them must not live at once.
class TestClock final : public kv::game::IPlayerHooks
{
public:
    TestClock() { kv::game::setPlayerHooks(this); }
    ~TestClock() override { kv::game::setPlayerHooks(nullptr); }
    void localTeamChanged() override {}
    vesk::tyr3::f64 gameClock() override { return now; }
    // In seconds. It does not advance by itself, so the times left can be computed exactly.
    vesk::tyr3::f64 now = 0.0;
};

class ArtilleryGame : public radiotest::RadioFixture
{
protected:
    ArtilleryGame()
    {
        std::string known;
        // The class registry outlives a single test, so the module is registered the first time
        // and skipped when the projectile class is already known.
        if (!vesk::tyr3::classRegistry().getClassName(kv::game::ClassIds::Projectile, known))
            vesk::tyr3::classRegistry().registerModule(kv::game::kvClassModule());
        kv::game::kvClassModule()->init();
        // Gives flares a life of 30 s, the number behind the times checked below.
        lines("ObjectTemplate.create Projectile flare\nObjectTemplate.timeToLive CRD_NONE/30/0/0");
        local = addPlayer("Local", 1);
        other = addPlayer("Other", 2);
        // Both players exist by now, and the local one is on team 1. Whether a request counts as
        // the own call depends on this setting.
        players().setLocalPlayer(local);
    }
    // A launched request of the owner at x, not yet listed.
    KVProjectile* flare(KVPlayer* owner, f32 x)
    {
        lines("Object.create flare");
        // Object.create makes the new object the active one, which is picked up here. The result
        // is null if it is no projectile.
        KVProjectile* p = KVProjectile::from(manager().getActiveObject());
        if (!p) return nullptr;
        p->setAbsolutePosition(vesk::tyr3::Vec3(x, 2.0f, 7.0f));
        p->launch();
        // Owner and team must be in place before the projectile is added to the game, because
        // joining the list is what triggers the announcement.
        p->ownerPlayerId = owner->getPlayerId();
        p->ownerTeam = owner->getTeam();
        return p;
    }
    TestClock clock;
    KVPlayer* local = nullptr;
    KVPlayer* other = nullptr;
};

TEST_F(ArtilleryGame, TheHudReadsTheGamesProjectileListInOrder)
{
    kv::ui::hud::IHudWorld* world = kv::ui::hud::gameHudWorld();
    ASSERT_NE(world, nullptr);
    // The HUD's records change on refresh(), so it is called again after each change to the clock
    // or the list.
    world->refresh();
    EXPECT_TRUE(world->artilleryRequests().empty()) << "no request yet";

    KVProjectile* enemy = flare(other, 40.0f);
    // The second flare starts 10 s after the first. At 12.5 the first has 30 - 12.5 = 17.5 s left
    // and the second 30 - 2.5 = 27.5 s.
    clock.now = 10.0;
    KVProjectile* own = flare(local, -3.0f);
    ASSERT_TRUE(enemy && own);
    game->addProjectile(enemy);
    game->addProjectile(own);
    clock.now = 12.5;
    world->refresh();
    const auto list = world->artilleryRequests();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, i32(enemy->getObjectId()));
    EXPECT_EQ(list[0].callerId, other->getPlayerId());
    EXPECT_EQ(list[0].team, 2);
    EXPECT_FLOAT_EQ(list[0].timeLeft, 17.5f);
    EXPECT_FLOAT_EQ(list[0].place.x, 40.0f);
    EXPECT_FLOAT_EQ(list[0].place.z, 7.0f);
    EXPECT_EQ(list[1].id, i32(own->getObjectId()));
    EXPECT_EQ(list[1].callerId, local->getPlayerId());
    EXPECT_EQ(list[1].team, 1);
    EXPECT_FLOAT_EQ(list[1].timeLeft, 27.5f);

    // Past its life a request stays listed with its time below 0 until it leaves the list.
    clock.now = 31.0;
    world->refresh();
    ASSERT_EQ(world->artilleryRequests().size(), 2u);
    EXPECT_LT(world->artilleryRequests()[0].timeLeft, 0.0f);
    EXPECT_GT(world->artilleryRequests()[1].timeLeft, 0.0f);
    game->removeProjectile(enemy);
    world->refresh();
    ASSERT_EQ(world->artilleryRequests().size(), 1u);
    EXPECT_EQ(world->artilleryRequests()[0].id, i32(own->getObjectId()));
}

TEST_F(ArtilleryGame, OnlyProjectilesBecomeRequests)
{
    // The game's list takes any object, so the HUD has to pass over those that are not
    // projectiles.
    game->addProjectile(makeObject("not a projectile"));
    kv::ui::hud::IHudWorld* world = kv::ui::hud::gameHudWorld();
    ASSERT_NE(world, nullptr);
    world->refresh();
    EXPECT_TRUE(world->artilleryRequests().empty());
}

TEST_F(ArtilleryGame, PlacedTargetsJoinAndLeaveTheGamesList)
{
    KVProjectile* p = flare(other, 1.0f);
    ASSERT_NE(p, nullptr);
    kv::game::weaponGame().addPlacedTarget(p);
    EXPECT_EQ(game->getProjectiles(), (std::list<vesk::tyr3::world::IObject*>{p}));
    kv::game::weaponGame().removePlacedTarget(p);
    EXPECT_TRUE(game->getProjectiles().empty());
}

TEST_F(ArtilleryGame, TheOwnCallIsAnnouncedOnlyForTheLocalPlayersProjectile)
{
    KVProjectile* foreign = flare(other, 1.0f);
    KVProjectile* own = flare(local, 2.0f);
    ASSERT_TRUE(foreign && own);
    // The count is taken before anything joins, so that a message caused by the other player's
    // request would show as a difference.
    const std::size_t before = messageLines().size();
    game->addProjectile(foreign);
    EXPECT_TRUE(link.calls.empty());
    EXPECT_EQ(messageLines().size(), before);
    game->addProjectile(own);
    // Exactly one call is expected, although two projectiles have joined by now.
    EXPECT_EQ(link.calls, (std::vector<radiotest::RecordingGameLink::Call>{{"team radio", -2, 59, {}}}));
    const std::vector<std::u16string> after = messageLines();
    EXPECT_NE(std::find(after.begin(), after.end(), text("PLAYER_CALLED_FOR_ARTILLERY")), after.end());

    // Without a local player nobody is told.
    link.calls.clear();
    players().setLocalPlayer(nullptr);
    // The flare still belongs to the same player, but nobody is set as local, so the owner matches
    // no one.
    game->addProjectile(flare(local, 3.0f));
    EXPECT_TRUE(link.calls.empty());
}

TEST_F(ArtilleryGame, TheProgramsLinkAimsThroughTheCurrentGame)
{
    // Taking the recording link away makes menuGameLink() fall back to the program's own link,
    // which is the one tested here.
    kv::ui::setMenuGameLink(nullptr);
    EXPECT_TRUE(kv::ui::menuGameLink().setArtilleryTarget(12));
    EXPECT_TRUE(kv::ui::menuGameLink().setArtilleryTarget(-1));
    // Both values arrive in order and unchanged, -1 included.
    EXPECT_EQ(game->artilleryTargets, (std::vector<i32>{12, -1}));
    // Puts the recording link back, as the fixture had it before the test.
    kv::ui::setMenuGameLink(&link);
}

// A plain TEST without the fixture, so there is no current game. The link then reports false,
// where the test above gets true for the same target.
TEST(ArtilleryGameWithoutGame, TheProgramsLinkHasNothingToAim)
{
    EXPECT_FALSE(kv::ui::menuGameLink().setArtilleryTarget(12));
}
} // namespace
