/*
 * Plans how a bot gets from its present vehicle, or from on foot, into a target place. setTarget()
 * stores the place and the same-vehicle flag in the bot's slot; build() reads them and hands back
 * a matching running plan or picks one of four trees: select key, use key at once, drive there, or
 * walk there. Each tree runs the change command beside the key press. wrapPlace() puts the place
 * handle on top, which reusablePlan() later compares. Statements adopt their conditions, so a
 * failed allocation has to delete what was meant for it.
 */
#include "ai/planbuilders/BBPChange.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWait.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/BBChange.h"
#include "ai/plan/BAPGeometricConditions.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/FireBuilderParts.h"
#include "ai/planbuilders/PlanAssembly.h"
#include "foundation/Log.h"
#include "input/InputVocabulary.h"

#include <cmath>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory changeBuilderFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPChange", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPChange(planId); });

constexpr f32 NearOnFootSquared = 156.25f; // 12.5 units
// On flat ground this reaches just past the approach point, which lies 12.0 behind the place, so a
// bot that stands there can press.
constexpr f32 PressDistance = 12.375f;
constexpr f32 ApproachBehind = 12.0f;

template <class T> T* checkedNew(T* object)
{
    checkAiAllocation(object);
    return object;
}

// The statement's place first, so that the conditions its constructor adopts are only made
// when it can be: make(place) constructs it there.
template <class Statement, class Make> Statement* placeFirst(Make&& make)
{
    void* place = Statement::operator new(sizeof(Statement));
    if (!checkAiAllocation(place)) return nullptr;
    return make(place);
}

// Both conditions adopted by a new And or Or; null when it cannot be made (both deleted).
template <class Compound> BAPCondition* joined(BAPCondition* a, BAPCondition* b)
{
    auto* compound = checkedNew(new Compound);
    if (!compound)
    {
        delete a;
        delete b;
        return nullptr;
    }
    compound->addCondition(a);
    compound->addCondition(b);
    return compound;
}

BAPCondition* occupiedByAnyone(AiHandle place)
{
    // Each call makes a new pair, since each statement adopts and deletes its own condition; one
    // shared by two statements would be deleted twice.
    return joined<BAPConOr>(checkedNew(new BAPConObjectOccupied(place)), checkedNew(new BAPConObjectEnemyOccupied(place)));
}

BAPStatement* useTrigger(BAPCondition* start, BAPCondition* stop, i32 planId)
{
    void* place = BAPATrigger::operator new(sizeof(BAPATrigger));
    if (!checkAiAllocation(place))
    {
        // Unlike with placeFirst(), both conditions exist before the place is asked for, so they
        // are deleted here.
        delete start;
        delete stop;
        return nullptr;
    }
    return new (place) BAPATrigger(io::c_PIUse, start, stop, planInputMask(io::c_PIUse), planId);
}

} // namespace

BBPChange::BBPChange(i32 planId) : BBPChange(planId, "BBPChange") {}

BBPChange::BBPChange(i32 planId, const std::string& name)
    : PlanBuilderBase(planId, name), target(arrays.make<AiHandle>(NoAiHandle)), sameVehicle(arrays.make<u8>(0))
{
}

void BBPChange::setTarget(IBot* bot, AiHandle place, bool same)
{
    const i32 i = indexOf(bot);
    if (i < 0) return;
    enable(bot);
    sameVehicle[i] = same ? 1 : 0;
    target[i] = place;
}

AiHandle BBPChange::getTarget(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? target[i] : NoAiHandle;
}

bool BBPChange::isSameVehicle(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 && sameVehicle[i] != 0;
}

u64 BBPChange::selectKeyMask(i32 key)
{
    // Key 3 gives 1 << 3 = 8. The one is widened to 64 bits first because a 32-bit shift could not
    // reach keys from 32 up. Zero marks a key that is no input, which makeSelectTree() tests.
    return isPlanInputId(key) ? u64(1) << key : 0;
}

const UnitPlugIn* BBPChange::unitTemplateOf(const AiUnitEntry* place)
{
    // buildInPlace() calls this before it tests its entry for null, so the component check must
    // come before place is dereferenced.
    if (!entryComponent<AiUnitComponentBase>(const_cast<AiUnitEntry*>(place), AiPlugInType::Unit)) return nullptr;
    const AiUnit* unit = place->getUnit();
    const AITemplate* t = unit ? unit->getAITemplate() : nullptr;
    return t ? dynamic_cast<const UnitPlugIn*>(t->getPlugIn(AiPlugInType::Unit)) : nullptr;
}

Vec3 BBPChange::approachPoint(const AiUnitEntry* place, i32 map, bool fromPlace)
{
    const Vec3 position = place->getPosition();
    const Vec2 t(position.x, position.z);
    const Vec3 forward = place->getTransform()[2].xyz();
    Vec3 f(forward.x, 0.0f, forward.z);
    // The height is taken out before normalising, so a tilted place still gets the full 12 units
    // on the ground plane.
    f.normalize();
    // A place at (100, 50) facing (0, 1) gives (100, 38). With fromPlace the search starts at the
    // place and so favours a point near it; otherwise it starts at the far end.
    const Vec2 behind(t.x - ApproachBehind * f.x, t.y - ApproachBehind * f.z);
    const Vec2 from = fromPlace ? t : behind;
    const Vec2 to = fromPlace ? behind : t;
    // Without a map for the vehicle every cell is free, the segment's start first.
    Vec2 free = from;
    // With no valid point on the line the place's own position comes back, height included; a
    // point that is found gets height 0.
    if (!ChangeSearchMaps::current().findValidPointOnLine(map, from, to, free)) return position;
    return {free.x, 0.0f, free.y};
}

BAPStatement* BBPChange::reusablePlan(IBot* bot)
{
    const i32 i = indexOf(bot);
    // Only a running plan is handed back: a finished one would be run again and again.
    if (i < 0 || !isEnabled(bot) || !bot->isPlanRunning()) return nullptr;
    BAPStatement* plan = bot->getCurrentPlan();
    // The id alone is not enough: the wrapper must also carry the handle now stored as target, or
    // a plan towards a former place would go on.
    if (!plan || plan->getId() != planId) return nullptr;
    auto* wrapper = dynamic_cast<BAPInfoWrapperVehicle*>(plan);
    return wrapper && wrapper->vehicleHandle == target[i] ? plan : nullptr;
}

void BBPChange::dropPlanAndState(IBot* bot)
{
    dropPlan(bot);
    resetPlanState(bot);
}

BAPStatement* BBPChange::makeChangeCommand(AiHandle place)
{
    return checkedNew(new BAPICChangeVehicle(place));
}

BAPStatement* BBPChange::wrapPlace(AiHandle place, BAPStatement* top) const
{
    // A null tree passes through, so callers can nest the calls without a test; a tree given here
    // belongs to this method and is deleted if the wrapper fails.
    if (!top) return nullptr;
    auto* wrapper = checkedNew(new BAPInfoWrapperVehicle(place, top, planId));
    if (!wrapper) deleteStatement(top);
    return wrapper;
}

BAPStatement* BBPChange::makeSelectTree(AiHandle place, i32 key) const
{
    BAPStatement* trigger = nullptr;
    // A zero mask leaves the trigger null but the tree is still built, so the change command goes
    // out without a key press.
    if (const u64 mask = selectKeyMask(key))
    {
        trigger = placeFirst<BAPATrigger>(
            [&](void* at)
            { return new (at) BAPATrigger(key, checkedNew(new BAPConTrue), checkedNew(new BAPConFalse), mask, planId); });
    }
    else
        KV_LOG_AT(LogWarning) << "AI: the select key " << key << " of vehicle place " << place
                              << " is no player input; the change presses nothing";
    return makeCommandTree(place, trigger);
}

BAPStatement* BBPChange::makeUseTree(AiHandle place) const
{
    return makeCommandTree(place, useTrigger(checkedNew(new BAPConTrue), checkedNew(new BAPConFalse), planId));
}

BAPStatement* BBPChange::makeCommandTree(AiHandle place, BAPStatement* action) const
{
    return listOf(new BAPFlowCParallel(planId), {makeChangeCommand(place), action});
}

BAPStatement* BBPChange::buildInPlace(IBot* bot)
{
    if (BAPStatement* running = reusablePlan(bot)) return running;
    if (!isEnabled(bot)) return exitDisabled(bot, KeepPlan);
    const i32 i = indexOf(bot);
    AiUnitEntry* own = controlledObject(bot);
    AiUnitEntry* other = lookupAiHandle(target[i]);
    const UnitPlugIn* unit = unitTemplateOf(other);
    // Without the place (or its select key) the bot keeps its plan.
    if (!other || (sameVehicle[i] && !unit)) return nullptr;
    // own is tested only after the drop, so a bot with no controlled object loses its plan, while
    // one whose target is gone keeps it.
    dropPlanAndState(bot);
    if (!own) return nullptr;
    const i32 key = unit ? i32(unit->selectKey) : io::c_PINone;
    return finish(wrapPlace(target[i], assembleInPlace(bot, target[i], key, sameVehicle[i] != 0)));
}

BAPStatement* BBPChange::assembleInPlace(IBot*, AiHandle, i32, bool)
{
    return nullptr;
}

BAPStatement* BBPChange::build(IBot* bot)
{
    if (BAPStatement* running = reusablePlan(bot)) return running;
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    // Inputs are reset before the place and the parts are looked up, so a null return further down
    // leaves them reset although the bot's plan may stay.
    resetInputs(bot);
    const i32 i = indexOf(bot);
    const AiHandle place = target[i];
    AiUnitEntry* own = controlledObject(bot);
    AiUnitEntry* other = lookupAiHandle(place);
    if (!own || !other) return nullptr;

    // The case, and what it reads; a missing part leaves the bot's plan as it is.
    const bool onFoot = own->hasInformationType(ITSoldier);
    AiMobileComponentBase* mobile = mobileOf(own);
    const UnitPlugIn* unit = unitTemplateOf(other);
    // The flag counts only for a bot in a vehicle; a soldier goes on to the on-foot tree even when
    // it is set.
    if (!onFoot && sameVehicle[i])
    {
        if (!unit) return nullptr;
        dropPlanAndState(bot);
        return finish(wrapPlace(place, makeSelectTree(place, unit->selectKey)));
    }
    // Without a mobile part there is no speed or map number to plan a move with, so use is pressed
    // from where the bot sits.
    if (!onFoot && !mobile)
    {
        dropPlanAndState(bot);
        return finish(wrapPlace(place, makeUseTree(place)));
    }
    auto* control = entryComponent<AiPlugInComponent>(own, AiPlugInType::ControlInfo);
    if (!unit || !mobile || !control) return nullptr;
    dropPlanAndState(bot);
    const u64 driveMask = widenedControlMask(partDriveMask(control));
    const f32 speed = mobile->getMaxSpeed();
    const i32 map = mobile->getVehicleNumber();
    const bool noPathfinding = unit->useNoPathfindingToGetToObject;
    BAPStatement* top = onFoot ? makeOnFootTree(bot, place, *own, *other, noPathfinding, driveMask, speed, map)
                               : makeDriveTree(bot, place, *own, *other, noPathfinding, driveMask, speed, map);
    return finish(wrapPlace(place, top));
}

BAPStatement* BBPChange::makeDriveTree(IBot* bot, AiHandle place, const AiUnitEntry& own, const AiUnitEntry& other,
                                       bool noPathfinding, u64 driveMask, f32 speed, i32 map) const
{
    const Vec3 t = other.getPosition();
    const Vec3 p = own.getPosition();
    const f32 dx = t.x - p.x, dz = t.z - p.z;
    // At 25 units away the radius is 20, so the condition holds about 5 units nearer to where the
    // place stood at build time, not on arrival. Height is left out.
    const f32 d = std::sqrt(dx * dx + dz * dz);
    // The radius is squared: closer than 5 it stands for |d - 5|.
    BAPCondition* closer = checkedNew(new BAPConPosition(Vec2(t.x, t.z), d - 5.0f));
    const bool air = own.hasInformationType(ITAir);
    BAPStatement* move = nullptr;
    if (!noPathfinding && air)
        move = placeFirst<BAPAMoveTo3dObject>(
            [&](void* at)
            { return new (at) BAPAMoveTo3dObject(place, 0.5f, speed, 0.5f * speed, 25.0f, closer, driveMask, planId); });
    else if (!noPathfinding)
        move = placeFirst<BAPAMoveToObjectFinding>(
            [&](void* at)
            {
                return new (at) BAPAMoveToObjectFinding(bot, place, 0.5f, speed, 0.5f * speed, closer, driveMask, planId,
                                                        false, checkedNew(new BAPConObjectMoved(place, 10.0f)), 0.0f);
            });
    else if (air)
        move = placeFirst<BAPAMoveTo3d>(
            [&](void* at)
            { return new (at) BAPAMoveTo3d(bot, t, t, speed, 0.75f * speed, closer, driveMask, 25.0f, planId); });
    else
    {
        const Vec3 a = approachPoint(&other, map, true);
        move = placeFirst<BAPAMoveToFinding>(
            [&](void* at)
            {
                // Here getting closer is not enough: the bot must also be behind the place before
                // the move ends.
                BAPCondition* arrived = joined<BAPConAnd>(closer, checkedNew(new BAPConObjectBehind(place, -0.95f, false)));
                return new (at) BAPAMoveToFinding(bot, a, speed, 0.75f * speed, arrived, driveMask, planId, false, 0.0f);
            });
    }
    // The condition passes on only when a move could be made; without memory for one none of the
    // lambdas ran, and it still belongs to this method.
    if (!move) delete closer;

    BAPStatement* use = useTrigger(checkedNew(new BAPConTrue), checkedNew(new BAPConObjectEnemyOccupied(place)), planId);
    // The order matters: the turn lock is on during the press and the vehicle update and is lifted
    // last, so it does not outlast the change.
    BAPStatement* serial = listOf(makePlanObject<BAPFlowCSerial>(planId),
                                  {move, checkedNew(new BAPICTurnLock(true)), use, checkedNew(new BAPAUpdateVehicle(planId)),
                                   checkedNew(new BAPICTurnLock(false))});
    return makeCommandTree(place, serial);
}

BAPStatement* BBPChange::makeOnFootTree(IBot* bot, AiHandle place, const AiUnitEntry& own, const AiUnitEntry& other,
                                        bool noPathfinding, u64 driveMask, f32 speed, i32 map) const
{
    const Vec3 d = other.getPosition() - own.getPosition();
    // Compared as squares to save the root, with height counted: an offset of (10, 0, 7.5) gives
    // 100 + 56.25 = 156.25 and is still near.
    const bool near = d.dot(d) <= NearOnFootSquared;
    // Stays null for a near bot when pathfinding is allowed: the approach then consists of the use
    // trigger alone.
    BAPStatement* move = nullptr;
    if (noPathfinding)
    {
        const Vec3 b = approachPoint(&other, map, false);
        BAPStatement* path = placeFirst<BAPAMoveToFinding>(
            [&](void* at) {
                return new (at)
                    BAPAMoveToFinding(bot, b, speed, 0.75f * speed, occupiedByAnyone(place), driveMask, planId, false, 0.5f);
            });
        // The path ends within the bot's waypoint radius of a cell near the point, which may
        // leave it beyond the press distance: the last steps go straight to the point, and the
        // bot stands there until someone sits in the place.
        BAPStatement* straight = placeFirst<BAPAMoveToDirect>(
            [&](void* at) {
                return new (at)
                    BAPAMoveToDirect(bot, b, speed, 0.75f * speed, occupiedByAnyone(place), driveMask, planId, false);
            });
        BAPStatement* stand = placeFirst<BAPFlowCWait>(
            [&](void* at) { return new (at) BAPFlowCWait(occupiedByAnyone(place), planId); });
        move = listOf(makePlanObject<BAPFlowCSerial>(planId), {path, straight, stand});
    }
    else if (!near)
        move = placeFirst<BAPAMoveToObjectFinding>(
            [&](void* at)
            {
                return new (at) BAPAMoveToObjectFinding(bot, place, 6.25f, speed, 0.5f * speed, occupiedByAnyone(place),
                                                        driveMask, planId, false,
                                                        checkedNew(new BAPConObjectMoved(place, 5.0f)), 0.0f);
            });

    BAPCondition* start = checkedNew(new BAPConObjectDistance(place, PressDistance, false, false));
    // A place reached without pathfinding is entered from behind, so the press waits for both
    // distance and side.
    if (noPathfinding) start = joined<BAPConAnd>(start, checkedNew(new BAPConObjectBehind(place, -0.8f, false)));
    BAPStatement* use = useTrigger(start, checkedNew(new BAPConObjectOccupied(place)), planId);
    // The press runs beside the move, so it can start as soon as its condition holds, before the
    // walk has ended.
    BAPStatement* approach = listOf(makePlanObject<BAPFlowCParallel>(planId, false), {move, use});
    // UpdateVehicle follows the whole approach in the list, so the bot's vehicle is not refreshed
    // while it is still on its way.
    BAPStatement* serial = listOf(makePlanObject<BAPFlowCSerial>(planId), {approach, checkedNew(new BAPAUpdateVehicle(planId))});
    return makeCommandTree(place, serial);
}
} // namespace vesk::tyr3::ai
