// What a shot launches: the seed table, firing positions fired together or in turn, the
// per-position frames, tracers, fast rounds kept out of sight, the owner fields, the
// server's reserve of networked projectiles, placed targets and the visible dummies.
#include "WeaponTestSupport.h"

#include "game/KVPlayer.h"
#include "support/LogCapture.h"
#include "world/IObjectManager.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectTemplateManager.h"

using namespace weapontest;
using kv::game::FireArmsMessage::Fire;
using kv::game::FireArmsMessage::NoPlayer;

namespace
{
// Gives each gun a shell template and a gun template of its own, so settings such as life time or
// networking made for one case do not reach another gun in the same test.
class LaunchTest : public WeaponFixture
{
protected:
    // A gun of a template of its own firing "shell" (the shell lines first), with the extra lines.
    KVFireArms* gun(const std::vector<std::string>& extra, const std::vector<std::string>& shell = {})
    {
        // Shell and gun share one number. The shell's extra lines have to run before the gun is
        // created, since lines act on the template created last.
        const std::string shellName = "shell" + std::to_string(++made);
        lines({"ObjectTemplate.create Projectile " + shellName, "ObjectTemplate.timeToLive CRD_NONE/10/0/0"});
        lines(shell);
        const std::string name = "gun" + std::to_string(made);
        // The velocity comes before the extra lines, so a test can replace it, as the tracer test
        // does with 300.
        lines({"ObjectTemplate.create FireArms " + name, "ObjectTemplate.projectileTemplate " + shellName,
               "ObjectTemplate.velocity 100"});
        lines(extra);
        return makeFireArms(name);
    }
    // The object must have a physics node, because the node is used without a check.
    static Vec3 velocityOf(world::IObject* o) { return world::physics::physicsNodeOf(o)->getVelocity(); }
    int made = 0;
};

TEST_F(LaunchTest, SeedTableIsTheFifteenBitGeneratorsOutput)
{
    const std::array<u32, 1024>& table = kv::game::spreadSeedTable();
    // These fixed values test the table without the generator below, so a mistake repeated in both
    // places would still show.
    EXPECT_EQ((std::vector<u32>{table[0], table[1], table[2], table[3], table[4]}),
              (std::vector<u32>{41, 18467, 6334, 26500, 19169}));
    // The seed is 1. The first step gives 1 x 214013 + 2531011 = 2745024, and shifted right by 16
    // bits that is 41, the first entry. The unsigned product wraps at 32 bits, which the sequence
    // depends on.
    u32 x = 1;
    for (u32 i = 0; i < 1024; ++i)
    {
        x = x * 214013u + 2531011u;
        ASSERT_EQ(table[i], (x >> 16) & 0x7fffu) << i;
    }
}

TEST_F(LaunchTest, TwoPositionsFireTogetherAndTakeTwoRounds)
{
    KVFireArms* g = gun({"ObjectTemplate.magSize 5", "ObjectTemplate.roundOfFire 10",
                         "ObjectTemplate.addFireArmsPosition -1/0/0 0/0/0",
                         "ObjectTemplate.addFireArmsPosition 1/0/0 90/0/0"});
    g->handleMessage(Fire, NoPlayer);
    std::vector<KVProjectile*> shots = launchedProjectiles();
    ASSERT_EQ(shots.size(), 2u);
    // The gun stands at 0/10/0, so the offset of -1 to the right gives -1/10/0.
    EXPECT_EQ(*shots[0]->getAbsolutePosition(), Vec3(-1.0f, 10.0f, 0.0f));
    // Its offset runs along its own turned right axis.
    EXPECT_NEAR(std::fabs(shots[1]->getAbsolutePosition()->z), 1.0f, 1e-4f);
    EXPECT_NEAR(shots[1]->getAbsolutePosition()->x, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(velocityOf(shots[0]).z, 100.0f);
    // The second position is turned 90 degrees about the up axis.
    EXPECT_NEAR(std::fabs(velocityOf(shots[1]).x), 100.0f, 1e-3f);
    EXPECT_NEAR(velocityOf(shots[1]).z, 0.0f, 1e-3f);
    for (int i = 0; i < 3; ++i)
        g->update(Dt, 0);
    // Each projectile costs a round: 5 - 2 = 3.
    EXPECT_EQ(g->currentRounds(), 3);
}

TEST_F(LaunchTest, AsynchronousPositionsFireInTurnAndLastRoundsFireAlone)
{
    KVFireArms* g = gun({"ObjectTemplate.magSize 5", "ObjectTemplate.roundOfFire 10",
                         "ObjectTemplate.asynchronyFire 1", "ObjectTemplate.addFireArmsPosition -1/0/0 0/0/0",
                         "ObjectTemplate.addFireArmsPosition 1/0/0 0/0/0"});
    std::vector<float> xs;
    for (int shot = 0; shot < 3; ++shot)
    {
        const size_t before = launchedProjectiles().size();
        g->handleMessage(Fire, NoPlayer);
        ASSERT_EQ(launchedProjectiles().size(), before + 1);
        xs.push_back(launchedProjectiles().back()->getAbsolutePosition()->x);
        // These updates let the firing interval pass. Without them the next message would come too
        // early and launch nothing.
        for (int i = 0; i < 3; ++i)
            g->update(Dt, 0);
    }
    // The third shot starts again at the first position, so the turn wraps after the last one.
    EXPECT_EQ(xs, (std::vector<float>{-1.0f, 1.0f, -1.0f}));
    EXPECT_EQ(g->currentRounds(), 2) << "one round a shot";

    // All three positions would fire together here, but the magazine holds only two rounds, so one
    // position stays silent.
    KVFireArms* three = gun({"ObjectTemplate.magSize 2", "ObjectTemplate.roundOfFire 10",
                             "ObjectTemplate.addFireArmsPosition -1/0/0 0/0/0",
                             "ObjectTemplate.addFireArmsPosition 0/0/0 0/0/0",
                             "ObjectTemplate.addFireArmsPosition 1/0/0 0/0/0"});
    // The first gun's projectiles are still flying, so only the growth of the list is counted.
    const size_t before = launchedProjectiles().size();
    three->handleMessage(Fire, NoPlayer);
    EXPECT_EQ(launchedProjectiles().size(), before + 2) << "two rounds left for three positions";
}

TEST_F(LaunchTest, ProjectilePositionAndOwnerFields)
{
    KVFireArms* g = gun({"ObjectTemplate.projectilePosition 0/0.5/2"});
    auto* player = new kv::game::KVPlayer;
    player->setPlayerId(5);
    player->setTeam(2);
    // Launching directly, without a Fire message, creates the projectile and fills its owner
    // fields but uses up no round, as isRoundConsumed shows below.
    g->launchProjectile(player, *g->getAbsoluteMatrix(), -1);
    ASSERT_EQ(launchedProjectiles().size(), 1u);
    KVProjectile* p = launchedProjectiles().front();
    // The projectile position is added to the gun's own place: 10 + 0.5 up and 2 forward.
    EXPECT_EQ(*p->getAbsolutePosition(), Vec3(0.0f, 10.5f, 2.0f));
    EXPECT_EQ(p->ownerPlayerId, 5);
    EXPECT_EQ(p->ownerTeam, 2);
    EXPECT_EQ(p->launchPosition, Vec3(0.0f, 10.5f, 2.0f));
    EXPECT_EQ(p->weaponTemplateId, i32(g->getTemplate()->getId()));
    // The player's shots are counted under the id of the weapon's template, not the projectile's.
    EXPECT_EQ(player->getTotalBulletsFired().at(g->getTemplate()->getId()), 1);
    EXPECT_FALSE(g->isRoundConsumed());
    player->release();
}

// Without firing positions a tracer comes when the countdown has reached 0.
TEST_F(LaunchTest, TracerEveryFourthRoundAndFastRoundsStayOutOfSight)
{
    lines({"ObjectTemplate.create Projectile tracer", "ObjectTemplate.timeToLive CRD_NONE/10/0/0"});
    KVFireArms* g =
        gun({"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 100", "ObjectTemplate.velocity 300",
             "ObjectTemplate.setTracerTemplate tracer CRD_NONE/3/0/0"});
    // The countdown starts at 3. Three ordinary rounds bring it to 0, the fourth is the tracer and
    // starts it again, so shots 4 and 8 are tracers.
    EXPECT_EQ(g->getTracerCountdown(), 3);
    std::vector<bool> tracers, visible;
    for (int shot = 0; shot < 8; ++shot)
    {
        g->handleMessage(Fire, NoPlayer);
        KVProjectile* p = launchedProjectiles().back();
        tracers.push_back(p->getTemplate() == findTemplate("tracer"));
        visible.push_back(p->flags & world::ObjectFlags::IsVisible);
        // At this high rate a single update is enough before the next shot.
        g->update(Dt, 0);
    }
    EXPECT_EQ(tracers, (std::vector<bool>{false, false, false, true, false, false, false, true}));
    EXPECT_EQ(visible, tracers) << "above 150 m/s only tracers are drawn";
}

TEST_F(LaunchTest, ServerReservesNetworkedProjectilesAndReusesThemInTurn)
{
    // The reserve is made along with the gun, so the server flag must be set before the gun is
    // created.
    game.server = true;
    KVFireArms* g =
        gun({"ObjectTemplate.magSize 10", "ObjectTemplate.numOfMag 3", "ObjectTemplate.roundOfFire 4",
             "ObjectTemplate.reloadTime 2"},
            {"ObjectTemplate.networkableInfo ShellInfo", "ObjectTemplate.timeToLive CRD_UNIFORM/0/1.5/0"});
    // 4 / 2 x 1.5 + 1 = 4, at most 30, plus one.
    ASSERT_EQ(game.multiSpawnCounts, (std::vector<i32>{5}));
    ASSERT_EQ(g->getReserve().size(), 5u);
    ASSERT_NE(
        g->getReserve()[0]->getComponent(world::ComponentId::Networkable, world::ComponentId::Networkable),
        nullptr);
    // Reserved projectiles already exist as objects but count as not launched until a shot takes
    // them.
    for (world::IObject* o : g->getReserve())
        EXPECT_FALSE(KVProjectile::from(o)->isLaunched());
    std::vector<world::IObject*> used;
    // Six shots from a reserve of five: the sixth has to come back to the first projectile.
    for (int shot = 0; shot < 6; ++shot)
    {
        g->handleMessage(Fire, NoPlayer);
        for (world::IObject* o : g->getReserve())
            if (KVProjectile::from(o)->isLaunched() &&
                KVProjectile::from(o)->getLaunchCount() == (shot < 5 ? 1 : 2))
                used.push_back(o);
        // At 4 rounds a second the shots are a quarter of a second apart, and these updates cover
        // that time.
        for (int i = 0; i < 8; ++i)
            g->update(Dt, 0);
    }
    EXPECT_EQ(KVProjectile::from(g->getReserve()[0])->getLaunchCount(), 2) << "the first is re-launched";
    EXPECT_EQ(KVProjectile::from(g->getReserve()[1])->getLaunchCount(), 1);
    // By now all five have been launched at least once, so this call must end the whole reserve.
    g->detonateProjectiles();
    for (world::IObject* o : g->getReserve())
        EXPECT_TRUE(KVProjectile::from(o)->hasEnded());
}

// A game's end takes the whole world down, a weapon's reserved charges maybe before the weapon:
// the weapon, destroyed last, hands back only the charges still in the world.
TEST_F(LaunchTest, AWeaponHandsBackOnlyTheReservedProjectilesStillInTheWorld)
{
    game.server = true;
    KVFireArms* g =
        gun({"ObjectTemplate.magSize 2", "ObjectTemplate.numOfMag 1"},
            {"ObjectTemplate.networkableInfo ShellInfo", "ObjectTemplate.timeToLive CRD_NONE/1/0/0"});
    // A copy of the list, because the gun and its own list are gone when the result is compared.
    const std::vector<world::IObject*> reserve = g->getReserve();
    ASSERT_EQ(reserve.size(), 3u);
    // The first and the last are destroyed and the middle one stays, so the gun has to check each
    // entry and cannot stop at the first missing one.
    reserve[0]->destroy();
    reserve[2]->destroy();
    g->destroy();
    EXPECT_EQ(game.released, (std::vector<world::IObject*>{reserve[1]}));
}

TEST_F(LaunchTest, ReserveCountsAndFailures)
{
    game.server = true;
    {
        // The capture starts before the gun is created, since the message is logged while the
        // reserve is being sized.
        testsupport::LogCapture log;
        gun({"ObjectTemplate.magSize 4", "ObjectTemplate.numOfMag 2"},
            {"ObjectTemplate.networkableInfo ShellInfo", "ObjectTemplate.timeToLive CRD_NORMAL/1/1/0"});
        EXPECT_TRUE(log.contains("Indefinitive timeToliveParam"));
    }
    // Written out by hand because gun() chooses its own names. The count follows another rule than
    // in the test above: 2 x 3 + 1 = 7.
    lines({"ObjectTemplate.create Projectile mine", "ObjectTemplate.networkableInfo MineInfo",
           "ObjectTemplate.create FireArms Landmine", "ObjectTemplate.projectileTemplate mine",
           "ObjectTemplate.magSize 3"});
    makeFireArms("Landmine");
    EXPECT_EQ(game.multiSpawnCounts.back(), 7) << "2 x magSize + 1";
    // With magType 2 a single projectile is reserved.
    gun({"ObjectTemplate.magType 2"}, {"ObjectTemplate.networkableInfo ShellInfo"});
    EXPECT_EQ(game.multiSpawnCounts.back(), 1);

    game.server = false;
    const size_t asked = game.multiSpawnCounts.size();
    KVFireArms* client = gun({}, {"ObjectTemplate.networkableInfo ShellInfo"});
    EXPECT_EQ(game.multiSpawnCounts.size(), asked) << "only a server reserves";
    game.client = true;
    client->handleMessage(Fire, NoPlayer);
    // Nothing was fired earlier in this test, so an empty list proves that the client launched
    // nothing itself.
    EXPECT_TRUE(launchedProjectiles().empty()) << "a client's networked rounds come by replication";
}

TEST_F(LaunchTest, PlacedTargetLiesWhereTheAimMeetsTheGround)
{
    KVFireArms* g =
        gun({"ObjectTemplate.magType 2", "ObjectTemplate.magSize 3"}, {"ObjectTemplate.damageType 3"});
    Mat4 aim = Mat4::identity();
    aim.setRotation(Vec3(0.0f, 45.0f, 0.0f)); // pitched down 45 degrees from 10 m up
    // The last row holds the position. At 45 degrees the aim falls as far as it goes forward, so
    // from a height of 10 it meets the ground 10 away.
    aim.rows[3] = Vec4(0.0f, 10.0f, 0.0f, 1.0f);
    g->setAbsoluteMatrix(aim);
    auto* player = new kv::game::KVPlayer;
    player->setPlayerId(3);
    g->placeTarget(player);
    ASSERT_EQ(game.placedTargets.size(), 1u);
    KVProjectile* first = KVProjectile::from(game.placedTargets.front());
    EXPECT_EQ(i32(first->getObjectId()), g->getPlacedTargetId());
    // The launch position holds the point on the ground, while the object itself starts high above
    // it: 10 + 30 = 40.
    EXPECT_NEAR(first->launchPosition.y, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(first->launchPosition.z), 10.0f, 1e-2f);
    EXPECT_EQ(first->ownerPlayerId, 3);
    EXPECT_NEAR(first->getAbsolutePosition()->y, 40.0f, 1e-4f) << "raised by 30 above the aim";

    g->placeTarget(player);
    // The list keeps every target ever placed, so it grows to two although the first target has
    // been ended.
    EXPECT_EQ(game.placedTargets.size(), 2u);
    EXPECT_TRUE(first->hasEndedWithEffect()) << "only one target of a weapon exists at a time";
    game.client = true;
    g->placeTarget(player);
    EXPECT_EQ(game.placedTargets.size(), 2u) << "clients place nothing";
    player->release();
}

TEST_F(LaunchTest, DummyHidesWhileItsRoundFliesAndShowsWhenTheRoundIsTaken)
{
    // The dummy's template must exist before the gun is made, because the gun creates its dummies
    // then and attaches them as children.
    lines({"ObjectTemplate.create SimpleObject dummy"});
    KVFireArms* g = gun({"ObjectTemplate.magSize 3", "ObjectTemplate.roundOfFire 10",
                         "ObjectTemplate.visibleDummyProjectileTemplate dummy"});
    ASSERT_EQ(g->getDummies().size(), 1u);
    world::IObject* dummy = g->getDummies().front();
    EXPECT_EQ(dummy->getParent(), g);
    EXPECT_TRUE(dummy->flags & world::ObjectFlags::IsVisible);
    g->handleMessage(Fire, NoPlayer);
    EXPECT_FALSE(dummy->flags & world::ObjectFlags::IsVisible);
    for (int i = 0; i < 3; ++i)
        g->update(Dt, 0);
    // Two of the three rounds are left, so the dummy comes back to show the next one.
    EXPECT_TRUE(dummy->flags & world::ObjectFlags::IsVisible);
}

// A level shown without the game's scripts knows no networkable infos: a weapon naming one
// stays local, quietly, as the level's other objects do.
TEST_F(LaunchTest, AWeaponWhoseNetworkableInfoIsUnknownStaysLocalAndQuiet)
{
    // The capture must be in place before the gun is made, since a failed networkable would be
    // logged during creation.
    testsupport::LogCapture log;
    KVFireArms* g = gun({"ObjectTemplate.networkableInfo NoSuchInfo"});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getComponent(world::ComponentId::Networkable, world::INetworkable::IID), nullptr);
    EXPECT_FALSE(log.contains("Failed to create FireArmsNetworkable"));
}
// The editor's reload replaces every template while the objects stay: a gun keeps the shell
// template it found, fires it and reads it at its end, after the manager let it go.
TEST_F(LaunchTest, AGunKeepsItsShellTemplateWhenTheTemplatesAreReplaced)
{
    KVFireArms* g = gun({"ObjectTemplate.magSize 5"});
    ASSERT_NE(g, nullptr);
    world::IObjectTemplate* shell = g->getProjectileTemplate();
    ASSERT_NE(shell, nullptr);
    // The name is copied before the removal and serves below to show that the template can still
    // be read.
    const std::string name = shell->getName();
    world::objectTemplateManager()->removeTemplate(shell);
    // The manager no longer finds the template by name. From here on it lives only through the
    // references that the gun and its projectiles hold.
    ASSERT_EQ(findTemplate(name), nullptr);

    g->handleMessage(Fire, NoPlayer);
    const std::vector<KVProjectile*> shots = launchedProjectiles();
    ASSERT_EQ(shots.size(), 1u);
    // The pointers are compared, so a new template of the same name would not pass.
    EXPECT_EQ(shots[0]->getTemplate(), shell);
    EXPECT_EQ(shell->getName(), name);
    // The shell ends first, then the gun: the last reference on the template goes with it.
    shots[0]->remove();
    // remove() only marks the shell, and this call carries the removal out, so the shell is gone
    // before the gun.
    world::objectManager()->processRemovals();
    // This takes the gun and with it the last reference, so the shell template must not be used
    // after this line.
    world::objectManager()->removeAllObjects();
}
} // namespace
