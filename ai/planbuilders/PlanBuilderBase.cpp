/*
 * Supplies the per-bot bookkeeping and the cleanup steps from which builders compose their build.
 * The enable flags, and for collision avoidance the obstacle and time, come from one PerBotArrays,
 * so a single failed allocation shuts the builder off for every bot. A setter stores its values
 * and enables the bot; startAvoidBuild later checks that flag and clears the old plan before a new
 * tree is made.
 */
#include "ai/planbuilders/PlanBuilderBase.h"

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/IBot.h"
#include "AIPlanInterpreter/BAPPlanState.h"

namespace vesk::tyr3::ai
{
PlanBuilderBase::PlanBuilderBase(i32 planId, const std::string& name)
    : PlanBuilderBase(planId, name, botCountFromSettings())
{
}

// arrays must stay declared before enabled in the class: members are initialised in declaration
// order, and make needs the finished count.
PlanBuilderBase::PlanBuilderBase(i32 planId, const std::string& name, i32 botCount)
    : arrays(botCount, name), planId(planId), enabled(arrays.make<u8>(0))
{
}

PlanBuilderBase::~PlanBuilderBase() = default;

bool PlanBuilderBase::isEnabled(IBot* bot)
{
    const i32 i = indexOf(bot);
    // The index is tested first because enabled is null after its allocation failed, and indexOf
    // then answers -1.
    return i >= 0 && enabled[i] != 0;
}

void PlanBuilderBase::disable(IBot* bot)
{
    if (const i32 i = indexOf(bot); i >= 0) enabled[i] = 0;
}

void PlanBuilderBase::enable(IBot* bot)
{
    if (const i32 i = indexOf(bot); i >= 0) enabled[i] = 1;
}

BAPStatement* PlanBuilderBase::exitDisabled(IBot* bot, PlanOnExit plan)
{
    // A bot without entries is refused without a change.
    if (!hasEntry(bot)) return nullptr;
    resetPlanState(bot);
    if (plan == DeletePlan) dropPlan(bot);
    return nullptr;
}

BAPStatement* PlanBuilderBase::runningPlan(IBot* bot) const
{
    if (!bot->isPlanRunning()) return nullptr;
    BAPStatement* plan = bot->getCurrentPlan();
    return plan && plan->getId() == planId ? plan : nullptr;
}

void PlanBuilderBase::dropPlan(IBot* bot)
{
    if (BAPStatement* plan = bot->getCurrentPlan())
    {
        deleteStatement(plan);
        // Without this the bot would keep a pointer to the deleted tree.
        bot->setCurrentPlan(nullptr);
    }
}

void PlanBuilderBase::resetPlanState(IBot* bot)
{
    if (BAPPlanState* state = bot->getScriptDebugger()) state->clear();
    if (PlanNodeList* nodes = bot->getPlanNodes()) clearOwnedList(*nodes);
}

void PlanBuilderBase::resetInputs(IBot* bot)
{
    bot->resetInputs(true, true, true);
}

BAPStatement* PlanBuilderBase::finish(BAPStatement* root)
{
    if (root) root->setParent(this);
    return root;
}

BBPAvoidCollisionBase::BBPAvoidCollisionBase(i32 planId, const std::string& name)
    : BBPAvoidCollisionBase(planId, name, botCountFromSettings())
{
}

BBPAvoidCollisionBase::BBPAvoidCollisionBase(i32 planId, const std::string& name, i32 botCount)
    : PlanBuilderBase(planId, name, botCount), obstacle(arrays.make<AiHandle>(NoAiHandle)),
      avoidTime(arrays.make<f32>(0.0f))
{
}

void BBPAvoidCollisionBase::setAvoidTarget(IBot* bot, const Vec3&, AiHandle obstacleHandle, const Vec3&, f32 time)
{
    const i32 i = indexOf(bot);
    if (i < 0) return;
    obstacle[i] = obstacleHandle;
    avoidTime[i] = time;
    enable(bot);
}

i32 BBPAvoidCollisionBase::startAvoidBuild(IBot* bot)
{
    if (!isEnabled(bot))
    {
        exitDisabled(bot, DeletePlan);
        return -1;
    }
    // Even a running plan of this same builder is dropped, so each call for an enabled bot starts
    // from an empty state.
    dropPlan(bot);
    resetPlanState(bot);
    return indexOf(bot);
}
} // namespace vesk::tyr3::ai
