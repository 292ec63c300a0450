// A strategic area: one named, axis-aligned rectangle of the level that the strategic AI of
// each side reasons about. It is given by its corner (the minimum corner) and its centre (the
// opposite corner is 2 x centre - corner) and adds to the strategic object its kind (object-
// type flags), its neighbours and back-links in the area graph, one order position per
// search-map vehicle, the control point inside it, whether each side may take it by
// presence, and the landing zones through which units arriving by water reach it.
//
// Areas are made and owned by the StrategicAreaManager; neighbours and landing zones are not
// owned. Main thread only.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "ai/strategic/AIStrategicObject.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class LandingZone;
class SAI;
class Strategy;

class StrategicArea : public AIStrategicObject, public IStrategicArea
{
public:
    static constexpr i32 SideValue = 25;
    static constexpr const char* NoZoneFound = "No zone by that name found";

    // Order positions for the search-map vehicles known now, each at the centre.
    StrategicArea(const std::string& name, const Pos2& corner, const Pos2& centre, f32 basicTemperature);
    ~StrategicArea() override;

    i32 getType() override { return 0; }
    // The vehicle's order position; the side's centre for an index without one.
    virtual Pos2& getOrderPosition(i32 vehicle, i32 side);
    bool hasNeighbour(const StrategicArea* area) const;
    bool hasNeighbourWithStatus(StatusMapStatus s, i32 side) const;
    bool hasBackLink(const StrategicArea* area) const;
    bool hasBackLinkWithStatus(StatusMapStatus s, i32 side) const;
    u32 getObjectTypeFlags() const { return objectTypeFlags; }
    bool hasObjectTypeFlag(i32 type) const { return isValidBit(type) && (objectTypeFlags >> type & 1u) != 0; }
    bool hasObjectTypeFlags(u32 mask) const { return (objectTypeFlags & mask) == mask; }
    bool hasObjectType(i32 type) const { return hasObjectTypeFlag(type); }
    i32 getSideValue(i32 side) const { return isValidSide(side) ? sideValues[size_t(side)] : 0; }
    // The strategic AI's values of the area for the side: 1 the temperature, 2 the supply
    // ratio; 3 to 5 name nothing yet and answer 0.
    f32 getSideValue(i32 valueNumber, i32 side) override;
    // The area as the bots' orders see it: a status of 0 is Owned.
    using AIStrategicObject::getRandomPosition;
    using AIStrategicObject::getStatus;
    using AIStrategicObject::getRadius;
    void getRandomPosition(u32 side, f32 factor, Vec2& out) override;
    u32 getStatus(u32 side) const override { return u32(getStatus(i32(side))); }
    f32 getRadius(u32 side) const override { return getRadius(i32(side)); }
    // The side's radius, divided by the squared distance beyond 1.
    f32 getAttractionAt(const Pos2& p, i32 side);
    f32 getAttractionAt(const Vec3& p, i32 side) { return getAttractionAt(Pos2(p.x, p.z), side); }
    f32 getAttractionAtDistance(f32 d, i32 side) const;
    f32 getWidth(i32 side) override;
    f32 getHeight(i32 side) override;

    // Both sides' centres.
    bool setPosition(const Pos2& centre);
    using AIStrategicObject::setPosition;
    bool setTopLeftCorner(const Pos2& corner);
    const Pos2& getTopLeftCorner() const { return topLeftCorner; }
    // The centre of side 1 or 2 (the middle of the rectangle until set apart).
    const Pos2& getCentre(i32 level) { return getPosition(level); }
    bool setOrderPosition(i32 vehicle, const Pos2& p);
    i32 getNumberOfOrderPositions() const { return i32(orderPositions.size()); }

    // The new flag word; a type outside 0 to 31 changes nothing. The ControlPoint flag looks
    // the control point up.
    u32 addObjectTypeFlag(i32 type);
    u32 removeObjectTypeFlag(i32 type);
    u32 setObjectTypeFlags(u32 flags);
    void removeAllObjectTypeFlags() { objectTypeFlags = 0; }
    // Asks the AI world for the control point in the rectangle; -1 when none or no world.
    void lookUpControlPoint();
    i32 getControlPointIndex() const { return controlPointIndex; }
    // The AI world's index of the control point the area stands for; -1 for none.
    void setControlPointIndex(i32 index) { controlPointIndex = index; }

    void addNeighbour(StrategicArea* area) { neighbours.push_back(area); }
    void addBackLink(StrategicArea* area) { backLinks.push_back(area); }
    const std::vector<StrategicArea*>& getNeighbours() const { return neighbours; }
    const std::vector<StrategicArea*>& getBackLinks() const { return backLinks; }
    void removeAllNeighbours() { neighbours.clear(); }
    void removeAllBackLinks() { backLinks.clear(); }

    // ---- landing zones
    const std::vector<LandingZone*>& getLandingZones() const { return landingZones; }
    // The zone's name, or NoZoneFound (nothing attached).
    std::string attachLandingZone(const std::string& name);
    void detachLandingZones() { landingZones.clear(); }
    std::string listLandingZones() const;
    // The new mask; a kind outside 0 to 31 changes nothing.
    u32 addLandingZoneUnit(i32 kind);
    bool isLandingZoneUnit(i32 kind) const
    {
        return isValidBit(kind) && (landingZoneUnits >> kind & 1u) != 0;
    }
    u32 getLandingZoneUnits() const { return landingZoneUnits; }
    // The attached zone nearest to p (the first of equals); null when none is nearer than 1e9.
    LandingZone* findNearestLandingZone(const Pos2& p) const;

    // Side 1's rectangle, edges included; y is ignored.
    bool isInside(const Vec3& p) const override;
    // The units near the side's centre within the vehicle search radius.
    void findVehiclesInSearchRadius(std::vector<AiHandle>& result, i32 side);

    // ---- other settings
    const std::string& getName() const { return name; }
    i32 getId() const { return index; }
    // ---- evaluation for a side, whose strategic AI says which teams are friendly
    // Counts the units in the rectangle, decides the status and the strength required;
    // *ownershipChanged tells whether the side gained or lost the area.
    void updateCensus(i32 side, SAI& sai, bool* ownershipChanged);
    // Scales both temperatures by the strategy's weights for the area; the new temperature.
    f32 applyStrategyWeights(const Strategy* strategy, i32 side);
    f32 getDefenceDemand(i32 side) const;
    f32 getEnemyDefence(i32 side) const;
    f32 getAttackDemand(i32 side) const;
    f32 getFriendlyShare(i32 side) const { return isValidSide(side) ? friendlyShare[size_t(side)] : 0.0f; }
    f32 getFriendlyStrength(i32 side) const { return isValidSide(side) ? friendlyStrength[size_t(side)] : 0.0f; }
    f32 getEnemyStrength(i32 side) const { return isValidSide(side) ? enemyStrength[size_t(side)] : 0.0f; }

    bool isTakeable(i32 side) const { return isValidSide(side) && takeable[size_t(side)] != 0; }
    void setTakeable(i32 side, bool on);
    bool getShowNeighbours() const { return showNeighbours != 0; }
    void setShowNeighbours(bool on) { showNeighbours = on ? 1 : 0; }
    f32 getVehicleSearchRadius() const { return vehicleSearchRadius; }
    void setVehicleSearchRadius(f32 r) { vehicleSearchRadius = r; }
    // The distance between corner and centre: what a new area takes as its search radius.
    f32 getDefaultVehicleSearchRadius() const;
    u32 getAcceptedVehicleGroups() const { return allowedGroups; }
    bool acceptsVehicleGroup(i32 group) const { return (allowedGroups >> (u32(group) % 32u) & 1u) != 0; }
    // Whether the routes of the group must be rebuilt for the side.
    bool isRouteStale(i32 side, i32 group) const;
    void invalidateRoutes(i32 side);

    // ---- recruiting, for the strategic AI of a side
    // A route runs from the area a unit stands in to this area.
    using Route = std::vector<StrategicArea*>;
    struct ReachableArea
    {
        f32 cost;
        StrategicArea* area;
    };
    struct RecruitCandidate
    {
        u32 groups; // bit g: the area is reachable for vehicle group g at this cost
        StrategicArea* area;
        f32 cost;
    };
    // Recomputes the group's cheapest routes from this area when they are stale.
    void rebuildRoutes(i32 side, i32 group);
    // Ascending cost; equal costs in area-index order. Empty for a bad side or group.
    const std::vector<ReachableArea>& getReachableAreas(i32 side, i32 group) const;
    // The group's route from the area to this one; null when there is none.
    const Route* getRoute(i32 side, i32 group, const StrategicArea* from) const;
    const std::vector<RecruitCandidate>& getCandidates(i32 side) const;
    // Takes offered units, nearest candidates first, until the required strength is reached;
    // true when it is.
    bool recruitUnits(SAI& sai);
    // Takes and orders offered units up to the count (none for 0); the number taken.
    i32 recruitUpTo(i32 maximum, SAI& sai);
    // Gives up the weakest assigned unit (those outside the area first) while the rest still
    // covers the requirement at least twice. False when the area has less than it requires.
    bool releaseSurplusUnit(SAI& sai);
    // Takes the unit out of the side's present units; a vehicle is ordered back into the
    // area (true).
    bool removePresentUnit(SAI& sai, i32 unitId);
    // Hands the unit's bot an order that brings it along the route into this area (an empty
    // route: straight here).
    void orderUnit(SAI& sai, const Route& route, i32 unitId);

private:
    Pos2 topLeftCorner;
    std::vector<Pos2> orderPositions;
    std::vector<StrategicArea*> neighbours;
    std::vector<StrategicArea*> backLinks;
    std::string name;
    u32 objectTypeFlags = 0;
    i32 controlPointIndex = -1;
    PerSide<i32> sideValues{0, SideValue, SideValue};
    std::vector<LandingZone*> landingZones;
    u32 landingZoneUnits = 0;
    PerSide<std::vector<u8>> routeStale;
    struct RouteTables
    {
        std::vector<ReachableArea> reachable;
        std::map<i32, Route> routes; // by the starting area's index
        std::map<i32, f32> costs;
    };
    PerSide<std::vector<RouteTables>> routeTables;
    PerSide<std::vector<RecruitCandidate>> candidates;
    void computeRoutes(i32 side, i32 group, RouteTables& tables);
    void mergeCandidates(i32 side, i32 group);
    void collectCandidates(i32 side);
    // The recruiting walk of recruitUnits (maximum < 0) and recruitUpTo.
    i32 recruit(SAI& sai, i32 maximum, bool* enough);
    PerSide<u8> takeable{0, 1, 1};
    u8 showNeighbours = 0;
    f32 vehicleSearchRadius = 0.0f;
};
} // namespace vesk::tyr3::ai
