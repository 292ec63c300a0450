// A strategic area's evaluation for one side: the census of the units in its rectangle, its
// status, the strength it requires, the strategy's weights on its temperatures and the
// demands the distribution reads.
#include "AIInterfaces/IBot.h"
#include "ai/AiHelpers.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/SAIMap.h"
#include "ai/strategic/StrategicArea.h"
#include "ai/strategic/Strategy.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
namespace
{
// Bit 16 marks an area with a control point; the four weights below are columns of the strategy's
// modifier row, picked by status in applyStrategyWeights.
constexpr i32 ControlPointFlag = 16;
constexpr i32 FrontWeight = 22;
constexpr i32 SafeWeight = 23;
constexpr i32 EnemyWeight = 24;
constexpr i32 NeutralWeight = 26;

// Running totals of one census pass. The six-element arrays are indexed by strength type for the
// enemy; in values only the first two entries are filled, 0 while the side owns the area and 1
// while it does not.
struct CensusSums
{
    f32 total = 0.0f, unarmed = 0.0f, friendly = 0.0f, enemy = 0.0f;
    i32 friendlyCount = 0, enemyCount = 0;
    f32 enemyStrengths[6] = {};
    i32 enemyCounts[6] = {};
    f32 values[6] = {};
    i32 valueCounts[6] = {};
    i32 required = 0;
};

// One object of the rectangle (or one occupant, whose count always increases).
void countObject(const StrategicMapObject& o, SAI& sai, bool owned, bool occupant, CensusSums& sums)
{
    const f32 f = o.valueFactor;
    sums.total += o.baseValue * f;
    // Everything in the rectangle adds to the total, but only objects without a unit add to the
    // unarmed sum. A unit without a root player control stops after this and affects neither
    // strengths nor head counts.
    if (!o.hasUnit)
    {
        sums.unarmed += o.baseValue * f;
        return;
    }
    if (!o.rootPlayerControl) return;
    f32 sum6 = 0.0f;
    for (f32 s : o.strengths)
        sum6 += s;
    if (sai.isOwnSide(o.side))
    {
        // Aircraft add their strength but no head, so flying over an area cannot change who holds
        // it by presence. Occupants are counted even when flagged as air.
        if (occupant || !o.air) ++sums.friendlyCount;
        sums.friendly += sum6 * f;
    }
    else if (sai.isEnemySide(o.side))
    {
        if (occupant || !o.air) ++sums.enemyCount;
        sums.enemy += sum6 * f;
        // A type outside the six counts nowhere.
        if (o.strengthType >= 0 && o.strengthType < 6)
            StrengthRecord::accumulateStrengths(o.strengths.data(), o.strengthType, sums.enemyStrengths,
                                                sums.enemyCounts, 6);
        else
            for (size_t k = 0; k < 6; ++k)
                sums.enemyStrengths[k] += o.strengths[k];
        StrengthRecord::accumulateStrengths(o.strategicStrengths.data(), owned ? 0 : 1, sums.values,
                                            sums.valueCounts, 2);
        // The sum is cut to a whole number after each unit, so two enemies of 1.6 give 1 and then
        // 2, not 3. Element 1 is used while defending an owned area, element 0 while it has yet to
        // be taken.
        sums.required = i32(f32(sums.required) + (owned ? o.strategicStrengths[1] : o.strategicStrengths[0]));
    }
}
} // namespace

// Rebuilds the side's figures from scratch in a fixed order: strength of the assigned units, scan
// of the rectangle, status, then the required strength, which depends on the new status. For a bad
// side it returns without writing *ownershipChanged, so the caller should initialise that.
void StrategicArea::updateCensus(i32 side, SAI& sai, bool* ownershipChanged)
{
    if (!isValidSide(side)) return;
    const size_t s = size_t(side);
    assignedStrength[s] = 0;
    // The lookup is tried again at each census while the flag is set but no index is known.
    if (hasObjectTypeFlag(ControlPointFlag) && getControlPointIndex() == -1) lookUpControlPoint();

    StrategicMapWorld& world = sai.getWorld();
    StrategicMapObject o;
    for (i32 id : assignedUnits[s])
    {
        const SAIUnit* unit = sai.getUnit(id);
        if (!unit || !world.read(unit->bot->getVehicleHandle(), o) || !o.hasUnit) continue;
        const f32 value = attacking[s] ? o.strategicStrengths[0] : o.strategicStrengths[1];
        assignedStrength[s] = i32(f32(assignedStrength[s]) + value);
    }

    // The rectangle runs from the corner to 2 x centre - corner.
    const Pos2& corner = getTopLeftCorner();
    const Pos2& centre = getPosition(side);
    // Taking the minimum and maximum keeps the bounds ordered whichever corner is stored: 100 with
    // centre 150, or 200 with centre 150, both give 100 to 200.
    const f32 x0 = std::min(corner.x, 2.0f * centre.x - corner.x), x1 = std::max(corner.x, 2.0f * centre.x - corner.x);
    const f32 z0 = std::min(corner.y, 2.0f * centre.y - corner.y), z1 = std::max(corner.y, 2.0f * centre.y - corner.y);
    std::vector<AiHandle> handles;
    world.collect(0, false, handles);
    world.collect(side, false, handles);

    // The status from before this pass decides how units are weighed throughout the scan, even if
    // the area changes hands at the end of it.
    const StatusMapStatus old = status[s];
    const bool owned = old == StatusOwned;
    CensusSums sums;
    StrengthRecord::clearStrengthArrays(sums.enemyStrengths, sums.enemyCounts, 6);
    StrengthRecord::clearStrengthArrays(sums.values, sums.valueCounts, 6);
    requiredStrength[s] = 0;
    for (AiHandle handle : handles)
    {
        if (!world.read(handle, o)) continue;
        if (o.position.x < x0 || o.position.x > x1 || o.position.z < z0 || o.position.z > z1) continue;
        countObject(o, sai, owned, false, sums);
        StrategicMapObject rider;
        // Occupants count because their carrier is inside; their own positions are not tested.
        for (AiHandle h = world.firstOccupant(handle, side); h != NoAiHandle; h = world.nextOccupant(h, side))
            if (world.read(h, rider)) countObject(rider, sai, owned, true, sums);
    }
    requiredStrength[s] = sums.required;

    const f32 both = sums.friendly + sums.enemy;
    friendlyShare[s] = both > 0.0f ? sums.friendly / both : 0.0f;
    temperatureA[s] = sums.total + basicTemperature;
    temperatureB[s] = sums.unarmed + basicTemperature;
    friendlyStrength[s] = sums.friendly;
    enemyStrength[s] = sums.enemy;

    StatusMapStatus next = old;
    // Without a control point, presence decides: the status changes only if one side alone has
    // heads here and the area is takeable for that side. An empty or contested area keeps its
    // status.
    if (getControlPointIndex() == -1)
    {
        const i32 other = side == 1 ? 2 : 1;
        if (sums.friendlyCount > 0 || sums.enemyCount > 0)
        {
            if (isTakeable(side) && sums.friendlyCount > 0 && sums.enemyCount == 0)
                next = StatusOwned;
            else if (isTakeable(other) && sums.enemyCount > 0 && sums.friendlyCount == 0)
                next = StatusHostile;
        }
    }
    else
    {
        const i32 owner = world.getControlPointOwner(getControlPointIndex());
        if (owner == side)
            next = StatusOwned;
        else if (owner == 0)
            next = old == StatusNeutral ? StatusNeutral : StatusHostile;
        else
            next = StatusHostile;
    }
    status[s] = next;
    // Only entering or leaving Owned counts as a change; Neutral to Hostile reports false.
    if (ownershipChanged) *ownershipChanged = owned ? next != StatusOwned : next == StatusOwned;

    if (enemyStrengths[s]) enemyStrengths[s]->blend(sums.enemyStrengths, sums.enemyCounts);
    if (valueStrengths[s]) valueStrengths[s]->blend(sums.values, sums.valueCounts);

    // The floor of 1 makes even an empty area ask for something: an owned one requires 2. With 5
    // enemy points an owned area requires 10; one not owned requires 5 x 1.5 x 1.25 = 9.375, cut
    // to 9, if the curve gives 0.5.
    const f32 m = std::max(f32(requiredStrength[s]), 1.0f);
    if (next == StatusOwned)
        requiredStrength[s] = i32(2.0f * m);
    else
        requiredStrength[s] = i32(m * (2.0f - sigmoidCurveLookup(friendlyShare[s])) * 1.25f);
}

// Multiplies the stored temperatures in place, so it belongs once after each updateCensus, which
// resets them. A second call without a census in between would apply the weights twice.
f32 StrategicArea::applyStrategyWeights(const Strategy* strategy, i32 side)
{
    if (!isValidSide(side) || !strategy) return getTemperature(side);
    const size_t s = size_t(side);
    const StatusMapStatus st = status[s];
    // The strategy has rows for Owned, Hostile and Neutral only: an Unknown area keeps its
    // temperatures.
    if (st == StatusUnknown) return temperatureA[s];
    const auto& row = strategy->getStrategicObjectsModifierRow(st);
    f32 factor = 1.0f;
    auto scale = [&](f32 x) {
        temperatureA[s] *= x;
        temperatureB[s] *= x;
    };
    // Weights of several types compound: 1.2 and 0.5 together scale by 0.6.
    for (i32 t = 0; t <= 20; ++t)
        if (hasObjectTypeFlag(t)) scale(row[size_t(t)]);
    switch (st)
    {
    case StatusOwned:
        factor = row[size_t(hasNeighbourWithStatus(StatusHostile, side) ? FrontWeight : SafeWeight)];
        break;
    case StatusHostile:
        factor = row[size_t(EnemyWeight)];
        break;
    case StatusNeutral:
        factor = row[size_t(NeutralWeight)];
        break;
    default:
        break;
    }
    scale(factor);
    scale(strategy->getSpecificObjectModifier(getIndex()));
    return temperatureA[s];
}

f32 StrategicArea::getDefenceDemand(i32 side) const
{
    if (getStatus(side) != StatusOwned) return 0.0f;
    // With enemy strength 10 and temperature 20 the base is 60; a hostile neighbour raises it to
    // 90, otherwise a neutral one to 75.
    f32 v = 2.0f * (enemyStrength[size_t(side)] + temperatureA[size_t(side)]);
    if (hasNeighbourWithStatus(StatusHostile, side))
        v *= 1.5f;
    else if (hasNeighbourWithStatus(StatusNeutral, side))
        v *= 1.25f;
    return v;
}

f32 StrategicArea::getEnemyDefence(i32 side) const
{
    if (!isValidSide(side)) return 0.0f;
    const StrengthRecord* values = valueStrengths[size_t(side)].get();
    // The record's entry 1 is fed by censuses taken while the side did not own the area. Strength
    // 10 and a friendly share of 0.5 give 1.5 x 10 x 1.5 = 22.5.
    return 1.5f * (values ? values->getStrength(1) : 0.0f) * (friendlyShare[size_t(side)] + 1.0f);
}

f32 StrategicArea::getAttackDemand(i32 side) const
{
    const f32 d = getEnemyDefence(side);
    // An area already owned, or one that touches no owned area, gets the bare negative defence,
    // which ranks it behind reachable targets. For temperature 40 and defence 22.5 the others give
    // 17.5 beside a hostile area, 37.5 beside a neutral one and 27.5 otherwise.
    if (getStatus(side) == StatusOwned || !hasNeighbourWithStatus(StatusOwned, side)) return -d;
    const f32 v = temperatureA[size_t(side)];
    if (hasNeighbourWithStatus(StatusHostile, side)) return v - d;
    if (hasNeighbourWithStatus(StatusNeutral, side)) return 1.5f * v - d;
    return 1.25f * v - d;
}
} // namespace vesk::tyr3::ai
