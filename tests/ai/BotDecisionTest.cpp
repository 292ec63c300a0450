// A bot following its player: the switch to a new controlled object (its view, the unit's
// side, the vehicle type's setup and default order), the liveness pulse, the side change and
// a teammate's request for the bot's vehicle; and the bot's decision and plan steps.
#include "AiTestSupport.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AIRadio.h"
#include "ai/AISettings.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourSelector.h"
#include "ai/BotManager.h"
#include "ai/BotOrders.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "game/KVPlayer.h"
#include "game/RadioMessages.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;

namespace
{
// Base fixture for the tests below: an AI set up for one vehicle type, a template to match it, and
// helpers that put a player in a body before turning it into a bot. The template and the bodies
// are members with initialisers, so they exist before the constructor body or bot() uses them.
class BotVehicleChangeTest : public aitest::AiFixture
{
protected:
    BotVehicleChangeTest()
    {
        // The name has to be the one in the setVehicle line below: that string is what ties bodies
        // of this template to vehicle type 0, the type whose behaviours the last fixture replaces.
        tankTemplate->setName("test_tank");
        lines("aiSettings.setMaxNBots 2\naiSettings.setNBehaviours 4\naiSettings.setNVehiclesTypes 1\n"
              "aiSettings.setVehicle 0 test_tank\nAI.init 0");
    }
    // Created with new, but given up through release() instead of delete. A destructor body runs
    // before the members are destroyed, so bodies still exists here.
    ~BotVehicleChangeTest() override { tankTemplate->release(); }

    // A bot of side 1 whose player drives a body of the named template (none: no template).
    AiBot* bot(const std::string& name, bool typed, i32 team = 1)
    {
        // Team, life and body are set before addBot, because adding already acts on them: the
        // first test finds the unit on side 1, the handle set and an order given without any
        // further call. The bot is then looked up by player id, and the result is nullptr if
        // addBot refuses.
        IPlayer* p = players().createPlayer(KVPlayer::ClassId, name, -1);
        KVPlayer::from(p)->setTeam(team);
        KVPlayer::from(p)->setAlive(true);
        bodies.give(p, typed ? tankTemplate : nullptr);
        BotManager& manager = *getAIMain()->getBotManager();
        if (!manager.addBot(p, u32(team), nullptr, nullptr, nullptr)) return nullptr;
        return manager.getBotByPlayerId(u32(p->getPlayerId()));
    }
    // Reads the vehicle afresh from the player, not from the bot's stored handle, so a comparison
    // with getVehicleHandle() checks the bot against an independent source. Call it only while the
    // player has a vehicle.
    static AiUnit* unitOf(AiBot* b) { return AiUnit::of(b->getBody()->getPlayer()->getVehicle()); }

    worldtest::TestBoxTemplate* tankTemplate = new worldtest::TestBoxTemplate;
    aitest::BotBodies bodies;
};

TEST_F(BotVehicleChangeTest, TheBotFollowsItsControlledObjectOnceAndSetsItUp)
{
    AiBot* b = bot("Driver", true);
    ASSERT_NE(b, nullptr);
    AiUnit* unit = unitOf(b);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getSide(), 1) << "the unit fights on the bot's side";
    EXPECT_EQ(b->getVehicleHandle(), unit->getEntryHandle(1)) << "the adding brought the bot into play";
    ASSERT_NE(b->getOrder(), nullptr);
    EXPECT_EQ(b->getOrder()->getKind(), 8u) << "an idle order where the vehicle stands";

    // Starts as true so that the false expected below proves refreshVehicle writes the flag even
    // when nothing differs.
    bool changed = true;
    b->setCurrentPlan(nullptr);
    EXPECT_FALSE(b->refreshVehicle(&changed)) << "the same vehicle again";
    EXPECT_FALSE(changed);
    EXPECT_FALSE(b->isPlanRunning()) << "a new plan is asked for all the same";

    // The player leaves the object: no vehicle, and a change.
    KVPlayer* p = KVPlayer::from(b->getBody()->getPlayer());
    // Kept because setVehicle(nullptr, -1) makes the player forget the object, and the same one is
    // needed to get back in.
    world::IObject* body = p->getVehicle();
    p->setVehicle(nullptr, -1);
    p->setAlive(false);
    EXPECT_TRUE(b->refreshVehicle(&changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(b->getVehicleHandle(), NoAiHandle);
    // Back in: a change again, stamped with the AI time.
    p->setAlive(true);
    p->setVehicle(body, 0);
    // The return value and the flag are separate answers. The same vehicle gives false and false,
    // leaving it gives true and true, and getting back in gives true but a flag of false.
    EXPECT_TRUE(b->refreshVehicle(&changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(b->getVehicleHandle(), unit->getEntryHandle(1));
    EXPECT_FLOAT_EQ(b->getLastVehicleChange(), aiClockTime());
    b->updateVehicleFlag();
    EXPECT_FALSE(b->getVehicleFlag()) << "no aircraft";
}

TEST_F(BotVehicleChangeTest, AnObjectWithoutAVehicleTypeLeavesTheSetupUnchanged)
{
    AiBot* b = bot("Walker", false);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->getVehicleHandle(), NoAiHandle) << "the view is followed all the same";
    // The order and the interpreter are noted first: pointer equality afterwards shows that a
    // setup returning false has replaced neither of them, not even by an equal one.
    auto* order = new HoldPositionGoal(Vec3(1.0f, 2.0f, 3.0f));
    b->setOrder(order);
    IBAPInterpreter* interpreter = b->getInterpreter();
    EXPECT_FALSE(b->setupForVehicle());
    EXPECT_EQ(b->getOrder(), order);
    EXPECT_EQ(b->getInterpreter(), interpreter);
}

TEST_F(BotVehicleChangeTest, TheLivenessPulseAndTheSideChange)
{
    AiBot* b = bot("Pulse", true);
    ASSERT_NE(b, nullptr);
    KVPlayer* p = KVPlayer::from(b->getBody()->getPlayer());
    // This query has a side effect: the first call after a spawn uses up the pulse. While the body
    // is dead it answers true however often it is asked. The calls below therefore depend on their
    // order, and one more of them after the respawn would take the true expected there.
    EXPECT_FALSE(b->isDeadOrJustSpawned());
    EXPECT_TRUE(b->isBodyAlive());
    p->setAlive(false);
    EXPECT_FALSE(b->isBodyAlive());
    EXPECT_TRUE(b->isDeadOrJustSpawned());
    EXPECT_TRUE(b->isDeadOrJustSpawned());
    p->setAlive(true);
    EXPECT_TRUE(b->isBodyAlive());
    EXPECT_TRUE(b->isBodyAlive()) << "asking leaves the pulse";
    EXPECT_TRUE(b->isDeadOrJustSpawned()) << "once after the spawn";
    EXPECT_FALSE(b->isDeadOrJustSpawned());

    // One call has to move three things together: the bot's own side, the side of the unit it
    // drives and the player's team.
    EXPECT_TRUE(b->setSide(2));
    EXPECT_EQ(b->getSide(), 2u);
    EXPECT_EQ(unitOf(b)->getSide(), 2) << "the vehicle's unit moves with the bot";
    EXPECT_EQ(p->getTeam(), 2);
}

TEST_F(BotVehicleChangeTest, OnlyATeammateRecordsARequestForTheVehicle)
{
    AiBot* b = bot("Holder", true);
    ASSERT_NE(b, nullptr);
    IPlayer* enemy = players().createPlayer(KVPlayer::ClassId, "Enemy", -1);
    KVPlayer::from(enemy)->setTeam(2);
    IPlayer* mate = players().createPlayer(KVPlayer::ClassId, "Mate", -1);
    KVPlayer::from(mate)->setTeam(1);

    b->onTeammateWantsVehicle(nullptr);
    b->onTeammateWantsVehicle(enemy);
    EXPECT_EQ(b->getVehicleRequestHandle(), NoAiHandle);
    // This is the lowest finite f32, so a request that was never made looks older than any time.
    // Clearing writes -1000 instead: the handle is NoAiHandle in both states, but the times
    // differ.
    EXPECT_FLOAT_EQ(b->getVehicleRequestTime(), -3.4028235e38f);
    b->onTeammateWantsVehicle(mate);
    EXPECT_EQ(b->getVehicleRequestHandle(), unitOf(b)->getEntryHandle(1));
    EXPECT_FLOAT_EQ(b->getVehicleRequestTime(), aiClockTime());
    b->clearVehicleRequest();
    EXPECT_EQ(b->getVehicleRequestHandle(), NoAiHandle);
    EXPECT_FLOAT_EQ(b->getVehicleRequestTime(), -1000.0f);
}
} // namespace

namespace
{
// A one-step statement: it ends when finishes is set, else it keeps running.
class StepStatement final : public BAPStatement
{
public:
    // The flag lives in the test and outlives the statement, so a deletion by the bot can be seen
    // without touching freed memory.
    explicit StepStatement(bool* deleted) : deleted(deleted) {}
    ~StepStatement() override { *deleted = true; }
    // The return value and ok are true in either case; only finished tells the bot that the plan
    // is over.
    bool execute(IBot*, bool* ok, bool* finished) override
    {
        *ok = true;
        *finished = finishes;
        return true;
    }
    // The one type that BotDecisionTest allows in its interpreter, which is sized to reach just
    // this value.
    BAPStatementType getType() const override { return BAPSTUpdateVehicle; }
    bool executesItself() const override { return true; }

    bool finishes = false;

private:
    bool* deleted;
};

// Scores score x weight, counts its full and light evaluations and hands over plan (which
// the bot owns once it took it).
class ScriptedBehaviour final : public BehaviourBase
{
public:
    // No builder is passed, so activation and enabled flags play no part unless a test calls
    // setBuilder; the plan comes from getPlan alone.
    ScriptedBehaviour(u8 id, u8 group, f32 score)
        : BehaviourBase(id, group, nullptr, {}, nullptr, nullptr, "Scripted", 2), score(score)
    {
    }
    // Full and light evaluations store the same utility, so the budget changes the counters but
    // not who wins. With the fixture's weights a stores 2.0 x 1 = 2.0 and b stores 1.0.
    f32 think(IBot* bot, bool full, f32 weight) override
    {
        // The conditional yields the counter itself, not a copy, so the increment lands in the
        // chosen member.
        ++(full ? fulls : lights);
        return storeUtility(bot, score * weight);
    }
    // Hands out the same pointer at each call. A test must clear plan before the bot deletes that
    // statement and decides again, or the bot would be given a freed one.
    BAPStatement* getPlan(IBot*) override { return plan; }
    using BehaviourBase::giveUp;
    using BehaviourBase::orderFactor;
    using BehaviourBase::radioFactor;
    // The builder stays the caller's: a test that passes a local one has to set nullptr again
    // before it goes out of scope.
    void setBuilder(PlanBuilderBase* builder) { planBuilder = builder; }

    f32 score;
    int fulls = 0, lights = 0;
    BAPStatement* plan = nullptr;
};

// The behaviours, their weights and the interpreter belong to the fixture, and the bot works with
// their addresses. driver is declared last, so all of them are built before the bot is created.
class BotDecisionTest : public BotVehicleChangeTest
{
protected:
    // A driving bot whose behaviours are a and b in group 0 and c in group 1; c's weight is 0.
    BotDecisionTest() : driver(bot("Decider", true))
    {
        // Indexed by behaviour id. c has the highest raw score, 5.0, so it would beat a if its
        // weight of 0 were ignored.
        weights = {1.0f, 1.0f, 0.0f, 1.0f};
        driver->setBehaviourWeights(&weights);
        driver->recomputeWeights();
        driver->addBehaviour(&a, 0);
        driver->addBehaviour(&b, 1);
        driver->addBehaviour(&c, 2);
        interpreter.allowType(BAPSTUpdateVehicle, BLLFull);
        driver->setInterpreter(&interpreter);
    }
    ~BotDecisionTest() override
    {
        // The bot outlives this part of the fixture, since the members of a derived class go
        // before the base is torn down. Taking the behaviours out here keeps the bot from holding
        // pointers to destroyed ones.
        for (u32 id = 0; id < 3; ++id) driver->addBehaviour(nullptr, id);
    }

    std::vector<f32> weights;
    ScriptedBehaviour a{0, 0, 2.0f}, b{1, 0, 1.0f}, c{2, 1, 5.0f};
    BAPInterpreter interpreter{BAPSTUpdateVehicle + 1};
    AiBot* driver;
};

TEST_F(BotDecisionTest, TheBudgetLimitsOnlyTheFullEvaluationsAndAWeightOfZeroIsNeverEvaluated)
{
    ASSERT_NE(driver, nullptr);
    const f64 none = 0.0, plenty = 1000.0;
    struct Step
    {
        const f64* budget;
        u32 full;
        int aFulls, bFulls;
    } steps[] = {
        {&none, 1, 1, 0},   // the front of the first group, then out of time
        {&none, 1, 1, 1},   // the next in turn
        {&plenty, 2, 2, 2}, // all of them
    };
    // The counts add up over the steps, so their order matters. Without any time left one full
    // evaluation is still made: a first, then b, since the turn passes on. With plenty of time
    // both run, which brings each to 2.
    for (const Step& step : steps)
    {
        EXPECT_EQ(driver->decide(step.budget), step.full);
        EXPECT_EQ(a.fulls, step.aFulls);
        EXPECT_EQ(b.fulls, step.bFulls);
    }
    EXPECT_EQ(c.fulls + c.lights, 0) << "weight 0";
}

TEST_F(BotDecisionTest, TheWinnersPlanRunsUntilItEndsAndIsNotRestartedMeanwhile)
{
    ASSERT_NE(driver, nullptr);
    const f64 plenty = 1000.0;
    bool deleted = false;
    auto* plan = new StepStatement(&deleted);
    a.plan = plan;

    driver->decide(&plenty);
    EXPECT_EQ(driver->getCurrentPlan(), plan);
    EXPECT_TRUE(driver->isPlanRunning());
    EXPECT_EQ(driver->getBehaviourState()->getCurrentBehaviourId(), 0) << "the highest score";

    // The input serves as a marker: had the second decision restarted the plan, the value would
    // have been released.
    driver->getInputs().setInput(io::c_PIFire, 1.0f);
    driver->decide(&plenty);
    EXPECT_EQ(driver->getCurrentPlan(), plan);
    EXPECT_FALSE(deleted) << "the same plan goes on";
    EXPECT_EQ(driver->getInputs().values[io::c_PIFire], 1.0f) << "and keeps its inputs";

    EXPECT_TRUE(driver->executePlan(0));
    EXPECT_EQ(driver->getInputs().values[io::c_PIFire], 1.0f);
    plan->finishes = true;
    // Two more inputs are set just before the last step, to show that the end of a plan releases
    // everything held and not only what was pressed earlier.
    driver->getInputs().setInput(io::c_PIYaw, 0.5f);
    driver->getInputs().setInput(io::c_PIMouseLookX, 0.5f);
    EXPECT_FALSE(driver->executePlan(0)) << "the plan ended";
    for (io::PlayerInputId id : {io::c_PIFire, io::c_PIYaw, io::c_PIMouseLookX})
        EXPECT_EQ(driver->getInputs().values[id], 0.0f) << "released in the same step: " << id;
    EXPECT_FALSE(driver->isPlanRunning());

    // A winner without a plan leaves the bot asking for one.
    a.plan = nullptr;
    // The ended statement is freed by this decision at the latest. a.plan was cleared first, so
    // the freed pointer cannot be handed out again.
    driver->decide(&plenty);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(driver->getCurrentPlan(), nullptr);
    EXPECT_FALSE(driver->isPlanRunning());
}

TEST_F(BotDecisionTest, WithNothingToControlTheBotWaitsAndLooksAgainAtTheNextDecision)
{
    ASSERT_NE(driver, nullptr);
    const f64 plenty = 1000.0;
    KVPlayer* p = KVPlayer::from(driver->getBody()->getPlayer());
    world::IObject* body = p->getVehicle();
    bool deleted = false;
    a.plan = new StepStatement(&deleted);
    driver->decide(&plenty);
    // Cleared before the vehicle goes, because dropping the plan deletes the statement a would
    // otherwise still offer.
    a.plan = nullptr;
    p->setVehicle(nullptr, -1);
    p->setAlive(false);
    driver->getInputs().setInput(io::c_PIUse, 1.0f);
    // Zero full evaluations although the budget is ample: without a vehicle the decision stops
    // before the behaviours, so a.fulls stays at the 1 from the first decision.
    EXPECT_EQ(driver->decide(&plenty), 0u);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(driver->getInputs().values[io::c_PIUse], 0.0f) << "released with the dropped plan";
    auto* wait = dynamic_cast<BAPATrigger*>(driver->getCurrentPlan());
    ASSERT_NE(wait, nullptr) << "the wait plan";
    EXPECT_EQ(wait->getControlMask(), 0x4000u);
    EXPECT_EQ(driver->getVehicleHandle(), NoAiHandle);
    EXPECT_EQ(a.fulls, 1) << "no behaviour evaluated while waiting";

    p->setAlive(true);
    p->setVehicle(body, 0);
    driver->decide(&plenty);
    EXPECT_EQ(driver->getVehicleHandle(), unitOf(driver)->getEntryHandle(1)) << "set up again";
    // The cast is null both for another kind of plan and for no plan. The winner a has none to
    // offer now, so the check asks only that the wait plan is gone.
    EXPECT_EQ(dynamic_cast<BAPATrigger*>(driver->getCurrentPlan()), nullptr);
}
// A builder that never has a plan; only its enabled flags count.
class FlagBuilder final : public PlanBuilderBase
{
public:
    FlagBuilder() : PlanBuilderBase(0, "FlagBuilder", 2) {}
    BAPStatement* build(IBot*) override { return nullptr; }
};

TEST_F(BotDecisionTest, RadioAndOrderFactorsAndGivingUpFollowTheSharedConventions)
{
    ASSERT_NE(driver, nullptr);
    using namespace kv::game;
    AIRadio* radio = aiRadio();
    ASSERT_NE(radio, nullptr);
    // The last argument is the level that radioFactor works with: 0.5 for the first message and 1
    // for the second. RMLocalWait is neither subscribed to nor sent, so it must leave the factor
    // at 1.
    radio->subscribeToMessage(RMLocalGo, 10.0f, 0.5f);
    radio->subscribeToMessage(RMLocalHoldPosition, 10.0f, 1.0f);
    radio->broadcastRadioMessage(RMLocalGo, 1, 9999, Vec3(), 0.0f, true);
    radio->broadcastRadioMessage(RMLocalHoldPosition, 1, 9999, Vec3(), 0.0f, true);
    struct Case
    {
        std::initializer_list<u32> encouraging, discouraging;
        // An encouraging message multiplies by 1 + level, a discouraging one by 1 - level. Both
        // messages together give 1.5 x 2 = 3, where adding the levels would give 2.5.
        f32 factor;
    } cases[] = {
        {{}, {}, 1.0f},
        {{RMLocalGo}, {}, 1.5f},
        {{}, {RMLocalGo}, 0.5f},
        {{}, {RMLocalHoldPosition}, 0.0f}, // a level of 1 discourages entirely
        {{RMLocalGo, RMLocalHoldPosition}, {}, 3.0f},
        {{}, {RMLocalWait}, 1.0f}, // not heard
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ScriptedBehaviour::radioFactor(driver, c.encouraging, c.discouraging), c.factor);

    // An order that names behaviour 1 scales only behaviour 1.
    driver->getBehaviourState()->setOrderFactor(3.0f);
    // The factor of 3 is already set here, but it must have no effect until an order names a
    // behaviour.
    EXPECT_EQ(b.orderFactor(driver), 1.0f) << "no order";
    std::vector<f32> orderWeights(4, 1.0f);
    driver->setMood(nullptr, true);
    // The set covers four behaviours with neutral weights and names behaviour 1, so the 3 expected
    // for b can come only from the order factor.
    ASSERT_TRUE(driver->installModifierSet(BotModifierSet{orderWeights.data(), 4, 1}));
    EXPECT_EQ(a.orderFactor(driver), 1.0f);
    EXPECT_EQ(b.orderFactor(driver), 3.0f);

    // Giving up: the reselection flag takes the builder's enabled flag, which is cleared.
    FlagBuilder builder;
    a.setBuilder(&builder);
    // The first pass enables the builder, and giveUp leaves it disabled for the second. The flag
    // must then fall from true back to false, which shows that it is overwritten and not merely
    // raised.
    for (bool enabled : {true, false})
    {
        if (enabled) builder.enable(driver);
        // Stores a utility of 2.0 first, so the zero read back below must have been written by
        // giveUp.
        a.think(driver, true, 1.0f);
        EXPECT_EQ(a.giveUp(driver), 0.0f);
        EXPECT_EQ(a.getUtility(driver), 0.0f);
        EXPECT_EQ(a.isDirty(driver), enabled);
        EXPECT_FALSE(builder.isEnabled(driver));
    }
    a.setBuilder(nullptr);

    // Demands are smoothed when the bot's next update starts.
    driver->addMoveDemand(1.0f);
    driver->addMoveDemand(1.0f);
    driver->addFireDemand(0.5f);
    EXPECT_EQ(driver->getMoveDemand(), 0.0f);
    driver->beginUpdate();
    EXPECT_FLOAT_EQ(driver->getMoveDemand(), 0.4f);
    EXPECT_FLOAT_EQ(driver->getFireDemand(), 0.1f);
    driver->beginUpdate();
    EXPECT_FLOAT_EQ(driver->getMoveDemand(), 0.32f) << "the sums were cleared";
}
} // namespace

namespace
{
// A statement carrying a plan id; it counts its deletion.
class IdStatement final : public BAPStatement
{
public:
    // Counts instead of setting a flag, so that a test can also tell that no further plan was
    // deleted later on.
    IdStatement(i32 id, int* deleted) : BAPStatement(id), deleted(deleted) {}
    ~IdStatement() override { ++*deleted; }
    // Never finishes by itself: such a plan ends only when something drops or replaces it, which
    // is what the test below watches.
    bool execute(IBot*, bool* ok, bool* finished) override
    {
        *ok = true;
        *finished = false;
        return true;
    }
    BAPStatementType getType() const override { return BAPSTUpdateVehicle; }
    bool executesItself() const override { return true; }

private:
    int* deleted;
};

// Plans of the builder's id; a running plan of its id is handed back, as the builders do.
class IdBuilder final : public PlanBuilderBase
{
public:
    explicit IdBuilder(i32 id) : PlanBuilderBase(id, "IdBuilder", 2) {}
    BAPStatement* build(IBot* bot) override
    {
        if (!isEnabled(bot)) return exitDisabled(bot, KeepPlan);
        // The match is by plan id, and the old and the new builder share one. If the old plan were
        // still current when the new builder is asked, it would be taken for the new one's own and
        // built would stay 0.
        if (BAPStatement* running = runningPlan(bot)) return running;
        ++built;
        return finish(new IdStatement(planId, &deletedPlans));
    }
    int built = 0, deletedPlans = 0;
};

// A behaviour of the settings' table: with a score it wants its builder's plan.
class TableBehaviour final : public BehaviourBase
{
public:
    TableBehaviour(u8 id, IdBuilder* builder, f32 score, bool accepts, int* deleted)
        : BehaviourBase(id, 0, builder, {}, nullptr, nullptr, "Table", 2), score(score), accepts(accepts),
          deleted(deleted)
    {
    }
    ~TableBehaviour() override { ++*deleted; }
    f32 think(IBot* bot, bool, f32 weight) override
    {
        // A score of 0 never asks for the plan here, so such a behaviour can run only as the
        // type's default.
        if (score > 0.0f) activatePlan(bot);
        return storeUtility(bot, score * weight);
    }
    // A refusal keeps the behaviour out of the bot although the settings hold the object.
    bool acceptsObject(AiUnitEntry*) override { return accepts; }

private:
    f32 score;
    bool accepts;
    int* deleted;
};

// What takes the old behaviour's place. None and Refusing must look the same to the bot, an empty
// slot, although with Refusing the settings do own a new object.
enum class Fresh
{
    Object,
    None,
    Refusing
};

struct ReplacementCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    Fresh fresh;
    bool defaultPlan; // the old one runs as the type's default behaviour, not as the winner
};

// The tank type's behaviour 1 is set again while a bot runs its plan (ScriptedBehaviour above
// hands plans over on its own; these go through builders, whose plans carry the id).
class BehaviourSetAgainTest : public BotVehicleChangeTest,
                              public ::testing::WithParamInterface<ReplacementCase>
{
protected:
    static constexpr u32 Id = 1;
    BehaviourSetAgainTest()
    {
        // The behaviour is entered in the settings before the bot is created, so that the bot's
        // first setup already finds it. As the default it scores 0 and cannot win; otherwise it
        // scores 1.
        const bool asDefault = GetParam().defaultPlan;
        aiSettingsObject()->setBehaviourObject(
            0, Id, new TableBehaviour(Id, &oldBuilder, asDefault ? 0.0f : 1.0f, true, &oldDeleted));
        if (asDefault) aiSettingsObject()->setDefaultBehaviour(0, Id);
        driver = bot("Runner", true);
    }
    ~BehaviourSetAgainTest() override
    {
        // The plans and behaviours count into this fixture: they go before it.
        if (driver) PlanBuilderBase::dropPlan(driver);
        // Setting null makes the settings free whichever behaviour is there now. That destructor
        // increments a counter of this fixture, so it has to run while the members still exist.
        aiSettingsObject()->setBehaviourObject(0, Id, nullptr);
    }
    // The one plan step of the bot: a decision, then its plan (the default plan while no winner).
    void step()
    {
        const f64 plenty = 1000.0;
        driver->decide(&plenty);
        driver->executePlan(0);
    }
    // Looks through all groups, so both a duplicate and an entry left behind in another group
    // raise the count above the expected 1 or 0.
    int filings() const
    {
        int n = 0;
        for (const auto& queue : driver->getBehaviourGroups())
            n += int(std::count(queue.begin(), queue.end(), u16(Id)));
        return n;
    }

    IdBuilder oldBuilder{Id}, newBuilder{Id};
    int oldDeleted = 0, newDeleted = 0;
    AiBot* driver = nullptr;
};

TEST_P(BehaviourSetAgainTest, NoBotKeepsTheOldObjectAndItsPlanEndsCleanly)
{
    const ReplacementCase& c = GetParam();
    ASSERT_NE(driver, nullptr);
    step();
    BAPStatement* oldPlan = driver->getCurrentPlan();
    ASSERT_NE(oldPlan, nullptr);
    ASSERT_EQ(oldPlan->getId(), i32(Id));
    ASSERT_EQ(oldBuilder.built, 1);
    ASSERT_EQ(driver->isUsingDefaultPlan(), c.defaultPlan);
    ASSERT_TRUE(oldBuilder.isEnabled(driver));
    // A held input, so that the release that goes with the plan can be seen below.
    driver->getInputs().setInput(io::c_PIFire, 1.0f);

    TableBehaviour* fresh = c.fresh == Fresh::None
                                ? nullptr
                                : new TableBehaviour(Id, &newBuilder, c.defaultPlan ? 0.0f : 1.0f,
                                                     c.fresh == Fresh::Object, &newDeleted);
    // The settings own fresh from here on and free the old behaviour within this call. No decision
    // is made before the next step(), so the checks up to there show that the bot is cleaned up by
    // the call itself.
    aiSettingsObject()->setBehaviourObject(0, Id, fresh);
    ASSERT_EQ(oldDeleted, 1) << "the settings freed the old one";

    // What the bot should hold: a refused object counts as none.
    BehaviourBase* held = c.fresh == Fresh::Object ? fresh : nullptr;
    EXPECT_EQ(driver->getSelectorBehaviours()[Id], held);
    EXPECT_EQ(filings(), held ? 1 : 0) << "the id is filed once, in the new one's group";
    EXPECT_EQ(driver->getSelector()->getActiveBehaviour(), nullptr) << "the selector chose the old one";
    EXPECT_EQ(driver->getActiveBehaviour(), nullptr) << "the old one's id was running";
    EXPECT_EQ(oldBuilder.deletedPlans, 1) << "its plan ended";
    EXPECT_EQ(driver->getCurrentPlan(), nullptr);
    EXPECT_EQ(driver->getInputs().values[io::c_PIFire], 0.0f) << "released with the plan";
    EXPECT_FALSE(oldBuilder.isEnabled(driver));
    EXPECT_FALSE(newBuilder.isEnabled(driver)) << "set up with its builder off, as a vehicle change does";

    // A further decision and plan step must not wake the old builder: its counts stay at one plan
    // built and one deleted.
    step();
    EXPECT_EQ(oldBuilder.built, 1);
    EXPECT_EQ(oldBuilder.deletedPlans, 1);
    if (c.fresh == Fresh::Object)
    {
        EXPECT_EQ(newBuilder.built, 1) << "a plan of the new one's own";
        ASSERT_NE(driver->getCurrentPlan(), nullptr);
        EXPECT_NE(driver->getCurrentPlan(), oldPlan);
    }
    else
    {
        EXPECT_EQ(newBuilder.built, 0);
        EXPECT_EQ(driver->getCurrentPlan(), nullptr);
    }
    // The current behaviour id is checked only where a winner is involved; a default plan runs
    // without one. With the slot empty nothing can win, and the id reads -1.
    if (!c.defaultPlan)
    {
        EXPECT_EQ(driver->getBehaviourState()->getCurrentBehaviourId(), held ? i32(Id) : -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Replacements, BehaviourSetAgainTest,
                         ::testing::Values(ReplacementCase{"WinnerByANewOne", Fresh::Object, false},
                                           ReplacementCase{"WinnerByNull", Fresh::None, false},
                                           ReplacementCase{"WinnerByOneThatRefusesTheTank", Fresh::Refusing,
                                                           false},
                                           ReplacementCase{"DefaultByANewOne", Fresh::Object, true},
                                           ReplacementCase{"DefaultByNull", Fresh::None, true}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
