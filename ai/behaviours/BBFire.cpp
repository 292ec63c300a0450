/*
 * Registers the two fire behaviours and runs the evaluation they share. A full evaluation reads
 * the bot's own situation into OwnView and then passes the rate lambda over the bot's memory; rate
 * returns early for a target that cannot be engaged and multiplies the factors of the others into
 * one score. Each new best writes its target straight into the bot's slot, so the previous target
 * and weapon are saved before the loop and put back after it if they still hold up. Other calls
 * only go through keepScore.
 */
#include "ai/behaviours/BBFire.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/FireRating.h"
#include "game/RadioMessages.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// typeName picks the builder list, so it has to be the name the behaviour is registered under;
// that is how BBFireInfantery gets its own builder while running BBFire's code. The builder comes
// first because the constructor takes it.
template <class Behaviour>
IBehaviour* makeFire(i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
                     std::shared_ptr<UtilityCurve> curve, const f32* modifiers, const char* typeName)
{
    PlanBuilderBase* builder = BehaviourRegistry::createListedPlanBuilder(typeName, variant, id);
    // The nothrow form yields null when memory runs out, so the check below sees the failure
    // before the pointer is handed on.
    auto* behaviour =
        new (std::nothrow) Behaviour(u8(id), u8(group), builder, bits, std::move(curve), modifiers);
    checkAiAllocation(behaviour);
    return behaviour;
}

const BehaviourFactory fireFactory = BehaviourRegistry::registerFactory(
    "BBFire",
    [](i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
       std::shared_ptr<UtilityCurve> curve, const f32* modifiers) -> IBehaviour*
    {
        return makeFire<BBFire>(id, variant, group, bits, std::move(curve), modifiers, "BBFire");
    });

const BehaviourFactory fireInfantryFactory = BehaviourRegistry::registerFactory(
    "BBFireInfantery",
    [](i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
       std::shared_ptr<UtilityCurve> curve, const f32* modifiers) -> IBehaviour*
    {
        return makeFire<BBFireInfantery>(id, variant, group, bits, std::move(curve), modifiers,
                                         "BBFireInfantery");
    });

// The strength type of the soldier the bot is (for vehicles that leave him exposed).
CombatStrengthType soldierTypeOf(IBot* bot, CombatStrengthType fallback)
{
    // A missing body, a body whose unit is no AiUnit, or an entry that does not resolve or lacks
    // its Physical component ends in the fallback. The caller passes its own type, so the
    // exposed-soldier comparison then changes nothing.
    AiObjectHandle* body = bot->getBody();
    auto* soldier = body ? dynamic_cast<AiUnit*>(body->getAiUnit()) : nullptr;
    AiUnitEntry* entry = soldier ? lookupAiHandle(soldier->getEntry(i32(bot->getSide()))) : nullptr;
    return entry && entryComponent<AiPhysicalComponentBase>(entry, AiPlugInType::Physical)
               ? fire::strTypeOf(entry)
               : fallback;
}
} // namespace

BBFire::BBFire(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
               std::shared_ptr<UtilityCurve> curve, const f32* factors)
    : FireBehaviour(id, group, planBuilder, maskBits, std::move(curve), factors, "BBFire")
{
}

BBFire::BBFire(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount)
    : FireBehaviour(id, group, planBuilder, {}, nullptr, nullptr, "BBFire", botCount)
{
}

f32 BBFire::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    if (!evaluate) return keepScore(bot, i);

    fire::OwnView own;
    if (!fireBuilder || !own.read(bot)) return giveUp(bot);
    const i32 s = i32(bot->getSide());
    const f32 now = aiClockTime();
    const Vec3 P = own.position;

    // A ground unit in water deeper than 1.5 drops its target: water level 20 over ground at 18
    // gives 2 and ends the evaluation here. Naval units and aircraft are exempt.
    IAiWorld* world = aiWorld();
    if (world && !own.entry->hasInformationType(ITNaval) && !own.isAir() &&
        world->getWaterLevel(P.x, P.z) - world->getGroundHeight(P.x, P.z) > 1.5f)
        return dropTarget(bot, i);

    const bool exposed = own.unit->hasExposedSoldier();
    const CombatStrengthType soldierType = exposed ? soldierTypeOf(bot, own.type) : own.type;
    IStrategicArea* area = fire::botArea(bot);
    const f32 areaF = fire::areaFactor(area, P);

    f32 best = 0.0f;
    i32 bestWeapon = -1;
    bool kept = false;
    f32 keptScore = 0.0f;
    // Both must be read before the loop, because setTarget overwrites the slot as soon as a
    // candidate leads.
    const AiHandle prevHandle = targetOf(i);
    const i32 prevWeapon = preferredWeapons[i];
    // The order acts in one of two places: on single group members through factorFor, or once on
    // the final best when it names the behaviour without objects.
    fire::OrderMatches order(bot, id, orderFactor(bot));
    const f32 threshold = f32(bot->getStrengthThreshold());

    auto rate = [&](const KnownEntry* R)
    {
        AiUnitEntry* T = lookupAiHandle(R->handle);
        if (!fire::isCandidate(T, s)) return;
        if (R->entryFlag && R->partIndex < 0) return;
        const f32 recentF = fire::recentFactor(bot, R->handle, now);
        const Vec3 Q = fire::positionNow(T, R->worldSample);
        const Vec3 d = Q - P;
        // The lower bound keeps the division for dir from hitting zero when the target is on top
        // of the bot.
        const f32 dist = std::max(d.length(), 0.5f);
        const Vec3 dir = d * (1.0f / dist);
        const Vec3 aimPoint = transformedPoint(T->getTransform(), R->localSample);

        f32 sightF = 1.0f;
        // Something that cannot move rates only targets in sight and within the limits of its
        // controls; without controls it rates none. A mobile one may also go after unseen targets,
        // scaled by the time since they were lost.
        if (R->unseen)
        {
            if (!own.mobile) return;
            sightF = fire::sightFactor(now, R->unseenSince);
        }
        else if (!own.mobile && !(own.control && own.control->isPointWithinLimits(aimPoint)))
            return;

        const CombatStrengthType targetType = fire::strTypeOf(T);
        const fire::WeaponRating weapons = fire::rateWeapons(own.armament, targetType, R, dist, false);
        if (weapons.best == 0.0f) return;
        const f32 maxRange = weapons.maxRange;

        const bool targetMobile = entryComponent<AiMobileComponentBase>(T, AiPlugInType::Mobile) != nullptr;
        const Vec3 tvel = fire::velocityOf(T);
        const f32 tspeed = tvel.length();
        f32 k = areaF;
        // This only lasts for targets decided in the air branch or pursued beyond range; the other
        // cases below replace k with 0.5.
        if (own.mobile && !own.isAir() && area && !area->isInside(Q)) k *= 0.75f;

        f32 g = 0.0f;
        bool decided = false;
        if (T->hasInformationType(ITAir))
        {
            // Anti-aircraft weapons get full marks within 90% of their range: with range 100, a
            // target at 80 gives g = 1, while one at 95 goes on to the general rating. Other
            // weapons score 0 against aircraft beyond half their range or faster than 5.
            if (own.armament->isAntiAircraft())
            {
                if (maxRange * 0.9f > dist) g = 1.0f, decided = true;
            }
            else if (maxRange * 0.5f < dist || tspeed > 5.0f)
                g = 0.0f, decided = true;
        }
        if (!decided)
        {
            // In range, a moving target counts less the faster it is: speed 10 gives 1 / (0.5 * 10
            // + 1), about 0.17, while one that cannot move gives 1.
            if (!targetMobile)
                k = 0.5f, g = 1.0f;
            else if (dist <= maxRange)
                k = 0.5f, g = 1.0f / (0.5f * tspeed + 1.0f);
            else
                g = fire::pursuitBeyondRange(dir, tvel, fire::maxSpeedOf(T), own.maxSpeed(), own.velocity());
        }

        if (dist > maxRange)
        {
            // A mobile bot may close a gap of up to five times its maximum speed. With range 100
            // and speed 10, a target at 140 stays in and one at 160 is out.
            if (!own.mobile || dist - maxRange > 5.0f * own.maxSpeed()) return;
        }
        else if (!own.mobile)
        {
            // The remembered sample is shifted by as much as Q differs from the entry's position,
            // so the line is tested to where the target is taken to be now.
            Vec3 to = aimPoint;
            if (targetMobile) to = to + (Q - T->getPosition());
            if (fire::isLineOfFireBlocked(bot, own.entry, T, to)) return;
        }

        if (!fire::unitOf(T) || !hasRootPcoFlag(R->handle, s)) return;

        const f32 value = fire::targetValue(targetType);
        const f32 ownAgainst = own.unit->getBattleStrength(targetType);
        f32 sum = 0.0f, threat = 0.0f;
        fire::forEachGroupMember(T, R->handle, s,
                                 [&](AiUnitEntry* X, AiHandle h)
                                 {
                                     // A member sitting in a vehicle counts with the vehicle's
                                     // strength, if that entry resolves to a unit.
                                     AiUnitComponentBase* Ux = fire::unitOf(X);
                                     if (Ux)
                                         if (AiUnitEntry* vehicle = lookupAiHandle(Ux->getVehicleEntry(s)))
                                             if (AiUnitComponentBase* v = fire::unitOf(vehicle)) Ux = v;
                                     const f32 against = Ux ? Ux->getBattleStrength(own.type) : 0.0f;
                                     threat += against;
                                     const f32 fA = order.factorFor(h);
                                     f32 b = against;
                                     // An exposed soldier can be the easier victim, so the larger
                                     // of the two strengths counts in the value; threat keeps the
                                     // strength against the bot's own type.
                                     if (exposed && Ux)
                                         b = std::max(Ux->getBattleStrength(soldierType), against);
                                     const f32 ib = std::trunc(b);
                                     sum += (ownAgainst + X->getBasicTemperature() + ib) * value * fA * k;
                                 });

        // Falls linearly with distance: 1 at the bot, a third at maximum range, 0 from 1.5 times
        // the range on.
        const f32 r = std::max(1.0f - dist / (1.5f * maxRange), 0.0f);
        f32 c = sum * g * k * weapons.best * sightF * r * recentF;
        if (threshold >= threat) c *= fire::WeakGroupFactor;

        // Set only if the previous target passed all the checks above this time; otherwise it
        // cannot be kept, whatever it scored before.
        if (R->handle == prevHandle) kept = true, keptScore = c;
        // The strict comparison leaves a tie with the earlier candidate and never picks a score of
        // 0.
        if (c > best)
        {
            best = c;
            setTarget(i, R->handle);
            bestWeapon = weapons.weapon;
        }
    };
    fire::forEachRemembered(bot, rate);

    const f32 radioF = fire::fireRadioFactor(bot);
    if (best <= 0.0f) return noTarget(bot, i, kept);

    i32 W = bestWeapon;
    // The loop has left the slot on the best target, so keeping the previous one means writing it
    // back, together with its weapon.
    if (kept && fire::keepsPrevious(keptScore, best))
    {
        setTarget(i, prevHandle);
        W = prevWeapon;
    }
    else
        kept = false;
    preferredWeapons[i] = W;
    assignTarget(bot, W, false, false);
    if (order.isOrderWithoutObjects()) best *= orderFactor(bot);
    // Only a change of target marks the bot dirty; a kept one leaves its plan as it is.
    dirty[i] = kept ? 0 : 1;
    return storeFireScore(bot, riseCurveLookup(2.0f * best) * radioF * weight);
}
} // namespace vesk::tyr3::ai
