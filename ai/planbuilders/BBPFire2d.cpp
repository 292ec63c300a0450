/*
 * Builds the plan trees with which a gunner or a driver attacks the target stored for the bot.
 * Both builds reset inputs, hand back a running plan for the same target or drop the old one, look
 * up the units, pick a weapon by distance, and then choose between closing in and engaging. The
 * gunner's engagement aims, fires and reloads in a loop; the driver's keeps the vehicle pointed at
 * the target while the gun station is occupied. Target, slot, flags and option live in arrays
 * indexed by bot, so a setter has to run before a build can use them.
 */
#include "ai/planbuilders/BBPFire2d.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IBotManager.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "AIPlanInterpreter/BAPPlanState.h"
#include "AIPlanInterpreter/InfanteryControl.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/WeaponTemplate.h"
#include "ai/plan/BAPAimActions.h"
#include "ai/plan/BAPAimConditions.h"
#include "ai/plan/BAPGeometricConditions.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/plan/BAPWeaponCommands.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/BAPVariables.h"
#include "ai/planbuilders/FireBuilderParts.h"
#include "ai/planbuilders/FirePlanParts.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// The string is the key under which the registry finds the factory, so it has to match the name
// used by whoever asks for the builder. The factory returns null when allocation fails.
const PlanBuilderFactory gunnerFireFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPFire2d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPFire2d(planId); });
const PlanBuilderFactory driverFireFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPFire2dDriver", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPFire2dDriver(planId); });

// Beyond this share of maxRange the target is out of reach.
constexpr f32 ReachShare = 0.95f;
// The driver's engage loop turns the vehicle while it points further off than 10 degrees.
constexpr f32 PointAtAngle = 0.17453292f;
constexpr f32 LookAngle = 0.0349066f; // 2 degrees
constexpr f32 UnitLengthTolerance = 1.19209e-07f;

// The largest of the box's extents.
f32 largestExtent(const BoundingBox& box)
{
    const Vec3 e = box.max - box.min;
    return std::max({e.x, e.y, e.z});
}

// The point the bot aims at: its record's sample point carried by the target's transform, or
// the target's position without a record.
Vec3 aimPointOf(AiUnitEntry* target, const KnownEntry* sensed)
{
    // The sample point is stored in the target's local space, so carrying it through the current
    // transform keeps the aim on the same spot of the body while the target moves or turns.
    if (!sensed) return target->getPosition();
    Vec3 q;
    target->getTransform().transformPoint(sensed->localSample, q);
    return q;
}

// The horizontal unit vector of v: unchanged near unit length, zero when nearly zero.
Vec2 planeUnit(Vec2 v)
{
    const f32 l2 = v.lengthSquared();
    if (std::abs(l2 - 1.0f) <= UnitLengthTolerance) return v;
    // The limit applies to the squared length, so only vectors shorter than about 1.2e-7 become
    // zero. This avoids dividing by almost nothing when both points coincide.
    if (l2 < 1.4210855e-14f) return {};
    const f32 s = 1.0f / std::sqrt(l2);
    return {v.x * s, v.y * s};
}

// The 3-D unit vector with the same rule (zero below 1.19209e-07 squared length).
Vec3 spaceUnit(Vec3 v)
{
    const f32 l2 = v.lengthSquared();
    if (std::abs(l2 - 1.0f) <= UnitLengthTolerance) return v;
    // The limit is again on the squared length but much larger than in planeUnit: vectors shorter
    // than about 0.00035 become zero here.
    if (l2 < UnitLengthTolerance) return {};
    return v * (1.0f / std::sqrt(l2));
}

// Whether the ballistic path from the weapon to the point is clear of everything but the two
// units.
bool ballisticPathClear(AiWeapon* w, const Vec3& point, AiUnitEntry* own, AiUnitEntry* target)
{
    IAiWorld* world = aiWorld();
    // Without a world the path counts as blocked, so callers fall back to their approach or
    // give-up case.
    if (!world) return false;
    // Both units are excluded because the path starts at one and ends at the other; their own
    // bodies would otherwise count as obstacles.
    const std::vector<AiUnit*> ignore{own->getUnit(), target->getUnit()};
    return world->isBallisticPathClear(w, w->getAimPosition(), point, &ignore);
}

// The slot of the armament that fits the target at the distance, its weapon and template;
// null (the plug-ins of own's unit updated) when none does.
const WeaponTemplate* chooseWeapon(AiArmamentComponentBase* armament, i32 preferred, f32 distance,
                                   const AiPhysicalComponentBase* targetPhysical, AiUnitEntry* own, i32& slot,
                                   AiWeapon*& weapon)
{
    // The slot is chosen again from the distance and the target's combat type, with the stored
    // slot only as the preference. It may therefore differ from the one passed to setTarget, and
    // callers have to go on with the slot returned here.
    slot = selectWeaponSlotInRange(armament->getWeapons(), preferred, distance, partCombatType(targetPhysical), false,
                                   false);
    weapon = armament->getWeapon(slot);
    const WeaponTemplate* t = weapon ? weapon->getWeaponTemplate() : nullptr;
    if (!t)
        if (AiUnit* unit = own->getUnit()) unit->update();
    return t;
}

// Wraps the body as the plan of the target; null (body deleted) when the wrapper fails.
BAPInfoWrapperTarget* wrapTarget(AiHandle target, bool flag, i32 slot, BAPStatement* body, i32 id)
{
    auto* root = fpMake<BAPInfoWrapperTarget>(target, flag, slot, -1, body, id);
    if (!root) deleteStatement(body);
    return root;
}
} // namespace

f32 gunnerPrecisionRadius(f32 distance, f32 minRange, f32 maxRange, f32 e, bool airTarget, bool option)
{
    const f32 width = maxRange - minRange;
    // t is 0 at minRange and 1 at maxRange; a weapon with equal ranges takes the middle, which
    // avoids a division by zero.
    const f32 t = width != 0.0f ? (distance - minRange) / width : 0.5f;
    // The factor grows linearly from 0.1 at minRange to 5 at maxRange. With ranges 0 and 100,
    // distance 50 and a ground target of extent 4 without the option, the factor is 2.55, the size
    // is max(6, 5) = 6, and the radius is 15.3.
    const f32 f = 0.1f * (1.0f - t) + 5.0f * t;
    f32 s;
    if (airTarget) s = std::max(0.8f * e, 0.5f);
    else if (option) s = std::max(2.5f * e, 10.0f);
    else s = std::max(1.5f * e, 5.0f);
    return f * s;
}

f32 groundApproachRadius(f32 distance, f32 maxRange)
{
    // Aims for three quarters of the present distance, capped at 95 percent of maxRange so that
    // the bot ends within reach. With maxRange 200, a distance of 100 gives 75, while 400 gives
    // min(300, 190) = 190.
    const f32 near = 0.75f * distance;
    const f32 reach = ReachShare * maxRange;
    return near < reach ? near : reach;
}

// ---- the shared setters and frame

BBPFireGroundBase::BBPFireGroundBase(i32 planId, const std::string& name, i32 botCount)
    : BBPFireBase(planId, name, botCount), perBotOption(arrays.make<u8>(0))
{
}

void BBPFireGroundBase::setTarget(IBot* bot, AiHandle target, i32 slot, u8 flagA, u8 flagB)
{
    // Passing 0 also clears an option left by an earlier setTargetWithOption call.
    setTargetWithOption(bot, target, slot, flagA, flagB, 0);
}

void BBPFireGroundBase::setTargetWithOption(IBot* bot, AiHandle target, i32 slot, u8 flagA, u8 flagB, u8 option)
{
    // A refused target leaves the flags and the option untouched, and it also guards the array
    // write below, which does not check the index itself.
    if (!storeTarget(bot, target, slot)) return;
    storeFlags(bot, flagA, flagB);
    perBotOption[indexOf(bot)] = option;
}

u8 BBPFireGroundBase::getOption(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? perBotOption[i] : 0;
}

BAPStatement* BBPFireGroundBase::exitDisabledKeepingRecords(IBot* bot)
{
    // A bot without an entry is left alone entirely; for the others the plan state is cleared
    // before the plan is dropped. The stored target, flags and option are not touched here.
    if (!hasEntry(bot)) return nullptr;
    if (BAPPlanState* state = bot->getScriptDebugger()) state->clear();
    dropPlan(bot);
    return nullptr;
}

BAPStatement* BBPFireGroundBase::reuseOrDrop(IBot* bot, AiHandle target)
{
    // The running plan is kept only if its root is a target wrapper of info kind 0 for this very
    // target. On anything else the old plan is gone when this returns null, so a build that fails
    // later leaves the bot without a plan.
    if (auto* wrapper = dynamic_cast<BAPInfoWrapperTarget*>(runningPlan(bot));
        wrapper && wrapper->getInfoKind() == 0 && wrapper->targetHandle == target)
        return wrapper;
    resetPlanState(bot);
    dropPlan(bot);
    return nullptr;
}

BAPStatement* BBPFireGroundBase::driveMove(IBot* bot, AiHandle target, const Vec3& targetPosition, const Vec2& from,
                                           const Vec2& to, f32 radius, f32 goalDistance, f32 speed, u64 mask,
                                           i32 vehicleNumber) const
{
    ISearchMapQueries* maps = searchMapQueries();
    // A negative vehicle number means there is no search map to ask, and the move then goes
    // straight to the fallback point.
    const bool mapped = maps && vehicleNumber >= 0;
    // When the target's own position is free on the vehicle's map, the move follows the object,
    // using radius and a condition on the target having moved 10 units. In the other case it heads
    // for a fixed point and uses goalDistance, so each call uses just one of the two distances.
    if (mapped && maps->isFree2D(u32(vehicleNumber), horizontalOf(targetPosition)))
        return fpMake<BAPAMoveToObjectFinding>(bot, target, radius, speed, speed, fpMake<BAPConFalse>(), mask, planId,
                                               false, fpMake<BAPConObjectMoved>(target, 10.0f), 0.0f);
    // No free point on the line: the search's start point.
    Vec2 goal = from;
    if (mapped && !maps->findFreeOnLine(u32(vehicleNumber), from, to, goal)) goal = from;
    // The goal is a map point, so its height is given as 0. The end condition is constantly false,
    // which leaves the ending of the move to the action itself or to the surrounding tree.
    return fpMake<BAPAMoveToFinding>(bot, Vec3(goal.x, 0.0f, goal.y), speed, speed, fpMake<BAPConFalse>(), mask, planId,
                                     false, goalDistance);
}

// ---- the gunner

BBPFire2d::BBPFire2d(i32 planId) : BBPFire2d(planId, botCountFromSettings()) {}

BBPFire2d::BBPFire2d(i32 planId, i32 botCount) : BBPFireGroundBase(planId, "BBPFire2d", botCount) {}

BAPStatement* BBPFire2d::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabledKeepingRecords(bot);
    const i32 i = indexOf(bot);
    const AiHandle T = targetHandle[i];
    // Inputs are reset before the reuse test, so this happens on every enabled build, even when
    // the running plan is handed back.
    bot->resetInputs(true, false, true);
    if (BAPStatement* running = reuseOrDrop(bot, T)) return running;

    AiUnitEntry* own = lookupAiHandle(bot->getVehicleHandle());
    AiUnitEntry* target = lookupAiHandle(T);
    auto* tPhys = entryComponent<AiPhysicalComponentBase>(target, AiPlugInType::Physical);
    auto* armament = entryComponent<AiArmamentComponentBase>(own, AiPlugInType::Armament);
    AiPlugInComponent* control = entryComponent<AiPlugInComponent>(own, AiPlugInType::ControlInfo);
    if (!own || !target || !tPhys || !armament || !control) return nullptr;
    AiMobileComponentBase* mobile = mobileOf(own);
    // True when no input both drives and aims. The engage tree uses it to decide whether resetting
    // the drive controls may run beside the firing part or has to come before it.
    const bool canMoveAndAim = (partDriveMask(control) & partAimMask(control)) == 0;
    KnownEntry* sensed = bot->findKnownEntry(T);
    IBotManager* bots = botManager();
    IBot* targetBot = bots && target->getUnit() ? bots->getBotByObject(target->getUnit()) : nullptr;
    const bool targetIsBot = targetBot && targetBot->getControlMode() >= 1;
    const Vec3 ownPosition = own->getPosition();
    const Vec3 targetPosition = target->getPosition();
    const f32 d = (targetPosition - ownPosition).length();

    i32 k = -1;
    AiWeapon* w = nullptr;
    const WeaponTemplate* wt = chooseWeapon(armament, weaponSlot[i], d, tPhys, own, k, w);
    if (!wt) return nullptr;
    // The gunner makes the chosen slot the selected one on its own armament; the driver's build
    // does not do this for the station's weapon.
    armament->setSelectedWeaponSlot(k, i32(bot->getSide()));
    const Vec3 aimPoint = aimPointOf(target, sensed);
    const f32 minR = wt->minRange;
    const f32 maxR = wt->maxRange;

    enum Kind
    {
        Approach,
        Engage,
        GiveUp
    };
    // A gunner whose unit has a mobile part can drive closer; one without can only give the target
    // up.
    const Kind cannotReach = mobile ? Approach : GiveUp;
    Kind kind;
    // Beyond 95 percent of maxRange no line of fire is tested: with maxRange 100, a target at 96
    // is approached or given up even in plain view.
    if (d > ReachShare * maxR) kind = cannotReach;
    else if (sensed && (targetIsBot || !sensed->isLineOfFireBlocked())) kind = Engage;
    else kind = ballisticPathClear(w, aimPoint, own, target) ? Engage : cannotReach;

    PlanNodeList& nodes = *bot->getPlanNodes();
    auto* varWeapon = makeOwnedVariable<BAPVariableWeapon>(nodes, w);
    auto* varTarget = makeOwnedVariable<BAPVariableObject>(nodes, T);

    const i32 id = planId;
    const u64 driveMask = widenedControlMask(partDriveMask(control));
    const u64 aimMask = widenedControlMask(partAimMask(control));
    const u64 lookMask = widenedControlMask(partLookMask(control));
    BAPStatement* body = nullptr;
    if (kind == GiveUp)
    {
        // The marks below need a record, so a target without one is reported as sensed first and
        // looked up again. The second lookup may still find nothing, hence the next test.
        if (!sensed)
        {
            bot->notifySensed(T, SenseSample{}, -1, target);
            sensed = bot->findKnownEntry(T);
        }
        if (sensed)
        {
            // Leaves a low mark on the record, so that the outcome outlives this build although no
            // plan is returned.
            sensed->fightMark = -100;
            sensed->entryFlag = true;
        }
        return nullptr;
    }
    if (kind == Approach)
    {
        auto* approach = fpMake<BAPFlowCParallel>(id);
        // The line search runs from the target towards the bot, so the fallback goal is the
        // target's position. The goal distance lies a tenth into the weapon's range: 20 for ranges
        // 10 and 110.
        addToList(approach, driveMove(bot, T, targetPosition, horizontalOf(targetPosition), horizontalOf(ownPosition),
                                  groundApproachRadius(d, maxR), minR + 0.1f * (maxR - minR), mobileMaxSpeed(mobile),
                                  driveMask, mobileVehicleNumber(mobile)));
        // Runs beside the move with a condition that is never true, so the bot keeps looking at
        // the target while it drives.
        addToList(approach, fpMake<BAPALookAtObject>(bot, T, LookAngle, fpMake<BAPConFalse>(), lookMask, id));
        body = approach;
    }
    else
    {
        const i32 fireInput = i32(wt->weaponFire);
        const bool firable = isPlanInputId(fireInput);
        const u64 fireMask = planInputMask(fireInput);
        auto* head = fpMake<BAPFlowCSerial>(id);
        // The weapon change is added only if the template's activation input is a valid plan
        // input; the reload check after it then concerns the chosen weapon.
        if (isPlanInputId(i32(wt->weaponActivate))) addToList(head, fpMake<BAPAChangeWeapon>(bot, k, id));
        addToList(head, fpMake<BAPFlowCIf>(fpMagazineEmpty(nodes, varWeapon), fpReloadPress(id), nullptr, id, false));

        // The fire loop ends when the target's health reaches 0 or the magazine is empty. The
        // condition is negated because the loop runs while it holds.
        auto* gone = fpMake<BAPConOr>();
        if (gone)
        {
            gone->addCondition(fpMake<BAPConObjectHealth>(T, 0.0f));
            gone->addCondition(fpMagazineEmpty(nodes, varWeapon));
        }
        BAPCondition* alive = conditionNot(gone);

        auto* loop = fpMake<BAPFlowCSerial>(id);
        // Weapons that do not reload by themselves get an inner loop that presses reload until the
        // magazine is no longer empty, before the pass goes on to aim.
        if (!w->getAutoReload())
            addToList(loop, fpMake<BAPFlowCWhile>(fpMagazineEmpty(nodes, varWeapon), fpReloadPress(id), id));
        if (!w->usesHeat())
        {
            auto* cool = fpMake<BAPFlowCSerial>(id);
            addToList(cool, fpMake<BAPALookAtObject>(bot, T, 0.1f, fpMake<BAPConWeaponHeat>(varWeapon, 0.7f), lookMask, id));
            addToList(cool, fpMake<BAPAResetControls>(false, false, true, id));
            addToList(loop, fpMake<BAPFlowCIf>(fpMake<BAPConWeaponHeat>(varWeapon, 0.8f), cool, nullptr, id, false));
        }
        // Holds the magazine count taken at the start of each pass. The shot test further down
        // compares against it, so the wrapper filling it has to come before the aim-and-fire part.
        auto* ammoBefore = makeOwnedVariable<BAPVariableInt>(nodes, 0);
        addToList(loop, fpMake<BAPWeaponWrapper>(0, ammoBefore, varWeapon, false));

        auto* aimAndFire = fpMake<BAPFlowCParallel>(id, false);
        const bool option = perBotOption[i] != 0;
        // The aim has no end of its own, as its condition is constantly false; the firing part
        // beside it is the one that finishes, through shotDone.
        auto* aim = fpMake<BAPAAimAtObject>(bot, T, Vec3(0.0f, 0.0f, 0.0f), fpMake<BAPConFalse>(), aimMask, id, option);
        addToList(aimAndFire, aim);
        auto* heat = makeOwnedVariable<BAPVariableFloat>(nodes, 0.0f);
        addToList(aimAndFire, fpMake<BAPWeaponWrapper>(1, heat, varWeapon, true));
        // The precision condition reads the aim action, so there is no trigger without it, nor for
        // a fire input outside the plan inputs.
        if (firable && aim)
        {
            auto* shotDone = fpMake<BAPConOr>();
            if (shotDone)
            {
                // A pass counts as fired when the magazine differs from the stored count or when
                // the heat variable, refreshed by the wrapper beside the aim, passes the 0.5 test.
                // The second condition covers weapons whose shots show in heat.
                shotDone->addCondition(fpMake<BAPConWeaponMagAmmo>(varWeapon, ammoBefore, true));
                shotDone->addCondition(fpMake<BAPConVariableLessFloat>(
                    nullptr, makeOwnedVariable<BAPVariableFloat>(nodes, 0.5f), nullptr, heat));
            }
            const f32 radius = gunnerPrecisionRadius(d, minR, maxR, largestExtent(tPhys->getBoundingBox()),
                                                     target->hasInformationType(ITAir), option);
            // The allowed miss radius is fixed at build time from the current distance; it does
            // not follow the target until the plan is rebuilt.
            auto* precise = fpMake<BAPCConPrecision>(T, aim, radius, !wt->burst);
            // Burst weapons get one continuous trigger that ends with shotDone. Others get a
            // single press repeated in a loop until shotDone holds, each press waiting for the
            // precision condition.
            if (wt->burst)
                addToList(aimAndFire,
                      fpMake<BAPATriggerContinously>(fireInput, precise, nullptr, shotDone, fireMask, id));
            else
                addToList(aimAndFire,
                      fpMake<BAPFlowCWhile>(conditionNot(shotDone),
                                            fpMake<BAPATrigger>(fireInput, precise, fpMake<BAPConFalse>(), fireMask, id),
                                            id));
        }
        addToList(loop, aimAndFire);
        addToList(loop, fpMake<BAPANotifyBot>(0, makeOwnedVariableInt(nodes, 1, nullptr), varTarget));
        addToList(head, fpMake<BAPFlowCWhile>(alive, loop, id));

        // With separate inputs the reset may run alongside the firing part. When driving and
        // aiming share an input, the serial list finishes the reset first so that it cannot
        // disturb the aim.
        BAPFlowCList* top = canMoveAndAim ? static_cast<BAPFlowCList*>(fpMake<BAPFlowCParallel>(id))
                                          : static_cast<BAPFlowCList*>(fpMake<BAPFlowCSerial>(id));
        addToList(top, fpMake<BAPAResetControls>(true, false, false, id));
        addToList(top, head);
        body = top;
    }
    if (!body) return nullptr;
    // The root records target and slot; reuseOrDrop later recognises the plan by that target.
    return finish(wrapTarget(T, getRootFlag(bot) != 0, k, body, id));
}

// ---- the driver

BBPFire2dDriver::BBPFire2dDriver(i32 planId) : BBPFire2dDriver(planId, botCountFromSettings()) {}

BBPFire2dDriver::BBPFire2dDriver(i32 planId, i32 botCount) : BBPFireGroundBase(planId, "BBPFire2dDriver", botCount)
{
}

BAPStatement* BBPFire2dDriver::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabledKeepingRecords(bot);
    const i32 i = indexOf(bot);
    const AiHandle T = targetHandle[i];
    bot->resetInputs(true, false, true);
    if (BAPStatement* running = reuseOrDrop(bot, T)) return running;

    AiUnitEntry* own = lookupAiHandle(bot->getVehicleHandle());
    AiUnitEntry* target = lookupAiHandle(T);
    if (!own || !target) return nullptr;
    i32 member = 0;
    // The driver does not fire: the armament, and so the ranges, come from the vehicle's secondary
    // entry for the bot's side. Without an armed station there is no plan.
    const AiHandle stationHandle = own->firstSecondaryEntry(member, i32(bot->getSide()));
    AiUnitEntry* station = lookupAiHandle(stationHandle);
    auto* armament = entryComponent<AiArmamentComponentBase>(station, AiPlugInType::Armament);
    auto* tPhys = entryComponent<AiPhysicalComponentBase>(target, AiPlugInType::Physical);
    AiPlugInComponent* control = entryComponent<AiPlugInComponent>(own, AiPlugInType::ControlInfo);
    if (!armament || !tPhys || !control) return nullptr;
    AiMobileComponentBase* mobile = mobileOf(own);
    KnownEntry* sensed = bot->findKnownEntry(T);
    const Vec3 ownPosition = own->getPosition();
    const Vec3 targetPosition = target->getPosition();
    const f32 d = (targetPosition - ownPosition).length();

    i32 k = -1;
    AiWeapon* w = nullptr;
    const WeaponTemplate* wt = chooseWeapon(armament, weaponSlot[i], d, tPhys, own, k, w);
    if (!wt) return nullptr;
    const f32 minR = wt->minRange;
    const f32 maxR = wt->maxRange;
    const Vec3 aimPoint = aimPointOf(target, sensed);

    bool engage;
    if (d > ReachShare * maxR) engage = false;
    else if (sensed && !sensed->isLineOfFireBlocked()) engage = true;
    else
    {
        // With no clear record, the driver engages only if the vehicle already faces the aim
        // point, a cosine above 0.95 or about 18 degrees, and the ballistic path is clear. The
        // cheaper angle test comes first and spares the path query.
        const Mat4 m = own->getTransform();
        const Vec3 forward = m[2].xyz();
        const Vec3 u = spaceUnit(aimPoint - m[3].xyz());
        engage = forward.dot(u) > 0.95f && ballisticPathClear(w, aimPoint, own, target);
    }

    const i32 id = planId;
    const f32 speed = mobileMaxSpeed(mobile);
    const u64 mask = widenedControlMask(partDriveMask(control));
    const i32 n = mobileVehicleNumber(mobile);
    const Vec2 t2 = horizontalOf(targetPosition);
    const Vec2 o2 = horizontalOf(ownPosition);
    const f32 radius = groundApproachRadius(d, maxR);
    BAPStatement* body = nullptr;
    if (!engage)
    {
        auto* approach = fpMake<BAPFlowCParallel>(id);
        addToList(approach, driveMove(bot, T, targetPosition, t2, o2, radius, minR + 0.1f * (maxR - minR), speed, mask, n));
        body = approach;
    }
    else
    {
        const Vec2 h = planeUnit(vectorTo(o2, t2));
        // A point 10 units from the vehicle towards the target, used as the start of the line
        // search, so that the vehicle turns by driving a little forward. From (0, 0) to a target
        // at (30, 40) the direction is (0.6, 0.8) and the point (6, 8).
        const Vec2 ahead(o2.x + 10.0f * h.x, o2.y + 10.0f * h.y);
        BAPStatement* move = driveMove(bot, T, targetPosition, ahead, t2, radius, 0.0f, speed, mask, n);
        // The loop ends when the target's health reaches 0 or the gun station is no longer
        // occupied, since pointing the vehicle serves nobody without a gunner.
        auto* over = fpMake<BAPConOr>();
        if (over)
        {
            over->addCondition(fpMake<BAPConObjectHealth>(T, 0.0f));
            over->addCondition(conditionNot(fpMake<BAPConObjectOccupied>(stationHandle)));
        }
        auto* turn = fpMake<BAPFlowCParallel>(id);
        // The move is tied to the vehicle pointing more than 10 degrees off the target; within
        // that angle there is no else branch, and the loop merely tests again.
        addToList(turn, fpMake<BAPFlowCIf>(conditionNot(fpMake<BAPConPointAt>(T, Vec3(0.0f, 0.0f, 0.0f), PointAtAngle)), move,
                                       nullptr, id, true));
        body = fpMake<BAPFlowCWhile>(conditionNot(over), turn, id);
        // The loop would have taken over the turn list; if it could not be made, the list has to
        // be deleted here.
        if (!body) deleteStatement(turn);
    }
    if (!body) return nullptr;
    return finish(wrapTarget(T, getRootFlag(bot) != 0, k, body, id));
}
} // namespace vesk::tyr3::ai
