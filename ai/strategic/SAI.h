// The strategic AI of one side: its strategic map, one record per unit of the side and the
// unit sets of the strategic areas, the strength sums of both sides, the strategy history,
// and the periodic cycle that runs all this in time slices.
//
//   std::unique_ptr<SAI> sai = createSAI(1, 32, 32, 0.0f, 0.0f, 4096.0f, 4096.0f);
//   sai->addUnit(bot);                // adopted by the next unit update
//   sai->update(0.002f);              // one slice; a cycle ends at stage 12 or 14
//
// Main thread only.
#pragma once

#include "AIInterfaces/ISAI.h"
#include "ai/strategic/StrengthRecord.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kv
{
class IFont;
}

namespace vesk::tyr3::ai
{
class IBot;
class StrategicArea;
class StrategicMapWorld;
class SAIMapDebugView;

// The AI clock as the strategic AI reads it; the AI main object's by default.
class SAIClock
{
public:
    virtual ~SAIClock() = default;
    virtual f32 getTime();
    virtual f32 getFrameTime();
    // Wall-clock seconds.
    virtual f64 getRealTime();
};

struct SAIUnit
{
    IBot* bot = nullptr;
    i32 targetArea = -1;
    i32 orderArea = -1;
    i32 area = -1;
    f32 age = 0.0f;
    f32 areaTime = 0.0f;
};

struct SAIStrategyEntry
{
    f32 previousValue = 0.0f;
    f32 value = 0.0f;
    f32 activationTime = 0.0f;
    i32 holdCount = 1;
    Strategy* strategy = nullptr;
};

struct SAIBehaviourModifier
{
    f32* weights = nullptr;
    u8 behaviour = 0;
};

class SAI final : public ISAI
{
public:
    // The largest unit table, whatever the settings say.
    static constexpr i32 MaxUnitSlots = 4096;
    static constexpr i32 FirstStage = 18;

    SAI(i32 side, f32 originX, f32 originZ, f32 sizeX, f32 sizeZ);
    ~SAI() override;
    SAI(const SAI&) = delete;
    SAI& operator=(const SAI&) = delete;

    void addStrategy(Strategy* strategy) override;
    void update(f32 budget) override;
    // Refreshes the ten hottest cells after each completed map pass and, while the views are
    // shown, the strategic map's debug views (made at the first shown call).
    void updateMapViews() override;
    void setMapViewsShown(bool on) { mapViewsShown = on; }
    const i32* getBestCells() const { return bestCells; }
    const std::vector<std::unique_ptr<SAIMapDebugView>>& getDebugViews() const { return debugViews; }

    // Queues the bot for adoption by the next unit update.
    void addUnit(IBot* bot) override;
    void killUnit(i32 unitId) override;
    void reviveUnit(i32 unitId) override;
    void removeUnit(IBot* bot) override;

    void setMapXDimension(i32 cells) override;
    void setMapYDimension(i32 cells) override;
    SAIMap* getMap() override { return map.get(); }
    const SAIMap* getMap() const override { return map.get(); }
    bool isEnemySide(i32 s) override { return s >= 0 && s < 32 && (enemySideMask & (1u << s)) != 0; }
    bool isOwnSide(i32 s) override { return s >= 0 && s < 32 && (ownSideMask & (1u << s)) != 0; }
    f32* getEnemyStrengths() override { return enemyStrengths; }
    f32* getEnemyCounts() override { return enemyCounts; }
    void computeConditionals(Conditionals& own, Conditionals& opposing) override;

    void relocateUnit(i32 unitId) override;
    i32 releaseAssignedUnits(i32 areaIndex, i32 side) override;
    bool releaseAssignedUnit(i32 areaIndex, std::set<i32>::iterator& unit, i32 side) override;
    bool unmarkB(i32 unitId) override { return markedUnitsB.erase(unitId) != 0; }
    bool isMarkedA(i32 unitId) override { return markedUnitsA.count(unitId) != 0; }
    bool isMarkedB(i32 unitId) const { return markedUnitsB.count(unitId) != 0; }
    void unmarkA(i32 unitId) override { markedUnitsA.erase(unitId); }
    i32 assignUnit(std::set<i32>::iterator& unit, i32 areaIndex, i32 unitId, bool asAttacker) override;
    bool getAreasChanged() override { return areasChanged; }
    i32 addTeleportUnit(i32 unitId) override;

    std::pair<f32, f32> getStrategyValues(i32 index) override;
    std::string listStrategies() override;
    Strategy* getCurrentStrategy() override;

    i32 addTeleportRequest(i32 spawnGroup) override { return ++teleportCounts[spawnGroup]; }
    i32 getTeleportRequests(i32 spawnGroup) override;

    i32 getUnitArea(i32 unitId) override;
    i32 getUnitTargetArea(i32 unitId) override;
    i32 getUnitOrderArea(i32 unitId) override;

    // ---- used by the AI main object
    bool reset();
    bool isUnitFree(i32 unitId) const { return freeUnits.count(unitId) != 0; }
    bool isUnitAllocated(i32 unitId) const { return allocatedUnits.count(unitId) != 0; }
    // The first three words of the current entry (zeros without one) and its strategy.
    Strategy* getCurrentStrategyEntry(f32* previous, f32* value, f32* activationTime);

    // ---- the stages, also run alone by tests
    void gatherWorldStrengths();
    void updateUnits();
    // One pass over the entries; with a forced strategy of the side only that one.
    void chooseStrategy();
    // One area of the pass over the areas; true when the pass is complete.
    bool updateStrategicObjects();
    // Every area scaled by the current strategy's weights.
    void modifyStrategicObjectsTemperatures();
    // Sums the offered and present strength; withdraws the offers of a role flagged as too
    // strong by the previous pass.
    void updateDistr();
    // Offers every free unit to its area as attacker or defender, following the strategy's
    // aggression.
    void distributeResources();
    // Picks the areas to defend among the list and lets them recruit one unit at a time,
    // the worst supplied first.
    void distributeDefence(const std::vector<StrategicArea*>& areas);
    // Without a friendly area: every area of the list recruits all offered units.
    void distributeWNA(const std::vector<StrategicArea*>& areas);
    i32 getAttackStrength() const { return attackStrength; }
    i32 getDefenceStrength() const { return defenceStrength; }
    i32 getFreeStrength() const { return freeStrength; }
    bool isReleasingAttackers() const { return releaseAttackers; }
    bool isReleasingDefenders() const { return releaseDefenders; }
    bool isRedistributing() const { return redistribute; }
    // Writes the waiting bot's next kit and spawn group (a chosen group stands); false when
    // its side has no spawn group.
    bool chooseRespawn(IBot& bot, i32 areaIndex);
    // A usable spawn group of the side, weighted by its area's temperature and free
    // vehicles, with a teleport request; 0 when there is none.
    i32 chooseSpawnGroup();

    // The statistics lines of the debug overlay, under the strategy lines: the side, its
    // stage and units (free, taken, waiting), then its own and the enemy's strengths and counts.
    void drawStatistics(kv::IFont* font);

    // ---- inspection and wiring
    i32 getSide() const { return side; }
    i32 getStage() const { return stage; }
    f32* getOwnStrengths() { return ownStrengths; }
    f32* getOwnCounts() { return ownCounts; }
    const std::set<i32>& getFreeUnits() const { return freeUnits; }
    const std::set<i32>& getAllocatedUnits() const { return allocatedUnits; }
    const std::list<std::pair<i32, i32>>& getWaitingUnits() const { return waitingUnits; }
    const SAIUnit* getUnit(i32 unitId) const;
    i32 getUnitSlots() const { return i32(units.size()); }
    const std::vector<SAIStrategyEntry>& getStrategies() const { return strategies; }
    i32 getBehaviourIndex(i32 which) const { return behaviourIndex[size_t(which & 3)]; }
    const SAIBehaviourModifier* getBehaviourModifier(i32 which) const
    {
        return behaviourModifiers[size_t(which & 3)].get();
    }
    // Null restores the AI main object's clock / the AI world's objects.
    void setClock(SAIClock* c);
    StrategicMapWorld& getWorld() { return *world; }
    const StrengthRecord& getOwnedAreaStrength() const { return ownedAreaStrength; }
    const StrengthRecord& getOtherAreaStrength() const { return otherAreaStrength; }
    void setWorld(StrategicMapWorld* w);

    // The unit transitions between this side's sets.
    void enterArea(SAIUnit& unit, i32 id, StrategicArea& area);
    void moveArea(SAIUnit& unit, i32 id, StrategicArea& from, StrategicArea& to);
    void leaveAreas(SAIUnit& unit, i32 id);
    void unassign(SAIUnit& unit, i32 id, StrategicArea& area, bool keep);
    void assign(SAIUnit& unit, i32 id, StrategicArea& area, bool asAttacker);
    void offer(SAIUnit& unit, i32 id, bool asAttacker);
    void release(SAIUnit& unit, i32 id, bool fromAvailable);
    void releaseAvailable(i32 id, StrategicArea& area, bool asAttacker);

private:
    SAIUnit* unitOf(i32 unitId);
    StrategicArea* areaOf(i32 index) const;
    // The area the unit's object stands in; null when it has none or no unit.
    StrategicArea* findArea(const SAIUnit& unit);
    void activate(SAIStrategyEntry& entry);
    void makeDebugViews();
    // Runs the stages from `stage` on; false when the call must end.
    bool runStages(f64 start, f32 budget);
    bool timeLeft(f64 start, f32 budget);
    // The unit's attack value, defence value and mean value; false when it has no unit.
    bool unitValues(i32 unitId, f32& attack, f32& defence, f32& mean);
    // The area lists the distribution runs over: one per category, or all areas.
    std::vector<std::vector<StrategicArea*>> distributionLists();

    std::unique_ptr<SAIMap> map;
    bool mapUpdateDone = false;
    i32 bestCells[10] = {};
    std::vector<std::unique_ptr<SAIMapDebugView>> debugViews;
    bool mapViewsShown = false;
    bool debugViewsMade = false;
    std::set<i32> freeUnits;
    std::vector<std::unique_ptr<SAIUnit>> units;
    std::list<std::pair<i32, i32>> waitingUnits;
    std::vector<IBot*> newUnits;
    std::vector<IBot*> removedUnits;
    std::set<i32> markedUnitsA;
    i32 behaviourIndex[4] = {-1, -1, -1, -1};
    std::unique_ptr<f32[]> behaviourWeights[4];
    std::unique_ptr<SAIBehaviourModifier> behaviourModifiers[4];
    i32 attackStrength = 0;
    i32 defenceStrength = 0;
    i32 freeStrength = 0;
    std::set<i32> markedUnitsB;
    std::set<i32> allocatedUnits;
    std::list<i32> deadUnits;
    std::list<i32> teleportUnits;
    std::vector<SAIStrategyEntry> strategies;
    i32 currentStrategy = -1; // index into strategies, -1 without entries
    StrengthRecord ownedAreaStrength;
    StrengthRecord otherAreaStrength;
    f32 enemyStrengths[6] = {};
    f32 enemyCounts[6] = {};
    f32 ownStrengths[6] = {};
    f32 ownCounts[6] = {};
    i32 stage = FirstStage;
    f32 lastStrengthUpdate = -1000.0f;
    i32 side;
    u32 ownSideMask;
    u32 enemySideMask;
    std::list<i32> defenceList;
    std::list<i32> attackList;
    bool releaseDefenders = false;
    bool releaseAttackers = false;
    bool redistribute = true;
    bool areasChanged = false;
    bool restartAreaPass = true;
    std::map<i32, i32> teleportCounts;
    size_t areaCursor = 0;
    SAIClock* clock;
    StrategicMapWorld* world;
    bool kitWarningGiven = false;
};

// Null when the object cannot be made. The dimension values are not used: the map is one
// cell over the rectangle.
std::unique_ptr<SAI> createSAI(i32 side, i32 mapCellsX, i32 mapCellsZ, f32 originX, f32 originZ, f32 sizeX,
                               f32 sizeZ);
} // namespace vesk::tyr3::ai
