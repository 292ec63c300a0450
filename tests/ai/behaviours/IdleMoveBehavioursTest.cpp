// The idle, bail-out and move-to behaviours over a test bot: their scores from the weight,
// the vehicle's damage, the order's rating, the radio and the order factor; what they hand
// their builders; cheap and full updates; the movement demand; reset; and the factories that
// make them from script lines.
#include "AiTestSupport.h"
#include "FakeBots.h"
#include "PhysicalTestDoubles.h"
#include "PlanBuilderTestSupport.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotOrder.h"
#include "AIInterfaces/IAISettings.h"
#include "ai/AIRadio.h"
#include "ai/AiPlugInInstance.h"
#include "ai/BehaviourSelector.h"
#include "ai/behaviours/BBIdle.h"
#include "ai/behaviours/BBMoveTo.h"
#include "ai/planbuilders/BBPBailOut.h"
#include "game/RadioMessages.h"

#include "ai/AiHelpers.h"

#include <gtest/gtest.h>

namespace behaviourtest
{
namespace
{
using namespace kv::game;

constexpr u8 OwnId = 2;

// A vehicle at a point whose physical component answers the health the test sets.
class VehicleEntry final : public AiUnitEntry
{
public:
    Vec3 getPosition() const override { return position; }
    AiPlugInComponent* getComponent(i32 slot) const override
    {
        return withPhysical && slot == componentSlot(AiPlugInType::Physical) ? &physical : nullptr;
    }

    Vec3 position;
    f32 health = 1.0f;
    bool withPhysical = true;
    mutable aitest::TestPhysicalComponent physical{this, &health};
};

// An order that rates what the test says and counts its ratings.
class RatedOrder final : public BotOrder
{
public:
    f32 update(const Vec3& position, IBot*) override
    {
        ratedAt = position;
        ++ratings;
        return rating;
    }
    bool getTarget(Vec3*) override { return false; }
    u32 getKind() override { return 1; }

    f32 rating = 0.0f;
    Vec3 ratedAt;
    int ratings = 0;
};

// A bot with a vehicle entry, an order, a behaviour state and an order that may name a
// behaviour; it sums the movement demand it is given.
class MoveBot final : public aitest::FakeBot
{
public:
    explicit MoveBot(u32 index) : FakeBot(index, 1, 100 + i32(index))
    {
        vehicle = own = aiHandleTable()->insert(entry);
        order->changed = false;
    }
    ~MoveBot() override { aiHandleTable()->release(own); }

    BotOrder* getOrder() override { return order.get(); }
    void addMoveDemand(f32 v) override { demand += v; }
    bool getUseModifiers() override { return orderedBehaviour >= 0; }
    bool isModifierBehaviour(u8 b) override { return b == orderedBehaviour; }
    BehaviourState* getBehaviourState() override { return &state; }

    VehicleEntry* entry = new VehicleEntry;
    // The entry's handle (vehicle may be cleared by a test).
    AiHandle own;
    std::unique_ptr<RatedOrder> order = std::make_unique<RatedOrder>();
    BehaviourState state;
    i32 orderedBehaviour = -1;
    f32 demand = 0.0f;
};

// An idle builder of a vehicle kind that records the heights it is given.
class KindBuilder final : public BBPIdleBase
{
public:
    KindBuilder(i32 kind) : BBPIdleBase(OwnId, "KindBuilder", BotCount), kind(kind) {}
    BAPStatement* build(IBot*) override { return nullptr; }
    i32 getVehicleKind() override { return kind; }
    void setIdleHeight(f32 height, IBot* bot) override
    {
        heights.push_back(height);
        BBPIdleBase::setIdleHeight(height, bot);
    }
    i32 kind;
    std::vector<f32> heights;
};

class IdleMoveBehavioursTest : public aitest::AiFixture
{
protected:
    IdleMoveBehavioursTest()
    {
        line("aiSettings.setMaxNBots 4");
        bots.bots = {&bot, &other};
        // The curve tables the AI main object fills when it is made; no test here makes one.
        fillSigmoidCurve();
        fillSixthPowerCurve();
    }
    // Levels of the side's bots: a whole-side message with gain g raises 0 to g.
    void hear(RadioMessage message, f32 level)
    {
        AIRadio* radio = aiRadio();
        ASSERT_NE(radio, nullptr);
        radio->subscribeToMessage(u32(message), 10.0f, level);
        radio->broadcastRadioMessage(u32(message), 1, 9999, Vec3(), 0.0f, true);
    }

    aitest::FakeBotManager bots;
    MoveBot bot{1}, other{3};
};

TEST_F(IdleMoveBehavioursTest, IdleScoresItsWeightAndEnablesItsBuilderByVehicleKind)
{
    for (i32 kind : {0, 1, 2, 3, 4})
    {
        SCOPED_TRACE(kind);
        KindBuilder builder(kind);
        BBIdle idle(OwnId, 0, &builder, nullptr, nullptr, BotCount);
        EXPECT_EQ(idle.getUtility(&bot), 1.0f);
        EXPECT_FALSE(idle.isDirty(&bot)) << "idling never asks for a new choice";
        EXPECT_TRUE(idle.getMaskBits().empty());
        for (bool full : {true, false})
            EXPECT_EQ(idle.think(&bot, full, 0.75f), 0.75f);
        EXPECT_EQ(idle.getUtility(&bot), 0.75f);
        EXPECT_EQ(idle.getUtility(&other), 1.0f);
        EXPECT_EQ(builder.isEnabled(&bot), kind >= 1 && kind <= 3);
        EXPECT_EQ(builder.heights, kind == 2 ? std::vector<f32>(2, 50.0f) : std::vector<f32>{});
        EXPECT_FALSE(idle.isDirty(&bot));

        // Reset only brings the score back to 1.0.
        idle.select(&bot);
        idle.reset(&bot);
        EXPECT_EQ(idle.getUtility(&bot), 1.0f);
        EXPECT_EQ(idle.getSelectedUtility(&bot), 0.75f);
        EXPECT_EQ(builder.isEnabled(&bot), kind >= 1 && kind <= 3);
    }
    BBIdle bare(OwnId, 0, nullptr, nullptr, nullptr, BotCount);
    EXPECT_EQ(bare.think(&bot, true, 2.0f), 2.0f);
}

TEST_F(IdleMoveBehavioursTest, BailOutRisesWithTheVehiclesDamage)
{
    struct Case
    {
        const char* name;
        f32 health;
        f32 orderFactor; // 0: no order names the behaviour
        bool physical, resolves;
        f32 score; // times the weight 2
    };
    const Case cases[] = {
        {"intact", 1.0f, 0.0f, true, true, 0.0f},
        {"half health", 0.5f, 0.0f, true, true, 1.5f},
        {"destroyed", 0.0f, 0.0f, true, true, 2.0f},
        {"half health, ordered at 2", 0.5f, 2.0f, true, true, 2.0f},
        {"slightly hurt, x below 1", 0.995f, 0.0f, true, true, 0.0f},
        {"no physical part counts as intact", 0.0f, 0.0f, false, true, 0.0f},
        {"no vehicle entry", 0.0f, 0.0f, true, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BBPBailOut builder(OwnId);
        BBBailOut bailOut(OwnId, 1, &builder, nullptr, nullptr, BotCount);
        MoveBot b(0);
        b.entry->health = c.health;
        b.entry->withPhysical = c.physical;
        if (c.orderFactor > 0.0f)
        {
            b.orderedBehaviour = OwnId;
            b.state.setOrderFactor(c.orderFactor);
        }
        if (!c.resolves) b.vehicle = NoAiHandle;
        EXPECT_EQ(bailOut.getUtility(&b), 0.0f);
        EXPECT_NEAR(bailOut.think(&b, true, 2.0f), c.score * 2.0f, 1e-5f);
        EXPECT_NEAR(bailOut.getUtility(&b), c.score * 2.0f, 1e-5f);
        EXPECT_EQ(builder.isEnabled(&b), c.resolves) << "enabled at every full evaluation";
        b.vehicle = b.own;

        // A cheap update answers the last score and leaves the builder alone.
        builder.disable(&b);
        b.entry->health = 0.0f;
        EXPECT_NEAR(bailOut.think(&b, false, 5.0f), c.score * 2.0f, 1e-5f);
        EXPECT_FALSE(builder.isEnabled(&b));
        bailOut.reset(&b);
        EXPECT_EQ(bailOut.getUtility(&b), 0.0f);
    }
}

TEST_F(IdleMoveBehavioursTest, MoveToScoresTheOrdersRatingAndHandsItToTheBuilder)
{
    hear(RMLocalGo, 0.5f);
    struct Case
    {
        const char* name;
        f32 rating, orderFactor; // orderFactor 0: no order names the behaviour
        bool builderWasEnabled, goalChanged;
        f32 score;
    };
    // The go level of 0.5 makes every score 1.5 times rating x order factor x weight 2.
    const Case cases[] = {
        {"a goal to go to", 1.0f, 0.0f, false, false, 3.0f},
        {"a changed goal asks for a new choice", 1.0f, 0.0f, false, true, 3.0f},
        {"an order naming it", 1.0f, 3.0f, false, false, 9.0f},
        {"nothing to do, builder was off", 0.0f, 0.0f, false, false, 0.0f},
        {"nothing to do, builder was on", 0.0f, 0.0f, true, false, 0.0f},
        {"a negative rating gives up", -1.0f, 0.0f, true, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FrameBuilder builder(OwnId, FrameBuilder::KeepsIdle, BotCount);
        BBMoveTo moveTo(OwnId, 1, &builder, {1, 3}, nullptr, nullptr, BotCount);
        EXPECT_EQ(moveTo.getMaskBits(), (std::vector<u16>{1, 3}));
        bot.entry->position = Vec3(4.0f, 5.0f, 6.0f);
        bot.order->rating = c.rating;
        bot.order->changed = c.goalChanged;
        bot.orderedBehaviour = c.orderFactor > 0.0f ? OwnId : -1;
        bot.state.setOrderFactor(c.orderFactor > 0.0f ? c.orderFactor : 1.0f);
        bot.demand = 0.0f;
        if (c.builderWasEnabled) builder.enable(&bot);

        EXPECT_FLOAT_EQ(moveTo.think(&bot, true, 2.0f), c.score);
        EXPECT_FLOAT_EQ(moveTo.getUtility(&bot), c.score);
        EXPECT_EQ(bot.order->ratedAt, Vec3(4.0f, 5.0f, 6.0f)) << "rated from the vehicle";
        EXPECT_FLOAT_EQ(bot.demand, c.score);
        EXPECT_EQ(builder.isEnabled(&bot), c.score > 0.0f);
        EXPECT_EQ(moveTo.isDirty(&bot), c.score > 0.0f ? c.goalChanged : c.builderWasEnabled);
    }
}

TEST_F(IdleMoveBehavioursTest, MoveToHearsGoHoldPositionAndWait)
{
    struct Case
    {
        RadioMessage message;
        f32 level, score;
    };
    const Case cases[] = {
        {RMLocalGo, 1.0f, 2.0f},     {RMLocalHoldPosition, 1.0f, 0.0f}, {RMLocalWait, 1.0f, 0.0f},
        {RMLocalWait, 0.25f, 0.75f}, {RMLocalFollowMe, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "message " << i32(c.message) << " at " << c.level);
        aiRadio()->reset();
        hear(c.message, c.level);
        FrameBuilder builder(OwnId, FrameBuilder::KeepsIdle, BotCount);
        BBMoveTo moveTo(OwnId, 1, &builder, {}, nullptr, nullptr, BotCount);
        bot.order->rating = 1.0f;
        EXPECT_FLOAT_EQ(moveTo.think(&bot, true, 1.0f), c.score);
        EXPECT_EQ(moveTo.getUtility(&other), 0.0f) << "per bot";
    }
}

TEST_F(IdleMoveBehavioursTest, MoveToKeepsItsScoreOnCheapUpdatesOnlyWhileItsBuilderIsEnabled)
{
    FrameBuilder builder(OwnId, FrameBuilder::KeepsIdle, BotCount);
    BBMoveTo moveTo(OwnId, 1, &builder, {}, nullptr, nullptr, BotCount);
    bot.order->rating = 1.0f;
    bot.order->changed = true;
    ASSERT_EQ(moveTo.think(&bot, true, 2.0f), 2.0f);
    ASSERT_TRUE(moveTo.isDirty(&bot));
    bot.demand = 0.0f;
    const int ratings = bot.order->ratings;
    EXPECT_EQ(moveTo.think(&bot, false, 7.0f), 2.0f);
    EXPECT_FALSE(moveTo.isDirty(&bot));
    EXPECT_EQ(bot.demand, 2.0f);
    EXPECT_EQ(bot.order->ratings, ratings) << "the order is not asked";
    builder.disable(&bot);
    EXPECT_EQ(moveTo.think(&bot, false, 7.0f), 0.0f);
    EXPECT_EQ(moveTo.getUtility(&bot), 0.0f);

    // Without a builder (none made for the variant) the full score stands, the cheap one is 0.
    BBMoveTo bare(OwnId, 1, nullptr, {}, nullptr, nullptr, BotCount);
    EXPECT_EQ(bare.think(&bot, true, 2.0f), 2.0f);
    EXPECT_EQ(bare.think(&bot, false, 2.0f), 0.0f);
    // No vehicle entry: score 0.
    bot.vehicle = NoAiHandle;
    EXPECT_EQ(bare.think(&bot, true, 2.0f), 0.0f);
}

TEST_F(IdleMoveBehavioursTest, MoveToFixedOnlyFeedsTheMovementDemand)
{
    hear(RMLocalGo, 1.0f);
    BBMoveToFixed fixed(OwnId, 3, BotCount);
    EXPECT_EQ(fixed.getPlanBuilder(), nullptr);
    EXPECT_EQ(fixed.getUtilityCurve(), nullptr);
    bot.order->rating = 1.5f;
    bot.order->changed = true;
    // Without a strategic AI the two areas differ: the goal is rated at every full evaluation.
    for (int evaluation = 0; evaluation < 2; ++evaluation)
    {
        bot.demand = 0.0f;
        EXPECT_EQ(fixed.think(&bot, true, 2.0f), 0.0f);
        EXPECT_FLOAT_EQ(fixed.getMoveValue(&bot), 6.0f) << "1.5 x go 2 x weight 2";
        EXPECT_FLOAT_EQ(bot.demand, 6.0f);
        EXPECT_TRUE(fixed.isDirty(&bot)) << "the goal changed";
        EXPECT_EQ(fixed.getUtility(&bot), 0.0f) << "never chosen";
    }
    EXPECT_EQ(bot.order->ratings, 2);
    // The cheap path feeds the cached value.
    bot.demand = 0.0f;
    EXPECT_EQ(fixed.think(&bot, false, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(bot.demand, 6.0f);
    EXPECT_FALSE(fixed.isDirty(&bot));

    // A rating of 0 feeds nothing on a full evaluation; the cheap path still feeds the cache.
    bot.order->rating = 0.0f;
    bot.demand = 0.0f;
    fixed.think(&bot, true, 2.0f);
    EXPECT_EQ(bot.demand, 0.0f);
    EXPECT_FALSE(fixed.isDirty(&bot));
    fixed.think(&bot, false, 2.0f);
    EXPECT_EQ(bot.demand, fixed.getMoveValue(&bot));
    EXPECT_EQ(fixed.getMoveValue(&other), 0.0f) << "per bot";
}

// A bot whose index lies beyond the behaviours' arrays reads and writes nothing.
TEST_F(IdleMoveBehavioursTest, BotsBeyondTheArraysScoreZero)
{
    MoveBot far(BotCount + 2);
    far.order->rating = 1.0f;
    far.entry->health = 0.0f;
    FrameBuilder builder(OwnId, FrameBuilder::KeepsIdle, BotCount);
    BBIdle idle(OwnId, 0, nullptr, nullptr, nullptr, BotCount);
    BBBailOut bailOut(OwnId, 0, nullptr, nullptr, nullptr, BotCount);
    BBMoveTo moveTo(OwnId, 0, &builder, {}, nullptr, nullptr, BotCount);
    BBMoveToFixed fixed(OwnId, 0, BotCount);
    for (BehaviourBase* b : std::initializer_list<BehaviourBase*>{&idle, &bailOut, &moveTo, &fixed})
    {
        b->think(&far, true, 1.0f);
        b->think(&far, false, 1.0f);
        EXPECT_EQ(b->getUtility(&far), 0.0f);
        b->reset(&far);
    }
    EXPECT_EQ(far.demand, 0.0f);
    EXPECT_EQ(fixed.getMoveValue(&far), 0.0f);
}

// The factories behind the script lines: builders only for the variants each type lists.
class BehaviourFactoryTest : public aitest::AiFixture
{
protected:
    BehaviourFactoryTest()
    {
        lines("aiSettings.setMaxNBots 4\naiSettings.setNVehiclesTypes 1\naiSettings.setNBehaviours 4\n"
              "aiSettings.setVehicle 0 Tank\naiSettings.setBehaviour 0 Idle\naiSettings.setBehaviour 1 "
              "BailOut\n"
              "aiSettings.setBehaviour 2 MoveTo\naiSettings.setBehaviour 3 MoveToFixed\n"
              "aiSettings.createBehaviourModifiers Calm\naiSettings.createUCConstant Flat 1");
    }
    BehaviourBase* generated(i32 behaviour)
    {
        return dynamic_cast<BehaviourBase*>(getAISettings()->getBehaviour(0, behaviour));
    }
};

TEST_F(BehaviourFactoryTest, ScriptLinesMakeTheBehavioursWithTheirListedBuilders)
{
    struct Case
    {
        const char* line;
        i32 id;
        bool builder;
        std::vector<u16> bits;
    };
    const Case cases[] = {
        {"Tank Idle BBIdle BBPIdle2d 2 5 Flat Calm", 0, true, {}},
        {"Tank BailOut BBBailOut BBPBailOut 1 5 Flat Calm", 1, true, {}},
        {"Tank BailOut BBBailOut BBPIdle2d 1 5 Flat Calm", 1, false, {}},
        {"Tank MoveTo BBMoveTo BBPBailOut 1 5 Flat Calm", 2, false, {0, 2}},
        {"Tank MoveToFixed BBMoveToFixed BBPBailOut 3 5 Flat Calm", 3, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        line(std::string("aiSettings.setVehicleBehaviour ") + c.line);
        BehaviourBase* made = generated(c.id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getId(), c.id);
        EXPECT_EQ(made->getPlanBuilder() != nullptr, c.builder);
        EXPECT_EQ(made->getMaskBits(), c.bits);
        EXPECT_EQ(made->getUtilityCurve() != nullptr, c.id != 3) << "the fixed one takes no curve";
    }
    EXPECT_NE(dynamic_cast<BBIdle*>(generated(0)), nullptr);
    EXPECT_NE(dynamic_cast<BBBailOut*>(generated(1)), nullptr);
    EXPECT_NE(dynamic_cast<BBMoveTo*>(generated(2)), nullptr);
    EXPECT_NE(dynamic_cast<BBMoveToFixed*>(generated(3)), nullptr);
    EXPECT_EQ(generated(3)->getTransitionFactors(), nullptr);
}
} // namespace
} // namespace behaviourtest
