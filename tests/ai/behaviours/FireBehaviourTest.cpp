// The fire behaviour over a recording fire builder and test entries: which remembered enemy
// it chooses and with which weapon, what it scores, when it keeps its previous target and
// when it gives up.
#include "AiTestSupport.h"
#include "FireTestSupport.h"

#include "ai/AIRadio.h"
#include "ai/AiHelpers.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/BBFire.h"
#include "ai/behaviours/FireRating.h"
#include "game/RadioMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace firetest
{
namespace
{
// Drives one fire behaviour with hand-made enemies and checks each think from several sides. An
// enemy is filed and remembered by the bot, think rates it, and the result shows in the returned
// score, the behaviour's target, the bot's current target and the recording builder's plan flag.
// The bot, its vehicle, the rifle, the world and the behaviour keep their state between thinks of
// one test. A loop over cases therefore has to forget the memory, clear the targets and restore
// what the last case changed before it adds a new enemy.
class FireBehaviourTest : public FireFixture
{
protected:
    // Runs the full choice; the cheap update needs a direct call with false as the second
    // argument.
    f32 think(f32 weight = 1.0f) { return behaviour.think(&bot, true, weight); }
    BBFire behaviour{FireId, 1, &builder, BotCount};
};

// Order matters here: the dirty flag has to be read before the second think, which finds the same
// enemy again and must leave the flag false.
TEST_F(FireBehaviourTest, ARememberedEnemyInRangeIsHandedToTheBuilderWithItsWeapon)
{
    FireEntry* soldier = enemy(Vec3(0.0f, 0.0f, 40.0f));
    const f32 score = think(2.0f);
    EXPECT_GT(score, 0.0f);
    EXPECT_EQ(behaviour.getUtility(&bot), score);
    EXPECT_EQ(bot.fireDemand, score);
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(soldier));
    EXPECT_EQ(bot.target, handleOf(soldier)) << "the bot's current target";
    EXPECT_EQ(builder.target, handleOf(soldier));
    EXPECT_EQ(builder.weapon, 0);
    EXPECT_FALSE(builder.flagA || builder.flagB || builder.withOption);
    EXPECT_TRUE(builder.isEnabled(&bot));
    EXPECT_TRUE(behaviour.isDirty(&bot)) << "a new target asks for a new choice";
    EXPECT_FLOAT_EQ(think(1.0f), score / 2.0f) << "the score scales with the weight";
    EXPECT_FALSE(behaviour.isDirty(&bot)) << "the same target is kept";
}

// Each case removes one condition a candidate must meet. The target is first chosen in good state,
// so the second think shows that a held target is dropped too, not merely that none is picked.
TEST_F(FireBehaviourTest, NoCandidateLeavesNoTargetADisabledPlanAndAReselection)
{
    const struct
    {
        const char* name;
        // A null function stands for the case without memory, where the loop forgets the record
        // instead of changing it.
        std::function<void(FireEntry*, KnownEntry*)> spoil;
    } cases[] = {
        {"no memory", nullptr},
        {"friend", [](FireEntry* t, KnownEntry*) { t->side = 1; }},
        {"dead", [](FireEntry* t, KnownEntry*) { t->get<TestPhysical>()->health = 0.0f; }},
        {"no physical", [](FireEntry* t, KnownEntry*) { t->drop(AiPlugInType::Physical); }},
        {"no unit", [](FireEntry* t, KnownEntry*) { t->drop(AiPlugInType::Unit); }},
        {"not manned", [](FireEntry* t, KnownEntry*) { t->get<TestUnit>()->occupied = false; }},
        {"low priority", [](FireEntry* t, KnownEntry*) { t->setType(ITLowPriority, true); }},
        {"vegetation", [](FireEntry* t, KnownEntry*) { t->setType(ITVegetation, true); }},
        {"no temperature", [](FireEntry* t, KnownEntry*) { t->setType(ITNoTemperature, true); }},
        {"place without index",
         [](FireEntry*, KnownEntry* r)
         {
             // Both fields are needed for this case: the record is marked as an entry but carries
             // no valid part index.
             r->entryFlag = true;
             r->partIndex = -1;
         }},
        {"no weapon strength",
         [this](FireEntry*, KnownEntry*) { rifle.weapon.weaponTemplate.setStrength(0, 0); }},
        {"stale handle", [this](FireEntry*, KnownEntry* r) { r->handle = own.handle + 1; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes the "no weapon strength" case, which zeroes the shared rifle. Without this the
        // next case would fail at its first think, before its own condition is reached.
        rifle.weapon.weaponTemplate.setStrength(0, 1);
        bot.forget();
        targets.clear();
        KnownEntry* record = nullptr;
        FireEntry* t = enemy(Vec3(0.0f, 0.0f, 20.0f), 1.0f, &record);
        ASSERT_GT(think(), 0.0f) << "the target before it is spoiled";
        if (c.spoil)
            c.spoil(t, record);
        else
            bot.forget();
        EXPECT_EQ(think(), 0.0f);
        EXPECT_EQ(behaviour.getTarget(&bot), NoAiHandle);
        EXPECT_EQ(bot.target, NoAiHandle);
        EXPECT_FALSE(builder.isEnabled(&bot));
        EXPECT_TRUE(behaviour.isDirty(&bot));
    }
}

// Giving up asks for a new choice if a plan was enabled at the time. With the builder enabled
// before think the behaviour turns dirty; with it disabled it stays quiet, so a bot that cannot
// fire does not request a choice on each think.
TEST_F(FireBehaviourTest, AMissingPartOrBuilderGivesUpWithTheBuildersFlag)
{
    enemy(Vec3(0.0f, 0.0f, 20.0f));
    for (AiPlugInType kind : {AiPlugInType::Unit, AiPlugInType::Physical, AiPlugInType::Armament})
    {
        SCOPED_TRACE(i32(kind));
        // A fresh vehicle per round, complete but for the one dropped component, so that each of
        // the three is shown to be required by itself.
        Filed vehicle;
        vehicle->add<TestPhysical>(CSTLightArmour);
        vehicle->add<TestUnit>();
        vehicle->add<TestArmament>()->weapons = {rifle.get()};
        vehicle->drop(kind);
        bot.vehicle = vehicle.handle;
        for (bool enabled : {true, false})
        {
            enabled ? builder.enable(&bot) : builder.disable(&bot);
            EXPECT_EQ(think(), 0.0f);
            EXPECT_EQ(behaviour.isDirty(&bot), enabled);
            EXPECT_FALSE(builder.isEnabled(&bot));
        }
    }
    // The vehicles of the loop are gone by now, so the bot gets its lasting one back before the
    // null builder is tried.
    bot.vehicle = own.handle;
    BBFire unbuilt(FireId, 1, nullptr, BotCount);
    EXPECT_EQ(unbuilt.think(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(unbuilt.getTarget(&bot), NoAiHandle);
    // The behaviour is sized for BotCount bots, so the valid indices end at BotCount - 1 and this
    // bot has no slot. Both think and getTarget must check the index before they use it.
    FireBot beyond(BotCount);
    beyond.vehicle = own.handle;
    EXPECT_EQ(behaviour.think(&beyond, true, 1.0f), 0.0f) << "an index beyond the arrays";
    EXPECT_EQ(behaviour.getTarget(&beyond), NoAiHandle);
}

TEST_F(FireBehaviourTest, ALandVehicleInWaterDeeperThanOneAndAHalfDoesNotFire)
{
    enemy(Vec3(0.0f, 0.0f, 20.0f));
    const struct
    {
        // Water height less ground height. The ground lies at 2, so a depth of 1.5 puts the water
        // at 3.5 and one of 1.6 at 3.6; the limit itself still fires.
        f32 depth;
        i32 type; // -1: a land vehicle
        bool fires;
    } cases[] = {{1.5f, -1, true}, {1.6f, -1, false}, {3.0f, ITNaval, true}, {3.0f, ITAir, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " type " << c.type);
        world.ground = 2.0f;
        world.water = 2.0f + c.depth;
        // The type is a bit number. With -1 all bits are cleared, which leaves neither naval nor
        // air set and makes the vehicle count as a land one.
        own->informationTypes = c.type < 0 ? 0u : 1u << c.type;
        // Enabled again for each case, because giving up leaves the plan disabled and turns the
        // behaviour dirty just when a plan was running.
        builder.enable(&bot);
        EXPECT_EQ(think() > 0.0f, c.fires);
        EXPECT_EQ(builder.isEnabled(&bot), c.fires);
        if (!c.fires)
        {
            EXPECT_TRUE(behaviour.isDirty(&bot));
            EXPECT_EQ(bot.target, NoAiHandle);
        }
    }
}

TEST_F(FireBehaviourTest, ThePreviousTargetStaysUnlessTheBestScoresMoreThanOnePointTwoTimesAsMuch)
{
    // basicTemp is the only difference: the score is linear in it.
    for (const auto& [previousValue, stays] : {std::pair{9.0f, true}, std::pair{8.0f, false}})
    {
        SCOPED_TRACE(previousValue);
        bot.forget();
        targets.clear();
        FireEntry* previous = enemy(Vec3(0.0f, 0.0f, 40.0f), previousValue * 0.1f);
        // Makes the weaker enemy the held target while it is the sole candidate; the better one
        // must not be known yet.
        think();
        ASSERT_EQ(behaviour.getTarget(&bot), handleOf(previous));
        FireEntry* better = enemy(Vec3(0.0f, 0.0f, 40.0f), 1.0f);
        const f32 score = think();
        EXPECT_EQ(behaviour.getTarget(&bot), handleOf(stays ? previous : better));
        EXPECT_EQ(builder.target, behaviour.getTarget(&bot));
        EXPECT_EQ(behaviour.isDirty(&bot), !stays);

        // The score is the best candidate's, kept target or not.
        FireBot alone(2);
        // This bot knows just the better enemy and holds no earlier target, so its score is the
        // reference for the best candidate's value.
        alone.vehicle = own.handle;
        alone.remember(handleOf(better), better->position);
        EXPECT_EQ(behaviour.think(&alone, true, 1.0f), score);
    }
    const struct
    {
        f32 kept, best;
        // Equality goes to the new target: 1.0 against exactly 1.2 is not kept, while 1.0 against
        // 1.19 is.
        bool stays;
    } margins[] = {{0.9f, 1.0f, true},
                   {0.8f, 1.0f, false},
                   {1.0f, 1.2f, false},
                   {1.0f, 1.19f, true},
                   {5.0f, 5.0f * 1.2f, false}};
    for (const auto& m : margins)
        EXPECT_EQ(fire::keepsPrevious(m.kept, m.best), m.stays) << m.kept << " against " << m.best;
}

TEST_F(FireBehaviourTest, TiesGoToTheFirstRememberedAndTheLowerWeapon)
{
    Gun same{1, 100.0f, 10}, stronger{2, 100.0f, 10};
    // No target is held yet, so the margin for a previous one plays no part and the order of
    // remembering alone breaks the tie.
    FireEntry* first = enemy(Vec3(0.0f, 0.0f, 40.0f));
    enemy(Vec3(0.0f, 0.0f, 40.0f));
    own->get<TestArmament>()->weapons = {rifle.get(), same.get()};
    think();
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(first));
    EXPECT_EQ(builder.weapon, 0);
    // The empty slot is skipped but still counts in the numbering, so the stronger gun is reported
    // as weapon 2.
    own->get<TestArmament>()->weapons = {rifle.get(), nullptr, stronger.get()};
    behaviour.reset(&bot);
    think();
    EXPECT_EQ(builder.weapon, 2);
    EXPECT_EQ(behaviour.getPreferredWeapon(&bot), 2);
}

TEST_F(FireBehaviourTest, UnlimitedAmmunitionCountsAs65536ShotsAndAnEmptyWeaponStillGivesItsRange)
{
    enemy(Vec3(0.0f, 0.0f, 40.0f));
    rifle.weapon.weapon.setMagazines({-1});
    const f32 unlimited = think();
    rifle.weapon.weapon.setMagazines({65536});
    EXPECT_EQ(think(), unlimited);
    rifle.weapon.weapon.setMagazines({65535});
    // An upper bound: one shot fewer may not score above the unlimited weapon, with 1e-6 left for
    // rounding.
    EXPECT_LT(think(), unlimited + 1e-6f);
    rifle.weapon.weapon.setMagazines({0});
    EXPECT_EQ(think(), 0.0f) << "the only weapon is empty";

    // A fixed gun: the empty long gun's range lets the short one fire at 60 m.
    own->drop(AiPlugInType::Mobile);
    Gun shortGun{1, 50.0f, 10};
    own->get<TestArmament>()->weapons = {rifle.get(), shortGun.get()};
    // Moves both the remembered place and the real one to 60 m, so the two agree whichever is
    // read.
    bot.memory.front()->worldSample = targets.front()->entry->position = Vec3(0.0f, 0.0f, 60.0f);
    // 60 m lies beyond both 55 and 50. At 300 the enemy becomes a candidate, and the 50 m gun is
    // chosen because the rifle has no shots.
    rifle.weapon.weaponTemplate.maxRange = 55.0f;
    EXPECT_EQ(think(), 0.0f) << "beyond every range";
    rifle.weapon.weaponTemplate.maxRange = 300.0f;
    EXPECT_GT(think(), 0.0f);
    EXPECT_EQ(builder.weapon, 1);
    // The count is not reset in this test, so the thinks before this one, including the one out of
    // range, must not have tested a line.
    EXPECT_EQ(world.lineTests, 1) << "a fixed gun tests its line of fire";
    world.blocked = true;
    EXPECT_EQ(think(), 0.0f);
    // Clears the line again so that the next zero comes from the aim limits alone.
    world.blocked = false;
    own->get<TestControl>()->within = false;
    EXPECT_EQ(think(), 0.0f) << "outside the gun's aim limits";
}

TEST_F(FireBehaviourTest, AircraftAreEngagedByAntiAircraftWeaponsOrOnlyWhenCloseAndSlow)
{
    const struct
    {
        f32 distance, speed;
        // The 51 m row is still inside the rifle's 100 m range, so the closer limit for aircraft
        // is what rejects it. The 95 m row shows that an anti-aircraft gun also fires beyond 0.9
        // of its range.
        bool antiAircraft, fires;
    } cases[] = {
        {40.0f, 0.0f, false, true},  {51.0f, 0.0f, false, false}, {40.0f, 5.0f, false, true},
        {40.0f, 5.5f, false, false}, {89.0f, 30.0f, true, true},  {95.0f, 0.0f, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.distance << " m, speed " << c.speed << (c.antiAircraft ? ", AA" : ""));
        bot.forget();
        targets.clear();
        FireEntry* plane = enemy(Vec3(0.0f, 0.0f, c.distance));
        plane->setType(ITAir, true);
        plane->add<TestMobile>()->velocity = Vec3(c.speed, 0.0f, 0.0f);
        own->get<TestArmament>()->antiAircraft = c.antiAircraft;
        EXPECT_EQ(think() > 0.0f, c.fires);
    }
    // Within 0.9 of the range an anti-aircraft gun rates a fast aircraft at full pursuit, so
    // it beats a ground target of the same value moving at the same speed.
    bot.forget();
    targets.clear();
    // Remembered first, the ground target would win a tie, so the plane has to score strictly
    // more. This part also relies on the last row having left antiAircraft set.
    FireEntry* ground = enemy(Vec3(0.0f, 0.0f, 40.0f));
    ground->add<TestMobile>()->velocity = Vec3(30.0f, 0.0f, 0.0f);
    FireEntry* plane = enemy(Vec3(0.0f, 0.0f, 40.0f));
    plane->setType(ITAir, true);
    plane->add<TestMobile>()->velocity = Vec3(30.0f, 0.0f, 0.0f);
    think();
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(plane));
}

TEST_F(FireBehaviourTest, AMobileBotPursuesUpToFiveTimesItsSpeedBeyondRangeAndAFixedGunNever)
{
    const struct
    {
        f32 distance;
        // The range is 100 m, and a top speed of 5 adds 5 x 5 = 25 m: 125 is accepted and 126 is
        // not. A fixed gun already stops at 101.
        bool mobile, candidate;
    } cases[] = {
        {100.0f, false, true}, {101.0f, false, false}, {125.0f, true, true},
        {126.0f, true, false}, {100.5f, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.distance << (c.mobile ? " m, mobile" : " m, fixed"));
        bot.forget();
        targets.clear();
        if (c.mobile)
            own->add<TestMobile>()->maxSpeed = 5.0f;
        else
            own->drop(AiPlugInType::Mobile);
        FireEntry* t = enemy(Vec3(0.0f, 0.0f, c.distance));
        think();
        // Compares the target and not the score, because a candidate may be held with a score of
        // 0.
        EXPECT_EQ(behaviour.getTarget(&bot) == handleOf(t), c.candidate);
    }
    // At 1.5 times the range the range factor is 0: a candidate, but worth nothing.
    bot.forget();
    targets.clear();
    // Speed 20 stretches the pursuit to 100 + 5 x 20 = 200 m, so 150 m is within reach and the
    // zero comes from the range factor.
    own->add<TestMobile>()->maxSpeed = 20.0f;
    enemy(Vec3(0.0f, 0.0f, 150.0f));
    EXPECT_EQ(think(), 0.0f);
}

TEST_F(FireBehaviourTest, AWeakGroupCountsAThirdAndRadioAndOrdersScaleTheScore)
{
    // A group whose threat does not exceed the threshold is worth 0.33 of its value.
    bot.threshold = 5;
    // Strength 5 equals the threshold and does not exceed it, so the value is (1 + 5) x 0.33 =
    // 1.98. The strong one's 6 does exceed it and counts in full, about 3.59 + 6 = 9.59.
    FireEntry* weak = enemy(Vec3(0.0f, 0.0f, 40.0f), 1.0f);
    weak->get<TestUnit>()->strengths[CSTInfantry] = 5.0f;
    FireEntry* strong = enemy(Vec3(0.0f, 0.0f, 40.0f), 0.33f * 11.0f / 1.01f);
    strong->get<TestUnit>()->strengths[CSTInfantry] = 6.0f;
    think();
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(strong));
    strong->basicTemp = 0.3f * 11.0f - 6.0f; // (basicTemp + 6) below 0.33 x (1 + 5)... minus a margin
    // Gives -4.2, so the strong group is now worth -4.2 + 6 = 1.8, just under the weak one's 1.98.
    strong->basicTemp = 0.30f * 6.0f - 6.0f;
    // Needed because 1.98 is merely 1.1 times 1.8: a held strong target would be kept under the
    // 1.2 margin and the weak one never chosen.
    behaviour.reset(&bot);
    think();
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(weak));

    bot.forget();
    targets.clear();
    // A threat of 0 already exceeds -1, so the reduction to a third stays out of the radio checks.
    bot.threshold = -1;
    enemy(Vec3(0.0f, 0.0f, 60.0f));
    const f32 plain = think();
    // The behaviour is not handed the radio; constructing it is enough for think to find its
    // messages. The plain score is therefore taken before it exists, and it has to live until the
    // last think.
    AIRadio radio(BotCount);
    radio.setMessageValue(kv::game::RMLocalFire, bot.index, 1.0f);
    radio.setMessageValue(kv::game::RMLocalCoverMe, bot.index, 1.0f);
    EXPECT_FLOAT_EQ(think(), 4.0f * plain);
    // The two earlier messages are still set, so holding fire must override their factor of 4.
    radio.setMessageValue(kv::game::RMLocalHoldFire, bot.index, 1.0f);
    EXPECT_EQ(think(), 0.0f);
    EXPECT_EQ(behaviour.getTarget(&bot), handleOf(targets.front()->entry)) << "the target is still held";
}

TEST_F(FireBehaviourTest, TheCheapUpdateKeepsTheScoreWhileThePlanRunsAndDropsAStaleTarget)
{
    enemy(Vec3(0.0f, 0.0f, 40.0f));
    const f32 score = think();
    // Zeroed so that the next check proves the cheap update writes the demand again.
    bot.fireDemand = 0.0f;
    EXPECT_EQ(behaviour.think(&bot, false, 1.0f), score);
    EXPECT_EQ(bot.fireDemand, score);
    EXPECT_FALSE(behaviour.isDirty(&bot));
    targets.clear(); // the target's handle goes stale
    EXPECT_EQ(behaviour.think(&bot, false, 1.0f), 0.0f);
    EXPECT_TRUE(behaviour.isDirty(&bot));
    EXPECT_FALSE(builder.isEnabled(&bot));
    EXPECT_EQ(bot.target, NoAiHandle);
    // The first cheap update after the loss disabled the plan and asked for a new choice. This one
    // finds no plan running, so it returns 0 and does not ask again.
    EXPECT_EQ(behaviour.think(&bot, false, 1.0f), 0.0f) << "no plan: score 0";
    EXPECT_FALSE(behaviour.isDirty(&bot));
}

TEST_F(FireBehaviourTest, TheFactoriesMakeTheirBuildersOnlyForTheirVariants)
{
    BehaviourRegistry& r = *BehaviourRegistry::getInstance();
    // These lines set up the registry's surroundings; the last one ties the name Fire to index 1,
    // which the made behaviour must report as its id.
    line("aiSettings.setNBehaviours 4");
    line("aiSettings.setMaxNBots 4");
    line("aiSettings.setBehaviour 1 Fire");
    for (const char* type : {"BBFire", "BBFireInfantery"})
    {
        std::string error;
        // The caller owns what the registry makes, and error holds the reason if it returns null.
        std::unique_ptr<IBehaviour> made(
            r.constructBehaviour("Fire", type, "BBPIdle2d", 0, 0, "", nullptr, error));
        ASSERT_NE(made, nullptr) << type << ": " << error;
        // The cast must succeed for both type names, so the infantry variant has to be a BBFire as
        // well.
        auto* fire = dynamic_cast<BBFire*>(made.get());
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(fire->getPlanBuilder(), nullptr) << "a variant the class does not take";
        EXPECT_EQ(fire->getId(), 1);
    }
}
} // namespace
} // namespace firetest
