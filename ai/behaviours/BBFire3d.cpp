/*
 * Registers BBFire3d and rates targets in two passes that share the bot's slot. The first goes
 * over the remembered enemies; the second, over enemies listed by the AI world, runs only if the
 * first did not meet the previous target. Candidates fall into three ranked categories, each with
 * its own best score and weapon. Only the first writes its target during the passes; the handles
 * of the other two wait in locals until the end, when the highest category with a positive score
 * is handed to the builder.
 */
#include "ai/behaviours/BBFire3d.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiWorld.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/FireRating.h"
#include "ai/planbuilders/PlanBuilderBase.h"

#include <algorithm>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const BehaviourFactory fire3dFactory = BehaviourRegistry::registerFactory(
    "BBFire3d",
    [](i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
       std::shared_ptr<UtilityCurve> curve, const f32* modifiers) -> IBehaviour*
    {
        PlanBuilderBase* builder = BehaviourRegistry::createListedPlanBuilder("BBFire3d", variant, id);
        auto* behaviour =
            new (std::nothrow) BBFire3d(u8(id), u8(group), builder, bits, std::move(curve), modifiers);
        checkAiAllocation(behaviour);
        return behaviour;
    });

// The entry of the target's primary unit; the target itself when it is one or the primary's
// entry does not resolve.
AiUnitEntry* primaryOf(AiUnitEntry* target, i32 side)
{
    // The fallback to the target itself means callers always get an entry they can measure,
    // provided the target they pass is not null.
    if (target->isPrimary()) return target;
    AiUnitEntry* primary = lookupAiHandle(target->getPrimaryEntry(side));
    return primary ? primary : target;
}
} // namespace

BBFire3d::BBFire3d(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                   std::shared_ptr<UtilityCurve> curve, const f32* factors)
    : FireBehaviour(id, group, planBuilder, maskBits, std::move(curve), factors, "BBFire3d")
{
}

BBFire3d::BBFire3d(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount)
    : FireBehaviour(id, group, planBuilder, {}, nullptr, nullptr, "BBFire3d", botCount)
{
}

f32 BBFire3d::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    if (!evaluate) return keepScore(bot, i);

    fire::OwnView own;
    if (!fireBuilder || !own.read(bot)) return giveUp(bot);
    AiArmamentComponentBase* A = own.armament;
    const i32 s = i32(bot->getSide());
    const f32 now = aiClockTime();
    const Vec3 P = own.position;
    Vec3 heading;
    own.entry->getDirection(heading);
    IStrategicArea* area = fire::botArea(bot);
    const f32 areaF = fire::areaFactor(area, P);
    const f32 threshold = f32(bot->getStrengthThreshold());
    fire::OrderMatches order(bot, id, orderFactor(bot));
    // Saved before the passes, since setTarget replaces the slot each time a first-category
    // candidate takes the lead.
    const AiHandle prevHandle = targetOf(i);
    const i32 prevWeapon = preferredWeapons[i];

    f32 best1 = 0.0f, best2 = 0.0f, best3 = 0.0f, sum3 = 0.0f;
    i32 bestWeapon1 = -1, bestWeapon2 = -1, bestWeapon3 = -1;
    AiHandle bestHandle2 = NoAiHandle, bestHandle3 = NoAiHandle;
    bool kept = false;
    f32 keptScore = 0.0f;

    // With unit vectors this gives 2 straight ahead, 1 abeam and 0.5 behind, where the floor
    // applies. The scores multiply it by 0.5, so the range becomes 1 down to 0.25.
    auto headingFactor = [&](const Vec3& dir) { return std::max(dir.dot(heading) + 1.0f, 0.5f); };
    // Near aircraft and far ground targets are preferred. With range 300, a target at 90 gives 0.8
    // if it flies and 0.1 if it does not; at 450 the aircraft is down to 0 and the ground target
    // is at 0.5.
    auto rangeFactor = [](AiUnitEntry* G, f32 dist, f32 maxRange)
    {
        return G->hasInformationType(ITAir) ? std::max(1.0f - dist / (1.5f * maxRange), 0.0f)
                                            : std::min(dist / (3.0f * maxRange), 1.0f);
    };
    auto remembered = [&](const KnownEntry* R)
    {
        AiUnitEntry* T = lookupAiHandle(R->handle);
        if (!fire::isCandidate(T, s)) return;
        const f32 recentF = fire::recentFactor(bot, R->handle, now);
        // Position, distance and pursuit are measured at the primary G, while the strength type,
        // weapon choice and group value come from the remembered entry T.
        AiUnitEntry* G = primaryOf(T, s);
        const Vec3 Q = fire::positionNow(G, R->worldSample);
        const Vec3 d = Q - P;
        const f32 dist = std::max(d.length(), 0.5f);
        const Vec3 dir = d * (1.0f / dist);
        const f32 sightF = R->unseen ? fire::sightFactor(now, R->unseenSince) : 1.0f;
        const fire::WeaponRating weapons = fire::rateWeapons(A, fire::strTypeOf(T), R, dist, false);
        if (weapons.best == 0.0f) return;
        const f32 maxRange = weapons.maxRange;
        const f32 g = fire::pursuitFactor(own, A, G, dist, dir, maxRange);
        // Only a bot that cannot move is held to a clear line of fire, and only within 89% of the
        // range; a mobile one can look for a better position.
        if (dist <= 0.89f * maxRange && !own.mobile)
        {
            Vec3 to = transformedPoint(T->getTransform(), R->localSample);
            if (entryComponent<AiMobileComponentBase>(G, AiPlugInType::Mobile))
                to = to + (Q - T->getPosition());
            if (fire::isLineOfFireBlocked(bot, own.entry, T, to)) return;
        }
        f32 k = areaF;
        if (own.mobile && !own.isAir() && area && !area->isInside(Q)) k *= 0.75f;
        if (!fire::unitOf(T) || !hasRootPcoFlag(R->handle, s)) return;
        f32 threat = 0.0f;
        // Returns the value of the whole group and collects its strength in threat, which the
        // threshold test below needs.
        f32 sum = fire::groupValue(own, T, R->handle, s, k, order, threat);
        if (G->hasInformationType(ITAir) && A->isAntiAircraft()) sum *= 2.0f;
        f32 c = rangeFactor(G, dist, maxRange) * headingFactor(dir) * 0.5f * sum * g * sightF * weapons.best *
                recentF;
        if (threshold >= threat) c *= fire::WeakGroupFactor;
        // Reached only if the previous target passed the checks above. It also switches off the
        // world pass below.
        if (R->handle == prevHandle) kept = true, keptScore = c;
        if (c > best1)
        {
            best1 = c;
            setTarget(i, R->handle);
            bestWeapon1 = weapons.weapon;
        }
    };
    fire::forEachRemembered(bot, remembered);

    IAiWorld* world = aiWorld();
    if (!kept && world)
    {
        std::vector<AiHandle> listed;
        world->findEnemyUnits(listed, bot, -1.0f);
        for (AiHandle h : listed)
        {
            // Remembered enemies had their turn in the first pass, even if they were rejected
            // there; rating them again would bypass that decision.
            if (bot->findKnown(h) != 0) continue;
            AiUnitEntry* T = lookupAiHandle(h);
            if (!fire::isCandidate(T, s)) continue;
            const f32 recentF = fire::recentFactor(bot, h, now);
            AiUnitEntry* G = primaryOf(T, s);
            const Vec3 Q = fire::positionNow(G, T->getPosition());
            const Vec3 d = Q - P;
            const f32 dist = std::max(d.length(), 0.5f);
            const Vec3 dir = d * (1.0f / dist);
            // No memory record exists for this enemy, hence the null. For the same reason its
            // position comes from the entry and no sight factor is applied.
            const fire::WeaponRating weapons = fire::rateWeapons(A, fire::strTypeOf(T), nullptr, dist, false);
            if (weapons.best == 0.0f) continue;
            const f32 maxRange = weapons.maxRange;
            const f32 g = fire::pursuitFactor(own, A, G, dist, dir, maxRange);
            if (dist > 0.89f * maxRange &&
                (!own.mobile || isSearchMapCellFree(own.mobile->getVehicleNumber(), T->getPosition())))
                continue;
            const bool hasUnit = fire::unitOf(T) != nullptr;
            // This category is judged by basic temperature instead of group strength, and without
            // the pursuit and recent factors. The scores add up but only the best one is aimed at:
            // 0.2 and 0.3 give sum3 = 0.5 with the second as target.
            if (T->hasInformationType(ITStructure) || (hasUnit && !hasRootPcoFlag(h, s)))
            {
                const f32 c3 = std::min(dist / (3.0f * maxRange), 1.0f) * headingFactor(dir) * 0.5f *
                               T->getBasicTemperature() * weapons.best * order.factorFor(h);
                sum3 += c3;
                if (c3 > best3) best3 = c3, bestHandle3 = h, bestWeapon3 = weapons.weapon;
                continue;
            }
            if (!hasUnit) continue;
            f32 threat = 0.0f;
            // The area factor is left out here by passing 1.0 for k.
            const f32 sum = fire::groupValue(own, T, h, s, 1.0f, order, threat);
            const f32 c2 =
                headingFactor(dir) * rangeFactor(G, dist, maxRange) * 0.5f * g * weapons.best * sum * recentF;
            // A group stronger than the bot's threshold competes directly with the remembered
            // targets. A weaker one goes to the second category instead of being scaled by
            // WeakGroupFactor as in the first pass.
            if (threshold < threat)
            {
                if (h == prevHandle) kept = true, keptScore = c2;
                if (c2 > best1)
                {
                    best1 = c2;
                    setTarget(i, h);
                    bestWeapon1 = weapons.weapon;
                }
            }
            else if (c2 > best2)
                best2 = c2, bestHandle2 = h, bestWeapon2 = weapons.weapon;
        }
    }

    const f32 radioF = fire::fireRadioFactor(bot);
    // A positive first-category score settles the choice, however high the other two are.
    if (best1 > 0.0f)
    {
        i32 W = bestWeapon1;
        // keptScore may come from either pass. Keeping the old target needs the slot written back,
        // because the leader has replaced it.
        if (kept && fire::keepsPrevious(keptScore, best1))
        {
            setTarget(i, prevHandle);
            W = prevWeapon;
        }
        else
            kept = false;
        preferredWeapons[i] = W;
        assignTarget(bot, W, false, false);
        if (order.isOrderWithoutObjects()) best1 *= orderFactor(bot);
        dirty[i] = kept ? 0 : 1;
        return storeFireScore(bot, riseCurveLookup(2.0f * best1) * radioF * weight);
    }
    dirty[i] = kept ? 0 : 1;
    f32 X = 0.0f;
    i32 W = -1;
    bool structure = false;
    // The second category outranks the third even with a lower score. For the third, X is the sum
    // over all its targets, while target and weapon belong to the single best one.
    if (best2 > 0.0f)
        X = best2, setTarget(i, bestHandle2), W = bestWeapon2;
    else if (sum3 > 0.0f)
        X = sum3, setTarget(i, bestHandle3), W = bestWeapon3, structure = true;
    else
        return noTarget(bot, i, kept);
    preferredWeapons[i] = W;
    assignTarget(bot, W, structure, structure);
    // sum3 raises the curve's input even when the second category wins: best2 = 0.2 and sum3 = 0.3
    // give rise(1.0) * 0.2 * radio.
    storeFireScore(bot, riseCurveLookup(2.0f * (best2 + sum3)) * X * radioF);
    // Here the order factor scales the finished score, after the curve; in the first category it
    // goes into the curve's input. That is why the stored value is changed in place and then
    // returned.
    if (order.isOrderWithoutObjects()) utility[i] *= orderFactor(bot);
    return utility[i];
}
} // namespace vesk::tyr3::ai
