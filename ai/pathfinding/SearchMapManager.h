// The search-map manager: owns the search maps of the running level (named level pyramids),
// the search types (a search map seen from one level upward, with its strategic map) and the
// vehicles bound to them, the pool of A* resources that path searches run on, and answers the
// AI's positional questions for a vehicle. The AI main object makes one when the AI starts;
// while it lives searchMapQueries() and searchMapConfig() point at it.
//
//   SearchMapManager maps;
//   maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2);
//   maps.addSearchType("Tank", 0, 0);            // vehicle 0 on map 0 from level 0
//   ... fill the level grids, then maps.getStrategicMap(0)->buildStrategicMap();
//   maps.numAStarResources(4);
//   u32 r = 0;
//   if (maps.acquireAStarResource(r)) { maps.searchLocalPath(r, 0, from, to, 2.0f, 64, out, n);
//                                       maps.releaseAStarResource(r); }
//
// Map and vehicle names become file names: one that would leave its folder is refused.
// Main thread only.
#pragma once

#include "AIInterfaces/ISearchMapManager.h"
#include "ai/pathfinding/AStarEngine.h"
#include "ai/pathfinding/AStarLocalSearch.h"
#include "ai/pathfinding/AStarStrategicSearch.h"
#include "ai/pathfinding/SearchGrid.h"
#include "ai/pathfinding/StrategicMap.h"

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
// Visits the cells a segment passes through, in order from (x0, y0), with both side cells
// where it crosses a corner ((new major, old minor) first); visit answers false to stop.
void walkLineCells(i32 x0, i32 y0, i32 x1, i32 y1, const std::function<bool(i32, i32)>& visit);

class AiMeshManager;

struct SearchMapEntry
{
    f32 brush = 0.0f;
    bool structurePass = false;
    AStarLocalSearch localSearch;
    AStarStrategicSearch strategicSearch;
    f32 sliceHeights[2] = {0.0f, 0.0f};
    std::list<Vec2> spawnPoints;
    std::unique_ptr<SearchMap> searchMap;
};

struct SearchType
{
    u32 mapIndex = 0;
    std::unique_ptr<LocalMap> localMap;
    // Destroyed before the local map it is built on.
    std::unique_ptr<StrategicMap> strategicMap;
    SearchMapEntry* entry = nullptr;
};

struct VehicleEntry
{
    std::string name;
    u32 smoothing = 5;
    u32 smoothingLevel = 0;
    // Null: the vehicle is not used.
    SearchType* type = nullptr;
};

class SearchMapManager : public ISearchMapQueries, public ISearchMapConfig
{
public:
    // The largest A* resource count; larger requests are cut to it with a log line.
    static constexpr u32 MaxAStarResources = 256;
    // How far (in cells) nearestFreeCell looks around a blocked cell.
    static constexpr i32 NearestFreeCellReach = 64;

    SearchMapManager();
    ~SearchMapManager() override;

    // ---- registries
    u32 getNSearchMaps() override { return u32(maps.size()); }
    u32 getNSearchTypes() override { return u32(types.size()); }
    u32 getNVehicles() override { return u32(vehicles.size()); }
    bool isVehicleUsed(u32 v) override { return typeOf(v) != nullptr; }
    u32 numAStarResources() override { return aStarResourceCount; }
    const std::string& getVehicleName(u32 v) override;
    i32 getVehicleId(const std::string& name) override;
    const std::string& getVehicleLocalMapName(u32 v) override;
    const std::string& getVehicleStrategicMapName(u32 v) override;
    u32 getSmoothing(u32 v) override;
    u32 getSmoothingLevel(u32 v) override;

    // ---- queries
    bool isInFreeRectangle(u32 v, const MapPos& from, const MapPos& to) override;
    bool isInFreeRectangleWorld(u32 v, const Vec3& from, const Vec3& to) override;
    bool getFreeRectangle(u32 v, const Vec2& start, const Vec2& goal, Vec2& min, Vec2& max, Vec2& centre) override;
    bool getFreeRectangleAround(u32 v, const Vec2& at, Vec2& min, Vec2& max, Vec2& centre) override;
    u32 getMinLevel(u32 v) override;
    u32 getMaxLevel(u32 v) override;
    bool traceFreeLineAtLevel(u32 v, const Vec2& from, const Vec2& to, u32 level, Vec2* last) override;
    bool traceFreeLine(u32 v, const Vec2& from, const Vec2& to, Vec2* last) override;
    bool findFreeOnLineAtLevel(u32 v, const Vec2& from, const Vec2& to, Vec2& found, u32 level) override;
    bool findFreeOnLine(u32 v, const Vec2& from, const Vec2& to, Vec2& found) override;
    bool acquireAStarResource(u32& resource) override;
    void releaseAStarResource(u32& resource) override;
    bool searchLocalPathToBuffer(u32 resource, u32 v, const MapPos& from, const MapPos& to, f32 radius, u32 unused,
                                 PathRing& ring, u16& count, bool& done) override;
    bool searchLocalPath(u32 resource, u32 v, const MapPos& from, const MapPos& to, f32 radius, u32 maxPoints,
                         MapPos* out, u16& count) override;
    bool searchLocalPathWorld(u32 resource, u32 v, const Vec3& from, const Vec3& to, f32 radius, u32 maxPoints,
                              MapPos* out, u16& count) override;
    bool runLocalSearch(u32 resource, u32 v, MapPos& from, const MapPos& to, f32 radius, f64& budget,
                        AStarPathVisitor& visitor, bool& timedOut, bool resume,
                        const std::vector<f32>* circles) override;
    bool searchStrategicPath(u32 resource, u32 v, const MapPos& from, const MapPos& to, u32 maxPoints, MapPos* out,
                             u16& count, f32 radius) override;
    bool searchStrategicPathWorld(u32 resource, u32 v, const Vec3& from, const Vec3& to, u32 maxPoints,
                                  MapPos* out, u16& count, f32 radius) override;
    bool runStrategicSearch(u32 resource, u32 v, const MapPos& from, const MapPos& to, f32 radius, f64& budget,
                            AStarPathVisitor& visitor, bool& timedOut, bool resume) override;
    bool isSameStrategicComponent(u32 v, const MapPos& a, const MapPos& b) override;
    bool isFree2DAtLevel(u32 v, const Vec2& p, u32 level) override;
    bool isFree2D(u32 v, const Vec2& p) override;
    bool isFreeAtLevel(u32 v, const MapPos& p, u32 level) override;
    bool isFree(u32 v, const MapPos& p) override;
    u32 getStrategicComponentCount(u32 v, const MapPos& p, bool* many) override;
    u32 getNextStrategicComponent(u32 v, u32 c, const MapPos& p) override;
    bool getStrategicPoint(u32 v, const MapPos& p, MapPos& point) override;
    MapPos getRepresentativePoint(u32 v, const MapPos& p, u32 c) override;
    bool getStrategicPosition(u32 v, const MapPos& p, MapPos& result) override;
    bool checkStrategicPositionForAll(const MapPos& p) override;
    void getRepresentativePointOf(u32 v, const MapPos& p, MapPos& point) override;
    bool getNearestStrategicPoint(u32 v, const MapPos& p, MapPos& point) override;
    bool collectReachableStrategicPoints(u32 v, const MapPos& p, f32 radius, std::vector<MapPos>& out) override;
    void dumpSearchedNodes(u32 resource, u32 maximum, MapPos* out, u32& count) override;
    void getFreeRectangleAt(u32 v, const MapPos& p, MapPos& max, MapPos& min) override;
    LocalMap* getLocalMap(u32 v) override;
    i32 getLargestFreeLevel(u32 v, MapPos& p) override;
    i32 getLargestFreeLevelWorld(u32 v, const Vec3& p) override;
    bool reset() override;
    u32 pathfindingDebugLevel() override { return debugLevel; }
    bool nearestFreeCell(u32 v, const MapPos& p, MapPos& out) override;
    bool snapToFreeCell(u32 v, const MapPos& p, MapPos& out) override;
    bool cellsConnected(u32 v, const MapPos& a, const MapPos& b) override;
    void blockTargetCell(u32 v, const MapPos& p, MapPos& out) override;
    u32 getClearance(u32 v) override { return getSmoothingLevel(v); }
    u32 getLookaheadBound(u32 v) override { return getSmoothing(v); }
    bool inSameBlock(u32 v, const MapPos& a, const MapPos& b) override;
    void collectFreeCells(u32 v, const MapPos& centre, f32 radius, std::vector<MapPos>& out) override;

    // ---- configuration
    bool numAStarResources(u32 count) override;
    bool addSearchMap(const std::string& name, bool naval, f32 waterDepth, f32 slopeDegrees, f32 brush,
                      f32 sliceHeight1, f32 sliceHeight2, bool structurePass, i32 firstLevel,
                      i32 lastLevel) override;
    bool addSearchType(const std::string& vehicle, i32 map, i32 level) override;
    void clearMaps() override;
    void setSearchMapMaxSlope(i32 map, f32 radians) override;
    f32 getSearchMapMaxSlope(i32 map) override;
    void setWaterDepth(i32 map, f32 depth) override;
    f32 getWaterDepth(i32 map) override;
    void setBrush(i32 map, f32 brush) override;
    f32 getBrush(i32 map) override;
    void setSmoothing(u32 v, u32 value) override;
    void setSmoothingLevel(u32 v, u32 level) override;
    void setLocalLevelCost(u32 v, const std::vector<u32>& costs) override;
    void setMapSpawnPoints(i32 map, const std::list<Vec2>& points) override;
    void setPotentialObstacleFactor(f32 value) override { potentialObstacleFactor = value; }
    f32 getPotentialObstacleFactor() override { return potentialObstacleFactor; }
    void setPotentialObstacleRange(f32 value) override { potentialObstacleRange = value; }
    f32 getPotentialObstacleRange() override { return potentialObstacleRange; }
    void mapLandscapeRendering(bool on) override { setStep(0, on); }
    bool mapLandscapeRendering() override { return hasStep(0); }
    void mapFloodingRendering(bool on) override { setStep(1, on); }
    bool mapFloodingRendering() override { return hasStep(1); }
    void mapObjectsRendering(bool on) override { setStep(2, on); }
    bool mapObjectsRendering() override { return hasStep(2); }
    void mapTriRemovalRendering(bool on) override { setStep(3, on); }
    bool mapTriRemovalRendering() override { return hasStep(3); }
    void mapObjectLocalRendering(bool on) override { setStep(4, on); }
    bool mapObjectLocalRendering() override { return hasStep(4); }
    void pathfindingDebugLevel(u32 level) override { debugLevel = level; }
    void compileAIMeshes() override;

    // ---- map files, generation and validation
    bool loadMaps() override;
    bool loadSearchMaps() override;
    bool loadSearchTypes() override;
    std::string createMaps(u32 v) override;
    std::string createSearchMaps(u32 v) override;
    std::string createSearchTypes(u32 v) override;
    std::string createAllMaps() override;
    std::string createAllSearchMaps() override;
    std::string createAllSearchTypes() override;
    std::string validateMaps() override;
    // The current level's folder + "Pathfinding/".
    static std::string pathfindingDirectory();

    // ---- for generation and tests
    SearchMapEntry* getSearchMapEntry(i32 map);
    StrategicMap* getStrategicMap(u32 v);
    u32 getGenerationSteps() const { return generationSteps; }
    // The engine of a resource slot; null when the slot has none.
    AStarEngine* getEngine(u32 resource);
    const std::deque<u32>& getFreeAStarResources() const { return freeAStarResources; }

private:
    SearchType* typeOf(u32 v) const;
    SearchMapEntry* entryOf(i32 map) const;
    AStarEngine* engineOf(u32 resource);
    // Inside the map and free at the type's finest level.
    bool usable(const SearchType& type, const MapPos& p) const;
    // The representative point of inCell's cell nearest to q (the lowest component on a tie).
    MapPos nearestRepresentative(const StrategicMap& strategic, const MapPos& inCell, const MapPos& q) const;
    void setStep(u32 bit, bool on);
    // Generates and writes the entry's search map; false when a file was not written.
    bool generateSearchMap(SearchMapEntry& entry, const std::string& directory);
    // Builds and writes the type's strategic map from its loaded local map.
    bool buildAndWriteStrategicMap(SearchType& type, const std::string& directory);
    bool hasStep(u32 bit) const { return (generationSteps >> bit) & 1u; }
    // Copies a found path into out, at most maxPoints positions.
    static bool copyPath(const AStarEngine& engine, u32 maxPoints, MapPos* out, u16& count);

    struct ResourceSlot
    {
        std::unique_ptr<AStarEngine> engine;
        bool inUse = false;
    };

    std::vector<std::unique_ptr<SearchMapEntry>> maps;
    std::vector<std::unique_ptr<SearchType>> types;
    std::vector<std::unique_ptr<VehicleEntry>> vehicles;
    f32 potentialObstacleFactor = 1.0f;
    f32 potentialObstacleRange = 10.0f;
    u32 aStarResourceCount = 0;
    std::deque<u32> freeAStarResources;
    std::vector<ResourceSlot> aStarResources;
    u32 generationSteps = 15;
    u32 debugLevel = 0;
    // The AI mesh manager compileAIMeshes made when there was none.
    std::unique_ptr<AiMeshManager> compilerMeshes;
    // Runs the connectivity tests of cellsConnected.
    std::unique_ptr<AStarEngine> connectivityEngine;
};

// World to map: times the reciprocal scale, truncated toward zero (y of a Vec2 is z).
MapPos worldToMapPos(const Vec3& world);
MapPos worldToMapPos(const Vec2& world);
} // namespace vesk::tyr3::ai
