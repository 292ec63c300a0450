/*
 * Runs small trees of flow nodes call by call and compares the ok flag, the finished flag and the
 * leaves that acted with the values expected for each call. The leaves log their number when they
 * act, and their setup decides how often they finish, whether they fail and which controls they
 * drive. Conditions read the fixture's flags through pointers, so a case steers its tree by
 * changing a flag between two calls. The other tests look at the control masks, debug texts and
 * type values of the same nodes.
 */
#include "PlanTestSupport.h"

#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWait.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "input/InputVocabulary.h"

#include <gtest/gtest.h>

#include <functional>

using namespace plantest;

namespace
{
// A control mask has one bit per input, at the position given by the input's constant; two leaves
// collide when they share a bit.
constexpr u64 Fire = u64(1) << io::c_PIFire;
constexpr u64 Use = u64(1) << io::c_PIUse;

struct FlowFixture : PlanFixture
{
    bool flag[2] = {false, false};
    // The condition keeps the flag's address, so a later change of the flag shows at its next
    // evaluation. The fixture must outlive the tree for the same reason.
    TestCondition* condition(int i) { return new TestCondition(&flag[i]); }
};

struct Call
{
    bool ok, finished;
    std::vector<i32> ran;                          // leaves that acted in this call
    std::function<void(FlowFixture&)> before = {}; // changes made before the call
};

void setFlag(FlowFixture& f, int i, bool value)
{
    f.flag[i] = value;
}

// Each row holds a tree and the calls made on it in order. State carries over from call to call,
// so a row's later calls depend on the earlier ones.
TEST(FlowControl, NodesRunTheirChildrenByTheExecuteProtocol)
{
    using S = TestAction::Setup;
    // Makes the change for a Call's before member, which runs ahead of that call and not ahead of
    // the first one.
    const auto flag0 = [](bool v) { return [v](FlowFixture& f) { setFlag(f, 0, v); }; };
    const struct
    {
        const char* name;
        std::function<BAPStatement*(FlowFixture&)> build;
        std::vector<Call> calls;
        int idleCalls = -1; // onIdle calls over all calls; -1: not checked
    } cases[] = {
        {"a Serial without children finishes at every call without the idle hook",
         [](FlowFixture&) { return new BAPFlowCSerial(1); },
         {{true, true, {}}, {true, true, {}}},
         0},
        {"a Serial of three children that finish at once needs three calls, then starts over",
         [](FlowFixture& f) {
             // Each call runs one child, even when that child finishes at once. The third call
             // finishes the node and the fourth begins again with leaf 1; the idle count of 4 is
             // one for each of these calls.
             return new BAPFlowCSerial({f.leaf(1), f.leaf(2), f.leaf(3)}, 1);
         },
         {{true, false, {1}}, {true, false, {2}}, {true, true, {3}}, {true, false, {1}}},
         4},
        {"a Serial runs a child again until it finishes",
         [](FlowFixture& f) {
             // Leaf 1 finishes at its second run, so it takes calls 1 and 2, and leaf 2 gets its
             // turn in call 3.
             return new BAPFlowCSerial({f.leaf(1, S{.finishEvery = 2}), f.leaf(2)}, 1);
         },
         {{true, false, {1}}, {true, false, {1}}, {true, true, {2}}}},
        {"a Serial passes a failed child's ok on and still moves past it",
         [](FlowFixture& f) {
             // The failure shows in call 1 only: call 2 runs leaf 2 and reports ok again, and the
             // node finishes as usual.
             return new BAPFlowCSerial({f.leaf(1, S{.fails = true}), f.leaf(2)}, 1);
         },
         {{false, false, {1}}, {true, true, {2}}}},
        {"a Parallel without children and waitForAll finishes",
         [](FlowFixture&) { return new BAPFlowCParallel(1); },
         {{true, true, {}}}},
        {"a Parallel without children and without waitForAll never finishes",
         [](FlowFixture&) { return new BAPFlowCParallel(1, false); },
         {{true, false, {}}, {true, false, {}}, {true, false, {}}}},
        {"of two children driving PIFire only the first runs, and its finish finishes the node",
         [](FlowFixture& f)
         {
             auto* p = new BAPFlowCParallel(1);
             // Both leaves have the same mask, so the one added first wins. The leaf that was held
             // back does not count as unfinished, which is why the node finishes in each call
             // although it waits for all.
             p->addStatement(f.leaf(1, S{.type = BAPSTTrigger, .mask = Fire}));
             p->addStatement(f.leaf(2, S{.type = BAPSTTrigger, .mask = Fire}));
             return p;
         },
         {{true, true, {1}}, {true, true, {1}}},
         2},
        {"with waitForAll the node finishes when every child that ran finished in the same call",
         [](FlowFixture& f)
         {
             auto* p = new BAPFlowCParallel(1);
             p->addStatement(f.leaf(1));
             // Leaf 1 finishes in call 1 but runs again in call 2, because its earlier finish is
             // not remembered. Only in call 2 do both leaves finish together.
             p->addStatement(f.leaf(2, S{.finishEvery = 2}));
             return p;
         },
         {{true, false, {1, 2}}, {true, true, {1, 2}}}},
        {"without waitForAll the node finishes as soon as a child does",
         [](FlowFixture& f)
         {
             auto* p = new BAPFlowCParallel(1, false);
             // A leaf with finishEvery 0 does not finish, so the finish in call 2 can come only
             // from leaf 2.
             p->addStatement(f.leaf(1, S{.finishEvery = 0}));
             p->addStatement(f.leaf(2, S{.finishEvery = 2}));
             return p;
         },
         {{true, false, {1, 2}}, {true, true, {1, 2}}}},
        {"a failing child fails the Parallel at once",
         [](FlowFixture& f)
         {
             auto* p = new BAPFlowCParallel(1, false);
             p->addStatement(f.leaf(1, S{.finishEvery = 0}));
             // Neither leaf finishes, so the result shows the failure alone: ok is false and the
             // node stays unfinished. The failing leaf is the second, so both have run by then.
             p->addStatement(f.leaf(2, S{.finishEvery = 0, .fails = true}));
             return p;
         },
         {{false, false, {1, 2}}}},
        {"a Serial in a Parallel collides through the mask of its current child",
         [](FlowFixture& f)
         {
             auto* p = new BAPFlowCParallel(1);
             // In call 1 the Serial drives Fire through leaf 1, so leaf 3 may run beside it with
             // Use. In call 2 its current child is leaf 2, which also drives Use; the Serial was
             // added first, so leaf 3 is held back and the finish of leaf 2 finishes both nodes.
             p->addStatement(new BAPFlowCSerial({f.leaf(1, S{.mask = Fire}), f.leaf(2, S{.mask = Use})}, 2));
             p->addStatement(f.leaf(3, S{.mask = Use}));
             return p;
         },
         {{true, false, {1, 3}}, {true, true, {2}}}},
        {"an If with a false condition and no else-branch finishes at once",
         [](FlowFixture& f) { return new BAPFlowCIf(f.condition(0), f.leaf(1), nullptr, 1, false); },
         {{true, true, {}}},
         0},
        {"an If that does not re-evaluate keeps its branch after the condition changes",
         [](FlowFixture& f)
         {
             f.flag[0] = true;
             // The flag turns false before call 2, but leaf 1 keeps the branch until its third run
             // finishes it. Call 4 starts the If anew, tests the condition and takes leaf 2.
             return new BAPFlowCIf(f.condition(0), f.leaf(1, S{.finishEvery = 3}), f.leaf(2), 1, false);
         },
         {{true, false, {1}}, {true, false, {1}, flag0(false)}, {true, true, {1}}, {true, true, {2}}}},
        {"an If that re-evaluates switches branches; the branch left keeps its state",
         [](FlowFixture& f)
         {
             f.flag[0] = true;
             // Leaf 1 has done one of its two runs when the flag sends call 2 to leaf 2. Back in
             // call 3 it needs just one more run to finish, which shows that it was not reset.
             return new BAPFlowCIf(f.condition(0), f.leaf(1, S{.finishEvery = 2}), f.leaf(2), 1, true);
         },
         {{true, false, {1}}, {true, true, {2}, flag0(false)}, {true, true, {1}, flag0(true)}}},
        {"a While whose condition is false at the first call finishes without its body",
         [](FlowFixture& f) { return new BAPFlowCWhile(f.condition(0), f.leaf(1), 1); },
         {{true, true, {}}}},
        {"a While whose body fails reports ok false but not finished",
         [](FlowFixture& f)
         {
             f.flag[0] = true;
             return new BAPFlowCWhile(f.condition(0), f.leaf(1, S{.fails = true}), 1);
         },
         {{false, false, {1}}}},
        {"a While testing between iterations lets its body end the iteration",
         [](FlowFixture& f)
         {
             f.flag[0] = true;
             // The flag turns false before call 2, in the middle of the body, and leaf 1 still
             // gets its second run. The condition is next tested in call 3, which finishes the
             // node without running a leaf.
             return new BAPFlowCWhile(f.condition(0), f.leaf(1, S{.finishEvery = 2}), 1);
         },
         {{true, false, {1}}, {true, false, {1}, flag0(false)}, {true, true, {}}}},
        {"a While testing at every call leaves its body in the middle",
         [](FlowFixture& f)
         {
             f.flag[0] = true;
             // The false before the id selects the test at every call, so call 2 finishes the node
             // although leaf 1 has had only one of its two runs.
             return new BAPFlowCWhile(f.condition(0), f.leaf(1, S{.finishEvery = 2}), false, 1);
         },
         {{true, false, {1}}, {true, true, {}, flag0(false)}}},
        {"a Wait finishes at the first call at which its condition holds",
         [](FlowFixture& f) { return new BAPFlowCWait(f.condition(0), 1); },
         {{true, false, {}}, {true, true, {}, flag0(true)}},
         0},
        {"flow nodes built without their condition end at once",
         [](FlowFixture& f)
         {
             // Each child ends in one call, so the Serial takes three. No leaf acts, not even the
             // else-branch of the If.
             return new BAPFlowCSerial({new BAPFlowCIf(nullptr, f.leaf(1), f.leaf(2), 2, false),
                                        new BAPFlowCWhile(nullptr, f.leaf(3), 3),
                                        new BAPFlowCWait(nullptr, 4)},
                                       1);
         },
         {{true, false, {}}, {true, false, {}}, {true, true, {}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts the flags, the log and the idle count afresh.
        FlowFixture f;
        BAPStatement* root = c.build(f);
        ASSERT_NE(root, nullptr);
        root->setParent(&f.bot);
        for (std::size_t i = 0; i < c.calls.size(); ++i)
        {
            const Call& call = c.calls[i];
            if (call.before) call.before(f);
            // The log would otherwise still hold the leaves of the previous calls.
            f.log.ran.clear();
            PlanFixture::Result r = f.run(root);
            EXPECT_TRUE(r.handled) << "call " << i + 1;
            EXPECT_EQ(r.ok, call.ok) << "call " << i + 1;
            EXPECT_EQ(r.finished, call.finished) << "call " << i + 1;
            EXPECT_EQ(f.log.ran, call.ran) << "call " << i + 1;
        }
        if (c.idleCalls >= 0)
        {
            EXPECT_EQ(f.bot.idleCalls, c.idleCalls);
        }
        deleteStatement(root);
    }
}

// A Serial reports the mask of its current child only, while an If reports both branches together
// and a Parallel all its children. Nodes without a child to run report 0.
TEST(FlowControl, ControlMasksFollowTheChildren)
{
    FlowFixture f;
    const auto leaf = [&](u64 mask) { return f.leaf(0, TestAction::Setup{.mask = mask}); };
    auto* parallel = new BAPFlowCParallel(1);
    auto* serial = new BAPFlowCSerial({leaf(Fire), leaf(Use)}, 2);
    parallel->addStatement(serial); // its mask when added: Fire
    parallel->addStatement(leaf(4));
    auto* empty = new BAPFlowCSerial(3);
    auto* ifBoth = new BAPFlowCIf(f.condition(0), leaf(Fire), leaf(Use), 4, false);
    auto* ifThen = new BAPFlowCIf(f.condition(0), leaf(Fire), nullptr, 5, false);
    auto* loop = new BAPFlowCWhile(f.condition(0), leaf(Use), 6);
    auto* wait = new BAPFlowCWait(f.condition(0), 7);
    const struct
    {
        BAPStatement* node;
        u64 mask;
    } cases[] = {
        {parallel, Fire | 4}, {serial, Fire}, {empty, 0}, {ifBoth, Fire | Use},
        {ifThen, Fire},       {loop, Use},    {wait, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.node->getControlMask(), c.mask) << c.node->getId();

    // The masks in the table hold for trees that have not run, so the Serial is moved on only
    // after they are checked.
    f.flag[0] = true;
    f.run(serial); // the first child finished: the current child is the second
    EXPECT_EQ(serial->getControlMask(), Use);
    // The first child has already finished, yet adding makes it current again, so the mask goes
    // from Use back to Fire.
    serial->addStatement(leaf(8)); // adding goes back to the first child
    EXPECT_EQ(serial->getControlMask(), Fire);
    EXPECT_EQ(serial->getChildren().back()->getParent(), serial);
    // The Serial is left out because it belongs to the Parallel and goes away with it.
    for (BAPStatement* node : std::vector<BAPStatement*>{parallel, empty, ifBoth, ifThen, loop, wait})
        deleteStatement(node);
}

TEST(FlowControl, TypesAndDebugTexts)
{
    FlowFixture f;
    f.flag[0] = true;
    // The Then leaf does not finish, so after a run the If is still inside that branch and has a
    // block to name.
    auto* ifNode = new BAPFlowCIf(f.condition(0), f.leaf(1, {.finishEvery = 0}), f.leaf(2), 1, false);
    std::string text = "unchanged";
    ifNode->getDebugText(0, &text);
    EXPECT_EQ(text, "If, now about to test condition...");
    f.run(ifNode);
    ifNode->getDebugText(2, &text);
    EXPECT_EQ(text, "If, currently executing Then block...");
    // The first If has already chosen its branch; the change is for the next node, which must
    // reach its else-branch.
    f.flag[0] = false;
    auto* elseNode = new BAPFlowCIf(f.condition(0), nullptr, f.leaf(3, {.finishEvery = 0}), 2, false);
    f.run(elseNode);
    elseNode->getDebugText(1, &text);
    EXPECT_EQ(text, "If, currently executing Else block...");
    auto* serial = new BAPFlowCSerial(3);
    // The text still holds the If's words from above, so the match proves that the Serial replaced
    // them.
    serial->getDebugText(0, &text);
    EXPECT_EQ(text, "Standard debug.");

    auto* parallel = new BAPFlowCParallel(4);
    auto* loop = new BAPFlowCWhile(f.condition(0), f.leaf(5), 5);
    auto* wait = new BAPFlowCWait(f.condition(0), 6);
    const struct
    {
        BAPStatement* node;
        BAPStatementType type;
    } cases[] = {{parallel, BAPSTParallel},
                 {serial, BAPSTSerial},
                 {ifNode, BAPSTIf},
                 {wait, BAPSTWait},
                 {loop, BAPSTWhile}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.node->getType(), c.type);
        EXPECT_TRUE(c.node->executesItself());
        deleteStatement(c.node);
    }
    // This second If is not in the table, where its type is already covered, so it is deleted on
    // its own.
    deleteStatement(elseNode);
}
} // namespace
