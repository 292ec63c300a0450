// The infantry fire plan: the head (release, weapon change, reload check), the tails that
// close in, move or stand, and the shot cycle that aims, fires, counts and pauses.
#include "ai/planbuilders/BBPFireInfantery.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPConShared.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiWeapon.h"
#include "ai/BAPConConstant.h"
#include "ai/WeaponTemplate.h"
#include "ai/plan/BAPAimActions.h"
#include "ai/plan/BAPAimConditions.h"
#include "ai/plan/BAPGeometricConditions.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/plan/BAPWeaponCommands.h"
#include "ai/planbuilders/BAPVariables.h"
#include "ai/planbuilders/FireBuilderParts.h"
#include "ai/planbuilders/FirePlanParts.h"

#include <algorithm>
#include <utility>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 FpLookTolerance = 1.5707964f * 0.0555556f; // 5 degrees
// 30 degrees in radians, about 0.52. The closing-in tail uses it to judge whether the look action
// has brought the bot round far enough.
constexpr f32 FpTurnDeviation = 30.0f * 0.017453292f;
constexpr f32 FpFrustumRetry = 3.0f;

// Gives a further place in the plan tree its own node for a condition that is already used
// elsewhere, since each node is handed to one owner. A null from a failed fpMake stays null.
BAPConShared* fpCopy(BAPConShared* shared)
{
    return shared ? shared->clone() : nullptr;
}
} // namespace

// For a box of 0.6 by 1.8 by 0.5 an armed target gives 1.8, its largest side, and an unarmed one
// 0.25 * 2.9 = 0.725. An unarmed box of 0.3 on each side would give 0.225 and is raised to 0.4.
f32 infantryPrecisionRadius(const BoundingBox& box, bool armed)
{
    const Vec3 e = box.max - box.min;
    if (armed) return std::max({1.0f, e.x, e.y, e.z});
    return std::max(0.4f, 0.25f * (e.x + e.y + e.z));
}

// Works from the order stored in fireOrders, so that order has to be in place before the call. It
// builds a serial root of controls reset, weapon change and reload check, then appends one of four
// tails: follow while aiming, follow and then engage, move to a spot and then shoot, or shoot from
// where the bot stands. The shot cycle is built once and handed to whichever tail is chosen.
BAPStatement* BBPFireInfantery::assembleFirePlan(IBot* bot, bool targetIsBot)
{
    const i32 i = indexOf(bot);
    if (i < 0) return nullptr;
    const InfantryFireOrder& order = fireOrders[i];
    // The old plan goes before the parts and the target are looked up, so the null returns further
    // down leave the bot without a plan rather than with an outdated one. Only an unknown bot
    // returns before this point.
    resetPlanState(bot);
    bot->setLastPreciseAimTime(aiClockTime());
    dropPlan(bot);

    AiUnitEntry* own = lookupAiHandle(bot->getVehicleHandle());
    auto* armament = entryComponent<AiArmamentComponentBase>(own, AiPlugInType::Armament);
    AiPlugInComponent* control = entryComponent<AiPlugInComponent>(own, AiPlugInType::ControlInfo);
    if (!own || !armament || !entryComponent<AiPlugInComponent>(own, AiPlugInType::Physical) || !control)
        return nullptr;
    // Not among the required parts: a bot without it skips the three moving tails and can still
    // shoot from where it stands.
    AiPlugInComponent* mobile = entryComponent<AiPlugInComponent>(own, AiPlugInType::Mobile);
    AiUnitEntry* target = lookupAiHandle(order.targetHandle);
    AiPlugInComponent* targetPhysical = entryComponent<AiPlugInComponent>(target, AiPlugInType::Physical);
    if (!target || !targetPhysical) return nullptr;

    const bool hasSlot = order.weaponSlot != -1;
    AiWeapon* weapon = hasSlot ? armament->getWeapon(order.weaponSlot) : nullptr;
    WeaponTemplate* wt = weapon ? weapon->getWeaponTemplate() : nullptr;
    // A slot without a weapon, or a pursuit without one, has nothing to aim or range with.
    if ((hasSlot || order.followTarget) && !wt) return nullptr;
    if (hasSlot) armament->setSelectedWeaponSlot(order.weaponSlot, i32(bot->getSide()));

    PlanNodeList& nodes = *bot->getPlanNodes();
    auto* varWeapon = makeOwnedVariable<BAPVariableWeapon>(nodes, weapon);
    auto* varTarget = makeOwnedVariable<BAPVariableObject>(nodes, order.targetHandle);

    const i32 id = planId;
    auto* root = fpMake<BAPFlowCSerial>(id);
    if (!root) return nullptr;
    root->addStatement(fpMake<BAPAResetControls>(true, false, true, id));
    if (hasSlot)
    {
        // The change step is added only when the template's activate input is a valid plan input;
        // otherwise the slot selection above stands alone.
        if (isPlanInputId(wt->weaponActivate))
            root->addStatement(fpMake<BAPAChangeWeapon>(bot, order.weaponSlot, id));
        root->addStatement(fpMake<BAPFlowCIf>(fpMagazineEmpty(nodes, varWeapon), fpReloadPress(id), nullptr, id, false));
    }

    const f32 speed = partMaxSpeed(mobile);
    const u64 driveMask = widenedControlMask(partDriveMask(control));
    const u64 aimMask = widenedControlMask(partAimMask(control));
    // The range is narrowed by a tenth at both ends, so the bot does not settle right at the
    // limit. A weapon with a range of 5 to 50 gives rangeIn 45 and rangeOut 5.5. Both are 0
    // without a weapon, which the following tails never see.
    const f32 rangeIn = wt ? 0.9f * wt->maxRange : 0.0f;
    const f32 rangeOut = wt ? 1.1f * wt->minRange : 0.0f;
    // A shotCount of -1 counts as firing, because only 0 marks an order that just moves. In that
    // case shots stays null.
    const bool fires = hasSlot && order.shotCount != 0;
    BAPStatement* shots =
        fires ? buildShotCycle(bot, order, varWeapon, varTarget, weapon, control, target, targetPhysical) : nullptr;

    // Builds the test that switches a following bot between closing in and engaging. The aim
    // limits matter only if the order fires. The result is wrapped as shared because the tails put
    // the same test into several nodes through fpCopy.
    const auto inRangeTest = [&](bool lineOfFire) {
        auto* all = fpMake<BAPConAnd>();
        if (all)
        {
            all->addCondition(fpMake<BAPConObjectDistance>(order.targetHandle, rangeIn, true, false));
            if (fires) all->addCondition(fpMake<BAPCConWithinAimLimits>(order.targetHandle));
            if (lineOfFire) all->addCondition(fpMake<BAPConObjectLineOfFire>(order.targetHandle, targetIsBot));
        }
        return fpMake<BAPConShared>(all);
    };

    if (mobile && order.followTarget && order.moveWhileAiming)
    {
        // Line of fire is required here whatever needLineOfFire says. Two branches run side by
        // side on the same test: the first drives toward the target until it is in range and then
        // releases the controls, the second looks at the target until then and afterwards runs the
        // shots.
        BAPConShared* inRange = inRangeTest(true);
        auto* both = fpMake<BAPFlowCParallel>(id);
        addToList(both, fpMake<BAPFlowCIf>(inRange, fpMake<BAPAResetControls>(true, false, false, id),
                                   fpMake<BAPAMoveToObjectFinding>(bot, order.targetHandle, rangeIn, speed, 0.5f * speed,
                                                                 fpCopy(inRange), driveMask, id, false,
                                                                 conditionNot(fpCopy(inRange)), rangeOut),
                                   id, true));
        addToList(both, fpMake<BAPFlowCIf>(conditionNot(fpCopy(inRange)),
                                   fpMake<BAPALookAtObject>(bot, order.targetHandle, FpLookTolerance, fpMake<BAPConFalse>(),
                                                          aimMask, id),
                                   shots, id, true));
        root->addStatement(both);
    }
    else if (mobile && order.followTarget)
    {
        // Here the bot either approaches or engages, never both, and line of fire counts only if
        // the order asks for it.
        BAPConShared* inRange = inRangeTest(order.needLineOfFire);
        auto* approach = fpMake<BAPFlowCParallel>(id);
        // Uses the approach to reload: the input is pressed while the magazine is empty and
        // released otherwise. A weapon that reloads by itself needs no such branch.
        if (!weapon->getAutoReload())
            addToList(approach, fpMake<BAPFlowCIf>(fpMagazineEmpty(nodes, varWeapon), fpReloadPress(id),
                                           fpMake<BAPAResetControls>(FpReloadInput, id), id, true));
        auto* closeIn = fpMake<BAPFlowCSerial>(id);
        // Handed to the move where the tail above passes its in-range copy. Both parts must hold,
        // the time condition and the target being outside the view frustum, so losing sight of the
        // target is not enough by itself. The look step follows the move in the serial.
        auto* lookNotInFrustum = fpMake<BAPConAnd>();
        if (lookNotInFrustum)
        {
            lookNotInFrustum->addCondition(fpMake<BAPConTime>(FpFrustumRetry, true, true));
            lookNotInFrustum->addCondition(conditionNot(fpMake<BAPConObjectInsideFrustum>(order.targetHandle, 0u)));
        }
        addToList(closeIn, fpMake<BAPAMoveToObjectFinding>(bot, order.targetHandle, rangeIn, speed, 0.5f * speed,
                                                   lookNotInFrustum, driveMask, id, false, conditionNot(fpCopy(inRange)),
                                                   rangeOut));
        // Created before the branch that holds it, because the deviation condition reads this very
        // action. The same node is then both measured and run.
        auto* look = fpMake<BAPALookAtObject>(bot, order.targetHandle, 0.0f, fpMake<BAPConFalse>(), aimMask, id);
        BAPCondition* turned = look ? fpMake<BAPCConLookDeviation>(look, FpTurnDeviation, false) : nullptr;
        addToList(closeIn, fpMake<BAPFlowCIf>(conditionNot(turned), look, nullptr, id, true));
        addToList(approach, closeIn);
        auto* engage = fpMake<BAPFlowCParallel>(id);
        addToList(engage, fpMake<BAPAResetControls>(true, false, false, id));
        addToList(engage, shots);
        root->addStatement(fpMake<BAPFlowCIf>(conditionNot(inRange), approach, engage, id, true));
    }
    else if (mobile && order.hasMovePosition)
    {
        // Only x and z are compared, so a height difference does not keep the bot from arriving.
        // The move aims for half the arrival radius, for example 1 m for a radius of 2 m, which
        // leaves it well inside the distance that counts as arrived.
        const Vec2 spot(order.movePosition.x, order.movePosition.z);
        root->addStatement(fpMake<BAPAMoveToFinding>(bot, order.movePosition, speed, 0.5f * speed,
                                                   fpMake<BAPConPosition>(spot, 0.5f * order.arrivalRadius),
                                                   u64(partDriveMask(control)), id, false, 0.0f));
        // Comes after the move in the serial, so shooting starts once the move has ended. It is
        // null for an order that only moves.
        root->addStatement(shots);
    }
    else if (shots)
        root->addStatement(shots);
    else
    {
        // Neither movement nor shots remain, for instance when a move-only order meets a bot
        // without a mobile part. The root would hold just the preparatory steps, so it is
        // discarded.
        root->setParent(this);
        deleteStatement(root);
        return nullptr;
    }

    auto* wrapper = fpMake<BAPInfoWrapperTarget>(order.targetHandle, getRootFlag(bot) != 0,
                                               weapon ? weapon->getWeaponKind() : -1, -1, root, id);
    // The wrapper takes over root; if it could not be made, root still belongs to this method and
    // has to be deleted here.
    if (!wrapper)
    {
        deleteStatement(root);
        return nullptr;
    }
    return finish(wrapper);
}

// Nests two decisions beside the optional pose: the outer gate asks whether the order still has
// shots and a living target, the inner one whether the weapon must pause. Only when the gate is
// open and no pause applies does the serial of noting ammunition, aiming, firing and counting run.
BAPStatement* BBPFireInfantery::buildShotCycle(IBot* bot, const InfantryFireOrder& order,
                                               BAPVariableWeapon* varWeapon, BAPVariableObject* varTarget,
                                               AiWeapon* weapon, AiPlugInComponent* control, AiUnitEntry* target,
                                               AiPlugInComponent* targetPhysical)
{
    const i32 id = planId;
    PlanNodeList& nodes = *bot->getPlanNodes();
    const WeaponTemplate& wt = *weapon->getWeaponTemplate();
    const u64 aimMask = widenedControlMask(partAimMask(control));
    const u64 lookMask = widenedControlMask(partLookMask(control));
    // Without a valid fire input the cycle still aims, but no trigger and no release of that input
    // are built.
    const bool firable = isPlanInputId(wt.weaponFire);
    const u64 fireMask = planInputMask(wt.weaponFire);
    auto* physical = dynamic_cast<AiPhysicalSideComponent*>(targetPhysical);
    const f32 radius = infantryPrecisionRadius(physical ? physical->getBoundingBox() : BoundingBox{},
                                               entryComponent<AiPlugInComponent>(target, AiPlugInType::Armament) != nullptr);
    const bool autoReload = weapon->getAutoReload();

    auto* top = fpMake<BAPFlowCParallel>(id, false);
    if (!top) return nullptr;
    if (order.poseFound)
        top->addStatement(fpMake<BAPASoldierPose>(order.pose, fpMake<BAPConTrue>(), fpMake<BAPConFalse>(), id));

    // Shared by the gate, which compares it with the limit, and by the report step, which raises
    // it. With shotCount 1 the gate sees 0 < 1 and opens; after one counted shot it sees 1 < 1 and
    // closes. A negative shotCount leaves target health as the only test.
    auto* counter = makeOwnedVariable<BAPVariableInt>(nodes, 0);
    BAPCondition* gate = conditionNot(fpMake<BAPConObjectHealth>(order.targetHandle, 0.0f));
    if (order.shotCount >= 0)
    {
        auto* limit = makeOwnedVariable<BAPVariableInt>(nodes, order.shotCount);
        auto* counted = fpMake<BAPConAnd>();
        if (counted)
        {
            counted->addCondition(fpMake<BAPConVariableLess>(nullptr, counter, nullptr, limit));
            counted->addCondition(gate);
        }
        else
            delete gate;
        gate = counted;
    }

    auto* pause = fpMake<BAPConOr>();
    BAPConShared* empty = nullptr;
    if (!autoReload)
    {
        empty = fpMake<BAPConShared>(fpMagazineEmpty(nodes, varWeapon));
        if (pause) pause->addCondition(empty);
    }
    if (weapon->usesHeat() && pause) pause->addCondition(conditionNot(fpMake<BAPConWeaponHeat>(varWeapon, 0.8f, 0.5f)));

    // While pausing, the bot presses reload if the magazine is empty, lets go of the fire input
    // and keeps looking at the target, using the look controls instead of the aim controls.
    auto* pauseBranch = fpMake<BAPFlowCParallel>(id);
    if (!autoReload) addToList(pauseBranch, fpMake<BAPFlowCIf>(fpCopy(empty), fpReloadPress(id), nullptr, id, true));
    if (firable) addToList(pauseBranch, fpMake<BAPAResetControls>(i32(wt.weaponFire), id));
    addToList(pauseBranch, fpMake<BAPALookAtObject>(bot, order.targetHandle, 0.0f, fpMake<BAPConFalse>(), lookMask, id));

    // Filled by the first step of the serial, before aiming begins, and compared by the trigger's
    // end condition below. The wrapper must therefore stay ahead of aimAndFire.
    auto* ammoBefore = makeOwnedVariable<BAPVariableInt>(nodes, 0);
    auto* shots = fpMake<BAPFlowCSerial>(id);
    addToList(shots, fpMake<BAPWeaponWrapper>(0, ammoBefore, varWeapon, false));
    auto* aimAndFire = fpMake<BAPFlowCParallel>(id, false);
    // Releases the reload input that the pause branch may have pressed.
    if (!autoReload) addToList(aimAndFire, fpMake<BAPFinishedWrapper>(fpMake<BAPAResetControls>(FpReloadInput, id), false));
    BAPAAimAt* aim = nullptr;
    if (order.hasAimPosition)
        aim = fpMake<BAPAAimAtPosition>(bot, makeOwnedVariable<BAPVariableVec3>(nodes, order.aimPosition), Vec3(0.0f, 0.0f, 0.0f),
                                      fpMake<BAPConFalse>(), aimMask, id);
    else
        aim = fpMake<BAPAAimAtObject>(bot, order.targetHandle, Vec3(0.0f, 0.0f, 0.0f), fpMake<BAPConFalse>(), aimMask, id, false);
    addToList(aimAndFire, aim);
    if (firable)
    {
        // Ties firing to the aim action built above, within the radius derived from the target's
        // box. It names the target's handle even when the aim goes to a fixed position.
        BAPCondition* precise = aim ? fpMake<BAPCConPrecision>(order.targetHandle, aim, radius, !wt.burst) : nullptr;
        // The trigger is done once the magazine differs from ammoBefore. The second test covers a
        // magazine that is already empty, which could show no further drop.
        auto* shotGone = fpMake<BAPConOr>();
        if (shotGone)
        {
            shotGone->addCondition(fpMake<BAPConWeaponMagAmmo>(varWeapon, ammoBefore, true));
            shotGone->addCondition(fpMagazineEmpty(nodes, varWeapon));
        }
        if (wt.burst)
            addToList(aimAndFire, fpMake<BAPATriggerContinously>(i32(wt.weaponFire), precise, nullptr, shotGone, fireMask, id));
        else
            addToList(aimAndFire, fpMake<BAPATrigger>(i32(wt.weaponFire), precise, shotGone, fireMask, id));
    }
    addToList(shots, aimAndFire);

    auto* afterShot = fpMake<BAPFlowCParallel>(id, false);
    auto* report = fpMake<BAPFlowCParallel>(id);
    BAPCondition* ammoLeft = conditionNot(fpMagazineEmpty(nodes, varWeapon));
    addToList(report, fpMake<BAPANotifyBot>(0, makeOwnedVariableInt(nodes, 1, nullptr), varTarget));
    // Counting is needed only for a limited order, since nothing reads the counter otherwise.
    if (order.shotCount >= 0)
        addToList(report, fpMake<BAPAEvaluate>(fpMake<BAPVariableAdd>(counter, counter, makeOwnedVariableInt(nodes, 1, nullptr))));
    addToList(afterShot, fpMake<BAPFlowCIf>(ammoLeft, report, nullptr, id, true));
    addToList(afterShot, fpMake<BAPAResetControls>(false, true, true, id));
    addToList(shots, afterShot);

    // The gate encloses the pause, so once the shots are used up or the target is destroyed,
    // neither the reload branch nor the firing branch is chosen.
    top->addStatement(
        fpMake<BAPFlowCIf>(gate, fpMake<BAPFlowCIf>(pause, pauseBranch, shots, id, true), nullptr, id, true));
    return top;
}
} // namespace vesk::tyr3::ai
