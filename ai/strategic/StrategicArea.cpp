/*
 * Keeps one rectangle of the level together with what each side knows of it, and answers questions
 * about its geometry, its links and its landing zones. The rectangle is stored as a corner and a
 * centre, so width, height and the containment test all derive the far corner from these two. Data
 * per side sits at index 1 or 2, data per vehicle or vehicle group in arrays the constructor
 * sizes, and the accessors check an index against those sizes before using it. Neighbours,
 * back-links and zones are plain pointers to objects held elsewhere, so they must be detached
 * before their targets are destroyed.
 */
#include "ai/strategic/StrategicArea.h"

#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/AiWorld.h"
#include "ai/strategic/LandingZone.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
constexpr i32 AreaControlPointType = 16;
constexpr f32 AreaFarAway = 1.0e9f;

f32 areaDistance(const Pos2& a, const Pos2& b)
{
    const f32 dx = a.x - b.x;
    const f32 dz = a.y - b.y;
    return std::sqrt(dx * dx + dz * dz);
}

size_t areaGroupCount()
{
    IAISettings* settings = getAISettings();
    const i32 n = settings ? settings->getNumberOfVehicleGroups() : 0;
    // At least one group is reported even without settings, so group 0 has a stale flag from the
    // start.
    return n > 0 ? size_t(n) : 1;
}
} // namespace

StrategicArea::StrategicArea(const std::string& name, const Pos2& corner, const Pos2& centre,
                             f32 basicTemperature)
    : AIStrategicObject(basicTemperature), topLeftCorner(corner), name(name)
{
    position[1] = position[2] = centre;
    ISearchMapQueries* maps = searchMapQueries();
    orderPositions.assign(maps ? maps->getNVehicles() : 0, centre);
    // Every group starts out stale, so the first request for routes has to compute them instead of
    // reading empty tables.
    routeStale[1].assign(areaGroupCount(), 1);
    routeStale[2].assign(areaGroupCount(), 1);
    radius[1] = areaDistance(position[1], corner);
    radius[2] = areaDistance(position[2], corner);
    vehicleSearchRadius = radius[1];
}

StrategicArea::~StrategicArea() = default;

Pos2& StrategicArea::getOrderPosition(i32 vehicle, i32 side)
{
    // The fallback is a reference to the side's centre, so writing through the result for an
    // unknown vehicle would move the area itself. Use setOrderPosition to store, as it refuses
    // such an index.
    if (vehicle >= 0 && vehicle < i32(orderPositions.size())) return orderPositions[size_t(vehicle)];
    return getPosition(side);
}

bool StrategicArea::hasNeighbour(const StrategicArea* area) const
{
    return std::find(neighbours.begin(), neighbours.end(), area) != neighbours.end();
}

bool StrategicArea::hasNeighbourWithStatus(StatusMapStatus s, i32 side) const
{
    // Each neighbour is judged by its status for the same side; null entries are passed over.
    return std::any_of(neighbours.begin(), neighbours.end(),
                       [&](const StrategicArea* n) { return n && n->getStatus(side) == s; });
}

bool StrategicArea::hasBackLink(const StrategicArea* area) const
{
    return std::find(backLinks.begin(), backLinks.end(), area) != backLinks.end();
}

bool StrategicArea::hasBackLinkWithStatus(StatusMapStatus s, i32 side) const
{
    return std::any_of(backLinks.begin(), backLinks.end(),
                       [&](const StrategicArea* n) { return n && n->getStatus(side) == s; });
}

f32 StrategicArea::getSideValue(i32 valueNumber, i32 side)
{
    switch (valueNumber)
    {
    case 1: return getTemperature(side);
    case 2: return getSupplyRatio(side);
    default: return 0.0f;
    }
}

void StrategicArea::getRandomPosition(u32 side, f32 factor, Vec2& out)
{
    Pos2 p;
    // The signed side and the Pos2 argument select the overload inherited from the strategic
    // object; calling with the original arguments would recurse.
    getRandomPosition(i32(side), factor, p);
    out = p;
}

f32 StrategicArea::getAttractionAt(const Pos2& p, i32 side)
{
    return getAttractionAtDistance(areaDistance(p, getPosition(side)), side);
}

f32 StrategicArea::getAttractionAtDistance(f32 d, i32 side) const
{
    const f32 r = getRadius(side);
    // The cut-off at 1 avoids a division by zero and joins the curve without a jump. With a radius
    // of 100, a distance of 0.5 gives 100 and a distance of 10 gives 1.
    return d <= 1.0f ? r : r / (d * d);
}

f32 StrategicArea::getWidth(i32 side)
{
    // The centre lies half a width from the corner: corner x 100 and centre x 150 give 100. The
    // result is positive only while the corner is the minimum one.
    return 2.0f * (getPosition(side).x - topLeftCorner.x);
}

f32 StrategicArea::getHeight(i32 side)
{
    return 2.0f * (getPosition(side).y - topLeftCorner.y);
}

bool StrategicArea::setPosition(const Pos2& centre)
{
    // The corner stays where it is, so a new centre resizes the rectangle as well: with corner x
    // 0, moving the centre from 50 to 60 widens it from 100 to 120.
    position[1] = position[2] = centre;
    return true;
}

bool StrategicArea::setTopLeftCorner(const Pos2& corner)
{
    topLeftCorner = corner;
    return true;
}

bool StrategicArea::setOrderPosition(i32 vehicle, const Pos2& p)
{
    if (vehicle < 0 || vehicle >= i32(orderPositions.size())) return false;
    orderPositions[size_t(vehicle)] = p;
    return true;
}

u32 StrategicArea::addObjectTypeFlag(i32 type)
{
    // The range check must precede the shift, since shifting a 32-bit value by 32 or more is
    // undefined.
    if (!isValidBit(type)) return objectTypeFlags;
    objectTypeFlags |= 1u << type;
    if (type == AreaControlPointType) lookUpControlPoint();
    return objectTypeFlags;
}

u32 StrategicArea::removeObjectTypeFlag(i32 type)
{
    if (isValidBit(type)) objectTypeFlags &= ~(1u << type);
    return objectTypeFlags;
}

u32 StrategicArea::setObjectTypeFlags(u32 flags)
{
    objectTypeFlags = flags;
    if (hasObjectTypeFlag(AreaControlPointType)) lookUpControlPoint();
    return objectTypeFlags;
}

void StrategicArea::lookUpControlPoint()
{
    IAiWorld* world = aiWorld();
    // The result replaces whatever index was stored before, including one given through
    // setControlPointIndex.
    controlPointIndex = world ? world->findControlPointInRect(Vec2(topLeftCorner), Vec2(position[1])) : -1;
}

std::string StrategicArea::attachLandingZone(const std::string& zoneName)
{
    LandingZoneManager* zones = LandingZoneManager::getInstance();
    LandingZone* zone = zones ? zones->findZone(zoneName) : nullptr;
    if (!zone) return NoZoneFound;
    // Duplicates are not filtered: attaching the same zone twice lists it twice.
    landingZones.push_back(zone);
    return zone->getName();
}

std::string StrategicArea::listLandingZones() const
{
    std::string text;
    for (const LandingZone* zone : landingZones)
        if (zone) text += zone->getName() + "\n";
    return text;
}

u32 StrategicArea::addLandingZoneUnit(i32 kind)
{
    if (!isValidBit(kind))
        KV_LOG_AT(LogWarning) << "Strategic area " << name << ": unit kind " << kind << " refused (0 to 31)";
    else
        landingZoneUnits |= 1u << kind;
    return landingZoneUnits;
}

LandingZone* StrategicArea::findNearestLandingZone(const Pos2& p) const
{
    LandingZone* nearest = nullptr;
    f32 best = AreaFarAway;
    for (LandingZone* zone : landingZones)
    {
        if (!zone) continue;
        const f32 d = zone->getDistance(p);
        if (d < best)
        {
            best = d;
            nearest = zone;
        }
    }
    return nearest;
}

bool StrategicArea::isInside(const Vec3& p) const
{
    // Pos2 holds the world's z in its y. Corner 100 and centre 150 accept 100 to 200 on that axis.
    const Pos2& c = position[1];
    return topLeftCorner.x <= p.x && p.x <= 2.0f * c.x - topLeftCorner.x && topLeftCorner.y <= p.z &&
           p.z <= 2.0f * c.y - topLeftCorner.y;
}

void StrategicArea::findVehiclesInSearchRadius(std::vector<AiHandle>& result, i32 side)
{
    IAiWorld* world = aiWorld();
    if (!world || !isValidSide(side)) return;
    const Pos2& c = position[size_t(side)];
    world->queryUnitsInCircle(result, Vec3(c.x, 0.0f, c.y), vehicleSearchRadius, side, true, nullptr);
}

void StrategicArea::setTakeable(i32 side, bool on)
{
    if (isValidSide(side)) takeable[size_t(side)] = on ? 1 : 0;
}

f32 StrategicArea::getDefaultVehicleSearchRadius() const
{
    return areaDistance(position[1], topLeftCorner);
}

bool StrategicArea::isRouteStale(i32 side, i32 group) const
{
    // A bad side or group counts as not stale, so a caller looping on stale routes does not try to
    // rebuild tables that cannot exist.
    if (!isValidSide(side)) return false;
    const std::vector<u8>& flags = routeStale[size_t(side)];
    return group >= 0 && group < i32(flags.size()) && flags[size_t(group)] != 0;
}

void StrategicArea::invalidateRoutes(i32 side)
{
    if (isValidSide(side)) std::fill(routeStale[size_t(side)].begin(), routeStale[size_t(side)].end(), u8(1));
}
} // namespace vesk::tyr3::ai
