// Landing zones: named shore rectangles through which units that arrive by water enter the
// strategic areas. A zone knows which of its sides faces the beach and answers random landing
// points (along the side opposite the beach, tested on the vehicle's search map), beach
// points, containment and its squared distance to a point. The LandingZoneManager owns every
// zone of the level, by name and in creation order, and keeps the active zone that the
// console object "AILandingZone" acts on.
//
//   LandingZone* zone = LandingZoneManager::getInstance()->createLandingZone("Bay", a, b, LZZMax);
//   Pos2 p;
//   if (zone->findLandingPosition(vehicle, p, 10.0f)) ...
//
// Random points take two draws of the shared generator each, x first. Main thread only.
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class LandingZone : public ILandingZone
{
public:
    // The corners in any order: the zone keeps the smaller and the larger x and z.
    LandingZone(const std::string& name, i32 index, const Pos2& a, const Pos2& b,
                LandingZoneDirection direction);

    // A random point on the line parallel to side at distance inset inside the zone; false
    // (out untouched, no draw) for a side that is none of the four.
    bool randomPointOnSide(LandingZoneDirection side, i32 vehicle, Vec2& out, f32 inset) const;
    // Points along the side opposite the beach until the vehicle's search map shows one free,
    // at most 20 tests; false leaves the 21st point, untested, in out.
    bool findLandingPosition(i32 vehicle, Vec2& out, f32 inset) const override;
    // A random point on the beach side; false (out untouched) when the beach side is undefined.
    bool getBeachPosition(i32 vehicle, Vec2& out) const override;
    // Bounds included; y is ignored.
    bool isInside(const Vec3& p) const;
    // The squared distance from p to where the ray from the centre towards p leaves the zone;
    // 0 inside.
    f32 getDistance(const Vec2& p) const override;
    f32 getDistance(const Vec3& p) const { return getDistance(Vec2(p.x, p.z)); }

    // Stored as given, without reordering.
    void setMinCorner(const Pos2& p) { minCorner = p; }
    void setMaxCorner(const Pos2& p) { maxCorner = p; }
    const Pos2& getMinCorner() const { return minCorner; }
    const Pos2& getMaxCorner() const { return maxCorner; }
    LandingZoneDirection getBeachDirection() const { return beachDirection; }
    void setBeachDirection(LandingZoneDirection d) { beachDirection = d; }
    const std::string& getName() const { return name; }
    const std::string& getZoneName() const { return name; }
    i32 getIndex() const { return index; }
    i32 getZoneId() const { return index; }

private:
    Pos2 minCorner;
    Pos2 maxCorner;
    LandingZoneDirection beachDirection;
    std::string name;
    i32 index;
};

class LandingZoneManager
{
public:
    static constexpr const char* NoActiveZone = "No valid zone is active";

    // Made by the AI module's start-up; null before.
    static LandingZoneManager* getInstance();
    static LandingZoneManager& create();

    virtual ~LandingZoneManager();
    // Deletes every zone, detached from the areas first; no zone is active afterwards.
    virtual void clearZones();

    // The new zone becomes active; a name taken already keeps the older zone in the name
    // lookup. A name with blanks, quotes or control characters is refused (null, a log line,
    // no zone active).
    LandingZone* createLandingZone(const std::string& name, const Pos2& a, const Pos2& b,
                                   LandingZoneDirection direction);
    LandingZone* findZone(const std::string& name) const;
    // Makes the named zone active and answers its name; else no zone is active and the
    // answer is NoActiveZone.
    std::string activeZone(const std::string& name);
    std::string getActiveName() const;
    LandingZone* getActiveZone() const { return active; }
    // "name minX/minZ maxX/maxZ direction" per zone in creation order.
    std::string listZones() const;
    const std::vector<std::unique_ptr<LandingZone>>& getZones() const { return zones; }

private:
    LandingZoneManager() = default;

    std::map<std::string, LandingZone*> byName;
    std::vector<std::unique_ptr<LandingZone>> zones;
    LandingZone* active = nullptr;
};
} // namespace vesk::tyr3::ai
