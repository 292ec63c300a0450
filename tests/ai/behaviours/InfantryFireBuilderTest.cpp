// The infantry fire builder: the tactic choice over its facts (eligibility, probabilities,
// the draws of the shared generator, the fallback), and each build's assessment of a bot and
// its target (missing parts, no usable weapon, visibility, retargeting to the soldier of a
// vehicle, the resets of the tactic state).
#include "PlanBuilderTestSupport.h"
#include "PlanTestDoubles.h"

#include "AIInterfaces/IAIMain.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiUnit.h"
#include "ai/planbuilders/BBPFireInfantery.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using namespace behaviourtest;
using plantest::FakeArmament;
using plantest::FakeObject;
using plantest::FakePhysical;
using plantest::ObjectScope;
using plantest::SteadyMobile;
using plantest::TestWeapon;

// Generator states whose next draw is r = 2^-23 (always below p) and r = 1.0 (never below).
constexpr i32 LowDraw = 746061395;
constexpr i32 HighDraw = 1401422252;

// The generator's state after n steps from s.
i32 stepped(i32 s, int n)
{
    for (int k = 0; k < n; ++k)
        s = RandomGenerator::step(s);
    return s;
}

// Facts of a soldier with a rifle in range and nothing else.
InfantryTacticFacts rifleOnly()
{
    InfantryTacticFacts f;
    f.hasRangeWeapon = true;
    f.visible = true;
    f.now = 100.0f;
    return f;
}

struct ChoiceCase
{
    const char* what;
    std::function<void(InfantryTacticFacts&, InfantryFireState&)> setup;
    i32 seed;
    i32 expectedTactic;
    int expectedDraws;
    bool expectedAssigned;
};

TEST(InfantryTacticChoice, CandidatesDrawsAndFallback)
{
    const auto throwOnly = [](InfantryTacticFacts& f, InfantryFireState& s) {
        f.hasRangeWeapon = false;
        f.hasThrowWeapon = true;
        s.throwInterval = 0.0f;
    };
    const ChoiceCase cases[] = {
        {"empty history: fire chosen at once", [](auto&, auto&) {}, LowDraw, IFTFireAtTarget, 1, true},
        {"r = 1.0: fire is the fallback", [](auto&, auto&) {}, HighDraw, IFTFireAtTarget, 1, true},
        {"eight fires in the history still give p >= 1.25",
         [](auto&, auto& s) { s.tacticHistory.assign(8, IFTFireAtTarget); }, HighDraw, IFTFireAtTarget, 1, true},
        {"history beyond eight is trimmed",
         [](auto&, auto& s) { s.tacticHistory.assign(12, IFTFireAtTarget); }, LowDraw, IFTFireAtTarget, 1, true},
        {"firing goes on: nothing eligible, nothing drawn",
         [](auto&, auto& s) { s.tactic = IFTFireAtTarget; }, LowDraw, IFTFireAtTarget, 0, false},
        {"nothing usable: tactic None, assigned", [](auto& f, auto&) { f.hasRangeWeapon = false; }, LowDraw,
         IFTNone, 0, true},
        {"a throw while cooling is not eligible",
         [&](auto& f, auto& s) {
             throwOnly(f, s);
             s.lastThrowTime = 95.0f;
             s.throwInterval = 10.0f;
         },
         LowDraw, IFTNone, 0, true},
        {"cooling ends at lastThrowTime + interval",
         [&](auto& f, auto& s) {
             throwOnly(f, s);
             s.lastThrowTime = 90.0f;
             s.throwInterval = 10.0f;
         },
         LowDraw, IFTThrowAtTarget, 1, true},
        {"two throws of the last eight forbid throwing beside a rifle",
         [&](auto& f, auto& s) {
             throwOnly(f, s);
             f.hasRangeWeapon = true;
             s.tacticHistory = {IFTFireAtTarget, IFTThrowAtTarget, IFTFireAtTarget, IFTThrowFromPosition};
         },
         HighDraw, IFTFireAtTarget, 1, true},
        {"the last tactic a throw forbids throwing beside a rifle",
         [&](auto& f, auto& s) {
             throwOnly(f, s);
             f.hasRangeWeapon = true;
             s.tacticHistory = {IFTThrowAtCoverPoint};
         },
         HighDraw, IFTFireAtTarget, 1, true},
        {"without a rifle the history does not forbid throwing",
         [&](auto& f, auto& s) {
             throwOnly(f, s);
             s.tacticHistory = {IFTThrowAtTarget, IFTThrowAtTarget};
         },
         LowDraw, IFTThrowAtTarget, 1, true},
        {"one throw long ago allows throwing beside a rifle: two draws",
         [&](auto& f, auto& s) {
             throwOnly(f, s);
             f.hasRangeWeapon = true;
             s.tacticHistory = {IFTAdvanceOnTarget, IFTThrowAtTarget};
         },
         HighDraw, IFTFireAtTarget, 2, true},
        {"fires in the history make fire more likely, not less",
         [&](auto& f, auto& s) {
             throwOnly(f, s);
             f.hasRangeWeapon = true;
             s.tacticHistory = {IFTFireAtTarget, IFTThrowAtTarget};
         },
         HighDraw, IFTFireAtTarget, 1, true},
        {"during a throw's firing phase fire has p 0; the throw goes on",
         [&](auto& f, auto& s) {
             f.mobile = true;
             s.tactic = IFTThrowAtTarget;
             s.phase = 2;
         },
         LowDraw, IFTThrowAtTarget, 1, false},
        {"during a move tactic fire is damped but chosen for a small r",
         [&](auto& f, auto& s) {
             f.mobile = true;
             s.tactic = IFTAdvanceOnTarget;
             s.phase = 1;
         },
         LowDraw, IFTFireAtTarget, 1, true},
        {"a move tactic without a mobile part is no move tactic: throws stay closed",
         [&](auto& f, auto& s) {
             throwOnly(f, s);
             s.tactic = IFTAdvanceOnTarget;
         },
         LowDraw, IFTAdvanceOnTarget, 0, false},
        {"unseen target far away: advance is eligible after fire",
         [](auto& f, auto&) {
             f.mobile = true;
             f.visible = false;
             f.knownDistance = 1.5f;
         },
         HighDraw, IFTFireAtTarget, 2, true},
        {"advance needs more than 1 m to the known position",
         [](auto& f, auto&) {
             f.mobile = true;
             f.visible = false;
             f.knownDistance = 1.0f;
         },
         HighDraw, IFTFireAtTarget, 1, true},
        {"cover tactics need cover points",
         [](auto& f, auto&) {
             f.mobile = true;
             f.hasRangeWeapon = false;
             f.ownCoverPoints = 0;
             f.targetCoverPoints = 0;
         },
         LowDraw, IFTNone, 0, true},
        {"own cover before target cover: the first eligible is the fallback",
         [](auto& f, auto&) {
             f.mobile = true;
             f.hasRangeWeapon = false;
             f.ownCoverPoints = 2;
             f.targetCoverPoints = 3;
             f.ownCoverValue = 0.0f; // p 0: never chosen
         },
         HighDraw, IFTUseOwnCover, 2, true},
    };
    for (const ChoiceCase& c : cases)
    {
        InfantryTacticFacts f = rifleOnly();
        InfantryFireState s;
        c.setup(f, s);
        RandomGenerator g(c.seed);
        const bool assigned = chooseInfantryTactic(s, f, g);
        EXPECT_EQ(s.tactic, c.expectedTactic) << c.what;
        EXPECT_EQ(g.getState(), stepped(c.seed, c.expectedDraws)) << c.what;
        EXPECT_EQ(assigned, c.expectedAssigned) << c.what;
        if (assigned) EXPECT_EQ(s.phase, 0) << c.what;
        EXPECT_LE(s.tacticHistory.size(), 8u) << c.what;
        EXPECT_EQ(s.decisionTime, 100.0f) << c.what;
    }
}

TEST(InfantryTacticChoice, BallisticTestsAreAskedOnlyForTheirCandidates)
{
    InfantryTacticFacts f;
    f.hasThrowWeapon = true;
    f.now = 50.0f;
    int atTarget = 0, fromPosition = 0;
    f.canThrowAtTarget = [&] { return ++atTarget, false; };
    f.canThrowFromPosition = [&] { return ++fromPosition, true; };
    InfantryFireState s;
    s.throwInterval = 0.0f;
    // r = 1.0 at the first draw: the throw at the target (p 0.05) is not taken; the throw from
    // a position is eligible because its ballistic test passes.
    RandomGenerator g(HighDraw);
    chooseInfantryTactic(s, f, g);
    EXPECT_EQ(atTarget, 1);
    EXPECT_EQ(fromPosition, 1);
    EXPECT_EQ(g.getState(), stepped(HighDraw, 2)) << "throw at target and throw from position drew";

    // A bot target needs no ballistic test.
    atTarget = fromPosition = 0;
    f.targetIsBot = true;
    InfantryFireState s2;
    s2.throwInterval = 0.0f;
    RandomGenerator g2(LowDraw);
    chooseInfantryTactic(s2, f, g2);
    EXPECT_EQ(s2.tactic, IFTThrowAtTarget);
    EXPECT_EQ(atTarget + fromPosition, 0);
}

// A component of any kind: the builder reads only its presence.
class TypedPart final : public AiPlugInComponent
{
public:
    TypedPart(AiUnitEntry* entry, i32 type) : AiPlugInComponent(entry), type(type) {}
    i32 getType() const override { return type; }
    void update(f32) override {}
    i32 type;
};

struct StepClock final : IAIMainCore
{
    f32 getTime() override { return time; }
    f32 getFrameTime() override { return 0.0f; }
    f64 getRealTime() override { return 0.0; }
    bool reset() override { return true; }
    f32 time = 100.0f;
};

// A builder that knows which soldier sits in which vehicle.
class SoldierAwareBuilder final : public BBPFireInfantery
{
public:
    using BBPFireInfantery::BBPFireInfantery;
    AiHandle soldier = NoAiHandle;

protected:
    AiHandle targetSoldierHandle(AiUnitEntry*, i32) override { return soldier; }
};

// A plan bot that keeps its plan and plan nodes and remembers a second object too.
class FireBot final : public plantest::PlanBot
{
public:
    ~FireBot() override
    {
        deleteStatement(plan);
        clearOwnedList(nodes);
    }
    bool isPlanRunning() override { return plan != nullptr; }
    BAPStatement* getCurrentPlan() override { return plan; }
    void setCurrentPlan(BAPStatement* p) override { plan = p; }
    PlanNodeList* getPlanNodes() override { return &nodes; }
    KnownEntry* findKnownEntry(AiHandle h) override
    {
        if (h != NoAiHandle && h == second.handle) return &second;
        return PlanBot::findKnownEntry(h);
    }

    BAPStatement* plan = nullptr;
    PlanNodeList nodes;
    KnownEntry second;
};

// A soldier bot with an armament, a physical and a control part at the origin; an enemy
// soldier 100 m ahead, remembered by the bot.
class InfantryFireTest : public aitest::AiFixture
{
public:
    InfantryFireTest()
    {
        bot.vehicle = own.handle;
        globalRandomGenerator.setState(LowDraw);
        armament = new FakeArmament(own.object);
        own.object->file(armament);
        own.object->file(new FakePhysical(own.object));
        own.object->file(new TypedPart(own.object, 5));
        target().file(new FakePhysical(other.object));
        target().position = Vec3(0, 0, 100);
        bot.body = &body;
        bot.memory.handle = other.handle;
        bot.memory.worldSample = target().position;
        rifle.weaponTemplate.setStrength(CSTInfantry, 10);
        rifle.weaponTemplate.minRange = 1.0f;
        rifle.weaponTemplate.maxRange = 300.0f;
        rifle.weapon.setMagazines({30});
        armament->weapons[0] = &rifle.weapon;
    }
    ~InfantryFireTest() override { globalRandomGenerator.setState(savedRandom); }

    FakeObject& target() { return *other.object; }
    // Gives the bot a plan of another builder, which a build that keeps the plan answers.
    BAPStatement* giveOtherPlan()
    {
        deleteStatement(bot.plan);
        bot.plan = new MarkedStatement(99);
        return bot.plan;
    }

    i32 savedRandom = globalRandomGenerator.getState();
    ObjectScope own;
    ObjectScope other;
    FireBot bot;
    AiObjectHandle body;
    FakeArmament* armament = nullptr;
    TestWeapon rifle;
    StepClock clock;
    BBPFireInfantery builder{7, BotCount};
};

TEST_F(InfantryFireTest, FirstBuildChoosesFireAndRecordsTheTarget)
{
    builder.setTarget(&bot, other.handle, 0, 1, 1);
    BAPStatement* plan = giveOtherPlan();
    EXPECT_EQ(builder.build(&bot), plan);
    const InfantryFireState* s = builder.getFireState(&bot);
    EXPECT_EQ(s->tactic, IFTFireAtTarget);
    EXPECT_EQ(s->decisionTime, 100.0f);
    EXPECT_EQ(builder.getFireOrder(&bot)->targetHandle, other.handle);
    EXPECT_TRUE(bot.memory.entryFlag);
    // The setter's flags are not kept.
    EXPECT_EQ(builder.getRootFlag(&bot), 0);
    EXPECT_EQ(builder.getVehicleKind(), 4);
}

TEST_F(InfantryFireTest, MissingPartsDisableTheBotAndKeepThePlan)
{
    struct Case
    {
        const char* what;
        std::function<void(InfantryFireTest&)> spoil;
    };
    const Case cases[] = {
        {"no armament", [](InfantryFireTest& t) { t.own.object->components[size_t(componentSlot(AiPlugInType::Armament))] = nullptr; }},
        {"no own physical part", [](InfantryFireTest& t) { t.own.object->components[0] = nullptr; }},
        {"no control part", [](InfantryFireTest& t) { t.own.object->components[5] = nullptr; }},
        {"no body", [](InfantryFireTest& t) { t.bot.body = nullptr; }},
        {"no own object", [](InfantryFireTest& t) { t.bot.vehicle = NoAiHandle; }},
        {"no target object", [](InfantryFireTest& t) { t.builder.setTarget(&t.bot, NoAiHandle, 0, 0, 0); }},
        {"no target physical part", [](InfantryFireTest& t) { t.target().components[0] = nullptr; }},
        {"no record of the target", [](InfantryFireTest& t) { t.bot.memory.handle = NoAiHandle; }},
    };
    for (const Case& c : cases)
    {
        InfantryFireTest& t = *this;
        // Parts taken away are kept here and filed back afterwards.
        std::array<AiPlugInComponent*, 6> ownParts = own.object->components, targetParts = target().components;
        builder.setTarget(&bot, other.handle, 0, 0, 0);
        c.spoil(t);
        BAPStatement* plan = giveOtherPlan();
        EXPECT_EQ(builder.build(&bot), plan) << c.what;
        EXPECT_FALSE(builder.isEnabled(&bot)) << c.what;
        EXPECT_EQ(builder.getFireState(&bot)->tactic, IFTNone) << c.what;
        own.object->components = ownParts;
        target().components = targetParts;
        bot.body = &body;
        bot.vehicle = own.handle;
        bot.memory.handle = other.handle;
    }
}

TEST_F(InfantryFireTest, NoWeaponAgainstTheTargetMarksTheRecord)
{
    rifle.weaponTemplate.setStrength(CSTInfantry, 0);
    builder.setTarget(&bot, other.handle, 0, 0, 0);
    BAPStatement* plan = giveOtherPlan();
    const i32 before = globalRandomGenerator.getState();
    EXPECT_EQ(builder.build(&bot), plan);
    EXPECT_EQ(bot.memory.fightMark, -100);
    EXPECT_TRUE(builder.isEnabled(&bot));
    EXPECT_EQ(builder.getFireState(&bot)->tactic, IFTNone);
    EXPECT_EQ(globalRandomGenerator.getState(), before) << "no tactic was chosen";
}

TEST_F(InfantryFireTest, BlockedLineOfFireMeansNotVisible)
{
    // A mobile bot whose target is unseen may advance: a second draw after fire's.
    own.object->file(new SteadyMobile(own.object, Vec3()));
    bot.memory.worldSample = Vec3(0, 0, 50);
    struct Case
    {
        bool blocked;
        int draws;
    };
    for (const Case c : {Case{false, 1}, Case{true, 2}})
    {
        builder.disable(&bot);
        builder.setTarget(&bot, other.handle, 0, 0, 0);
        bot.memory.unseen = c.blocked;
        globalRandomGenerator.setState(HighDraw);
        builder.build(&bot);
        EXPECT_EQ(globalRandomGenerator.getState(), stepped(HighDraw, c.draws)) << c.blocked;
    }
}

TEST_F(InfantryFireTest, NewTargetOrStaleDecisionResetsTheTacticState)
{
    ObjectScope third;
    third.object->file(new FakePhysical(third.object));
    third.object->position = Vec3(10, 0, 10);
    struct Case
    {
        const char* what;
        bool newTarget;
        f32 later;
        bool reset;
    };
    const Case cases[] = {
        {"same target, 5 s later", false, 5.0f, false},
        {"same target, 5.5 s later", false, 5.5f, true},
        {"another target at once", true, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        builder.disable(&bot);
        bot.memory.handle = other.handle;
        builder.setTarget(&bot, other.handle, 0, 0, 0);
        clock.time = 100.0f;
        builder.build(&bot);
        InfantryFireState* s = builder.getFireState(&bot);
        ASSERT_EQ(s->tactic, IFTFireAtTarget) << c.what;
        s->tacticHistory = {IFTThrowAtTarget, IFTFireAtTarget};
        s->lastThrowTime = 99.0f;
        s->throwInterval = 7.0f;
        s->coverPointIndex = 2;
        s->phase = 2;

        clock.time = 100.0f + c.later;
        if (c.newTarget)
        {
            bot.memory.handle = third.handle; // the enabled bot keeps its state through the setter
            builder.setTarget(&bot, third.handle, 0, 0, 0);
            EXPECT_EQ(s->tacticHistory.size(), 2u) << c.what;
        }
        builder.build(&bot);
        EXPECT_EQ(s->tacticHistory.empty(), c.reset) << c.what;
        EXPECT_EQ(s->throwInterval, c.reset ? 0.0f : 7.0f) << c.what;
        EXPECT_EQ(s->lastThrowTime, c.reset ? 0.0f : 99.0f) << c.what;
        EXPECT_EQ(s->coverPointIndex, c.reset ? -1 : 2) << c.what;
        EXPECT_EQ(s->phase, c.reset ? 0 : 2) << c.what << ": a reset chooses again";
    }
}

TEST_F(InfantryFireTest, SetterResetsOnlyADisabledBot)
{
    builder.setTarget(&bot, other.handle, 0, 0, 0);
    builder.build(&bot);
    InfantryFireState* s = builder.getFireState(&bot);
    s->phase = 2;
    s->throwInterval = 3.0f;
    s->lastThrowTime = 4.0f;
    builder.setTarget(&bot, other.handle, 0, 0, 0);
    EXPECT_EQ(s->tactic, IFTFireAtTarget);
    EXPECT_EQ(builder.getFireOrder(&bot)->targetHandle, other.handle);

    builder.disable(&bot);
    builder.setTarget(&bot, other.handle, 0, 0, 0);
    EXPECT_EQ(s->tactic, IFTNone);
    EXPECT_EQ(s->phase, 0);
    EXPECT_EQ(s->throwInterval, 10.0f);
    EXPECT_EQ(s->lastThrowTime, 0.0f);
    EXPECT_EQ(builder.getFireOrder(&bot)->targetHandle, NoAiHandle);
    EXPECT_TRUE(builder.isEnabled(&bot));
}

TEST_F(InfantryFireTest, DisabledBotLosesItsPlan)
{
    bool deleted = false;
    bot.plan = new MarkedStatement(7, &deleted);
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(bot.getCurrentPlan(), nullptr);
}

TEST_F(InfantryFireTest, BuilderWithoutItsArraysRefusesToBuild)
{
    BBPFireInfantery broken(7, i32(PerBotArrays::MaxEntries) + 1);
    broken.setTarget(&bot, other.handle, 0, 0, 0);
    EXPECT_FALSE(broken.isEnabled(&bot));
    BAPStatement* plan = giveOtherPlan();
    EXPECT_EQ(broken.build(&bot), nullptr);
    EXPECT_EQ(bot.getCurrentPlan(), plan) << "a bot without entries is left as it is";
    EXPECT_EQ(broken.getFireOrder(&bot), nullptr);
}

// A vehicle target whose Unit template says to target its soldier.
class VehicleTargetTest : public InfantryFireTest
{
protected:
    VehicleTargetTest()
    {
        vehicleUnit = AiUnitFactory::create(&vehicleTemplate, 2, nullptr);
        auto* unitSettings = new UnitPlugIn;
        unitSettings->alwaysTargetSoldier = true;
        vehicleTemplate.addPlugIn(unitSettings);
        vehicle = aiHandleTable()->insert(new UnitObject(vehicleUnit));
        auto* v = static_cast<UnitObject*>(lookupAiHandle(vehicle));
        v->file(new FakePhysical(v));
        v->file(new TypedPart(v, componentSlot(AiPlugInType::Unit)));
        v->position = Vec3(0, 0, 80);
        soldierBot.vehicle = own.handle;
        soldierBot.body = &body;
        soldierBot.memory.handle = vehicle;
        soldierBot.memory.worldSample = v->position;
        soldierBot.second.handle = other.handle; // the soldier inside, sensed
        soldierBot.second.worldSample = target().position;
        aware.soldier = other.handle;
    }
    ~VehicleTargetTest() override
    {
        aiHandleTable()->release(vehicle);
        if (vehicleUnit) vehicleUnit->release();
    }

    // An object over a unit, with parts.
    class UnitObject final : public AiUnitEntry
    {
    public:
        explicit UnitObject(AiUnit* unit) : unit(unit) {}
        ~UnitObject() override
        {
            for (AiPlugInComponent* c : components)
                delete c;
        }
        AiUnit* getUnit() const override { return unit; }
        Vec3 getPosition() const override { return position; }
        AiPlugInComponent* getComponent(i32 slot) const override
        {
            return slot >= 0 && slot < ComponentCount ? components[size_t(slot)] : nullptr;
        }
        void file(AiPlugInComponent* c) { components[size_t(c->getType())] = c; }
        AiUnit* unit;
        Vec3 position;
        std::array<AiPlugInComponent*, ComponentCount> components{};
    };

    AITemplate vehicleTemplate{"target_vehicle"};
    AiUnit* vehicleUnit = nullptr;
    AiHandle vehicle = NoAiHandle;
    FireBot soldierBot;
    SoldierAwareBuilder aware{7, BotCount};
};

TEST_F(VehicleTargetTest, SensedSoldierIsEngagedInsteadOfHisVehicle)
{
    ASSERT_NE(vehicleUnit, nullptr);
    aware.setTarget(&soldierBot, vehicle, 0, 0, 0);
    aware.build(&soldierBot);
    EXPECT_EQ(aware.getFireOrder(&soldierBot)->targetHandle, other.handle);
    EXPECT_TRUE(soldierBot.second.entryFlag);
    EXPECT_FALSE(soldierBot.memory.entryFlag);

    // An unsensed soldier leaves the vehicle the target.
    soldierBot.second.handle = NoAiHandle;
    aware.build(&soldierBot);
    EXPECT_EQ(aware.getFireOrder(&soldierBot)->targetHandle, vehicle);
}
} // namespace
