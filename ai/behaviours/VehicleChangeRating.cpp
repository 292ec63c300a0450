/*
 * Rates one vehicle place for one bot as a single number: a combat value and a speed value are
 * weighted, scaled by the place's physical condition and added to its basic temperature, then
 * damped if the vehicle was lately left or used. rateVehicleCandidate drives the other two
 * ratings. A place is either the primary entry of its vehicle or a secondary one, and a secondary
 * place takes its ability to move from an occupied primary. The caller's threat and presence
 * arrays are indexed by strength type, so each needs CSTNumberOfTypes elements.
 */
#include "ai/behaviours/VehicleChangeRating.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IBotManager.h"
#include "AIInterfaces/ISAI.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/WeaponTemplate.h"
#include "ai/strategic/StrategicArea.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vesk::tyr3::ai
{
namespace vehiclechange
{
bool isOccupied(AiUnitEntry* place)
{
    auto* unit = entryComponent<AiUnitComponentBase>(place, AiPlugInType::Unit);
    return unit && unit->getRootPcoFlag();
}

AiMobileComponentBase* mobileOf(AiUnitEntry* place)
{
    return entryComponent<AiMobileComponentBase>(place, AiPlugInType::Mobile);
}

// The transform's second row serves as the up axis, so a vehicle standing flush on a slope gives 1
// and one lying on its side gives 0, however steep the slope.
f32 uprightness(AiUnitEntry* place)
{
    Vec3 normal(0.0f, 1.0f, 0.0f);
    const Vec3 p = place->getPosition();
    if (IAiWorld* world = aiWorld()) world->getGroundNormal(p.x, p.z, normal);
    return place->getTransform()[1].xyz().dot(normal);
}
} // namespace vehiclechange

namespace
{
constexpr i32 TypeCount = CSTNumberOfTypes;

AiUnitComponentBase* placeUnit(AiUnitEntry* e)
{
    return entryComponent<AiUnitComponentBase>(e, AiPlugInType::Unit);
}
AiPhysicalComponentBase* placePhysical(AiUnitEntry* e)
{
    return entryComponent<AiPhysicalComponentBase>(e, AiPlugInType::Physical);
}
// Clamps because the result indexes the per-type arrays: -1 becomes 0, and a value past the end
// becomes TypeCount - 1.
i32 typeIndex(CombatStrengthType t)
{
    return std::clamp(i32(t), 0, TypeCount - 1);
}
bool isLeftOut(AiUnitEntry* e, bool exclude, AiUnitEntry* excluded)
{
    return exclude && e == excluded;
}
// The vehicle a place belongs to: the place itself when it is the primary.
AiUnitEntry* rootOf(AiUnitEntry* e, i32 team)
{
    return e->isPrimary() ? e : lookupAiHandle(e->getPrimaryEntry(team));
}

bool admits(AiUnitEntry* candidate, const Vec3& d)
{
    if (d.dot(d) == 0.0f) return false;
    auto* control = entryComponent<AiControlInfoComponent>(candidate, AiPlugInType::ControlInfo);
    return control && control->isDirectionWithinLimits(d);
}

ISAI* strategicAI(i32 team)
{
    IAIMain* ai = aiMainInterface();
    return ai ? ai->getStrategicAI(team) : nullptr;
}

// The strategic record's area of a bot index (-44 without one) and its second area (-22).
i32 botArea(ISAI* sai, i32 botIndex)
{
    return sai ? sai->getUnitTargetArea(botIndex) : -44;
}
// Neither -44 nor -22 equals -1, so without a strategic AI the early return in coversNeighbourArea
// is not taken, and two bots compared through botArea come out in the same area.
i32 botDestinationArea(ISAI* sai, i32 botIndex)
{
    return sai ? sai->getUnitArea(botIndex) : -22;
}

// Whether a neighbouring area the team holds lies within the fixed gun's limits.
bool coversNeighbourArea(AiUnitEntry* candidate, i32 team, i32 botIndex)
{
    ISAI* sai = strategicAI(team);
    const i32 area = botArea(sai, botIndex);
    if (area == -1 && botDestinationArea(sai, botIndex) != -1) return false;
    auto* a = dynamic_cast<StrategicArea*>(findStrategicArea(area));
    if (!a) return false;
    const Pos2 p = a->getPosition(team);
    for (StrategicArea* n : a->getNeighbours())
    {
        if (!n || n->getSideValue(team) == 0) continue;
        const Pos2 q = n->getPosition(team);
        // The direction runs level from the bot's area to the neighbour, with the area's y used as
        // world z; the gun's own position plays no part.
        if (admits(candidate, unitDirection(Vec3(q.x - p.x, 0.0f, q.y - p.y)))) return true;
    }
    return false;
}

f32 largestWeaponRange(AiArmamentComponentBase* armament)
{
    f32 range = 0.0f;
    for (AiWeapon* w : armament->getWeapons())
        if (w && w->getWeaponTemplate()) range = std::max(range, w->getWeaponTemplate()->maxRange);
    return range;
}
} // namespace

f32 rateVehicleMobility(AiUnitEntry* candidate, i32 team, i32 botIndex, bool exclude, AiUnitEntry* excluded)
{
    if (!candidate) return 0.0f;
    if (candidate->isPrimary())
    {
        AiMobileComponentBase* mobile = vehiclechange::mobileOf(candidate);
        return mobile ? mobile->getMaxSpeed() * 4.0f : 0.0f;
    }
    AiUnitEntry* r = lookupAiHandle(candidate->getPrimaryEntry(team));
    AiMobileComponentBase* mobile = vehiclechange::mobileOf(r);
    if (!r || !mobile || isLeftOut(r, exclude, excluded) || !vehiclechange::isOccupied(r)) return 0.0f;
    IBotManager* bots = botManager();
    IBot* driver = bots && r->getUnit() ? bots->getBotByObject(r->getUnit()) : nullptr;
    ISAI* sai = strategicAI(team);
    // Only a bot driver with another area lowers the factor: at a maxSpeed of 20 the place rates
    // 50 instead of 80. A driver not found among the bots leaves it at 4.0.
    if (driver && botArea(sai, i32(driver->getIndex())) != botArea(sai, botIndex))
        return mobile->getMaxSpeed() * 2.5f;
    return mobile->getMaxSpeed() * 4.0f;
}

f32 rateVehicleCombat(IBot* bot, AiUnitEntry* candidate, i32 team, const f32* threat, const f32* presence,
                      bool exclude, AiUnitEntry* excluded)
{
    AiUnitComponentBase* unit = placeUnit(candidate);
    AiPhysicalComponentBase* physical = placePhysical(candidate);
    if (!unit || !physical) return 0.0f;

    // 1. Set-up.
    const Vec3 candidatePosition = candidate->getPosition();
    const i32 candidateType = typeIndex(physical->getStrType());
    const bool exposed = unit->hasExposedSoldier();
    i32 soldierType = candidateType;
    if (exposed)
        if (AiPhysicalComponentBase* soldier = placePhysical(lookupAiHandle(bot->getSoldierEntry())))
            soldierType = typeIndex(soldier->getStrType());
    auto x = [&](AiUnitComponentBase* u)
    {
        const f32 own = u->getBattleStrength(candidateType);
        return exposed ? std::max(own, u->getBattleStrength(soldierType)) : own;
    };

    // 2. Whether the place can move.
    AiMobileComponentBase* mobile = nullptr;
    // A primary clears this with a Mobile component, a secondary place with an occupied primary,
    // even one that has no Mobile component. Otherwise an enemy or a neighbouring area within the
    // gun's limits has to clear it further down.
    bool blocked = true;
    if (candidate->isPrimary())
    {
        mobile = vehiclechange::mobileOf(candidate);
        blocked = mobile == nullptr;
    }
    else if (AiUnitEntry* root = lookupAiHandle(candidate->getPrimaryEntry(i32(bot->getSide())));
             root && placeUnit(root) && root != excluded && vehiclechange::isOccupied(root))
    {
        mobile = vehiclechange::mobileOf(root);
        blocked = false;
    }

    // 3. Own strengths, 4. the manned places of the vehicle.
    std::array<f32, TypeCount> values{};
    if (!isLeftOut(candidate, exclude, excluded))
        for (i32 k = 0; k < TypeCount; ++k)
            values[size_t(k)] = unit->getBattleStrength(k);
    // Callers test isOccupied first, which holds only with a Unit component, so the pointer handed
    // in here is not null.
    auto add = [&](AiUnitComponentBase* u, f32 w)
    {
        for (i32 k = 0; k < TypeCount; ++k)
            values[size_t(k)] += w * u->getBattleStrength(k);
    };
    AiUnitEntry* base = candidate;
    // Weight of the other manned places: 0.9 when the candidate is a primary without armament,
    // else 0.4. With an own strength of 0.5 and one manned place of 0.5, the sum is 0.95 or 0.7.
    f32 w = 0.9f;
    if (candidate->isPrimary())
    {
        if (entryComponent<AiArmamentComponentBase>(candidate, AiPlugInType::Armament)) w = 0.4f;
    }
    else
    {
        base = lookupAiHandle(candidate->getPrimaryEntry(team));
        w = 0.4f;
        if (base && !isLeftOut(base, exclude, excluded) && vehiclechange::isOccupied(base)) add(placeUnit(base), 0.4f);
    }
    if (base)
    {
        i32 iterator = 0;
        for (AiHandle h = base->firstSecondaryEntry(iterator, team);; h = base->nextSecondaryEntry(iterator, team))
        {
            AiUnitEntry* member = lookupAiHandle(h);
            if (!member) break;
            // The candidate is skipped because step 3 has already dealt with its strengths, at
            // full weight.
            if (member == candidate || isLeftOut(member, exclude, excluded)) continue;
            if (vehiclechange::isOccupied(member)) add(placeUnit(member), w);
        }
    }

    // 5. The sensed threats, 6. a fixed gun's cover of the neighbouring areas.
    KnownEntryList& sensed = bot->getEnemyKnown();
    if (!sensed.empty())
    {
        bool canAim = true, engaged = false;
        f32 danger = 0.0f;
        for (const KnownEntry* record : sensed)
        {
            AiUnitEntry* o = record ? lookupAiHandle(record->handle) : nullptr;
            if (!o) continue;
            AiUnitComponentBase* u = placeUnit(o);
            AiUnitEntry* r = rootOf(o, team);
            AiPhysicalComponentBase* ph = placePhysical(r);
            if (!u || !ph) continue;
            if (!mobile)
            {
                // Aim is judged anew for each enemy, but a single enemy within the limits clears
                // blocked for the whole walk.
                canAim = false;
                if (admits(candidate, unitDirection(o->getPosition() - candidatePosition)))
                {
                    blocked = false;
                    canAim = true;
                }
            }
            // The strength is looked up by the type of the enemy's primary entry, while the danger
            // below comes from the place the enemy was sensed in.
            const f32 against = values[size_t(typeIndex(ph->getStrType()))];
            if (canAim && against < 0.0f)
            {
                engaged = true;
                danger = x(u);
                continue;
            }
            if (against == 0.0f) danger = std::max(danger, x(u));
        }
        // This also catches a list in which no record resolves: a blocked place then rates 0
        // without reaching the neighbour check, which needs an empty list.
        if (blocked) return 0.0f;
        if (engaged) return -danger;
    }
    else if (!mobile)
    {
        auto* armament = entryComponent<AiArmamentComponentBase>(candidate, AiPlugInType::Armament);
        if (!armament) return 0.0f;
        std::vector<AiHandle> enemies;
        // Without an AI world the list stays empty and counts as no enemy in reach. When enemies
        // are found, the place goes on to the final rating even while blocked.
        if (IAiWorld* world = aiWorld()) world->findEnemyUnits(enemies, bot, largestWeaponRange(armament));
        if (enemies.empty())
        {
            if (coversNeighbourArea(candidate, team, i32(bot->getIndex()))) blocked = false;
            if (!blocked) return 5.0f;
        }
    }

    // 7. The final rating.
    f32 best = 0.0f, all = 0.0f;
    // Squaring drops the sign of a strength. Values of 0.6 against a present type and 0.8 against
    // an absent one give 0.36 less the threat; with neither type present the result is half of
    // 0.64, or 0.32, and no threat is taken off.
    for (i32 k = 0; k < TypeCount; ++k)
    {
        const f32 sq = values[size_t(k)] * values[size_t(k)];
        if (presence[k] > 0.0f) best = std::max(best, sq);
        all = std::max(all, sq);
    }
    if (best > 0.0f)
        return best - (exposed ? std::max(threat[candidateType], threat[soldierType]) : threat[candidateType]);
    return all * 0.5f;
}

f32 rateVehicleCandidate(IBot* bot, AiUnitEntry* candidate, const f32* threat, const f32* presence,
                         bool exclude, AiUnitEntry* excluded, f32 aggressiveness, f32 mobilityWeight, i32 team)
{
    if (!bot || !candidate) return 0.0f;
    AiUnitComponentBase* unit = placeUnit(candidate);
    AiPhysicalComponentBase* physical = placePhysical(candidate);
    if (!unit || !physical) return 0.0f;
    if (exclude && vehiclechange::isOccupied(candidate)) return 0.0f;

    // The added 0.15 keeps combat in the rating at an aggressiveness of 0.
    f32 s = rateVehicleCombat(bot, candidate, team, threat, presence, exclude, excluded) * (aggressiveness + 0.15f);
    s += rateVehicleMobility(candidate, team, i32(bot->getIndex()), exclude, excluded) * mobilityWeight;
    f32 score = candidate->getBasicTemperature() + sigmoidCurveLookup(physicalCondition(physical)) * s;

    const f32 now = aiClockTime();
    // The score grows linearly over the window: three seconds after the bot left the candidate it
    // is multiplied by about 0.2. If the bot's side also used the place three seconds ago, the
    // second window below brings that to about 0.04. Once the window is over, rating any candidate
    // that gets this far drops the record, not just the vehicle that was left.
    const f32 dt = now - bot->getLeftVehicleTime();
    if (dt >= VehicleChangeWindow)
        bot->forgetLeftVehicle();
    else if (lookupAiHandle(bot->getLeftVehicle()) == candidate)
        score = dt * score * VehicleChangeWindowRate;

    if (candidate->getSide() == team)
    {
        const f32 dt2 = now - unit->getLastUseTime();
        if (dt2 < VehicleChangeWindow) return dt2 * score * VehicleChangeWindowRate;
    }
    return score;
}
} // namespace vesk::tyr3::ai
