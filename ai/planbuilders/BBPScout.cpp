/*
 * Builds the plans that turn a bot's view along a stored direction and let him sense there. Both
 * builders first ask decidedBeforeTree, which either settles the build (disabled, or the running
 * plan kept) or clears the old plan so that a new tree can be made. The tree is then a control
 * reset plus the group from makeScouting, wrapped with its direction so that a later build can
 * compare it with the stored one. The soldier's builder inherits the requests and helpers and adds
 * a pose with a random threshold.
 */
#include "ai/planbuilders/BBPScout.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/IBot.h"
#include "ai/AiPlugInInstance.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPAimConditions.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/FireBuilderParts.h"
#include "ai/planbuilders/PlanAssembly.h"
#include "foundation/Random.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace scoutbuilders
{
const PlanBuilderFactory scoutFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPScout", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPScout(planId); });
const PlanBuilderFactory scoutInfantryFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPScoutInfantery", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPScoutInfantery(planId); });

// The control part of the bot's vehicle; null without vehicle or part.
AiPlugInComponent* scoutControl(IBot* bot)
{
    return entryComponent<AiPlugInComponent>(controlledObject(bot), AiPlugInType::ControlInfo);
}
} // namespace scoutbuilders
using namespace scoutbuilders;

BBPScout::BBPScout(i32 planId) : BBPScout(planId, "BBPScout", botCountFromSettings()) {}

BBPScout::BBPScout(i32 planId, i32 botCount) : BBPScout(planId, "BBPScout", botCount) {}

BBPScout::BBPScout(i32 planId, const std::string& name, i32 botCount)
    : PlanBuilderBase(planId, name, botCount), scoutDirection(arrays.make<Vec3>(Vec3()))
{
}

void BBPScout::setScoutDirection(IBot* bot, const Vec3& direction)
{
    const i32 i = indexOf(bot);
    if (i < 0) return;
    // The unit length makes the dot product in decidedBeforeTree the cosine of the angle between
    // two directions. A zero vector gives a product of 0 there, so its plan is never kept.
    scoutDirection[i] = unitVectorOrZero(direction);
    enable(bot);
}

Vec3 BBPScout::getScoutDirection(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? scoutDirection[i] : Vec3();
}

// On false the old plan is already gone, so the caller has to go on and make a new tree. On true
// the caller returns root as it is, even when it is null.
bool BBPScout::decidedBeforeTree(IBot* bot, BAPStatement*& root)
{
    root = nullptr;
    if (!isEnabled(bot))
    {
        root = exitDisabled(bot, DeletePlan);
        return true;
    }
    // For unit vectors a product above 0.95 means an angle below about 18 degrees: a direction
    // turned by 10 degrees (0.985) keeps the plan, one turned by 30 degrees (0.866) replaces it.
    if (auto* running = dynamic_cast<BAPInfoWrapperScout*>(runningPlan(bot)))
        if (running->direction.dot(scoutDirection[indexOf(bot)]) > SameDirection)
        {
            root = running;
            return true;
        }
    dropPlan(bot);
    resetPlanState(bot);
    return false;
}

BAPStatement* BBPScout::wrapDirection(const Vec3& dir, BAPStatement* node) const
{
    if (!node) return nullptr;
    auto* wrapper = makePlanObject<BAPInfoWrapperScout>(dir, node, planId);
    return wrapper;
}

// The look's own stop condition is constantly false, so reaching the direction does not end it;
// the sense action watches the deviation instead. Its condition refers to the same look node that
// is in the list, which is why the look is made first and must live as long as the condition.
BAPFlowCParallel* BBPScout::makeScouting(const Vec3& dir, u64 lookMask) const
{
    auto* scouting = makePlanObject<BAPFlowCParallel>(planId);
    addToList(scouting, makePlanObject<BAPICScout>());
    auto* look = makePlanObject<BAPALookAtPosition>(dir, 0.0f, makePlanObject<BAPConFalse>(), lookMask, planId);
    addToList(scouting, look);
    addToList(scouting, makePlanObject<BAPASense>(makePlanObject<BAPCConLookDeviation>(look, LookDeviation, true),
                                                  makePlanObject<BAPConFalse>(), planId));
    return scouting;
}

BAPStatement* BBPScout::build(IBot* bot)
{
    // This comes before the plan decision because decidedBeforeTree may return early with the kept
    // plan.
    if (isEnabled(bot)) bot->resetInputs(true, false, true);
    BAPStatement* root = nullptr;
    if (decidedBeforeTree(bot, root)) return root;

    AiPlugInComponent* control = scoutControl(bot);
    const Vec3 dir = scoutDirection[indexOf(bot)];
    // One common bit is enough: aim bits 0110 and drive bits 0011 share 0010. The serial then
    // finishes the axis reset before the look starts, so that the two do not work on the same
    // input at once; with separate inputs they may run side by side.
    const bool shareInput = (partAimMask(control) & partDriveMask(control)) != 0;
    // The cast gives both branches of the conditional a common pointer type, as neither list class
    // converts to the other.
    BAPFlowCList* node = shareInput ? static_cast<BAPFlowCList*>(makePlanObject<BAPFlowCSerial>(planId))
                                    : makePlanObject<BAPFlowCParallel>(planId);
    addToList(node, makePlanObject<BAPAResetControls>(true, false, false, planId));
    addToList(node, makeScouting(dir, widenedControlMask(partLookMask(control))));
    return finish(wrapDirection(dir, node));
}

BBPScoutInfantery::BBPScoutInfantery(i32 planId) : BBPScout(planId, "BBPScoutInfantery", botCountFromSettings()) {}

BBPScoutInfantery::BBPScoutInfantery(i32 planId, i32 botCount) : BBPScout(planId, "BBPScoutInfantery", botCount) {}

i32 BBPScoutInfantery::poseThreshold(i32 r)
{
    // The cast cuts off the fraction: u = 0.5 gives 5.5 and so 5, a u near 0 gives 1, and 10 needs
    // a u at the very top of its range.
    return i32(1.0f + 9.0f * RandomGenerator::unitDraw(r));
}

BAPStatement* BBPScoutInfantery::build(IBot* bot)
{
    BAPStatement* root = nullptr;
    if (decidedBeforeTree(bot, root)) return root;

    const Vec3 dir = scoutDirection[indexOf(bot)];
    const u64 lookMask = widenedControlMask(partLookMask(scoutControl(bot)));
    // The draw comes after the plan decision, so a build that keeps its plan takes no number from
    // the shared generator.
    const i32 threshold = poseThreshold(globalRandomGenerator.next());
    auto* serial = makePlanObject<BAPFlowCSerial>(planId);
    addToList(serial, makePlanObject<BAPAResetControls>(true, false, true, planId));
    BAPFlowCParallel* scouting = makeScouting(dir, lookMask);
    // The pose joins the inner parallel, not the serial, so the soldier changes pose while he
    // looks and senses. Both of its conditions are constantly true.
    addToList(scouting, makePlanObject<BAPASoldierPose>(1, 3, threshold, 2, 0.0f, makePlanObject<BAPConTrue>(),
                                                        makePlanObject<BAPConTrue>(), planId));
    addToList(serial, scouting);
    return finish(wrapDirection(dir, serial));
}
} // namespace vesk::tyr3::ai
