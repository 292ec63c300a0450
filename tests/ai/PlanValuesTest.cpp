// Plan value records, the add over them and the two comparison conditions.
#include "ai/planbuilders/BAPVariables.h"

#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPStatement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// Writes value into its target when applied; counts its deletions.
class CountingOperation final : public BAPVariableOperation
{
public:
    // Neither pointer is owned: the target must outlive every apply, and the counter must outlive
    // the operation, because the destructor writes to it.
    CountingOperation(BAPVariableInt* target, i32 value, int* deleted)
        : target(target), value(value), deleted(deleted)
    {
    }
    ~CountingOperation() override { ++*deleted; }
    void apply() override { target->value = value; }
    BAPVariable* getTarget() const override { return target; }

private:
    BAPVariableInt* target;
    i32 value;
    int* deleted;
};

struct RecordPools
{
    AiFixedPool* pool;
    std::size_t size;
};

// Built anew on each call but in a fixed order, so an index into one result names the same pool in
// the next; the test of returned records compares counts that way.
std::vector<RecordPools> recordPools()
{
    return {{&BAPVariableWeapon::pool(), sizeof(BAPVariableWeapon)},
            {&BAPVariableInt::pool(), sizeof(BAPVariableInt)},
            {&BAPVariableFloat::pool(), sizeof(BAPVariableFloat)},
            {&BAPVariableObject::pool(), sizeof(BAPVariableObject)},
            {&BAPVariableVec3::pool(), sizeof(BAPVariableVec3)},
            {&BAPVariableAdd::pool(), sizeof(BAPVariableAdd)},
            {&BAPConVariableLess::pool(), sizeof(BAPConVariableLess)},
            {&BAPConVariableLessFloat::pool(), sizeof(BAPConVariableLessFloat)}};
}
} // namespace

TEST(PlanValueRecords, EachClassHasAPoolOfItsOwnSizeThatReusesFreedItemsFirstInFirstOut)
{
    std::set<AiFixedPool*> distinct;
    for (const RecordPools& p : recordPools())
    {
        EXPECT_EQ(p.pool->getItemSize(), p.size);
        EXPECT_EQ(p.pool->getItemsPerBlock(), 64u);
        EXPECT_EQ(p.pool->getMaxBlocks(), -1);
        distinct.insert(p.pool);
    }
    EXPECT_EQ(distinct.size(), recordPools().size());

    // The pool itself (under the sanitizers the records' own allocation goes to the heap).
    AiFixedPool& pool = BAPVariableInt::pool();
    const std::size_t size = sizeof(BAPVariableInt);
    std::vector<void*> queued;
    void* items[3] = {pool.alloc(size), pool.alloc(size), pool.alloc(size)};
    // Take the items still free, so that the ones freed below are next.
    while (pool.getFreeCount() > 0)
        queued.push_back(pool.alloc(size));
    // The free list is empty here, so it then holds exactly these three in the order 1, 0, 2.
    // First in, first out hands them back as 1, 0, 2; a stack would give 2, 0, 1.
    for (int i : {1, 0, 2})
        pool.free(items[i], size);
    for (int i : {1, 0, 2})
        EXPECT_EQ(pool.alloc(size), items[i]);
    for (void* item : items)
        pool.free(item, size);
    for (void* item : queued)
        pool.free(item, size);

#ifndef KV_SANITIZE
    // A record freed goes to the tail of the free list and is made again once the items
    // before it are taken.
    PlanNodeList nodes;
    auto* first = makeOwnedVariable<BAPVariableInt>(nodes, 1);
    clearOwnedList(nodes);
    std::vector<void*> before;
    // Stops with one free item left, which is the tail, so the next record must land where the
    // first one was.
    while (pool.getFreeCount() > 1)
        before.push_back(pool.alloc(size));
    auto* again = makeOwnedVariable<BAPVariableInt>(nodes, 2);
    EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(first));
    clearOwnedList(nodes);
    for (void* item : before)
        pool.free(item, size);
#endif
}

TEST(PlanValueRecords, ClearingThePlanNodesReturnsEveryRecordOfThePlan)
{
    // The counts before the plan are the yardstick rather than 0, because the pools outlive a
    // single test and other records may be alive in them.
    std::vector<u32> inUse;
    for (const RecordPools& p : recordPools())
        inUse.push_back(p.pool->getItemsInUse());
    PlanNodeList nodes;
    Vec3 where(1.0f, 2.0f, 3.0f);
    makeOwnedVariable<BAPVariableWeapon>(nodes, static_cast<AiWeapon*>(nullptr));
    makeOwnedVariable<BAPVariableInt>(nodes, 4, ::operator new(32)); // with a block of its own
    makeOwnedVariable<BAPVariableFloat>(nodes, 0.5f);
    makeOwnedVariable<BAPVariableObject>(nodes, AiHandle(0x10001));
    auto* position = makeOwnedVariable<BAPVariableVec3>(nodes, where);
    makeOwnedVariableInt(nodes, 7, nullptr);
    nodes.push_back(nullptr); // a record that could not be allocated
    where.x = 99.0f;
    EXPECT_EQ(position->value.x, 1.0f); // a copy of the position it was made with
    EXPECT_EQ(position->getOwner(), &nodes);
    EXPECT_EQ(nodes.size(), 7u);

    clearOwnedList(nodes);
    EXPECT_TRUE(nodes.empty());
    for (size_t i = 0; i < inUse.size(); ++i)
        EXPECT_EQ(recordPools()[i].pool->getItemsInUse(), inUse[i]) << i;
}

TEST(PlanValueRecords, EvaluatedAddsCountAndTheLessConditionStopsAtTheLimit)
{
    PlanNodeList nodes;
    auto* x = makeOwnedVariable<BAPVariableInt>(nodes, 0);
    auto* one = makeOwnedVariable<BAPVariableInt>(nodes, 1);
    auto* limit = makeOwnedVariable<BAPVariableInt>(nodes, 1);
    auto* negative = makeOwnedVariable<BAPVariableInt>(nodes, -3);
    auto* zero = makeOwnedVariable<BAPVariableInt>(nodes, 0);

    // With x at 0, 0 < 1 is true, 0 < -3 is false, and 0 < 0 is false because the comparison is
    // strict. The conditions keep pointers, so they see x change later on.
    BAPConVariableLess belowLimit(nullptr, x, nullptr, limit);
    BAPConVariableLess belowNegative(nullptr, x, nullptr, negative);
    BAPConVariableLess zeroBelowZero(nullptr, zero, nullptr, zero);
    EXPECT_EQ(belowLimit.getType(), 39);
    EXPECT_TRUE(belowLimit.evaluate(nullptr));
    EXPECT_FALSE(belowNegative.evaluate(nullptr));
    EXPECT_FALSE(zeroBelowZero.evaluate(nullptr));

    // x is both the target and the first operand, so each execution adds 1 to the same record: 0,
    // 1, 2.
    BAPAEvaluate step(new BAPVariableAdd(x, x, one));
    EXPECT_EQ(step.getControlMask(), 0u);
    bool ok = false, finished = false;
    EXPECT_TRUE(step.execute(nullptr, &ok, &finished));
    EXPECT_TRUE(ok && finished);
    EXPECT_EQ(x->value, 1);
    EXPECT_FALSE(belowLimit.evaluate(nullptr)); // false from the first add on
    step.execute(nullptr, &ok, &finished);
    EXPECT_EQ(x->value, 2); // two adds of one

    // 32-bit wrap-around, and operations over a missing record change nothing.
    x->value = std::numeric_limits<i32>::max();
    // 2147483647 + 1 has to give -2147483648; a plain signed add that overflows is undefined in
    // C++, so the add must not rely on one.
    step.execute(nullptr, &ok, &finished);
    EXPECT_EQ(x->value, std::numeric_limits<i32>::min());
    // Taking the missing operand as 0 would store 1 here; x keeping its value shows that the whole
    // add is skipped.
    BAPVariableAdd(x, nullptr, one).apply();
    EXPECT_EQ(x->value, std::numeric_limits<i32>::min());
    EXPECT_FALSE(BAPConVariableLess(nullptr, nullptr, nullptr, limit).evaluate(nullptr));
    BAPAEvaluate empty(nullptr);
    EXPECT_TRUE(empty.execute(nullptr, &ok, &finished) && ok && finished);
    // The records are gone after this line, while the conditions and step still point at them
    // until the test ends, so nothing may be evaluated or executed below.
    clearOwnedList(nodes);
}

TEST(PlanValueRecords, TheLessConditionAppliesAndOwnsItsUpdatesButNotItsRecords)
{
    PlanNodeList nodes;
    auto* a = makeOwnedVariable<BAPVariableInt>(nodes, 10);
    auto* b = makeOwnedVariable<BAPVariableInt>(nodes, 0);
    int deleted = 0;
    {
        // Both updates run before the comparison: a becomes 1, b becomes 2.
        BAPConVariableLess condition(new CountingOperation(a, 1, &deleted), a,
                                     new CountingOperation(b, 2, &deleted), b);
        // Starting from 10 and 0, each update is needed: with neither it is 10 < 0, with only the
        // first 1 < 0, with only the second 10 < 2, and those are false. With both it is 1 < 2.
        EXPECT_TRUE(condition.evaluate(nullptr));
        BAPConVariableLess withoutUpdates(nullptr, a, nullptr, b);
    }
    // Checked after the block, since the operations die with the condition that owns them; a null
    // update adds nothing.
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(a->value, 1); // the records outlive the conditions
    EXPECT_EQ(nodes.size(), 2u);
    clearOwnedList(nodes);
}

TEST(PlanValueRecords, TheFloatComparisonIsStrictAndFalseForANaN)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    // An ordered comparison with a NaN is false, so a less-than written as the negation of a >= b
    // would answer true in the last two rows and fail.
    const struct
    {
        f32 a, b;
        bool less;
    } cases[] = {
        {1.0f, 1.0f, false}, {0.5f, 1.0f, true}, {2.0f, 1.0f, false}, {nan, 1.0f, false}, {1.0f, nan, false}};
    PlanNodeList nodes;
    auto* a = makeOwnedVariable<BAPVariableFloat>(nodes, 0.0f);
    auto* b = makeOwnedVariable<BAPVariableFloat>(nodes, 0.0f);
    BAPConVariableLessFloat condition(nullptr, a, nullptr, b);
    // The same type number as the int comparison, so getType does not tell the two apart.
    EXPECT_EQ(condition.getType(), 39);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " < " << c.b);
        a->value = c.a;
        b->value = c.b;
        EXPECT_EQ(condition.evaluate(nullptr), c.less);
    }
    EXPECT_FALSE(BAPConVariableLessFloat(nullptr, nullptr, nullptr, b).evaluate(nullptr));
    int deleted = 0;
    auto* counter = makeOwnedVariable<BAPVariableInt>(nodes, 0);
    // Deleted without an evaluation: the update is freed even though it was never applied.
    delete new BAPConVariableLessFloat(new CountingOperation(counter, 1, &deleted), a, nullptr, b);
    EXPECT_EQ(deleted, 1);
    clearOwnedList(nodes);
}
