// The build frame every plan builder follows, over test builders of the two frame orders:
// what a disabled builder does to the bot, reuse of the running plan, replacement of another
// builder's plan, refused bots and builders, and the registry that makes and frees builders.
#include "AiTestSupport.h"
#include "PlanBuilderTestSupport.h"

#include "ai/BehaviourRegistry.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace behaviourtest
{
namespace
{
// Runs test builders through the build frame on a fake bot and checks what becomes of its plan,
// nodes, plan state and inputs. The usual order of calls is enable, build, install: build returns
// a tree that the bot does not hold until it is installed. Two frame orders share the table-driven
// tests and differ in who deletes a plan that no longer runs, the build or the install after it.
// Marked statements and counted nodes report their own deletion through flags and counters. The
// last tests cover bots and arrays out of range and the registry's ownership of builders.
constexpr i32 PlanId = 5;
constexpr i32 OtherPlanId = 9;

// What each frame order is expected to do, kept as data so that the tests run the same steps for
// both and differ only in these answers.
struct OrderCase
{
    const char* name;
    FrameBuilder::Order order;
    // The disabled exit deletes the bot's plan.
    bool exitDeletesPlan;
    // A plan that no longer runs is deleted by the build (else by the install that follows).
    bool buildDropsIdlePlan;
};
// An idle plan is one the bot still holds but no longer runs. With the second order neither the
// disabled exit nor the build deletes it, so the pointer stays in the bot until an install
// replaces it.
const OrderCase orders[] = {
    {"replaces any plan", FrameBuilder::ReplacesAny, true, true},
    {"keeps an idle plan", FrameBuilder::KeepsIdle, false, false},
};

TEST(PlanBuilderFrame, AFreshOrDisabledBuilderBuildsNothingAndEmptiesThePlanNodes)
{
    for (const OrderCase& c : orders)
        for (bool enabledBefore : {false, true})
            for (u32 index = 0; index < u32(BotCount); ++index)
            {
                SCOPED_TRACE(std::string(c.name) + (enabledBefore ? ", enabled then disabled" : ", fresh") +
                             ", bot " + std::to_string(index));
                FrameBuilder builder(PlanId, c.order, BotCount);
                FrameBot bot(index);
                bool planDeleted = false;
                // The plan belongs to another builder id, which shows that the disabled exit does
                // not look at whose plan it handles.
                bot.giveRunningPlan(OtherPlanId, &planDeleted);
                int nodeDeletions = 0;
                bot.nodes.push_back(new CountedNode(&nodeDeletions));
                // A null entry among the nodes has to be tolerated: the list of two empties, yet
                // the deletion count below is 1.
                bot.nodes.push_back(nullptr);
                bot.planState->push(bot.plan);
                if (enabledBefore)
                {
                    builder.enable(&bot);
                    EXPECT_TRUE(builder.isEnabled(&bot));
                    builder.disable(&bot);
                }
                EXPECT_FALSE(builder.isEnabled(&bot));

                EXPECT_EQ(builder.build(&bot), nullptr);
                EXPECT_TRUE(bot.nodes.empty());
                EXPECT_EQ(nodeDeletions, 1);
                EXPECT_TRUE(bot.planState->getRunning().empty()) << "the plan state is cleared";
                EXPECT_EQ(planDeleted, c.exitDeletesPlan);
                // The flag and the pointer must agree: a deleted plan leaves null behind and no
                // dangling pointer, a kept plan stays reachable.
                EXPECT_EQ(bot.plan == nullptr, c.exitDeletesPlan);
                EXPECT_EQ(bot.inputResets, 0);

                // Without a plan state (tracing off) the exit still empties the nodes.
                bot.planState.reset();
                bot.nodes.push_back(new CountedNode(&nodeDeletions));
                // The builder is still disabled, so this build takes the same exit. It must cope
                // with the absent plan state and still reach the step that empties the nodes.
                EXPECT_EQ(builder.build(&bot), nullptr);
                EXPECT_TRUE(bot.nodes.empty());
            }
}

TEST(PlanBuilderFrame, TheRunningPlanOfTheBuilderIsReusedUntilItIsInvalidated)
{
    for (const OrderCase& c : orders)
    {
        SCOPED_TRACE(c.name);
        FrameBuilder builder(PlanId, c.order, BotCount);
        FrameBot bot(2);
        builder.enable(&bot);

        auto* first = builder.build(&bot);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getParent(), &builder) << "the root names its builder until a behaviour takes it";
        EXPECT_EQ(first->getId(), PlanId);
        EXPECT_EQ(bot.inputResets, 1);
        EXPECT_TRUE(bot.allGroupsReset);
        ASSERT_EQ(bot.nodes.size(), 1u);
        // Reuse looks at the plan the bot holds, so the tree has to be installed before the next
        // build can return it.
        bot.install(first);

        EXPECT_EQ(builder.build(&bot), first);
        EXPECT_EQ(builder.build(&bot), first);
        EXPECT_EQ(bot.inputResets, 1) << "reuse resets nothing";
        EXPECT_EQ(builder.nodeDeletions, 0);
        EXPECT_EQ(bot.nodes.size(), 1u);

        // The plan finished (or was invalidated): a new tree replaces it.
        bool firstDeleted = false;
        // A marked statement with this builder's id takes the place of the first tree, so that its
        // deletion can be observed.
        auto* marked = new MarkedStatement(PlanId, &firstDeleted);
        bot.install(marked);
        // The id still matches after this, but the plan no longer counts as running, and both are
        // needed for reuse.
        bot.requestNewPlan();
        auto* second = builder.build(&bot);
        ASSERT_NE(second, nullptr);
        // A deleted plan's address may come back for the new one: compare only with a live one.
        if (!firstDeleted)
        {
            EXPECT_NE(second, marked);
        }
        EXPECT_EQ(firstDeleted, c.buildDropsIdlePlan);
        // The count goes from 0 to 1 for both orders: even where the idle plan is kept, its node
        // is deleted before the new tree adds its own.
        EXPECT_EQ(builder.nodeDeletions, 1) << "the old plan's nodes go";
        EXPECT_EQ(bot.nodes.size(), 1u);
        bot.install(second);
        EXPECT_TRUE(firstDeleted);
        EXPECT_EQ(bot.plan, second);
    }
}

TEST(PlanBuilderFrame, APlanOfAnotherBuilderIsDeletedBeforeTheNewTreeIsAssembled)
{
    for (const OrderCase& c : orders)
        for (bool running : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (running ? ", running" : ", finished"));
            FrameBuilder builder(PlanId, c.order, BotCount);
            FrameBot bot(0);
            bool otherDeleted = false;
            MarkedStatement* other = bot.giveRunningPlan(OtherPlanId, &otherDeleted);
            bot.running = running;
            builder.enable(&bot);

            BAPStatement* root = builder.build(&bot);
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->getId(), PlanId);
            EXPECT_EQ(root->getParent(), &builder);
            // Of the four combinations one gives false, a finished plan under the order that keeps
            // idle plans. A running plan of another builder is deleted by both orders.
            const bool deletedByBuild = running || c.buildDropsIdlePlan;
            EXPECT_EQ(otherDeleted, deletedByBuild);
            // The builder notes the bot's plan at the moment it assembles the tree, which proves
            // the order of the steps: looking after the build alone could not tell whether the
            // deletion came first.
            EXPECT_EQ(builder.planAtAssembly, deletedByBuild ? nullptr : other);
            EXPECT_EQ(bot.plan, deletedByBuild ? nullptr : other);
            bot.install(root);
            EXPECT_TRUE(otherDeleted);
        }
}

// The maximum number of bots can be raised after a builder was made: a bot beyond its arrays
// is refused with one log line, and the bot is left as it is.
TEST(PlanBuilderFrame, ABotBeyondTheArraysGetsNoPlanAndOneLogLine)
{
    testsupport::LogCapture log;
    // Arrays for 2 bots accept the indices 0 and 1, so index 2 tests the first one outside.
    FrameBuilder builder(PlanId, FrameBuilder::ReplacesAny, 2);
    for (u32 index : {2u, 5u, 1000u})
    {
        SCOPED_TRACE(index);
        FrameBot bot(index);
        bool planDeleted = false;
        bot.giveRunningPlan(OtherPlanId, &planDeleted);
        int nodeDeletions = 0;
        bot.nodes.push_back(new CountedNode(&nodeDeletions));
        builder.enable(&bot);
        EXPECT_FALSE(builder.isEnabled(&bot));
        EXPECT_FALSE(builder.hasEntry(&bot));
        EXPECT_EQ(builder.build(&bot), nullptr);
        // Disabling is refused in the same way as enabling. The build after it must not take the
        // disabled exit, which would empty the nodes.
        builder.disable(&bot);
        EXPECT_EQ(builder.build(&bot), nullptr);
        EXPECT_FALSE(planDeleted);
        EXPECT_EQ(nodeDeletions, 0);
        EXPECT_EQ(bot.nodes.size(), 1u);
    }
    // Three bots make several refused calls each, yet one line is logged. It names bot 2, the
    // first to be refused.
    EXPECT_EQ(log.texts(vesk::tyr3::LogWarning).size(), 1u);
    EXPECT_TRUE(log.contains("FrameBuilder: bot 2 is beyond its 2 bots"));

    FrameBot last(1);
    builder.enable(&last);
    last.install(builder.build(&last));
    EXPECT_NE(last.plan, nullptr) << "the bots within the arrays still get plans";
}

// A small builder on the avoid-collision base, which adds an obstacle and a time array to the
// enable flags. It gives the allocation test a case with three arrays and exposes the stored
// obstacle.
class AvoidBuilder final : public BBPAvoidCollisionBase
{
public:
    explicit AvoidBuilder(i32 botCount) : BBPAvoidCollisionBase(PlanId, "AvoidBuilder", botCount) {}
    BAPStatement* build(IBot* bot) override
    {
        if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
        return finish(new MarkedStatement(planId));
    }
    void setAvoidTarget(IBot* bot, const Vec3&, AiHandle handle, const Vec3&, f32 time) override
    {
        const i32 i = indexOf(bot);
        // A negative index marks a bot that has no entry. Leaving here keeps the two writes below
        // inside the arrays and the bot not enabled.
        if (i < 0) return;
        obstacle[i] = handle;
        avoidTime[i] = time;
        enable(bot);
    }
    AiHandle obstacleOf(u32 i) const { return obstacle[i]; }
};

// Each per-bot array comes from one checked allocation; a builder that misses one refuses
// every bot rather than write through it.
TEST(PlanBuilderFrame, ABuilderWhoseArraysCouldNotBeAllocatedRefusesToBuild)
{
    // One entry more than an array may have, so the allocation is refused by its size and not by
    // how much memory the machine has.
    const i32 tooMany = i32(PerBotArrays::MaxEntries) + 1;
    struct Case
    {
        const char* name;
        // A factory taking the number of bots lets the same case make a working builder and one
        // whose arrays are missing.
        std::function<std::unique_ptr<PlanBuilderBase>(i32)> make;
        size_t arrays;
    };
    const Case cases[] = {
        {"enable flags only",
         [](i32 n) { return std::make_unique<FrameBuilder>(PlanId, FrameBuilder::KeepsIdle, n); }, 1},
        {"flags, obstacles and times", [](i32 n) { return std::make_unique<AvoidBuilder>(n); }, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FrameBot bot(0);
        bool planDeleted = false;
        bot.giveRunningPlan(OtherPlanId, &planDeleted);
        {
            // The control run: with a normal count the same builder accepts this bot, so the
            // refusal below comes from the missing arrays. The builder is gone before the log is
            // captured.
            std::unique_ptr<PlanBuilderBase> fine = c.make(BotCount);
            fine->enable(&bot);
            EXPECT_TRUE(fine->isEnabled(&bot));
        }
        testsupport::LogCapture log;
        std::unique_ptr<PlanBuilderBase> builder = c.make(tooMany);
        // The parentheses make a vector of that many equal lines, so one line is expected for the
        // flags alone and three when obstacles and times are added.
        EXPECT_EQ(log.texts(), std::vector<std::string>(c.arrays, "AI::Allocation failed"));
        builder->enable(&bot);
        EXPECT_FALSE(builder->isEnabled(&bot));
        EXPECT_EQ(builder->build(&bot), nullptr);
        EXPECT_FALSE(planDeleted) << "the refused bot keeps its plan";
        EXPECT_TRUE(log.texts(vesk::tyr3::LogWarning).empty()) << "no range line for an unusable builder";
    }

    // The avoid base's setter stores per bot and enables; beyond the arrays it does nothing.
    AvoidBuilder avoid(2);
    FrameBot inside(1), beyond(2);
    avoid.setAvoidTarget(&inside, Vec3(), 77, Vec3(), 3.0f);
    avoid.setAvoidTarget(&beyond, Vec3(), 78, Vec3(), 3.0f);
    // Slot 0 still has its initial value, so the target went to the slot of its own bot, and the
    // refused handle 78 was written to neither slot.
    EXPECT_EQ(avoid.obstacleOf(0), NoAiHandle);
    EXPECT_EQ(avoid.obstacleOf(1), 77u);
    EXPECT_TRUE(avoid.isEnabled(&inside));
    EXPECT_FALSE(avoid.isEnabled(&beyond));
}

// The registry makes a builder by its variant name and owns it until the AI is reset.
class RegistryTest : public aitest::AiFixture
{
protected:
    // Static, because the builders are destroyed by the registry and a count kept inside them
    // would go with them. The test sets it to 0 before it makes one.
    static inline int destroyed = 0;
    class CountedBuilder final : public PlanBuilderBase
    {
    public:
        // No number of bots is passed, so the base takes it from the AI settings. These must be
        // set before the registry makes the builder.
        explicit CountedBuilder(i32 id) : PlanBuilderBase(id, "CountedBuilder") {}
        ~CountedBuilder() override { ++destroyed; }
        BAPStatement* build(IBot* bot) override { return exitDisabled(bot, KeepPlan); }
    };
    RegistryTest()
    {
        // Registering returns the factory that had the name before, and the destructor puts it
        // back, so the test entry does not stay behind for other tests.
        previous = BehaviourRegistry::registerPlanBuilder("BBPTestCounted",
                                                          [](i32 id) -> PlanBuilderBase*
                                                          { return new (std::nothrow) CountedBuilder(id); });
    }
    ~RegistryTest() override { BehaviourRegistry::registerPlanBuilder("BBPTestCounted", previous); }

    PlanBuilderFactory previous = nullptr;
};

TEST_F(RegistryTest, BuildersAreMadeByVariantNameAndFreedWhenTheAiIsReset)
{
    lines("aiSettings.setMaxNBots 3");
    BehaviourRegistry* registry = BehaviourRegistry::getInstance();
    ASSERT_NE(registry, nullptr);
    destroyed = 0;
    PlanBuilderBase* made = registry->createPlanBuilder("BBPTestCounted", 7);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getPlanId(), 7);
    // With a maximum of 3 bots, index 2 is the highest that has an entry.
    FrameBot bot(2);
    made->enable(&bot);
    EXPECT_TRUE(made->isEnabled(&bot)) << "sized by the settings' maximum number of bots";
    // An unknown name gives null and adds nothing to the registry, whose count stays at 1 below.
    EXPECT_EQ(registry->createPlanBuilder("BBPNoSuchVariant", 7), nullptr);
    EXPECT_EQ(registry->createPlanBuilder("", 7), nullptr);
    EXPECT_EQ(registry->getPlanBuilderCount(), 1u);

    EXPECT_EQ(line("AI.reset"), "AI reseted.");
    EXPECT_EQ(destroyed, 1);
    // The registry is fetched again because the AI was reset in between; the pointer from before
    // must not be relied on.
    registry = BehaviourRegistry::getInstance();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->getPlanBuilderCount(), 0u);
    // Builders go with the reset but the registered factory does not, so the name can be used
    // again without registering it anew.
    ASSERT_NE(registry->createPlanBuilder("BBPTestCounted", 1), nullptr);
}
} // namespace
} // namespace behaviourtest
