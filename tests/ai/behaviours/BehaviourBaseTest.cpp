// The behaviour base over a test behaviour: per-bot utilities, selection and the reselection
// test, reset, the plan it hands the bot, refused bots, and the curve a script names.
#include "AiTestSupport.h"
#include "PlanBuilderTestSupport.h"

#include "AIInterfaces/IAISettings.h"
#include "ai/BehaviourRegistry.h"
#include "ai/UtilityCurve.h"
#include "ai/behaviours/BehaviourBase.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace behaviourtest
{
namespace
{
// Each test gives TestBehaviour chosen weights, so the base's handling of its per-bot arrays can
// be checked with exact numbers. Data flows through think, which sets the utility, then select,
// which makes it the selected one, while reset puts both back and disables the plan builder for
// that bot. getPlan is driven through a FrameBuilder and a FrameBot, which record builds,
// deletions and the parent a plan had during the build. The curve fixture reaches the same class
// through script lines and the registry, with test factories registered before the registry is
// reset.
constexpr u8 BehaviourId = 3;

// think stores the weight as the bot's utility and clears the bot's dirty flag.
class TestBehaviour final : public BehaviourBase
{
public:
    // The bot count is passed explicitly so that a test can make the arrays shorter than a bot's
    // index, or too large to allocate. There is no curve and there are no transition factors.
    TestBehaviour(PlanBuilderBase* builder, i32 botCount, bool withValue = false)
        : BehaviourBase(BehaviourId, 1, builder, {0, 4, 31}, nullptr, nullptr, "TestBehaviour", botCount)
    {
        // The value array is optional: without this call perBotValue stays null, which is what
        // hasValue reports.
        if (withValue) makePerBotValue();
    }
    // As the behaviour factories make behaviours.
    TestBehaviour(u8 id, u8 group, PlanBuilderBase* builder, const std::vector<u8>& bits,
                  std::shared_ptr<UtilityCurve> curve, const f32* factors)
        : BehaviourBase(id, group, builder, bits, std::move(curve), factors, "TestBehaviour")
    {
    }
    f32 think(IBot* bot, bool, f32 weight) override
    {
        // A negative index means the bot has no entry here. It has to be tested before the arrays
        // are subscripted, because they may be shorter than the bot's index or not allocated.
        const i32 i = indexOf(bot);
        if (i < 0) return 0.0f;
        utility[i] = weight;
        dirty[i] = 0;
        return weight;
    }
    // Neither accessor checks the index, so both need a behaviour made with its value array and a
    // bot that has an entry in it.
    void setValue(IBot* bot, i32 value) { perBotValue[indexOf(bot)] = value; }
    i32 valueOf(IBot* bot) const { return perBotValue[indexOf(bot)]; }
    bool hasValue() const { return perBotValue != nullptr; }
};

TEST(BehaviourBase, StartsDirtyWithATinySelectedUtilityForEveryBot)
{
    TestBehaviour behaviour(nullptr, BotCount);
    EXPECT_EQ(behaviour.getId(), BehaviourId);
    EXPECT_EQ(behaviour.getGroup(), 1);
    EXPECT_EQ(behaviour.getMaskBits(), (std::vector<u16>{0, 4, 31}));
    EXPECT_EQ(behaviour.getActiveBehaviour(), &behaviour);
    EXPECT_FALSE(behaviour.excludesObject(nullptr));
    EXPECT_TRUE(behaviour.acceptsObject(nullptr));
    for (u32 i = 0; i < u32(BotCount); ++i)
    {
        FrameBot bot(i);
        EXPECT_TRUE(behaviour.isDirty(&bot));
        // A new behaviour starts at 0.00001, whereas reset leaves 0.0001. Neither is zero, so a
        // utility of 0 falls below the band (0.87 times the selected one) and a fresh bot asks for
        // a selection.
        EXPECT_FLOAT_EQ(behaviour.getSelectedUtility(&bot), 0.00001f);
        EXPECT_EQ(behaviour.getUtility(&bot), 0.0f);
        EXPECT_TRUE(behaviour.needsReselection(&bot, 0.87f, 1.15f))
            << "a utility of 0 against a selected one";
    }
    FrameBot bot(1);
    EXPECT_EQ(behaviour.think(&bot, true, 2.5f), 2.5f);
    EXPECT_EQ(behaviour.getUtility(&bot), 2.5f);
    EXPECT_EQ(behaviour.select(&bot), 2.5f);
    EXPECT_EQ(behaviour.getSelectedUtility(&bot), 2.5f);
    FrameBot other(2);
    EXPECT_EQ(behaviour.getUtility(&other), 0.0f) << "per bot";
}

TEST(BehaviourBase, TheUtilityChangesWhenItLeavesTheBandAroundTheSelectedOne)
{
    // The band runs from selected * 0.87 to selected * 1.15 with both ends inside: from 2.0 the
    // upper end is 2.3, which still counts as unchanged, while 1.16 against 1.0 does not. In these
    // rows a negative utility acts like zero: 0 to -1 is no change, 2 to -2 is one.
    const struct
    {
        f32 selected, utility;
        bool changed;
    } cases[] = {
        {0.0f, 0.0f, false},  {0.0f, -1.0f, false}, {0.0f, 0.5f, true},    {2.0f, 0.0f, true},
        {1.0f, 0.87f, false}, {1.0f, 1.15f, false}, {2.0f, 2.3f, false},   {1.0f, 0.86f, true},
        {1.0f, 1.16f, true},  {0.5f, 0.5f, false},  {-1.0f, -1.0f, false}, {2.0f, -2.0f, true},
    };
    TestBehaviour behaviour(nullptr, BotCount);
    FrameBot bot(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << ", utility " << c.utility);
        // think and select together plant the selected utility; the second think then moves the
        // utility alone, leaving the selected one behind for the comparison.
        behaviour.think(&bot, true, c.selected);
        behaviour.select(&bot);
        behaviour.think(&bot, true, c.utility);
        EXPECT_EQ(behaviour.hasUtilityChanged(&bot, 0.87f, 1.15f), c.changed);
        // think cleared the dirty flag: no reselection however far the utility moved.
        EXPECT_FALSE(behaviour.needsReselection(&bot, 0.87f, 1.15f));
        // Reselection needs both a dirty bot and a changed utility. think clears the flag again
        // after this reset, so a second reset has to follow; it leaves utility 0 against a lower
        // limit of 0.0001 * 0.87.
        behaviour.reset(&bot);
        behaviour.think(&bot, true, c.utility);
        behaviour.reset(&bot); // dirty again, utility 0 against 0.0001
        EXPECT_TRUE(behaviour.needsReselection(&bot, 0.87f, 1.15f));
    }
    // Far away, but not dirty.
    behaviour.think(&bot, true, 1.0f);
    behaviour.select(&bot);
    behaviour.think(&bot, true, 1000.0f);
    EXPECT_TRUE(behaviour.hasUtilityChanged(&bot, 0.87f, 1.15f));
    EXPECT_FALSE(behaviour.needsReselection(&bot, 0.87f, 1.15f));
}

TEST(BehaviourBase, ResetDisablesTheBuilderAndRestoresTheBotsEntries)
{
    FrameBuilder builder(BehaviourId, FrameBuilder::ReplacesAny, BotCount);
    for (bool withValue : {false, true})
    {
        SCOPED_TRACE(withValue ? "with a per-bot value" : "without one");
        TestBehaviour behaviour(&builder, BotCount, withValue);
        EXPECT_EQ(behaviour.hasValue(), withValue);
        // The second bot is enabled as well, and gets a value of its own in the second pass, to
        // show that reset touches one bot's entries and not the whole arrays.
        FrameBot bot(2), other(1);
        builder.enable(&bot);
        builder.enable(&other);
        behaviour.think(&bot, true, 4.0f);
        behaviour.select(&bot);
        if (withValue)
        {
            // The value array is filled with -1 when it is made, and reset returns the bot's entry
            // to the same -1, not to 0.
            EXPECT_EQ(behaviour.valueOf(&bot), -1);
            behaviour.setValue(&bot, 6);
            behaviour.setValue(&other, 7);
        }
        behaviour.reset(&bot);
        EXPECT_FALSE(builder.isEnabled(&bot));
        EXPECT_TRUE(builder.isEnabled(&other)) << "only the bot's entries";
        EXPECT_EQ(behaviour.getUtility(&bot), 0.0f);
        EXPECT_FLOAT_EQ(behaviour.getSelectedUtility(&bot), 0.0001f);
        EXPECT_TRUE(behaviour.isDirty(&bot));
        if (withValue)
        {
            EXPECT_EQ(behaviour.valueOf(&bot), -1);
            EXPECT_EQ(behaviour.valueOf(&other), 7);
        }
    }
}

TEST(BehaviourBase, GetPlanHandsOverTheHeldPlanTheBuildersPlanOrNone)
{
    struct Case
    {
        const char* name;
        // held makes getPlan answer with the bot's own plan without asking the builder. enabled
        // says whether the builder may build for the bot, and hasPlan and planRunning describe the
        // plan the bot starts with.
        bool held, enabled, hasPlan, planRunning;
        FrameBuilder::Order order;
        // What the bot holds and what getPlan answers afterwards.
        enum
        {
            Same,
            New,
            None
        } answer;
        bool oldPlanDeleted;
        int builds;
    };
    // A held plan wins over the builder, enabled or not, so those rows expect no build. Without a
    // hold, a disabled builder costs the bot its plan, and an enabled one builds exactly once.
    // Only the KeepsIdle row with a finished plan returns a new plan while the old one lives on.
    const Case cases[] = {
        {"held plan", true, true, true, true, FrameBuilder::ReplacesAny, Case::Same, false, 0},
        {"held, no plan", true, true, false, false, FrameBuilder::ReplacesAny, Case::None, false, 0},
        {"held, builder disabled", true, false, true, true, FrameBuilder::ReplacesAny, Case::Same, false, 0},
        {"builder disabled drops the plan", false, false, true, true, FrameBuilder::KeepsIdle, Case::None,
         true, 0},
        {"builder disabled, no plan", false, false, false, false, FrameBuilder::ReplacesAny, Case::None,
         false, 0},
        {"the builder replaces another plan", false, true, true, true, FrameBuilder::ReplacesAny, Case::New,
         true, 1},
        {"the builder keeps a finished plan", false, true, true, false, FrameBuilder::KeepsIdle, Case::New,
         false, 1},
        {"the builder makes a first plan", false, true, false, false, FrameBuilder::ReplacesAny, Case::New,
         false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FrameBuilder builder(77, c.order, BotCount);
        TestBehaviour behaviour(&builder, BotCount);
        FrameBot bot(0);
        bool oldDeleted = false;
        // Plan id 9 differs from the builder's 77, so the old plan cannot be taken for one of this
        // builder's by its id. The flag reports its deletion.
        BAPStatement* old = c.hasPlan ? bot.giveRunningPlan(9, &oldDeleted) : nullptr;
        // Set after the plan is given, so that the row's own value is the one getPlan meets.
        bot.running = c.planRunning;
        bot.held = c.held;
        if (c.enabled) builder.enable(&bot);

        BAPStatement* answer = behaviour.getPlan(&bot);
        EXPECT_EQ(builder.builds, c.builds);
        EXPECT_EQ(oldDeleted, c.oldPlanDeleted);
        switch (c.answer)
        {
        case Case::Same:
            EXPECT_EQ(answer, old);
            EXPECT_EQ(bot.plan, old);
            break;
        case Case::None:
            EXPECT_EQ(answer, nullptr);
            // In each of the None rows the bot ends without a plan: either the old one was deleted
            // or there was none, in which case old is null too.
            EXPECT_EQ(bot.plan, c.oldPlanDeleted ? nullptr : old);
            break;
        case Case::New:
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(answer->getId(), 77);
            // Pointers are compared only while the old plan is alive. After a deletion the new
            // plan may be allocated at the same address, and inequality would prove nothing.
            if (!oldDeleted)
            {
                EXPECT_NE(answer, old);
            }
            EXPECT_EQ(answer->getParent(), &behaviour) << "the behaviour takes the root over";
            if (old)
            {
                // getPlan lends the bot's plan to the builder for the length of the build by
                // switching its parent, and a plan that survives must get the behaviour back as
                // its parent afterwards.
                EXPECT_EQ(builder.parentAtBuild, &builder) << "the builder saw the bot's plan as its own";
            }
            if (old && !oldDeleted)
            {
                EXPECT_EQ(old->getParent(), &behaviour) << "the plan kept goes back";
            }
            // Installing a new plan is left to the caller of getPlan, here the test.
            bot.install(answer);
            break;
        }
    }
}

TEST(BehaviourBase, TheRunningPlanComesBackWithTheBehaviourAsItsParent)
{
    FrameBuilder builder(77, FrameBuilder::KeepsIdle, BotCount);
    TestBehaviour behaviour(&builder, BotCount);
    FrameBot bot(1);
    builder.enable(&bot);
    BAPStatement* first = behaviour.getPlan(&bot);
    bot.install(first);
    // The plan is running and came from this builder, so the second call answers with the same
    // root instead of building another. Its parent has moved to the builder and back by then.
    EXPECT_EQ(behaviour.getPlan(&bot), first);
    EXPECT_EQ(first->getParent(), &behaviour);
    EXPECT_EQ(builder.parentAtBuild, &builder);

    // A behaviour without a builder hands nothing over and drops the plan.
    TestBehaviour bare(nullptr, BotCount);
    EXPECT_EQ(bare.getPlan(&bot), nullptr);
    EXPECT_EQ(bot.plan, nullptr);
    // reset must also cope with a null builder, where there is nothing to disable.
    bare.reset(&bot);
}

// A bot beyond the arrays (the maximum number of bots was raised later) reads zeros, is never
// dirty and changes nothing; a behaviour whose arrays could not be allocated is still made.
TEST(BehaviourBase, BotsWithoutEntriesReadZerosAndWriteNothing)
{
    FrameBuilder builder(77, FrameBuilder::ReplacesAny, 8);
    testsupport::LogCapture log;
    TestBehaviour small(&builder, 2, true);
    // One entry more than MaxEntries makes each allocation fail. The four log lines match the four
    // per-bot arrays: utilities, selected utilities, dirty flags and the optional value. The small
    // behaviour adds none.
    TestBehaviour broken(&builder, i32(PerBotArrays::MaxEntries) + 1, true);
    EXPECT_EQ(log.texts(), std::vector<std::string>(4, "AI::Allocation failed"));
    // Index 2 is the first one past the two entries of the small behaviour, and 7 is the last that
    // the builder's eight cover. The broken behaviour has no entry even for bot 0.
    for (auto [behaviour, index] : {std::pair{&small, 2u}, std::pair{&small, 7u}, std::pair{&broken, 0u}})
    {
        SCOPED_TRACE(index);
        FrameBot bot(index);
        builder.enable(&bot);
        EXPECT_EQ(behaviour->think(&bot, true, 3.0f), 0.0f);
        EXPECT_EQ(behaviour->select(&bot), 0.0f);
        EXPECT_EQ(behaviour->getUtility(&bot), 0.0f);
        EXPECT_EQ(behaviour->getSelectedUtility(&bot), 0.0f);
        EXPECT_FALSE(behaviour->isDirty(&bot));
        EXPECT_FALSE(behaviour->hasUtilityChanged(&bot, 0.87f, 1.15f));
        EXPECT_FALSE(behaviour->needsReselection(&bot, 0.87f, 1.15f));
        behaviour->reset(&bot);
        EXPECT_FALSE(builder.isEnabled(&bot)) << "the builder is still told";
    }
    // Two bots are refused by the small behaviour, over many calls, yet only one warning appears.
    // The allocation failures do not count here, so they are logged at another level.
    EXPECT_EQ(log.texts(vesk::tyr3::LogWarning).size(), 1u) << "one line for the small behaviour";
}

// A behaviour made after a script's curve line receives that curve, and keeps it when the
// name is given to another curve.
class BehaviourCurveTest : public aitest::AiFixture
{
protected:
    // Has the signature of a behaviour factory, so the registry can call it for a script line. The
    // variant names the plan builder, which is made with the behaviour's id as its plan id;
    // without a registry the behaviour gets a null builder.
    static IBehaviour* makeTestBehaviour(i32 id, const std::string& variant, i32 group,
                                         const std::vector<u8>& bits, std::shared_ptr<UtilityCurve> curve,
                                         const f32* modifiers)
    {
        BehaviourRegistry* registry = BehaviourRegistry::getInstance();
        PlanBuilderBase* builder = registry ? registry->createPlanBuilder(variant, id) : nullptr;
        return new TestBehaviour(u8(id), u8(group), builder, bits, std::move(curve), modifiers);
    }
    BehaviourCurveTest()
        : previousFactory(BehaviourRegistry::registerFactory("BBMoveToFixed", &makeTestBehaviour)),
          previousBuilder(BehaviourRegistry::registerPlanBuilder(
              "BBPTestFrame",
              [](i32 id) -> PlanBuilderBase*
              { return new FrameBuilder(id, FrameBuilder::ReplacesAny, botCountFromSettings()); }))
    {
        line("AI.reset"); // a registry that knows the test factory
    }
    ~BehaviourCurveTest() override
    {
        // The registrations are static and outlive the fixture, so leaving the test factories in
        // place would change what later tests get under these names.
        BehaviourRegistry::registerFactory("BBMoveToFixed", previousFactory);
        BehaviourRegistry::registerPlanBuilder("BBPTestFrame", previousBuilder);
    }
    // Null when nothing is filed under the pair or when the behaviour is not a BehaviourBase, so
    // callers assert before using it.
    BehaviourBase* generated(i32 vehicle, i32 behaviour)
    {
        return dynamic_cast<BehaviourBase*>(getAISettings()->getBehaviour(vehicle, behaviour));
    }

    BehaviourFactory previousFactory;
    PlanBuilderFactory previousBuilder;
};

TEST_F(BehaviourCurveTest, ABehaviourReceivesTheCurveItsScriptLineNames)
{
    // The order of the lines is the point: Hold is made before createUCLinear defines Fade and so
    // gets no curve, while Go is made after it and does.
    lines("aiSettings.setMaxNBots 4\naiSettings.setNVehiclesTypes 1\naiSettings.setNBehaviours 2\n"
          "aiSettings.setVehicle 0 Tank\naiSettings.setBehaviour 0 Hold\naiSettings.setBehaviour 1 Go\n"
          "aiSettings.createBehaviourModifiers Calm\naiSettings.setBehaviourModifier Go 0.25\n"
          "aiSettings.setVehicleBehaviour Tank Hold BBMoveToFixed BBPTestFrame 2 9 Fade Calm\n"
          "aiSettings.createUCLinear Fade -1 2\n"
          "aiSettings.setVehicleBehaviour Tank Go BBMoveToFixed BBPTestFrame 2 9 Fade Calm");
    BehaviourBase* before = generated(0, 0);
    BehaviourBase* after = generated(0, 1);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(before->getUtilityCurve(), nullptr) << "made before the curve existed";
    ASSERT_NE(after->getUtilityCurve(), nullptr);
    EXPECT_EQ(after->getUtilityCurve()->value(1.0f), 1.0f);
    // Fade is -1 * x + 2, so 1 gives 1, and 3 would give -1 but is reported as 0: the curve does
    // not go below zero.
    EXPECT_EQ(after->getUtilityCurve()->value(3.0f), 0.0f);
    EXPECT_EQ(after->getId(), 1);
    EXPECT_EQ(after->getGroup(), 2);
    // The script's mask 9 is 1 + 8, hence bits 0 and 3.
    EXPECT_EQ(after->getMaskBits(), (std::vector<u16>{0, 3}));
    ASSERT_NE(after->getTransitionFactors(), nullptr);
    // The factors are indexed by behaviour id; Go has id 1.
    EXPECT_EQ(after->getTransitionFactors()[1], 0.25f);
    ASSERT_NE(after->getPlanBuilder(), nullptr);
    EXPECT_EQ(after->getPlanBuilder()->getPlanId(), 1) << "the builder's plan id is the behaviour id";

    // The name now gives another curve; the behaviour keeps its own.
    line("aiSettings.createUCConstant Fade 7");
    // The behaviour shares ownership of its curve, so replacing the registry's entry neither frees
    // nor changes the one it holds. A lookup by name finds the new constant 7.
    EXPECT_EQ(after->getUtilityCurve()->value(1.0f), 1.0f);
    EXPECT_EQ(BehaviourRegistry::getInstance()->findCurve("Fade")->value(1.0f), 7.0f);
}
} // namespace
} // namespace behaviourtest
