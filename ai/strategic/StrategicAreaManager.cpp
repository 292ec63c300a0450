/*
 * Makes the strategic areas and keeps several views of them that must agree: the owning list, the
 * maps by name and by pointer, and one table per category. Only the list owns; the other views and
 * the active area hold plain pointers into it. create() checks and builds an area, addArea() gives
 * it its index and table slots, and the name maps follow. The neighbour, flag and order position
 * calls work on the active area, so create() or setActive() has to choose it before them.
 */
#include "ai/strategic/StrategicAreaManager.h"

#include "AIInterfaces/AiWords.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/strategic/ScriptWord.h"
#include "foundation/Log.h"

#include <new>
#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
StrategicAreaManager*& areaManagerSlot()
{
    static StrategicAreaManager* instance = nullptr;
    return instance;
}

const std::string& noCategoryName()
{
    static const std::string empty;
    return empty;
}
} // namespace

StrategicAreaManager* StrategicAreaManager::getInstance()
{
    return areaManagerSlot();
}

StrategicAreaManager& StrategicAreaManager::create()
{
    // Lives to the end of the run; the AI shutdown empties it.
    static StrategicAreaManager* made = [] { return areaManagerSlot() = new StrategicAreaManager; }();
    return *made;
}

StrategicAreaManager::~StrategicAreaManager() = default;

bool StrategicAreaManager::clear()
{
    enableDebug = 0;
    // The plain pointers are dropped before the list that owns the areas, so none of them dangles
    // while the areas are destroyed.
    active = nullptr;
    names.clear();
    areaNames.clear();
    categoryTables.clear();
    categoryNames.clear();
    categoryIndexes.clear();
    areas.clear();
    return true;
}

bool StrategicAreaManager::restoreStatuses()
{
    for (const auto& [name, area] : names)
        area->restoreStatus();
    return true;
}

bool StrategicAreaManager::create(const std::string& name, const Pos2& corner, const Pos2& centre,
                                  f32 basicTemperature, const std::string& categoryName)
{
    // Cleared first, so a failed call does not leave later console lines acting on the previous
    // area.
    active = nullptr;
    if (!isScriptWord(name))
    {
        KV_LOG_AT(LogWarning) << "AIStrategicArea.create: area name \"" << name
                              << "\" refused (blanks, quotes or control characters)";
        return false;
    }
    if (names.count(name)) return false;
    std::unique_ptr<StrategicArea> area(new (std::nothrow)
                                            StrategicArea(name, corner, centre, basicTemperature));
    if (!area)
    {
        KV_LOG_ERROR << "AI::Allocation failed";
        return false;
    }
    // Without categories the name is ignored and 0 is stored. Otherwise an empty name takes
    // category 0 silently, an unknown one with a warning.
    i32 category = 0;
    if (!categoryNames.empty())
    {
        category = findCategory(categoryName);
        if (category < 0)
        {
            if (!categoryName.empty())
                KV_LOG_AT(LogWarning) << "AIStrategicArea.create: area " << name << " names no category \""
                                      << categoryName << "\"; it takes category 0";
            category = 0;
        }
    }
    // The category has to be set before addArea(), which reads it to fill the tables.
    area->setCategory(category);
    StrategicArea* made = area.get();
    addArea(std::move(area));
    names.emplace(name, made);
    areaNames.emplace(made, name);
    active = made;
    return true;
}

// The index is the list size before the push, so index and list position agree. Each category
// table gets one slot per area: with three areas and two categories, a new area of category 1 gets
// index 3, null in table 0 and its pointer in table 1. An area that comes only through here, not
// through create(), is in neither name map.
i32 StrategicAreaManager::addArea(std::unique_ptr<StrategicArea> area)
{
    const i32 index = i32(areas.size());
    area->setIndex(index);
    for (size_t c = 0; c < categoryTables.size(); ++c)
        categoryTables[c].push_back(area->getCategory() == i32(c) ? area.get() : nullptr);
    areas.push_back(std::move(area));
    return index;
}

// An area whose type is not 0 also gives null, though it keeps its index and counts in
// getNumberOfAreas().
StrategicArea* StrategicAreaManager::getArea(i32 index) const
{
    if (index < 0 || index >= i32(areas.size())) return nullptr;
    StrategicArea* area = areas[size_t(index)].get();
    return area && area->getType() == 0 ? area : nullptr;
}

StrategicArea* StrategicAreaManager::findArea(const std::string& name) const
{
    auto it = names.find(name);
    return it == names.end() ? nullptr : it->second;
}

bool StrategicAreaManager::setActive(const std::string& name)
{
    active = findArea(name);
    return active != nullptr;
}

std::string StrategicAreaManager::getActive() const
{
    return active ? active->getName() : std::string();
}

StrategicArea* StrategicAreaManager::getActiveArea() const
{
    return active;
}

std::string StrategicAreaManager::list() const
{
    std::string text;
    for (const auto& [name, area] : names)
        text += name + "\n";
    return text;
}

// The link runs one way, from the active area to the named one; the back-link tells the neighbour
// who points at it. For both directions the call is needed again with the roles swapped.
bool StrategicAreaManager::addNeighbour(const std::string& name)
{
    StrategicArea* neighbour = findArea(name);
    if (!active || !neighbour) return false;
    active->addNeighbour(neighbour);
    neighbour->addBackLink(active);
    return true;
}

std::string StrategicAreaManager::getNeighbours() const
{
    std::string text;
    if (!active) return text;
    for (const StrategicArea* n : active->getNeighbours())
    {
        auto it = areaNames.find(n);
        if (it != areaNames.end()) text += it->second + "\n";
    }
    return text;
}

Pos2 StrategicAreaManager::getPosition() const
{
    return active ? active->getPosition(1) : Pos2();
}

i32 StrategicAreaManager::addObjectTypeFlag(i32 type)
{
    if (!active || !AIStrategicObject::isValidBit(type) || type == SOTUnknown) return -1;
    return i32(active->addObjectTypeFlag(type));
}

i32 StrategicAreaManager::removeObjectTypeFlag(i32 type)
{
    if (!active || !AIStrategicObject::isValidBit(type) || type == SOTUnknown) return -1;
    return i32(active->removeObjectTypeFlag(type));
}

i32 StrategicAreaManager::setObjectTypeFlags(i32 flags)
{
    return active ? i32(active->setObjectTypeFlags(u32(flags))) : -1;
}

i32 StrategicAreaManager::getObjectTypeFlags() const
{
    return active ? i32(active->getObjectTypeFlags()) : -1;
}

void StrategicAreaManager::removeAllObjectTypeFlags()
{
    if (active) active->removeAllObjectTypeFlags();
}

bool StrategicAreaManager::setOrderPosition(const std::string& vehicleName, const Pos2& p)
{
    ISearchMapQueries* maps = searchMapQueries();
    if (!active || !maps) return false;
    const i32 vehicle = maps->getVehicleId(vehicleName);
    // The name must be known to the search maps and the point free for that vehicle; otherwise the
    // stored position stays unchanged.
    if (vehicle == -1 || !maps->isFree2D(u32(vehicle), p)) return false;
    return active->setOrderPosition(vehicle, p);
}

std::string StrategicAreaManager::listOrderPositions() const
{
    ISearchMapQueries* maps = searchMapQueries();
    if (!active || !maps) return {};
    std::ostringstream out;
    // The position's number doubles as the vehicle id, so a line reads like "3 Name 120/45"; the
    // positions are those of side 1.
    for (i32 i = 0; i < active->getNumberOfOrderPositions(); ++i)
    {
        const Pos2& p = active->getOrderPosition(i, 1);
        out << i << ' ' << maps->getVehicleName(u32(i)) << ' ' << p.x << '/' << p.y << '\n';
    }
    return out.str();
}

void StrategicAreaManager::removeAllNeighbours()
{
    for (const auto& [name, area] : names)
    {
        area->removeAllNeighbours();
        area->removeAllBackLinks();
        area->detachLandingZones();
    }
}

std::string StrategicAreaManager::getObjectTypeFlagMapping() const
{
    std::ostringstream out;
    for (i32 t = 1; t <= 20; ++t)
        out << t << ' ' << StrategicObjectType(t) << '\n';
    return out.str();
}

void StrategicAreaManager::createNewCategory(const std::string& name)
{
    if (!isScriptWord(name))
    {
        KV_LOG_AT(LogWarning) << "AIStrategicArea.createNewCategory: category name \"" << name
                              << "\" refused (blanks, quotes or control characters)";
        return;
    }
    // Indexes follow creation order. A repeated name gets a further index, but emplace keeps the
    // first: with the same name at 0 and 1, findCategory() gives 0. The new table starts with one
    // null per existing area, so that its slots line up with the area indexes.
    const i32 n = i32(categoryNames.size());
    categoryNames.push_back(name);
    categoryIndexes.emplace(name, n);
    categoryTables.emplace_back(areas.size(), nullptr);
}

const std::string& StrategicAreaManager::getCategoryName(i32 index) const
{
    if (index < 0 || index >= i32(categoryNames.size())) return noCategoryName();
    return categoryNames[size_t(index)];
}

i32 StrategicAreaManager::getCategoryFromName(const std::string& name) const
{
    const i32 index = findCategory(name);
    return index < 0 ? 0 : index;
}

i32 StrategicAreaManager::findCategory(const std::string& name) const
{
    auto it = categoryIndexes.find(name);
    return it == categoryIndexes.end() ? -1 : it->second;
}

// The table has one slot for each area, null where the area is not entered under this category, so
// callers have to skip nulls. The reference does not outlast adding or clearing categories.
const std::vector<StrategicArea*>& StrategicAreaManager::getCategoryAreas(i32 index) const
{
    static const std::vector<StrategicArea*> none;
    if (index < 0 || index >= i32(categoryTables.size())) return none;
    return categoryTables[size_t(index)];
}

StrategicArea* StrategicAreaManager::findMostAttractiveArea(const Vec3& point, i32 side) const
{
    StrategicArea* best = nullptr;
    // Starting at -1 lets an area with attraction 0 win. Of equal values the lowest index wins: 0,
    // 3, 3 gives the area at index 1.
    f32 bestValue = -1.0f;
    for (const auto& area : areas)
    {
        const f32 value = area->getAttractionAt(point, side);
        if (value > bestValue)
        {
            bestValue = value;
            best = area.get();
        }
    }
    return best;
}

StrategicArea* StrategicAreaManager::findAreaForUnit(const Vec3& point, i32 unitKind, i32 landingKind,
                                                     i32 side) const
{
    IAISettings* settings = getAISettings();
    const i32 group = settings ? settings->getVehicleGroup(unitKind) : -1;
    StrategicArea* best = nullptr;
    // Starting at 0 keeps an area without attraction from being chosen, so null is a normal result
    // even when areas passed the filters.
    f32 bestValue = 0.0f;
    for (const auto& area : areas)
    {
        if (!area->isAllowedGroup(group) || area->isExpelledKind(unitKind)) continue;
        if (landingKind != -1 && area->getType() == 0 && area->isLandingZoneUnit(landingKind)) continue;
        const f32 value = area->getAttractionAt(point, side);
        if (value > bestValue)
        {
            bestValue = value;
            best = area.get();
        }
    }
    return best;
}
} // namespace vesk::tyr3::ai
