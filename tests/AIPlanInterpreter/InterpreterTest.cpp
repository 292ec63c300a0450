/*
 * Runs statements through BAPInterpreter for a test bot and checks who executes them, if anyone.
 * The interpreter keeps an entry slot and an allowed bit for each statement type at three levels
 * of detail; the bot's level and the statement's type select the slot. A bound entry then serves
 * the statement, an allowed type without an entry executes itself, and the rest fail. RunLog
 * counts both kinds of run. With the script debugger on, a plan state also tracks the running
 * statements and logs the text of watched ones, so those tests enable it before they run a plan.
 */
#include "AIBotActionPlan/PlanTestSupport.h"

#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWait.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace plantest;

namespace
{
TEST(PlanInterpreter, AFreshInterpreterFailsEveryTypeUntilItIsAllowed)
{
    RunLog log;
    TestBot bot;
    BAPInterpreter interpreter(BAPStatementTypeCount);
    bot.interpreter = &interpreter;
    // The conditions take this variable's address, so it is declared before the statements and
    // outlives them.
    const bool yes = true;
    // The Wait stands before the While on purpose or not, but the order counts: the While has a
    // Wait as its body, and in the second loop below the Wait type is already allowed when the
    // While runs.
    std::vector<BAPStatement*> statements = {
        new BAPFlowCParallel(1),
        new BAPFlowCSerial(2),
        new BAPFlowCIf(new TestCondition(&yes), nullptr, nullptr, 3, false),
        new BAPFlowCWait(new TestCondition(&yes), 4),
        new BAPFlowCWhile(new TestCondition(&yes), new BAPFlowCWait(new TestCondition(&yes), 6), 5),
    };
    for (i32 type = BAPSTAimAt; type < BAPStatementTypeCount; ++type)
        statements.push_back(new TestAction(&log, type, {.type = BAPStatementType(type)}));
    for (BAPStatement* s : statements)
        for (u32 level : {BLLFull, BLLMedium, BLLLight})
        {
            bot.lod = level;
            // Both flags start at the opposite of what is expected, so the checks prove that a
            // refused statement writes them. It reports finished together with the failure.
            bool ok = true, finished = false;
            EXPECT_FALSE(interpreter.execute(s, &bot, &ok, &finished)) << s->getType();
            EXPECT_FALSE(ok);
            EXPECT_TRUE(finished);
        }
    EXPECT_TRUE(log.ran.empty());

    bot.lod = BLLFull;
    for (BAPStatement* s : statements)
    {
        // Has to come before execute, which would refuse the type otherwise. Allowing succeeds
        // here because no entry is bound to the type.
        EXPECT_TRUE(interpreter.allowType(s->getType(), BLLFull));
        bool ok = true, finished = false;
        EXPECT_TRUE(interpreter.execute(s, &bot, &ok, &finished)) << s->getType();
        EXPECT_TRUE(ok);
        deleteStatement(s);
    }
    // The leaf types start at BAPSTAimAt and each ran exactly once, by its own execute, since
    // there is no entry to take it.
    EXPECT_EQ(log.ownRuns, BAPStatementTypeCount - BAPSTAimAt);
}

// A fresh interpreter with two rival entries for MoveTo and one for another type. The interpreter
// is given their addresses, and slots tells them apart by address.
struct Bindings
{
    RunLog log;
    BAPInterpreter interpreter{BAPStatementTypeCount};
    TestEntry tank{BAPSTMoveTo, &log};
    TestEntry medium{BAPSTMoveTo, &log};
    TestEntry trigger{BAPSTTrigger, &log};

    // Writes one pair per level, from full to light, such as "T+ M+ M+": the letter names the
    // bound entry and the sign shows the type's bit in that level's allowed mask.
    std::string slots(BAPStatementType type) const
    {
        std::string out;
        for (i32 level = 0; level < 3; ++level)
        {
            const BAPInterpreterEntry* e = interpreter.getEntry(type, level);
            out += e == &tank ? "T" : e == &medium ? "M" : e == &trigger ? "R" : "-";
            out += (interpreter.getAllowedTypes(level) >> type) & 1 ? "+" : ".";
            out += level < 2 ? " " : "";
        }
        return out;
    }
};

TEST(PlanInterpreter, EntriesBindDownToTheFirstLevelThatHasOneOfItsOwn)
{
    // Per level (full, medium, light): the MoveTo entry (T tank, M medium, - none) and
    // whether MoveTo is allowed (+) or not (.).
    const struct
    {
        const char* name;
        std::function<void(Bindings&)> steps;
        const char* moveTo;
    } cases[] = {
        {"nothing bound", [](Bindings&) {}, "-. -. -."},
        {"full, then medium: the second binding fails",
         [](Bindings& b)
         {
             EXPECT_TRUE(b.interpreter.addEntry(BLLFull, &b.tank));
             // Refused although nothing was added at medium itself: the binding at full has
             // already filled that slot on its way down.
             EXPECT_FALSE(b.interpreter.addEntry(BLLMedium, &b.medium));
         },
         "T+ T+ T+"},
        {"medium, then full: medium and light keep the medium entry",
         [](Bindings& b)
         {
             EXPECT_TRUE(b.interpreter.addEntry(BLLMedium, &b.medium));
             // Succeeds because the slot at full is free; the way down ends at once at medium, so
             // light is not touched either.
             EXPECT_TRUE(b.interpreter.addEntry(&b.tank)); // level 0 by default
         },
         "T+ M+ M+"},
        {"a taken slot refuses a second entry",
         [](Bindings& b)
         {
             EXPECT_TRUE(b.interpreter.addEntry(BLLLight, &b.medium));
             EXPECT_FALSE(b.interpreter.addEntry(BLLLight, &b.tank));
         },
         "-. -. M+"},
        {"removal from full clears every level holding that entry",
         [](Bindings& b)
         {
             b.interpreter.addEntry(BLLFull, &b.tank);
             // One call is enough, as the three levels hold the same entry; their allowed bits go
             // with it.
             EXPECT_TRUE(b.interpreter.removeEntry(BLLFull, &b.tank));
         },
         "-. -. -."},
        {"removal leaves levels holding another entry alone",
         [](Bindings& b)
         {
             b.interpreter.addEntry(BLLMedium, &b.medium);
             b.interpreter.addEntry(BLLFull, &b.tank);
             // The slot at full holds the tank, but the search goes on below it and clears medium
             // and light. The freed slots are not filled again from the tank above, so MoveTo no
             // longer runs at those levels.
             EXPECT_TRUE(b.interpreter.removeEntry(BLLFull, &b.medium));
         },
         "T+ -. -."},
        {"removal of an entry that is not bound succeeds and changes nothing",
         [](Bindings& b)
         {
             b.interpreter.addEntry(BLLFull, &b.tank);
             // The result says that level and type were valid, not that something was removed.
             EXPECT_TRUE(b.interpreter.removeEntry(BLLFull, &b.medium));
         },
         "T+ T+ T+"},
        {"allowing a type at a level whose slot holds an entry fails",
         [](Bindings& b)
         {
             b.interpreter.addEntry(BLLMedium, &b.medium);
             // Allowing is for types without an entry, so it fails even though the bound entry has
             // already set the bit.
             EXPECT_FALSE(b.interpreter.allowType(BAPSTMoveTo, BLLMedium));
         },
         "-. M+ M+"},
        {"allowing at full while medium holds an entry allows full only",
         [](Bindings& b)
         {
             b.interpreter.addEntry(BLLMedium, &b.medium);
             EXPECT_TRUE(b.interpreter.allowType(BAPSTMoveTo, BLLFull));
             // Taking the entry away uncovers what allowType did: the allowance stopped at medium
             // and did not jump over it to light, which would otherwise still show a plus.
             b.interpreter.removeEntry(BLLMedium, &b.medium);
         },
         "-+ -. -."},
        {"allowing reaches every lower level",
         [](Bindings& b) { EXPECT_TRUE(b.interpreter.allowType(BAPSTMoveTo, BLLMedium)); }, "-. -+ -+"},
        {"levels outside 0 to 2 bind, remove and allow nothing",
         [](Bindings& b)
         {
             // BLLNone is 3, the first level past the tables. The calls below go on with a
             // negative level, a null entry and types just past either end.
             EXPECT_FALSE(b.interpreter.addEntry(BLLNone, &b.tank));
             EXPECT_FALSE(b.interpreter.addEntry(-1, &b.tank));
             EXPECT_FALSE(b.interpreter.allowType(BAPSTMoveTo, BLLNone));
             EXPECT_FALSE(b.interpreter.removeEntry(BLLNone, &b.tank));
             EXPECT_FALSE(b.interpreter.addEntry(BLLFull, nullptr));
             EXPECT_FALSE(b.interpreter.allowType(BAPStatementType(BAPStatementTypeCount), BLLFull));
             EXPECT_FALSE(b.interpreter.allowType(BAPStatementType(-1), BLLFull));
         },
         "-. -. -."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bindings b;
        // A bystander of another type, bound at all levels, to show that the steps stay within the
        // MoveTo row.
        b.interpreter.addEntry(BLLFull, &b.trigger);
        c.steps(b);
        EXPECT_EQ(b.slots(BAPSTMoveTo), c.moveTo);
        EXPECT_EQ(b.slots(BAPSTTrigger), "R+ R+ R+"); // another type is never touched
    }

    // A type beyond the interpreter's rows has no slot.
    RunLog log;
    // The argument is the number of rows, so types 0 to BAPSTMoveTo - 1 fit and MoveTo is the
    // first one that does not.
    BAPInterpreter small(BAPSTMoveTo);
    TestEntry tank(BAPSTMoveTo, &log);
    EXPECT_FALSE(small.addEntry(BLLFull, &tank));
    EXPECT_FALSE(small.removeEntry(BLLFull, &tank));
    EXPECT_EQ(small.getEntry(BAPSTMoveTo, BLLFull), nullptr);
}

TEST(PlanInterpreter, TheBotsLevelChoosesTheEntry)
{
    PlanFixture f;
    TestEntry medium(BAPSTMoveTo, &f.log);
    BAPInterpreter interpreter(BAPStatementTypeCount);
    // Medium is bound first, so it also takes light; the full binding after it then stays at full.
    // In the reverse order the first binding would fill all three levels and the second would be
    // refused.
    interpreter.addEntry(BLLMedium, &medium);
    interpreter.addEntry(BLLFull, &f.moveTo);
    interpreter.allowType(BAPSTTrigger, BLLLight);
    f.bot.interpreter = &interpreter;
    TestAction* move = f.leaf(1, {.finishEvery = 0});
    TestAction* trigger = f.leaf(2, {.type = BAPSTTrigger, .finishEvery = 0});
    const struct
    {
        u32 level;
        BAPStatement* statement;
        bool ok;
        // The counts add up from row to row, so the rows cannot be reordered. The refused trigger
        // at full leaves them at 3 and 0; the one at light, where the type is allowed, raises
        // ownRuns to 1.
        int entryRuns, ownRuns; // counted from the start
    } cases[] = {
        {BLLFull, move, true, 1, 0},     {BLLMedium, move, true, 2, 0},   {BLLLight, move, true, 3, 0},
        {BLLFull, trigger, false, 3, 0}, {BLLLight, trigger, true, 3, 1},
    };
    for (const auto& c : cases)
    {
        f.bot.lod = c.level;
        EXPECT_EQ(f.run(c.statement).ok, c.ok) << c.level << " " << c.statement->getId();
        EXPECT_EQ(f.log.entryRuns, c.entryRuns);
        EXPECT_EQ(f.log.ownRuns, c.ownRuns);
    }
    EXPECT_EQ(move->calls, 3);
    deleteStatement(move);
    deleteStatement(trigger);
}

// Names the MoveTo type but is not the class the MoveTo entry serves.
class OtherMove : public BAPStatement
{
public:
    // Succeeds if it is ever called, so the failure expected below must come from the entry
    // turning the statement away.
    bool execute(IBot*, bool*, bool*) override { return true; }
    BAPStatementType getType() const override { return BAPSTMoveTo; }
    bool executesItself() const override { return false; }
};

TEST(PlanInterpreter, StatementsThatCannotRunFailWithOneLogLine)
{
    PlanFixture f;
    OtherMove other;
    TestAction* move = f.leaf(1);
    const struct
    {
        const char* name;
        BAPStatement* statement;
        // Valid levels are 0 to 2. BLLNone is the value just past them and 7 lies far beyond, and
        // both fail in the same way.
        u32 level;
        const char* logged;
    } cases[] = {
        {"a statement of another class than its entry serves", &other, BLLFull,
         "BAPInterpreterEntry: a statement of type 6 is not of the class the entry for type 6 serves"},
        {"a bot at BLLNone", move, BLLNone,
         "BAPInterpreter: statement type 6 at level of detail 3 does not run"},
        {"a bot at a level beyond every table", move, 7,
         "BAPInterpreter: statement type 6 at level of detail 7 does not run"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        f.bot.lod = c.level;
        f.bot.enableScriptDebugger(true);
        PlanFixture::Result r = f.run(c.statement);
        EXPECT_FALSE(r.handled);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(log.texts(), std::vector<std::string>{c.logged});
        // A statement that failed must not stay on the running list, or it would look active in
        // later frames.
        EXPECT_TRUE(f.bot.getScriptDebugger()->getRunning().empty()); // popped again
    }
    EXPECT_TRUE(f.log.ran.empty());
    deleteStatement(move);
}

TEST(PlanInterpreter, ASuspendedBotKeepsItsPlanWhereItIs)
{
    PlanFixture f;
    TestAction* leaf = f.leaf(2);
    auto* root = new BAPFlowCSerial({leaf}, 1);
    f.bot.enableScriptDebugger(true);
    // A watch on the root would make a reported start log its text, so the empty log further down
    // also shows that nothing was reported.
    f.bot.getScriptDebugger()->addStartWatch(root, 2, -1);
    f.bot.suspended = true;
    testsupport::LogCapture log;
    // At BLLNone a statement normally fails with a log line. Suspension has to be looked at before
    // the level, so both levels give the same quiet result: handled, ok and not finished, which
    // keeps the plan in place.
    for (u32 level : {BLLFull, BLLNone})
    {
        f.bot.lod = level;
        PlanFixture::Result r = f.run(root);
        EXPECT_TRUE(r.handled);
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.finished);
    }
    EXPECT_TRUE(f.log.ran.empty());
    EXPECT_EQ(f.bot.idleCalls, 0);
    EXPECT_TRUE(f.bot.getScriptDebugger()->getRunning().empty());
    EXPECT_TRUE(log.messages().empty());
    deleteStatement(root);
}

TEST(PlanInterpreter, ThePlanStateHoldsEachRunningStatementOnce)
{
    PlanFixture f;
    f.bot.enableScriptDebugger(true);
    BAPPlanState& state = *f.bot.getScriptDebugger();
    // Finishes on its fourth run, so the three frames below leave it running. Frame 4 removes it,
    // and frame 5 runs the second child to its end and the Serial with it.
    TestAction* first = f.leaf(2, {.finishEvery = 4});
    auto* root = new BAPFlowCSerial({first, f.leaf(3)}, 1);
    for (int frame = 0; frame < 3; ++frame)
        f.run(root);
    EXPECT_EQ(state.getRunning(), (std::vector<BAPStatement*>{root, first})); // not one per frame
    f.run(root); // the first child finishes and leaves
    EXPECT_EQ(state.getRunning(), std::vector<BAPStatement*>{root});
    f.run(root); // the second child and the Serial finish
    EXPECT_TRUE(state.getRunning().empty());

    f.run(root);
    state.clear();
    EXPECT_TRUE(state.getRunning().empty());
    // Popping a statement that is not listed reports false and does no harm to the list.
    EXPECT_FALSE(state.pop(root));
    state.push(root);
    state.push(first);
    // Root is already listed, so this adds nothing: the single pop below leaves just the first
    // child.
    state.push(root);
    EXPECT_FALSE(state.pop(nullptr));
    EXPECT_TRUE(state.pop(root)); // from the front when it is not the last
    EXPECT_EQ(state.getRunning(), std::vector<BAPStatement*>{first});
    // Clearing empties the list but does not switch tracing off.
    EXPECT_TRUE(state.isTracing());
    deleteStatement(root);
}

TEST(PlanInterpreter, WatchedStatementsShowTheirTextAtLevelTwo)
{
    PlanFixture f;
    // Watches name the bot by this index, and -1 stands for any bot. That is why a watch for bot 3
    // stays silent here.
    f.bot.index = 4;
    f.bot.enableScriptDebugger(true);
    BAPPlanState& state = *f.bot.getScriptDebugger();
    TestAction* leaf = f.leaf(1);
    const struct
    {
        const char* name;
        std::function<void(BAPPlanState&)> watch;
        std::vector<std::string> logged;
    } cases[] = {
        {"no watch", [](BAPPlanState&) {}, {}},
        {"a start watch for any bot",
         [&](BAPPlanState& s) { s.addStartWatch(leaf, 2, -1); },
         {"Standard debug."}},
        {"start and end watches for this bot, the start one above level two",
         [&](BAPPlanState& s)
         {
             s.addStartWatch(leaf, 5, 4); // shown at the plan state's highest level, 3
             s.addEndWatch(leaf, 2, 4);
         },
         {"Standard debug."}},
        {"a watch for another bot", [&](BAPPlanState& s) { s.addStartWatch(leaf, 2, 3); }, {}},
        {"a watch below level two fetches the text only",
         [&](BAPPlanState& s) { s.addEndWatch(leaf, 1, -1); },
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the watches of the row before as well as the running list; without it a watch
        // would carry over into rows that expect no text.
        state.clear();
        c.watch(state);
        testsupport::LogCapture log;
        f.run(leaf);
        EXPECT_EQ(log.texts(), c.logged);
    }
    testsupport::LogCapture log;
    // This watch would answer a start, so the silence after the report is due to the phase alone.
    state.addStartWatch(leaf, 2, -1);
    state.report(2, leaf, 2, 0); // a phase that is neither start nor end
    EXPECT_TRUE(log.messages().empty());
    deleteStatement(leaf);
}
} // namespace
