// What the fire behaviours share when they rate targets: the view of the bot's own vehicle
// (its entry and components), the tests a candidate must pass, the weapon rating against a
// target, the pursuit factor, the strategic-area factor and the walk over a target's unit
// group. The behaviours (BBFire, BBFireLargeBore, BBFire3d, BBFireUnarmed) combine them each
// in their own way.
//
//   fire::OwnView own;
//   if (!own.read(bot)) return giveUp(bot);                  // a component is missing
//   fire::WeaponRating r = fire::rateWeapons(own.armament, target, record, distance, false);
//
// Main thread only; nothing here keeps state between calls.
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IBot.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <cstddef>

namespace vesk::tyr3::ai
{
class AiArmamentComponentBase;
class AiControlInfoComponent;
class AiMobileComponentBase;
class AiPhysicalComponentBase;
class AiUnitComponentBase;
class IBot;
class IStrategicArea;
struct KnownEntry;

namespace fire
{
// Unlimited ammunition (-1) rates as this many shots.
constexpr f32 UnlimitedAmmunition = 65536.0f;
// The previous target stays unless the best one scores more than this times its score.
constexpr f32 Retention = 1.2f;
// A weak target group (threat at or below the bot's strength threshold) counts this much.
constexpr f32 WeakGroupFactor = 0.33f;

// Whether the previous target (scoring keptScore) stays against the best one.
inline bool keepsPrevious(f32 keptScore, f32 best)
{
    return keptScore * Retention > best;
}

// The bot's own vehicle as the fire behaviours read it.
struct OwnView
{
    AiUnitEntry* entry = nullptr;
    Vec3 position;
    AiUnitComponentBase* unit = nullptr;
    CombatStrengthType type = CSTInfantry;
    AiArmamentComponentBase* armament = nullptr;
    AiControlInfoComponent* control = nullptr; // may be null
    AiMobileComponentBase* mobile = nullptr;   // null for a fixed gun

    // The controlled entry and its components; false when the entry or its Unit, Physical or
    // (with withArmament) Armament component is missing.
    bool read(IBot* bot, bool withArmament = true);
    bool isAir() const;
    f32 maxSpeed() const;
    Vec3 velocity() const;
};

// Whether the entry may be fired at by side s: it exists, is of another side, has a Physical
// component, is not low priority, vegetation or without temperature, and is alive.
bool isCandidate(AiUnitEntry* target, i32 side);
// 1.5 right after a danger reported by the target, falling to 1.0 over 30 s; 1.0 without one.
f32 recentFactor(IBot* bot, AiHandle target, f32 now);
// 1 / ((now - lastSeen) x 0.05 + 1): how much a sighting counts that is no longer in sight.
f32 sightFactor(f32 now, f32 lastSeen);

// (1 + RMLocalFire) x (1 + RMLocalCoverMe) x (1 - RMLocalHoldFire), by the levels the bot
// heard; 1 without a radio.
f32 fireRadioFactor(IBot* bot);

// The strategic area the bot's side sends the bot to; null without one.
IStrategicArea* botArea(IBot* bot);
// 0.75 when the bot has an area and the point lies outside it, else 1.0.
f32 areaFactor(IStrategicArea* area, const Vec3& point);

// Where a target is now: its Mobile component's prediction, else the fallback.
Vec3 positionNow(AiUnitEntry* target, const Vec3& fallback);
// The target's velocity; zero without a Mobile component.
Vec3 velocityOf(AiUnitEntry* target);
// The Mobile plug-in's maxSpeed of the target; 0 without a Mobile component.
f32 maxSpeedOf(AiUnitEntry* target);
CombatStrengthType strTypeOf(AiUnitEntry* target);
// The AI settings' value of a target type (1, 3, 8, 15, 1, 6 by default); 0 without settings.
f32 targetValue(CombatStrengthType type);
AiUnitComponentBase* unitOf(AiUnitEntry* entry);

struct WeaponRating
{
    f32 best = 0.0f;     // the first strictly greatest rating
    i32 weapon = -1;     // its index
    f32 maxRange = 0.0f; // the largest maxRange of the weapons present
};
// Rates the armament's weapons against a target of the type at the distance: strength /
// ((misses x 20 + 10) / ammunition + 1), with the misses the record counts (none without a
// record). With minRangeRule a weapon whose minRange exceeds the distance rates 0.
WeaponRating rateWeapons(AiArmamentComponentBase* armament, CombatStrengthType targetType,
                         const KnownEntry* record, f32 distance, bool minRangeRule);

// The pursuit factor of a target beyond weapon range: 0.25 when the target is not more than
// 5 faster than the bot, else smaller the faster the target moves away or across.
f32 pursuitBeyondRange(const Vec3& dir, const Vec3& targetVelocity, f32 targetMaxSpeed, f32 ownMaxSpeed,
                       const Vec3& ownVelocity);

// Calls visit for each record of the bot's memory: the enemies, then the neutral objects.
template <class Visit> void forEachRemembered(IBot* bot, Visit&& visit)
{
    for (const KnownEntry* record : bot->getEnemyKnown())
        if (record) visit(record);
    for (const KnownEntry* record : bot->getNeutralKnown())
        if (record) visit(record);
}

// Calls visit (entry, handle) for the target and then for each secondary entry of its unit
// group as side s sees it, until a handle does not resolve.
template <class Visit> void forEachGroupMember(AiUnitEntry* target, AiHandle handle, i32 side, Visit&& visit)
{
    visit(target, handle);
    i32 iterator = target->getPartIndex();
    for (AiHandle h = target->nextSecondaryEntry(iterator, side);;
         h = target->nextSecondaryEntry(iterator, side))
    {
        AiUnitEntry* member = lookupAiHandle(h);
        if (!member) break;
        visit(member, h);
    }
}

class OrderMatches;

// The pursuit factor of the large-bore and three-dimensional behaviours: against an aircraft
// (for a bot not in the air) 1 within 0.9 of the range of an anti-aircraft armament, else 0
// beyond half the range or above speed 15; otherwise 1 for a target that cannot move,
// 1 / (0.5 speed + 1) within range and pursuitBeyondRange beyond it.
f32 pursuitFactor(const OwnView& own, AiArmamentComponentBase* armament, AiUnitEntry* target, f32 dist,
                  const Vec3& dir, f32 maxRange);
// The target group's value as the large-bore and three-dimensional behaviours sum it: per
// member (own strength against the target's type + the member's strength against the bot +
// its basicTemp) x the target type's value x the order factor x k; threat receives the sum
// of the members' strengths against the bot.
f32 groupValue(const OwnView& own, AiUnitEntry* target, AiHandle handle, i32 side, f32 k, OrderMatches& order,
               f32& threat);

// Whether the fixed gun's line of fire from the bot to the aim point is blocked; false
// without an AI world.
bool isLineOfFireBlocked(IBot* bot, AiUnitEntry* own, AiUnitEntry* target, const Vec3& to);

// Counts the order's objects: the factor of a group member the bot's order names for the
// behaviour, and how many such members the evaluation met (the order's list caps it).
class OrderMatches
{
public:
    OrderMatches(IBot* bot, u8 behaviour, f32 orderFactor);
    // The order factor for a member the order names (while the count is below the list's
    // size), else 1.
    f32 factorFor(AiHandle member);
    // The bot's order names the behaviour but no objects.
    bool isOrderWithoutObjects() const;

private:
    IBot* bot;
    u8 behaviour;
    f32 orderFactor;
    bool ordered;
    size_t matches = 0;
};
} // namespace fire
} // namespace vesk::tyr3::ai
