/*
 * Builds plans from flow nodes, conditions and test leaves, then checks what happens to them when
 * they run and when they are deleted. Ownership is proved by counting: leaves and conditions add
 * to counters in their destructors, and statements are also counted by their base class. Other
 * cases look at the order in which a node pool reuses its items, the ring of trace points a run
 * leaves behind, and the clearing of owned lists. The pool, the trace ring and the statement
 * counters outlive a single test, so the cases compare differences or set the state they need
 * first.
 */
#include "PlanTestSupport.h"

#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWait.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIBotActionPlan/PlanTraceRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace plantest;

namespace
{
// The caller owns root and has to delete it. The count is kept by hand and must follow any change
// to the plan.
struct Tree
{
    BAPStatement* root;
    int statements;
};

// A plan of every flow kind: 12 statements and 6 conditions, 4 of them test conditions.
Tree buildTree(PlanFixture& f, const bool* value, int* conditionsDeleted)
{
    // The conditions all share one value and one deletion counter, and both must outlive the tree.
    const auto condition = [&] { return new TestCondition(value, conditionsDeleted); };
    auto* parallel = new BAPFlowCParallel(2);
    parallel->addStatement(f.leaf(3));
    parallel->addStatement(new BAPFlowCWait(condition(), 4));
    auto* andCondition = new BAPConAnd;
    andCondition->addCondition(condition());
    andCondition->addCondition(new BAPConNot(condition()));
    auto* root = new BAPFlowCSerial(
        {parallel,
         new BAPFlowCIf(andCondition, f.leaf(5), new BAPFlowCSerial({f.leaf(6), f.leaf(7)}, 8), 9, false),
         new BAPFlowCWhile(condition(), new BAPFlowCSerial({f.leaf(10)}, 11), 12)},
        1);
    // Five leaves, three serials and one each of parallel, wait, if and while make 12.
    return {root, 12};
}

TEST(PlanStatements, DeletingARootDeletesEveryStatementAndConditionOnce)
{
    PlanFixture f;
    bool value = true;
    int conditionsDeleted = 0;
    // These totals belong to the class, not to this plan, so the test subtracts the values from
    // before. Unsigned subtraction stays right even if a total wraps.
    u32 created = BAPStatement::getCreatedCount();
    u32 destroyed = BAPStatement::getDestroyedCount();
    Tree tree = buildTree(f, &value, &conditionsDeleted);
    EXPECT_EQ(BAPStatement::getCreatedCount() - created, u32(tree.statements));
    for (int i = 0; i < 5; ++i)
        f.run(tree.root); // the tree holds progress when it goes
    deleteStatement(tree.root);
    // Deleting null is allowed and must not count, or the difference checked next would be 13
    // instead of 12.
    deleteStatement(nullptr);
    EXPECT_EQ(BAPStatement::getDestroyedCount() - destroyed, u32(tree.statements));
    EXPECT_EQ(conditionsDeleted, 4); // the test conditions; And and Not are the other two
    EXPECT_EQ(f.leavesDeleted, 5);
}

TEST(PlanStatements, FreedFlowNodesComeBackFirstInFirstOut)
{
#ifdef KV_SANITIZE
    GTEST_SKIP() << "under the sanitizers pooled classes take their objects from the heap";
#else
    AiFixedPool& pool = BAPFlowCSerial::pool();
    EXPECT_EQ(pool.getItemSize(), sizeof(BAPFlowCSerial));
    EXPECT_EQ(pool.getItemsPerBlock(), 20u);
    EXPECT_EQ(BAPFlowCWait::pool().getItemsPerBlock(), 10u);
    auto* inner = new BAPFlowCSerial(2);
    auto* other = new BAPFlowCSerial(3);
    auto* root = new BAPFlowCSerial({inner}, 1);
    // Take the items still free, so that the ones freed below are next.
    std::vector<void*> queued;
    // The pool hands out its oldest free item first. Items left from earlier would come back ahead
    // of the three freed below and spoil the expected order.
    while (pool.getFreeCount() > 0)
        queued.push_back(pool.alloc(sizeof(BAPFlowCSerial)));
    // Addresses are kept as integers because they are compared after the objects behind them are
    // gone.
    const auto address = [](BAPFlowCSerial* p) { return reinterpret_cast<std::uintptr_t>(p); };
    std::uintptr_t freedOrder[] = {address(other), address(inner), address(root)};
    delete other;          // freed first
    deleteStatement(root); // its destructor frees the child before the root's element goes back
    for (std::uintptr_t expected : freedOrder)
    {
        // Each pass takes the head of the queue and delete puts it back at the tail. From other,
        // inner, root the first pass gets other and leaves inner, root, other, so the next one
        // gets inner.
        auto* again = new BAPFlowCSerial(4);
        EXPECT_EQ(address(again), expected);
        delete again;
    }
    // Returns the drained items, which would otherwise stay taken for the rest of the process.
    for (void* item : queued)
        pool.free(item, sizeof(BAPFlowCSerial));
#endif
}

TEST(PlanStatements, TheTraceRingKeepsTheLastEightPoints)
{
    PlanFixture f;
    bool value = true;
    auto* wait = new BAPFlowCWait(new TestCondition(&value), 1);
    auto* ifNode = new BAPFlowCIf(new TestCondition(&value), wait, nullptr, 2, false);
    auto* loop = new BAPFlowCWhile(new TestCondition(&value), ifNode, 3);
    f.run(loop);
    // Three nested statements leave two points each, the interpreter's and then their own. Names
    // and numbers are compared literally, so a changed trace point has to be changed here too.
    const struct
    {
        const char* file;
        i32 line;
    } expected[] = {
        {"AIPlanInterpreter\\BAPInterpreter", 114}, {"AIBotActionPlan\\BAPFlowCWhile", 81},
        {"AIPlanInterpreter\\BAPInterpreter", 114}, {"AIBotActionPlan\\BAPFlowCIf", 85},
        {"AIPlanInterpreter\\BAPInterpreter", 114}, {"AIBotActionPlan\\BAPFlowCWait", 55},
    };
    // index is the slot written last, so the first of six points lies five slots back. Adding 8
    // keeps the value from going below zero: with index 2 it gives 5, and the points fill 5, 6, 7,
    // 0, 1, 2.
    u32 first = (planTraceRing.index + 8 - 5) & PlanTraceRing::Mask;
    for (u32 i = 0; i < 6; ++i)
    {
        u32 at = (first + i) & PlanTraceRing::Mask;
        EXPECT_STREQ(planTraceRing.files[at], expected[i].file) << i;
        EXPECT_EQ(planTraceRing.lines[at], expected[i].line) << i;
    }
    // The index moves before a point is written, so from 6 the first point lands in slot 7 and the
    // second wraps to 0.
    planTraceRing.index = 6;
    tracePlanPoint("a", 1);
    tracePlanPoint("b", 2);
    EXPECT_EQ(planTraceRing.index, 0u);
    EXPECT_STREQ(planTraceRing.files[0], "b");
    EXPECT_STREQ(planTraceRing.files[7], "a");
    deleteStatement(loop);
}

TEST(PlanStatements, BaseTextAndOwnedListsAreCleared)
{
    PlanFixture f;
    TestAction* leaf = f.leaf(1);
    std::string text;
    leaf->getDebugText(0, &text);
    EXPECT_EQ(text, "Standard debug.");
    EXPECT_EQ(leaf->getParent(), nullptr);
    EXPECT_EQ(leaf->getId(), 1);
    deleteStatement(leaf);

    struct Value : PlanNode
    {
        explicit Value(int* deleted) : deleted(deleted) {}
        ~Value() override { ++*deleted; }
        int* deleted;
    };
    int deleted = 0;
    // This is the bot's own list, which TestBot's destructor clears again. It must be empty by
    // then, since the nodes write to deleted, a local that goes out of scope before the fixture.
    PlanNodeList& nodes = *f.bot.getPlanNodes();
    // The null in the middle shows that clearing steps over empty places and still reaches the
    // node behind them.
    nodes = {new Value(&deleted), nullptr, new Value(&deleted)};
    clearOwnedList(nodes);
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(nodes.empty());
}
} // namespace
