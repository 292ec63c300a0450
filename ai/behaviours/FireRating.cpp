/*
 * Provides the factors from which a fire behaviour builds a target's score. OwnView gathers the
 * bot's side of the comparison and must have been read successfully before the group and pursuit
 * ratings use it; isCandidate then filters targets, and the remaining functions answer multipliers
 * or sums for sighting, area, weapons, pursuit and group strength. Missing optional components
 * mostly yield neutral or zero values instead of a failure. Only OrderMatches carries state from
 * one rating to the next.
 */
#include "ai/behaviours/FireRating.h"

#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "ai/AIRadio.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/WeaponTemplate.h"
#include "game/RadioMessages.h"

#include <algorithm>
#include <vector>

namespace vesk::tyr3::ai::fire
{
bool OwnView::read(IBot* bot, bool withArmament)
{
    entry = bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
    if (!entry) return false;
    position = entry->getPosition();
    unit = entryComponent<AiUnitComponentBase>(entry, AiPlugInType::Unit);
    auto* physical = entryComponent<AiPhysicalComponentBase>(entry, AiPlugInType::Physical);
    armament = entryComponent<AiArmamentComponentBase>(entry, AiPlugInType::Armament);
    control = entryComponent<AiControlInfoComponent>(entry, AiPlugInType::ControlInfo);
    mobile = entryComponent<AiMobileComponentBase>(entry, AiPlugInType::Mobile);
    // Unit and Physical are required, the armament only on request. Control and mobile may stay
    // null after a true result, which is why the speed and velocity getters test mobile.
    if (!unit || !physical || (withArmament && !armament)) return false;
    type = physical->getStrType();
    return true;
}

bool OwnView::isAir() const
{
    return entry && entry->hasInformationType(ITAir);
}

f32 OwnView::maxSpeed() const
{
    return mobile ? mobile->getMaxSpeed() : 0.0f;
}

Vec3 OwnView::velocity() const
{
    return mobile ? mobile->getVelocity() : Vec3();
}

bool isCandidate(AiUnitEntry* target, i32 side)
{
    if (!target || target->getSide() == side) return false;
    auto* physical = entryComponent<AiPhysicalComponentBase>(target, AiPlugInType::Physical);
    // A target without a Physical component is refused, since its hit points could not be read
    // below.
    if (!physical) return false;
    if (target->hasInformationType(ITLowPriority) || target->hasInformationType(ITVegetation) ||
        target->hasInformationType(ITNoTemperature))
        return false;
    return physical->getHitPointFraction() > 0.0f;
}

f32 recentFactor(IBot* bot, AiHandle target, f32 now)
{
    f32 time = 0.0f;
    if (!bot->getLatestEventTime(target, &time)) return 1.0f;
    // The bonus fades linearly from 1.5 for an event happening now to 1.0 at an age of 30. An age
    // of 15 gives 1.5 - 0.5 * 0.5 = 1.25, and an event time ahead of now is held at 1.5.
    return 1.5f - 0.5f * std::min(std::max((now - time) / 30.0f, 0.0f), 1.0f);
}

f32 sightFactor(f32 now, f32 lastSeen)
{
    // Halves at an age of 20: 1 / (20 * 0.05 + 1) = 0.5. Nothing is clamped, so lastSeen must not
    // lie after now; a lead of 20 would make the divisor 0.
    return 1.0f / ((now - lastSeen) * 0.05f + 1.0f);
}

f32 fireRadioFactor(IBot* bot)
{
    return BehaviourBase::radioFactor(bot, {u32(kv::game::RMLocalFire), u32(kv::game::RMLocalCoverMe)},
                                      {u32(kv::game::RMLocalHoldFire)});
}

IStrategicArea* botArea(IBot* bot)
{
    IAiWorld* world = aiWorld();
    return world ? findStrategicArea(world->getBotStrategyValueA(bot)) : nullptr;
}

f32 areaFactor(IStrategicArea* area, const Vec3& point)
{
    // A bot without an area gets 1.0 everywhere, so the lack of one penalises no target.
    return area && !area->isInside(point) ? 0.75f : 1.0f;
}

Vec3 positionNow(AiUnitEntry* target, const Vec3& fallback)
{
    auto* mobile = entryComponent<AiMobileComponentBase>(target, AiPlugInType::Mobile);
    if (!mobile) return fallback;
    Vec3 out;
    mobile->predictPositionNow(out);
    return out;
}

Vec3 velocityOf(AiUnitEntry* target)
{
    auto* mobile = entryComponent<AiMobileComponentBase>(target, AiPlugInType::Mobile);
    return mobile ? mobile->getVelocity() : Vec3();
}

f32 maxSpeedOf(AiUnitEntry* target)
{
    auto* mobile = entryComponent<AiMobileComponentBase>(target, AiPlugInType::Mobile);
    return mobile ? mobile->getMaxSpeed() : 0.0f;
}

CombatStrengthType strTypeOf(AiUnitEntry* target)
{
    auto* physical = entryComponent<AiPhysicalComponentBase>(target, AiPlugInType::Physical);
    return physical ? physical->getStrType() : CSTInfantry;
}

f32 targetValue(CombatStrengthType type)
{
    IAISettings* settings = getAISettings();
    // Without settings the value is 0, which also makes every groupValue sum 0.
    return settings ? settings->getCombatStrengthWeight(type) : 0.0f;
}

AiUnitComponentBase* unitOf(AiUnitEntry* entry)
{
    return entryComponent<AiUnitComponentBase>(entry, AiPlugInType::Unit);
}

WeaponRating rateWeapons(AiArmamentComponentBase* armament, CombatStrengthType targetType,
                         const KnownEntry* record, f32 distance, bool minRangeRule)
{
    WeaponRating out;
    if (!armament) return out;
    const std::vector<AiWeapon*>& weapons = armament->getWeapons();
    for (size_t j = 0; j < weapons.size(); ++j)
    {
        AiWeapon* weapon = weapons[j];
        const WeaponTemplate* t = weapon ? weapon->getWeaponTemplate() : nullptr;
        if (!t) continue;
        // The range is taken before the ammunition and minimum range tests, so an empty weapon or
        // one too long for this distance still counts towards maxRange.
        out.maxRange = std::max(out.maxRange, t->maxRange);
        const i32 rounds = weapon->getRounds();
        const f32 ammo = rounds == -1 ? UnlimitedAmmunition : f32(rounds);
        // Skipping empty weapons also keeps the division by ammo below from meeting 0.
        if (ammo <= 0.0f) continue;
        if (minRangeRule && t->minRange > distance) continue;
        f32 misses = 0.0f;
        // What was fired without hitting counts against the weapon. Slots past the record's
        // arrays, or a missing record, count as no misses.
        if (record && j < StrengthSlotCount) misses = record->firedStrength[j] - record->hitStrength[j];
        // Misses weigh more the fewer rounds are left. Strength 40 with 10 rounds and no misses
        // rates 40 / (10 / 10 + 1) = 20; with 2 misses it rates 40 / (50 / 10 + 1), about 6.7.
        const f32 rating = f32(t->getStrength(targetType)) / ((misses * 20.0f + 10.0f) / ammo + 1.0f);
        // The strict comparison lets the lower index win a tie.
        if (rating > out.best)
        {
            out.best = rating;
            out.weapon = i32(j);
        }
    }
    return out;
}

f32 pursuitBeyondRange(const Vec3& dir, const Vec3& targetVelocity, f32 targetMaxSpeed, f32 ownMaxSpeed,
                       const Vec3& ownVelocity)
{
    // A target at most 5 faster than the bot can still be followed, so it gets the flat 0.25,
    // which is also the highest value the formula below can reach.
    if (targetMaxSpeed - ownMaxSpeed <= 5.0f) return 0.25f;
    // up x dir
    const Vec3 side(dir.z, 0.0f, -dir.x);
    const f32 a = side.dot(ownVelocity);
    const f32 b = side.dot(targetVelocity);
    // Only a growing distance counts; a target the bot is closing on adds 0. With dir along +z,
    // the target moving away at 10 and the bot standing still, c is 10, e is 0 and the result is
    // 0.25 / (20 + 5 + 1), about 0.0096.
    const f32 c = std::max(dir.dot(targetVelocity) - dir.dot(ownVelocity), 0.0f);
    const f32 e = std::max(b - a, 0.0f);
    return 0.25f / (2.0f * (e + c) + 0.5f * targetVelocity.length() + 1.0f);
}

f32 pursuitFactor(const OwnView& own, AiArmamentComponentBase* armament, AiUnitEntry* target, f32 dist,
                  const Vec3& dir, f32 maxRange)
{
    const Vec3 tvel = velocityOf(target);
    const f32 tspeed = tvel.length();
    // Only a ground bot facing an air target takes this branch, and it needs a non-null armament.
    // Anti-aircraft weapons give the full factor within 90 percent of the range and otherwise fall
    // through to the general rules; other weapons give up beyond half the range or above a target
    // speed of 15.
    if (!own.isAir() && target->hasInformationType(ITAir))
    {
        if (armament->isAntiAircraft())
        {
            if (maxRange * 0.9f > dist) return 1.0f;
        }
        else if (maxRange * 0.5f < dist || tspeed > 15.0f)
            return 0.0f;
    }
    // This comes before the range test, so a target that cannot move keeps the full factor even
    // out of range.
    if (!entryComponent<AiMobileComponentBase>(target, AiPlugInType::Mobile)) return 1.0f;
    // In range, speed alone lowers the factor: a target moving at 2 gets 1 / (1 + 1) = 0.5.
    if (dist <= maxRange) return 1.0f / (0.5f * tspeed + 1.0f);
    return pursuitBeyondRange(dir, tvel, maxSpeedOf(target), own.maxSpeed(), own.velocity());
}

f32 groupValue(const OwnView& own, AiUnitEntry* target, AiHandle handle, i32 side, f32 k, OrderMatches& order,
               f32& threat)
{
    const CombatStrengthType targetType = strTypeOf(target);
    const f32 value = targetValue(targetType);
    const f32 ownAgainst = own.unit->getBattleStrength(targetType);
    f32 sum = 0.0f;
    // The caller's threat is overwritten, not added to.
    threat = 0.0f;
    // The bot's own strength enters once per member, so larger groups rate higher. With own
    // strength 3, value 2, k 1, no order factor, temperatures of 0 and two members of strength 2
    // and 1, the sum is (3 + 2) * 2 + (3 + 1) * 2 = 18 and the threat is 3. Type and value come
    // from the given target, for the other members too.
    forEachGroupMember(target, handle, side,
                       [&](AiUnitEntry* member, AiHandle h)
                       {
                           AiUnitComponentBase* unit = unitOf(member);
                           const f32 against = unit ? unit->getBattleStrength(own.type) : 0.0f;
                           threat += against;
                           sum += (ownAgainst + against + member->getBasicTemperature()) * value *
                                  order.factorFor(h) * k;
                       });
    return sum;
}

bool isLineOfFireBlocked(IBot* bot, AiUnitEntry* own, AiUnitEntry* target, const Vec3& to)
{
    IAiWorld* world = aiWorld();
    // Without a world nothing can be tested, and the line counts as free.
    if (!world) return false;
    AiObjectHandle* body = bot->getBody();
    const Vec3 from = body ? body->getTransform()[3].xyz() : own->getPosition();
    // Both ends of the line lie at units, so the two are left out of the test; otherwise they
    // could block their own line.
    std::vector<AiUnit*> ignore{own->getUnit(), target->getUnit()};
    return world->isLineBlocked(from, to, &ignore, bot->getLinkValue() != 0, 0.7f, true);
}

OrderMatches::OrderMatches(IBot* bot, u8 behaviour, f32 orderFactor)
    : bot(bot), behaviour(behaviour), orderFactor(orderFactor),
      ordered(bot->getUseModifiers() && bot->isModifierBehaviour(behaviour))
{
}

f32 OrderMatches::factorFor(AiHandle member)
{
    if (!ordered) return 1.0f;
    const std::list<u32>& objects = bot->getIdList(behaviour);
    // Once as many matches were counted as the order has objects, the list search is skipped.
    // Matches count calls, not distinct handles: asking twice for the same member uses up two. An
    // empty list ends here at once.
    if (matches >= objects.size()) return 1.0f;
    if (std::find(objects.begin(), objects.end(), member) == objects.end()) return 1.0f;
    ++matches;
    return orderFactor;
}

bool OrderMatches::isOrderWithoutObjects() const
{
    // In this case factorFor answers 1.0 for every member, so the order shows only through this
    // query.
    return ordered && bot->getIdList(behaviour).empty();
}
} // namespace vesk::tyr3::ai::fire
