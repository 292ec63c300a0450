/*
 * Keeps the registries of search maps, search types and vehicles, along with a pool of A* engines.
 * Maps must be added first: a search type joins a map and a starting level to a local and a
 * strategic map, and vehicles with the same pair share one type. Callers use registry indices, and
 * the accessors answer an unknown one with null, zero, -1 or an empty name. Engines are lent out
 * by number through a free list, and the pool can be resized while some are out. clearMaps takes
 * things down in the order their pointers require.
 */
#include "ai/pathfinding/SearchMapManager.h"

#include "AIInterfaces/AiFixedPool.h"
#include "ai/pathfinding/AiMeshCompiler.h"
#include "ai/pathfinding/AiMeshManager.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// A static string, so that the name getters, which return references, have something lasting to
// refer to for an unknown vehicle.
const std::string& emptyName()
{
    static const std::string empty;
    return empty;
}

// Refuses a name that, used as a file name, would leave its folder.
bool nameIsSafe(const std::string& what, const std::string& name)
{
    const PathFault fault = findRelativePathFault(name);
    if (fault == PathFault::None) return true;
    KV_LOG_AT(LogWarning) << what << " \"" << name << "\" refused: " << pathFaultText(fault);
    return false;
}
} // namespace

SearchMapManager::SearchMapManager() = default;

SearchMapManager::~SearchMapManager()
{
    // Called explicitly so that teardown follows the order in clearMaps, whatever order the
    // members are declared in.
    clearMaps();
}

// ---- registries

SearchType* SearchMapManager::typeOf(u32 v) const
{
    // Null both for an unknown number and for a vehicle that was added without a map, so callers
    // need a single test.
    if (v >= vehicles.size() || !vehicles[v]) return nullptr;
    return vehicles[v]->type;
}

SearchMapEntry* SearchMapManager::entryOf(i32 map) const
{
    if (map < 0 || size_t(map) >= maps.size()) return nullptr;
    return maps[size_t(map)].get();
}

SearchMapEntry* SearchMapManager::getSearchMapEntry(i32 map)
{
    return entryOf(map);
}

StrategicMap* SearchMapManager::getStrategicMap(u32 v)
{
    SearchType* type = typeOf(v);
    return type ? type->strategicMap.get() : nullptr;
}

const std::string& SearchMapManager::getVehicleName(u32 v)
{
    return v < vehicles.size() && vehicles[v] ? vehicles[v]->name : emptyName();
}

i32 SearchMapManager::getVehicleId(const std::string& name)
{
    // The first match wins: a later vehicle with the same name can be reached by its number but
    // not through this lookup.
    for (size_t i = 0; i < vehicles.size(); ++i)
        if (vehicles[i] && vehicles[i]->name == name) return i32(i);
    return -1;
}

const std::string& SearchMapManager::getVehicleLocalMapName(u32 v)
{
    SearchType* type = typeOf(v);
    return type ? type->entry->searchMap->getName() : emptyName();
}

const std::string& SearchMapManager::getVehicleStrategicMapName(u32 v)
{
    SearchType* type = typeOf(v);
    return type ? type->strategicMap->getName() : emptyName();
}

u32 SearchMapManager::getSmoothing(u32 v)
{
    return v < vehicles.size() && vehicles[v] ? vehicles[v]->smoothing : 0;
}

u32 SearchMapManager::getSmoothingLevel(u32 v)
{
    return v < vehicles.size() && vehicles[v] ? vehicles[v]->smoothingLevel : 0;
}

// ---- configuration

bool SearchMapManager::addSearchMap(const std::string& name, bool naval, f32 waterDepth, f32 slopeDegrees, f32 brush,
                                    f32 sliceHeight1, f32 sliceHeight2, bool structurePass, i32 firstLevel,
                                    i32 lastLevel)
{
    if (!nameIsSafe("Search map", name)) return false;
    const SearchMapDimensions& d = searchMapDimensions();
    // One expansion of a local search needs 4 * 2^(last - first) successor slots of the
    // engine's 256, and a strategic cell (64 units) must hold a cell of the last level.
    const i32 highest = std::min(i32(d.bitsX), i32(d.bitsZ)) - StrategicMap::CellShift;
    // With bitsX 10, bitsZ 11 and a CellShift of 6, the last level may be at most 4. The order of
    // the levels is tested before their difference is taken.
    if (firstLevel < 0 || lastLevel < firstLevel || lastLevel - firstLevel > LocalMap::MaxLevelSpan ||
        lastLevel > highest)
    {
        KV_LOG_AT(LogWarning) << "Search map \"" << name << "\" refused: levels " << firstLevel << " to "
                              << lastLevel << " (at most " << LocalMap::MaxLevelSpan
                              << " apart, the last at most " << highest << ")";
        return false;
    }
    auto entry = std::make_unique<SearchMapEntry>();
    // The sign is dropped, so a brush of -3 is stored as 3.
    entry->brush = std::fabs(brush);
    entry->structurePass = structurePass;
    entry->sliceHeights[0] = sliceHeight1;
    entry->sliceHeights[1] = sliceHeight2;
    // No terrain of its own: generation reads the level's terrain of that moment.
    entry->searchMap = SearchMap::create(name, nullptr, naval, waterDepth, slopeDegrees, firstLevel, lastLevel);
    if (!entry->searchMap) return false;
    // The position in maps is the number callers use for the map. A refused map takes no number,
    // and entries leave the list together in clearMaps, so numbers do not shift in between.
    maps.push_back(std::move(entry));
    return true;
}

// Answers true when a new search type was made. A vehicle that joins an existing type, or that is
// added with map -1, is registered as well but answers false.
bool SearchMapManager::addSearchType(const std::string& vehicle, i32 map, i32 level)
{
    if (!nameIsSafe("Vehicle", vehicle)) return false;
    if (SearchMapEntry* entry = entryOf(map))
    {
        const SearchMap& searchMap = *entry->searchMap;
        // A level below the map's first is refused without a log line, unlike one above the last
        // or a negative one.
        if (level >= 0 && level < searchMap.getMinLevel()) return false;
        // No level grid to build on (-1 is the console's omitted level).
        if (level < 0 || level > searchMap.getMaxLevel())
        {
            KV_LOG_AT(LogWarning) << "Vehicle \"" << vehicle << "\" refused: level " << level << " is above the last level "
                                  << searchMap.getMaxLevel() << " of search map " << searchMap.getName();
            return false;
        }
        // Map index and starting level identify a type. If two vehicles ask for map 0 at level 2,
        // the second gets the first one's type, with a strategic map that was created under the
        // first vehicle's name.
        for (const auto& type : types)
            if (type && type->mapIndex == u32(map) && type->localMap->getMinLevel() == level)
            {
                vehicles.push_back(std::make_unique<VehicleEntry>(VehicleEntry{vehicle, 5, u32(level), type.get()}));
                return false;
            }
        auto type = std::make_unique<SearchType>();
        type->mapIndex = u32(map);
        type->localMap = LocalMap::create(entry->searchMap.get(), level);
        if (!type->localMap) return false;
        const SearchMapDimensions& d = searchMapDimensions();
        type->strategicMap =
            std::make_unique<StrategicMap>(vehicle, type->localMap.get(), i32(d.bitsX), i32(d.bitsZ));
        // The strategic map was built on the local map and is now made known to it, so each refers
        // to the other until clearMaps.
        type->localMap->setStrategicMap(type->strategicMap.get());
        type->entry = entry;
        // The plain pointer outlives the move on the next line, because moving a unique_ptr does
        // not move the object it owns.
        vehicles.push_back(std::make_unique<VehicleEntry>(VehicleEntry{vehicle, 5, u32(level), type.get()}));
        types.push_back(std::move(type));
        return true;
    }
    // Such a vehicle has a number and a name but a null type, so the getters that go through
    // typeOf treat it as having no maps.
    if (map == -1) vehicles.push_back(std::make_unique<VehicleEntry>(VehicleEntry{vehicle, 5, 0, nullptr}));
    return false;
}

void SearchMapManager::clearMaps()
{
    // Vehicles and types point into the maps: the maps go last. Each registry goes in index
    // order.
    for (auto& type : types)
        if (type)
        {
            // The strategic map was built on the local map, so it goes first.
            type->strategicMap.reset();
            type->localMap.reset();
        }
    types.clear();
    vehicles.clear();
    maps.clear();
}

void SearchMapManager::setSearchMapMaxSlope(i32 map, f32 radians)
{
    if (SearchMapEntry* entry = entryOf(map)) entry->searchMap->setMaxSlope(radians);
}

f32 SearchMapManager::getSearchMapMaxSlope(i32 map)
{
    SearchMapEntry* entry = entryOf(map);
    return entry ? entry->searchMap->getMaxSlope() : 0.0f;
}

void SearchMapManager::setWaterDepth(i32 map, f32 depth)
{
    if (SearchMapEntry* entry = entryOf(map)) entry->searchMap->setWaterDepth(depth);
}

f32 SearchMapManager::getWaterDepth(i32 map)
{
    SearchMapEntry* entry = entryOf(map);
    return entry ? entry->searchMap->getWaterDepth() : 0.0f;
}

void SearchMapManager::setBrush(i32 map, f32 brush)
{
    if (SearchMapEntry* entry = entryOf(map)) entry->brush = brush;
}

f32 SearchMapManager::getBrush(i32 map)
{
    SearchMapEntry* entry = entryOf(map);
    return entry ? entry->brush : 0.0f;
}

void SearchMapManager::setSmoothing(u32 v, u32 value)
{
    if (v < vehicles.size() && vehicles[v]) vehicles[v]->smoothing = value;
}

void SearchMapManager::setSmoothingLevel(u32 v, u32 level)
{
    SearchType* type = typeOf(v);
    if (!type) return;
    // Kept within the levels of the vehicle's local map: for levels 2 to 5, a request for 9
    // becomes 5 and one for 0 becomes 2. A vehicle without a type has no such range and is left
    // alone.
    vehicles[v]->smoothingLevel =
        std::clamp(level, u32(type->localMap->getMinLevel()), u32(type->localMap->getMaxLevel()));
}

void SearchMapManager::setLocalLevelCost(u32 v, const std::vector<u32>& costs)
{
    if (SearchType* type = typeOf(v)) type->localMap->setLocalLevelCost(costs);
}

void SearchMapManager::setMapSpawnPoints(i32 map, const std::list<Vec2>& points)
{
    if (SearchMapEntry* entry = entryOf(map)) entry->spawnPoints = points;
}

// Takes a bit number, not a mask: bit 3 switches the value 8. The number must be below 32 for the
// shift to be defined.
void SearchMapManager::setStep(u32 bit, bool on)
{
    if (on)
        generationSteps |= 1u << bit;
    else
        generationSteps &= ~(1u << bit);
}

bool SearchMapManager::reset()
{
    // The step bits set through setStep are not among the things put back here. Since the slots
    // are emptied as well, numbers still held by callers lie past the end, and releasing one just
    // overwrites the caller's variable.
    clearMaps();
    aStarResourceCount = 0;
    freeAStarResources.clear();
    aStarResources.clear();
    potentialObstacleFactor = 1.0f;
    potentialObstacleRange = 10.0f;
    return true;
}

// ---- A* resources

bool SearchMapManager::numAStarResources(u32 n)
{
    if (n > MaxAStarResources)
    {
        KV_LOG_AT(LogWarning) << "numAStarResources " << n << " cut to " << MaxAStarResources;
        n = MaxAStarResources;
    }
    // Shrinking destroys the idle engines past the new count at once, but leaves those in use to
    // their holders; releaseAStarResource disposes of them later.
    for (u32 i = n; i < aStarResourceCount; ++i)
    {
        ResourceSlot& slot = aStarResources[i];
        if (!slot.inUse) slot = ResourceSlot{};
        const auto it = std::find(freeAStarResources.begin(), freeAStarResources.end(), i);
        if (it != freeAStarResources.end()) freeAStarResources.erase(it);
    }
    if (aStarResourceCount >= n)
    {
        aStarResourceCount = n;
        return true;
    }
    for (u32 i = aStarResourceCount; i < n; ++i)
    {
        // An engine found here was in use when the pool shrank and still is. Example: slot 6 is
        // out, the pool goes from 8 to 4 and back to 8; the slot keeps its engine and joins the
        // free list when it is released, so listing it now would lend it twice.
        if (i < aStarResources.size() && aStarResources[i].engine) continue;
        if (i >= aStarResources.size()) aStarResources.emplace_back();
        aStarResources[i].engine.reset(new (std::nothrow) AStarEngine);
        aStarResources[i].inUse = false;
        // A slot without an engine stays out of the free list.
        if (checkAiAllocation(aStarResources[i].engine.get())) freeAStarResources.push_back(i);
    }
    aStarResourceCount = n;
    return true;
}

bool SearchMapManager::acquireAStarResource(u32& resource)
{
    // Numbers are taken from the front and returned at the back, so the engines are used in turn.
    // Those at or past the current count are discarded on the way.
    while (!freeAStarResources.empty() && freeAStarResources.front() >= aStarResourceCount)
        freeAStarResources.pop_front();
    if (freeAStarResources.empty()) return false;
    resource = freeAStarResources.front();
    freeAStarResources.pop_front();
    aStarResources[resource].inUse = true;
    return true;
}

void SearchMapManager::releaseAStarResource(u32& resource)
{
    // A resource that is not out (released twice, or never acquired) changes nothing.
    if (resource < aStarResources.size() && aStarResources[resource].inUse)
    {
        ResourceSlot& slot = aStarResources[resource];
        // Within the current count the engine is reset before its number goes back on the list, so
        // the next holder does not get it as the last search left it. Past the count the pool has
        // shrunk meanwhile, and the engine is destroyed instead.
        if (resource < aStarResourceCount)
        {
            if (slot.engine) slot.engine->reset();
            freeAStarResources.push_back(resource);
            slot.inUse = false;
        }
        else
        {
            slot = ResourceSlot{};
        }
    }
    // Overwrites the caller's number with one past any slot, so that engineOf answers null for it
    // and a second release finds nothing to do.
    resource = 0xFFFFFFFFu;
}

AStarEngine* SearchMapManager::engineOf(u32 resource)
{
    return resource < aStarResources.size() ? aStarResources[resource].engine.get() : nullptr;
}

AStarEngine* SearchMapManager::getEngine(u32 resource)
{
    return engineOf(resource);
}

void SearchMapManager::compileAIMeshes()
{
    // compilerMeshes owns the manager made here and keeps it alive after the call. The next line
    // relies on aiMeshManager() returning that new object.
    if (!aiMeshManager()) compilerMeshes = std::make_unique<AiMeshManager>();
    ai::compileAIMeshes(*aiMeshManager());
}
} // namespace vesk::tyr3::ai
