// The HUD's view of the running game: the player records it reads from the player manager,
// the local player's extras, radio markers cleared through it, and no world without a game.
#include "GameTestSupport.h"

#include "game/KVPlayer.h"
#include "ui/hud/GameHudWorld.h"

namespace
{
using kv::game::KVPlayer;
using kv::ui::hud::gameHudWorld;
using kv::ui::hud::HudPlayer;

using GameHudWorld = gametest::GameFixture;

KVPlayer* makePlayer(vesk::tyr3::world::PlayerManager& players, const char* name, int team)
{
    KVPlayer* p = KVPlayer::from(players.createPlayer(KVPlayer::ClassId, name, -1));
    if (!p) return nullptr;
    p->setTeam(team);
    p->setAlive(true);
    return p;
}

TEST_F(GameHudWorld, PlayersAndTheLocalOneAreRead)
{
    KVPlayer* alpha = makePlayer(players(), "Alpha", 1);
    KVPlayer* bravo = makePlayer(players(), "Bravo", 2);
    KVPlayer* charlie = makePlayer(players(), "Charlie", 1);
    ASSERT_TRUE(alpha && bravo && charlie);
    alpha->setKit(3);
    bravo->setHasFlag(true);
    bravo->setOutsideTime(4.5f);
    players().setLocalPlayer(alpha);
    // A radio marker rises only for the local team.
    charlie->markMedicRequest(true);
    ASSERT_TRUE(charlie->hasMedicRequest());

    kv::ui::hud::IHudWorld* world = gameHudWorld();
    ASSERT_NE(world, nullptr);
    world->refresh();
    ASSERT_EQ(world->players().size(), 3u);
    ASSERT_EQ(world->local().index, 0);
    EXPECT_EQ(world->local().kit, 3);
    EXPECT_EQ(world->local().vehicleId, -1);
    const HudPlayer& b = world->players()[1];
    EXPECT_EQ(b.id, bravo->getPlayerId());
    EXPECT_EQ(b.team, 2);
    EXPECT_TRUE(b.alive);
    EXPECT_TRUE(b.carriesFlag);
    EXPECT_TRUE(world->players()[2].medicRequest);
    EXPECT_EQ(b.outsideTime, 4.5f);
    EXPECT_EQ(b.name, "Bravo");
    // Without a control object there is no place to show.
    EXPECT_FALSE(b.hasControlObject);

    world->clearRadioRequest(charlie->getPlayerId(), true);
    EXPECT_FALSE(charlie->hasMedicRequest());
    world->refresh();
    EXPECT_FALSE(world->players()[2].medicRequest);
    EXPECT_TRUE(world->vehicles().empty());
}

TEST(GameHudWorldWithoutGame, NoGameNoWorld)
{
    EXPECT_EQ(gameHudWorld(), nullptr);
}
} // namespace
