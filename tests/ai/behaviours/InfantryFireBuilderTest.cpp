// The infantry fire builder: the tactic choice over its facts (eligibility, probabilities,
// the draws of the shared generator, the fallback), and each build's assessment of a bot and
// its target (missing parts, no usable weapon, visibility, retargeting to the soldier of a
// vehicle, the resets of the tactic state).
#include "PlanBuilderTestSupport.h"
#include "PlanTreeSupport.h"
#include "PlanTestDoubles.h"

#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IFirePlanBuilder.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiUnit.h"
#include "ai/CoverPlugIn.h"
#include "ai/planbuilders/FireBuilderParts.h"
#include "ai/planbuilders/BBPFireInfantery.h"
#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPConShared.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "ai/plan/BAPAimActions.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPWeaponCommands.h"
#include "ai/planbuilders/BAPVariables.h"
#include "foundation/BoundingVolumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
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
// This state is used where a candidate must not win by its draw. The outcome then shows either the
// fallback or a probability above 1.0, and the number of steps taken shows how many candidates
// drew.
constexpr i32 HighDraw = 1401422252;

// The generator's state after n steps from s.
i32 stepped(i32 s, int n)
{
    // With n = 0 the loop does not run and the seed comes back unchanged, so a row expecting no
    // draws asserts that the generator was not touched at all.
    for (int k = 0; k < n; ++k)
        s = RandomGenerator::step(s);
    return s;
}

// Facts of a soldier with a rifle in range and nothing else.
InfantryTacticFacts rifleOnly()
{
    // Fields not set here keep their defaults, and the case table switches on the parts it needs.
    // The time of 100 is also the value that the decisionTime check at the end of the table test
    // expects.
    InfantryTacticFacts f;
    f.hasRangeWeapon = true;
    f.visible = true;
    f.now = 100.0f;
    return f;
}

// One row of the choice table. The setup edits facts that start as rifleOnly() and a
// default-constructed state, so a row lists just its differences from a visible target and a
// loaded rifle tactic.
struct ChoiceCase
{
    const char* what;
    std::function<void(InfantryTacticFacts&, InfantryFireState&)> setup;
    i32 seed;
    i32 expectedTactic;
    // The number of eligible candidates that were asked before one was taken. It is compared
    // through the generator state, so a candidate added, dropped or asked in another order can
    // break a row even when the tactic stays right.
    int expectedDraws;
    // What the call returns: true when it set a tactic, including IFTNone, and false when the
    // running tactic was left as it is.
    bool expectedAssigned;
};

// Candidates are tried in a fixed order with one draw per eligible candidate, and the first whose
// probability exceeds its draw is taken. If none is taken, the first eligible one is the fallback,
// unless a tactic is already running. The rows pin this down through tactic, draw count and return
// value together.
TEST(InfantryTacticChoice, CandidatesDrawsAndFallback)
{
    // A zero interval ends the cooling at lastThrowTime itself, so throwing is open unless a row
    // sets the times again. Rows that want cooling or a rifle must therefore write their values
    // after this call.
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
             // 95 + 10 = 105 lies after the current time of 100, so the throw is still cooling. No
             // rifle is left either, hence no candidate, no draw and IFTNone.
             throwOnly(f, s);
             s.lastThrowTime = 95.0f;
             s.throwInterval = 10.0f;
         },
         LowDraw, IFTNone, 0, true},
        {"cooling ends at lastThrowTime + interval",
         [&](auto& f, auto& s) {
             // 90 + 10 = 100 equals the current time, which pins the boundary as inclusive: the
             // throw is eligible in the very moment its cooling ends.
             throwOnly(f, s);
             s.lastThrowTime = 90.0f;
             s.throwInterval = 10.0f;
         },
         LowDraw, IFTThrowAtTarget, 1, true},
        {"two throws of the last eight forbid throwing beside a rifle",
         [&](auto& f, auto& s) {
             // The front of the history is the latest tactic. It is a fire here, so the count of
             // two throws is what closes throwing, and a throw from a position counts like a throw
             // at the target. One draw shows that fire was the sole candidate.
             throwOnly(f, s);
             f.hasRangeWeapon = true;
             s.tacticHistory = {IFTFireAtTarget, IFTThrowAtTarget, IFTFireAtTarget, IFTThrowFromPosition};
         },
         HighDraw, IFTFireAtTarget, 1, true},
        {"the last tactic a throw forbids throwing beside a rifle",
         [&](auto& f, auto& s) {
             // A single throw stays below the limit of two, so this row isolates the other rule: a
             // throw at the front of the history closes throwing while a rifle is usable. A throw
             // at a cover point counts as well.
             throwOnly(f, s);
             f.hasRangeWeapon = true;
             s.tacticHistory = {IFTThrowAtCoverPoint};
         },
         HighDraw, IFTFireAtTarget, 1, true},
        {"without a rifle the history does not forbid throwing",
         [&](auto& f, auto& s) {
             // This history breaks both rules, two throws and a throw as the latest tactic. They
             // apply beside a rifle, and without one the throw still draws and is taken.
             throwOnly(f, s);
             s.tacticHistory = {IFTThrowAtTarget, IFTThrowAtTarget};
         },
         LowDraw, IFTThrowAtTarget, 1, true},
        {"one throw long ago allows throwing beside a rifle: two draws",
         [&](auto& f, auto& s) {
             // The throw is second in the history, so neither rule closes throwing. Fire draws 1.0
             // and is not taken, the throw draws 1.0 and is not taken, and fire wins as the first
             // eligible candidate.
             throwOnly(f, s);
             f.hasRangeWeapon = true;
             s.tacticHistory = {IFTAdvanceOnTarget, IFTThrowAtTarget};
         },
         HighDraw, IFTFireAtTarget, 2, true},
        {"fires in the history make fire more likely, not less",
         [&](auto& f, auto& s) {
             // Compare with the previous row: the latest entry is now a fire instead of an
             // advance. Throwing is just as open, yet there is one draw, so fire's probability
             // must have risen above 1.0 and ended the search.
             throwOnly(f, s);
             f.hasRangeWeapon = true;
             s.tacticHistory = {IFTFireAtTarget, IFTThrowAtTarget};
         },
         HighDraw, IFTFireAtTarget, 1, true},
        {"during a throw's firing phase fire has p 0; the throw goes on",
         [&](auto& f, auto& s) {
             // Fire is still a candidate and consumes a draw, but with probability 0 even the
             // smallest draw does not take it. The fallback does not apply to a running tactic
             // either, so the throw stays and nothing is assigned.
             f.mobile = true;
             s.tactic = IFTThrowAtTarget;
             s.phase = 2;
         },
         LowDraw, IFTThrowAtTarget, 1, false},
        {"during a move tactic fire is damped but chosen for a small r",
         [&](auto& f, auto& s) {
             // A small draw lets fire interrupt a running move. MoveTacticsEndOnArrival shows the
             // other side, where a draw of 1.0 leaves the move tactic in place.
             f.mobile = true;
             s.tactic = IFTAdvanceOnTarget;
             s.phase = 1;
         },
         LowDraw, IFTFireAtTarget, 1, true},
        {"a move tactic without a mobile part is no move tactic: throws stay closed",
         [&](auto& f, auto& s) {
             // The facts offer a throw weapon with no cooling, so the closed throw comes from the
             // running tactic alone. Because the bot has no mobile part, the advance is not
             // treated as a move that may be interrupted, and it simply stays.
             throwOnly(f, s);
             s.tactic = IFTAdvanceOnTarget;
         },
         LowDraw, IFTAdvanceOnTarget, 0, false},
        {"unseen target far away: advance is eligible after fire",
         [](auto& f, auto&) {
             // The second draw belongs to the advance. Neither candidate is taken at 1.0, so the
             // fallback is fire, which stands before the advance in the order.
             f.mobile = true;
             f.visible = false;
             f.knownDistance = 1.5f;
         },
         HighDraw, IFTFireAtTarget, 2, true},
        {"advance needs more than 1 m to the known position",
         [](auto& f, auto&) {
             // Exactly 1.0 m does not pass, so the comparison is strict. The missing second draw
             // is the evidence, since the chosen tactic is fire in both rows.
             f.mobile = true;
             f.visible = false;
             f.knownDistance = 1.0f;
         },
         HighDraw, IFTFireAtTarget, 1, true},
        {"cover tactics need cover points",
         [](auto& f, auto&) {
             // Taking the rifle away leaves the cover tactics as the possible candidates, and zero
             // points on both sides rule them out.
             f.mobile = true;
             f.hasRangeWeapon = false;
             f.ownCoverPoints = 0;
             f.targetCoverPoints = 0;
         },
         LowDraw, IFTNone, 0, true},
        {"own cover before target cover: the first eligible is the fallback",
         [](auto& f, auto&) {
             // Both cover tactics are eligible and draw once. Own cover cannot win its draw and
             // target cover does not win at 1.0, so the fallback picks own cover for its place in
             // the order, whatever its probability.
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
        // Facts, state and generator are built anew for each row, so no history or draw carries
        // over from the row before.
        InfantryTacticFacts f = rifleOnly();
        InfantryFireState s;
        c.setup(f, s);
        RandomGenerator g(c.seed);
        const bool assigned = chooseInfantryTactic(s, f, g);
        EXPECT_EQ(s.tactic, c.expectedTactic) << c.what;
        // Comparing states instead of counting calls catches a surplus draw as well as a missing
        // one, because each step moves the state along one fixed sequence.
        EXPECT_EQ(g.getState(), stepped(c.seed, c.expectedDraws)) << c.what;
        EXPECT_EQ(assigned, c.expectedAssigned) << c.what;
        // A newly assigned tactic starts in phase 0. When nothing is assigned the phase belongs to
        // the running tactic, and rows set it to 1 or 2, so it is not checked here.
        if (assigned)
        {
            EXPECT_EQ(s.phase, 0) << c.what;
        }
        // The row that starts with twelve entries needs the trim. The others show that a choice
        // does not push the history past eight.
        EXPECT_LE(s.tacticHistory.size(), 8u) << c.what;
        // The time is stamped even when the running tactic was kept. The builder's test for stale
        // decisions depends on this, as a long burst would otherwise look abandoned.
        EXPECT_EQ(s.decisionTime, 100.0f) << c.what;
    }
}

// The facts carry the ballistic tests as callbacks so that their cost arises when a candidate
// needs them. Counting the calls shows which candidates asked.
TEST(InfantryTacticChoice, BallisticTestsAreAskedOnlyForTheirCandidates)
{
    InfantryTacticFacts f;
    f.hasThrowWeapon = true;
    f.now = 50.0f;
    int atTarget = 0, fromPosition = 0;
    // The comma expression counts the call and then answers false. A failed test does not remove
    // the throw at the target, it only leaves it a small probability, which is why it still takes
    // a draw below.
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
    // The counters were just reset and the callbacks still refer to them, so any call in the
    // second choice would show. The small draw takes the throw at the target first, and the search
    // ends before the throw from a position is asked.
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
    // The type given here is also the slot the part is filed under. The tests use 5 for the
    // control part and componentSlot() results for the unit and cover parts.
    TypedPart(AiUnitEntry* entry, i32 type) : AiPlugInComponent(entry), type(type) {}
    i32 getType() const override { return type; }
    void update(f32) override {}
    i32 type;
};

// Time stands still until a test writes the field. Times stored by a build can therefore be
// compared exactly, without a tolerance.
struct StepClock final : IAIMainCore
{
    f32 getTime() override { return time; }
    f32 getFrameTime() override { return 0.0f; }
    f64 getRealTime() override { return 0.0; }
    bool reset() override { return true; }
    f32 time = 100.0f;
};

// A builder whose fire plans are one statement of its plan id, and that knows which soldier
// sits in which vehicle.
class TestInfantryBuilder final : public BBPFireInfantery
{
public:
    using BBPFireInfantery::BBPFireInfantery;
    // The handle reported for whichever vehicle is asked about. NoAiHandle, the default, means
    // that no soldier is known, so targets are left as given.
    AiHandle soldier = NoAiHandle;
    // Counts the plans made, which separates a build that kept its plan from one that assembled an
    // equal new one.
    int assemblies = 0;

protected:
    AiHandle targetSoldierHandle(AiUnitEntry*, i32) override { return soldier; }
    BAPStatement* assembleFirePlan(IBot*, bool) override
    {
        // Each call returns a new statement carrying the plan id, and the caller becomes its
        // owner. A changed pointer thus means a new plan, while the id still tells the builder's
        // plan from that of giveOtherPlan().
        ++assemblies;
        return new MarkedStatement(getPlanId());
    }
};

// A plan bot that keeps its plan and plan nodes and remembers a second object too.
class FireBot final : public plantest::PlanBot
{
public:
    ~FireBot() override
    {
        // The plan goes first because its conditions read the records in the node list, as the
        // shot counter shows. Clearing the list first would leave statements pointing at deleted
        // records.
        deleteStatement(plan);
        clearOwnedList(nodes);
    }
    bool isPlanRunning() override { return plan != nullptr; }
    // What the bot's decision step does with the root a build answers.
    BAPStatement* install(BAPStatement* root)
    {
        // A build that keeps the running plan answers the same pointer. Without this comparison
        // the plan would be deleted and then stored again as a dangling pointer. A null root
        // deletes whatever plan is left.
        if (root != plan) deleteStatement(plan);
        plan = root;
        return root;
    }
    BAPStatement* getCurrentPlan() override { return plan; }
    void setCurrentPlan(BAPStatement* p) override { plan = p; }
    PlanNodeList* getPlanNodes() override { return &nodes; }
    KnownEntry* findKnownEntry(AiHandle h) override
    {
        // The first test keeps an unset second record from answering a lookup for NoAiHandle.
        // Tests also use this to make a sensed soldier unsensed, by clearing the handle of the
        // record.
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
    // Sets up the smallest scene in which a build succeeds: armament, physical and control part on
    // the own object, a physical part on the target, a body and a record of the target.
    // MissingPartsDisableTheBotAndKeepThePlan removes these one at a time.
    InfantryFireTest()
    {
        bot.vehicle = own.handle;
        // The small draw makes the first candidate with a positive probability win, so a default
        // build fires at once. The member initialiser of savedRandom has already run by now and
        // holds the state from before the test.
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
        // The weapon must have strength against the class of the target, its range of 1 to 300 m
        // must include the distance of 100 m, and it needs rounds. Zero strength here is how
        // another test makes the rifle unusable.
        rifle.weaponTemplate.setStrength(CSTInfantry, 10);
        rifle.weaponTemplate.minRange = 1.0f;
        rifle.weaponTemplate.maxRange = 300.0f;
        rifle.weapon.setMagazines({30});
        armament->weapons[0] = &rifle.weapon;
    }
    // The generator is shared by the whole process, so its state is put back to keep tests from
    // depending on the order they run in.
    ~InfantryFireTest() override { globalRandomGenerator.setState(savedRandom); }

    FakeObject& target() { return *other.object; }
    // Gives the bot a plan of another builder, which a build that keeps the plan answers.
    BAPStatement* giveOtherPlan()
    {
        // The id 99 differs from the builder's plan id 7. A build that returns this very pointer
        // has left the bot's plan alone, and one that returns null or id 7 has not.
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
    TestInfantryBuilder builder{7, BotCount};
};

TEST_F(InfantryFireTest, FirstBuildFiresABurstAndKeepsItsPlanWhileItRuns)
{
    // The last two arguments are flags, set to 1 here so that the check of getRootFlag() at the
    // end can show that they were dropped.
    builder.setTarget(&bot, other.handle, 0, 1, 1);
    giveOtherPlan();
    BAPStatement* plan = bot.install(builder.build(&bot));
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->getId(), 7);
    const InfantryFireState* s = builder.getFireState(&bot);
    EXPECT_EQ(s->tactic, IFTFireAtTarget);
    // Phase 2 is the firing phase. Without a place to go, a single build passes from the choice
    // through the setup into firing, so decision and preparation share the time 100.
    EXPECT_EQ(s->phase, 2);
    EXPECT_EQ(s->decisionTime, 100.0f);
    EXPECT_EQ(s->preparedTime, 100.0f);
    EXPECT_EQ(s->tacticTargetPosition, target().position);
    const InfantryFireOrder* o = builder.getFireOrder(&bot);
    EXPECT_EQ(o->targetHandle, other.handle);
    EXPECT_EQ(o->weaponSlot, 0);
    // The shot count is drawn for a weapon that is no burst weapon, so the test checks the range 2
    // to 4 and leaves the exact value open.
    EXPECT_GE(o->shotCount, 2);
    EXPECT_LE(o->shotCount, 4);
    EXPECT_TRUE(o->needLineOfFire);
    EXPECT_FALSE(o->followTarget) << "no mobile part";
    EXPECT_FALSE(o->hasMovePosition);
    EXPECT_EQ(o->arrivalRadius, 1.0f + bot.getVehicleRadius());
    // The unchanged order keeps the running plan.
    clock.time = 101.0f;
    // One second later the order matches the one being carried out, so the same pointer comes back
    // and the assembly count stays at 1. A plan made again on each build would restart the burst.
    EXPECT_EQ(builder.build(&bot), plan);
    EXPECT_EQ(builder.assemblies, 1);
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
        // Takes the fixture as a parameter because the table is built from lambdas without
        // captures that still have to reach its parts, bot and builder.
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
        // The case before left the bot disabled, so the setter is needed to enable it again. It
        // runs before the part is removed, and the case without a target object then overwrites
        // the handle on the enabled bot.
        builder.setTarget(&bot, other.handle, 0, 0, 0);
        c.spoil(t);
        BAPStatement* plan = giveOtherPlan();
        // A missing part is no reason to drop a plan: the build answers the plan it found and
        // disables the bot. The next build of a bot disabled like this would remove the plan, as
        // DisabledBotLosesItsPlan shows.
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
    // Read after the setter and just before the build, so an equal state afterwards means that the
    // build drew nothing.
    const i32 before = globalRandomGenerator.getState();
    EXPECT_EQ(builder.build(&bot), plan);
    EXPECT_EQ(bot.memory.fightMark, -100);
    // Unlike a missing part, an unusable weapon leaves the bot enabled. The record is marked with
    // -100 instead, and the plan of the other builder is kept.
    EXPECT_TRUE(builder.isEnabled(&bot));
    EXPECT_EQ(builder.getFireState(&bot)->tactic, IFTNone);
    EXPECT_EQ(globalRandomGenerator.getState(), before) << "no tactic was chosen";
}

TEST_F(InfantryFireTest, BlockedLineOfFireMeansNotVisible)
{
    // A mobile bot whose target is unseen may advance: a second draw after fire's.
    own.object->file(new SteadyMobile(own.object, Vec3()));
    // The remembered position lies 50 m from the bot at the origin, well above the 1 m an advance
    // requires. Visibility is then the one condition that differs between the two cases.
    bot.memory.worldSample = Vec3(0, 0, 50);
    struct Case
    {
        bool blocked;
        int draws;
    };
    // The fire setup draws once more for its shot count.
    for (const Case c : {Case{false, 2}, Case{true, 3}})
    {
        // Disabling first lets the setter clear the tactic. With fire still running from the case
        // before, fire would not be a candidate and the draw count would be too low.
        builder.disable(&bot);
        builder.setTarget(&bot, other.handle, 0, 0, 0);
        bot.memory.unseen = c.blocked;
        globalRandomGenerator.setState(HighDraw);
        bot.install(builder.build(&bot));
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
    // The rows enclose the age limit of a decision: 5.0 s still counts as current and 5.5 s does
    // not. A changed target resets the state without any time passing.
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
        bot.install(builder.build(&bot));
        InfantryFireState* s = builder.getFireState(&bot);
        ASSERT_EQ(s->tactic, IFTFireAtTarget) << c.what;
        // Values that a reset would replace, each different from its reset value. Checking them
        // all after the second build shows whether the state was kept whole or cleared whole.
        s->tacticHistory = {IFTThrowAtTarget, IFTFireAtTarget};
        s->lastThrowTime = 99.0f;
        s->throwInterval = 7.0f;
        s->coverPointIndex = 2;
        s->phase = 2;

        clock.time = 100.0f + c.later;
        if (c.newTarget)
        {
            // The record has to name the new target too. Otherwise the build would find no record
            // of its target and disable the bot before it reached the comparison of targets.
            bot.memory.handle = third.handle; // the enabled bot keeps its state through the setter
            builder.setTarget(&bot, third.handle, 0, 0, 0);
            // The setter has stored the new handle, but the history is untouched. The reset
            // happens in the build, when it sees that the target is not the one of its last order.
            EXPECT_EQ(s->tacticHistory.size(), 2u) << c.what;
        }
        bot.install(builder.build(&bot));
        EXPECT_EQ(s->tacticHistory.empty(), c.reset) << c.what;
        // A reset by the build sets the interval to 0, which opens throwing at once. The setter's
        // reset of a disabled bot sets 10 instead, so the two must not be mixed up.
        EXPECT_EQ(s->throwInterval, c.reset ? 0.0f : 7.0f) << c.what;
        EXPECT_EQ(s->lastThrowTime, c.reset ? 0.0f : 99.0f) << c.what;
        // The index -1 stands for no chosen cover point. An index kept from the old target could
        // refer to a point that the new target's surroundings do not have.
        EXPECT_EQ(s->coverPointIndex, c.reset ? -1 : 2) << c.what;
    }
}

TEST_F(InfantryFireTest, SetterResetsOnlyADisabledBot)
{
    builder.setTarget(&bot, other.handle, 0, 0, 0);
    bot.install(builder.build(&bot));
    InfantryFireState* s = builder.getFireState(&bot);
    s->phase = 2;
    s->throwInterval = 3.0f;
    s->lastThrowTime = 4.0f;
    // The bot is still enabled, so this call changes the stored target and leaves tactic and order
    // alone. Behaviours can therefore repeat the call without interrupting a burst.
    builder.setTarget(&bot, other.handle, 0, 0, 0);
    EXPECT_EQ(s->tactic, IFTFireAtTarget);
    EXPECT_EQ(builder.getFireOrder(&bot)->targetHandle, other.handle);

    builder.disable(&bot);
    builder.setTarget(&bot, other.handle, 0, 0, 0);
    EXPECT_EQ(s->tactic, IFTNone);
    EXPECT_EQ(s->phase, 0);
    // With an interval of 10 and a last throw at 0, cooling ends at time 10. At the clock's 100 s
    // the reset therefore does not hold back a throw.
    EXPECT_EQ(s->throwInterval, 10.0f);
    EXPECT_EQ(s->lastThrowTime, 0.0f);
    // The setter was given a target, yet the order is empty. Target and order are stored apart,
    // and the order is filled by the next build.
    EXPECT_EQ(builder.getFireOrder(&bot)->targetHandle, NoAiHandle);
    EXPECT_TRUE(builder.isEnabled(&bot));
}

TEST_F(InfantryFireTest, DisabledBotLosesItsPlan)
{
    bool deleted = false;
    // The statement sets the flag when it is deleted. The bot was not given a target in this test,
    // so it is disabled, and the build has to delete the plan itself and clear the bot's pointer
    // to it.
    bot.plan = new MarkedStatement(7, &deleted);
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(bot.getCurrentPlan(), nullptr);
}

TEST_F(InfantryFireTest, BuilderWithoutItsArraysRefusesToBuild)
{
    // One entry more than PerBotArrays allows, so the builder has no per-bot arrays. Setter, query
    // and build must each cope with that: the setter does nothing, the bot counts as disabled and
    // the order is null.
    BBPFireInfantery broken(7, i32(PerBotArrays::MaxEntries) + 1);
    broken.setTarget(&bot, other.handle, 0, 0, 0);
    EXPECT_FALSE(broken.isEnabled(&bot));
    BAPStatement* plan = giveOtherPlan();
    // Here null does not mean that the plan was removed. The check for a missing entry comes
    // before the branch that deletes the plan of a disabled bot.
    EXPECT_EQ(broken.build(&bot), nullptr);
    EXPECT_EQ(bot.getCurrentPlan(), plan) << "a bot without entries is left as it is";
    EXPECT_EQ(broken.getFireOrder(&bot), nullptr);
}

// The comparison is not symmetric. A running plan serves a new order that asks for less, such as
// no more shots or no position, but not one that adds something the plan was not assembled for.
TEST(InfantryFireOrders, RunningPlanServesAnUnchangedOrder)
{
    InfantryFireOrder old;
    old.targetHandle = 5;
    old.weaponSlot = 0;
    old.shotCount = 3;
    old.moveWhileAiming = true;
    struct Case
    {
        const char* what;
        std::function<void(InfantryFireOrder& old, InfantryFireOrder& next)> change;
        bool kept;
    };
    const Case cases[] = {
        {"unchanged", [](auto&, auto&) {}, true},
        {"another target", [](auto&, auto& n) { n.targetHandle = 6; }, false},
        {"another weapon slot", [](auto&, auto& n) { n.weaponSlot = 1; }, false},
        {"another moveWhileAiming", [](auto&, auto& n) { n.moveWhileAiming = false; }, false},
        {"shots to moving only", [](auto&, auto& n) { n.shotCount = 0; }, true},
        {"moving only to shots",
         [](auto& o, auto& n) {
             // The reverse of the row above: a plan made without shots has no shot cycle, so an
             // order with shots needs a new plan.
             o.shotCount = 0;
             n.shotCount = 2;
         },
         false},
        {"a move position where none was",
         [](auto&, auto& n) {
             // The position itself is left at its default in both orders. The new flag alone is
             // enough to reject the plan.
             n.hasMovePosition = true;
         },
         false},
        {"the move position dropped",
         [](auto& o, auto&) {
             o.hasMovePosition = true;
         },
         true},
        {"the move position moved by 0.5 m",
         [](auto& o, auto& n) {
             o.hasMovePosition = n.hasMovePosition = true;
             // The shift is sqrt(0.09 + 0.16) = 0.5 m, and the plan is still kept, so the limit is
             // inclusive.
             n.movePosition = o.movePosition + Vec3(0.3f, 0, 0.4f);
         },
         true},
        {"the move position moved by more than 0.5 m",
         [](auto& o, auto& n) {
             o.hasMovePosition = n.hasMovePosition = true;
             // sqrt(0.09 + 0.1681) is about 0.508 m, just past the limit, which makes a new plan
             // necessary.
             n.movePosition = o.movePosition + Vec3(0.3f, 0, 0.41f);
         },
         false},
        {"an aim position where none was", [](auto&, auto& n) { n.hasAimPosition = true; }, false},
        {"the aim position dropped", [](auto& o, auto&) { o.hasAimPosition = true; }, true},
        {"the aim position moved by more than 0.5 m",
         [](auto& o, auto& n) {
             o.hasAimPosition = n.hasAimPosition = true;
             // A shift of 0.6 m straight up, so height counts in this comparison.
             n.aimPosition = Vec3(0, 0.6f, 0);
         },
         false},
    };
    for (const Case& c : cases)
    {
        // Both orders start as copies of the same base, so a difference comes from the row alone.
        // The running order is the first argument of ordersMatch and the new one the second, and
        // swapping them would turn the one-way rows around.
        InfantryFireOrder o = old, n = old;
        c.change(o, n);
        EXPECT_EQ(BBPFireInfantery::ordersMatch(o, n), c.kept) << c.what;
    }
}

// The call reports whether the bot must move before it throws, writes the aim point in every case
// here and writes the move position only when it answers true.
TEST(InfantryFireGeometry, ThrowPosition)
{
    TestWeapon grenade;
    grenade.weaponTemplate.minRange = 5.0f;
    grenade.weaponTemplate.maxRange = 30.0f;
    struct Case
    {
        f32 distance;
        bool moves;
        f32 moveZ;
    };
    // The aim point is 10 m short of the point; e = distance - 10 outside 5..30 moves the bot
    // to 3 m inside the range.
    const Case cases[] = {{60.0f, true, 23.0f}, {12.0f, true, -6.0f}, {30.0f, false, 0.0f}, {15.0f, false, 0.0f},
                          {40.0f, false, 0.0f}};
    for (const Case& c : cases)
    {
        // The -1 values are a marker that no expected move position equals, so an unwanted write
        // would show.
        Vec3 move(-1, -1, -1), aim;
        const Vec3 point(0, 0, c.distance);
        EXPECT_EQ(BBPFireInfantery::planThrowPosition(move, aim, Vec3(), -1, &grenade.weapon, point, point), c.moves)
            << c.distance;
        EXPECT_EQ(aim, Vec3(0, 0, c.distance - 10.0f)) << c.distance;
        if (c.moves)
        {
            EXPECT_EQ(move, Vec3(0, 0, c.moveZ)) << c.distance;
        }
        else
        {
            EXPECT_EQ(move, Vec3(-1, -1, -1)) << c.distance << ": not written";
        }
    }
    // A bot standing at the point throws from where it is.
    Vec3 move, aim;
    // Bot and point coincide, so there is no direction in which to shorten the throw by 10 m. The
    // point itself becomes the aim, and no move is asked for although the distance 0 is below the
    // minimum range.
    EXPECT_FALSE(BBPFireInfantery::planThrowPosition(move, aim, Vec3(1, 0, 1), -1, &grenade.weapon, Vec3(), Vec3(1, 0, 1)));
    EXPECT_EQ(aim, Vec3(1, 0, 1));
}

TEST_F(InfantryFireTest, BurstLengthGivesTheShotCount)
{
    // A burst weapon takes its shot count from its burst length instead of the 2 to 4 of the plain
    // rifle.
    rifle.weaponTemplate.burst = true;
    // The choice draws r = 2^-23; the shot count draws the next value.
    const f32 r = RandomGenerator::unitDraw(RandomGenerator::step(1));
    struct Case
    {
        i32 burstLength;
        i32 expected;
    };
    // The count is 1 + (length - 1) * r, cut to an integer. A length of 4 uses the factor 3, and a
    // length of 1 gives 1 for any r. Zero and negative lengths use 10, and 25 is capped to 10, so
    // these rows share the factor 9.
    const Case cases[] = {{0, i32(1.0f + 9.0f * r)},  {-3, i32(1.0f + 9.0f * r)}, {10, i32(1.0f + 9.0f * r)},
                          {25, i32(1.0f + 9.0f * r)}, {1, 1},                     {4, i32(1.0f + 3.0f * r)}};
    for (const Case& c : cases)
    {
        rifle.weaponTemplate.burstLength = c.burstLength;
        builder.disable(&bot);
        builder.setTarget(&bot, other.handle, 0, 0, 0);
        // The generator is seeded again for each case, because the expected r assumes exactly one
        // draw between this state and the shot count.
        globalRandomGenerator.setState(LowDraw);
        bot.install(builder.build(&bot));
        EXPECT_EQ(builder.getFireOrder(&bot)->shotCount, c.expected) << c.burstLength;
    }
}

TEST_F(InfantryFireTest, FiringWithoutSightEndsAfterItsTimeLimit)
{
    struct Case
    {
        i32 seed;      // r = 1.0 gives a limit of 20 s, r = 2^-23 one of 5 s
        f32 unseenFor; // seconds since the target was last seen
        bool ends;
    };
    // The time limit is drawn between 5 and 20 s, and each extreme is tested 0.1 s on either side.
    // The seed is set right before the second build, whose first draw is the limit, since running
    // fire draws nothing in the choice.
    const Case cases[] = {{HighDraw, 19.9f, false}, {HighDraw, 20.1f, true}, {LowDraw, 4.9f, false},
                          {LowDraw, 5.1f, true}};
    for (const Case& c : cases)
    {
        builder.disable(&bot);
        builder.setTarget(&bot, other.handle, 0, 0, 0);
        bot.memory.unseen = false;
        clock.time = 100.0f;
        bot.install(builder.build(&bot));
        ASSERT_EQ(builder.getFireState(&bot)->phase, 2);

        // Four seconds after the decision, which stays under the 5 s age limit. A later time would
        // reset the tactic state, and the burst would end for the wrong reason.
        clock.time = 104.0f;
        bot.memory.unseen = true;
        // The start of the unseen span is counted back from the current time. It may lie before
        // the burst began, so the limit measures the time without sight and not the time spent
        // firing.
        bot.memory.unseenSince = 104.0f - c.unseenFor;
        globalRandomGenerator.setState(c.seed);
        bot.install(builder.build(&bot));
        // The preparation time tells whether the burst went on. A finished burst is followed by a
        // new one prepared in the same build at 104, while a running one keeps 100.
        EXPECT_EQ(builder.getFireState(&bot)->preparedTime, c.ends ? 104.0f : 100.0f) << c.unseenFor;
    }
}

TEST_F(InfantryFireTest, EmptyWeaponFinishesTheBurst)
{
    TestWeapon second;
    // Both weapons share the same template, so they are equally suitable and the builder takes
    // slot 0 first. The magazines are then the sole reason to change.
    second.weaponTemplate = rifle.weaponTemplate;
    second.weapon.setMagazines({30});
    armament->weapons[1] = &second.weapon;
    builder.setTarget(&bot, other.handle, 0, 0, 0);
    bot.install(builder.build(&bot));
    ASSERT_EQ(builder.getFireOrder(&bot)->weaponSlot, 0);

    rifle.weapon.setMagazines({0});
    clock.time = 101.0f;
    bot.install(builder.build(&bot));
    const InfantryFireState* s = builder.getFireState(&bot);
    ASSERT_FALSE(s->tacticHistory.empty());
    // A finished tactic is entered at the front of the history. The rules on recent throws and the
    // extra weight for fire read it from there.
    EXPECT_EQ(s->tacticHistory.front(), IFTFireAtTarget);
    EXPECT_EQ(builder.getFireOrder(&bot)->weaponSlot, 1) << "the next burst with the loaded weapon";
    // The same build that ends the burst prepares the next. The new order names another slot,
    // which the running plan cannot serve, so a second assembly follows.
    EXPECT_EQ(builder.assemblies, 2);
}

TEST_F(InfantryFireTest, ThrowSetsTheThrowInterval)
{
    TestWeapon grenade;
    grenade.weaponTemplate.setStrength(CSTInfantry, 15);
    grenade.weaponTemplate.isThrown = true;
    grenade.weaponTemplate.minRange = 5.0f;
    grenade.weaponTemplate.maxRange = 30.0f;
    grenade.weaponTemplate.indirect = true; // never the bot's direct-fire weapon
    grenade.weapon.setMagazines({2});
    // Without the rifle the throw is the remaining way to attack, and the rules that forbid
    // throwing beside a rifle do not apply.
    armament->weapons[0] = nullptr;
    armament->weapons[2] = &grenade.weapon;
    // The small draw takes the throw by probability and 1.0 takes it as the fallback. The two
    // seeds also drive the drawn interval through different values, which must stay within 5 to 10
    // s.
    for (const i32 seed : {LowDraw, HighDraw})
    {
        builder.disable(&bot);
        // The reset by the setter matters in the second round: it puts the last throw back to 0.
        // With the 200 left by the first round the weapon would still be cooling.
        builder.setTarget(&bot, other.handle, 0, 0, 0);
        globalRandomGenerator.setState(seed);
        clock.time = 200.0f;
        bot.install(builder.build(&bot));
        const InfantryFireState* s = builder.getFireState(&bot);
        const InfantryFireOrder* o = builder.getFireOrder(&bot);
        EXPECT_EQ(s->tactic, IFTThrowAtTarget);
        EXPECT_EQ(o->weaponSlot, 2);
        EXPECT_EQ(o->shotCount, 1);
        // A throw follows an arc, so its order asks for no line of fire, unlike the order of a
        // rifle burst.
        EXPECT_FALSE(o->needLineOfFire);
        // The throw time is set when the order is prepared, not when the projectile leaves the
        // hand, so the cooling runs from the build.
        EXPECT_EQ(s->lastThrowTime, 200.0f);
        EXPECT_GE(s->throwInterval, 5.0f);
        EXPECT_LE(s->throwInterval, 10.0f);
    }
}

TEST_F(InfantryFireTest, MoveTacticsEndOnArrival)
{
    own.object->file(new SteadyMobile(own.object, Vec3()));
    bot.memory.unseen = true; // not visible: an advance needs to come within twice the radius
    struct Case
    {
        const char* what;
        i32 tactic;
        Vec3 goal; // the advance's target position, or the order's move position
        bool finishes;
    };
    // An arrival radius of 1 m.
    const Case cases[] = {
        {"advance, 1.9 m from where the target was", IFTAdvanceOnTarget, Vec3(0, 5, 1.9f), true},
        {"advance, 2.1 m from where the target was", IFTAdvanceOnTarget, Vec3(0, 0, 2.1f), false},
        {"own cover, 0.9 m from the move position", IFTUseOwnCover, Vec3(0.9f, 0, 0), true},
        {"own cover, 1.1 m from the move position", IFTUseOwnCover, Vec3(0, 0, 1.1f), false},
        {"target cover, 0.5 m from the move position", IFTMoveToTargetCover, Vec3(0.3f, 0, 0.4f), true},
    };
    for (const Case& c : cases)
    {
        builder.disable(&bot);
        builder.setTarget(&bot, other.handle, 0, 0, 0);
        bot.install(builder.build(&bot));
        InfantryFireState* s = builder.getFireState(&bot);
        // Pretend the bot is on its way in the case's tactic.
        s->tactic = c.tactic;
        s->phase = 1;
        // An empty history makes the check below clear, as an entry at the front can then only
        // come from this build finishing the tactic.
        s->tacticHistory.clear();
        s->tacticTargetPosition = c.goal;
        auto* order = const_cast<InfantryFireOrder*>(builder.getFireOrder(&bot));
        // An advance is measured against the position where the target was, the cover tactics
        // against the move position of the order. Both get the same goal, and this flag keeps the
        // advance without a move position.
        order->hasMovePosition = c.tactic != IFTAdvanceOnTarget;
        order->movePosition = c.goal;
        order->arrivalRadius = 1.0f;
        // r = 1.0: a running move tactic is not replaced by fire (p 0.2).
        globalRandomGenerator.setState(HighDraw);
        bot.install(builder.build(&bot));
        // The tactic chosen next is not checked, because arrival is fully shown by the finished
        // tactic at the front of the history.
        EXPECT_EQ(!s->tacticHistory.empty() && s->tacticHistory.front() == c.tactic, c.finishes) << c.what;
        if (!c.finishes)
        {
            EXPECT_EQ(s->tactic, c.tactic) << c.what;
            EXPECT_EQ(s->phase, 1) << c.what;
        }
    }
}

// The mobile part is the difference to the first build test, where the same fire order had
// followTarget false.
TEST_F(InfantryFireTest, FireWhileMovingFollowsTheTarget)
{
    own.object->file(new SteadyMobile(own.object, Vec3()));
    builder.setTarget(&bot, other.handle, 0, 0, 0);
    bot.install(builder.build(&bot));
    const InfantryFireOrder* o = builder.getFireOrder(&bot);
    EXPECT_EQ(builder.getFireState(&bot)->tactic, IFTFireAtTarget);
    EXPECT_TRUE(o->followTarget);
    EXPECT_TRUE(o->mobileStart);
    EXPECT_TRUE(o->moveWhileAiming) << "no control template: drive and aim share no input";
    EXPECT_GE(o->shotCount, 2);
}

// An object whose unit has a Cover template with the given faces, placed by its transform.
struct CoverCarrier
{
    // The unit is created over the template before the Cover settings are added. Members are
    // initialised in the order they are declared, so template, unit and object must keep that
    // order below.
    explicit CoverCarrier(const std::vector<std::vector<Vec3>>& polygons)
        : aiTemplate("cover_carrier"), unit(AiUnitFactory::create(&aiTemplate, 1, nullptr)), object(unit)
    {
        auto* cover = new CoverPlugIn;
        aiTemplate.addPlugIn(cover);
        CoverShapeSource source{Vec3(-10, 0, -10), Vec3(10, 3, 10), Mat4::identity(), 100.0f, polygons, "Sample/Wall"};
        cover->buildShape(source);
        // The part carries no cover data. It gives chooseCoverPoint a component of the Cover type,
        // while the points come from the template behind the unit.
        part = std::make_unique<TypedPart>(&object, componentSlot(AiPlugInType::Cover));
    }
    ~CoverCarrier()
    {
        if (unit) unit->release();
    }

    class Object final : public AiUnitEntry
    {
    public:
        explicit Object(AiUnit* unit) : unit(unit) {}
        AiUnit* getUnit() const override { return unit; }
        Vec3 getPosition() const override { return position; }
        Mat4 getTransform() const override
        {
            // A translation without rotation, so the faces keep the normals their corner order
            // gives them.
            Mat4 m = Mat4::identity();
            m[3] = Vec4(position, 1.0f);
            return m;
        }
        AiUnit* unit;
        Vec3 position;
    };

    AITemplate aiTemplate;
    AiUnit* unit;
    Object object;
    std::unique_ptr<TypedPart> part;
};

TEST(InfantryFireGeometry, CoverPointChoice)
{
    // Two walls: one facing the bot (normal -z, at z = 40), one facing away (normal +z, at
    // z = 60); the target stands at z = 50 between them.
    const std::vector<std::vector<Vec3>> walls{
        {Vec3(-2, 0, 40), Vec3(-2, 2, 40), Vec3(2, 2, 40), Vec3(2, 0, 40)},
        {Vec3(-2, 0, 60), Vec3(2, 0, 60), Vec3(2, 2, 60), Vec3(-2, 2, 60)},
    };
    CoverCarrier carrier(walls);
    // The helper functions reach the points through the unit, so nothing below would make sense
    // without one. Each of the two faces must yield one point.
    ASSERT_NE(carrier.unit, nullptr);
    ASSERT_EQ(coverPointCount(&carrier.object), 2);
    TestWeapon grenade;
    grenade.weaponTemplate.minRange = 5.0f;
    grenade.weaponTemplate.maxRange = 25.0f;
    FakeObject target;
    target.position = Vec3(0, 0, 50);

    // The point facing the bot wins: its throwing spot lies toward the bot.
    const i32 facing = coverPointDirection(&carrier.object, 0).z < 0.0f ? 0 : 1;
    EXPECT_EQ(BBPFireInfantery::chooseCoverPoint(Vec3(), &grenade.weapon, nullptr, &target, &carrier.object,
                                                 carrier.part.get()),
              facing);
    // The bot's own carrier: its first point, unless a target carrier is given too.
    EXPECT_EQ(BBPFireInfantery::chooseCoverPoint(Vec3(), &grenade.weapon, &carrier.object, &target, nullptr, nullptr), 0);
    // With both carriers given, the same call that worked for either one alone answers -1, so
    // callers have to pass one carrier and leave the other null.
    EXPECT_EQ(BBPFireInfantery::chooseCoverPoint(Vec3(), &grenade.weapon, &carrier.object, &target, &carrier.object,
                                                 carrier.part.get()),
              -1);
    EXPECT_EQ(BBPFireInfantery::chooseCoverPoint(Vec3(), &grenade.weapon, nullptr, &target, nullptr, nullptr), -1);

    // A carrier without cover points has none to offer.
    CoverCarrier bare({});
    EXPECT_EQ(BBPFireInfantery::chooseCoverPoint(Vec3(), &grenade.weapon, nullptr, &target, &bare.object,
                                                 bare.part.get()),
              -1);
    EXPECT_EQ(BBPFireInfantery::chooseCoverPoint(Vec3(), &grenade.weapon, &bare.object, &target, nullptr, nullptr), -1);
}

// A vehicle target whose Unit template says to target its soldier.
class VehicleTargetTest : public InfantryFireTest
{
protected:
    VehicleTargetTest()
    {
        // The unit can come out null, so the test asserts on it first and the destructor checks it
        // before the release.
        vehicleUnit = AiUnitFactory::create(&vehicleTemplate, 2, nullptr);
        auto* unitSettings = new UnitPlugIn;
        unitSettings->alwaysTargetSoldier = true;
        vehicleTemplate.addPlugIn(unitSettings);
        // The handle table holds the object from here on, and the destructor gives it back by its
        // handle.
        vehicle = aiHandleTable()->insert(new UnitObject(vehicleUnit));
        auto* v = static_cast<UnitObject*>(lookupAiHandle(vehicle));
        v->file(new FakePhysical(v));
        v->file(new TypedPart(v, componentSlot(AiPlugInType::Unit)));
        v->position = Vec3(0, 0, 80);
        // The second bot shares the soldier object, body and rifle of the base fixture. What
        // differs is its memory, which holds the vehicle as the main record and the soldier as the
        // second one.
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
        // The object goes before the unit, because it keeps a plain pointer to the unit without a
        // share in its lifetime.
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
            // The object owns the parts filed in it and deletes them here. Empty slots are null,
            // which delete accepts.
            for (AiPlugInComponent* c : components)
                delete c;
        }
        AiUnit* getUnit() const override { return unit; }
        Vec3 getPosition() const override { return position; }
        AiPlugInComponent* getComponent(i32 slot) const override
        {
            // Slots outside the array answer null, the same as an empty slot, so callers can ask
            // for any part type.
            return slot >= 0 && slot < ComponentCount ? components[size_t(slot)] : nullptr;
        }
        // The part's own type chooses the slot, so it has to be a valid index below
        // ComponentCount. Filing replaces the pointer and does not delete a part that was there.
        void file(AiPlugInComponent* c) { components[size_t(c->getType())] = c; }
        AiUnit* unit;
        Vec3 position;
        std::array<AiPlugInComponent*, ComponentCount> components{};
    };

    AITemplate vehicleTemplate{"target_vehicle"};
    AiUnit* vehicleUnit = nullptr;
    AiHandle vehicle = NoAiHandle;
    FireBot soldierBot;
    TestInfantryBuilder aware{7, BotCount};
};

TEST_F(VehicleTargetTest, SensedSoldierIsEngagedInsteadOfHisVehicle)
{
    ASSERT_NE(vehicleUnit, nullptr);
    aware.setTarget(&soldierBot, vehicle, 0, 0, 0);
    // The builder was given the vehicle. It swaps in the soldier because the Unit settings ask for
    // it, the soldier's handle is known and the bot has a record of him.
    soldierBot.install(aware.build(&soldierBot));
    EXPECT_EQ(aware.getFireOrder(&soldierBot)->targetHandle, other.handle);
    // The mark goes to the record of the object that is really engaged. The vehicle's record stays
    // unmarked although the vehicle is the target that was set.
    EXPECT_TRUE(soldierBot.second.entryFlag);
    EXPECT_FALSE(soldierBot.memory.entryFlag);

    // An unsensed soldier leaves the vehicle the target.
    soldierBot.second.handle = NoAiHandle;
    soldierBot.install(aware.build(&soldierBot));
    // The stored target was still the vehicle after the swap, so the next build returns to it
    // without a new call of the setter.
    EXPECT_EQ(aware.getFireOrder(&soldierBot)->targetHandle, vehicle);
}
} // namespace

// ---- The fire plan: assembly and shot cycle.

// A builder that assembles the plan of an order the test gives.
class AssemblingBuilder final : public BBPFireInfantery
{
public:
    using BBPFireInfantery::BBPFireInfantery;
    // Writes the order straight into the bot's entry and runs the real assembly. No assessment or
    // tactic choice takes place, so a test controls each field of the order and needs no seed.
    BAPStatement* assemble(IBot* bot, const InfantryFireOrder& order, bool targetIsBot = false)
    {
        *orderEntry(bot) = order;
        return assembleFirePlan(bot, targetIsBot);
    }
};

// The bot's k-th owned record.
PlanNode* nodeAt(PlanNodeList& nodes, size_t k)
{
    // Records stand in the order the assembly added them, and the list is walked from its start.
    // The index must be below the size of the list.
    auto it = nodes.begin();
    std::advance(it, k);
    return *it;
}

bool contains(const std::vector<i32>& v, i32 x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Adds up both trigger kinds, single presses and held triggers, so a test can ask whether a button
// is used without caring how.
i32 countButton(BAPStatement* root, i32 button)
{
    i32 n = 0;
    for (BAPATrigger* t : statementsOf<BAPATrigger>(root))
        n += t->getButtonId() == button;
    for (BAPATriggerContinously* t : statementsOf<BAPATriggerContinously>(root))
        n += t->getButtonId() == button;
    return n;
}

// Condition type numbers as conditionTypes() reports them. The tests compare whole condition trees
// through these numbers.
constexpr i32 LineOfFireType = 21;
constexpr i32 AimLimitsType = 26;
// The fixture gives this input to the rifle as its fire input. The reload button below is set
// nowhere in the tests, so finding it in a plan shows that the builder itself chose it.
constexpr i32 FireInput = 8;
constexpr i32 ReloadButton = 24;

class InfantryFirePlanTest : public InfantryFireTest
{
public:
    InfantryFirePlanTest()
    {
        rifle.weaponTemplate.weaponFire = PlayerInputMap(FireInput);
        // Without auto-reload and heat the plan contains the full reload branch and no heat pause.
        // ShotCycleByWeapon changes these two to see parts of the plan appear and vanish.
        rifle.weapon.autoReload = false;
        rifle.weapon.heats = false;
    }
    InfantryFireOrder rifleOrder() const
    {
        // A plain order of three shots. It sets no move position, aim position or pose, so tests
        // add exactly the part they examine.
        InfantryFireOrder o;
        o.targetHandle = other.handle;
        o.weaponSlot = 0;
        o.shotCount = 3;
        return o;
    }
    void makeMobile() { own.object->file(new SteadyMobile(own.object, Vec3())); }
    BAPStatement* assemble(const InfantryFireOrder& o, bool targetIsBot = false)
    {
        // The bot takes ownership of the new plan, so a test may call this repeatedly and needs no
        // clean-up. Pointers into the plan before are invalid afterwards.
        return bot.install(assembler.assemble(&bot, o, targetIsBot));
    }
    // The leader of the plan's in-range test: the shared condition with a child that holds a
    // distance test.
    std::vector<i32> inRangeTypes(BAPStatement* root)
    {
        for (BAPFlowCIf* branch : statementsOf<BAPFlowCIf>(root))
        {
            std::vector<i32> types;
            conditionTypes(branch->getCondition(), types);
            if (contains(types, 14)) return types;
        }
        // An empty result means that no branch tests a distance, so callers assert on it before
        // they look for single types.
        return {};
    }

    AssemblingBuilder assembler{7, BotCount};
};

TEST_F(InfantryFirePlanTest, OrdersThatBuildNoPlan)
{
    struct Case
    {
        const char* what;
        std::function<void(InfantryFirePlanTest&, InfantryFireOrder&)> setup;
        // Shows how far the assembly got. Refusals for a missing part or weapon come before any
        // record is made and leave 0, while plans found empty later leave the records of weapon
        // and target, or those plus the head's.
        size_t records; // owned by the bot afterwards
    };
    const Case cases[] = {
        {"no slot and no mobile part: nothing to do", [](auto&, auto& o) { o.weaponSlot = -1; }, 2},
        {"no shots and no mobile part: the head's record too", [](auto&, auto& o) { o.shotCount = 0; }, 3},
        {"a slot without a weapon", [](auto&, auto& o) { o.weaponSlot = 3; }, 0},
        {"a pursuit without a weapon",
         [](auto& t, auto& o) {
             t.makeMobile();
             o.weaponSlot = -1;
             o.followTarget = true;
         },
         0},
        {"no target", [](auto&, auto& o) { o.targetHandle = NoAiHandle; }, 0},
        {"no target physical part", [](auto& t, auto&) { t.target().components[0] = nullptr; }, 0},
        {"no own control part", [](auto& t, auto&) { t.own.object->components[5] = nullptr; }, 0},
    };
    for (const Case& c : cases)
    {
        std::array<AiPlugInComponent*, 6> ownParts = own.object->components, targetParts = target().components;
        InfantryFireOrder o = rifleOrder();
        c.setup(*this, o);
        giveOtherPlan();
        // A null stands in for an old record, as the list deletes its entries and null needs no
        // object. Where 0 records are expected, it must be gone, so even a refused order clears
        // the list.
        bot.nodes.push_back(nullptr); // a record of the previous plan
        EXPECT_EQ(assembler.assemble(&bot, o), nullptr) << c.what;
        EXPECT_EQ(bot.plan, nullptr) << c.what << ": the running plan is dropped";
        EXPECT_EQ(bot.nodes.size(), c.records) << c.what;
        // A case may have filed a mobile part in slot 2. It is not in the saved arrays, so
        // restoring them would lose the last pointer to it.
        if (own.object->components[2] != ownParts[2]) delete own.object->components[2];
        own.object->components = ownParts;
        target().components = targetParts;
    }
}

TEST_F(InfantryFirePlanTest, HeadChangesWeaponOnlyForAnInputAndChecksTheMagazine)
{
    const struct
    {
        i32 activate;
        size_t changes;
    } cases[] = {{14, 1}, {0, 1}, {51, 1}, {52, 0}, {60, 0}, {-1, 0}};
    // The valid inputs are 0 to 51. The values 52, 60 and -1 name no input, and the plan then
    // contains no weapon change instead of a press of something that does not exist.
    for (const auto& c : cases)
    {
        rifle.weaponTemplate.weaponActivate = PlayerInputMap(c.activate);
        BAPStatement* plan = assemble(rifleOrder());
        ASSERT_NE(plan, nullptr) << c.activate;
        EXPECT_EQ(plan->getId(), 7);
        // The cast brings the pointer to the base class that getParent() returns, so both sides
        // compare the same subobject.
        EXPECT_EQ(plan->getParent(), static_cast<PlanBuilderBase*>(&assembler));
        auto* wrapper = dynamic_cast<BAPInfoWrapperTarget*>(plan);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->targetHandle, other.handle);
        auto* root = dynamic_cast<BAPFlowCSerial*>(wrapper->getWrapped());
        ASSERT_NE(root, nullptr);
        std::vector<BAPStatement*> head(root->getChildren().begin(), root->getChildren().end());
        ASSERT_EQ(head.size(), 3 + c.changes) << c.activate << ": release, change, reload check, shots";
        auto* release = dynamic_cast<BAPAResetControls*>(head[0]);
        ASSERT_NE(release, nullptr);
        EXPECT_TRUE(release->getResetAxes() && !release->getResetMouseLook() && release->getResetButtons());
        EXPECT_EQ(statementsOf<BAPAChangeWeapon>(plan).size(), c.changes) << c.activate;
        // The optional weapon change sits between the release and the reload check and moves the
        // check from index 1 to 2.
        auto* reloadCheck = dynamic_cast<BAPFlowCIf*>(head[1 + c.changes]);
        ASSERT_NE(reloadCheck, nullptr);
        auto* press = dynamic_cast<BAPATrigger*>(reloadCheck->getThenBranch());
        ASSERT_NE(press, nullptr);
        EXPECT_EQ(press->getButtonId(), ReloadButton);
    }
}

TEST_F(InfantryFirePlanTest, InRangeTestOfThePursuitTails)
{
    makeMobile();
    const struct
    {
        const char* what;
        bool moveWhileAiming, needLineOfFire;
        i32 shotCount;
        bool lineOfFire, aimLimits;
    } cases[] = {
        {"close in facing the target: line of fire always", true, false, 3, true, true},
        {"close in facing, no shots: no aim limits", true, true, 0, true, false},
        {"close in then turn without line of fire", false, false, 3, false, true},
        {"close in then turn with line of fire", false, true, 3, true, true},
        {"close in then turn, no shots", false, false, 0, false, false},
    };
    for (const auto& c : cases)
    {
        InfantryFireOrder o = rifleOrder();
        o.followTarget = true;
        o.moveWhileAiming = c.moveWhileAiming;
        o.needLineOfFire = c.needLineOfFire;
        o.shotCount = c.shotCount;
        BAPStatement* plan = assemble(o);
        ASSERT_NE(plan, nullptr) << c.what;
        const std::vector<i32> types = inRangeTypes(plan);
        ASSERT_FALSE(types.empty()) << c.what;
        EXPECT_EQ(contains(types, LineOfFireType), c.lineOfFire) << c.what;
        EXPECT_EQ(contains(types, AimLimitsType), c.aimLimits) << c.what;
        EXPECT_EQ(statementsOf<BAPAMoveToObjectFinding>(plan).size(), 1u) << c.what;
        EXPECT_EQ(countButton(plan, FireInput), c.shotCount ? 1 : 0) << c.what;
        // Without shots there is no shot cycle and thus no pause branch, which leaves the look of
        // the approach as the single one.
        EXPECT_EQ(statementsOf<BAPALookAtObject>(plan).size(), c.shotCount ? 2u : 1u)
            << c.what << ": the approach's look and the pause branch's";
    }
}

TEST_F(InfantryFirePlanTest, MoveToAPositionThenFire)
{
    makeMobile();
    InfantryFireOrder o = rifleOrder();
    o.hasMovePosition = true;
    o.movePosition = Vec3(10, 0, 20);
    o.arrivalRadius = 2.0f;
    BAPStatement* plan = assemble(o);
    ASSERT_NE(plan, nullptr);
    auto* root = dynamic_cast<BAPFlowCSerial*>(static_cast<BAPInfoWrapper*>(plan)->getWrapped());
    ASSERT_NE(root, nullptr);
    std::vector<BAPStatement*> children(root->getChildren().begin(), root->getChildren().end());
    // Release, weapon change and reload check form the head, then come the move and the shots. In
    // a serial flow the bot thus readies its weapon before it walks and fires after it has
    // arrived.
    ASSERT_EQ(children.size(), 5u);
    EXPECT_NE(dynamic_cast<BAPAMoveToFinding*>(children[3]), nullptr);
    EXPECT_NE(dynamic_cast<BAPFlowCParallel*>(children[4]), nullptr) << "the shot cycle last";
}

TEST_F(InfantryFirePlanTest, ShotCycleByWeapon)
{
    const struct
    {
        const char* what;
        bool burst, autoReload, heats;
        i32 fireInput;
        // A reload is pressed once by the head and, without auto-reload, once more in the pause
        // branch. The last column counts the alternatives of the pause condition, which are the
        // magazine without auto-reload and the heat for a weapon that heats.
        i32 triggers, continuous, reloadPresses, reloadHolds, pauseTests;
    } cases[] = {
        {"a rifle", false, false, false, FireInput, 1, 0, 2, 1, 1},
        {"a burst weapon holds the trigger", true, false, false, FireInput, 0, 1, 2, 1, 1},
        {"auto-reload without heat: no pause, no reload", false, true, false, FireInput, 1, 0, 1, 0, 0},
        {"auto-reload with heat: only the heat pause", false, true, true, FireInput, 1, 0, 1, 0, 1},
        {"no fire input: nothing pressed", false, false, false, 52, 0, 0, 2, 1, 1},
        {"a fire input beyond the inputs", true, false, false, 70, 0, 0, 2, 1, 1},
    };
    for (const auto& c : cases)
    {
        rifle.weaponTemplate.burst = c.burst;
        rifle.weaponTemplate.weaponFire = PlayerInputMap(c.fireInput);
        rifle.weapon.autoReload = c.autoReload;
        rifle.weapon.heats = c.heats;
        BAPStatement* plan = assemble(rifleOrder());
        ASSERT_NE(plan, nullptr) << c.what;
        i32 fireTriggers = 0;
        for (BAPATrigger* t : statementsOf<BAPATrigger>(plan))
        {
            // The reload presses are counted separately below and have other start conditions, so
            // they are left out of the check of the fire trigger.
            if (t->getButtonId() == ReloadButton) continue;
            ++fireTriggers;
            std::vector<i32> types;
            conditionTypes(t->getStartCondition(), types);
            EXPECT_EQ(types, std::vector<i32>{1}) << c.what << ": pressed on a precise aim";
            EXPECT_EQ(t->getControlMask(), u64(1) << FireInput) << c.what;
        }
        EXPECT_EQ(fireTriggers, c.triggers) << c.what;
        EXPECT_EQ(i32(statementsOf<BAPATriggerContinously>(plan).size()), c.continuous) << c.what;
        EXPECT_EQ(countButton(plan, ReloadButton), c.reloadPresses) << c.what;
        i32 holds = 0, fireReleases = 0;
        for (BAPAResetControls* r : statementsOf<BAPAResetControls>(plan))
        {
            holds += r->hasControlMask() && r->getInputId() == ReloadButton;
            // The release is matched against the input of the row. For 52 and 70 none may exist,
            // because a weapon without a usable fire input has no trigger to let go.
            fireReleases += r->getInputId() == c.fireInput;
        }
        EXPECT_EQ(holds, c.reloadHolds) << c.what;
        EXPECT_EQ(fireReleases, c.fireInput == FireInput ? 1 : 0) << c.what << ": the pause releases the trigger";
        // The pause test: the inner If of the gate.
        i32 pauseTests = -1;
        for (BAPFlowCIf* branch : statementsOf<BAPFlowCIf>(plan))
            if (auto* either = dynamic_cast<BAPConOr*>(branch->getCondition());
                either && dynamic_cast<BAPFlowCSerial*>(branch->getElseBranch()))
                pauseTests = i32(either->getChildren().size());
        EXPECT_EQ(pauseTests, c.pauseTests) << c.what;
        EXPECT_EQ(statementsOf<BAPASoldierPose>(plan).size(), 0u) << c.what;
    }
}

TEST_F(InfantryFirePlanTest, ShotCycleRecordsPoseAimPointAndCount)
{
    InfantryFireOrder o = rifleOrder();
    o.poseFound = true;
    o.pose = 3;
    o.hasAimPosition = true;
    o.aimPosition = Vec3(1, 2, 3);
    BAPStatement* plan = assemble(o);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(statementsOf<BAPASoldierPose>(plan).size(), 1u);
    EXPECT_EQ(statementsOf<BAPAAimAtPosition>(plan).size(), 1u);
    EXPECT_EQ(statementsOf<BAPAAimAtObject>(plan).size(), 0u);
    EXPECT_EQ(statementsOf<BAPANotifyBot>(plan).size(), 1u);
    EXPECT_EQ(statementsOf<BAPAEvaluate>(plan).size(), 1u) << "the count";
    // weapon, target, head's zero, counter, limit, pause zero, ammo before, aim point, two
    // zeros, notification 1, count step 1.
    ASSERT_EQ(bot.nodes.size(), 12u);
    // The static casts rely on the record order listed above. If the assembly adds or moves a
    // record, these indexes must change with it, or a record is read as the wrong type.
    auto value = [&](size_t k) { return static_cast<BAPVariableInt*>(nodeAt(bot.nodes, k))->value; };
    EXPECT_EQ(value(3), 0) << "counter";
    EXPECT_EQ(value(4), 3) << "limit";
    EXPECT_EQ(static_cast<BAPVariableVec3*>(nodeAt(bot.nodes, 7))->value, Vec3(1, 2, 3));

    // Until the target is destroyed: no limit and no count.
    o.shotCount = -1;
    plan = assemble(o);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(statementsOf<BAPAEvaluate>(plan).size(), 0u);
    // The limit and the count step are gone, which takes 12 records down to 10. It also shows that
    // the records of the first plan were cleared, as the list would otherwise hold 22.
    EXPECT_EQ(bot.nodes.size(), 10u);
}

TEST(InfantryFirePlan, PrecisionRadius)
{
    const struct
    {
        Vec3 extents;
        bool armed;
        f32 radius;
    } cases[] = {
        {{2, 1, 4}, true, 4.0f},
        {{0.5f, 0.5f, 0.5f}, true, 1.0f},
        {{0.4f, 0.4f, 0.4f}, false, 0.4f},
        {{2, 1, 1}, false, 1.0f},
    };
    // The box is placed away from the origin, so the radius must come from its extents and not
    // from its corners. An armed half-metre cube is raised to 1.0, while the unarmed 0.4 m cube
    // keeps 0.4.
    for (const auto& c : cases)
    {
        BoundingBox box;
        box.min = Vec3(-1, 0, 5);
        box.max = box.min + c.extents;
        EXPECT_FLOAT_EQ(infantryPrecisionRadius(box, c.armed), c.radius);
    }
}

TEST_F(InfantryFirePlanTest, ShotCycleGateAndCountTests)
{
    auto* targetBody = static_cast<FakePhysical*>(target().components[0]);
    InfantryFireOrder o = rifleOrder();
    o.shotCount = 1; // a throw's order
    BAPStatement* plan = assemble(o);
    ASSERT_NE(plan, nullptr);
    BAPCondition* gate = nullptr;
    BAPCondition* counted = nullptr;
    for (BAPFlowCIf* branch : statementsOf<BAPFlowCIf>(plan))
    {
        // The branches are told apart by their shape: the gate leads straight into another If, and
        // the count test leads into a parallel flow that contains the notification. A change of
        // this nesting leaves one of them null and fails the assertion below.
        if (dynamic_cast<BAPFlowCIf*>(branch->getThenBranch())) gate = branch->getCondition();
        if (auto* report = dynamic_cast<BAPFlowCParallel*>(branch->getThenBranch());
            report && !statementsOf<BAPANotifyBot>(report).empty())
            counted = branch->getCondition();
    }
    ASSERT_TRUE(gate && counted);
    // Index 3 is the counter in the record order of the plan. The gate reads this record when it
    // is evaluated, so writing to it stands for shots being counted.
    auto* counter = static_cast<BAPVariableInt*>(nodeAt(bot.nodes, 3));

    const struct
    {
        const char* what;
        i32 count;
        f32 health;
        bool open;
    } gates[] = {
        {"no shot yet", 0, 1.0f, true},
        {"the one shot counted", 1, 1.0f, false},
        {"target destroyed", 0, 0.0f, false},
        {"target below zero", 0, -0.5f, false},
    };
    for (const auto& c : gates)
    {
        counter->value = c.count;
        targetBody->health = c.health;
        EXPECT_EQ(gate->evaluate(&bot), c.open) << c.what;
    }
    // A target that is gone does not close the gate.
    counter->value = 0;
    target().components[0] = nullptr;
    EXPECT_TRUE(gate->evaluate(&bot));
    // Put back so that the fixture is whole again for the remaining checks and its own clean-up.
    target().components[0] = targetBody;

    // A sequence after which the magazine is empty is neither reported nor counted.
    rifle.weapon.setMagazines({0, 30});
    EXPECT_FALSE(counted->evaluate(&bot));
    rifle.weapon.setMagazines({12, 30});
    EXPECT_TRUE(counted->evaluate(&bot));
}

TEST_F(InfantryFireTest, FireBehavioursReachTheBuilderThroughTheirInterface)
{
    // Starts from the base pointer and reaches the fire interface by a cross-cast at run time, so
    // the builder has to derive from both publicly.
    PlanBuilderBase* made = &builder;
    auto* fire = dynamic_cast<IFirePlanBuilder*>(made);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getVehicleKind(), IFirePlanBuilder::FireInfantry);
    // The target must arrive in the same per-bot entries that setTarget() fills, which the queries
    // on the concrete builder check.
    fire->setTargetWithOption(&bot, other.handle, 0, 1, 1, 5);
    EXPECT_TRUE(builder.isEnabled(&bot));
    EXPECT_EQ(builder.getTargetHandle(&bot), other.handle);
    EXPECT_EQ(builder.getWeaponSlot(&bot), 0);
}
