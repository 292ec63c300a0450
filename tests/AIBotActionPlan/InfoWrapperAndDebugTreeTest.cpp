// Info wrappers as statements (their records, ownership, masks and own execute) and the plan
// debug tree that shows a running plan as lines.
#include "PlanTestSupport.h"

#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIBotActionPlan/BAPPlanDebugTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace plantest;

namespace
{
// Joins the plan fixture with a gtest fixture. PlanFixture is the first base, so its log and
// interpreter exist before the constructor and the entry below use them.
struct WrapperFixture : PlanFixture, ::testing::Test
{
    // PlanFixture lets the flow types and Trigger run themselves but not wrappers, so wrapper
    // roots need this extra permission.
    WrapperFixture() { interpreter.allowType(BAPSTInfoWrapper, BLLFull); }
    // Building the entry does not register it. A test whose LookAt leaves must run adds it to the
    // interpreter first.
    TestEntry lookAt{BAPSTLookAt, &log};
};

// Needs no bot or interpreter: the wrappers are built, read through their getters and deleted,
// never run.
TEST(InfoWrapper, EachKindKeepsItsRecordAndOwnsItsWrappedStatement)
{
    int deleted = 0;
    // A null log keeps these leaves silent. Their destructors count into deleted, which is how
    // ownership is observed.
    auto leaf = [&](u64 mask = 0) { return new TestAction(nullptr, 1, {.mask = mask}, &deleted); };
    // A handle that must not resolve to an object, because the cover check further down expects
    // the origin as its position.
    const AiHandle gone = 0x7FFF0003u;
    const Vec3 p(1.0f, 2.0f, 3.0f);
    // make returns the base pointer, so one loop can put the same checks to each wrapper class.
    struct Case
    {
        const char* name;
        std::function<BAPInfoWrapper*(BAPStatement*)> make;
        i32 kind;
    };
    // Each row passes 9 as the id, which the loop reads back. The two cover rows differ in
    // argument type, a point or a handle, and so pick different constructors that share kind 6.
    const Case cases[] = {
        {"target", [&](BAPStatement* s) { return new BAPInfoWrapperTarget(gone, true, 4, -1, s, 9); }, 0},
        {"position", [&](BAPStatement* s) { return new BAPInfoWrapperPosition(p, s, 9); }, 1},
        {"idle", [&](BAPStatement* s) { return new BAPInfoWrapperIdle(p, s, 9); }, 3},
        {"roam", [&](BAPStatement* s) { return new BAPInfoWrapperRoam(7u, s, 9); }, 4},
        {"scout", [&](BAPStatement* s) { return new BAPInfoWrapperScout(p, s, 9); }, 5},
        {"cover at a point", [&](BAPStatement* s) { return new BAPInfoWrapperCover(p, s, 9); }, 6},
        {"cover of an object", [&](BAPStatement* s) { return new BAPInfoWrapperCover(gone, s, 9); }, 6},
        {"vehicle", [&](BAPStatement* s) { return new BAPInfoWrapperVehicle(gone, s, 9); }, 7},
        {"bare base", [&](BAPStatement* s) { return new BAPInfoWrapper(s, 9); }, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts the count again for each row, so the 1 expected after deletion means exactly
        // once: 0 would be a leak, 2 a double delete.
        deleted = 0;
        TestAction* wrapped = leaf(0x5u);
        BAPInfoWrapper* wrapper = c.make(wrapped);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->getInfoKind(), c.kind);
        EXPECT_EQ(wrapper->getType(), BAPSTInfoWrapper);
        EXPECT_TRUE(wrapper->executesItself());
        EXPECT_EQ(wrapper->getId(), 9);
        EXPECT_EQ(wrapper->getWrapped(), wrapped);
        EXPECT_EQ(wrapper->getControlMask(), 0x5u) << "the wrapped statement's mask";
        // The parent link is checked for the derived wrappers. For the bare base, kind 8, the test
        // makes no claim about it.
        if (c.kind != 8)
        {
            EXPECT_EQ(wrapped->getParent(), wrapper);
        }
        deleteStatement(wrapper);
        EXPECT_EQ(deleted, 1) << "deleting the wrapper deletes the wrapped statement";
    }

    // Four different arguments show that none is stored in another's field: the handle, the flag,
    // then 4 in value1 and -1 in value2.
    auto* target = new BAPInfoWrapperTarget(gone, true, 4, -1, leaf(), 1);
    EXPECT_EQ(target->targetHandle, gone);
    EXPECT_EQ(target->value1, 4);
    EXPECT_EQ(target->value2, -1);
    EXPECT_TRUE(target->flag);
    deleteStatement(target);
    auto* cover = new BAPInfoWrapperCover(gone, leaf(), 1);
    EXPECT_TRUE(cover->fromObject);
    EXPECT_EQ(cover->position, Vec3()) << "an object that does not resolve leaves the origin";
    deleteStatement(cover);
    // The point constructor takes its position directly, so it has no object to name and the
    // handle must be the empty one.
    auto* spot = new BAPInfoWrapperCover(p, leaf(), 1);
    EXPECT_FALSE(spot->fromObject);
    EXPECT_EQ(spot->coverHandle, NoAiHandle);
    EXPECT_EQ(spot->position, p);
    deleteStatement(spot);
}

TEST_F(WrapperFixture, TheWrapperSucceedsFailsAndFinishesExactlyAsItsStatementDoes)
{
    // With finishEvery 1 the first call finishes, since 1 % 1 is 0; with 0 it never does. A
    // failing leaf clears ok but still returns true from act, so handled is expected true in all
    // three rows.
    const struct
    {
        TestAction::Setup setup;
        bool ok, finished;
    } cases[] = {
        {{.finishEvery = 1}, true, true},
        {{.finishEvery = 0}, true, false},
        {{.finishEvery = 0, .fails = true}, false, false},
    };
    for (const auto& c : cases)
    {
        // The bot and the log outlive a row, so the log is cleared here and the idle count is
        // compared with its value before the run.
        log = {};
        const int idleBefore = bot.idleCalls;
        // The leaf keeps the default type MoveTo, which the fixture's own entry runs. That is why
        // entryRuns, not ownRuns, goes up.
        std::unique_ptr<BAPInfoWrapper> wrapper(new BAPInfoWrapperTarget(0x7FFF0003u, false, 0, -1, leaf(3, c.setup), 1));
        const Result r = run(wrapper.get());
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.finished, c.finished);
        EXPECT_EQ(log.entryRuns, 1) << "the wrapped statement runs through the interpreter";
        EXPECT_EQ(bot.idleCalls, idleBefore + 1);
    }
}

// A plan of every flow kind, a wrapper and leaves, shown before it ran and after one update.
TEST_F(WrapperFixture, TheDebugTreeShowsEveryStatementWithItsDepthAndTheActivePath)
{
    // The conditions keep a pointer to this flag, so it has to live as long as the plan.
    bool yes = true;
    auto* ifNoElse = new BAPFlowCIf(new TestCondition(&yes), leaf(1), nullptr, 0, false);
    // The body never finishes, so the loop is still the serial's current child when the flags are
    // read after the update.
    auto* loop = new BAPFlowCWhile(new TestCondition(&yes),
                                   new BAPInfoWrapperPosition(Vec3(), leaf(2, {.finishEvery = 0}), 0), 0);
    auto* parallel = new BAPFlowCParallel(0);
    parallel->addStatement(leaf(3, {.type = BAPSTLookAt, .finishEvery = 1}));
    parallel->addStatement(leaf(4, {.type = BAPSTLookAt, .finishEvery = 0}));
    auto* serial = new BAPFlowCSerial(0);
    serial->addStatement(ifNoElse);
    serial->addStatement(loop);
    serial->addStatement(parallel);
    // The root is a wrapper, yet the first expected line is the serial at depth 0. Wrappers add
    // neither a line nor a level, and the one inside the loop is left out in the same way.
    std::unique_ptr<BAPStatement> root(new BAPInfoWrapperIdle(Vec3(), serial, 0));

    // An If takes two lines, one for each branch, with the branch's statement one level deeper.
    // The missing else statement still has its line, with empty text, so the ten rows cover more
    // than the statements that exist.
    struct Line
    {
        const char* text;
        int depth, activeBefore, activeAfter;
    };
    // After one update the If has run its then branch and the serial moved on to the loop.
    const Line lines[] = {
        {"BAPSTSerial", 0, 1, 1},
        {"BAPSTIf(If)", 1, 1, 0},
        {"BAPSTMoveTo", 2, 0, 0},
        {"BAPSTIf(Else)", 1, 0, 0},
        {"", 2, 0, 0},
        {"BAPSTWhile", 1, 0, 1},
        {"BAPSTMoveTo", 2, 0, 1},
        {"BAPSTParallel", 1, 0, 0},
        {"BAPSTLookAt", 2, 0, 0},
        {"BAPSTLookAt", 2, 0, 0},
    };
    // Builds a new tree on each call, so the second check reads the plan as the update left it. A
    // failed ASSERT leaves this lambda, not the test, so the later steps still run.
    auto check = [&](bool after)
    {
        BAPPlanDebugTree tree(root.get(), &bot);
        std::vector<std::string> texts;
        std::vector<int> depths, active;
        tree.collectTexts(texts);
        tree.collectDepths(depths);
        tree.collectActiveFlags(active);
        // The loop below indexes all three lists by the expected rows, so their sizes have to
        // match before it starts.
        ASSERT_EQ(texts.size(), std::size(lines));
        ASSERT_EQ(depths.size(), std::size(lines));
        ASSERT_EQ(active.size(), std::size(lines));
        for (size_t i = 0; i < std::size(lines); ++i)
        {
            SCOPED_TRACE(::testing::Message() << "line " << i << (after ? " after" : " before"));
            EXPECT_EQ(texts[i], lines[i].text);
            EXPECT_EQ(depths[i], lines[i].depth);
            EXPECT_EQ(active[i], after ? lines[i].activeAfter : lines[i].activeBefore);
        }
    };
    check(false);
    interpreter.addEntry(BLLFull, &lookAt);
    run(root.get());
    check(true);
}

// After one update leaf 3 has finished and leaf 4 never will, so a parallel, unlike a serial, can
// show an active child behind an inactive one.
TEST_F(WrapperFixture, TheActiveFlagsOfAParallelFollowItsChildrenThatHaveNotFinished)
{
    auto* parallel = new BAPFlowCParallel(0);
    parallel->addStatement(leaf(3, {.type = BAPSTLookAt, .finishEvery = 1}));
    parallel->addStatement(leaf(4, {.type = BAPSTLookAt, .finishEvery = 0}));
    std::unique_ptr<BAPStatement> root(parallel);
    // PlanFixture registers an entry for MoveTo alone, and these leaves do not execute themselves,
    // so without this entry nothing would run them.
    interpreter.addEntry(BLLFull, &lookAt);
    run(root.get());
    BAPPlanDebugTree tree(root.get(), &bot);
    std::vector<int> active;
    tree.collectActiveFlags(active);
    // The parent comes first, then the children in the order they were added: parallel active,
    // leaf 3 done, leaf 4 still running.
    EXPECT_EQ(active, (std::vector<int>{1, 0, 1}));

    // A null root is accepted and gives the same empty text as an If without an else statement.
    BAPPlanDebugTree empty(nullptr, &bot);
    std::vector<std::string> texts;
    empty.collectTexts(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{""})) << "a missing plan is one empty line";
}
} // namespace
