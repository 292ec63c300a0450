// Test doubles for plans: a bot, leaf statements that report what they are told, an entry
// that runs them, and conditions that answer a flag the test sets.
#pragma once

#include "AIBotActionPlan/BAPCondition.h"
#include "AIBotActionPlan/BAPStatement.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "AIPlanInterpreter/BAPInterpreterEntry.h"
#include "AIPlanInterpreter/BAPPlanState.h"
#include "AIInterfaces/IBot.h"
#include "AIBotActionPlan/NullBot.h"

#include <memory>
#include <vector>

namespace plantest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

// What the test statements did, in order. Leaves and entries given no log keep none.
struct RunLog
{
    std::vector<i32> ran; // ids of the leaves that acted
    int entryRuns = 0;    // through an entry
    int ownRuns = 0;      // through their own execute
};

class TestBot : public aitest::NullBot
{
public:
    ~TestBot() override { clearOwnedList(planNodes); }

    u32 getControlMode() const override { return lod; }
    void onIdle() override { ++idleCalls; }
    u32 getIndex() const override { return index; }
    bool isDeadOrJustSpawned() override { return suspended; }
    void enableScriptDebugger(bool on) override
    {
        planState = on ? std::make_unique<BAPPlanState>() : nullptr;
    }
    BAPPlanState* getScriptDebugger() override { return planState.get(); }
    PlanNodeList* getPlanNodes() override { return &planNodes; }
    IBAPInterpreter* getInterpreter() const override { return interpreter; }

    u32 lod = BLLFull;
    u32 index = 0;
    bool suspended = false;
    int idleCalls = 0;
    IBAPInterpreter* interpreter = nullptr;
    std::unique_ptr<BAPPlanState> planState;
    PlanNodeList planNodes;
};

// A leaf: every call it logs its id, finishes at every finishEvery-th call (never for 0) and
// fails when told to.
class TestAction : public BAPStatement
{
public:
    struct Setup
    {
        BAPStatementType type = BAPSTMoveTo;
        u64 mask = 0;
        int finishEvery = 1;
        bool fails = false;
    };

    TestAction(RunLog* log, i32 id, Setup setup, int* deleted = nullptr)
        : BAPStatement(id, setup.mask), log(log), setup(setup), deleted(deleted)
    {
    }
    ~TestAction() override
    {
        if (deleted) ++*deleted;
    }

    bool execute(IBot*, bool* ok, bool* finished) override
    {
        if (log) ++log->ownRuns;
        return act(ok, finished);
    }
    bool act(bool* ok, bool* finished)
    {
        ++calls;
        if (log) log->ran.push_back(getId());
        *finished = setup.finishEvery > 0 && calls % setup.finishEvery == 0;
        if (setup.fails) *ok = false;
        return true;
    }
    BAPStatementType getType() const override { return setup.type; }
    bool executesItself() const override { return false; }

    int calls = 0;

private:
    RunLog* log;
    Setup setup;
    int* deleted;
};

// Runs TestActions of its type.
class TestEntry : public BAPInterpreterEntry
{
public:
    TestEntry(BAPStatementType type, RunLog* log) : type(type), log(log) {}

    bool execute(BAPStatement* statement, IBot*, bool* ok, bool* finished) override
    {
        auto* action = statementAs<TestAction>(statement, ok, finished);
        if (!action) return false;
        if (log) ++log->entryRuns;
        return action->act(ok, finished);
    }
    BAPStatementType getStatementType() const override { return type; }

private:
    BAPStatementType type;
    RunLog* log;
};

// Answers *value; counts its evaluations and deletions.
class TestCondition : public BAPCondition
{
public:
    explicit TestCondition(const bool* value, int* deleted = nullptr) : value(value), deleted(deleted) {}
    ~TestCondition() override
    {
        if (deleted) ++*deleted;
    }
    bool evaluate(IBot*) override
    {
        ++evaluations;
        return *value;
    }
    i32 getType() const override { return 7; } // an id no condition class uses

    int evaluations = 0;

private:
    const bool* value;
    int* deleted;
};

// Lets the five flow types run themselves at every level.
inline void allowFlowTypes(BAPInterpreter& interpreter)
{
    for (BAPStatementType type : {BAPSTParallel, BAPSTSerial, BAPSTIf, BAPSTWait, BAPSTWhile})
        interpreter.allowType(type, BLLFull);
}

// A bot whose interpreter runs the flow types, MoveTo leaves through an entry and Trigger
// leaves through their own execute.
struct PlanFixture
{
    PlanFixture()
    {
        bot.interpreter = &interpreter;
        allowFlowTypes(interpreter);
        interpreter.addEntry(BLLFull, &moveTo);
        interpreter.allowType(BAPSTTrigger, BLLFull);
    }

    struct Result
    {
        bool handled, ok, finished;
    };
    // One update of the bot: the root through the bot's interpreter.
    Result run(BAPStatement* root)
    {
        bool ok = true, finished = false;
        bool handled = bot.getInterpreter()->execute(root, &bot, &ok, &finished);
        return {handled, ok, finished};
    }
    TestAction* leaf(i32 id, TestAction::Setup setup = {})
    {
        return new TestAction(&log, id, setup, &leavesDeleted);
    }

    RunLog log;
    int leavesDeleted = 0;
    TestBot bot;
    BAPInterpreter interpreter{BAPStatementTypeCount};
    TestEntry moveTo{BAPSTMoveTo, &log};
};
} // namespace plantest
