// The console objects "AIStrategicArea" and "AILandingZone": the scripts' front of the
// strategic areas and landing zones. Most members forward to the managers or to the active
// area or zone; the per-side members refuse a side other than 1 or 2 with a log line.
#include "AIInterfaces/IAISettings.h"
#include "ai/console/AIConsoleMethods.h"
#include "ai/strategic/LandingZone.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "ai/strategic/StrategicAreasScript.h"
#include "console/ConsoleBinding.h"
#include "foundation/Log.h"

namespace vesk::tyr3::ai
{
namespace
{
namespace ConsoleAccess = io::ConsoleAccess;

// These texts are the type names handed to the binding through argumentTypes and returnType. The
// lambdas state their C++ types separately, so a parameter whose type changes needs its text
// changed as well.
constexpr const char* PosType = "tyr3::Pos2";
constexpr const char* ObjectTypeType = "AIStrategicObject::StrategicObjectType";
constexpr const char* StatusType = "StatusMap::Status";
constexpr const char* DirectionType = "LandingZoneDirection";

// Serves as the availability test of the members that go through areas(); its address is what the
// binding gets, so it has to stay callable without arguments.
bool hasAreaManager()
{
    return StrategicAreaManager::getInstance() != nullptr;
}

bool hasActiveArea()
{
    // The manager is tested first because && stops there when it is missing; getActiveArea would
    // otherwise be called through a null pointer.
    return hasAreaManager() && StrategicAreaManager::getInstance()->getActiveArea() != nullptr;
}

// Dereferences without a test of its own, so a member that calls it must name hasAreaManager, or
// the stricter hasActiveArea, as its active test.
StrategicAreaManager& areas()
{
    return *StrategicAreaManager::getInstance();
}

// Asks the manager anew on each call instead of keeping a pointer, so a script call works on
// whichever area is active at that moment. It needs hasActiveArea to hold, or a kind of 0 or more
// from unitKindForActiveArea.
StrategicArea& activeArea()
{
    return *areas().getActiveArea();
}

bool hasZoneManager()
{
    return LandingZoneManager::getInstance() != nullptr;
}

bool hasActiveZone()
{
    // Goes manager first, then zone, for the same reason as hasActiveArea.
    return hasZoneManager() && LandingZoneManager::getInstance()->getActiveZone() != nullptr;
}

LandingZoneManager& zones()
{
    return *LandingZoneManager::getInstance();
}

// Both the manager and the zone are dereferenced untested, so the members using this are bound
// with hasActiveZone, not just hasZoneManager.
LandingZone& activeZone()
{
    return *zones().getActiveZone();
}

// Sides are 1 and 2; another is refused with a log line.
bool sideAccepted(const char* method, i32 side)
{
    // The method name matters only for the log: setTakeable with side 3 writes
    // "AIStrategicArea.setTakeable: side 3 refused (1 or 2)", gets false and leaves the area
    // untouched.
    if (AIStrategicObject::isValidSide(side)) return true;
    KV_LOG_AT(LogWarning) << "AIStrategicArea." << method << ": side " << side << " refused (1 or 2)";
    return false;
}

// The AI settings' unit kind of a vehicle name; -1 (with a log line) for an unknown one or
// without an active area.
i32 unitKindForActiveArea(const char* method, const std::string& name)
{
    IAISettings* settings = getAISettings();
    // Missing settings give the same -1 as an unknown name, so both end in the same log line.
    const i32 kind = settings ? settings->getVehicleIndex(name) : -1;
    if (kind < 0)
        KV_LOG_AT(LogWarning) << "AIStrategicArea." << method << ": no unit kind \"" << name << "\"";
    // This test guards activeArea() in the three unit members, because they are bound with
    // hasRegistry and not with hasActiveArea. It comes after the lookup, so an unknown name is
    // logged even while no area is active.
    if (!hasActiveArea()) return -1;
    return kind;
}

// areaObject is the first argument of the member macros that follow, so it has to be declared
// ahead of them.
KV_CONSOLE_OBJECT(areaObject, aiConsoleMethods, "AIStrategicArea", ConsoleAccess::Full);

// Registered in the order the console lists them.
KV_CONSOLE_METHOD(areaObject, "create",
                  [](const std::string& name, Pos2 corner, Pos2 centre, f32 temperature,
                     const std::string& category)
                  { return areas().create(name, corner, centre, temperature, category); },
                  {.minArguments = 4,
                   .active = &hasAreaManager,
                   .argumentTypes = {"std::string", PosType, PosType, "float", "std::string"}});
// Asks only for the manager, since it must work while no area is active; hasActiveArea here could
// shut out the very first choice.
KV_CONSOLE_METHOD(areaObject, "setActive", [](const std::string& name) { return areas().setActive(name); },
                  {.active = &hasAreaManager});
KV_CONSOLE_METHOD(areaObject, "getActive", [] { return areas().getActive(); }, {.active = &hasAreaManager});
// The neighbour members go through the manager and make no active-area test at this level, unlike
// the members that call activeArea().
KV_CONSOLE_METHOD(areaObject, "addNeighbour",
                  [](const std::string& name) { return areas().addNeighbour(name); },
                  {.active = &hasAreaManager});
KV_CONSOLE_METHOD(areaObject, "getNeighbours", [] { return areas().getNeighbours(); },
                  {.active = &hasAreaManager});
// The quoted text is the name scripts use, so changing its spelling would cut off scripts that set
// it; the C++ accessors do not depend on it.
KV_CONSOLE_PROPERTY(
    areaObject, "drawVeahicleSearchRadi", [] { return areas().getDrawVehicleSearchRadius(); },
    [](bool on) { areas().setDrawVehicleSearchRadius(on); }, {.active = &hasAreaManager});
KV_CONSOLE_METHOD(areaObject, "removeAllNeighbours", [] { areas().removeAllNeighbours(); },
                  {.active = &hasAreaManager});
KV_CONSOLE_METHOD(areaObject, "setPosition", [](Pos2 centre) { return activeArea().setPosition(centre); },
                  {.active = &hasActiveArea, .argumentTypes = {PosType}});
// Reads through the manager while setPosition writes to the active area directly, so this member
// is still offered when setPosition is refused for want of an area.
KV_CONSOLE_METHOD(areaObject, "getPosition", [] { return areas().getPosition(); },
                  {.active = &hasAreaManager, .returnType = PosType});
KV_CONSOLE_METHOD(areaObject, "setTopLeftCorner",
                  [](Pos2 corner) { return activeArea().setTopLeftCorner(corner); },
                  {.active = &hasActiveArea, .argumentTypes = {PosType}});
// Building a Pos2 fixes the lambda's return type to the one named in returnType, whatever type the
// getter itself yields.
KV_CONSOLE_METHOD(areaObject, "getTopLeftCorner", [] { return Pos2(activeArea().getTopLeftCorner()); },
                  {.active = &hasActiveArea, .returnType = PosType});
KV_CONSOLE_METHOD(areaObject, "list", [] { return areas().list(); }, {.active = &hasAreaManager});
// Takes one enumerator, whereas setObjectTypeFlags below takes the whole set as a plain i32 and so
// needs no type name.
KV_CONSOLE_METHOD(areaObject, "addObjectTypeFlag",
                  [](StrategicObjectType type) { return areas().addObjectTypeFlag(type); },
                  {.active = &hasAreaManager, .argumentTypes = {ObjectTypeType}});
KV_CONSOLE_METHOD(areaObject, "setObjectTypeFlags",
                  [](i32 flags) { return areas().setObjectTypeFlags(flags); }, {.active = &hasAreaManager});
KV_CONSOLE_METHOD(areaObject, "getObjectTypeFlags", [] { return areas().getObjectTypeFlags(); },
                  {.active = &hasAreaManager});
KV_CONSOLE_METHOD(areaObject, "removeObjectTypeFlag",
                  [](StrategicObjectType type) { return areas().removeObjectTypeFlag(type); },
                  {.active = &hasAreaManager, .argumentTypes = {ObjectTypeType}});
KV_CONSOLE_METHOD(areaObject, "setStatus",
                  [](i32 side, StatusMapStatus status)
                  {
                      // Leaves before either write, so a refused side changes neither the current
                      // nor the initial status.
                      if (!sideAccepted("setStatus", side)) return StatusUnknown;
                      activeArea().setStatus(side, status);
                      // The initial status is written along with the current one; without this
                      // line a status set by script would leave the area's initial status at its
                      // former value.
                      activeArea().setInitialStatus(side, status);
                      // Hands back the status that was passed in, not one read again from the
                      // area.
                      return status;
                  },
                  {.active = &hasActiveArea, .returnType = StatusType, .argumentTypes = {"int", StatusType}});
// The category is an i32 here, as in getCategoryName, while "create" takes it as a string.
KV_CONSOLE_PROPERTY(
    areaObject, "category", [] { return activeArea().getCategory(); },
    [](i32 category) { activeArea().setCategory(category); }, {.active = &hasActiveArea});
KV_CONSOLE_PROPERTY(
    areaObject, "vehicleSearchRadius", [] { return activeArea().getVehicleSearchRadius(); },
    [](f32 radius) { activeArea().setVehicleSearchRadius(radius); }, {.active = &hasActiveArea});
KV_CONSOLE_METHOD(areaObject, "setTakeable",
                  [](i32 side, bool on)
                  {
                      // The result of the test is used only to skip the write; the script gets no
                      // return value, so a refusal shows in the log alone.
                      if (sideAccepted("setTakeable", side)) activeArea().setTakeable(side, on);
                  },
                  {.active = &hasActiveArea});
// && keeps a refused side from reaching the area. False therefore means either "refused" or "not
// takeable", and only the log line tells them apart.
KV_CONSOLE_METHOD(areaObject, "isTakeable",
                  [](i32 side) { return sideAccepted("isTakeable", side) && activeArea().isTakeable(side); },
                  {.active = &hasActiveArea});
KV_CONSOLE_METHOD(areaObject, "removeAllObjectTypeFlags", [] { areas().removeAllObjectTypeFlags(); },
                  {.active = &hasAreaManager});
KV_CONSOLE_METHOD(areaObject, "getObjectTypeFlagMapping", [] { return areas().getObjectTypeFlagMapping(); },
                  {.active = &hasAreaManager});
// One value for the area as a whole, so no side is asked for or checked; getTemperature below is
// the per-side reading.
KV_CONSOLE_METHOD(areaObject, "getBasicTemperature", [] { return activeArea().getBasicTemperature(); },
                  {.active = &hasActiveArea});
KV_CONSOLE_METHOD(areaObject, "setBasicTemperature", [](f32 t) { activeArea().setBasicTemperature(t); },
                  {.active = &hasActiveArea});
// Calls a free function instead of a manager member, which is why its availability test differs
// from that of its neighbours.
KV_CONSOLE_METHOD(areaObject, "saveAll", [] { return saveStrategicAreas(); }, {.active = &hasRegistry});
KV_CONSOLE_METHOD(areaObject, "setOrderPosition",
                  [](const std::string& vehicle, Pos2 p) { return areas().setOrderPosition(vehicle, p); },
                  {.active = &hasAreaManager, .argumentTypes = {"std::string", PosType}});
KV_CONSOLE_METHOD(areaObject, "listOrderPositions", [] { return areas().listOrderPositions(); },
                  {.active = &hasAreaManager});
// The side is the value to store here, not a choice between per-side data, and it is passed on as
// given without going through sideAccepted.
KV_CONSOLE_METHOD(areaObject, "setSide", [](i32 side) { activeArea().setSide(side); },
                  {.active = &hasActiveArea});
KV_CONSOLE_METHOD(areaObject, "getSide", [] { return activeArea().getSide(); }, {.active = &hasActiveArea});
KV_CONSOLE_METHOD(areaObject, "enableDebug",
                  [](bool on)
                  {
                      areas().setEnableDebug(on);
                      // Echoes the requested state, so the script sees what it asked for.
                      return on;
                  },
                  {.active = &hasAreaManager});
KV_CONSOLE_METHOD(areaObject, "addAllowedUnit",
                  [](const std::string& name)
                  {
                      // Kind 0 is a valid index, hence the comparison with 0 instead of a plain
                      // truth test. For an unknown name the helper has already logged and returned
                      // -1, so nothing is added.
                      if (const i32 kind = unitKindForActiveArea("addAllowedUnit", name); kind >= 0)
                          activeArea().addAllowedUnit(kind);
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(areaObject, "addExpelledUnit",
                  [](const std::string& name)
                  {
                      // The quoted name feeds the helper's log line only; keep it equal to the
                      // registered member name, or the warning will point at another member.
                      if (const i32 kind = unitKindForActiveArea("addExpelledUnit", name); kind >= 0)
                          activeArea().addExpelledUnit(kind);
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(areaObject, "addAllowedVehicleGroup",
                  [](const std::string& group)
                  {
                      // The group is resolved by the area, not by unitKindForActiveArea, so its
                      // false result is turned into a warning here. With no helper to test for an
                      // area, the member itself is bound with hasActiveArea.
                      if (!activeArea().addAllowedVehicleGroup(group))
                          KV_LOG_AT(LogWarning)
                              << "AIStrategicArea.addAllowedVehicleGroup: no vehicle group \"" << group
                              << "\"";
                  },
                  {.active = &hasActiveArea});
KV_CONSOLE_METHOD(areaObject, "addLandingZoneUnit",
                  [](const std::string& name)
                  {
                      // The same guard as for the allowed and expelled units: a negative kind
                      // covers both an unknown name and a missing active area, and activeArea() is
                      // not reached.
                      if (const i32 kind = unitKindForActiveArea("addLandingZoneUnit", name); kind >= 0)
                          activeArea().addLandingZoneUnit(kind);
                  },
                  {.active = &hasRegistry});
// The cast drops the area's answer on purpose, so the script receives no result from attaching.
KV_CONSOLE_METHOD(areaObject, "attachLandingZone",
                  [](const std::string& zone) { (void)activeArea().attachLandingZone(zone); },
                  {.active = &hasActiveArea});
KV_CONSOLE_METHOD(areaObject, "listLandingZones", [] { return activeArea().listLandingZones(); },
                  {.active = &hasActiveArea});
// A refused side yields 0.0f without asking the area. A real temperature of zero would look the
// same, so the log line is the only sign of a refusal.
KV_CONSOLE_METHOD(areaObject, "getTemperature",
                  [](i32 side)
                  { return sideAccepted("getTemperature", side) ? activeArea().getTemperature(side) : 0.0f; },
                  {.active = &hasActiveArea});
// Uses the same StatusUnknown as setStatus for a refused side, so scripts can treat both alike.
KV_CONSOLE_METHOD(areaObject, "getStatus",
                  [](i32 side)
                  { return sideAccepted("getStatus", side) ? activeArea().getStatus(side) : StatusUnknown; },
                  {.active = &hasActiveArea, .returnType = StatusType});
KV_CONSOLE_METHOD(areaObject, "getNumberOfPresentUnits",
                  [](i32 side) {
                      // Only the chosen branch of the conditional runs: side 2 returns the area's
                      // count, side 3 is logged and returns 0 without touching the area.
                      return sideAccepted("getNumberOfPresentUnits", side)
                                 ? activeArea().getNumberOfPresentUnits(side)
                                 : 0;
                  },
                  {.active = &hasActiveArea});
KV_CONSOLE_METHOD(areaObject, "getNumberOfAvailableAttackers",
                  [](i32 side)
                  {
                      return sideAccepted("getNumberOfAvailableAttackers", side)
                                 ? activeArea().getNumberOfAvailableAttackers(side)
                                 : 0;
                  },
                  {.active = &hasActiveArea});
KV_CONSOLE_METHOD(areaObject, "getNumberOfAvailableDefenders",
                  [](i32 side)
                  {
                      return sideAccepted("getNumberOfAvailableDefenders", side)
                                 ? activeArea().getNumberOfAvailableDefenders(side)
                                 : 0;
                  },
                  {.active = &hasActiveArea});
KV_CONSOLE_METHOD(areaObject, "getNumberOfAssignedUnits",
                  [](i32 side) {
                      return sideAccepted("getNumberOfAssignedUnits", side)
                                 ? activeArea().getNumberOfAssignedUnits(side)
                                 : 0;
                  },
                  {.active = &hasActiveArea});
// Category names are asked of the manager, not of an area, so these three members work while no
// area is active.
KV_CONSOLE_METHOD(areaObject, "getCategoryName", [](i32 index) { return areas().getCategoryName(index); },
                  {.active = &hasAreaManager});
KV_CONSOLE_METHOD(areaObject, "getCategoryFromName",
                  [](const std::string& name) { return areas().getCategoryFromName(name); },
                  {.active = &hasAreaManager});
KV_CONSOLE_METHOD(areaObject, "createNewCategory",
                  [](const std::string& name) { areas().createNewCategory(name); },
                  {.active = &hasAreaManager});
// Held by the active area, so it switches one area at a time, while drawVeahicleSearchRadi is a
// setting of the manager.
KV_CONSOLE_PROPERTY(
    areaObject, "showNeighbours", [] { return activeArea().getShowNeighbours(); },
    [](bool on) { activeArea().setShowNeighbours(on); }, {.active = &hasActiveArea});

KV_CONSOLE_OBJECT(zoneObject, aiConsoleMethods, "AILandingZone", ConsoleAccess::Full);

// One member both reads and selects. The argument count decides, not an empty name: with no
// argument it returns the active zone's name, and with one it passes that name to the manager.
// minArguments of 0 is what allows the reading form.
KV_CONSOLE_METHOD(zoneObject, "activeZone",
                  [](io::ConsoleArgCount given, const std::string& name)
                  { return given.count == 0 ? zones().getActiveName() : zones().activeZone(name); },
                  {.minArguments = 0, .active = &hasZoneManager});
KV_CONSOLE_METHOD(zoneObject, "createLandingZone",
                  [](const std::string& name, Pos2 a, Pos2 b, LandingZoneDirection direction)
                  { zones().createLandingZone(name, a, b, direction); },
                  {.active = &hasZoneManager,
                   .argumentTypes = {"std::string", PosType, PosType, DirectionType}});
KV_CONSOLE_METHOD(zoneObject, "listZones", [] { return zones().listZones(); }, {.active = &hasZoneManager});
// Getter and setter share one availability test, so without an active zone the corner can be
// neither read nor written.
KV_CONSOLE_PROPERTY(
    zoneObject, "minCorner", [] { return Pos2(activeZone().getMinCorner()); },
    [](Pos2 p) { activeZone().setMinCorner(p); }, {.active = &hasActiveZone});
KV_CONSOLE_PROPERTY(
    zoneObject, "maxCorner", [] { return Pos2(activeZone().getMaxCorner()); },
    [](Pos2 p) { activeZone().setMaxCorner(p); }, {.active = &hasActiveZone});
// A property has two directions, so the type name is given twice: returnType for the getter and
// argumentTypes for the setter.
KV_CONSOLE_PROPERTY(
    zoneObject, "beachDirection", [] { return activeZone().getBeachDirection(); },
    [](LandingZoneDirection d) { activeZone().setBeachDirection(d); },
    {.active = &hasActiveZone, .returnType = DirectionType, .argumentTypes = {DirectionType}});
} // namespace
} // namespace vesk::tyr3::ai
