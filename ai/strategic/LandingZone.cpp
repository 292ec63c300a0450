/*
 * Keeps rectangular landing zones, draws random points along their sides and lets scripts create,
 * select and list them by name. A zone orders its corners once, and the containment, distance and
 * point calculations rely on that order. Rectangles lie in the ground plane, so the y of a 2D
 * point is compared with the z of a 3D one. The manager tracks one active zone, set by creation or
 * by name, and must detach zones from the strategic areas before it empties its own list.
 */
#include "ai/strategic/LandingZone.h"

#include "AIInterfaces/ISearchMapManager.h"
#include "ai/strategic/ScriptWord.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "foundation/Log.h"
#include "foundation/Random.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
constexpr i32 ZoneLandingTests = 20;
constexpr f32 ZoneEpsilon = 1.1920929e-7f;

f32 zoneDraw()
{
    return RandomGenerator::unitDraw(globalRandomGenerator.next());
}

bool zoneFreeForVehicle(i32 vehicle, const Vec2& p)
{
    ISearchMapQueries* maps = searchMapQueries();
    // The sign is checked before the cast, since -1 would turn into a huge unsigned index. Without
    // search maps no point counts as free.
    return maps && vehicle >= 0 && maps->isFree2D(u32(vehicle), p);
}

LandingZoneManager*& zoneManagerSlot()
{
    static LandingZoneManager* instance = nullptr;
    return instance;
}
} // namespace

LandingZone::LandingZone(const std::string& name, i32 index, const Pos2& a, const Pos2& b,
                         LandingZoneDirection direction)
    : minCorner(a), maxCorner(b), beachDirection(direction), name(name), index(index)
{
    // Each axis is ordered on its own, so any two opposite corners will do: (10, 2) and (4, 8)
    // become (4, 2) and (10, 8).
    if (minCorner.x > maxCorner.x) std::swap(minCorner.x, maxCorner.x);
    if (minCorner.y > maxCorner.y) std::swap(minCorner.y, maxCorner.y);
}

bool LandingZone::randomPointOnSide(LandingZoneDirection side, i32, Vec2& out, f32 inset) const
{
    // An undefined side returns before any draw and leaves out as it was.
    if (side < LZXMin || side > LZZMax) return false;
    const f32 u1 = zoneDraw();
    // Both numbers are drawn although each side uses just one, so the shared generator advances by
    // the same amount for every side.
    const f32 u2 = zoneDraw();
    const f32 alongX = minCorner.x + u1 * (maxCorner.x - minCorner.x);
    const f32 alongZ = minCorner.y + u2 * (maxCorner.y - minCorner.y);
    switch (side)
    {
    case LZXMin:
        out = Pos2(minCorner.x + inset, alongZ);
        break;
    case LZZMin:
        out = Pos2(alongX, minCorner.y + inset);
        break;
    case LZXMax:
        out = Pos2(maxCorner.x - inset, alongZ);
        break;
    default:
        out = Pos2(alongX, maxCorner.y - inset);
        break;
    }
    return true;
}

bool LandingZone::findLandingPosition(i32 vehicle, Vec2& out, f32 inset) const
{
    // The side opposite the beach; an undefined beach lands on the XMax side.
    const auto side = LandingZoneDirection((i32(beachDirection) + 2) % 4);
    randomPointOnSide(side, vehicle, out, inset);
    for (i32 test = 0; test < ZoneLandingTests; ++test)
    {
        if (zoneFreeForVehicle(vehicle, out)) return true;
        // A new point is drawn after each failed test, the last one included. When the answer is
        // false, out therefore holds a point that was not tested, and the caller must check the
        // result before using it.
        randomPointOnSide(side, vehicle, out, inset);
    }
    return false;
}

bool LandingZone::getBeachPosition(i32 vehicle, Vec2& out) const
{
    return randomPointOnSide(beachDirection, vehicle, out, 0.0f);
}

bool LandingZone::isInside(const Vec3& p) const
{
    return minCorner.x <= p.x && p.x <= maxCorner.x && minCorner.y <= p.z && p.z <= maxCorner.y;
}

// The result is the squared distance to the border point on the line from the centre to p, which
// need not be the nearest border point. For a zone from (0, 0) to (10, 10) and p at (20, 5), that
// point is (10, 5) and the result is 100.
f32 LandingZone::getDistance(const Vec2& p) const
{
    if (isInside(Vec3(p.x, 0.0f, p.y))) return 0.0f;
    const f32 cx = (minCorner.x + maxCorner.x) * 0.5f;
    const f32 cz = (minCorner.y + maxCorner.y) * 0.5f;
    f32 dx = p.x - cx;
    f32 dz = p.y - cz;
    const f32 length2 = dx * dx + dz * dz;
    // A point this close to the centre has no usable direction; zeroing it avoids a division by
    // almost nothing, and t then stays 0.
    if (length2 < ZoneEpsilon * ZoneEpsilon)
        dx = dz = 0.0f;
    else if (std::fabs(length2 - 1.0f) >= ZoneEpsilon)
    {
        const f32 length = std::sqrt(length2);
        dx /= length;
        dz /= length;
    }
    // Where the ray from the centre along (dx, dz) leaves the rectangle.
    f32 t = 0.0f;
    bool hit = false;
    const auto limit = [&](f32 d, f32 halfExtent)
    {
        if (d == 0.0f) return;
        const f32 s = halfExtent / std::fabs(d);
        // The ray leaves at the first side it reaches, hence the minimum. With half extents 5 and
        // 2 and direction (0.6, 0.8), the limits are about 8.33 and 2.5, so t is 2.5.
        t = hit ? std::min(t, s) : s;
        hit = true;
    };
    limit(dx, (maxCorner.x - minCorner.x) * 0.5f);
    limit(dz, (maxCorner.y - minCorner.y) * 0.5f);
    const f32 qx = cx + dx * t;
    const f32 qz = cz + dz * t;
    return (p.x - qx) * (p.x - qx) + (p.y - qz) * (p.y - qz);
}

LandingZoneManager* LandingZoneManager::getInstance()
{
    return zoneManagerSlot();
}

// The initialiser runs on the first call only and fills the slot that getInstance reads; before
// that, getInstance answers null.
LandingZoneManager& LandingZoneManager::create()
{
    // Lives to the end of the run; the AI shutdown empties it.
    static LandingZoneManager* made = [] { return zoneManagerSlot() = new LandingZoneManager; }();
    return *made;
}

LandingZoneManager::~LandingZoneManager() = default;

void LandingZoneManager::clearZones()
{
    // No area keeps a zone that goes.
    if (StrategicAreaManager* areas = StrategicAreaManager::getInstance())
        for (const auto& area : areas->getAreas())
            area->detachLandingZones();
    // The active pointer and the name lookup refer to zones in the list, so they are cleared
    // before it.
    active = nullptr;
    byName.clear();
    zones.clear();
}

LandingZone* LandingZoneManager::createLandingZone(const std::string& name, const Pos2& a, const Pos2& b,
                                                   LandingZoneDirection direction)
{
    // listZones separates its fields with blanks, so a blank inside a name would shift the fields
    // after it.
    if (!isScriptWord(name))
    {
        KV_LOG_AT(LogWarning) << "AILandingZone: zone name \"" << name
                              << "\" refused (blanks, quotes or control characters)";
        active = nullptr;
        return nullptr;
    }
    auto* zone = new (std::nothrow) LandingZone(name, i32(zones.size()), a, b, direction);
    if (!zone) KV_LOG_ERROR << "AI::Allocation failed";
    // A failed allocation still takes a place in the list, which keeps each later zone's index
    // equal to its position; listZones skips the null.
    zones.emplace_back(zone);
    active = zone;
    if (zone) byName.emplace(name, zone);
    return zone;
}

LandingZone* LandingZoneManager::findZone(const std::string& name) const
{
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

std::string LandingZoneManager::activeZone(const std::string& name)
{
    // An unknown name leaves no zone active, and the answer is then NoActiveZone.
    active = findZone(name);
    return getActiveName();
}

std::string LandingZoneManager::getActiveName() const
{
    return active ? active->getName() : std::string(NoActiveZone);
}

std::string LandingZoneManager::listZones() const
{
    std::ostringstream out;
    for (const auto& zone : zones)
    {
        if (!zone) continue;
        const Pos2& a = zone->getMinCorner();
        const Pos2& b = zone->getMaxCorner();
        // A zone "north" from (0, 0) to (10, 20) with direction value 2 is written as "north 0/0
        // 10/20 2".
        out << zone->getName() << ' ' << a.x << '/' << a.y << ' ' << b.x << '/' << b.y << ' '
            << i32(zone->getBeachDirection()) << '\n';
    }
    return out.str();
}
} // namespace vesk::tyr3::ai
