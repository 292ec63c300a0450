/*
 * Builds the plans for bots with nothing to do. Soldiers and ground vehicles share one tree, an
 * endless loop that releases the controls, and differ in how their build treats a plan that is
 * already there. The aircraft builder makes a tree of its own from the vehicle's position, speed
 * and drive mask, plus a height stored per bot. In all three a running plan of the builder's own
 * is looked for before a new one is assembled, so repeated builds do not restart the idling.
 */
#include "ai/planbuilders/BBPIdle.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/FireBuilderParts.h"

#include <new>

namespace vesk::tyr3::ai
{
// Named, not anonymous: the library is built in unity batches.
namespace idlebuilders
{
constexpr f32 ParkedSpeed = 0.1f;

const PlanBuilderFactory idleInfanteryFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPIdleInfantery",
    [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPIdleInfantery(planId); });
const PlanBuilderFactory idle2dFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPIdle2d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPIdle2d(planId); });
const PlanBuilderFactory idle3dFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPIdle3d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPIdle3d(planId); });

// While True (ResetControls all groups): the controls stay released until the plan is replaced.
BAPStatement* releaseForever(i32 planId)
{
    // The loop's storage is taken before its condition and body exist, so a failure here leaves
    // nothing to clean up. The constructor then runs in that storage.
    auto* loop = static_cast<BAPFlowCWhile*>(BAPFlowCWhile::operator new(sizeof(BAPFlowCWhile)));
    if (!checkAiAllocation(loop)) return nullptr;
    auto* release = new BAPAResetControls(true, true, true, planId);
    checkAiAllocation(release);
    auto* always = new BAPConTrue;
    checkAiAllocation(always);
    return new (loop) BAPFlowCWhile(always, release, planId);
}
} // namespace idlebuilders
using namespace idlebuilders;

BBPIdleInfantery::BBPIdleInfantery(i32 planId) : BBPIdleBase(planId, "BBPIdleInfantery") {}

BAPStatement* BBPIdleInfantery::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    // Done ahead of the check for a running plan, so the soldier's plan state is reset even when
    // the plan is kept; the other two builders reset it just for a new plan.
    resetPlanState(bot);
    if (BAPStatement* running = runningPlan(bot)) return running;
    dropPlan(bot);
    return finish(releaseForever(planId));
}

BBPIdle2d::BBPIdle2d(i32 planId) : BBPIdleBase(planId, "BBPIdle2d") {}

BAPStatement* BBPIdle2d::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    if (BAPStatement* running = runningPlan(bot)) return running;
    // Another builder's running plan is left to the bot's decision step.
    if (!bot->isPlanRunning()) dropPlan(bot);
    // Reached when this builder has no running plan of its own, whether or not the plan of another
    // builder was left in place above.
    resetPlanState(bot);
    return finish(releaseForever(planId));
}

BBPIdle3d::BBPIdle3d(i32 planId) : BBPIdle3d(planId, botCountFromSettings()) {}

// The height array gets one entry per bot, each starting at the default, so build works for a bot
// that was never given a height.
BBPIdle3d::BBPIdle3d(i32 planId, i32 botCount)
    : BBPIdleBase(planId, "BBPIdle3d", botCount), idleHeight(arrays.make<f32>(DefaultIdleHeight))
{
}

void BBPIdle3d::setIdleHeight(f32 height, IBot* bot)
{
    const i32 i = indexOf(bot);
    // A bot without an entry is ignored altogether: no height is stored and the builder is not
    // enabled for it.
    if (i < 0) return;
    idleHeight[i] = height;
    enable(bot);
}

f32 BBPIdle3d::getIdleHeight(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? idleHeight[i] : DefaultIdleHeight;
}

BAPStatement* BBPIdle3d::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    // Only the idle wrapper of this builder is kept.
    if (BAPStatement* running = runningPlan(bot))
        if (auto* wrapper = dynamic_cast<BAPInfoWrapper*>(running); wrapper && wrapper->getInfoKind() == 3)
            return running;
    // From here on a failed build leaves the bot without a plan, because the old one goes before
    // the vehicle is examined.
    dropPlan(bot);
    resetPlanState(bot);

    AiUnitEntry* vehicle = lookupAiHandle(bot->getVehicleHandle());
    auto* mobile = mobileOf(vehicle);
    auto* control = entryComponent<AiPlugInComponent>(vehicle, AiPlugInType::ControlInfo);
    if (!mobile || !control) return nullptr;
    const u64 driveMask = widenedControlMask(partDriveMask(control));
    const f32 speed = mobile->getMaxSpeed();
    // Taken once per plan: the circling stays tied to this spot while the plan is kept, even
    // though the aircraft moves on.
    const Vec3 position = vehicle->getPosition();

    auto* release = new BAPAResetControls(false, true, true, planId);
    checkAiAllocation(release);
    auto* serial = new BAPFlowCSerial(planId);
    if (!checkAiAllocation(serial))
    {
        deleteStatement(release);
        return nullptr;
    }
    serial->addStatement(release);
    // An aircraft without the air type standing at speed 0.05 just gets its controls released; at
    // speed 5 it also gets the move. With the air type it gets the move even at speed 0.
    if (mobile->getSpeed() > ParkedSpeed || vehicle->hasInformationType(ITAir))
    {
        // The move's place first: without it its condition is not made.
        if (void* place = BAPAMoveTo3d::operator new(sizeof(BAPAMoveTo3d)); checkAiAllocation(place))
        {
            auto* never = new BAPConFalse;
            checkAiAllocation(never);
            // The height is read at this moment, so a running plan that build keeps goes on with
            // the height it was assembled with.
            serial->addStatement(new (place) BAPAMoveTo3d(bot, position, position, speed, speed, never,
                                                          driveMask, getIdleHeight(bot), planId));
        }
    }
    auto* root = new BAPInfoWrapperIdle(position, serial, planId);
    // The wrapper is what the next build recognises the plan by, so without it the tree is deleted
    // and no plan is returned.
    if (!checkAiAllocation(root))
    {
        deleteStatement(serial);
        return nullptr;
    }
    return finish(root);
}
} // namespace vesk::tyr3::ai
