// The order that sends a unit to a landing zone (kind 3): while the unit is outside the zone
// its target is a free landing point on the side opposite the beach, once inside a point on
// the beach. The order notes at each update whether the unit is inside and how far away it
// is, and marks itself changed when the unit enters or leaves the zone.
//
//   bot->setOrder(new LandingZoneOrder(zone, creatorValue, vehicleNumber, bot));
//   if (order->update(position, bot) > 0.0f && order->getTarget(&point)) ...
#pragma once

#include "AIInterfaces/BotOrder.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class IBot;
class ILandingZone;

class LandingZoneOrder final : public BotOrder
{
public:
    static constexpr u32 Kind = 3;
    // How far from a zone's side its landing points lie, and the order's reach radius.
    static constexpr f32 LandingInset = 10.0f;

    // The zone is not owned; it becomes the bot's landing zone.
    LandingZoneOrder(ILandingZone* zone, u32 creatorValue, u32 searchMapIndex, IBot* bot);

    // 1.0 after noting whether the unit at position is inside the zone and how far away it
    // is; 0.0, changing nothing, while blocked or without a zone.
    f32 update(const Vec3& position, IBot* bot) override;
    // A beach point while inside, else a landing point (false when none of its tries was
    // free: out then holds the last point tried); the height is 0.
    bool getTarget(Vec3* out) override;
    u32 getKind() override { return Kind; }
    f32 getRadius() override { return LandingInset; }

    bool isInside() const { return inside; }
    // Inside the zone the target is its beach.
    bool isBeachLanding() override { return inside; }
    // The distance to the zone at the last update (0 inside).
    f32 getDistance() const { return distance; }
    u32 getCreatorValue() const { return creatorValue; }
    ILandingZone* getZone() const { return zone; }

private:
    u32 searchMapIndex;
    bool inside = false;
    u32 creatorValue;
    f32 distance = 0.0f;
    ILandingZone* zone;
};
} // namespace vesk::tyr3::ai
