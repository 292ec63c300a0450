/*
 * Builds the plan tree by which a bot attacks its target from the air or from a fixed gun; it
 * steers and fires nothing itself, since the nodes do that while the plan runs. A build picks the
 * weapon slot first, because the attack mode and tolerance depend on that weapon, and passes the
 * result on as one setup. The loop adds the movement around a run, and the run adds weapon
 * handling, aiming and the trigger. All of them read the target from the per-bot entries, so a
 * target must be set before a build gives a plan.
 */
#include "ai/planbuilders/BBPFire3d.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IBotManager.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/WeaponTemplate.h"
#include "ai/plan/BAPAimActions.h"
#include "ai/plan/BAPAimConditions.h"
#include "ai/plan/BAPGeometricConditions.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/BAPVariables.h"
#include "ai/planbuilders/FireBuilderParts.h"
#include "ai/planbuilders/FirePlanParts.h"

#include <algorithm>
#include <initializer_list>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// Initialising this constant is what registers the builder under its name; the constant itself is
// not read here. The factory answers null when memory runs out, because it uses the nothrow form
// of new.
const PlanBuilderFactory aircraftFireFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPFire3d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPFire3d(planId); });

// The loop flies back toward the map's centre, at this height, when the aircraft comes
// within EdgeMargin of the map's edge, until it is InsideMargin inside. On a map narrower than
// FullMarginMap both margins shrink in proportion: fixed, they would leave a small map no room to
// attack in (a 512 m map only its middle 212 m, a 300 m map none).
constexpr f32 EdgeMargin = 150.0f;
// Must stay larger than EdgeMargin. The gap keeps an aircraft that has just turned back from
// leaving and re-entering the attack branch at the same line.
constexpr f32 InsideMargin = 200.0f;
// Serves twice in the loop: as the y of the centre point and as the height handed to the move back
// to it.
constexpr f32 CentreHeight = 200.0f;
constexpr f32 FullMarginMap = 1500.0f;

// Takes ownership of the conditions. When the conjunction cannot be allocated the children are
// deleted here, because no tree exists that would free them, and the caller gets null.
BAPConAnd* allOf(std::initializer_list<BAPCondition*> children)
{
    auto* all = fpMake<BAPConAnd>();
    for (BAPCondition* c : children)
        if (all) all->addCondition(c);
        else delete c;
    return all;
}

// The parts of the bot's object a run needs and the setup's weapon; false when one is missing.
struct RunParts
{
    // Borrowed pointers, looked up afresh by the loop and by the run and used only while the tree
    // is being built.
    AiUnitEntry* own = nullptr;
    AiArmamentComponentBase* armament = nullptr;
    AiPlugInComponent* control = nullptr;
    AiWeapon* weapon = nullptr;
    const WeaponTemplate* weaponTemplate = nullptr;
};

bool runPartsOf(IBot* bot, const AircraftAttackSetup& setup, RunParts& p)
{
    p.own = lookupAiHandle(bot->getVehicleHandle());
    p.armament = entryComponent<AiArmamentComponentBase>(p.own, AiPlugInType::Armament);
    p.control = entryComponent<AiPlugInComponent>(p.own, AiPlugInType::ControlInfo);
    p.weapon = p.armament ? p.armament->getWeapon(setup.weaponSlot) : nullptr;
    p.weaponTemplate = p.weapon ? p.weapon->getWeaponTemplate() : nullptr;
    // A template implies a weapon and an armament, so these two pointers stand for the whole
    // chain. The fields found so far stay filled in even when the answer is false.
    return p.control && p.weaponTemplate;
}
} // namespace

// Leaves the slot and the approach radius at their defaults for the build to fill in. For a box of
// 10 x 4 x 12, an air target gives 0.8 x 12 = 9.6; a ground target gives the mean 8.67 for a
// direct weapon, while an indirect one is raised to its least value of 10.
AircraftAttackSetup aircraftAttackSetup(bool mobile, bool groundTarget, bool indirectWeapon, const BoundingBox& box)
{
    AircraftAttackSetup s;
    const Vec3 e = box.max - box.min;
    // Tested first, so a gun that cannot move gets the fixed mode whatever the target or the
    // weapon is.
    if (!mobile)
    {
        s.attackMode = AAMFixed;
        s.aimTolerance = 0.5f;
    }
    else if (!groundTarget)
    {
        s.attackMode = AAMNonGround;
        const f32 t = 0.8f * std::max({e.x, e.y, e.z});
        s.aimTolerance = t > 0.5f ? t : 0.5f;
    }
    else
    {
        s.attackMode = indirectWeapon ? AAMGroundIndirect : AAMGroundDirect;
        const f32 least = indirectWeapon ? 10.0f : 5.0f;
        const f32 t = (e.x + e.y + e.z) * 0.33333334f;
        s.aimTolerance = t > least ? t : least;
    }
    return s;
}

BBPFire3d::BBPFire3d(i32 planId) : BBPFire3d(planId, botCountFromSettings()) {}

BBPFire3d::BBPFire3d(i32 planId, i32 botCount) : BBPFireBase(planId, "BBPFire3d", botCount) {}

void BBPFire3d::setTarget(IBot* bot, AiHandle target, i32 slot, u8 flagA, u8 flagB)
{
    if (storeTarget(bot, target, slot)) storeFlags(bot, flagA, flagB);
}

// Keeps the running plan or replaces it as a whole; a plan is never altered in place. Null means
// that a part, a weapon or memory was lacking, and by then the old plan is already gone.
BAPStatement* BBPFire3d::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    const i32 i = indexOf(bot);
    const AiHandle T = targetHandle[i];
    // Done before the reuse test, so the inputs are reset on each build of an enabled bot, also
    // when the old plan is kept.
    bot->resetInputs(false, true, true);
    // The weapon slot is not part of this comparison: a new preferred slot for the same target and
    // flag has no effect while the plan is still running.
    if (auto* wrapper = dynamic_cast<BAPInfoWrapperTarget*>(runningPlan(bot));
        wrapper && wrapper->getInfoKind() == 0 && wrapper->targetHandle == T && wrapper->flag == (rootFlag[i] != 0))
        return wrapper;
    resetPlanState(bot);
    dropPlan(bot);

    AiUnitEntry* own = lookupAiHandle(bot->getVehicleHandle());
    AiUnitEntry* target = lookupAiHandle(T);
    auto* armament = entryComponent<AiArmamentComponentBase>(own, AiPlugInType::Armament);
    auto* ownPhys = entryComponent<AiPhysicalComponentBase>(own, AiPlugInType::Physical);
    auto* tPhys = entryComponent<AiPhysicalComponentBase>(target, AiPlugInType::Physical);
    if (!own || !target || !armament || !ownPhys || !tPhys ||
        !entryComponent<AiPlugInComponent>(own, AiPlugInType::ControlInfo))
        return nullptr;

    // 7 is 1 + 2 + 4, so direct, indirect and healing weapons all qualify. Distance plays no part
    // in the choice.
    const i32 slot = selectWeaponSlotByClass(weaponSlot[i], partCombatType(tPhys), armament->getWeapons(), 7);
    AiWeapon* w = armament->getWeapon(slot);
    const WeaponTemplate* wt = w ? w->getWeaponTemplate() : nullptr;
    if (!wt)
    {
        if (AiUnit* unit = own->getUnit()) unit->update();
        return nullptr;
    }
    // The chosen weapon's indirect flag feeds the mode, so the slot has to be settled before this
    // call.
    AircraftAttackSetup setup = aircraftAttackSetup(mobileOf(own) != nullptr, target->hasInformationType(ITGround),
                                                    wt->indirect, tPhys->getBoundingBox());
    setup.weaponSlot = slot;
    // With radii of 8 for the aircraft and 5 for a moving target this is 26; a target without a
    // mobile part adds nothing and leaves 16.
    setup.approachRadius =
        2.0f * (ownPhys->getBoundingRadius() + (mobileOf(target) ? tPhys->getBoundingRadius() : 0.0f));

    BAPStatement* body = buildAttackLoop(bot, setup);
    // The wrapper records the target and the flag that the reuse test compares on the next build.
    // Until it exists nothing else owns the body, hence the explicit delete when it cannot be
    // made.
    auto* root = fpMake<BAPInfoWrapperTarget>(T, rootFlag[i] != 0, slot, -1, body, planId);
    if (!root)
    {
        deleteStatement(body);
        return nullptr;
    }
    return finish(root);
}

// Speed, weapon range, map size and whether the target is manned are read once here and stay fixed
// in the tree until the plan is rebuilt.
BAPStatement* BBPFire3d::buildAttackLoop(IBot* bot, const AircraftAttackSetup& setup)
{
    const i32 i = indexOf(bot);
    RunParts parts;
    if (i < 0 || !runPartsOf(bot, setup, parts)) return nullptr;
    AiUnitEntry* own = parts.own;
    AiPlugInComponent* control = parts.control;
    AiWeapon* w = parts.weapon;
    // The slot is selected while building, not by a node of the plan, and this happens for a fixed
    // gun too.
    parts.armament->setSelectedWeaponSlot(setup.weaponSlot, i32(bot->getSide()));
    // A fixed gun gets the bare run, with no loop, no map check and no movement.
    if (setup.attackMode == AAMFixed) return buildAttackRun(bot, setup);
    if (setup.attackMode < AAMNonGround || setup.attackMode > AAMGroundIndirect) return nullptr;

    const AiHandle T = targetHandle[i];
    AiUnitEntry* target = lookupAiHandle(T);
    auto* targetUnit = entryComponent<AiUnitComponentBase>(target, AiPlugInType::Unit);
    IBotManager* bots = botManager();
    IBot* targetBot = bots && target && target->getUnit() ? bots->getBotByObject(target->getUnit()) : nullptr;
    const bool manned = targetBot && targetBot->getControlMode() >= 1;
    IAISettings* settings = getAISettings();
    // Without settings the map counts as 0 x 0: the centre falls on the origin at CentreHeight and
    // both margins shrink to 0.
    const f32 X = settings ? settings->getWorldSizeX() : 0.0f;
    const f32 Z = settings ? settings->getWorldSizeZ() : 0.0f;
    const f32 maxR = w->getWeaponTemplate()->maxRange;
    const f32 v = mobileMaxSpeed(mobileOf(own));
    const u64 mask = widenedControlMask(partDriveMask(control));
    const Vec3 centre(0.5f * X, CentreHeight, 0.5f * Z);
    // The shorter side decides. A 750 x 3000 map gives 0.5, hence margins of 75 and 100; from 1500
    // upwards the clamp keeps the full margins.
    const f32 marginScale = std::clamp(std::min(X, Z) / FullMarginMap, 0.0f, 1.0f);
    const i32 id = planId;

    // The condition for staying in the loop, made anew for the tree that takes it. Occupancy
    // counts only for a target unit whose root flag is set, so other targets are attacked empty as
    // well.
    const auto keepOn = [&] {
        auto* k = fpMake<BAPConAnd>();
        if (!k) return k;
        k->addCondition(fpMake<BAPConObjectExists>(T));
        if (targetUnit && targetUnit->getRootPcoFlag()) k->addCondition(fpMake<BAPConObjectOccupied>(T));
        k->addCondition(conditionNot(fpMake<BAPConObjectHealth>(T, 0.0f)));
        // The threshold is 0.5 against air targets and 0.8 against ground targets. When the record
        // cannot be made the heat test is left out and the loop runs without it.
        if (w->usesHeat())
            if (auto* record = makeOwnedVariable<BAPVariableWeapon>(*bot->getPlanNodes(), w))
                k->addCondition(fpMake<BAPConWeaponHeat>(record, setup.attackMode == AAMNonGround ? 0.5f : 0.8f));
        return k;
    };
    // Wraps an attack so that the map check comes first: the branch is chosen with the edge
    // margin, but the flight to the centre ends only at the larger inside margin.
    const auto insideOr = [&](BAPStatement* inside) {
        auto* toCentre = fpMake<BAPAMoveTo3d>(bot, centre, centre, v, v,
                                              fpMake<BAPConInsideMap>(InsideMargin * marginScale), mask,
                                              CentreHeight, id);
        return fpMake<BAPFlowCIf>(fpMake<BAPConInsideMap>(EdgeMargin * marginScale), inside, toCentre, id, true);
    };

    if (setup.attackMode == AAMNonGround)
    {
        // The attack is allowed up to 0.9 of the range, while the approach below ends only at 0.8.
        // With a range of 1000 the aircraft closes to 800 and may then fire until the target is
        // beyond 900, so a small change of distance does not send it back to approaching.
        BAPConAnd* ready = allOf(
            {fpMake<BAPConObjectDistance>(T, 0.9f, maxR, false, false), fpMake<BAPConObjectLineOfFire>(T, manned)});
        BAPConAnd* arrived = allOf(
            {fpMake<BAPConObjectDistance>(T, 0.8f, maxR, false, false), fpMake<BAPConObjectLineOfFire>(T, manned)});
        auto* approach = fpMake<BAPAMoveTo3dObject>(T, setup.approachRadius, v, 0.5f * v, 50.0f, arrived, mask, id);
        auto* attack = fpMake<BAPFlowCIf>(ready, buildAttackRun(bot, setup), approach, id, false);
        return fpMake<BAPFlowCWhile>(keepOn(), insideOr(attack), id);
    }

    const bool indirect = setup.attackMode == AAMGroundIndirect;
    const f32 height = indirect ? 100.0f : 200.0f;
    // For a range of 1000 the aircraft flies on until it is 1800 away with an indirect weapon and
    // 1500 with a direct one, which leaves room to turn and line up again.
    const f32 awayDistance = (indirect ? 1.8f : 1.5f) * maxR;
    // The lock is set in parallel with the run, so it is in force as soon as the run starts.
    auto* run = listOf(fpMake<BAPFlowCParallel>(id), {fpMake<BAPICTurnLock>(true), buildAttackRun(bot, setup)});
    // Two legs in fixed order: fly on until the target is no longer within the away distance, then
    // head for the target until it is in front. That brings the outer choice back to the run.
    auto* turnAway = listOf(
        fpMake<BAPFlowCSerial>(id),
        {fpMake<BAPAMoveTo3dDirection>(1.5f * maxR, v, v, conditionNot(fpMake<BAPConObjectDistance>(T, awayDistance, false, true)),
                                       mask, height, id),
         fpMake<BAPAMoveTo3dObject>(T, setup.approachRadius, v, v, height, fpMake<BAPConObjectInFront>(T, 0.0f), mask,
                                    id)});
    auto* away = listOf(fpMake<BAPFlowCParallel>(id), {fpMake<BAPICTurnLock>(false), turnAway});
    auto* attack = fpMake<BAPFlowCIf>(allOf({fpMake<BAPConObjectInFront>(T, 10.0f)}), run, away, id, true);
    // The lock is released after the loop, so that a finished plan is not held.
    return listOf(fpMake<BAPFlowCSerial>(id),
                  {fpMake<BAPFlowCWhile>(keepOn(), insideOr(attack), id), fpMake<BAPICTurnLock>(false)});
}

// Builds up to three steps in series: reset the controls and activate, reload, then aim and fire.
// The caller owns the returned tree.
BAPStatement* BBPFire3d::buildAttackRun(IBot* bot, const AircraftAttackSetup& setup)
{
    const i32 i = indexOf(bot);
    RunParts parts;
    if (i < 0 || !runPartsOf(bot, setup, parts)) return nullptr;
    AiPlugInComponent* control = parts.control;
    AiWeapon* w = parts.weapon;
    const WeaponTemplate* wt = parts.weaponTemplate;
    const AiHandle T = targetHandle[i];
    const i32 id = planId;
    PlanNodeList& nodes = *bot->getPlanNodes();

    auto* run = fpMake<BAPFlowCSerial>(id);
    if (!run) return nullptr;
    // A template may name no valid plan input for activation; the run then only resets the
    // controls.
    const i32 activate = i32(wt->weaponActivate);
    if (isPlanInputId(activate))
        run->addStatement(listOf(fpMake<BAPFlowCParallel>(id),
                                 {fpMake<BAPAResetControls>(false, true, true, id),
                                  fpMake<BAPATrigger>(activate, fpMake<BAPConTrue>(), fpMake<BAPConFalse>(),
                                                      planInputMask(activate), id)}));
    else
        run->addStatement(fpMake<BAPAResetControls>(false, true, true, id));

    // Weapons that reload by themselves need no step here. For the others the threshold is 0
    // rounds, and a loaded magazine passes straight on because there is no else branch.
    if (!w->getAutoReload())
    {
        auto* threshold = makeOwnedVariable<BAPVariableInt>(nodes, 0);
        auto* weapon = makeOwnedVariable<BAPVariableWeapon>(nodes, w);
        // A record that could not be made leaves the reload out.
        if (threshold && weapon)
            run->addStatement(fpMake<BAPFlowCIf>(fpMake<BAPConWeaponMagAmmo>(weapon, threshold, false),
                                                 fpReloadPress(id), nullptr, id, false));
    }

    // Aiming and trigger run side by side, so the aim keeps following the target while the weapon
    // fires.
    auto* aimAndFire = fpMake<BAPFlowCParallel>(id);
    auto* aim = fpMake<BAPAAimAt3dObject>(bot, T, Vec3(0.0f, 0.0f, 0.0f), fpMake<BAPConFalse>(),
                                          widenedControlMask(partAimMask(control)), id,
                                          setup.attackMode == AAMGroundDirect ? 50.0f : 75.0f, 150.0f);
    addToList(aimAndFire, aim);
    const i32 fire = i32(wt->weaponFire);
    // The precision conditions below hold a pointer to the aim action, so without an aim there is
    // no trigger either.
    if (aim && isPlanInputId(fire))
    {
        BAPConAnd* gate = nullptr;
        const f32 tolerance = setup.aimTolerance;
        switch (setup.attackMode)
        {
        case AAMGroundDirect:
            gate = allOf({fpMake<BAPConObjectDistance>(T, wt->maxRange, false, false),
                          fpMake<BAPCConPrecisionIntercept>(aim, tolerance, false)});
            break;
        case AAMGroundIndirect:
            // No distance test here, unlike the other modes: an indirect shot is released on the
            // predicted hit alone.
            gate = allOf({fpMake<BAPCConPrecisionIntercept>(aim, tolerance, true)});
            break;
        // Covers air targets and the fixed gun, which reaches this method straight from the mode
        // check of the loop.
        default:
            gate = allOf({fpMake<BAPConObjectDistance>(T, wt->maxRange, false, false),
                          fpMake<BAPCConPrecision3d>(T, aim, tolerance, !wt->burst)});
            break;
        }
        // The burst flag also goes, inverted, into the precision condition of the default case, so
        // the two choices must stay in step.
        if (wt->burst)
            addToList(aimAndFire, fpMake<BAPATriggerContinously>(fire, gate, nullptr, fpMake<BAPConFalse>(),
                                                             planInputMask(fire), id));
        else
            addToList(aimAndFire, fpMake<BAPATrigger>(fire, gate, fpMake<BAPConFalse>(), planInputMask(fire), id));
    }
    // Added last, so in the series it starts after the reset and the reload.
    addToList(run, aimAndFire);
    return run;
}
} // namespace vesk::tyr3::ai
