// The bot's decision step (its behaviours bid, the selector picks a winner, the winner hands
// over a plan) and its plan step (the interpreter runs the plan one step).
#include "ai/AiBot.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IAISettings.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "AIPlanInterpreter/BAPPlanState.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourSelector.h"
#include "ai/PlanTrace.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/pathfinding/AStarEngine.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "foundation/Log.h"

#include <algorithm>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// The wait plan holds input 14 (its mask bit 0x4000) and never ends by itself.
constexpr io::PlayerInputId WaitInput = io::c_PIMenuSelect1;
constexpr u64 WaitMask = 0x4000;
constexpr io::PlayerInputId HighInput = io::c_PIMenuSelect9;
// A foot soldier this far above the ground holds HighInput.
constexpr f32 HighAboveGround = 5.0f;

BAPStatement* makeWaitPlan()
{
    BAPCondition* start = new BAPConTrue;
    BAPCondition* stop = new BAPConFalse;
    auto* plan = new BAPATrigger(WaitInput, start, stop, WaitMask, -1);
    if (!start || !stop || !plan) KV_LOG_ERROR << "AI::Allocation failed";
    if (!plan)
    {
        delete start;
        delete stop;
    }
    return plan;
}
} // namespace

void AiBot::addBehaviour(BehaviourBase* b, u32 id)
{
    if (id >= behaviours.size()) return;
    if (b)
    {
        if (behaviourGroups.size() < size_t(b->getGroup()) + 1) behaviourGroups.resize(size_t(b->getGroup()) + 1);
        if (!behaviours[id])
        {
            // An id left queued from an earlier vehicle is filed once only.
            for (std::deque<u16>& queue : behaviourGroups) std::erase(queue, u16(id));
            behaviourGroups[b->getGroup()].push_back(u16(id));
        }
    }
    behaviours[id] = b;
    if (selectorBehaviours && id < selectorBehaviourCount) selectorBehaviours[id] = b;
}

void AiBot::replaceBehaviour(i32 vehicleType, u32 id, const IBehaviour* old, IBehaviour* fresh)
{
    if (id >= behaviours.size()) return;
    BehaviourBase* held = behaviours[id];
    const bool holdsOld = old && held && static_cast<const IBehaviour*>(held) == old;
    if (!holdsOld && behaviourVehicleType != vehicleType) return;

    // A plan of the id (the old builder's, as its winner's or the default plan) ends as a
    // dropped plan does: the new builder would take a plan of its id for its own.
    const i32 running = behaviourState ? behaviourState->getCurrentBehaviourId() : -1;
    if (currentPlan && (currentPlan->getId() == i32(id) || running == i32(id)))
    {
        resetInputs(true, true, true);
        dropCurrentPlan();
        clearOwnedList(planNodes);
        if (scriptDebugger) scriptDebugger->clear();
        planFlag = false;
        needNewPlan = true;
        usingDefaultPlan = false;
    }
    // Nothing names the old behaviour as the running or chosen one: the next decision chooses.
    if (running == i32(id))
    {
        behaviourState->setCurrentBehaviourId(-1);
        needNewPlan = true;
    }
    if (selector && selector->forget(held)) needNewPlan = true;
    if (held && held->getPlanBuilder()) held->getPlanBuilder()->disable(this);
    behaviours[id] = nullptr;
    if (selectorBehaviours && id < selectorBehaviourCount) selectorBehaviours[id] = nullptr;
    for (std::deque<u16>& queue : behaviourGroups)
        std::erase(queue, u16(id));

    auto* b = dynamic_cast<BehaviourBase*>(fresh);
    AiUnitEntry* view = lookupAiHandle(vehicleHandle);
    if (b && (behaviourVehicleType != vehicleType || !view || !b->acceptsObject(view))) b = nullptr;
    if (b) b->reset(this);
    addBehaviour(b, id);
    if (b && b->getPlanBuilder()) b->getPlanBuilder()->disable(this);
}

void AiBot::dropCurrentPlan()
{
    if (!currentPlan) return;
    currentPlan->setParent(this);
    deleteStatement(currentPlan);
    currentPlan = nullptr;
}

f32 AiBot::decisionWeight(u32 b, f64 now) const
{
    f32 w = b < effectiveWeights.size() ? effectiveWeights[b] : 0.0f;
    if (needNewPlan || !behaviourState) return w;
    const i32 runningId = behaviourState->getCurrentBehaviourId();
    if (runningId < 0 || size_t(runningId) >= behaviours.size() || !behaviours[size_t(runningId)]) return w;
    const BehaviourBase* running = behaviours[size_t(runningId)];
    if (i32(b) == runningId) w *= behaviourState->getPersistenceFactor(runningId, running->getUtilityCurve(), now);
    if (const f32* transitions = running->getTransitionFactors()) w *= transitions[b];
    return w;
}

u32 AiBot::decide(const f64* budget)
{
    decisionCost = decisionCost * 0.8f + decisionCostSum * 0.2f;
    decisionCount = decisionCount * 0.8f + decisionCountSum * 0.2f;
    decisionCostSum = decisionCountSum = 0.0f;

    if (!vehicleCheckPending)
    {
        AiUnit* unit = operatedUnit();
        if (!unit)
        {
            noteLeftVehicle();
            vehicleHandle = NoAiHandle;
            vehicleCheckPending = true;
        }
        else if (unit->getEntryHandle(i32(side)) != vehicleHandle)
            vehicleCheckPending = true;
    }
    if (vehicleCheckPending)
    {
        bool changed = false;
        if (refreshVehicle(&changed))
        {
            // A dropped plan's buttons go with it: a held use would take the bot back in.
            if (currentPlan) resetInputs(true, true, true);
            dropCurrentPlan();
            needNewPlan = true;
            if (!lookupAiHandle(vehicleHandle))
            {
                // Nothing to drive: wait, and look again at the next decision.
                currentPlan = makeWaitPlan();
                if (currentPlan) currentPlan->setParent(this);
                waitPlanActive = true;
                vehicleHandle = NoAiHandle;
                return 0;
            }
            setupForVehicle();
            waitPlanActive = false;
        }
        else if (waitPlanActive)
        {
            setupForVehicle();
            waitPlanActive = false;
        }
        vehicleCheckPending = false;
    }

    const f64 t0 = aiRealTime();
    const f64 limit = t0 + (budget ? *budget : 0.0);
    const f64 now = aiClockTime();
    if (replanRequested)
    {
        needNewPlan = true;
        replanRequested = false;
    }
    if (needNewPlan && behaviourState)
    {
        behaviourState->setCurrentBehaviourId(-1);
        behaviourState->setChosenTime(now);
    }

    // Full evaluations from the front of each group's queue, while the budget lasts.
    u32 full = 0;
    std::vector<u16> evaluated;
    size_t group = 0;
    bool outOfTime = false;
    for (; group < behaviourGroups.size() && !outOfTime; ++group)
    {
        std::deque<u16>& queue = behaviourGroups[group];
        for (size_t n = queue.size(); n > 0 && !queue.empty(); --n)
        {
            const u16 b = queue.front();
            queue.pop_front();
            BehaviourBase* behaviour = b < behaviours.size() ? behaviours[b] : nullptr;
            if (!behaviour) continue;
            const f32 w = decisionWeight(b, now);
            if (w > 0.0f)
            {
                behaviour->think(this, true, w);
                ++full;
            }
            evaluated.push_back(b);
            if (aiRealTime() >= limit)
            {
                outOfTime = true;
                break;
            }
        }
    }
    // Light evaluations of what is left, from the group where the budget ran out (group 1 at
    // the earliest).
    if (outOfTime)
        for (size_t g = std::max<size_t>(group - 1, 1); g < behaviourGroups.size(); ++g)
        {
            std::deque<u16>& queue = behaviourGroups[g];
            for (auto it = queue.begin(); it != queue.end();)
            {
                BehaviourBase* behaviour = *it < behaviours.size() ? behaviours[*it] : nullptr;
                if (!behaviour)
                {
                    it = queue.erase(it);
                    continue;
                }
                if (const f32 w = decisionWeight(*it, now); w > 0.0f) behaviour->think(this, false, w);
                ++it;
            }
        }

    // The ranking changed when any behaviour's utility moved beyond the factors or it asks to
    // be chosen again: a plan that never ends by itself (an idle loop) is not left otherwise.
    if (selector && (needNewPlan || selector->needsReselection(this, 0.87f, 1.15f))) selector->select(this);
    auto* winner = selector ? dynamic_cast<BehaviourBase*>(selector->getActiveBehaviour()) : nullptr;
    if (behaviourState)
    {
        behaviourState->setCurrentBehaviourId(winner ? winner->getId() : -1);
        behaviourState->setChosenTime(now);
    }

    if (currentPlan)
    {
        if (needNewPlan)
            dropCurrentPlan();
        else
            currentPlan->setParent(winner);
    }
    BAPStatement* plan = winner ? winner->getPlan(this) : nullptr;
    const bool installs = plan && plan != currentPlan;
    if (plan != currentPlan)
    {
        dropCurrentPlan();
        resetInputs(true, true, true);
    }
    currentPlan = plan;
    if (!plan)
        needNewPlan = true;
    else
    {
        needNewPlan = false;
        usingDefaultPlan = false;
        plan->setParent(this);
    }
    if (installs) tracePlan(this, plan, winner->getId());

    for (u16 b : evaluated)
        if (BehaviourBase* behaviour = behaviours[b]) behaviourGroups[behaviour->getGroup()].push_back(b);
    return full;
}

BehaviourBase* AiBot::defaultBehaviourOf(i32 vehicleType)
{
    IAISettings* settings = getAISettings();
    return settings ? dynamic_cast<BehaviourBase*>(settings->getDefaultBehaviour(vehicleType)) : nullptr;
}

bool AiBot::executePlan(u32)
{
    followHandle = NoAiHandle;
    stepFlag = false;
    if (needNewPlan || !currentPlan)
    {
        dropCurrentPlan();
        const i32 type = vehicleTypeOf(lookupAiHandle(vehicleHandle));
        BehaviourBase* fallback = type >= 0 ? defaultBehaviourOf(type) : nullptr;
        if (PlanBuilderBase* builder = fallback ? fallback->getPlanBuilder() : nullptr)
        {
            builder->enable(this);
            if (BAPStatement* plan = builder->build(this))
            {
                currentPlan = plan;
                plan->setParent(this);
                usingDefaultPlan = true;
                needNewPlan = false;
                tracePlan(this, plan, fallback->getId());
            }
        }
    }
    if (!needNewPlan && currentPlan && interpreter)
    {
        bool ok = true;
        bool finished = false;
        interpreter->execute(currentPlan, this, &ok, &finished);
        if (finished || !ok)
        {
            needNewPlan = true;
            setPlanFlag(false);
            resetInputs(true, true, true);
        }
    }

    AiUnitEntry* view = lookupAiHandle(vehicleHandle);
    world::IObject* object = view ? view->getWorldObject() : nullptr;
    IAiWorld* world = aiWorld();
    const bool high = object && world && (view->getViewFlags() & AiUnitEntry::FootSoldierFlag) &&
                      world->getHeightAboveGround(*object->getAbsolutePosition()) > HighAboveGround;
    inputs.setInput(HighInput, high ? 1.0f : 0.0f);
    updatePose();
    return !needNewPlan;
}
} // namespace vesk::tyr3::ai
