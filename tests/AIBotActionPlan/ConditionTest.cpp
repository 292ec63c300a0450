/*
 * Tests the And, Or, Not and shared conditions with child conditions that answer a bool read
 * through a pointer and count their evaluations. The counts show which children a condition asked,
 * and a deletion counter shows who owned them. Children are handed to their parent condition and
 * go away with it, so the tests delete the parent only, plus whatever a parent refused to take.
 */
#include "PlanTestSupport.h"

#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPConShared.h"

#include <gtest/gtest.h>

#include <functional>

using namespace plantest;

namespace
{
TEST(PlanConditions, LogicalConditionsShortCircuitAndLeaveSkippedChildrenAlone)
{
    // The children keep the addresses of these two values, so they must live until the last case
    // has run.
    const bool yes = true, no = false;
    struct Made
    {
        BAPCondition* condition;
        std::vector<TestCondition*> children;
    };
    const auto make = [&](BAPCompoundCondition* c, std::vector<const bool*> values)
    {
        Made m{c, {}};
        for (const bool* v : values)
        {
            m.children.push_back(new TestCondition(v));
            c->addCondition(m.children.back());
        }
        return m;
    };
    const struct
    {
        const char* name;
        // A function and not a finished condition, so that each case builds its own children, with
        // counts at zero, when its turn comes.
        std::function<Made()> build;
        bool result;
        std::vector<int> evaluations; // per child
    } cases[] = {
        {"an empty And is true", [&] { return make(new BAPConAnd, {}); }, true, {}},
        {"an empty Or is false", [&] { return make(new BAPConOr, {}); }, false, {}},
        {"And stops at the first false child",
         [&] {
             return make(new BAPConAnd, {&yes, &no, &yes});
         },
         false,
         {1, 1, 0}},
        {"And of true children is true",
         [&] {
             return make(new BAPConAnd, {&yes, &yes});
         },
         true,
         {1, 1}},
        {"Or stops at the first true child",
         [&] {
             return make(new BAPConOr, {&no, &yes, &no});
         },
         true,
         {1, 1, 0}},
        {"Or of false children is false",
         [&] {
             return make(new BAPConOr, {&no, &no});
         },
         false,
         {1, 1}},
        {"Not negates its child", [&] { return make(new BAPConNot, {&no}); }, true, {1}},
        {"Not without a child is false", [&] { return make(new BAPConNot, {}); }, false, {}},
        {"Or built from a list keeps its order",
         [&]
         {
             auto* first = new TestCondition(&yes);
             auto* second = new TestCondition(&yes);
             // This constructor gets the children directly, without addCondition; both answer
             // true, so the counts 1 and 0 prove that the first was asked first.
             return Made{new BAPConOr({first, second}), {first, second}};
         },
         true,
         {1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Made m = c.build();
        EXPECT_EQ(m.condition->evaluate(nullptr), c.result);
        std::vector<int> evaluations;
        for (TestCondition* child : m.children)
        {
            evaluations.push_back(child->evaluations);
            // Children that were skipped by the evaluation must have their parent set too.
            EXPECT_EQ(child->getParent(), m.condition);
        }
        EXPECT_EQ(evaluations, c.evaluations);
        delete m.condition;
    }
}

TEST(PlanConditions, NotTakesOneChildOnly)
{
    const bool no = false;
    int deleted = 0;
    auto* first = new TestCondition(&no, &deleted);
    auto* second = new TestCondition(&no, &deleted);
    auto* notCondition = new BAPConNot(first);
    // The expected 1 goes with a refusal: the second child gets no parent, is not evaluated below
    // and is not deleted with the condition.
    EXPECT_EQ(notCondition->addCondition(second), 1);
    EXPECT_EQ(second->getParent(), nullptr);
    // The one child answers false, so Not answers true; the refused child has no part in it.
    EXPECT_TRUE(notCondition->evaluate(nullptr));
    EXPECT_EQ(second->evaluations, 0);
    delete notCondition;
    EXPECT_EQ(deleted, 1); // the second stays with the caller
    delete second;
}

TEST(PlanConditions, CopiesOfASharedConditionAnswerTheLeadersLastResultAndOutliveIt)
{
    bool value = true;
    int deleted = 0;
    auto* child = new TestCondition(&value, &deleted);
    auto* leader = new BAPConShared(child);
    EXPECT_EQ(child->getParent(), leader);
    BAPConShared* copy = leader->clone();
    BAPConShared* second = copy->clone(); // a copy of a copy shares the same cell
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(second, nullptr);
    // The leader and its two copies hold the one cell, which makes 3.
    EXPECT_EQ(leader->getCell()->count, 3);

    // The child would answer true here, but the cell has no result yet and a copy does not ask the
    // child.
    EXPECT_FALSE(copy->evaluate(nullptr)); // the leader has not run
    EXPECT_TRUE(leader->evaluate(nullptr));
    value = false;
    EXPECT_TRUE(copy->evaluate(nullptr)); // still the leader's previous result
    EXPECT_EQ(child->evaluations, 1);     // copies evaluate nothing
    EXPECT_FALSE(leader->evaluate(nullptr));
    value = true;
    EXPECT_TRUE(leader->evaluate(nullptr));

    // The child goes with the leader while the cell stays, since two copies still hold it; they go
    // on answering true, the leader's last result.
    delete leader;
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(copy->getCell()->count, 2);
    EXPECT_TRUE(copy->evaluate(nullptr));
    EXPECT_TRUE(second->evaluate(nullptr));
    delete copy;
    EXPECT_EQ(second->getCell()->count, 1);
    delete second; // the last holder frees the cell (the leak checker sees it)
}

TEST(PlanConditions, ClassesAnswerTheirTypeIds)
{
    BAPConAnd andCondition;
    BAPConNot notCondition;
    BAPConOr orCondition;
    // No child is needed, as only the type is asked for and nothing is evaluated.
    BAPConShared shared(nullptr);
    const struct
    {
        const BAPCondition* condition;
        i32 id;
    } cases[] = {{&andCondition, 4}, {&notCondition, 12}, {&orCondition, 29}, {&shared, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(c.condition->getType(), c.id);
}
} // namespace
