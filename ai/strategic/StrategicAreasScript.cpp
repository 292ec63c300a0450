/*
 * Turns the current AI setup into console script text and saves it for the level. The text is
 * built completely in memory from the settings, the area manager and the search maps, then written
 * in one call. Its order matters, because later lines refer by name to what earlier ones create:
 * vehicle groups and categories, then areas, then landing zones, then the settings of each area.
 * The save step works out the target path and checks it before any file is opened. Failures are
 * logged and answered with false.
 */
#include "ai/strategic/StrategicAreasScript.h"

#include "AIInterfaces/AiWords.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/strategic/LandingZone.h"
#include "ai/strategic/ScriptWord.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "game/Game.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
// A search radius this close to the area's default counts as the default and gets no line: with a
// default of 50, 50.2 is left out and 50.5 is written.
constexpr f32 ScriptRadiusTolerance = 0.25f;

// x/z in the stream's default notation.
std::string scriptPoint(const Pos2& p)
{
    std::ostringstream out;
    out << p.x << '/' << p.y;
    return out.str();
}

// Logs a name that would not read back; true for a good one.
bool scriptNameOk(const std::string& name, const char* what)
{
    if (isScriptWord(name)) return true;
    KV_LOG_AT(LogWarning) << "Strategic areas script: " << what << " \"" << name
                          << "\" left out (blanks, quotes or control characters)";
    return false;
}

// Both the pass that creates zones and the one that attaches them take their list from here, so a
// zone is attached exactly when it was created. A refused name is therefore logged once in each
// pass.
std::vector<LandingZone*> scriptZones(const StrategicArea& area)
{
    std::vector<LandingZone*> zones;
    for (LandingZone* zone : area.getLandingZones())
        if (zone && scriptNameOk(zone->getName(), "landing zone")) zones.push_back(zone);
    return zones;
}

// The vehicle types of the settings that a bit mask marks, by name.
std::vector<std::string> scriptVehicleNames(IAISettings* settings, u32 mask)
{
    // The mask has 32 bits, so types from 32 on cannot be marked, and shifting by 32 or more would
    // be undefined. Mask 5 (binary 101) gives the names of types 0 and 2. Without settings the
    // list is empty.
    std::vector<std::string> out;
    const i32 types = settings ? std::min(settings->getNVehiclesTypes(), 32) : 0;
    for (i32 v = 0; v < types; ++v)
        if ((mask >> v & 1u) != 0 && scriptNameOk(settings->getVehicle(v), "vehicle type"))
            out.push_back(settings->getVehicle(v));
    return out;
}

void writeScriptGroups(std::ostringstream& out, IAISettings& settings, const StrategicAreaManager& areas)
{
    const i32 groups = settings.getNumberOfVehicleGroups();
    out << "rem *** Create vehicle groups ***\n\n";
    for (i32 g = 0; g < groups; ++g)
        if (scriptNameOk(settings.getVehicleGroupName(g), "vehicle group"))
            out << "aiSettings.createVehicleGroup " << settings.getVehicleGroupName(g) << "\n";
    out << "\n";
    out << "rem * add vehicles to the groups *\n\n";
    for (i32 v = 0; v < settings.getNVehiclesTypes(); ++v)
    {
        // The vehicle is written as its index but the group as its name. An empty group name is
        // tested first, so it is passed over without a log line.
        const std::string& group = settings.getVehicleGroupName(settings.getVehicleGroup(v));
        if (!group.empty() && scriptNameOk(group, "vehicle group"))
            out << "aiSettings.addVehicleToVehicleGroup " << v << " " << group << "\n";
    }
    out << "\n\n";
    out << "rem *** Create categories ***\n\n";
    for (i32 c = 0; c < areas.getNumberOfCategories(); ++c)
        out << "aiStrategicArea.createNewCategory " << areas.getCategoryName(c) << "\n";
    out << "\n";
}

void writeAreaSettings(std::ostringstream& out, StrategicArea& area, IAISettings* settings)
{
    // The lines that follow name no area; they depend on this one having made the area active, so
    // it has to stay first.
    out << "aiStrategicArea.setActive " << area.getName() << "\n";
    // An area open to all groups gets no group lines. Otherwise the allowed ones among the first
    // 32 groups are listed one by one.
    if (settings && area.getAllowedGroups() != AIStrategicObject::AllGroups)
        for (i32 g = 0; g < std::min(settings->getNumberOfVehicleGroups(), 32); ++g)
            if (area.isAllowedGroup(g) && scriptNameOk(settings->getVehicleGroupName(g), "vehicle group"))
                out << "AIStrategicArea.addAllowedVehicleGroup " << settings->getVehicleGroupName(g) << "\n";
    for (const std::string& name : scriptVehicleNames(settings, area.getExpelledKinds()))
        out << "AIStrategicArea.addExpelledUnit " << name << "\n";
    for (const std::string& name : scriptVehicleNames(settings, area.getLandingZoneUnits()))
        out << "AIStrategicArea.addLandingZoneUnit " << name << "\n";
    const std::vector<LandingZone*> zones = scriptZones(area);
    for (const LandingZone* zone : zones)
        out << "AIStrategicArea.attachLandingZone " << zone->getName() << "\n";
    // With no vehicle types to take names from, the loop above writes nothing, so an area with
    // landing zones gets this fixed unit name instead. The test looks at the area's full zone
    // list, not at the filtered one.
    if (!area.getLandingZones().empty() && (!settings || settings->getNVehiclesTypes() <= 0))
        out << "AIStrategicArea.addLandingZoneUnit LandingCraft\n";
    for (const StrategicArea* neighbour : area.getNeighbours())
        if (neighbour) out << "AIStrategicArea.addNeighbour " << neighbour->getName() << "\n";
    for (i32 t = 1; t <= 20; ++t)
        if (area.hasObjectTypeFlag(t))
            out << "aiStrategicArea.addObjectTypeFlag " << StrategicObjectType(t) << "\n";
    // One index serves as both search map and vehicle number, so it must stay below both counts:
    // with 4 maps and 6 vehicles only 0 to 3 are asked. Without search maps no order positions are
    // written.
    if (ISearchMapQueries* maps = searchMapQueries())
        for (u32 i = 0; i < maps->getNSearchMaps() && i < maps->getNVehicles(); ++i)
            if (maps->isVehicleUsed(i) && scriptNameOk(maps->getVehicleName(i), "search-map vehicle"))
                out << "AIStrategicArea.setOrderPosition " << maps->getVehicleName(i) << " "
                    << scriptPoint(area.getOrderPosition(i32(i), 1)) << "\n";
    out << "aiStrategicArea.setSide " << area.getSide() << "\n";
    if (std::fabs(area.getVehicleSearchRadius() - area.getDefaultVehicleSearchRadius()) >
        ScriptRadiusTolerance)
        out << "aiStrategicArea.vehicleSearchRadius " << area.getVehicleSearchRadius() << "\n";
    // Only a refusal is written; a side that may take the area leaves no line.
    if (!area.isTakeable(1)) out << "aiStrategicArea.setTakeable 1 0\n";
    if (!area.isTakeable(2)) out << "aiStrategicArea.setTakeable 2 0\n";
    out << "\n";
}
} // namespace

// The order of the passes is the contract here: a name must be created before a line uses it.
// Without a manager the text ends after the heading for the areas, so it is never empty.
std::string strategicAreasScriptText()
{
    IAISettings* settings = getAISettings();
    StrategicAreaManager* manager = StrategicAreaManager::getInstance();
    std::ostringstream out;
    if (settings && manager && settings->getNumberOfVehicleGroups() > 0)
        writeScriptGroups(out, *settings, *manager);
    out << "rem *** Create strategic areas ***\n";
    if (!manager) return out.str();

    // Names are checked once, up front, so a refused area is logged a single time here and all
    // three loops below run over the same areas in the same order.
    std::vector<StrategicArea*> areas;
    for (const auto& [name, area] : manager->getAreasByName())
        if (scriptNameOk(name, "area")) areas.push_back(area);
    for (StrategicArea* area : areas)
    {
        out << "aiStrategicArea.create " << area->getName() << " " << scriptPoint(area->getTopLeftCorner())
            << " " << scriptPoint(area->getPosition(1)) << " " << area->getBasicTemperature();
        // The category is the last word of the create line and is left off when there are no
        // categories.
        if (manager->getNumberOfCategories() > 0) out << " " << manager->getCategoryName(area->getCategory());
        out << "\n\n";
    }
    // Zones get their own pass before the settings, because writeAreaSettings attaches them by
    // name.
    for (StrategicArea* area : areas)
        for (const LandingZone* zone : scriptZones(*area))
            out << "AILandingZone.createLandingZone " << zone->getName() << " "
                << scriptPoint(zone->getMinCorner()) << " " << scriptPoint(zone->getMaxCorner()) << " "
                << zone->getBeachDirection() << "\n\n";
    // This pass comes last, since an area may name as its neighbour one that stands later in the
    // list; by now every listed area has its create line.
    for (StrategicArea* area : areas)
        writeAreaSettings(out, *area, settings);
    return out.str();
}

bool writeStrategicAreasScript(const std::string& path)
{
    io::FileHandle file;
    // Opening already replaces an existing file, so a write that stops short leaves the new,
    // incomplete script behind, not the old one.
    if (!file.open(path, io::CreateAlways, io::Write, 0))
    {
        KV_LOG_ERROR << "Strategic areas script " << path << " could not be opened for writing";
        return false;
    }
    const std::string text = strategicAreasScriptText();
    const u32 written = file.write(text.data(), u32(text.size()));
    // Closed before the count is compared, so the handle is released on success and failure alike.
    file.close();
    if (written == text.size()) return true;
    KV_LOG_ERROR << "Strategic areas script " << path << ": " << written << " of " << text.size()
                 << " bytes written";
    return false;
}

bool saveStrategicAreas()
{
    kv::game::IGame* game = kv::game::currentGameObject();
    if (!game)
    {
        KV_LOG_AT(LogWarning) << "AIStrategicArea.saveAll: no current game, no level folder to write to";
        return false;
    }
    // The two parts are joined without a separator, so the level path has to end with one.
    const std::string path = game->getGameLevelPath() + StrategicAreasScriptName;
    // The check is made on the game path, before it is mapped to the per-user copy; a refused path
    // never reaches the file code.
    if (PathFault fault = findGamePathFault(path); fault != PathFault::None)
    {
        KV_LOG_AT(LogWarning) << "AIStrategicArea.saveAll: refused \"" << path
                              << "\": " << pathFaultText(fault);
        return false;
    }
    // Into the per-user copy of the level's folder: the install tree is the program's to read.
    return writeStrategicAreasScript(io::perUserPath(path));
}
} // namespace vesk::tyr3::ai
