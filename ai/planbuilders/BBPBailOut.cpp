/*
 * Builds the plan with which a bot presses the use input and then refreshes its vehicle. build()
 * hands back its own running plan, drops a foreign one, clears state and inputs and lets
 * assemble() make the tree. The serial list owns both steps once they are added.
 */
#include "ai/planbuilders/BBPBailOut.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIInterfaces/IBot.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "input/InputVocabulary.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory bailOutFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPBailOut", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPBailOut(planId); });
} // namespace

BBPBailOut::BBPBailOut(i32 planId) : PlanBuilderBase(planId, "BBPBailOut") {}

BAPStatement* BBPBailOut::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, KeepPlan);
    // Only a running plan is compared: its own is handed back, another one is dropped.
    if (bot->isPlanRunning())
    {
        if (BAPStatement* running = runningPlan(bot)) return running;
        dropPlan(bot);
    }
    // Reached only for a new plan: a running one is handed back above with its state and inputs
    // untouched.
    resetPlanState(bot);
    resetInputs(bot);
    return finish(assemble());
}

BAPStatement* BBPBailOut::assemble() const
{
    // The trigger's place first: without it its conditions are not made.
    BAPStatement* trigger = nullptr;
    if (void* place = BAPATrigger::operator new(sizeof(BAPATrigger)); checkAiAllocation(place))
    {
        auto* stop = new BAPConFalse;
        checkAiAllocation(stop);
        auto* start = new BAPConTrue;
        checkAiAllocation(start);
        trigger = new (place) BAPATrigger(io::c_PIUse, start, stop, planInputMask(io::c_PIUse), planId);
    }
    auto* update = new BAPAUpdateVehicle(planId);
    checkAiAllocation(update);
    auto* serial = new BAPFlowCSerial(planId);
    if (!checkAiAllocation(serial))
    {
        // Neither step has an owner before the list takes it, so both must be deleted here.
        deleteStatement(trigger);
        deleteStatement(update);
        return nullptr;
    }
    // The list runs in this order, so the vehicle is updated after the press, not before it.
    serial->addStatement(trigger);
    serial->addStatement(update);
    return serial;
}
} // namespace vesk::tyr3::ai
