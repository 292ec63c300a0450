/*
 * Stores one place's state as each of two sides sees it, in three-element arrays indexed directly
 * by the side number. Accessors check the side before indexing; those that return a reference fall
 * back on shared spare members, which are reset whenever they are handed out. Current statuses can
 * drift from the initial ones through setStatus until restoreStatus copies the initial ones back.
 * The limits on vehicle groups and unit kinds are not per side: they are two 32-bit masks, one
 * starting full and the other empty.
 */
#include "ai/strategic/AIStrategicObject.h"

#include "AIInterfaces/IAISettings.h"
#include "foundation/Log.h"
#include "foundation/Random.h"

namespace vesk::tyr3::ai
{
AIStrategicObject::AIStrategicObject(f32 basicTemperature)
    : basicTemperature(basicTemperature), temperatureA{basicTemperature, basicTemperature, basicTemperature},
      temperatureB{basicTemperature, basicTemperature, basicTemperature}
{
    // Only sides 1 and 2 get records; the pointers at index 0 stay null, which is why the getters
    // check the side first.
    for (i32 side = 1; side <= 2; ++side)
    {
        enemyStrengths[size_t(side)] = std::make_unique<StrengthRecord>();
        valueStrengths[size_t(side)] = std::make_unique<StrengthRecord>();
    }
}

AIStrategicObject::~AIStrategicObject() = default;

Pos2& AIStrategicObject::getPosition(i32 side)
{
    if (isValidSide(side)) return position[size_t(side)];
    // Resetting the spare keeps a value written through an earlier invalid-side reference from
    // being read back here.
    sparePosition = Pos2();
    return sparePosition;
}

void AIStrategicObject::setPosition(i32 side, const Pos2& p)
{
    if (isValidSide(side)) position[size_t(side)] = p;
}

void AIStrategicObject::setSide(i32 side)
{
    if (side == 1 || side == 2)
    {
        const size_t own = size_t(side);
        // 3 - side names the opponent: 1 gives 2 and 2 gives 1.
        const size_t other = size_t(3 - side);
        status[own] = initialStatus[own] = StatusOwned;
        status[other] = initialStatus[other] = StatusHostile;
        return;
    }
    // The current statuses follow only when restoreStatus is called.
    initialStatus[1] = initialStatus[2] = StatusNeutral;
}

i32 AIStrategicObject::getSide() const
{
    // The answer is derived from the initial statuses, so setStatus has no effect on it. After
    // setSide(2), side 1 is Hostile and side 2 is Owned: the first test fails, Owned is not above
    // Owned, and the result is 2. The second test depends on the numeric order of the enumeration.
    if (initialStatus[1] == StatusOwned) return 1;
    if (initialStatus[2] > StatusOwned) return 0;
    return 2;
}

void AIStrategicObject::restoreStatus()
{
    status[1] = initialStatus[1];
    status[2] = initialStatus[2];
}

StatusMapStatus AIStrategicObject::getStatus(i32 side) const
{
    return isValidSide(side) ? status[size_t(side)] : StatusNeutral;
}

void AIStrategicObject::setStatus(i32 side, StatusMapStatus s)
{
    if (isValidSide(side)) status[size_t(side)] = s;
}

StatusMapStatus AIStrategicObject::getInitialStatus(i32 side) const
{
    return isValidSide(side) ? initialStatus[size_t(side)] : StatusNeutral;
}

void AIStrategicObject::setInitialStatus(i32 side, StatusMapStatus s)
{
    if (isValidSide(side)) initialStatus[size_t(side)] = s;
}

void AIStrategicObject::setAttacking(bool on, i32 side)
{
    if (isValidSide(side)) attacking[size_t(side)] = on ? 1 : 0;
}

bool AIStrategicObject::isAttacking(i32 side) const
{
    return isValidSide(side) && attacking[size_t(side)] != 0;
}

void AIStrategicObject::setRequiredStrength(i32 side, i32 s)
{
    if (isValidSide(side)) requiredStrength[size_t(side)] = s;
}

void AIStrategicObject::setAssignedStrength(i32 side, i32 s)
{
    if (isValidSide(side)) assignedStrength[size_t(side)] = s;
}

f32 AIStrategicObject::getSupplyRatio(i32 side) const
{
    const i32 required = getRequiredStrength(side);
    if (required == 0) return 1.0f;
    // The division is done on integers before the conversion: 3 assigned for 2 required gives 1.0,
    // and 1 for 2 gives 0.0. The zero test above also keeps it from dividing by zero.
    return f32(getAssignedStrength(side) / required);
}

StrengthRecord* AIStrategicObject::getEnemyStrengths(i32 side)
{
    // The object keeps ownership of the record; the pointer is valid for as long as the object
    // lives.
    return isValidSide(side) ? enemyStrengths[size_t(side)].get() : nullptr;
}

StrengthRecord* AIStrategicObject::getValueStrengths(i32 side)
{
    return isValidSide(side) ? valueStrengths[size_t(side)].get() : nullptr;
}

AIStrategicObject::UnitSet& AIStrategicObject::sideSet(PerSide<UnitSet>& sets, i32 side)
{
    if (isValidSide(side)) return sets[size_t(side)];
    // One spare serves all four kinds of set, so this also empties what an earlier invalid-side
    // caller may still be holding.
    spare.clear();
    return spare;
}

AIStrategicObject::UnitSet& AIStrategicObject::getAvailableUnits(bool attackers, i32 side)
{
    return attackers ? getAvailableAttackers(side) : getAvailableDefenders(side);
}

bool AIStrategicObject::addAvailableAttacker(i32 id, i32 side)
{
    if (!isValidSide(side)) return false;
    availableAttackers[size_t(side)].insert(id);
    // True means the side was valid, not that the id is new: a duplicate leaves the set unchanged
    // and still answers true.
    return true;
}

bool AIStrategicObject::addAvailableDefender(i32 id, i32 side)
{
    if (!isValidSide(side)) return false;
    availableDefenders[size_t(side)].insert(id);
    return true;
}

bool AIStrategicObject::removeAvailableAttacker(i32 id, i32 side)
{
    // erase reports how many ids it removed, so an id that was not in the set answers false.
    return isValidSide(side) && availableAttackers[size_t(side)].erase(id) > 0;
}

bool AIStrategicObject::removeAvailableDefender(i32 id, i32 side)
{
    return isValidSide(side) && availableDefenders[size_t(side)].erase(id) > 0;
}

bool AIStrategicObject::eraseAvailableAttacker(UnitSet::iterator& at, i32 side)
{
    if (!isValidSide(side) || at == availableAttackers[size_t(side)].end()) return false;
    // The iterator now stands on the following id, so a loop must not advance it again after a
    // true answer. Erasing end() would be undefined, hence the test above.
    at = availableAttackers[size_t(side)].erase(at);
    return true;
}

bool AIStrategicObject::eraseAvailableDefender(UnitSet::iterator& at, i32 side)
{
    if (!isValidSide(side) || at == availableDefenders[size_t(side)].end()) return false;
    at = availableDefenders[size_t(side)].erase(at);
    return true;
}

std::pair<AIStrategicObject::UnitSet::iterator, bool> AIStrategicObject::addPresentUnit(i32 id, i32 side)
{
    if (!isValidSide(side))
    {
        spare.clear();
        // The iterator is an end position and must not be dereferenced. The false is the same as
        // for an id already present, so the flag alone does not tell the two cases apart.
        return {spare.end(), false};
    }
    return presentUnits[size_t(side)].insert(id);
}

bool AIStrategicObject::isPresentUnit(i32 id, i32 side) const
{
    return isValidSide(side) && presentUnits[size_t(side)].count(id) > 0;
}

void AIStrategicObject::removePresentUnitId(i32 id, i32 side)
{
    if (isValidSide(side)) presentUnits[size_t(side)].erase(id);
}

void AIStrategicObject::erasePresentUnit(UnitSet::iterator& at, i32 side)
{
    if (isValidSide(side) && at != presentUnits[size_t(side)].end())
        at = presentUnits[size_t(side)].erase(at);
}

void AIStrategicObject::getRandomPosition(i32 side, f32 factor, Pos2& out)
{
    const Pos2 centre = getPosition(side);
    const f32 u1 = RandomGenerator::unitDraw(globalRandomGenerator.next());
    const f32 w = getWidth(side);
    const f32 u2 = RandomGenerator::unitDraw(globalRandomGenerator.next());
    const f32 h = getHeight(side);
    // With a width of 100 and a factor of 0.5, a draw of 0 gives an offset of -50 and a draw of 1
    // gives 0, so only the lower half is covered. An object without extent yields its centre, yet
    // still uses two draws.
    out.x = centre.x + w * (u1 * factor - 0.5f);
    out.y = centre.y + h * (u2 * factor - 0.5f);
}

bool AIStrategicObject::addAllowedGroup(i32 group)
{
    if (!isValidBit(group))
    {
        KV_LOG_AT(LogWarning) << "Strategic area: vehicle group " << group << " refused (0 to 31)";
        return false;
    }
    // The full mask means "no restriction", so it has to be emptied before the first bit is set.
    // Adding group 3 and then group 5 to a new object gives 0x8 and then 0x28.
    if (allowedGroups == AllGroups) allowedGroups = 0;
    allowedGroups |= 1u << group;
    return true;
}

bool AIStrategicObject::addAllowedUnit(i32 unitKind)
{
    IAISettings* settings = getAISettings();
    // Without settings the group is -1, which addAllowedGroup logs and refuses, leaving the mask
    // as it was.
    return addAllowedGroup(settings ? settings->getVehicleGroup(unitKind) : -1);
}

bool AIStrategicObject::addAllowedVehicleGroup(const std::string& name)
{
    IAISettings* settings = getAISettings();
    return addAllowedGroup(settings ? settings->getVehicleGroupIndex(name) : -1);
}

bool AIStrategicObject::isAllowedGroup(i32 group) const
{
    // Shifting by a negative count or by 32 and more is undefined, so such groups are answered
    // without touching a bit.
    if (!isValidBit(group)) return allowedGroups == AllGroups;
    return (allowedGroups >> group & 1u) != 0;
}

u32 AIStrategicObject::addExpelledUnit(i32 kind)
{
    if (!isValidBit(kind))
        KV_LOG_AT(LogWarning) << "Strategic area: unit kind " << kind << " refused (0 to 31)";
    else
        expelledKinds |= 1u << kind;
    return expelledKinds;
}
} // namespace vesk::tyr3::ai
