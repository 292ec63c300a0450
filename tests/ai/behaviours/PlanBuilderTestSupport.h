// Test doubles of the plan builders' and behaviours' tests: a bot that keeps its plan, plan
// nodes, plan state and turn lock and records its input resets; a statement and a plan node
// that tell when they are deleted; and a builder that runs the build frame in the order it is
// given, assembling a one-statement plan.
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIPlanInterpreter/BAPPlanState.h"
#include "NullBot.h"
#include "ai/AiBot.h"
#include "ai/planbuilders/PlanBuilderBase.h"

#include <memory>
#include <vector>

namespace behaviourtest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

// The bots the test builders and behaviours are made for.
constexpr i32 BotCount = 4;

// A statement that sets *deleted when it goes.
class MarkedStatement final : public BAPStatement
{
public:
    MarkedStatement(i32 id, bool* deleted = nullptr) : BAPStatement(id), deleted(deleted) {}
    ~MarkedStatement() override
    {
        if (deleted) *deleted = true;
    }
    bool execute(IBot*, bool* ok, bool* finished) override
    {
        *ok = true;
        *finished = true;
        return true;
    }
    BAPStatementType getType() const override { return BAPSTUpdateVehicle; }
    bool executesItself() const override { return true; }

private:
    bool* deleted;
};

// A plan node that counts its deletions.
struct CountedNode final : PlanNode
{
    explicit CountedNode(int* deletions) : deletions(deletions) {}
    ~CountedNode() override { ++*deletions; }
    int* deletions;
};

// A bot as the builders and behaviours see it. install does what the bot's decision step
// does with the plan it is handed.
class FrameBot : public aitest::NullBot
{
public:
    explicit FrameBot(u32 index = 0) : index(index) { inputs.mappedMask = AiBot::controlledMask(); }
    ~FrameBot() override
    {
        deleteStatement(plan);
        clearOwnedList(nodes);
    }

    u32 getIndex() const override { return index; }
    bool isPlanRunning() override { return running; }
    void requestNewPlan() override { running = false; }
    BAPStatement* getCurrentPlan() override { return plan; }
    void setCurrentPlan(BAPStatement* p) override { plan = p; }
    bool getPlanFlag() override { return held; }
    bool setPlanFlag(bool on) override { return held = on; }
    BAPPlanState* getScriptDebugger() override { return planState.get(); }
    PlanNodeList* getPlanNodes() override { return &nodes; }
    void resetInputs(bool axes, bool look, bool buttons) override
    {
        ++inputResets;
        allGroupsReset = axes && look && buttons;
    }
    void requestVehicleCheck() override { ++vehicleChecks; }
    IBAPInterpreter* getInterpreter() const override { return interpreter; }

    // A different root replaces (and deletes) the current plan; the plan runs while it is set.
    void install(BAPStatement* root)
    {
        if (root != plan) deleteStatement(plan);
        plan = root;
        running = root != nullptr;
    }
    // Installs the root as the decision step does and answers it.
    BAPStatement* take(BAPStatement* root)
    {
        install(root);
        return root;
    }
    // Gives the bot a running plan of its own (a leaf with the id).
    MarkedStatement* giveRunningPlan(i32 id, bool* deleted)
    {
        auto* leaf = new MarkedStatement(id, deleted);
        install(leaf);
        return leaf;
    }

    u32 index;
    BAPStatement* plan = nullptr;
    bool running = false;
    bool held = false;
    std::unique_ptr<BAPPlanState> planState = std::make_unique<BAPPlanState>();
    PlanNodeList nodes;
    int inputResets = 0;
    bool allGroupsReset = false;
    int vehicleChecks = 0;
    IBAPInterpreter* interpreter = nullptr;
};

// A builder of one-statement plans that runs the frame in one of the two orders builders use:
//   ReplacesAny: disabled exit deletes the plan; the plan is dropped whether it runs or not.
//   KeepsIdle:   disabled exit keeps the plan; only a running plan is compared and dropped.
class FrameBuilder final : public PlanBuilderBase
{
public:
    enum Order
    {
        ReplacesAny,
        KeepsIdle
    };
    FrameBuilder(i32 planId, Order order, i32 botCount)
        : PlanBuilderBase(planId, "FrameBuilder", botCount), order(order)
    {
    }

    BAPStatement* build(IBot* bot) override
    {
        ++builds;
        BAPStatement* current = bot->getCurrentPlan();
        parentAtBuild = current ? current->getParent() : nullptr;
        if (!isEnabled(bot)) return exitDisabled(bot, order == ReplacesAny ? DeletePlan : KeepPlan);
        if (BAPStatement* running = runningPlan(bot)) return running;
        if (order == ReplacesAny || bot->isPlanRunning()) dropPlan(bot);
        resetPlanState(bot);
        resetInputs(bot);
        planAtAssembly = bot->getCurrentPlan();
        bot->getPlanNodes()->push_back(new CountedNode(&nodeDeletions));
        return finish(new MarkedStatement(planId));
    }

    Order order;
    int builds = 0;
    // The parent of the bot's plan when build began.
    void* parentAtBuild = nullptr;
    BAPStatement* planAtAssembly = nullptr;
    int nodeDeletions = 0;
};
} // namespace behaviourtest
