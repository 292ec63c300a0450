/*
 * A full evaluation rates enemies in two passes, first the bot's remembered sightings and then the
 * units the AI world lists, and commits one target and weapon. Both passes go through the same
 * rating lambda. The outcome lives in per-bot slots for target, preferred weapon, dirty flag and
 * utility. A cheap update goes through keepScore and rates nothing. The target slot has to be
 * written before assignTarget runs, because that method reads the handle from there.
 */
#include "ai/behaviours/BBFireLargeBore.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IFirePlanBuilder.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiControlInfoInstance.h"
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
const BehaviourFactory largeBoreFactory = BehaviourRegistry::registerFactory(
    "BBFireLargeBore",
    [](i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
       std::shared_ptr<UtilityCurve> curve, const f32* modifiers) -> IBehaviour*
    {
        PlanBuilderBase* builder = BehaviourRegistry::createListedPlanBuilder("BBFireLargeBore", variant, id);
        auto* behaviour = new (std::nothrow)
            BBFireLargeBore(u8(id), u8(group), builder, bits, std::move(curve), modifiers, false);
        checkAiAllocation(behaviour);
        return behaviour;
    });

// What one pass found best.
struct Best
{
    f32 score = 0.0f;
    AiHandle handle = NoAiHandle;
    i32 weapon = -1;
    bool fromWorld = false;
};
} // namespace

BBFireLargeBore::BBFireLargeBore(u8 id, u8 group, PlanBuilderBase* planBuilder,
                                 const std::vector<u8>& maskBits, std::shared_ptr<UtilityCurve> curve,
                                 const f32* factors, bool driverMode)
    : FireBehaviour(id, group, planBuilder, maskBits, std::move(curve), factors, "BBFireLargeBore"),
      driverMode(driverMode)
{
}

BBFireLargeBore::BBFireLargeBore(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount, bool driverMode)
    : FireBehaviour(id, group, planBuilder, {}, nullptr, nullptr, "BBFireLargeBore", botCount),
      driverMode(driverMode)
{
}

// Takes the target from the per-bot slot, not from an argument, so setTarget must come first. The
// bot is given its target handle even when there is no fire builder.
void BBFireLargeBore::assignTarget(IBot* bot, i32 weapon, bool flagA, bool flagB, bool flagC)
{
    const i32 i = indexOf(bot);
    if (i < 0) return;
    bot->setTargetHandle(targetOf(i));
    if (!fireBuilder) return;
    if (fireBuilder->getVehicleKind() == IFirePlanBuilder::Fire2d)
        fireBuilder->setTargetWithOption(bot, targetOf(i), weapon, flagA, flagB, flagC);
    else
        fireBuilder->setTarget(bot, targetOf(i), weapon, flagA, flagB);
}

f32 BBFireLargeBore::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    if (!evaluate) return keepScore(bot, i);

    fire::OwnView own;
    if (!fireBuilder || !own.read(bot, !driverMode)) return giveUp(bot);
    const i32 s = i32(bot->getSide());
    AiArmamentComponentBase* A = own.armament;
    if (driverMode)
    {
        // The iterator starts at 0 so that the lookup yields the first secondary entry. Its
        // armament replaces the bot's own in A for the weapon ratings and the pursuit factor,
        // while position and mobility still come from own.
        i32 iterator = 0;
        AiUnitEntry* station = lookupAiHandle(own.entry->firstSecondaryEntry(iterator, s));
        A = entryComponent<AiArmamentComponentBase>(station, AiPlugInType::Armament);
        if (!A)
        {
            // Nothing to fire with: no choice to make again.
            dirty[i] = 0;
            if (planBuilder) planBuilder->disable(bot);
            return storeUtility(bot, 0.0f);
        }
    }

    const f32 now = aiClockTime();
    const Vec3 P = own.position;
    IStrategicArea* area = fire::botArea(bot);
    const f32 areaF = fire::areaFactor(area, P);
    const f32 threshold = f32(bot->getStrengthThreshold());
    fire::OrderMatches order(bot, id, orderFactor(bot));
    // Read before the setTarget calls below, which would overwrite the handle that a kept target
    // is restored from.
    const AiHandle prevHandle = targetOf(i);
    const i32 prevWeapon = preferredWeapons[i];
    Best first, dangerous;
    bool kept = false;
    f32 keptScore = 0.0f;

    // g, range, k and the group sum as both passes share them; false when T is no candidate.
    auto rate = [&](AiUnitEntry* T, AiHandle h, const Vec3& Q, f32 dist, const Vec3& dir,
                    const fire::WeaponRating& weapons, const Vec3& aimPoint, f32& c, f32& threat) -> bool
    {
        const f32 maxRange = weapons.maxRange;
        const bool targetMobile = entryComponent<AiMobileComponentBase>(T, AiPlugInType::Mobile) != nullptr;
        const f32 g = fire::pursuitFactor(own, A, T, dist, dir, maxRange);
        // Past 0.89 of the range (890 for a maximum of 1000) a bot without a mobile component
        // cannot close in, so the target is dropped. Within that range the same bot needs a clear
        // line of fire, since it cannot move to get one; a mobile bot skips that test.
        if (dist > 0.89f * maxRange)
        {
            const Vec3 at = T->getPosition();
            if (!own.mobile || isSearchMapCellFree(own.mobile->getVehicleNumber(), at)) return false;
        }
        else if (!own.mobile)
        {
            Vec3 to = aimPoint;
            if (targetMobile) to = to + (Q - T->getPosition());
            if (fire::isLineOfFireBlocked(bot, own.entry, T, to)) return false;
        }
        f32 k = areaF;
        if (own.mobile && area && !area->isInside(Q)) k *= 0.75f;
        if (!fire::unitOf(T) || !hasRootPcoFlag(h, s)) return false;

        const f32 sum = fire::groupValue(own, T, h, s, k, order, threat);
        // Closeness enters as 1 - q. With a maxRange of 600, a distance of 40 or less gives q 0.1
        // and a factor of 0.9, 200 gives 0.5, and from 400 on q is 1 and the value 0.
        const f32 q = std::clamp(1.5f * dist / maxRange, 0.1f, 1.0f);
        c = (1.0f - q) * sum * g * weapons.best;
        return true;
    };

    auto remembered = [&](const KnownEntry* R)
    {
        AiUnitEntry* T = lookupAiHandle(R->handle);
        if (!fire::isCandidate(T, s)) return;
        if (R->entryFlag && R->partIndex < 0) return;
        const f32 recentF = fire::recentFactor(bot, R->handle, now);
        const Vec3 Q = fire::positionNow(T, R->worldSample);
        const Vec3 d = Q - P;
        // The floor of 0.5 keeps the division for the direction finite when bot and target share a
        // position.
        const f32 dist = std::max(d.length(), 0.5f);
        const Vec3 aimPoint = transformedPoint(T->getTransform(), R->localSample);
        const fire::WeaponRating weapons = fire::rateWeapons(A, fire::strTypeOf(T), R, dist, true);
        if (weapons.best == 0.0f) return;
        f32 sightF = 1.0f;
        // An unseen enemy fades with the age of the sighting and skips the limit test. One in view
        // must lie within the control limits if the bot cannot move, and is rejected if that bot
        // has no control component.
        if (R->unseen)
            sightF = fire::sightFactor(now, R->unseenSince);
        else if (!own.mobile && !(own.control && own.control->isPointWithinLimits(aimPoint)))
            return;
        f32 c = 0.0f, threat = 0.0f;
        if (!rate(T, R->handle, Q, dist, d * (1.0f / dist), weapons, aimPoint, c, threat)) return;
        c *= sightF * recentF;
        // A group whose threat does not exceed the threshold is scaled by the weak-group factor. A
        // stronger one still goes into first: dangerous is filled by the second pass alone.
        if (threshold >= threat) c *= fire::WeakGroupFactor;
        if (c > first.score) first = {c, R->handle, weapons.weapon, false};
    };
    fire::forEachRemembered(bot, remembered);

    IAiWorld* world = aiWorld();
    if (world && !A->isAntiAircraft())
    {
        std::vector<AiHandle> listed;
        world->findEnemyUnits(listed, bot, 850.0f);
        for (AiHandle h : listed)
        {
            AiUnitEntry* T = lookupAiHandle(h);
            if (!fire::isCandidate(T, s)) continue;
            const f32 recentF = fire::recentFactor(bot, h, now);
            if (!own.mobile && !(own.control && own.control->isPointWithinLimits(T->getPosition()))) continue;
            const Vec3 Q = fire::positionNow(T, T->getPosition());
            const Vec3 d = Q - P;
            const f32 dist = std::max(d.length(), 0.5f);
            const fire::WeaponRating weapons = fire::rateWeapons(A, fire::strTypeOf(T), nullptr, dist, false);
            if (weapons.best == 0.0f) continue;
            f32 c = 0.0f, threat = 0.0f;
            if (!rate(T, h, Q, dist, d * (1.0f / dist), weapons, T->getPosition(), c, threat)) continue;
            // With a recent factor of 1, a listed enemy rated 0.8 enters with 0.6 and loses to a
            // remembered one at 0.7. A weak group from the list competes in first with this
            // discount alone, without the weak-group factor.
            c *= recentF * 0.75f;
            if (threshold >= threat)
            {
                if (c > first.score) first = {c, h, weapons.weapon, true};
                continue;
            }
            if (h == prevHandle) kept = true, keptScore = c;
            if (c > dangerous.score) dangerous = {c, h, weapons.weapon, true};
        }
    }

    const f32 radioF = fire::fireRadioFactor(bot);
    if (dangerous.score > 0.0f)
    {
        setTarget(i, dangerous.handle);
        i32 W = dangerous.weapon;
        // The previous target returns together with its weapon, yet the score below is still
        // computed from the best dangerous enemy. Clearing kept otherwise makes dirty 1, which
        // asks for a new choice.
        if (kept && fire::keepsPrevious(keptScore, dangerous.score))
        {
            setTarget(i, prevHandle);
            W = prevWeapon;
        }
        else
            kept = false;
        preferredWeapons[i] = W;
        assignTarget(bot, W, false, false, true); // a dangerous target comes from the world's units
        f32 best = dangerous.score;
        if (order.isOrderWithoutObjects()) best *= orderFactor(bot);
        dirty[i] = kept ? 0 : 1;
        return storeFireScore(bot, riseCurveLookup(2.0f * best) * radioF * weight);
    }
    dirty[i] = kept ? 0 : 1;
    if (first.score <= 0.0f)
    {
        bot->setTargetHandle(NoAiHandle);
        if (planBuilder) planBuilder->disable(bot);
        setTarget(i, NoAiHandle);
        return storeUtility(bot, 0.0f);
    }
    setTarget(i, first.handle);
    preferredWeapons[i] = first.weapon;
    assignTarget(bot, first.weapon, false, false, first.fromWorld);
    // The order factor multiplies the stored score after the curve here, while in the branch above
    // it enters the curve's argument. As utility is changed in place, the return value is read
    // from the slot and not from storeFireScore.
    storeFireScore(bot, riseCurveLookup(2.0f * first.score) * radioF * first.score);
    if (order.isOrderWithoutObjects()) utility[i] *= orderFactor(bot);
    return utility[i];
}
} // namespace vesk::tyr3::ai
