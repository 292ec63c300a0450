// The one owner of the strategic areas of the loaded level. Areas are made by name and kept
// in creation order (the position is the area's index, its identity for both sides'
// strategic AI), in name order and by pointer; the manager also keeps the area categories,
// the active area that console lines act on, and two debug switches. It answers which area
// has an index, which is most attractive at a point and which suits a unit.
//
//   StrategicAreaManager& m = *StrategicAreaManager::getInstance();
//   m.create("Harbour", corner, centre, 10.0f, "Coast");   // the new area becomes active
//   m.addNeighbour("Village");
//
// The console object "AIStrategicArea" forwards here. Made by the AI module's start-up,
// emptied by the AI shutdown. Main thread only.
#pragma once

#include "AIInterfaces/IStrategicAreas.h"
#include "ai/strategic/StrategicArea.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk::tyr3::ai
{
class StrategicAreaManager : public IStrategicAreaManager
{
public:
    // Null until the AI module's start-up made it.
    static StrategicAreaManager* getInstance();
    static StrategicAreaManager& create();

    virtual ~StrategicAreaManager();
    // Destroys every area and category; no area is active; the debug flag goes off.
    virtual bool clear();
    // Every area's statuses back to their initial ones.
    virtual bool restoreStatuses();

    // ---- creation and lookup
    // False, and no area active, for a name taken already or a name with blanks, quotes or
    // control characters. While categories exist the area takes the named one (an unknown
    // name: category 0, with a log line); else category 0.
    bool create(const std::string& name, const Pos2& corner, const Pos2& centre, f32 basicTemperature,
                const std::string& categoryName = {});
    i32 addArea(std::unique_ptr<StrategicArea> area);
    // Null for an index outside the list.
    StrategicArea* getArea(i32 index) const;
    StrategicArea* getArea(i32 index) override { return std::as_const(*this).getArea(index); }
    StrategicArea* findArea(const std::string& name) const;
    i32 getNumberOfAreas() const { return i32(areas.size()); }
    const std::vector<std::unique_ptr<StrategicArea>>& getAreas() const { return areas; }
    const std::map<std::string, StrategicArea*>& getAreasByName() const { return names; }
    bool setActive(const std::string& name);
    // The empty name when none is active.
    std::string getActive() const;
    StrategicArea* getActiveArea() const;
    // Every name followed by a newline, in name order.
    std::string list() const;

    // ---- the active area (failure values without one)
    bool addNeighbour(const std::string& name);
    std::string getNeighbours() const;
    // The origin without an active area.
    Pos2 getPosition() const;
    // -1 without an active area and for a type outside 0 to 31 (27: an unknown word).
    i32 addObjectTypeFlag(i32 type);
    i32 removeObjectTypeFlag(i32 type);
    i32 setObjectTypeFlags(i32 flags);
    i32 getObjectTypeFlags() const;
    void removeAllObjectTypeFlags();
    // Only on a position the vehicle's search map shows free.
    bool setOrderPosition(const std::string& vehicleName, const Pos2& p);
    std::string listOrderPositions() const;

    // Every area loses its neighbours, back-links and landing zones.
    void removeAllNeighbours();
    // "t Name" for the object types 1 to 20.
    std::string getObjectTypeFlagMapping() const;

    // ---- categories
    // A name with blanks, quotes or control characters is refused with a log line.
    void createNewCategory(const std::string& name);
    // The empty name for an index outside the categories.
    const std::string& getCategoryName(i32 index) const;
    // 0 for a name never created.
    i32 getCategoryFromName(const std::string& name) const;
    // -1 for a name never created.
    i32 findCategory(const std::string& name) const;
    i32 getNumberOfCategories() const { return i32(categoryNames.size()); }
    // Empty for an index outside the categories.
    const std::vector<StrategicArea*>& getCategoryAreas(i32 index) const;

    // ---- choices
    // The largest attraction at the point, strictly larger wins; null without areas.
    StrategicArea* findMostAttractiveArea(const Vec3& point, i32 side) const;
    // The most attractive area (above 0) that allows the unit kind's group, does not expel the
    // kind and, for a landing kind other than -1, does not already take it by landing.
    StrategicArea* findAreaForUnit(const Vec3& point, i32 unitKind, i32 landingKind, i32 side) const;

    bool getEnableDebug() const { return enableDebug != 0; }
    void setEnableDebug(bool on) { enableDebug = on ? 1 : 0; }
    bool getDrawVehicleSearchRadius() const { return drawVehicleSearchRadius != 0; }
    void setDrawVehicleSearchRadius(bool on) { drawVehicleSearchRadius = on ? 1 : 0; }

private:
    StrategicAreaManager() = default;

    std::vector<std::unique_ptr<StrategicArea>> areas;
    std::vector<std::vector<StrategicArea*>> categoryTables;
    u8 enableDebug = 0;
    std::map<std::string, StrategicArea*> names;
    std::map<const StrategicArea*, std::string> areaNames;
    StrategicArea* active = nullptr;
    std::map<std::string, i32> categoryIndexes;
    std::vector<std::string> categoryNames;
    u8 drawVehicleSearchRadius = 0;
};
} // namespace vesk::tyr3::ai
