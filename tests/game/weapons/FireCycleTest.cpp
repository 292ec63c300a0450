// A firearm with an exploding projectile, end to end: it fires on message 6 at its rate,
// each launch's spread is the same for the same tick, a magazine empties after its rounds,
// message 8 reloads, nothing fires after the last magazine, and its rounds fly and strike.
#include "WeaponTestSupport.h"

using namespace weapontest;
using kv::game::FireArmsMessage::Fire;
using kv::game::FireArmsMessage::NoPlayer;
using kv::game::FireArmsMessage::Reload;

namespace
{
class FireCycleTest : public WeaponFixture
{
protected:
    FireCycleTest()
    {
        lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.timeToLive CRD_NONE/10/0/0",
               "ObjectTemplate.damageType 1", "ObjectTemplate.material 70", "ObjectTemplate.material2 70",
               "ObjectTemplate.radius 8", "ObjectTemplate.create FireArms gun",
               "ObjectTemplate.projectileTemplate shell", "ObjectTemplate.magSize 5",
               "ObjectTemplate.numOfMag 2", "ObjectTemplate.roundOfFire 10", "ObjectTemplate.reloadTime 1",
               "ObjectTemplate.velocity 100", "ObjectTemplate.setMinDev 2"});
    }

    // Holds the trigger (message 6 before every pass) for the given passes; the shots fired.
    size_t holdTrigger(KVFireArms* gun, int passes)
    {
        const size_t before = game.tick;
        size_t shots = 0;
        for (int i = 0; i < passes; ++i)
        {
            const size_t flying = launchedProjectiles().size();
            gun->handleMessage(Fire, NoPlayer);
            shots += launchedProjectiles().size() - flying;
            ++game.tick;
            pass();
        }
        (void)before;
        return shots;
    }
};

TEST_F(FireCycleTest, FiresAtItsRateEmptiesTwoMagazinesAndThenStops)
{
    KVFireArms* gun = makeFireArms("gun");
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->getMagazines(), (std::vector<i32>{5, 5}));
    EXPECT_EQ(gun->getTotalAmmo(), 10);

    // Ten rounds a second: one shot every three passes of 1/30 s.
    EXPECT_EQ(holdTrigger(gun, 9), 3u);
    EXPECT_EQ(holdTrigger(gun, 30), 2u);
    EXPECT_EQ(gun->currentRounds(), 0);
    EXPECT_EQ(holdTrigger(gun, 15), 0u) << "an empty magazine fires nothing";

    gun->handleMessage(Reload, NoPlayer);
    EXPECT_TRUE(gun->isReloadStarting());
    EXPECT_EQ(holdTrigger(gun, 29), 0u) << "nothing fires while reloading";
    for (int i = 0; i < 2; ++i)
        pass();
    EXPECT_EQ(gun->getMagazines(), (std::vector<i32>{5}));

    EXPECT_EQ(holdTrigger(gun, 60), 5u);
    gun->handleMessage(Reload, NoPlayer);
    EXPECT_FALSE(gun->getReloadTimer() > 0.0f) << "the last magazine has nothing to change to";
    EXPECT_EQ(holdTrigger(gun, 60), 0u);
    EXPECT_EQ(gun->getTotalAmmo(), 0);
}

TEST_F(FireCycleTest, SpreadRepeatsForTheSameTickAndDiffersBetweenTicks)
{
    auto shotVelocity = [&](u32 tick)
    {
        KVFireArms* gun = makeFireArms("gun");
        game.tick = tick;
        gun->handleMessage(Fire, NoPlayer);
        std::vector<KVProjectile*> flying = launchedProjectiles();
        Vec3 v = world::physics::physicsNodeOf(flying.back())->getVelocity();
        for (KVProjectile* p : flying)
            p->detonate();
        pass();
        return v;
    };
    const Vec3 first = shotVelocity(77);
    const Vec3 again = shotVelocity(77);
    const Vec3 other = shotVelocity(78);
    EXPECT_EQ(first, again);
    EXPECT_FALSE(first == other);
    // Within a square of half-width 2 % of the launch speed across up and right.
    EXPECT_LE(std::fabs(first.x), 2.0f);
    EXPECT_LE(std::fabs(first.y), 2.0f);
    EXPECT_FLOAT_EQ(first.z, 100.0f);
}

TEST_F(FireCycleTest, RoundFliesStrikesTheGroundAndEnds)
{
    KVFireArms* gun = makeFireArms("gun");
    gun->handleMessage(Fire, NoPlayer);
    ASSERT_EQ(launchedProjectiles().size(), 1u);
    KVProjectile* shell = launchedProjectiles().front();
    const Vec3 start = *shell->getAbsolutePosition();
    int passes = 0;
    while (impacts.impacts.empty() && passes < 200)
    {
        pass();
        ++passes;
    }
    ASSERT_FALSE(impacts.impacts.empty()) << "the round never reached the ground";
    EXPECT_EQ(impacts.impacts.front().projectile, shell);
    EXPECT_EQ(impacts.impacts.front().other, nullptr);
    EXPECT_EQ(impacts.impacts.front().material, 7);
    EXPECT_GT(shell->getAbsolutePosition()->z, start.z + 50.0f) << "it flew forward";
    EXPECT_TRUE(shell->hasEnded());
    EXPECT_TRUE(shell->isRemoved());
}
} // namespace
