// The plan debug tree's trigger lines, with the real trigger entries pressing the buttons.
#include "PlanTestSupport.h"

#include "ai/plan/EntryTrigger.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIBotActionPlan/BAPPlanDebugTree.h"
#include "input/InputVocabulary.h"

#include <gtest/gtest.h>

#include <memory>

using namespace plantest;

namespace
{
// Runs plans that hold a trigger and reads the debug tree's text for the press and the start
// condition. The fixture registers the two trigger entries, the tests switch a flag behind the
// start condition, and line() builds a new tree for each reading. Press state lives in the plan
// and carries over from one update to the next, so each reading belongs to the updates run before
// it.
struct TriggerTreeTest : PlanFixture, ::testing::Test
{
    TriggerTreeTest()
    {
        interpreter.addEntry(BLLFull, &trigger);
        interpreter.addEntry(BLLFull, &continuous);
        interpreter.allowType(BAPSTInfoWrapper, BLLFull);
    }
    // The text of the tree's first line below the root, and the start condition's evaluations
    // that building the tree cost.
    std::pair<std::string, int> line(BAPStatement* root, TestCondition& start)
    {
        // Taken after the plan's update, so the difference holds only what the tree itself asked.
        const int before = start.evaluations;
        BAPPlanDebugTree tree(root, &bot);
        std::vector<std::string> texts;
        tree.collectTexts(texts);
        // Index 0 is the root's text. The at() call throws if the tree gave no second line.
        return {texts.at(1), start.evaluations - before};
    }

    EntryTrigger trigger;
    EntryTriggerContinously continuous;
};

TEST_F(TriggerTreeTest, ATriggerShowsItsPressOnlyBetweenPressAndRelease)
{
    bool ready = false;
    auto* start = new TestCondition(&ready);
    auto* serial = new BAPFlowCSerial(0);
    serial->addStatement(new BAPATrigger(io::c_PIUse, start, nullptr, 0, 0));
    std::unique_ptr<BAPStatement> root(new BAPInfoWrapperTarget(0x7FFF0003u, false, 0, -1, serial, 0));
    const struct
    {
        bool startHolds;
        const char* text;
    } updates[] = {
        {false, "BAPSTTrigger NoTr StrtF "}, // waiting for its start
        {true, "BAPSTTrigger Trig StrtT "},  // pressed at this update
        {true, "BAPSTTrigger NoTr StrtT "},  // released and finished
    };
    for (const auto& u : updates)
    {
        SCOPED_TRACE(u.text);
        ready = u.startHolds;
        run(root.get());
        // Read after run(), so the text shows the state this update left behind.
        const auto [text, evaluations] = line(root.get(), *start);
        EXPECT_EQ(text, u.text);
        EXPECT_EQ(evaluations, 1) << "the tree asks the start condition once";
    }
}

TEST_F(TriggerTreeTest, AContinuousTriggerShowsThatItHasBeenPressed)
{
    bool ready = true;
    auto* start = new TestCondition(&ready);
    auto* serial = new BAPFlowCSerial(0);
    serial->addStatement(new BAPATriggerContinously(io::c_PIFire, start, nullptr, nullptr, 0, 0));
    std::unique_ptr<BAPStatement> root(serial);
    // Start holds, but the plan has not run yet: reading the tree does not press anything.
    EXPECT_EQ(line(root.get(), *start).first, "BAPSTTriggerContinously NoTr StrtT ");
    run(root.get());
    ready = false;
    // The press is remembered from the run while the start condition is asked anew, hence Trig
    // next to StrtF.
    EXPECT_EQ(line(root.get(), *start).first, "BAPSTTriggerContinously Trig StrtF ");
}
} // namespace
