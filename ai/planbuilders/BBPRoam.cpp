/*
 * Turns a stored roam request into a movement plan for the bot's vehicle. A setter writes the
 * request into an array entry of the bot and enables him; a later build reads that entry, gets
 * speed and drive mask through readVehicle and hands the root node to finish. The ground builder
 * gives up its old plan at each enabled build, while the flying one first looks whether the
 * running plan already serves the same target. Both are created by name through factories
 * registered during static initialisation.
 */
#include "ai/planbuilders/BBPRoam.h"

#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/IBot.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPGeometricConditions.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/FireBuilderParts.h"
#include "ai/planbuilders/PlanAssembly.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace roambuilders
{
constexpr f32 ArrivalRadiusPerRadius = 4.0f;

// The nothrow new makes the factory return null when there is no memory for the builder.
const PlanBuilderFactory roam2dFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPRoam2d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPRoam2d(planId); });
const PlanBuilderFactory roam3dFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPRoam3d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPRoam3d(planId); });
} // namespace roambuilders
using namespace roambuilders;

BBPRoamBase::BBPRoamBase(i32 planId, const std::string& name, i32 botCount)
    : PlanBuilderBase(planId, name, botCount), roamPosition(arrays.make<Vec3>(Vec3()))
{
}

// All parts are fetched before out is written, so after a false return the caller's RoamVehicle
// still holds its defaults. The physical pointer is borrowed from the vehicle's entry and is used
// only during the build.
bool BBPRoamBase::readVehicle(IBot* bot, RoamVehicle& out)
{
    AiUnitEntry* vehicle = controlledObject(bot);
    AiMobileComponentBase* mobile = mobileOf(vehicle);
    auto* physical = entryComponent<AiPhysicalComponentBase>(vehicle, AiPlugInType::Physical);
    AiPlugInComponent* control = entryComponent<AiPlugInComponent>(vehicle, AiPlugInType::ControlInfo);
    if (!mobile || !physical || !control) return false;
    out.physical = physical;
    out.speed = mobile->getMaxSpeed();
    out.driveMask = widenedControlMask(partDriveMask(control));
    return true;
}

BBPRoam2d::BBPRoam2d(i32 planId) : BBPRoam2d(planId, botCountFromSettings()) {}

BBPRoam2d::BBPRoam2d(i32 planId, i32 botCount) : BBPRoamBase(planId, "BBPRoam2d", botCount) {}

void BBPRoam2d::setRoamPosition(IBot* bot, const Vec3& position)
{
    // The bot is enabled only past this index check; build relies on that when it indexes
    // roamPosition without a check of its own.
    const i32 i = indexOf(bot);
    if (i < 0) return;
    enable(bot);
    roamPosition[i] = position;
}

BAPStatement* BBPRoam2d::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, KeepPlan);
    // A roam plan is never reused: each build replaces the bot's plan.
    dropPlan(bot);
    resetPlanState(bot);
    RoamVehicle vehicle;
    if (!readVehicle(bot, vehicle)) return nullptr;
    const Vec3 at = roamPosition[indexOf(bot)];
    // A vehicle with a bounding radius of 3 has arrived within 12 of the position.
    const f32 radius = vehicle.physical->getBoundingRadius() * ArrivalRadiusPerRadius;
    return finish(makePlanObject<BAPAMoveToFinding>(bot, at, vehicle.speed, vehicle.speed,
                                                    makePlanObject<BAPConPosition>(at, radius), vehicle.driveMask,
                                                    planId, false, 0.0f));
}

BBPRoam3d::BBPRoam3d(i32 planId) : BBPRoam3d(planId, botCountFromSettings()) {}

BBPRoam3d::BBPRoam3d(i32 planId, i32 botCount)
    : BBPRoamBase(planId, "BBPRoam3d", botCount), roamTarget(arrays.make<AiHandle>(NoAiHandle))
{
}

void BBPRoam3d::setRoamTarget(AiHandle target, IBot* bot)
{
    const i32 i = indexOf(bot);
    if (i < 0) return;
    roamTarget[i] = target;
    enable(bot);
}

BAPStatement* BBPRoam3d::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    const AiHandle target = roamTarget[indexOf(bot)];
    // A matching plan is returned before resetPlanState and before the target is looked up, so its
    // state stays untouched. The cast gives null when nothing runs or the root is no roam wrapper,
    // and a new tree is then made.
    if (auto* running = dynamic_cast<BAPInfoWrapperRoam*>(runningPlan(bot)))
        if (running->value == target) return running;
    // The bot replaces its plan when another root comes back.
    resetPlanState(bot);

    AiUnitEntry* object = lookupAiHandle(target);
    auto* targetPhysical = entryComponent<AiPhysicalComponentBase>(object, AiPlugInType::Physical);
    RoamVehicle vehicle;
    // Both tests must pass before the radii below are read through these pointers.
    if (!targetPhysical || !readVehicle(bot, vehicle)) return nullptr;
    const f32 s = vehicle.physical->getBoundingRadius() + (mobileOf(object) ? 1.0f : 0.0f);
    const f32 d = s != 0.0f ? 2.0f * targetPhysical->getBoundingRadius() : 0.0f;
    auto* move = makePlanObject<BAPAMoveTo3dObject>(target, d, vehicle.speed, 0.5f * vehicle.speed, FlightHeight,
                                                    makePlanObject<BAPConObjectVisible>(target), vehicle.driveMask,
                                                    planId);
    // Without this exit the wrapper would be made around a null child.
    if (!move) return nullptr;
    auto* root = makePlanObject<BAPInfoWrapperRoam>(target, move, planId);
    return finish(root);
}
} // namespace vesk::tyr3::ai
