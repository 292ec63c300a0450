// The search-map members of the console object "AI": thin, guarded forwarders to the
// search-map manager. Every member answers 0, false, 0.0 or "" and does nothing while the
// manager is missing; the per-vehicle members also need a vehicle index below the vehicle
// count (compared unsigned, so a negative index fails) whose vehicle has a search type.
#include "AIInterfaces/ISearchMapManager.h"
#include "AIInterfaces/MapPos.h"
#include "ai/console/AIConsoleMethods.h"
#include "ai/pathfinding/PathfindingDebugDrawing.h"
#include "console/ConsoleBinding.h"

#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
namespace ConsoleAccess = io::ConsoleAccess;

// These three constants are the keys under which AIWordTypes.cpp registers the matching readers.
// Change a spelling in both places or the argument no longer finds its reader.
constexpr const char* MapPosType = "ai::MapPos";
constexpr const char* UintListType = "std::vector<tyr3::uint>";
constexpr const char* PointListType = "std::list<Vec2>";

// The pointer is fetched anew on each call and never kept, so the answer follows the manager as it
// comes and goes. The function serves both as an activity condition and as a check inside member
// bodies.
bool hasQueries()
{
    return searchMapQueries() != nullptr;
}

// The configuration side is tested separately from the query side, so a member depends only on the
// interface it really uses.
bool hasConfig()
{
    return searchMapConfig() != nullptr;
}

// Needed by members that check an index through the query side and then write through the
// configuration side.
bool bothInterfaces()
{
    return hasQueries() && hasConfig();
}

// Precondition: the query interface exists, because it is dereferenced here unchecked. With 5
// vehicles, 0 to 4 pass; -1 arrives as 4294967295 and fails.
bool vehicleInRange(u32 v)
{
    return v < searchMapQueries()->getNVehicles();
}

// Guard of the per-vehicle members.
bool usedVehicle(u32 v)
{
    // The order of the tests matters: the interfaces are proven present before the count is read,
    // and the index is proven in range before isVehicleUsed receives it.
    return bothInterfaces() && vehicleInRange(v) && searchMapQueries()->isVehicleUsed(v);
}

// Guard of the create members: they need the configuration side only.
bool creatableVehicle(u32 v)
{
    // Count and usage both come from the configuration interface, so these members work without
    // the query side. The pointer is fetched once and tested before either call.
    ISearchMapConfig* config = searchMapConfig();
    return config && v < config->getNVehicles() && config->isVehicleUsed(v);
}

// Shared body of the two map name members; the member pointer selects which name is read. Bad
// input gives a readable message instead of an empty string, so only a missing manager answers "".
// With 5 vehicles, index 5 gives "Invalid vehicle id", and index 2 without a search type gives
// "Vehicle is not used".
std::string vehicleMapName(i32 vehicle, const std::string& (ISearchMapQueries::*name)(u32))
{
    ISearchMapQueries* maps = searchMapQueries();
    if (!maps) return {};
    if (!vehicleInRange(u32(vehicle))) return "Invalid vehicle id";
    if (!maps->isVehicleUsed(u32(vehicle))) return "Vehicle is not used";
    // The manager hands out a reference, but the return type is a value, so the caller gets its
    // own copy.
    return (maps->*name)(u32(vehicle));
}

// Every member below attaches itself to this object by name, so the declaration has to stay ahead
// of them.
KV_CONSOLE_OBJECT(searchMapObject, aiConsoleMethods, "AI", ConsoleAccess::Full);

// ---- counts and the A* pool
KV_CONSOLE_PROPERTY(
    searchMapObject, "numAStarResources",
    [] { return hasQueries() ? i32(searchMapQueries()->numAStarResources()) : 0; },
    [](i32 count)
    {
        // Reading goes through the query interface and writing through the configuration one, so
        // getter and setter each test a different side. A write without a configuration side is
        // dropped silently.
        if (hasConfig()) searchMapConfig()->numAStarResources(u32(count));
    },
    {.active = &hasRegistry});
// This count is the exclusive upper bound for the map indices that addSearchType and
// setMapSpawnPoints accept.
KV_CONSOLE_METHOD(searchMapObject, "getNSearchMaps",
                  [] { return hasQueries() ? i32(searchMapQueries()->getNSearchMaps()) : 0; },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "getNSearchTypes",
                  [] { return hasQueries() ? i32(searchMapQueries()->getNSearchTypes()) : 0; },
                  {.active = &hasRegistry});
// Valid vehicle indices run from 0 to one below this number; a script can loop over them and ask
// getVehicleName which ones are in use.
KV_CONSOLE_METHOD(searchMapObject, "getNVehicles",
                  [] { return hasQueries() ? i32(searchMapQueries()->getNVehicles()) : 0; },
                  {.active = &hasRegistry});
// The body dereferences the query interface without a test and relies on hasQueries as its
// activity condition. Members that use hasRegistry instead test the interface inside their bodies;
// moving a member from one style to the other means moving the test as well.
KV_CONSOLE_METHOD(searchMapObject, "checkStrategicPositionForAll",
                  [](const MapPos& position)
                  { return searchMapQueries()->checkStrategicPositionForAll(position); },
                  {.active = &hasQueries, .argumentTypes = {MapPosType}});

// ---- debug drawing and generation switches
KV_CONSOLE_PROPERTY(
    searchMapObject, "aiMeshRendering", [] { return isAiMeshRendering(); },
    [](bool on) { setAiMeshRendering(on); }, {.active = &hasConfig});
// The manager overloads one name for both directions: without an argument it reads the switch,
// with a bool it sets it. The properties down to mapObjectLocalRendering follow this pattern and
// rely on hasConfig for the pointer.
KV_CONSOLE_PROPERTY(
    searchMapObject, "mapLandscapeRendering", [] { return searchMapConfig()->mapLandscapeRendering(); },
    [](bool on) { searchMapConfig()->mapLandscapeRendering(on); }, {.active = &hasConfig});
KV_CONSOLE_PROPERTY(
    searchMapObject, "mapFloodingRendering", [] { return searchMapConfig()->mapFloodingRendering(); },
    [](bool on) { searchMapConfig()->mapFloodingRendering(on); }, {.active = &hasConfig});
KV_CONSOLE_PROPERTY(
    searchMapObject, "mapObjectsRendering", [] { return searchMapConfig()->mapObjectsRendering(); },
    [](bool on) { searchMapConfig()->mapObjectsRendering(on); }, {.active = &hasConfig});
KV_CONSOLE_PROPERTY(
    searchMapObject, "mapTriRemovalRendering", [] { return searchMapConfig()->mapTriRemovalRendering(); },
    [](bool on) { searchMapConfig()->mapTriRemovalRendering(on); }, {.active = &hasConfig});
KV_CONSOLE_PROPERTY(
    searchMapObject, "mapObjectLocalRendering", [] { return searchMapConfig()->mapObjectLocalRendering(); },
    [](bool on) { searchMapConfig()->mapObjectLocalRendering(on); }, {.active = &hasConfig});

// ---- per-map values (the manager ignores a bad index and answers 0.0 for it)
KV_CONSOLE_METHOD(searchMapObject, "setSearchMapMaxSlope",
                  [](u32 map, f32 radians) { searchMapConfig()->setSearchMapMaxSlope(i32(map), radians); },
                  {.active = &hasConfig});
// The setter above takes radians, while addSearchMap below takes degrees. A slope of 45 there
// corresponds to about 0.785 here.
KV_CONSOLE_METHOD(searchMapObject, "getSearchMapMaxSlope",
                  [](u32 map) { return searchMapConfig()->getSearchMapMaxSlope(i32(map)); },
                  {.active = &hasConfig});
KV_CONSOLE_METHOD(searchMapObject, "setWaterDepth",
                  [](u32 map, f32 depth) { searchMapConfig()->setWaterDepth(i32(map), depth); },
                  {.active = &hasConfig});
// The index is converted to signed without a range test, so a number above 2147483647 reaches the
// manager as a negative index and is handled there like other bad ones.
KV_CONSOLE_METHOD(searchMapObject, "getWaterDepth",
                  [](u32 map) { return searchMapConfig()->getWaterDepth(i32(map)); }, {.active = &hasConfig});
KV_CONSOLE_METHOD(searchMapObject, "setBrush",
                  [](u32 map, f32 brush) { searchMapConfig()->setBrush(i32(map), brush); },
                  {.active = &hasConfig});
KV_CONSOLE_METHOD(searchMapObject, "getBrush", [](u32 map) { return searchMapConfig()->getBrush(i32(map)); },
                  {.active = &hasConfig});
KV_CONSOLE_METHOD(searchMapObject, "compileAIMeshes", [] { searchMapConfig()->compileAIMeshes(); },
                  {.active = &hasConfig});
// The level is passed on as given; no upper limit is applied here.
KV_CONSOLE_PROPERTY(
    searchMapObject, "pathfindingDebugLevel", [] { return searchMapConfig()->pathfindingDebugLevel(); },
    [](u32 level) { searchMapConfig()->pathfindingDebugLevel(level); }, {.active = &hasConfig});

// ---- vehicles and their maps
KV_CONSOLE_METHOD(searchMapObject, "getVehicleName",
                  [](i32 vehicle) -> std::string
                  {
                      // Differs from vehicleMapName in that an unused vehicle still answers with
                      // its name, which lets a script list every slot. The registry may be present
                      // while the manager is not, hence the separate pointer test.
                      ISearchMapQueries* maps = searchMapQueries();
                      if (!maps) return {};
                      // The range test has to precede both manager calls below, since each of them
                      // takes the index.
                      if (!vehicleInRange(u32(vehicle))) return "Invalid vehicle id";
                      std::ostringstream out;
                      out << maps->getVehicleName(u32(vehicle));
                      // A vehicle called "Tank" without a search type therefore reads "Tank (Not
                      // used)". Scripts that compare names must allow for the suffix.
                      if (!maps->isVehicleUsed(u32(vehicle))) out << " (Not used)";
                      return out.str();
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "getVehicleLocalMapName",
                  [](i32 vehicle)
                  { return vehicleMapName(vehicle, &ISearchMapQueries::getVehicleLocalMapName); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "getVehicleStrategicMapName",
                  [](i32 vehicle)
                  { return vehicleMapName(vehicle, &ISearchMapQueries::getVehicleStrategicMapName); },
                  {.active = &hasRegistry});
// Only the vehicle name is required; map and level are optional. The result is false when an
// interface is missing or the map is out of range, and otherwise whatever the manager answers.
KV_CONSOLE_METHOD(searchMapObject, "addSearchType",
                  [](io::ConsoleArgCount given, const std::string& vehicle, i32 map, i32 level)
                  {
                      // The argument count decides, not the value, because 0 is a valid map index
                      // and could not be told apart from an omitted argument.
                      if (given.count < 2) map = -1;
                      if (given.count < 3) level = -1;
                      if (!bothInterfaces()) return false;
                      // -1 stands for "no map given" and must skip the range test, which would
                      // otherwise reject it as 4294967295. Other negative numbers still fail: -2
                      // becomes 4294967294. The level is not tested here.
                      if (map != -1 && u32(map) >= searchMapQueries()->getNSearchMaps()) return false;
                      return searchMapConfig()->addSearchType(vehicle, map, level);
                  },
                  {.minArguments = 1, .active = &hasRegistry});
// The first eight arguments are required, from the name to structurePass; the two levels may be
// left out.
KV_CONSOLE_METHOD(searchMapObject, "addSearchMap",
                  [](io::ConsoleArgCount given, const std::string& name, bool naval, f32 waterDepth,
                     f32 maxSlopeDegrees, f32 brush, f32 sliceHeight1, f32 sliceHeight2, bool structurePass,
                     i32 minLevel, i32 maxLevel)
                  {
                      // The numbers are positions in the argument list: minLevel is the ninth and
                      // maxLevel the tenth. Eight arguments give levels 0 to 2, and nine arguments
                      // ending in 1 give 1 to 2. Adding a parameter before them means shifting
                      // both numbers and minArguments.
                      if (given.count < 9) minLevel = 0;
                      if (given.count < 10) maxLevel = 2;
                      if (!hasConfig()) return;
                      // The slope is handed over in degrees as typed; no conversion happens on
                      // this side.
                      searchMapConfig()->addSearchMap(name, naval, waterDepth, maxSlopeDegrees, brush,
                                                      sliceHeight1, sliceHeight2, structurePass, minLevel,
                                                      maxLevel);
                  },
                  {.minArguments = 8, .active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "clearMaps",
                  []
                  {
                      if (hasConfig()) searchMapConfig()->clearMaps();
                  },
                  {.active = &hasRegistry});

// ---- generation, validation and loading; the create reports are not shown
KV_CONSOLE_METHOD(searchMapObject, "createAllMaps",
                  []
                  {
                      // The three create-all members take no vehicle, so the configuration
                      // interface is all they test. Without it they return silently.
                      if (hasConfig()) searchMapConfig()->createAllMaps();
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "createAllSearchMaps",
                  []
                  {
                      if (hasConfig()) searchMapConfig()->createAllSearchMaps();
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "createAllSearchTypes",
                  []
                  {
                      if (hasConfig()) searchMapConfig()->createAllSearchTypes();
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "createMaps",
                  [](u32 vehicle)
                  {
                      // Uses creatableVehicle rather than usedVehicle, so a missing query
                      // interface does not block creation. A refused index does nothing and
                      // reports nothing, as in the two members below.
                      if (creatableVehicle(vehicle)) searchMapConfig()->createMaps(vehicle);
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "createSearchMaps",
                  [](u32 vehicle)
                  {
                      if (creatableVehicle(vehicle)) searchMapConfig()->createSearchMaps(vehicle);
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "createSearchTypes",
                  [](u32 vehicle)
                  {
                      if (creatableVehicle(vehicle)) searchMapConfig()->createSearchTypes(vehicle);
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "validateMaps",
                  []
                  {
                      if (hasConfig()) searchMapConfig()->validateMaps();
                  },
                  {.active = &hasRegistry});
// The loads answer whether every file was read, so a script or a developer sees a damaged map.
KV_CONSOLE_METHOD(searchMapObject, "loadMaps", [] { return hasConfig() && searchMapConfig()->loadMaps(); },
                  {.active = &hasRegistry});
// The && stops at a missing configuration side, so false means either that no manager was there or
// that a file could not be read; the script cannot tell which.
KV_CONSOLE_METHOD(searchMapObject, "loadSearchMaps",
                  [] { return hasConfig() && searchMapConfig()->loadSearchMaps(); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "loadSearchTypes",
                  [] { return hasConfig() && searchMapConfig()->loadSearchTypes(); },
                  {.active = &hasRegistry});

// ---- per-vehicle tuning
KV_CONSOLE_METHOD(searchMapObject, "setSmoothing",
                  [](u32 vehicle, u32 value)
                  {
                      // usedVehicle covers both interfaces, so the configuration pointer can be
                      // dereferenced straight after it. A refused vehicle leaves the setting
                      // unchanged without a message.
                      if (usedVehicle(vehicle)) searchMapConfig()->setSmoothing(vehicle, value);
                  },
                  {.active = &hasRegistry});
// 0 is also the answer for a refused vehicle, so it does not prove that the smoothing is set to 0.
KV_CONSOLE_METHOD(searchMapObject, "getSmoothing",
                  [](u32 vehicle)
                  { return usedVehicle(vehicle) ? searchMapConfig()->getSmoothing(vehicle) : 0u; },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "setSmoothingLevel",
                  [](u32 vehicle, u32 level)
                  {
                      // This has to come first: it proves the query pointer fetched below is
                      // present and the index fit for the level lookups.
                      if (!usedVehicle(vehicle)) return;
                      ISearchMapQueries* maps = searchMapQueries();
                      // Both ends are allowed. For a vehicle with levels 1 to 3, the values 1, 2
                      // and 3 are stored, while 0 and 4 are dropped and the old level stays.
                      if (level < maps->getMinLevel(vehicle) || level > maps->getMaxLevel(vehicle)) return;
                      searchMapConfig()->setSmoothingLevel(vehicle, level);
                  },
                  {.active = &hasRegistry});
// As with getSmoothing, a refused vehicle and a real level 0 give the same answer.
KV_CONSOLE_METHOD(searchMapObject, "getSmoothingLevel",
                  [](u32 vehicle)
                  { return usedVehicle(vehicle) ? searchMapConfig()->getSmoothingLevel(vehicle) : 0u; },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(searchMapObject, "setLocalLevelCost",
                  [](u32 vehicle, const std::vector<u32>& costs)
                  {
                      // The length of the list is not compared with the vehicle's levels here; it
                      // goes to the manager as read.
                      if (usedVehicle(vehicle)) searchMapConfig()->setLocalLevelCost(vehicle, costs);
                  },
                  {.active = &hasRegistry, .argumentTypes = {nullptr, UintListType}});
// The entries of argumentTypes follow the parameter order: nullptr names no special type for the
// map index, and the second entry selects the point list reader.
KV_CONSOLE_METHOD(searchMapObject, "setMapSpawnPoints",
                  [](i32 map, const std::list<Vec2>& points)
                  {
                      // bothInterfaces must be tested first, because the count comes from the
                      // query side and the write goes to the configuration side. The cast turns -1
                      // into 4294967295, so one comparison rejects negative and too large indices
                      // alike.
                      if (bothInterfaces() && u32(map) < searchMapQueries()->getNSearchMaps())
                          searchMapConfig()->setMapSpawnPoints(map, points);
                  },
                  {.active = &hasRegistry, .argumentTypes = {nullptr, PointListType}});
} // namespace
} // namespace vesk::tyr3::ai
