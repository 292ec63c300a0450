// The base of every strategic area: what the strategic AI of each side knows about a place.
// Per side (1 and 2; index 0 unused) it keeps the status and the status a restore returns
// to, the side's centre, temperatures, strengths and two strength records, the strength
// required and assigned, whether the place is an attack target, and the four sets of unit
// ids through which units are offered, assigned and counted. Besides the per-side state it
// holds the masks of allowed vehicle groups (all bits: every group) and expelled unit kinds.
//
// A side outside 1 and 2 reads as zero (empty set, status Neutral) and changes nothing;
// a unit kind or group outside 0 to 31 has no bit and is refused.
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "ai/strategic/StrengthRecord.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace vesk::tyr3::ai
{
class AIStrategicObject
{
public:
    using UnitSet = std::set<i32>;
    static constexpr u32 AllGroups = 0xFFFFFFFFu;

    explicit AIStrategicObject(f32 basicTemperature);
    virtual ~AIStrategicObject();
    AIStrategicObject(const AIStrategicObject&) = delete;
    AIStrategicObject& operator=(const AIStrategicObject&) = delete;

    // 3 for the plain object; a strategic area answers 0.
    virtual i32 getType() { return 3; }
    virtual Pos2& getPosition(i32 side);
    virtual void setPosition(i32 side, const Pos2& p);
    // The object's extent along x and z for the side; the plain object has none.
    virtual f32 getWidth(i32) { return 0.0f; }
    virtual f32 getHeight(i32) { return 0.0f; }

    static bool isValidSide(i32 side) { return side == 1 || side == 2; }
    // Bits 0 to 31 exist.
    static bool isValidBit(i32 bit) { return bit >= 0 && bit < 32; }

    // ---- statuses
    // Side 1: Owned for side 1 and Hostile for side 2 (current and initial), side 2 the
    // reverse; another value makes both initial statuses Neutral and keeps the current ones.
    void setSide(i32 side);
    // 1 when side 1 starts owning it; 0 when side 2's initial status is above Owned; else 2.
    i32 getSide() const;
    void restoreStatus();
    StatusMapStatus getStatus(i32 side) const;
    void setStatus(i32 side, StatusMapStatus status);
    StatusMapStatus getInitialStatus(i32 side) const;
    void setInitialStatus(i32 side, StatusMapStatus status);

    // ---- per-side values
    void setAttacking(bool attacking, i32 side);
    bool isAttacking(i32 side) const;
    f32 getTemperature(i32 side) const { return isValidSide(side) ? temperatureA[size_t(side)] : 0.0f; }
    f32 getTemperatureB(i32 side) const { return isValidSide(side) ? temperatureB[size_t(side)] : 0.0f; }
    f32 getBasicTemperature() const { return basicTemperature; }
    void setBasicTemperature(f32 t) { basicTemperature = t; }
    f32 getRadius(i32 side) const { return isValidSide(side) ? radius[size_t(side)] : 0.0f; }
    i32 getRequiredStrength(i32 side) const { return isValidSide(side) ? requiredStrength[size_t(side)] : 0; }
    void setRequiredStrength(i32 side, i32 s);
    i32 getAssignedStrength(i32 side) const { return isValidSide(side) ? assignedStrength[size_t(side)] : 0; }
    void setAssignedStrength(i32 side, i32 s);
    // 1.0 when nothing is required, else the truncated quotient assigned / required.
    f32 getSupplyRatio(i32 side) const;
    StrengthRecord* getEnemyStrengths(i32 side);
    StrengthRecord* getValueStrengths(i32 side);

    // ---- unit sets
    UnitSet& getAvailableUnits(bool attacking, i32 side);
    bool addAvailableAttacker(i32 id, i32 side);
    bool addAvailableDefender(i32 id, i32 side);
    bool removeAvailableAttacker(i32 id, i32 side);
    bool removeAvailableDefender(i32 id, i32 side);
    // Erase at the position and move it on; false at the end.
    bool eraseAvailableAttacker(UnitSet::iterator& position, i32 side);
    bool eraseAvailableDefender(UnitSet::iterator& position, i32 side);
    std::pair<UnitSet::iterator, bool> addPresentUnit(i32 id, i32 side);
    bool isPresentUnit(i32 id, i32 side) const;
    void removePresentUnitId(i32 id, i32 side);
    void erasePresentUnit(UnitSet::iterator& position, i32 side);
    i32 getNumberOfAvailableAttackers(i32 side) const { return count(availableAttackers, side); }
    i32 getNumberOfAvailableDefenders(i32 side) const { return count(availableDefenders, side); }
    i32 getNumberOfAssignedUnits(i32 side) const { return count(assignedUnits, side); }
    i32 getNumberOfPresentUnits(i32 side) const { return count(presentUnits, side); }
    UnitSet& getAvailableAttackers(i32 side) { return sideSet(availableAttackers, side); }
    UnitSet& getAvailableDefenders(i32 side) { return sideSet(availableDefenders, side); }
    UnitSet& getAssignedUnits(i32 side) { return sideSet(assignedUnits, side); }
    UnitSet& getPresentUnits(i32 side) { return sideSet(presentUnits, side); }

    // Two draws of the shared generator: a point of the side's rectangle spread over the
    // fraction factor of its size from the low corner.
    void getRandomPosition(i32 side, f32 factor, Pos2& out);

    // ---- groups and kinds
    // The first addition replaces "every group" by exactly the unit kind's vehicle group (AI
    // settings). False for a kind without a group.
    bool addAllowedUnit(i32 unitKind);
    // The same with a group named in the AI settings.
    bool addAllowedVehicleGroup(const std::string& name);
    bool addAllowedGroup(i32 group);
    u32 getAllowedGroups() const { return allowedGroups; }
    void setAllowedGroups(u32 mask) { allowedGroups = mask; }
    // A group outside 0 to 31 is allowed only where every group is.
    bool isAllowedGroup(i32 group) const;
    bool isAllowedGroupMask(u32 mask) const { return (allowedGroups & mask) != 0; }
    // The new mask; unchanged for a kind outside 0 to 31.
    u32 addExpelledUnit(i32 kind);
    u32 getExpelledKinds() const { return expelledKinds; }
    bool isExpelledKind(i32 kind) const { return isValidBit(kind) && (expelledKinds >> kind & 1u) != 0; }

    i32 getIndex() const { return index; }
    void setIndex(i32 i) { index = i; }
    i32 getCategory() const { return category; }
    void setCategory(i32 c) { category = c; }
    f32 getAuxiliary(i32 side) const { return isValidSide(side) ? auxiliary[size_t(side)] : 0.0f; }

protected:
    template <class T> using PerSide = std::array<T, 3>;

    static i32 count(const PerSide<UnitSet>& sets, i32 side)
    {
        return isValidSide(side) ? i32(sets[size_t(side)].size()) : 0;
    }
    // The side's set; an unused spare (always emptied) for another side.
    UnitSet& sideSet(PerSide<UnitSet>& sets, i32 side);

    PerSide<std::unique_ptr<StrengthRecord>> enemyStrengths;
    PerSide<std::unique_ptr<StrengthRecord>> valueStrengths;
    PerSide<UnitSet> availableAttackers;
    PerSide<UnitSet> availableDefenders;
    PerSide<UnitSet> assignedUnits;
    PerSide<UnitSet> presentUnits;
    PerSide<StatusMapStatus> status{StatusNeutral, StatusNeutral, StatusNeutral};
    PerSide<StatusMapStatus> initialStatus{StatusNeutral, StatusNeutral, StatusNeutral};
    PerSide<Pos2> position{};
    f32 basicTemperature;
    PerSide<f32> radius{};
    PerSide<f32> temperatureA;
    PerSide<f32> temperatureB;
    PerSide<f32> friendlyShare{};
    PerSide<f32> friendlyStrength{};
    PerSide<f32> enemyStrength{};
    PerSide<f32> auxiliary{};
    PerSide<i32> requiredStrength{};
    PerSide<i32> assignedStrength{};
    PerSide<u8> attacking{1, 1, 1};
    i32 index = -1;
    u32 allowedGroups = AllGroups;
    u32 expelledKinds = 0;
    i32 category = -1;

private:
    UnitSet spare;
    Pos2 sparePosition;
};
} // namespace vesk::tyr3::ai
