/*
 * Builds the plan with which a medic heals a patient, who may be the medic's own controlled
 * object. setPatient stores the patient and the wanted weapon slot per bot and enables the
 * builder; build then checks both objects, selects a weapon that suits the distance, and collects
 * the results in a Healing record. assemble turns that record into a serial: activate the weapon,
 * approach and release the controls if the patient is someone else, then fire in a loop while the
 * patient needs it. The target wrapper at the root carries the patient's handle, by which a later
 * build recognises the plan.
 */
#include "ai/planbuilders/BBPMedicAssist.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/IBot.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/WeaponTemplate.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/BAPVariables.h"
#include "ai/planbuilders/BBPFireBase.h"
#include "ai/planbuilders/FireBuilderParts.h"
#include "ai/planbuilders/PlanAssembly.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace medicassist
{
// 5 degrees.
constexpr f32 LookTolerance = 5.0f * 0.017453292f;

const PlanBuilderFactory medicAssistFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPMedicAssist", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPMedicAssist(planId); });
} // namespace medicassist
using namespace medicassist;

BBPMedicAssist::BBPMedicAssist(i32 planId) : BBPMedicAssist(planId, botCountFromSettings()) {}

BBPMedicAssist::BBPMedicAssist(i32 planId, i32 botCount)
    : PlanBuilderBase(planId, "BBPMedicAssist", botCount), patient(arrays.make<AiHandle>(NoAiHandle)),
      weaponSlot(arrays.make<i32>(-1))
{
}

void BBPMedicAssist::setPatient(IBot* bot, AiHandle handle, i32 slot)
{
    const i32 i = indexOf(bot);
    // For a bot without an entry nothing is stored and the builder is not enabled.
    if (i < 0) return;
    enable(bot);
    patient[i] = handle;
    weaponSlot[i] = slot;
}

BAPStatement* BBPMedicAssist::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    // The index is used unchecked below, so it relies on isEnabled having turned away bots without
    // an entry.
    const i32 i = indexOf(bot);
    // A running plan for the same patient goes on.
    if (auto* running = dynamic_cast<BAPInfoWrapperTarget*>(runningPlan(bot)))
        if (running->targetHandle == patient[i]) return running;
    // The old plan goes before the new patient is checked, so each null return below leaves the
    // bot without a plan. A new weapon slot alone does not get this far while the plan for the
    // same patient runs.
    dropPlan(bot);
    resetPlanState(bot);

    AiUnitEntry* own = controlledObject(bot);
    AiUnitEntry* patientObject = lookupAiHandle(patient[i]);
    AiMobileComponentBase* mobile = mobileOf(own);
    auto* ownUnit = entryComponent<AiUnitComponentBase>(own, AiPlugInType::Unit);
    if (!own || !ownUnit || !mobile || !patientObject) return nullptr;

    auto* patientPhysical = entryComponent<AiPhysicalComponentBase>(patientObject, AiPlugInType::Physical);
    auto* armament = armamentOf(own);
    const f32 distance = (patientObject->getPosition() - own->getPosition()).length();
    // The stored slot is a wish passed to the selection, and the slot that comes back is the one
    // used from here on. Without an armament it is -1, which leads to the exit without a weapon.
    const i32 slot = armament ? selectWeaponSlotInRange(armament->getWeapons(), weaponSlot[i], distance,
                                                        partCombatType(patientPhysical), false, true)
                              : -1;
    AiWeapon* weapon = slot >= 0 ? armament->getWeapon(slot) : nullptr;
    if (!weapon || !weapon->getWeaponTemplate())
    {
        if (AiUnit* unit = own->getUnit()) unit->update();
        return nullptr;
    }

    Healing h;
    h.patient = patient[i];
    h.weapon = weapon;
    h.slot = slot;
    // Decides the shape of the tree: for the medic's own object the approach, the aiming and the
    // distance test are left out.
    h.healsOther = patientObject != own;
    auto* patientUnit = entryComponent<AiUnitComponentBase>(patientObject, AiPlugInType::Unit);
    h.flag = h.healsOther && patientUnit && !patientUnit->getRootPcoFlag();
    // A tenth of the weapon's range is kept in reserve, and the patient's size is added because
    // distance is taken between positions. A range of 10 and a bounding radius of 1 give 0.9 * 10
    // + 1 = 10.
    h.reach = 0.9f * weapon->getWeaponTemplate()->maxRange +
              (patientPhysical ? patientPhysical->getBoundingRadius() : 0.0f);
    h.speed = mobile->getMaxSpeed();
    AiPlugInComponent* control = entryComponent<AiPlugInComponent>(own, AiPlugInType::ControlInfo);
    h.driveMask = widenedControlMask(partDriveMask(control));
    h.lookMask = widenedControlMask(partLookMask(control));

    BAPStatement* root = finish(assemble(bot, h));
    // Inputs are reset just when a new plan was made; a kept plan returns earlier and its inputs
    // are left alone.
    if (root) resetInputs(bot);
    return root;
}

BAPStatement* BBPMedicAssist::makePress(i32 input) const
{
    // A weapon template may name no valid plan input; the caller then gets null instead of a
    // trigger.
    if (!isPlanInputId(input)) return nullptr;
    return makePlanObject<BAPATrigger>(input, makePlanObject<BAPConTrue>(), makePlanObject<BAPConFalse>(),
                                       planInputMask(input), planId);
}

BAPStatement* BBPMedicAssist::makeActivation(i32 activateInput) const
{
    // The second group is left out of this reset, unlike the full release after the approach.
    auto* reset = makePlanObject<BAPAResetControls>(true, false, true, planId);
    // Without an activation input the reset alone is the first step.
    if (!isPlanInputId(activateInput)) return reset;
    auto* both = makePlanObject<BAPFlowCParallel>(planId);
    addToList(both, reset);
    addToList(both, makePress(activateInput));
    return both;
}

BAPStatement* BBPMedicAssist::makeLook(IBot* bot, AiHandle target, u64 lookMask) const
{
    // The finish condition is False, so the look does not end by itself; whatever contains it has
    // to be ended from outside.
    return makePlanObject<BAPALookAtObject>(bot, target, LookTolerance, makePlanObject<BAPConFalse>(), lookMask,
                                            planId);
}

BAPStatement* BBPMedicAssist::assemble(IBot* bot, const Healing& h) const
{
    const WeaponTemplate& wt = *h.weapon->getWeaponTemplate();
    const i32 id = planId;
    auto* serial = makePlanObject<BAPFlowCSerial>(id);
    addToList(serial, makeActivation(wt.weaponActivate));

    BAPStatement* move = nullptr;
    BAPStatement* release = nullptr;
    if (h.healsOther)
    {
        auto* arrived = makePlanObject<BAPConOr>();
        if (arrived)
        {
            // The approach also ends when the patient is gone, since a distance to a missing
            // object could not finish it.
            arrived->addCondition(conditionNot(makePlanObject<BAPConObjectExists>(h.patient)));
            arrived->addCondition(makePlanObject<BAPConObjectDistance>(h.patient, h.reach, false, false));
        }
        // Half the reach is the limit for the patient's movement: with a reach of 10 that is 5.
        // The approach stops at the same reach that the healing loop tests.
        move = makePlanObject<BAPAMoveToObjectFinding>(bot, h.patient, h.reach, h.speed, h.speed, arrived,
                                                       h.driveMask, id, true,
                                                       makePlanObject<BAPConObjectMoved>(h.patient, 0.5f * h.reach),
                                                       0.0f);
        // Clears what the approach left on the controls before aiming starts.
        release = makePlanObject<BAPAResetControls>(true, true, true, id);
    }

    // The loop's records, owned by the bot's plan nodes.
    PlanNodeList& nodes = *bot->getPlanNodes();
    auto* weaponRecord = makeOwnedVariable<BAPVariableWeapon>(nodes, h.weapon);
    auto* roundsRecord = makeOwnedVariable<BAPVariableInt>(nodes, LowRounds);
    // Made once ahead of the branch, because exactly one of the two If nodes below takes it over.
    BAPCondition* enoughRounds = conditionNot(makePlanObject<BAPConWeaponMagAmmo>(weaponRecord, roundsRecord, false));

    BAPStatement* loop = nullptr;
    if (h.healsOther)
    {
        auto* aimAndFire = makePlanObject<BAPFlowCParallel>(id);
        addToList(aimAndFire, makeLook(bot, h.patient, h.lookMask));
        addToList(aimAndFire, makePress(wt.weaponFire));
        // When rounds run low the medic goes on looking at the patient without pressing fire, so
        // the aim is kept until firing can resume.
        auto* shots = makePlanObject<BAPFlowCIf>(enoughRounds, aimAndFire, makeLook(bot, h.patient, h.lookMask), id,
                                                 true);
        auto* treating = makePlanObject<BAPConAnd>();
        if (treating)
        {
            // All three must hold: the patient exists, is still hurt and is within reach. A
            // patient who walks out of reach therefore ends the loop, and a plan built afterwards
            // starts with a new approach.
            treating->addCondition(makePlanObject<BAPConObjectExists>(h.patient));
            treating->addCondition(makePlanObject<BAPConObjectHealth>(h.patient, HurtLimit));
            treating->addCondition(makePlanObject<BAPConObjectDistance>(h.patient, h.reach, false, false));
        }
        // Tested at every call: the aiming branch never finishes an iteration, so a loop that
        // tested only between iterations would go on healing past the limit.
        loop = makePlanObject<BAPFlowCWhile>(treating, shots, false, id);
    }
    else
    {
        // No look and no distance test are needed on the medic's own object, so with too few
        // rounds there is no other branch to run.
        auto* shots = makePlanObject<BAPFlowCIf>(enoughRounds, makePress(wt.weaponFire), nullptr, id, true);
        loop = makePlanObject<BAPFlowCWhile>(makePlanObject<BAPConObjectHealth>(h.patient, HurtLimit), shots, id);
    }
    // The order matters: approach, release, heal. For the medic's own object the first two are
    // null and the loop follows the activation directly.
    addToList(serial, move);
    addToList(serial, release);
    addToList(serial, loop);
    if (!serial) return nullptr;

    // The handle stored here is what build compares with the bot's patient to keep the plan; the
    // slot is the selected one, not the wanted one.
    auto* root = makePlanObject<BAPInfoWrapperTarget>(h.patient, h.flag, h.slot, -1, serial, id);
    return root;
}
} // namespace vesk::tyr3::ai
