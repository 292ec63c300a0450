/*
 * Decides how a soldier fights his target and turns that decision into a fire order. A build first
 * gathers an assessment of both sides, then clears outdated tactic state, lets the current tactic
 * progress, draws a new one if due, and finally prepares and hands over an order. The assessment
 * lives for one build only, while orders and tactic states persist per bot between builds. That
 * sequence matters, because each step reads what the earlier ones left in the assessment or the
 * state.
 */
#include "ai/planbuilders/BBPFireInfantery.h"

#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IBotManager.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitInstance.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/FireBuilderParts.h"

#include <array>
#include <cmath>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory infantryFireFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPFireInfantery", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPFireInfantery(planId); });

constexpr size_t HistoryLength = 8;
// No decision for longer than this (AI seconds) resets the tactic state.
constexpr f32 StaleDecisionTime = 5.0f;

// The object that carries the object's unit (the one whose portal it is inside); null
// without a mobile part or a carrier. handle receives the carrier's handle.
AiUnitEntry* carrierOf(AiUnitEntry* object, AiHandle& handle)
{
    // The handle is always written, also when the answer is null, so the caller never sees a stale
    // one.
    auto* mobile = mobileOf(object);
    handle = mobile ? mobile->getPortalOwnerEntry() : NoAiHandle;
    return handle == NoAiHandle ? nullptr : lookupAiHandle(handle);
}

bool isThrowTactic(i32 t)
{
    return t == IFTThrowAtTarget || t == IFTThrowAtCoverPoint || t == IFTThrowFromPosition;
}

} // namespace

// Goes through the candidates in a fixed order and takes the first whose draw succeeds, so the
// order is part of the odds. Answers true when a tactic was assigned, even if that is the fallback
// IFTNone.
bool chooseInfantryTactic(InfantryFireState& state, const InfantryTacticFacts& f, RandomGenerator& generator)
{
    auto& history = state.tacticHistory;
    while (history.size() > HistoryLength)
        history.pop_back();
    // One counter per tactic value from 0 to 7. Values outside that range are skipped, so a new
    // tactic numbered above 7 would need a larger array.
    std::array<i32, 8> count{};
    for (const i32 t : history)
        if (t >= 0 && t < i32(count.size())) ++count[size_t(t)];

    const i32 tactic = state.tactic;
    const bool throwCooling = f.now - state.lastThrowTime < state.throwInterval;
    const bool inThrow = isThrowTactic(tactic);
    const bool inFire = tactic == IFTFireAtTarget;
    const bool idle = tactic == IFTNone;
    const bool inMoveTactic = (tactic == IFTAdvanceOnTarget || tactic == IFTMoveToTargetCover ||
                               tactic == IFTUseOwnCover) &&
                              f.mobile;
    // At most one throw may be among the remembered tactics, and the front entry must not be one.
    // Without a range weapon this limit is waived below, since throwing is then all the bot can
    // do.
    const bool throwAllowed = count[IFTThrowAtTarget] + count[IFTThrowAtCoverPoint] + count[IFTThrowFromPosition] < 2 &&
                              !(!history.empty() && isThrowTactic(history.front()));
    const bool throwOpen =
        f.hasThrowWeapon && !throwCooling && (inMoveTactic || idle) && (throwAllowed || !f.hasRangeWeapon);
    // Divides by the number of remembered uses: 0.4 stays 0.4 after none or one and falls to 0.2
    // after two.
    const auto damped = [&](f32 p, i32 t) { return count[size_t(t)] > 0 ? p / f32(count[size_t(t)]) : p; };

    i32 fallback = IFTNone;
    i32 chosen = IFTNone;
    // Each eligible candidate becomes the fallback when it is the first, then draws once.
    const auto consider = [&](i32 candidate, bool eligible, const auto& probability) {
        // Once a tactic is chosen, later candidates neither draw nor change the fallback, so the
        // number of random values used varies from call to call.
        if (chosen != IFTNone || !eligible) return;
        if (fallback == IFTNone) fallback = candidate;
        const f32 p = probability();
        const f32 r = RandomGenerator::unitDraw(generator.next());
        if (r < p) chosen = candidate;
    };

    consider(IFTFireAtTarget, f.hasRangeWeapon && !inFire, [&] {
        // With eight remembered uses this is still 1 / 0.8 = 1.25, so history alone never brings
        // it below 1. A move tactic scales it to a fifth, and phase 2 of a throw sets it to 0 so
        // that firing cannot break off the throw.
        f32 p = count[IFTFireAtTarget] > 0 ? 1.0f / (0.1f * f32(count[IFTFireAtTarget])) : 1.0f;
        if (inMoveTactic) p *= 0.2f;
        if (inThrow && state.phase == 2) p = 0.0f;
        return p;
    });
    consider(IFTThrowAtTarget, throwOpen, [&] {
        // The path test is made only for a target that is not a bot. A blocked path leaves a small
        // chance of 0.05 instead of ruling the throw out.
        return f.targetIsBot || (f.canThrowAtTarget && f.canThrowAtTarget()) ? 0.5f : 0.05f;
    });
    consider(IFTThrowAtCoverPoint, throwOpen && f.targetCoverPoints > 0, [&] {
        // One cover point gives 1 - 1/3 = 0.67 and two give 1 - 1/9 = 0.89.
        const f32 n = f32(f.targetCoverPoints);
        return 1.0f - 1.0f / (2.0f * n * n + 1.0f);
    });
    // Here the path test belongs to the eligibility, an argument evaluated before the call, so it
    // can run even when an earlier candidate has already been chosen.
    consider(IFTThrowFromPosition,
             throwOpen && (f.targetIsBot || (f.canThrowFromPosition && f.canThrowFromPosition())),
             [] { return 0.5f; });
    consider(IFTUseOwnCover, f.mobile && f.ownCoverPoints > 0 && idle, [&] {
        // A cover value of 0 gives no chance, 1 gives 0.5 and 3 gives 0.9, before damping.
        const f32 c = f.ownCoverValue;
        return damped(1.0f - 1.0f / (1.0f + c * c), IFTUseOwnCover);
    });
    consider(IFTMoveToTargetCover, f.mobile && f.targetCoverPoints > 0 && idle,
             [&] { return damped(0.4f, IFTMoveToTargetCover); });
    consider(IFTAdvanceOnTarget, f.mobile && !f.visible && idle && f.knownDistance > 1.0f,
             [&] { return damped(0.3f, IFTAdvanceOnTarget); });

    bool assigned = false;
    // When no draw succeeds and a tactic is already running, that tactic and its phase go on
    // untouched. Only an idle bot takes the fallback.
    if (chosen != IFTNone || idle)
    {
        state.tactic = chosen != IFTNone ? chosen : fallback;
        state.phase = 0;
        assigned = true;
    }
    // Stamped on every call, changed or not, because the staleness test measures the time since
    // the last decision and not since the last change.
    state.decisionTime = f.now;
    return assigned;
}

BBPFireInfantery::BBPFireInfantery(i32 planId) : BBPFireInfantery(planId, botCountFromSettings()) {}

BBPFireInfantery::BBPFireInfantery(i32 planId, i32 botCount)
    : BBPFireBase(planId, "BBPFireInfantery", botCount), fireOrders(arrays.make(InfantryFireOrder{})),
      fireStates(arrays.make(InfantryFireState{}))
{
}

BBPFireInfantery::~BBPFireInfantery() = default;

const InfantryFireOrder* BBPFireInfantery::getFireOrder(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? &fireOrders[i] : nullptr;
}

InfantryFireOrder* BBPFireInfantery::orderEntry(const IBot* bot)
{
    const i32 i = indexOf(bot);
    return i >= 0 ? &fireOrders[i] : nullptr;
}

InfantryFireState* BBPFireInfantery::getFireState(const IBot* bot)
{
    const i32 i = indexOf(bot);
    return i >= 0 ? &fireStates[i] : nullptr;
}

// The two flags are not used by this builder. The state is reset only when the bot was disabled,
// so a repeated call during a fight keeps the tactic. The check must precede storeTarget, which
// enables the bot.
void BBPFireInfantery::setTarget(IBot* bot, AiHandle target, i32 slot, u8, u8)
{
    const i32 i = indexOf(bot);
    if (i < 0) return;
    if (!isEnabled(bot))
    {
        InfantryFireState& s = fireStates[i];
        s.tactic = IFTNone;
        s.phase = 0;
        s.lastThrowTime = 0.0f;
        s.throwInterval = 10.0f;
        // No longer matches a real target, so the next build finds the state stale and also clears
        // the history and the cover point.
        fireOrders[i].targetHandle = NoAiHandle;
    }
    storeTarget(bot, target, slot);
}

// The target must not be null. Any missing link from its unit to the occupant yields NoAiHandle.
AiHandle BBPFireInfantery::targetSoldierHandle(AiUnitEntry* target, i32 team)
{
    AiUnit* unit = target->getUnit();
    auto* instance = unit ? instanceAs<AiUnitInstance>(unit->getInstance(AiPlugInType::Unit)) : nullptr;
    AiUnit* soldier = instance ? instance->getOccupantUnit() : nullptr;
    return soldier ? soldier->getEntryHandle(team) : NoAiHandle;
}

// Fills the assessment in order of dependence and stops at the first gap. After Missing the later
// fields are not set; NoWeapon is answered only once the sensed record is known to exist, because
// the caller writes to it.
BBPFireInfantery::Gathered BBPFireInfantery::gather(IBot* bot, i32 i, Assessment& a)
{
    a.own = lookupAiHandle(bot->getVehicleHandle());
    a.armament = entryComponent<AiArmamentComponentBase>(a.own, AiPlugInType::Armament);
    a.physical = entryComponent<AiPlugInComponent>(a.own, AiPlugInType::Physical);
    a.control = entryComponent<AiPlugInComponent>(a.own, AiPlugInType::ControlInfo);
    AiObjectHandle* body = bot->getBody();
    if (!a.own || !a.armament || !a.physical || !a.control || !body) return Gathered::Missing;

    a.eye = body->getTransform()[3].xyz();
    a.ownPosition = a.own->getPosition();
    a.mobile = mobileOf(a.own);
    if (a.mobile)
    {
        // True only when driving and aiming share no control bit: masks 0110 and 0100 overlap, so
        // such a soldier cannot do both at once.
        a.canMoveAndAim = (partDriveMask(a.control) & partAimMask(a.control)) == 0;
        AiHandle carrierHandle = NoAiHandle;
        a.ownCarrier = carrierOf(a.own, carrierHandle);
        a.ownCoverPart = entryComponent<AiPlugInComponent>(a.ownCarrier, AiPlugInType::Cover);
    }

    const i32 team = i32(bot->getSide());
    a.targetHandle = targetHandle[i];
    a.target = lookupAiHandle(a.targetHandle);
    // The soldier replaces his vehicle only when this bot has a known entry for him; otherwise the
    // vehicle stays the target. The stored target handle is not changed, so each build decides
    // afresh.
    if (a.target && entryComponent<AiPlugInComponent>(a.target, AiPlugInType::Unit) && alwaysTargetsSoldier(a.target))
    {
        const AiHandle soldier = targetSoldierHandle(a.target, team);
        if (AiUnitEntry* s = lookupAiHandle(soldier); s && bot->findKnownEntry(soldier))
        {
            a.redirectedFrom = a.target;
            a.target = s;
            a.targetHandle = soldier;
        }
    }
    // Looked up with the handle after the redirection, so the record belongs to the soldier when
    // he has replaced the vehicle.
    a.sensed = a.target ? bot->findKnownEntry(a.targetHandle) : nullptr;
    a.targetPhysical = entryComponent<AiPlugInComponent>(a.target, AiPlugInType::Physical);
    if (!a.target || !a.targetPhysical || !a.sensed) return Gathered::Missing;

    IBotManager* bots = botManager();
    IBot* targetBot = bots && a.target->getUnit() ? bots->getBotByObject(a.target->getUnit()) : nullptr;
    a.targetIsBot = targetBot && targetBot->getControlMode() >= 1;
    a.targetPosition = a.target->getPosition();
    a.targetCarrier = carrierOf(a.target, a.targetCarrierHandle);
    a.targetCoverPart = entryComponent<AiPlugInComponent>(a.targetCarrier, AiPlugInType::Cover);
    // The flag makes this happen once per record; later builds leave the counters as they stand.
    if (!a.sensed->entryFlag)
    {
        a.sensed->hitCount = 0;
        a.sensed->fightMark = 0;
        a.sensed->entryFlag = true;
    }

    a.ignore = {a.own->getUnit(), a.target->getUnit()};
    // The soldier's vehicle is left out of the line tests too, or it could block the line to the
    // man inside it.
    if (a.redirectedFrom) a.ignore.push_back(a.redirectedFrom->getUnit());

    // This distance uses the target's actual position and drives the weapon choice. The known
    // values below come from the last sensed sample and drive the tactics and throws.
    a.distance = (a.targetPosition - a.ownPosition).length();
    a.knownPosition = a.sensed->worldSample;
    a.knownDirection = unitVectorOrZero(a.knownPosition - a.ownPosition);
    a.knownDistance = (a.knownPosition - a.ownPosition).length();

    a.combatType = partCombatType(a.targetPhysical);
    const std::vector<AiWeapon*>& weapons = a.armament->getWeapons();
    a.rangeSlot = selectWeaponSlotInRange(weapons, weaponSlot[i], a.distance, a.combatType, true, false);
    a.throwSlot = findThrowableWeaponSlot(weapons, a.distance, a.combatType);
    a.rangeWeapon = a.armament->getWeapon(a.rangeSlot);
    a.throwWeapon = a.armament->getWeapon(a.throwSlot);
    a.orderWeapon = a.armament->getWeapon(fireOrders[i].weaponSlot);
    if (a.rangeSlot < 0 && a.throwSlot < 0) return Gathered::NoWeapon;

    // The sample is kept in the target's own space, so the aim point moves and turns with the
    // target after it was sensed.
    a.target->getTransform().transformPoint(a.sensed->localSample, a.aimPoint);
    // Cheapest answer first: a line already recorded as blocked, then a target that is a bot,
    // which counts as visible, and only then a line test in the world. Without a world the target
    // counts as visible.
    if (a.sensed->isLineOfFireBlocked())
        a.visible = false;
    else if (a.targetIsBot)
        a.visible = true;
    else
    {
        IAiWorld* world = aiWorld();
        a.visible = !world || !world->isLineBlocked(a.eye, a.aimPoint, &a.ignore, false, 0.75f, true);
    }
    return Gathered::Ready;
}

// Acts on a changed target or a gap of more than five seconds; exactly five is not yet stale. With
// both throw times at 0 the throw cooldown is open at once.
void BBPFireInfantery::resetWhenStale(i32 i, const Assessment& a)
{
    InfantryFireState& s = fireStates[i];
    if (fireOrders[i].targetHandle == a.targetHandle && !(a.now - s.decisionTime > StaleDecisionTime)) return;
    s.tactic = IFTNone;
    s.tacticHistory.clear();
    s.lastThrowTime = 0.0f;
    s.throwInterval = 0.0f;
    s.coverObjectHandle = NoAiHandle;
    s.coverPointIndex = -1;
}

// The two path tests keep a pointer to the ignore list inside the assessment, so the facts must
// not outlive it. The build passes them on as a temporary, within the assessment's lifetime.
InfantryTacticFacts BBPFireInfantery::tacticFacts(const Assessment& a) const
{
    InfantryTacticFacts f;
    f.hasRangeWeapon = a.rangeWeapon != nullptr;
    f.hasThrowWeapon = a.throwWeapon != nullptr;
    f.mobile = a.mobile != nullptr;
    f.visible = a.visible;
    f.targetIsBot = a.targetIsBot;
    f.ownCoverPoints = a.ownCoverPart ? coverPointCount(a.ownCarrier) : 0;
    f.targetCoverPoints = a.targetCoverPart ? coverPointCount(a.targetCarrier) : 0;
    f.ownCoverValue = coverValueOf(a.ownCarrier);
    f.knownDistance = a.knownDistance;
    f.now = a.now;
    AiWeapon* thrown = a.throwWeapon;
    const std::vector<AiUnit*>* ignore = &a.ignore;
    const auto canThrowTo = [thrown, ignore](const Vec3& to) {
        IAiWorld* world = aiWorld();
        return world && thrown && world->isBallisticPathClear(thrown, thrown->getAimPosition(), to, ignore);
    };
    f.canThrowAtTarget = [canThrowTo, to = a.aimPoint] { return canThrowTo(to); };
    // The tested point lies 5 short of the known position, on the bot's side: with the bot at x =
    // 0 and the target known at x = 20, it is x = 15.
    f.canThrowFromPosition = [canThrowTo, to = a.knownPosition - a.knownDirection * 5.0f] { return canThrowTo(to); };
    return f;
}

BAPStatement* BBPFireInfantery::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    const i32 i = indexOf(bot);

    Assessment a;
    switch (gather(bot, i, a))
    {
    case Gathered::Missing:
        // The bot is switched off until the next setTarget, but the plan it is running is handed
        // back rather than deleted.
        disable(bot);
        return bot->getCurrentPlan();
    case Gathered::NoWeapon:
        // The bot stays enabled here, so a later build can succeed once a weapon fits again.
        a.sensed->fightMark = -100;
        return bot->getCurrentPlan();
    case Gathered::Ready:
        break;
    }

    // Read once, so the staleness test, the throw cooldown and the decision stamp of this build
    // all use the same time.
    a.now = aiClockTime();
    resetWhenStale(i, a);
    const InfantryFireOrder& old = fireOrders[i];
    if (old.hasMovePosition)
    {
        a.hasMoveDistance = true;
        // Measured on the ground plane only; a difference in height does not count.
        a.moveDistance = std::sqrt(vectorTo(Vec2(a.ownPosition.x, a.ownPosition.z),
                                            Vec2(old.movePosition.x, old.movePosition.z))
                                       .lengthSquared());
    }

    bool ready = progressTactic(bot, i, a);
    // The choice stands to the left of the or, so it runs and stamps its decision time even when
    // progressTactic already answered true.
    ready = chooseInfantryTactic(fireStates[i], tacticFacts(a), globalRandomGenerator) || ready;

    // A copy: fields the new order does not set carry over from the last one, and changes to it
    // leave the stored order alone.
    InfantryFireOrder next = old;
    next.targetHandle = a.targetHandle;
    if (!prepareOrder(bot, i, a, next, ready))
    {
        dropPlan(bot);
        return nullptr;
    }
    return handOver(bot, i, a, next);
}
} // namespace vesk::tyr3::ai
