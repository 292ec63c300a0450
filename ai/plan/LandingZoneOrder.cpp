/*
 * Tracks whether a unit is inside its landing zone and picks its target from that, so update must
 * run before getTarget for the choice to match the unit's position.
 */
#include "ai/plan/LandingZoneOrder.h"

#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IStrategicAreas.h"

#include <cmath>

namespace vesk::tyr3::ai
{
LandingZoneOrder::LandingZoneOrder(ILandingZone* zone, u32 creatorValue, u32 searchMapIndex, IBot* bot)
    : searchMapIndex(searchMapIndex), creatorValue(creatorValue), zone(zone)
{
    changed = true;
    arrived = false; // never set by this kind
    blocked = false;
    if (bot) bot->setLandingZone(zone);
}

f32 LandingZoneOrder::update(const Vec3& position, IBot*)
{
    if (blocked || !zone) return 0.0f;
    const bool previous = inside;
    // The zone answers the squared distance.
    const f32 squared = zone->getDistance(Vec2(position.x, position.z));
    // Exactly 0 means inside; a squared distance of 25 is stored as 5.
    inside = squared == 0.0f;
    distance = inside ? 0.0f : std::sqrt(squared);
    // True only for the update that crosses the border; the next one on the same side clears it.
    changed = inside != previous;
    return 1.0f;
}

bool LandingZoneOrder::getTarget(Vec3* out)
{
    Vec2 point;
    bool picked = false;
    if (zone)
        picked = inside ? zone->getBeachPosition(i32(searchMapIndex), point)
                        : zone->findLandingPosition(i32(searchMapIndex), point, LandingInset);
    *out = Vec3(point.x, 0.0f, point.y);
    return picked;
}
} // namespace vesk::tyr3::ai
