// The bail-out builder: its tree, its frame order (which plans it hands back, keeps or drops)
// and its plan run by a test bot through an interpreter with the trigger entry.
#include "AiTestSupport.h"
#include "PlanBuilderTestSupport.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/EntryTrigger.h"
#include "ai/planbuilders/BBPBailOut.h"
#include "input/InputVocabulary.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace behaviourtest
{
namespace
{
constexpr i32 BailOutId = 6;

class BailOutTest : public aitest::AiFixture
{
protected:
    BailOutTest()
    {
        std::string maxBots = "aiSettings.setMaxNBots ";
        maxBots += std::to_string(BotCount);
        lines(maxBots);
        // Made after the bot limit is set; the table below treats index BotCount as the first bot
        // beyond this builder.
        builder = std::make_unique<BBPBailOut>(BailOutId);
        interpreter.addEntry(&trigger);
        // The tree needs three statement types: the entry added above serves the trigger, and
        // these two calls admit the serial and the vehicle update.
        interpreter.allowType(BAPSTSerial, BLLFull);
        interpreter.allowType(BAPSTUpdateVehicle, BLLFull);
        bot.interpreter = &interpreter;
    }
    // One update of the bot's plan: whether it finished.
    bool step()
    {
        bool ok = true, finished = false;
        interpreter.execute(bot.plan, &bot, &ok, &finished);
        EXPECT_TRUE(ok);
        return finished;
    }
    f32 use() { return bot.getInputs().values[io::c_PIUse]; }

    std::unique_ptr<BBPBailOut> builder;
    EntryTrigger trigger;
    BAPInterpreter interpreter{BAPStatementTypeCount};
    FrameBot bot{1};
};

TEST_F(BailOutTest, TheTreePressesUseOnceThenUpdatesTheVehicle)
{
    int nodeDeletions = 0;
    // Seeded before the build, so that an empty list with a count of 1 proves the old node was
    // deleted and not merely unlinked.
    bot.nodes.push_back(new CountedNode(&nodeDeletions));
    builder->enable(&bot);
    BAPStatement* root = builder->build(&bot);
    ASSERT_NE(root, nullptr);
    bot.install(root);

    EXPECT_EQ(root->getParent(), builder.get());
    EXPECT_EQ(root->getType(), BAPSTSerial);
    EXPECT_EQ(root->getId(), BailOutId);
    EXPECT_TRUE(bot.nodes.empty()) << "nothing goes into the plan nodes";
    EXPECT_EQ(nodeDeletions, 1);
    EXPECT_EQ(bot.inputResets, 1);
    EXPECT_TRUE(bot.allGroupsReset);

    auto* serial = dynamic_cast<BAPFlowCSerial*>(root);
    ASSERT_NE(serial, nullptr);
    ASSERT_EQ(serial->getChildren().size(), 2u);
    auto* press = dynamic_cast<BAPATrigger*>(serial->getChildren().front());
    auto* update = dynamic_cast<BAPAUpdateVehicle*>(serial->getChildren().back());
    ASSERT_NE(press, nullptr);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(press->getButtonId(), io::c_PIUse);
    EXPECT_EQ(press->getControlMask(), 0x400u);
    EXPECT_EQ(press->getId(), BailOutId);
    EXPECT_EQ(press->getParent(), serial);
    ASSERT_NE(press->getStartCondition(), nullptr);
    ASSERT_NE(press->getStopCondition(), nullptr);
    // Start holds at once and stop never does, so the release after one update cannot come from
    // the stop condition.
    EXPECT_EQ(press->getStartCondition()->getType(), BAPConTrue::Type);
    EXPECT_EQ(press->getStopCondition()->getType(), BAPConFalse::Type);
    EXPECT_EQ(press->getStartCondition()->getParent(), press);
    EXPECT_EQ(press->getStopCondition()->getParent(), press);
    EXPECT_EQ(update->getId(), BailOutId);
    EXPECT_EQ(update->getParent(), serial);
    EXPECT_EQ(update->getControlMask(), 0u);

    // The run: one update with the use button down, one with it up, then the vehicle update.
    EXPECT_FALSE(step());
    EXPECT_EQ(use(), 1.0f);
    EXPECT_EQ(bot.vehicleChecks, 0);
    EXPECT_EQ(builder->build(&bot), root) << "the running plan comes back";

    EXPECT_FALSE(step());
    EXPECT_EQ(use(), 0.0f) << "released after one update";
    EXPECT_EQ(bot.vehicleChecks, 0);

    // A disabled bot keeps the plan it runs.
    builder->disable(&bot);
    // Null here must not be read as an order to drop the plan: the run goes on from where it
    // stood.
    EXPECT_EQ(builder->build(&bot), nullptr);
    EXPECT_EQ(bot.plan, root);
    builder->enable(&bot);

    // Third update: the press took the first, the release the second, and only now does the serial
    // reach its second child.
    EXPECT_TRUE(step()) << "the plan ends with the vehicle update";
    EXPECT_EQ(bot.vehicleChecks, 1);
    EXPECT_EQ(use(), 0.0f);
}

TEST_F(BailOutTest, OnlyARunningPlanIsComparedAndAnotherBuildersIsDropped)
{
    struct Case
    {
        const char* name;
        bool enabled;
        u32 index;
        i32 planId;
        bool running;
        enum
        {
            Nothing,
            SamePlan,
            NewPlan
        } answer;
        // True only for an enabled bot running a plan with a foreign id, such as 9 against 6. A
        // finished plan outlives the build, whatever its id, and goes at the install.
        bool oldDeletedByBuild;
    };
    const Case cases[] = {
        {"disabled, running plan", false, 1, 9, true, Case::Nothing, false},
        {"disabled, finished plan", false, 1, BailOutId, false, Case::Nothing, false},
        {"own plan running", true, 1, BailOutId, true, Case::SamePlan, false},
        {"another plan running", true, 1, 9, true, Case::NewPlan, true},
        {"own plan finished", true, 1, BailOutId, false, Case::NewPlan, false},
        {"another plan finished", true, 1, 9, false, Case::NewPlan, false},
        {"a bot beyond the builder", true, u32(BotCount), 9, true, Case::Nothing, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        FrameBot other(c.index);
        bool oldDeleted = false;
        MarkedStatement* old = other.giveRunningPlan(c.planId, &oldDeleted);
        other.running = c.running;
        if (c.enabled) builder->enable(&other);

        BAPStatement* answer = builder->build(&other);
        // Checked before the install, which deletes the old plan too and would hide who did it.
        EXPECT_EQ(oldDeleted, c.oldDeletedByBuild);
        if (c.answer == Case::Nothing)
        {
            EXPECT_EQ(answer, nullptr);
            EXPECT_EQ(other.plan, old) << "kept";
        }
        else if (c.answer == Case::SamePlan)
        {
            EXPECT_EQ(answer, old);
        }
        else
        {
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(answer->getId(), BailOutId);
            // Once the old plan is freed, the new one may get the same address, so the pointers
            // are compared only while the old one is alive.
            if (!oldDeleted)
            {
                EXPECT_NE(answer, old);
            }
            EXPECT_EQ(answer->getParent(), builder.get());
            other.install(answer);
            EXPECT_TRUE(oldDeleted) << "the install replaces the old plan";
        }
        // Counts warnings from enable and build together; disable comes later and is not covered.
        EXPECT_EQ(log.texts(LogWarning).size(), c.index < u32(BotCount) ? 0u : 1u);
        // Rows share the builder and mostly bot index 1, so an enabled state left behind would
        // leak into the next row.
        builder->disable(&other);
    }
}

TEST_F(BailOutTest, TheRegistryMakesTheBuilderByItsVariantName)
{
    // 11 differs from the fixture's id 6, so finding it in the plan shows that the registry's
    // argument reaches the built root.
    PlanBuilderBase* made = BehaviourRegistry::getInstance()->createPlanBuilder("BBPBailOut", 11);
    ASSERT_NE(dynamic_cast<BBPBailOut*>(made), nullptr);
    EXPECT_EQ(made->getPlanId(), 11);
    // Enabling is kept per builder, so this one needs its own call before it will build.
    made->enable(&bot);
    bot.install(made->build(&bot));
    ASSERT_NE(bot.plan, nullptr);
    EXPECT_EQ(bot.plan->getId(), 11);
}
} // namespace
} // namespace behaviourtest
