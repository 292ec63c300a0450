// The firearm object: magazines, the round, reload, overheat and charge cycles, deviation,
// refills, readiness and idling out of the per-frame update.
#include "WeaponTestSupport.h"

#include "support/LogCapture.h"

using namespace weapontest;
using kv::game::FireArmsMessage::AltFire;
using kv::game::FireArmsMessage::Fire;
using kv::game::FireArmsMessage::NoPlayer;
using kv::game::FireArmsMessage::Reload;

namespace
{
// Tests send a gun its messages and then step it with updates() by hand, so every timer moves only
// by the time the test gives it.
class FireArmsTest : public WeaponFixture
{
protected:
    // A gun of a template of its own firing "shell" (constant life 10 s), with the extra
    // template lines.
    KVFireArms* gun(const std::vector<std::string>& extra)
    {
        // The projectile template is shared by all guns of a test and made on the first call only.
        if (!findTemplate("shell"))
            lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.timeToLive CRD_NONE/10/0/0"});
        const std::string name = "gun" + std::to_string(++guns);
        lines({"ObjectTemplate.create FireArms " + name, "ObjectTemplate.projectileTemplate shell"});
        // The extra lines come last, so they apply to the gun just created and can override what
        // was set before them.
        lines(extra);
        return makeFireArms(name);
    }
    int guns = 0;
    // Runs updates of dt on the gun alone (no physics).
    static void updates(KVFireArms* g, int count, float dt = Dt)
    {
        // The second argument is 0, so bit 4 is clear and the timers run.
        for (int i = 0; i < count; ++i)
            g->update(dt, 0);
    }
};

// One row of the construction table: the two template values, and the magazines and total a new
// gun must then show. In both values -1 stands for bottomless.
struct MagazineCase
{
    const char* name;
    int magSize;
    int numOfMag;
    std::vector<i32> magazines;
    i32 totalAmmo;
};

TEST_F(FireArmsTest, MagazinesAtConstruction)
{
    // A bottomless count still gives one real magazine of 30, but the total reads -1. Two
    // bottomless magazines also total -1, not -2. A count below -1, such as -4, is treated like 0
    // and gives an empty list.
    const MagazineCase cases[] = {
        {"three of thirty", 30, 3, {30, 30, 30}, 90},
        {"bottomless count", 30, -1, {30}, -1},
        {"bottomless magazine", -1, 2, {-1, -1}, -1},
        {"no magazines", 30, 0, {}, 0},
        {"negative count", 30, -4, {}, 0},
    };
    for (const MagazineCase& c : cases)
    {
        // Names the row in any failure message, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        KVFireArms* g = gun({"ObjectTemplate.magSize " + std::to_string(c.magSize),
                             "ObjectTemplate.numOfMag " + std::to_string(c.numOfMag)});
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->getMagazines(), c.magazines);
        EXPECT_EQ(g->getTotalAmmo(), c.totalAmmo);
    }
}

TEST_F(FireArmsTest, RoundCycleAtTenRoundsASecond)
{
    // Ten rounds a second make an interval of 1 / 10 = 0.1 s, which three updates of Dt use up.
    KVFireArms* g = gun({"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 10"});
    ASSERT_TRUE(g->canFire());
    g->handleMessage(Fire, NoPlayer);
    EXPECT_FLOAT_EQ(g->getRoundTimer(), 0.1f);
    EXPECT_TRUE(g->canFire()) << "the shot of this very frame passes";
    // A shot starts the round timer but does not yet take the round; that happens when the timer
    // runs out. The count is therefore still 30 after one update and 29 after three.
    EXPECT_FALSE(g->isRoundConsumed());
    g->update(Dt, 0);
    EXPECT_FALSE(g->canFire());
    EXPECT_EQ(g->currentRounds(), 30);
    updates(g, 2);
    EXPECT_TRUE(g->isRoundConsumed());
    EXPECT_EQ(g->currentRounds(), 29);
    EXPECT_TRUE(g->canFire());
}

TEST_F(FireArmsTest, ReloadDiscardsTheCurrentMagazineAndBottomlessCountRefills)
{
    KVFireArms* g =
        gun({"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 10", "ObjectTemplate.reloadTime 1"});
    // Three updates per shot complete each 0.1 s cycle, so all ten rounds are really taken: 30 -
    // 10 = 20.
    for (int shot = 0; shot < 10; ++shot)
    {
        g->handleMessage(Fire, NoPlayer);
        updates(g, 3);
    }
    EXPECT_EQ(g->currentRounds(), 20);
    g->handleMessage(Reload, NoPlayer);
    // The 1 s reload needs just under 31 updates. The magazine with 20 rounds is dropped whole, so
    // the default three become two full ones and the 20 rounds are lost.
    updates(g, 31);
    EXPECT_EQ(g->getMagazines(), (std::vector<i32>{30, 30}));

    // With a bottomless count there is always exactly one magazine, so a reload fills it from 29
    // back to 30 instead of dropping it.
    KVFireArms* endless = gun({"ObjectTemplate.magSize 30", "ObjectTemplate.numOfMag -1",
                               "ObjectTemplate.roundOfFire 10", "ObjectTemplate.reloadTime 1"});
    endless->handleMessage(Fire, NoPlayer);
    updates(endless, 3);
    EXPECT_EQ(endless->currentRounds(), 29);
    endless->startReload();
    updates(endless, 31);
    EXPECT_EQ(endless->getMagazines(), (std::vector<i32>{30}));
    // refillAmmo() answers how many rounds it did not take. A bottomless gun needs none, so all 10
    // come back.
    EXPECT_EQ(endless->refillAmmo(10), 10u);
    EXPECT_EQ(endless->getTotalAmmo(), -1);
}

TEST_F(FireArmsTest, BottomlessMagazineNeverLessens)
{
    KVFireArms* g =
        gun({"ObjectTemplate.magSize -1", "ObjectTemplate.numOfMag 1", "ObjectTemplate.roundOfFire 10"});
    // Three full round cycles run. If the bottomless size were counted down like a real one, the
    // magazine would end at -4.
    for (int shot = 0; shot < 3; ++shot)
    {
        g->handleMessage(Fire, NoPlayer);
        updates(g, 3);
    }
    EXPECT_EQ(g->getMagazines(), (std::vector<i32>{-1}));
    EXPECT_EQ(launchedProjectiles().size(), 3u);
}

TEST_F(FireArmsTest, RefillAppendsWholeMagazinesAndAnswersTheRest)
{
    KVFireArms* g =
        gun({"ObjectTemplate.magSize 30", "ObjectTemplate.numOfMag 3", "ObjectTemplate.reloadTime 0.1"});
    // Down to two magazines: one reload drops the first.
    g->handleMessage(Fire, NoPlayer);
    // Four updates outlast the round cycle, and four more the 0.1 s reload, so the gun is at rest
    // with two of its three magazines.
    updates(g, 4);
    g->handleMessage(Reload, NoPlayer);
    updates(g, 4);
    ASSERT_EQ(g->getMagazines().size(), 2u);
    // 20 rounds do not fill a magazine of 30, so none is added yet, but they are kept: nothing
    // comes back and the list stays at two.
    EXPECT_EQ(g->refillAmmo(20), 0u);
    EXPECT_EQ(g->getMagazines().size(), 2u);
    // The 20 kept rounds need only 10 more to make a magazine. The other 10 are handed back,
    // because the gun now has its full three.
    EXPECT_EQ(g->refillAmmo(20), 10u);
    EXPECT_EQ(g->getMagazines(), (std::vector<i32>{30, 30, 30}));
    EXPECT_EQ(g->refillAmmo(45), 45u) << "a full weapon takes nothing";

    KVFireArms* other =
        gun({"ObjectTemplate.magSize 30", "ObjectTemplate.numOfMag 3", "ObjectTemplate.reloadTime 0.1"});
    other->handleMessage(Fire, NoPlayer);
    updates(other, 4);
    other->handleMessage(Reload, NoPlayer);
    updates(other, 4);
    // In one go, 30 of the 45 rounds make the missing magazine and 15 come back.
    EXPECT_EQ(other->refillAmmo(45), 15u);
    EXPECT_EQ(other->getMagazines().size(), 3u);

    // With a single magazine there is none to append, so the refill tops up the current one: 25 +
    // 5 = 30, and 5 of the 10 are returned. At 100 rounds a second the 0.01 s cycle ends within
    // one update.
    KVFireArms* single =
        gun({"ObjectTemplate.magSize 30", "ObjectTemplate.numOfMag 1", "ObjectTemplate.roundOfFire 100"});
    for (int shot = 0; shot < 5; ++shot)
    {
        single->handleMessage(Fire, NoPlayer);
        updates(single, 1);
    }
    ASSERT_EQ(single->currentRounds(), 25);
    EXPECT_EQ(single->refillAmmo(10), 5u);
    EXPECT_EQ(single->currentRounds(), 30);
}

TEST_F(FireArmsTest, FireOnceWaitsForTheTriggerRelease)
{
    KVFireArms* g =
        gun({"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 100", "ObjectTemplate.fireOnce 1"});
    // A held trigger is a Fire message before every update. The rate would allow a shot in each of
    // the ten frames, so only fireOnce can keep it at one.
    for (int frame = 0; frame < 10; ++frame)
    {
        g->handleMessage(Fire, NoPlayer);
        g->update(Dt, 0);
    }
    EXPECT_EQ(launchedProjectiles().size(), 1u);
    // An update with no Fire message before it is how the gun learns that the trigger was let go.
    g->update(Dt, 0); // released for one update
    g->handleMessage(Fire, NoPlayer);
    EXPECT_EQ(launchedProjectiles().size(), 2u);
}

TEST_F(FireArmsTest, OverheatBlocksShotsUntilItsTimerRunsOut)
{
    KVFireArms* g = gun({"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 100",
                         "ObjectTemplate.heatAddWhenFire 0.25", "ObjectTemplate.timeDelayOnOverHeat 1"});
    // Each shot adds 0.25, so the fourth brings the heat to exactly 1.0 and all four still leave
    // the barrel.
    for (int shot = 0; shot < 4; ++shot)
    {
        g->handleMessage(Fire, NoPlayer);
        updates(g, 1);
    }
    EXPECT_FLOAT_EQ(g->getHeat(), 1.0f);
    EXPECT_EQ(launchedProjectiles().size(), 4u);
    // At full heat the next message fires nothing and starts the overheat timer instead.
    g->handleMessage(Fire, NoPlayer);
    EXPECT_FLOAT_EQ(g->getOverheatTimer(), 1.0f);
    EXPECT_EQ(launchedProjectiles().size(), 4u);
    // Twenty updates do not use up the 1 s delay, so the trigger held all along must neither
    // launch a shot nor get through later.
    for (int frame = 0; frame < 20; ++frame)
    {
        g->handleMessage(Fire, NoPlayer);
        g->update(Dt, 0);
    }
    EXPECT_EQ(launchedProjectiles().size(), 4u);
    EXPECT_FALSE(g->canFire());
}

TEST_F(FireArmsTest, CoolingIsPerSecondWhateverTheFrameTime)
{
    // One shot brings the heat to 0.5, and cooling is 0.3 a second.
    const std::vector<std::string> settings = {"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 100",
                                               "ObjectTemplate.heatAddWhenFire 0.5",
                                               "ObjectTemplate.coolDownPerSec 0.3"};
    KVFireArms* a = gun(settings);
    KVFireArms* b = gun(settings);
    // Both guns first go through the same shot and the same 0.01 s step, which already cools 0.3 x
    // 0.01 = 0.003, so they start the comparison equal.
    for (KVFireArms* g : {a, b})
    {
        g->handleMessage(Fire, NoPlayer);
        updates(g, 1, 0.01f); // the round cycle of 0.01 s runs out
    }
    // Both loops cover 1 s, one in 30 steps and the other in 60. Cooling by the frame would leave
    // the second gun colder; by the second both end near 0.5 - 0.003 - 0.3 = 0.197.
    updates(a, 30, 1.0f / 30.0f);
    updates(b, 60, 1.0f / 60.0f);
    EXPECT_NEAR(a->getHeat(), b->getHeat(), 1e-4f);
    EXPECT_NEAR(a->getHeat(), 0.5f - 0.3f - 0.003f, 1e-3f);
}

TEST_F(FireArmsTest, ChargedWeaponChargesWhileHeldAndFiresOnRelease)
{
    KVFireArms* g =
        gun({"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 100", "ObjectTemplate.velocity 100",
             "ObjectTemplate.velocityDependentOnHeat 1", "ObjectTemplate.heatAddWhenFire 0.4"});
    // On a charged weapon the held alternative trigger adds heat instead of shooting: 0.4, 0.8,
    // then 1.2 capped at 1.0.
    for (int frame = 0; frame < 3; ++frame)
    {
        g->handleMessage(AltFire, NoPlayer);
        g->update(Dt, 0);
    }
    EXPECT_FLOAT_EQ(g->getHeat(), 1.0f);
    EXPECT_TRUE(launchedProjectiles().empty());
    // No message came before this update, so it counts as the release and launches the shot. At
    // full charge the projectile gets the whole velocity of 100, and the charge is used up.
    g->update(Dt, 0); // released
    ASSERT_EQ(launchedProjectiles().size(), 1u);
    EXPECT_FLOAT_EQ(world::physics::physicsNodeOf(launchedProjectiles().front())->getVelocity().z, 100.0f);
    EXPECT_FLOAT_EQ(g->getHeat(), 0.0f);

    updates(g, 2);
    g->handleMessage(Fire, NoPlayer);
    EXPECT_EQ(launchedProjectiles().size(), 2u) << "the primary trigger fires at once at full charge";
}

TEST_F(FireArmsTest, ChargeMagazineDrainsAndRegeneratesPerTick)
{
    // With this magType the magazine acts as a charge: a Fire message takes 5 off at once, without
    // waiting for a round cycle, and launches no projectile.
    KVFireArms* g =
        gun({"ObjectTemplate.magType 1", "ObjectTemplate.magSize 100", "ObjectTemplate.numOfMag 1",
             "ObjectTemplate.roundOfFire 5", "ObjectTemplate.reloadTime 2"});
    g->handleMessage(Fire, NoPlayer);
    EXPECT_EQ(g->currentRounds(), 95);
    EXPECT_TRUE(launchedProjectiles().empty());
    g->update(Dt, 0);
    EXPECT_EQ(g->currentRounds(), 97);
    // Two half ticks together must bring back the 2 rounds that one whole tick did, going from 97
    // to 99.
    g->update(Dt / 2.0f, 0);
    g->update(Dt / 2.0f, 0);
    EXPECT_EQ(g->currentRounds(), 99) << "half ticks add half as much";
    // Three more ticks would bring back more than the one missing round, so this shows the
    // magazine stops at its size.
    updates(g, 3);
    EXPECT_EQ(g->currentRounds(), 100);
}

TEST_F(FireArmsTest, DeviationGrowsWithShotsAndDecaysWithTime)
{
    // The three numbers of setFireDev work as the upper limit 2, the growth of 0.5 a shot and the
    // decay of 0.1 a tick.
    KVFireArms* g = gun({"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 100",
                         "ObjectTemplate.setFireDev 2 0.5 0.1", "ObjectTemplate.setMinDev 0.2"});
    EXPECT_FLOAT_EQ(g->getDeviation(), 0.2f);
    // Five shots would add up to 2.5, so the limit holds it at 2. The gun's update() does not
    // decay the deviation; only updateDeviation() does.
    for (int shot = 0; shot < 5; ++shot)
    {
        g->handleMessage(Fire, NoPlayer);
        updates(g, 1);
    }
    EXPECT_FLOAT_EQ(g->getFireDeviation(), 2.0f);
    g->updateDeviation(Dt);
    EXPECT_FLOAT_EQ(g->getFireDeviation(), 1.9f);
    // The total is the minimum plus the part from firing: 0.2 + 1.9 = 2.1.
    EXPECT_FLOAT_EQ(g->getDeviation(), 2.1f);
    // A step of two ticks takes off 2 x 0.1, from 1.9 to 1.7.
    g->updateDeviation(2.0f * Dt);
    EXPECT_NEAR(g->getFireDeviation(), 1.7f, 1e-5f) << "two ticks' worth of time decay twice";

    KVFireArms* h = gun({"ObjectTemplate.setMinDev 0.2"});
    // The extra value counts at once and through one updateDeviation(), and the second call drops
    // it, so whoever wants it to last must set it again. The time step is 0 to show that calls,
    // not time, use it up.
    h->setExtraDeviation(0.3f);
    EXPECT_FLOAT_EQ(h->getDeviation(), 0.5f);
    h->updateDeviation(0.0f);
    EXPECT_FLOAT_EQ(h->getDeviation(), 0.5f) << "the extra value counts once more";
    h->updateDeviation(0.0f);
    EXPECT_FLOAT_EQ(h->getDeviation(), 0.2f);
}

TEST_F(FireArmsTest, UpdateWithBitFourAdvancesNothing)
{
    KVFireArms* g =
        gun({"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 10", "ObjectTemplate.autoFire 1"});
    g->handleMessage(Reload, NoPlayer);
    g->startReload();
    // Taken before the updates, so the check compares with the time really left and not with a
    // template value.
    const float reload = g->getReloadTimer();
    for (int i = 0; i < 10; ++i)
        g->update(Dt, 4);
    EXPECT_FLOAT_EQ(g->getReloadTimer(), reload);
    EXPECT_TRUE(launchedProjectiles().empty());
}

TEST_F(FireArmsTest, AutoFireShootsWheneverItsTimersAllow)
{
    KVFireArms* g =
        gun({"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 10", "ObjectTemplate.autoFire 1"});
    // Nine updates cover three intervals of 0.1 s, and with no message sent the gun launches one
    // shot for each.
    updates(g, 9);
    EXPECT_EQ(launchedProjectiles().size(), 3u);
    g->handleMessage(Fire, NoPlayer);
    EXPECT_EQ(launchedProjectiles().size(), 3u) << "its own update fires, not the message";
}

TEST_F(FireArmsTest, AutoReloadAsksTheHolderWhenTheMagazineRunsDry)
{
    KVFireArms* g =
        gun({"ObjectTemplate.magSize 1", "ObjectTemplate.numOfMag 2", "ObjectTemplate.roundOfFire 10",
             "ObjectTemplate.reloadTime 0.5", "ObjectTemplate.autoReload 1"});
    // One shot empties the first of two one-round magazines. Three updates take the round, and the
    // fourth is there for the gun to start its reload.
    g->handleMessage(Fire, NoPlayer);
    updates(g, 4); // consumed, then the gun asks itself (it has no holder)
    EXPECT_GT(g->getReloadTimer(), 0.0f);
    // Sixteen updates outlast the 0.5 s reload. The empty magazine is dropped and the last full
    // one remains.
    updates(g, 16);
    EXPECT_EQ(g->getMagazines(), (std::vector<i32>{1}));
}

TEST_F(FireArmsTest, IdleFirearmLeavesThePerFrameUpdateAfterFifteenSeconds)
{
    KVFireArms* g = gun({"ObjectTemplate.magSize 30"});
    g->handleMessage(Reload, NoPlayer);
    ASSERT_TRUE(g->flags & world::ObjectFlags::HasUpdate);
    // Steps of 1 s reach the limit in few calls: 14 s of idling keep the flag, and the fifteenth
    // takes it away.
    updates(g, 14, 1.0f);
    EXPECT_TRUE(g->flags & world::ObjectFlags::HasUpdate);
    updates(g, 1, 1.0f);
    EXPECT_FALSE(g->flags & world::ObjectFlags::HasUpdate);
    // A gun out of the per-frame update would never run its round timer, so a shot has to put it
    // back.
    g->handleMessage(Fire, NoPlayer);
    EXPECT_TRUE(g->flags & world::ObjectFlags::HasUpdate);
}

// Template values that would divide by zero or read a missing magazine.
TEST_F(FireArmsTest, DegenerateTemplatesNeitherDivideByZeroNorReadMissingMagazines)
{
    KVFireArms* noRate =
        gun({"ObjectTemplate.magSize 3", "ObjectTemplate.roundOfFire 0", "ObjectTemplate.recoilSpeed 0"});
    // A rate of 0 would make the interval 1 / 0, so it is answered as 0, meaning no wait between
    // rounds.
    EXPECT_FLOAT_EQ(noRate->getRoundInterval(), 0.0f);
    noRate->handleMessage(Fire, NoPlayer);
    EXPECT_EQ(noRate->currentRounds(), 2) << "without a rate the round is taken at once";
    // Sent with no update in between: with no interval there is nothing left to wait for.
    noRate->handleMessage(Fire, NoPlayer);
    EXPECT_EQ(launchedProjectiles().size(), 2u);

    KVFireArms* none = gun({"ObjectTemplate.numOfMag 0", "ObjectTemplate.autoReload 1"});
    // Having no magazine does not make canFire() false, so the later steps themselves must cope
    // with an empty list.
    EXPECT_TRUE(none->canFire());
    none->handleMessage(Fire, NoPlayer);
    none->handleMessage(Reload, NoPlayer);
    updates(none, 5);
    // Called directly, since both work on the current magazine, which this gun does not have.
    none->useRound();
    none->finishReload();
    // The two projectiles are those of the first gun, as the count covers the whole test.
    EXPECT_EQ(launchedProjectiles().size(), 2u) << "no magazine, no projectile";
    // A gun with a count of 0 already has all its magazines, so it takes nothing.
    EXPECT_EQ(none->refillAmmo(10), 10u);
}

TEST_F(FireArmsTest, PlainFirearmIsReadyAndTheAltLatchBlocksOnlyCanFire)
{
    lines({"ObjectTemplate.create FireArms plain"});
    KVFireArms* g = makeFireArms("plain");
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->isNotReady());
    // -1 stands for no lock time.
    EXPECT_EQ(g->getChangeLockTime(), -1.0f);
    EXPECT_FALSE(g->usesHeat());
    // The latch is the only thing changed here, so the two queries differ by it alone.
    g->setAltFireLatch(true);
    EXPECT_FALSE(g->canFire());
    EXPECT_TRUE(g->canFireNoAltLatch());
}
} // namespace
