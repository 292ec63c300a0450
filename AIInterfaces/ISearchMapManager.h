// The search-map service as the rest of the AI reaches it. One manager owns the search maps,
// the search types and the vehicles that use them; bots, plans, the strategic AI and the
// debug tools ask it positional questions and run path searches through ISearchMapQueries,
// the "AI" console configures it through ISearchMapConfig. Each interface publishes the
// manager while it lives; both pointers are null otherwise.
//
//   if (ISearchMapQueries* maps = searchMapQueries())
//       if (maps->isVehicleUsed(v) && maps->isFree(v, cell)) ...
//
// v is a vehicle index below getNVehicles; every positional operation also needs
// isVehicleUsed(v). An unknown vehicle, or a position outside the map, gets false, 0 or the
// position back. A path search runs on an A* resource the caller holds between
// acquireAStarResource and releaseAStarResource.
//
// Names other callers use for the same operations:
//   acquireSearch / releaseSearch          = acquireAStarResource / releaseAStarResource
//   strategicSearchStep                    = runStrategicSearch (start and goal y resolved
//                                            with getStrategicPosition first)
//   localSearchStep                        = runLocalSearch
//   WaypointReceiver::addWaypoint          = AStarPathVisitor::visit (a bot's path request)
//   positionOnMap / cellFree               = isFree2D / isFree
//   lineFree (flag 0)                      = traceFreeLineAtLevel at getClearance
//   segmentPassable (clearance)            = traceFreeLineAtLevel at that level
//   firstFreePointOnLine                   = findFreeOnLineAtLevel at getClearance
//   getObstacleMemoryTime                  = getPotentialObstacleRange
//   getObstacleSpeedReference              = getPotentialObstacleFactor
//   getNumberOfSearchMaps / ...Vehicles    = getNSearchMaps / getNVehicles
//   isCellFree                             = isFree2D
//   getFreeLevel                           = getLargestFreeLevelWorld
//   findFreeRectangle                      = getFreeRectangleAround
//   getRegionRectangle                     = getFreeRectangle
//   findFirstFreePoint                     = findFreeOnLine
//   findReachablePoint                     = traceFreeLine
//   findNearestFreeCell                    = nearestFreeCell
// The operations below the last numbered one of each interface have no counterpart and
// keep their callers' names.
//
// Main thread only.
#pragma once

#include "AIInterfaces/MapPos.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <list>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
struct PathRing;
class AStarPathVisitor;
class LocalMap;

class ISearchMapQueries
{
public:
    ISearchMapQueries();
    virtual ~ISearchMapQueries();
    ISearchMapQueries(const ISearchMapQueries&) = delete;
    ISearchMapQueries& operator=(const ISearchMapQueries&) = delete;

    // ---- registries
    virtual u32 getNSearchMaps() = 0;
    virtual u32 getNSearchTypes() = 0;
    virtual u32 getNVehicles() = 0;
    virtual bool isVehicleUsed(u32 v) = 0;
    virtual u32 numAStarResources() = 0;
    virtual const std::string& getVehicleName(u32 v) = 0;
    // The first vehicle of that exact name; -1 when none.
    virtual i32 getVehicleId(const std::string& name) = 0;
    virtual const std::string& getVehicleLocalMapName(u32 v) = 0;
    // The name of the vehicle that created the vehicle's search type.
    virtual const std::string& getVehicleStrategicMapName(u32 v) = 0;
    virtual u32 getSmoothing(u32 v) = 0;
    virtual u32 getSmoothingLevel(u32 v) = 0;

    // ---- free rectangles, levels and lines
    virtual bool isInFreeRectangle(u32 v, const MapPos& from, const MapPos& to) = 0;
    virtual bool isInFreeRectangleWorld(u32 v, const Vec3& from, const Vec3& to) = 0;
    virtual bool getFreeRectangle(u32 v, const Vec2& start, const Vec2& goal, Vec2& min, Vec2& max,
                                  Vec2& centre) = 0;
    virtual bool getFreeRectangleAround(u32 v, const Vec2& at, Vec2& min, Vec2& max, Vec2& centre) = 0;
    virtual u32 getMinLevel(u32 v) = 0;
    virtual u32 getMaxLevel(u32 v) = 0;
    // Walks the segment cell by cell while the cells are free; last (may be null) gets the
    // last free cell. True when every cell up to to is free.
    virtual bool traceFreeLineAtLevel(u32 v, const Vec2& from, const Vec2& to, u32 level, Vec2* last) = 0;
    virtual bool traceFreeLine(u32 v, const Vec2& from, const Vec2& to, Vec2* last) = 0;
    // from when it is free, else the first free cell on the segment; false when none.
    virtual bool findFreeOnLineAtLevel(u32 v, const Vec2& from, const Vec2& to, Vec2& found, u32 level) = 0;
    virtual bool findFreeOnLine(u32 v, const Vec2& from, const Vec2& to, Vec2& found) = 0;

    // ---- A* resources and searches
    // False, resource unchanged, when none is free.
    virtual bool acquireAStarResource(u32& resource) = 0;
    // Sets resource to all bits.
    virtual void releaseAStarResource(u32& resource) = 0;
    // The path goes into the ring; count is the number of nodes on the path. A path longer
    // than the room left in the ring is not stored and leaves the ring empty.
    virtual bool searchLocalPathToBuffer(u32 resource, u32 v, const MapPos& from, const MapPos& to, f32 radius,
                                         u32 unused, PathRing& ring, u16& count, bool& done) = 0;
    // At most maxPoints positions, start first.
    virtual bool searchLocalPath(u32 resource, u32 v, const MapPos& from, const MapPos& to, f32 radius,
                                 u32 maxPoints, MapPos* out, u16& count) = 0;
    virtual bool searchLocalPathWorld(u32 resource, u32 v, const Vec3& from, const Vec3& to, f32 radius,
                                      u32 maxPoints, MapPos* out, u16& count) = 0;
    // A search sliced by the caller's budget (seconds): true and timedOut means call again with
    // resume set. When done the visitor gets the path. circles (x, z, radius each; may be null)
    // are zones to keep out of; a start inside one moves out, written back to from.
    virtual bool runLocalSearch(u32 resource, u32 v, MapPos& from, const MapPos& to, f32 radius, f64& budget,
                                AStarPathVisitor& visitor, bool& timedOut, bool resume,
                                const std::vector<f32>* circles) = 0;
    // from.y and to.y hold the strategic components of the two positions.
    virtual bool searchStrategicPath(u32 resource, u32 v, const MapPos& from, const MapPos& to, u32 maxPoints,
                                     MapPos* out, u16& count, f32 radius) = 0;
    virtual bool searchStrategicPathWorld(u32 resource, u32 v, const Vec3& from, const Vec3& to, u32 maxPoints,
                                          MapPos* out, u16& count, f32 radius) = 0;
    virtual bool runStrategicSearch(u32 resource, u32 v, const MapPos& from, const MapPos& to, f32 radius,
                                    f64& budget, AStarPathVisitor& visitor, bool& timedOut, bool resume) = 0;

    // ---- cells and strategic components
    virtual bool isSameStrategicComponent(u32 v, const MapPos& a, const MapPos& b) = 0;
    virtual bool isFree2DAtLevel(u32 v, const Vec2& p, u32 level) = 0;
    virtual bool isFree2D(u32 v, const Vec2& p) = 0;
    virtual bool isFreeAtLevel(u32 v, const MapPos& p, u32 level) = 0;
    virtual bool isFree(u32 v, const MapPos& p) = 0;
    virtual u32 getStrategicComponentCount(u32 v, const MapPos& p, bool* many) = 0;
    virtual u32 getNextStrategicComponent(u32 v, u32 c, const MapPos& p) = 0;
    virtual bool getStrategicPoint(u32 v, const MapPos& p, MapPos& point) = 0;
    virtual MapPos getRepresentativePoint(u32 v, const MapPos& p, u32 c) = 0;
    virtual bool getStrategicPosition(u32 v, const MapPos& p, MapPos& result) = 0;
    virtual bool checkStrategicPositionForAll(const MapPos& p) = 0;
    virtual void getRepresentativePointOf(u32 v, const MapPos& p, MapPos& point) = 0;
    virtual bool getNearestStrategicPoint(u32 v, const MapPos& p, MapPos& point) = 0;
    virtual bool collectReachableStrategicPoints(u32 v, const MapPos& p, f32 radius, std::vector<MapPos>& out) = 0;
    virtual void dumpSearchedNodes(u32 resource, u32 maximum, MapPos* out, u32& count) = 0;
    virtual void getFreeRectangleAt(u32 v, const MapPos& p, MapPos& max, MapPos& min) = 0;
    virtual LocalMap* getLocalMap(u32 v) = 0;
    virtual i32 getLargestFreeLevel(u32 v, MapPos& p) = 0;
    virtual i32 getLargestFreeLevelWorld(u32 v, const Vec3& p) = 0;

    virtual bool reset() = 0;
    virtual u32 pathfindingDebugLevel() = 0;

    // ---- operations of the bots' path requests and route following
    // p when it is free, else the free cell nearest to it; false when none was found.
    virtual bool nearestFreeCell(u32 v, const MapPos& p, MapPos& out) = 0;
    // A free cell that stands for p: p itself, or a strategic point near it.
    virtual bool snapToFreeCell(u32 v, const MapPos& p, MapPos& out) = 0;
    // Both cells free and joined by free ground.
    virtual bool cellsConnected(u32 v, const MapPos& a, const MapPos& b) = 0;
    // The point a local search aims at in the strategic cell of p: its component's
    // representative point, or p when p has no component.
    virtual void blockTargetCell(u32 v, const MapPos& p, MapPos& out) = 0;
    // The level of the route follower's segment tests.
    virtual u32 getClearance(u32 v) = 0;
    // How many route waypoints a bot plans ahead.
    virtual u32 getLookaheadBound(u32 v) = 0;
    // Both cells in one strategic cell and one component of it: no strategic search needed.
    virtual bool inSameBlock(u32 v, const MapPos& a, const MapPos& b) = 0;

    // ---- operations of the move actions
    // Appends the free cells within radius (map units) of centre, row by row.
    virtual void collectFreeCells(u32 v, const MapPos& centre, f32 radius, std::vector<MapPos>& out) = 0;

    // ---- operations of the behaviours
    // Units slower than this count as standing obstacles; 1.0 unless the manager keeps one.
    virtual f32 getMovingSpeedThreshold() { return 1.0f; }
};

class ISearchMapConfig
{
public:
    ISearchMapConfig();
    virtual ~ISearchMapConfig();
    ISearchMapConfig(const ISearchMapConfig&) = delete;
    ISearchMapConfig& operator=(const ISearchMapConfig&) = delete;

    virtual u32 getNVehicles() = 0;
    // The pool size; engines of resources still out stay until they come back.
    virtual bool numAStarResources(u32 count) = 0;
    // slopeDegrees is kept in radians. Refused (false, logged) for a name that would leave its
    // folder, or for levels that do not fit the search-map dimensions.
    virtual bool addSearchMap(const std::string& name, bool naval, f32 waterDepth, f32 slopeDegrees, f32 brush,
                              f32 sliceHeight1, f32 sliceHeight2, bool structurePass, i32 firstLevel,
                              i32 lastLevel) = 0;
    // True only when a new search type was made, although the vehicle is added bound to the
    // existing type (or, for map -1, to none) in every case but a refusal.
    virtual bool addSearchType(const std::string& vehicle, i32 map, i32 level) = 0;
    virtual bool isVehicleUsed(u32 v) = 0;
    virtual void clearMaps() = 0;
    // Radians in and out.
    virtual void setSearchMapMaxSlope(i32 map, f32 radians) = 0;
    virtual f32 getSearchMapMaxSlope(i32 map) = 0;
    virtual void setWaterDepth(i32 map, f32 depth) = 0;
    virtual f32 getWaterDepth(i32 map) = 0;
    virtual void setBrush(i32 map, f32 brush) = 0;
    virtual f32 getBrush(i32 map) = 0;
    virtual void setSmoothing(u32 v, u32 value) = 0;
    virtual u32 getSmoothing(u32 v) = 0;
    virtual void setSmoothingLevel(u32 v, u32 level) = 0;
    virtual u32 getSmoothingLevel(u32 v) = 0;
    virtual void setLocalLevelCost(u32 v, const std::vector<u32>& costs) = 0;
    virtual void setMapSpawnPoints(i32 map, const std::list<Vec2>& points) = 0;
    virtual void setPotentialObstacleFactor(f32 value) = 0;
    virtual f32 getPotentialObstacleFactor() = 0;
    virtual void setPotentialObstacleRange(f32 value) = 0;
    virtual f32 getPotentialObstacleRange() = 0;
    virtual bool reset() = 0;
    virtual void mapLandscapeRendering(bool on) = 0;
    virtual bool mapLandscapeRendering() = 0;
    virtual void mapFloodingRendering(bool on) = 0;
    virtual bool mapFloodingRendering() = 0;
    virtual void mapObjectsRendering(bool on) = 0;
    virtual bool mapObjectsRendering() = 0;
    virtual void mapTriRemovalRendering(bool on) = 0;
    virtual bool mapTriRemovalRendering() = 0;
    virtual void mapObjectLocalRendering(bool on) = 0;
    virtual bool mapObjectLocalRendering() = 0;
    virtual void pathfindingDebugLevel(u32 level) = 0;
    virtual u32 pathfindingDebugLevel() = 0;
    // Writes "AIMeshes/<name>.aim" for every "AIMeshes/*.sm" of the working directory; makes
    // an AI mesh manager that stays when none exists.
    virtual void compileAIMeshes() = 0;

    // The map files in the current level's "Pathfinding/" folder. Loads stop at the first
    // failure; the create operations generate, write and answer a report; validateMaps
    // answers the search types whose strategic map disagrees with its local map (empty
    // when all agree). The per-vehicle ones need a used vehicle.
    virtual bool loadMaps() = 0;
    virtual bool loadSearchMaps() = 0;
    virtual bool loadSearchTypes() = 0;
    virtual std::string createMaps(u32 v) = 0;
    virtual std::string createSearchMaps(u32 v) = 0;
    virtual std::string createSearchTypes(u32 v) = 0;
    virtual std::string createAllMaps() = 0;
    virtual std::string createAllSearchMaps() = 0;
    virtual std::string createAllSearchTypes() = 0;
    virtual std::string validateMaps() = 0;
};

// The published manager; null while none exists.
ISearchMapQueries* searchMapQueries();
ISearchMapConfig* searchMapConfig();
} // namespace vesk::tyr3::ai
