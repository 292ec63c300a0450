// Strategic areas and landing zones as the bots' orders and goals and the AI world reach
// them. The strategic AI owns the areas and zones; while it publishes no area manager every
// area index names none, so an order's waypoints carry no area.
//
//   if (IStrategicAreaManager* areas = strategicAreaManager())
//       if (IStrategicArea* area = areas->getArea(index)) area->isInside(position);
//
// Main thread only.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class IStrategicArea
{
public:
    virtual ~IStrategicArea() = default;
    // The point's (x, z) lies in the area's rectangle, edges included.
    virtual bool isInside(const Vec3& position) const = 0;
    // A point near the side's centre spread over factor of the area's size; draws twice
    // from the shared generator.
    virtual void getRandomPosition(u32 side, f32 factor, Vec2& out) = 0;
    // The side's status: 0 owned; any other value means the side has to take the area.
    virtual u32 getStatus(u32 side) const = 0;
    // The side's radius, fixed when the area was made.
    virtual f32 getRadius(u32 side) const = 0;
    // The strategic AI's value number 1 (the temperature) to 5 of the area for the side.
    virtual f32 getSideValue(i32 valueNumber, i32 side) = 0;
};

class ILandingZone
{
public:
    virtual ~ILandingZone() = default;
    // The distance measure of the point to the zone's rectangle (0 on or inside it).
    virtual f32 getDistance(const Vec2& p) const = 0;
    // A point on the zone's beach side for the search-map vehicle.
    virtual bool getBeachPosition(i32 vehicle, Vec2& out) const = 0;
    // A landing point the given inset inside the zone; false when none was found.
    virtual bool findLandingPosition(i32 vehicle, Vec2& out, f32 inset) const = 0;
};

class IStrategicAreaManager
{
public:
    // Publishes the manager while it lives.
    IStrategicAreaManager();
    virtual ~IStrategicAreaManager();
    IStrategicAreaManager(const IStrategicAreaManager&) = delete;
    IStrategicAreaManager& operator=(const IStrategicAreaManager&) = delete;

    // Null for a negative index, one beyond the list or an object that is not a plain area.
    virtual IStrategicArea* getArea(i32 index) = 0;
};

// The published manager; null while none exists.
IStrategicAreaManager* strategicAreaManager();
// The area of an index through the published manager; null without one.
IStrategicArea* findStrategicArea(i32 index);
} // namespace vesk::tyr3::ai
