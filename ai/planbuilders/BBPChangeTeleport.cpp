/*
 * Builds the change plan that needs no travel. Both cases first request the change from the bot; a
 * seat change then presses a key, while a teleport notifies the side's strategic AI and just
 * waits.
 */
#include "ai/planbuilders/BBPChangeTeleport.h"

#include "AIBotActionPlan/BAPFlowCWait.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISAI.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPObjectConditions.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory teleportBuilderFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPChangeTeleport", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPChangeTeleport(planId); });

// The strategic AI of the bot's side; null without the AI main object or one for that side.
ISAI* strategicAIOf(IBot* bot)
{
    IAIMain* ai = aiMainInterface();
    return ai ? ai->getStrategicAI(i32(bot->getSide())) : nullptr;
}
} // namespace

BBPChangeTeleport::BBPChangeTeleport(i32 planId) : BBPChange(planId, "BBPChangeTeleport") {}

BAPStatement* BBPChangeTeleport::assembleInPlace(IBot* bot, AiHandle place, i32 key, bool sameVehicle)
{
    bot->requestVehicleChange(place);
    if (sameVehicle) return makeSelectTree(place, key);
    // Without a strategic AI the notice is skipped, yet the wait is still built.
    if (ISAI* sai = strategicAIOf(bot)) sai->addTeleportUnit(indexOf(bot));
    BAPStatement* wait = nullptr;
    // Memory is checked before the wait is constructed in it; on failure wait stays null and the
    // tree holds only the change command.
    if (void* at = BAPFlowCWait::operator new(sizeof(BAPFlowCWait)); checkAiAllocation(at))
    {
        auto* time = new BAPConTime(WaitSeconds, false, false);
        checkAiAllocation(time);
        wait = new (at) BAPFlowCWait(time, planId);
    }
    return makeCommandTree(place, wait);
}
} // namespace vesk::tyr3::ai
