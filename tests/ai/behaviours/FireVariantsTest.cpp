// The large-bore, unarmed-tracking and driver fire behaviours over the fire test doubles.
#include "FireTestSupport.h"

#include "AIInterfaces/IAIMain.h"
#include "ai/behaviours/BBFire3d.h"
#include "ai/behaviours/BBFireDriver.h"
#include "ai/behaviours/BBFireLargeBore.h"
#include "ai/behaviours/BBFireUnarmed.h"

#include <gtest/gtest.h>

namespace firetest
{
namespace
{
// Puts enemies at chosen distances and values in front of a test bot, runs the fire behaviours'
// think, and reads back the target, the score, what was handed to the plan builder and how often
// the world was asked. The behaviours share the fixture's bot, own vehicle, rifle, target list and
// world, whose range works out at 100 m in the distances used. Memory and targets outlive a think,
// so a loop that needs a clean start calls bot.forget() and targets.clear(). The previous target
// also lives on inside a behaviour and sways its next choice until reset is called.
class LargeBoreTest : public FireFixture
{
protected:
    f32 think(f32 weight = 1.0f) { return behaviour.think(&bot, true, weight); }
    BBFireLargeBore behaviour{FireId, 1, &builder, BotCount, false};
};

TEST_F(LargeBoreTest, MinimumRangeAndTheUsableRangeDecideWhatCounts)
{
    // The lower bound is inclusive: 30 under a minRange of 40 is refused, 40 at 40 is accepted.
    // The last row is refused at the far end although 95 is still inside the rifle's range of 100.
    const struct
    {
        f32 distance, minRange;
        bool fixed, candidate;
    } cases[] = {
        {30.0f, 40.0f, false, false}, // the only weapon is too close
        {40.0f, 40.0f, false, true},
        {95.0f, 0.0f, false, false}, // no search map: every cell counts as free
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.distance << " m, minRange " << c.minRange << (c.fixed ? ", fixed" : ""));
        // The bot's memory and the target objects are separate stores, so both are emptied;
        // otherwise the enemy of the last row would compete with the new one.
        bot.forget();
        targets.clear();
        // Without the reset, the target picked in the last row would still be the behaviour's
        // previous target.
        behaviour.reset(&bot);
        rifle.weapon.weaponTemplate.minRange = c.minRange;
        if (c.fixed)
            own->drop(AiPlugInType::Mobile);
        else
            own->add<TestMobile>()->maxSpeed = 5.0f;
        FireEntry* t = enemy(Vec3(0.0f, 0.0f, c.distance), 10.0f);
        think();
        EXPECT_EQ(behaviour.getTarget(&bot) == handleOf(t), c.candidate);
    }
    // A fixed gun tests its line of fire only within 0.89 of its range (where it scores 0
    // from two thirds of the range on).
    rifle.weapon.weaponTemplate.minRange = 0.0f;
    own->drop(AiPlugInType::Mobile);
    // The limit is inclusive: 89.0 is exactly 0.89 of 100 and gets one line test, 89.5 lies beyond
    // it and gets none.
    for (const auto& [distance, tested] : {std::pair{89.0f, 1}, std::pair{89.5f, 0}})
    {
        bot.forget();
        targets.clear();
        enemy(Vec3(0.0f, 0.0f, distance), 10.0f);
        // Zeroed just before think, so the count belongs to this one distance.
        world.lineTests = 0;
        // The score is zero on both sides of the limit, so only the line test counter can tell the
        // two distances apart.
        EXPECT_EQ(think(), 0.0f);
        EXPECT_EQ(world.lineTests, tested) << distance;
    }
}

TEST_F(LargeBoreTest, TheRangeFactorIsNinetyPercentCloseAndNothingFromTwoThirdsOfTheRange)
{
    own->drop(AiPlugInType::Mobile);
    const struct
    {
        f32 distance;
        // The cut-off itself scores nothing: 66 is just under 100 / 1.5 = 66.67 and scores, 66.67
        // and 80 do not.
        bool scores;
    } cases[] = {{100.0f / 15.0f, true}, {3.0f, true}, {66.0f, true}, {100.0f / 1.5f, false}, {80.0f, false}};
    // A negative value means no near score has been stored yet. The first row (6.67 m) stores one
    // and the second (3 m) is compared with it, so the near rows must stay in the table together.
    f32 nearScore = -1.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        bot.forget();
        targets.clear();
        enemy(Vec3(0.0f, 0.0f, c.distance), 10.0f);
        const f32 score = think();
        EXPECT_EQ(score > 0.0f, c.scores);
        // Same expression as in the first row, so that row passes by exact equality and no
        // rounding can push it out.
        if (c.distance <= 100.0f / 15.0f)
        {
            if (nearScore >= 0.0f)
            {
                EXPECT_EQ(score, nearScore) << "r is 0.9 up to a fifteenth of the range";
            }
            nearScore = score;
        }
    }
}

TEST_F(LargeBoreTest, ADangerousEnemyFromTheWorldOutranksRememberedOnesAndSetsTheOption)
{
    builder.kind = IFirePlanBuilder::Fire2d;
    // Danger means a strength strictly above this threshold: 6 against 5 is dangerous, 5 against 5
    // further down is not.
    bot.threshold = 5;
    FireEntry* remembered = enemy(Vec3(0.0f, 0.0f, 10.0f), 50.0f);
    // Filed by hand instead of through enemy(), so the bot has no memory of it and can learn of it
    // only from the world's list.
    targets.push_back(std::make_unique<Filed>());
    Filed& listed = *targets.back();
    listed->position = Vec3(0.0f, 0.0f, 60.0f);
    // Far weaker than the remembered enemy (0.1 against 50) and six times as far away, so it can
    // win only by being dangerous, not by its value.
    listed->basicTemp = 0.1f;
    listed->add<TestPhysical>(CSTInfantry);
    listed->add<TestUnit>()->strengths[CSTInfantry] = 6.0f;
    world.enemies = {listed.handle};
    const f32 score = think(3.0f);
    EXPECT_EQ(world.lastRadius, 850.0f);
    EXPECT_EQ(behaviour.getTarget(&bot), listed.handle);
    EXPECT_TRUE(builder.withOption);
    EXPECT_TRUE(builder.option) << "found in the world's list";
    // The first think used weight 3, so weight 6 must give exactly twice that score.
    EXPECT_FLOAT_EQ(think(6.0f), 2.0f * score) << "a dangerous target's score follows the weight";

    // Not dangerous: the remembered one is best, handed over without the option, and the
    // score does not follow the weight.
    listed->get<TestUnit>()->strengths[CSTInfantry] = 5.0f;
    const f32 first = think(1.0f);
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(remembered));
    EXPECT_FALSE(builder.option);
    // Weight 7 against weight 1 with an identical score: the factor applies to dangerous targets
    // only.
    EXPECT_EQ(think(7.0f), first);

    // An anti-aircraft vehicle never asks the world.
    own->get<TestArmament>()->antiAircraft = true;
    // The thinks above have already queried the world, so the counter has to start again from zero
    // here.
    world.enemyQueries = 0;
    think();
    EXPECT_EQ(world.enemyQueries, 0);
}

TEST_F(LargeBoreTest, DriverModeRatesTheFirstSecondaryUnitsWeapons)
{
    // The last constructor argument selects driver mode; the fixture's own behaviour passes false
    // there.
    BBFireLargeBore driver(FireId, 1, &builder, BotCount, true);
    enemy(Vec3(0.0f, 0.0f, 20.0f), 10.0f);
    // With the bot's own armament gone, any score can come only from a secondary unit's weapons.
    own->drop(AiPlugInType::Armament);
    EXPECT_EQ(driver.think(&bot, true, 1.0f), 0.0f) << "no secondary unit";
    EXPECT_FALSE(driver.isDirty(&bot));

    Filed turret;
    turret->side = 1;
    // The empty first slot must be skipped without shifting the numbering: the rifle is in slot 1,
    // and 1 is the weapon index the builder receives.
    turret->add<TestArmament>()->weapons = {nullptr, rifle.get()};
    own->secondaries = {turret.handle};
    EXPECT_GT(driver.think(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(builder.weapon, 1);
}

class UnarmedTest : public FireFixture
{
protected:
    // Reads the tracking value through getFireValue, because this behaviour's utility stays at
    // zero and would show nothing.
    f32 valueAfterThink()
    {
        behaviour.think(&bot, true, 1.0f);
        return behaviour.getFireValue(&bot);
    }
    BBFireUnarmed behaviour{FireId, 1, BotCount};
};

TEST_F(UnarmedTest, TracksTheBestThreatWithoutEverScoring)
{
    // A target closer than 0.5 m counts as 0.5 m away; beyond 250 m it is not seen.
    enemy(Vec3(0.0f, 0.0f, 0.2f));
    const f32 close = valueAfterThink();
    EXPECT_GT(close, 0.0f);
    EXPECT_EQ(behaviour.getUtility(&bot), 0.0f);
    // The value is also published on the bot as its fire demand, not just kept in the behaviour.
    EXPECT_EQ(bot.fireDemand, close);
    // The target's real position and the sample remembered by the bot are stored apart; both move
    // together so that they agree whichever one is read. At 0.5 m the value equals the one at 0.2
    // m, which shows the clamp.
    targets.front()->entry->position = bot.memory.front()->worldSample = Vec3(0.0f, 0.5f, 0.0f);
    EXPECT_EQ(valueAfterThink(), close);
    targets.front()->entry->position = bot.memory.front()->worldSample = Vec3(0.0f, 0.0f, 251.0f);
    EXPECT_EQ(valueAfterThink(), 0.0f);
    // Losing the target by distance marks the behaviour dirty and leaves the bot without a target.
    EXPECT_TRUE(behaviour.isDirty(&bot));
    EXPECT_EQ(bot.target, NoAiHandle);

    bot.forget();
    targets.clear();
    EXPECT_EQ(valueAfterThink(), 0.0f) << "an empty memory";
    EXPECT_TRUE(behaviour.isDirty(&bot));
    EXPECT_EQ(behaviour.getSelectedUtility(&bot), 0.00001f) << "never chosen";
}

TEST_F(UnarmedTest, ASightingTwentySecondsOldCountsHalfAndThePreviousTargetNeedsTwentyPercent)
{
    // v = (strength + basicTemp) x ... / (0.3 d): basicTemp alone sets the ratio.
    KnownEntry* record = nullptr;
    // The third argument hands back the memory record, which is needed later to age the sighting.
    FireEntry* previous = enemy(Vec3(0.0f, 0.0f, 100.0f), 10.0f, &record);
    behaviour.think(&bot, true, 1.0f);
    ASSERT_EQ(behaviour.getTarget(&bot), handleOf(previous));
    // Both enemies stand 100 m away, so distance cancels out. The previous target is worth 10 and
    // a rival must beat 10 x 1.2 = 12: 11.9 fails, and 12.1 below succeeds.
    FireEntry* rival = enemy(Vec3(0.0f, 0.0f, 100.0f), 11.9f);
    behaviour.think(&bot, true, 1.0f);
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(previous));
    // Keeping the same target does not count as a change.
    EXPECT_FALSE(behaviour.isDirty(&bot));
    rival->basicTemp = 12.1f;
    behaviour.think(&bot, true, 1.0f);
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(rival));

    // 20 s out of sight: half; 10 at half against 6: the sighting in view wins.
    record->unseen = true;
    // Set back from the AI clock, so the sighting is 20 s old without the test having to wait.
    record->unseenSince = aiClockTime() - 20.0f;
    rival->basicTemp = 6.0f;
    previous->basicTemp = 10.0f;
    behaviour.reset(&bot);
    behaviour.think(&bot, true, 1.0f);
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(rival));
    rival->basicTemp = 4.9f;
    // Needed for the result below: the rival was just chosen, and with the previous-target margin
    // its 4.9 would count as 5.88 and beat the halved 5. After the reset, plain 5 beats 4.9.
    behaviour.reset(&bot);
    behaviour.think(&bot, true, 1.0f);
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(previous));
}

class DriverTest : public FireFixture
{
protected:
    // The only weapon sits on an unmanned turret and the bot's own armament is removed, so
    // whatever the behaviour does must go through the secondary unit.
    DriverTest()
    {
        turret->side = 1;
        turret->add<TestArmament>()->weapons = {rifle.get()};
        turret->add<TestUnit>()->occupied = false;
        own->secondaries = {turret.handle};
        own->drop(AiPlugInType::Armament);
        enemy(Vec3(0.0f, 0.0f, 20.0f), 10.0f);
    }
    Filed turret;
    BBFireDriver behaviour{FireId, 1, &builder, BotCount};
};

TEST_F(DriverTest, AnUnmannedGunTracksOnlyAndAMannedOneFiresAsTheLargeBoreBehaviour)
{
    // The driver behaviour itself owns the builder, not the large-bore behaviour inside it.
    EXPECT_EQ(builder.getOwner(), &behaviour);
    EXPECT_EQ(behaviour.think(&bot, true, 1.0f), 0.0f);
    EXPECT_FALSE(behaviour.isDirty(&bot));
    EXPECT_GT(behaviour.getUnarmed()->getFireValue(&bot), 0.0f) << "the unarmed behaviour tracks";
    // The builder is switched off while nobody mans the gun, so tracking cannot lead to a fire
    // plan; manning the turret switches it on again.
    EXPECT_FALSE(builder.isEnabled(&bot));

    turret->get<TestUnit>()->occupied = true;
    const f32 score = behaviour.think(&bot, true, 1.0f);
    EXPECT_GT(score, 0.0f);
    // Score and dirty state are those of the inner large-bore behaviour, passed through unchanged.
    EXPECT_EQ(score, behaviour.getLargeBore()->getUtility(&bot));
    EXPECT_EQ(behaviour.isDirty(&bot), behaviour.getLargeBore()->isDirty(&bot));
    EXPECT_TRUE(builder.isEnabled(&bot));

    own->secondaries.clear();
    EXPECT_EQ(behaviour.think(&bot, true, 1.0f), 0.0f) << "no secondary unit";
    // With no secondary unit left, the dirty state does not linger from the manned think before.
    EXPECT_FALSE(behaviour.isDirty(&bot));
}
class Fire3dTest : public FireFixture
{
protected:
    // Member initialisers run before this body, so the builder's kind is set after the behaviour
    // is constructed but before its first think.
    Fire3dTest() { builder.kind = IFirePlanBuilder::Fire3d; }
    f32 think(f32 weight = 1.0f) { return behaviour.think(&bot, true, weight); }
    // An enemy the AI world lists but the bot does not remember.
    FireEntry* listed(const Vec3& at, f32 basicTemp)
    {
        targets.push_back(std::make_unique<Filed>());
        Filed& t = *targets.back();
        t->position = at;
        t->basicTemp = basicTemp;
        t->add<TestPhysical>(CSTInfantry);
        // The handle stays in the world's list when the bot forgets, which the tests below use to
        // tell listed enemies from remembered ones.
        world.enemies.push_back(t.handle);
        return t.entry;
    }
    BBFire3d behaviour{FireId, 1, &builder, BotCount};
};

TEST_F(Fire3dTest, ATargetAheadCountsFourTimesOneBehind)
{
    // Both stand 40 m away and the one ahead is worth 1 x 4 = 4, so 3.9 behind loses and 4.1
    // behind wins.
    for (const auto& [behindValue, aheadWins] : {std::pair{3.9f, true}, std::pair{4.1f, false}})
    {
        bot.forget();
        targets.clear();
        behaviour.reset(&bot);
        FireEntry* ahead = enemy(Vec3(0.0f, 0.0f, 40.0f), 1.0f);
        FireEntry* behind = enemy(Vec3(0.0f, 0.0f, -40.0f), behindValue);
        think();
        EXPECT_EQ(behaviour.getTarget(&bot), handleOf(aheadWins ? ahead : behind)) << behindValue;
        EXPECT_FALSE(builder.flagA || builder.flagB);
    }
}

TEST_F(Fire3dTest, GroundTargetsGainUpToThreeRangesAndAircraftNothingFromOneAndAHalf)
{
    // With a range of 100, 300 m is exactly three ranges. Going on to 400 changes nothing, while
    // 150 scores less.
    enemy(Vec3(0.0f, 0.0f, 300.0f), 1.0f);
    const f32 atThree = think();
    EXPECT_GT(atThree, 0.0f) << "no distance rejects a target";
    bot.memory.front()->worldSample = targets.front()->entry->position = Vec3(0.0f, 0.0f, 400.0f);
    EXPECT_EQ(think(), atThree);
    bot.memory.front()->worldSample = targets.front()->entry->position = Vec3(0.0f, 0.0f, 150.0f);
    EXPECT_LT(think(), atThree);
    targets.front()->entry->setType(ITAir, true);
    // Set so that the zero comes from the distance, 1.5 ranges, and not merely from the target
    // being an aircraft.
    own->get<TestArmament>()->antiAircraft = true;
    EXPECT_EQ(think(), 0.0f);
}

TEST_F(Fire3dTest, TheWorldsEnemiesCountOnlyWithoutARememberedPreviousTarget)
{
    FireEntry* remembered = enemy(Vec3(0.0f, 0.0f, 40.0f), 1.0f);
    think();
    ASSERT_EQ(behaviour.getTarget(&bot), handleOf(remembered));
    // Much more valuable than the remembered enemy and dangerous too, yet it is ignored as long as
    // the previous target is in memory.
    FireEntry* strong = listed(Vec3(0.0f, 0.0f, 60.0f), 100.0f);
    strong->add<TestUnit>()->strengths[CSTInfantry] = 5.0f;
    world.enemyQueries = 0;
    think();
    EXPECT_EQ(world.enemyQueries, 0) << "the previous target is still remembered";
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(remembered));

    bot.forget();
    behaviour.reset(&bot);
    think();
    EXPECT_EQ(world.enemyQueries, 1);
    // This behaviour passes -1 as its search radius, where the large-bore one passes 850.
    EXPECT_EQ(world.lastRadius, -1.0f);
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(strong)) << "a dangerous enemy from the list";

    // An enemy the bot remembers is never rated from the list.
    bot.remember(handleOf(strong), strong->position)->unseen = true;
    strong->setType(ITAir, true); // and, remembered, not worth anything
    behaviour.reset(&bot);
    // The enemy is still in the world's list, so a zero score shows that being remembered takes it
    // out of that rating.
    EXPECT_EQ(think(), 0.0f);
}

TEST_F(Fire3dTest, StructuresAreTheLastCategoryAndScoreTheirSumWhateverTheWeight)
{
    FireEntry* bunker = listed(Vec3(0.0f, 0.0f, 60.0f), 4.0f);
    bunker->setType(ITStructure, true);
    FireEntry* shed = listed(Vec3(0.0f, 0.0f, 30.0f), 1.0f);
    shed->add<TestUnit>()->occupied = false; // nobody mans it: a structure too
    const f32 score = think(1.0f);
    EXPECT_GT(score, 0.0f);
    // Its value of 4 outweighs the shed's 1, even at twice the distance.
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(bunker));
    EXPECT_TRUE(builder.flagA && builder.flagB);
    EXPECT_EQ(think(5.0f), score);

    // A weak enemy unit (category two) comes before them, handed over without the flags.
    bot.threshold = 5;
    FireEntry* soldier = listed(Vec3(0.0f, 0.0f, 50.0f), 1.0f);
    soldier->add<TestUnit>();
    // No reset is needed: the previous target, the bunker, was only listed and never remembered,
    // so the world is asked again.
    think();
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(soldier));
    EXPECT_FALSE(builder.flagA || builder.flagB);
}
} // namespace
} // namespace firetest
