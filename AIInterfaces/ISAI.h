// The strategic AI of one side as the AI main object, the bots and the strategic areas reach
// it: the side's strategies, its periodic update, its units and their areas, and its
// strategic map. No side has one until the strategic AI is created; callers answer a null
// strategic AI.
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "foundation/Types.h"

#include <array>
#include <set>
#include <string>
#include <utility>

namespace vesk::tyr3::ai
{
class IBot;
class SAIMap;
class Strategy;

class ISAI
{
public:
    // The side's figures that strategy conditions read, indexed by Conditional 0..47.
    using Conditionals = std::array<f32, size_t(CondUnknown)>;

    virtual ~ISAI() = default;

    // ---- strategies and the periodic update
    // Appends a history entry for the strategy; the first entry becomes current.
    virtual void addStrategy(Strategy* strategy) = 0;
    // One time slice (seconds) of the strategic cycle.
    virtual void update(f32 budget) = 0;
    // After a completed map pass: the hottest cells and the debug views.
    virtual void updateMapViews() = 0;

    // ---- units
    virtual void addUnit(IBot* bot) = 0;
    virtual void killUnit(i32 unitId) = 0;
    virtual void reviveUnit(i32 unitId) = 0;
    virtual void removeUnit(IBot* bot) = 0;

    // ---- the strategic map
    // The strategic map's cells along x and along the second axis (the map keeps its size).
    virtual void setMapXDimension(i32 cells) = 0;
    virtual void setMapYDimension(i32 cells) = 0;
    // Null when the map could not be made.
    virtual SAIMap* getMap() = 0;
    virtual const SAIMap* getMap() const = 0;
    virtual bool isEnemySide(i32 side) = 0;
    virtual bool isOwnSide(i32 side) = 0;
    // Six values, one per combat-strength type.
    virtual f32* getEnemyStrengths() = 0;
    virtual f32* getEnemyCounts() = 0;
    // Fills the side-wide entries of the map's two tables at the end of a map pass.
    virtual void computeConditionals(Conditionals& own, Conditionals& opposing) = 0;

    // ---- units and strategic areas
    virtual void relocateUnit(i32 unitId) = 0;
    // The number of units freed.
    virtual i32 releaseAssignedUnits(i32 areaIndex, i32 side) = 0;
    virtual bool releaseAssignedUnit(i32 areaIndex, std::set<i32>::iterator& unit, i32 side) = 0;
    // True when the id was marked.
    virtual bool unmarkB(i32 unitId) = 0;
    virtual bool isMarkedA(i32 unitId) = 0;
    virtual void unmarkA(i32 unitId) = 0;
    // The unit's area before it was taken.
    virtual i32 assignUnit(std::set<i32>::iterator& unit, i32 areaIndex, i32 unitId, bool asAttacker) = 0;
    virtual bool getAreasChanged() = 0;
    // The new number of units waiting to be re-placed.
    virtual i32 addTeleportUnit(i32 unitId) = 0;

    // ---- strategy history
    // {previous value, value} of the history entry; {0, 0} outside the history.
    virtual std::pair<f32, f32> getStrategyValues(i32 index) = 0;
    // "<index> <name>\n" per entry with a strategy.
    virtual std::string listStrategies() = 0;
    // Null without history entries.
    virtual Strategy* getCurrentStrategy() = 0;

    // ---- spawn groups
    virtual i32 addTeleportRequest(i32 spawnGroup) = 0;
    virtual i32 getTeleportRequests(i32 spawnGroup) = 0;

    // ---- a unit's (a bot index's) record: where it is (-22 without a record), where it is
    // sent (-44) and the area of its order (-1)
    virtual i32 getUnitArea(i32 unitId) = 0;
    virtual i32 getUnitTargetArea(i32 unitId) = 0;
    virtual i32 getUnitOrderArea(i32 unitId) = 0;
};
} // namespace vesk::tyr3::ai
