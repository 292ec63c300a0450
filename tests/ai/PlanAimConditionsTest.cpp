// Aim conditions: the judgement of aim errors that the precision conditions share, and
// whether the bot's turret can bring its weapon to bear on a target.
#include "AiGeometryTestSupport.h"
#include "PlanTestDoubles.h"

#include "ai/AIMain.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/plan/BAPAimConditions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

using namespace plantest;

namespace
{
// Counts the precise-aim stamps it is given.
struct StampingBot final : PlanBot
{
    void setLastPreciseAimTime(f32 time) override
    {
        ++stamps;
        stampedAt = time;
    }
    int stamps = 0;
    f32 stampedAt = -1.0f;
};

TEST(AimErrorJudge, ErrorsAreJudgedAtOnceOrAtTheirLowestPoint)
{
    struct Case
    {
        const char* name;
        f32 radius;
        bool trackMinimum, strict;
        std::vector<f32> errors;
        std::vector<bool> answers;
        std::vector<int> stamps; // the bot's stamps after each evaluation
    };
    const Case cases[] = {
        {"radius floor: 0.05 keeps 0.01", 0.05f, false, true, {0.0099f, 0.01f}, {true, false}, {1, 1}},
        {"on the radius, strict", 1.5f, false, true, {2.25f, 2.2499f}, {false, true}, {0, 1}},
        {"on the radius, inclusive", 1.5f, false, false, {2.25f, 2.2501f}, {true, false}, {1, 1}},
        {"minimum passed within the radius, then a new search", 1.5f, true, true,
         {4.0f, 2.0f, 1.0f, 1.5f, 4.0f, 3.0f}, {false, false, false, true, false, false}, {0, 1, 2, 3, 3, 3}},
        {"errors that only grow", 1.0f, true, true, {4.0f, 5.0f, 6.0f, 7.0f}, {false, false, false, false},
         {0, 0, 0, 0}},
        {"a minimum below 0.01 fires at the next evaluation", 1.0f, true, true, {0.005f, 0.001f},
         {false, true}, {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AimErrorJudge judge(c.radius, c.trackMinimum, c.strict);
        StampingBot bot;
        for (size_t i = 0; i < c.errors.size(); ++i)
        {
            EXPECT_EQ(judge.judge(c.errors[i], &bot), c.answers[i]) << "error " << c.errors[i];
            EXPECT_EQ(bot.stamps, c.stamps[i]) << "error " << c.errors[i];
        }
    }
    AimErrorJudge floor(0.05f, true, true);
    EXPECT_FLOAT_EQ(floor.getRadiusSquared(), 0.01f);
    EXPECT_EQ(floor.getBest(), FLT_MAX);
}

// A turret bot of side 1 at the origin whose control may turn within the front half, with a
// weapon of 300 m/s, and a target of side 2 in a running AI.
struct AimLimitsFixture : aitest::AiGeometryFixture
{
    AimLimitsFixture()
    {
        control = new ControlInfoPlugIn;
        control->minRotation = Vec3(-Pi / 2.0f, -Pi, -Pi);
        control->maxRotation = Vec3(Pi / 2.0f, Pi, Pi);
        turret.addPlugIn(control);
        turret.addPlugIn(new PhysicalPlugIn);
        plain.addPlugIn(new PhysicalPlugIn);
        weapon.weaponTemplate.exitVelocity = 300.0f;
        weapon.weaponTemplate.gravityModifier = 1.0f;
        bot.vehicle = arm(attach(turret, object(Vec3()), 1));
        target = attach(plain, object(Vec3(0.0f, 0.0f, 100.0f)), 2)->getEntryHandle(2);
        ai = getAIMain();
        ai->advanceClock(5.0f);
    }
    AiHandle arm(AiUnit* unit)
    {
        AiUnitEntry* e = lookupAiHandle(unit->getEntryHandle(1));
        armament = new FakeArmament(e);
        armament->weapons[0] = &weapon.weapon;
        EXPECT_TRUE(e->addComponent(armament));
        return unit->getEntryHandle(1);
    }
    static constexpr f32 Pi = ControlInfoPlugIn::Pi;

    AITemplate turret{"turret"}, plain{"crate"};
    ControlInfoPlugIn* control = nullptr;
    TestWeapon weapon;
    FakeArmament* armament = nullptr;
    AiHandle target = NoAiHandle;
    StampingBot bot;
    AIMain* ai = nullptr;
};

TEST_F(AimLimitsFixture, TheTurretReachesOnlyTargetsItsLimitsAndBallisticsAllow)
{
    BAPCConWithinAimLimits condition(target);
    EXPECT_EQ(condition.getType(), 26);
    EXPECT_TRUE(condition.evaluate(&bot)) << "ahead, within range";

    BAPCConWithinAimLimits behind(attach(plain, object(Vec3(0.0f, 0.0f, -100.0f)), 2)->getEntryHandle(2));
    EXPECT_FALSE(behind.evaluate(&bot)) << "behind the turret's limits";

    BAPCConWithinAimLimits far(attach(plain, object(Vec3(0.0f, 0.0f, 20000.0f)), 2)->getEntryHandle(2));
    EXPECT_FALSE(far.evaluate(&bot)) << "beyond the weapon's reach: no solution";

    EXPECT_FALSE(BAPCConWithinAimLimits(0x7FFF0003u).evaluate(&bot)) << "a vanished target";
    armament->selected = -1;
    EXPECT_FALSE(BAPCConWithinAimLimits(target).evaluate(&bot)) << "no current weapon";
    armament->selected = 0;

    StampingBot noControl;
    noControl.vehicle = arm(attach(plain, object(Vec3()), 1));
    EXPECT_FALSE(BAPCConWithinAimLimits(target).evaluate(&noControl)) << "no ControlInfo part";
    EXPECT_EQ(bot.stamps, 0) << "this condition stamps nothing";
}
} // namespace
