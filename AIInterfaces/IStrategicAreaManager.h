// The strategic areas as the AI core reads them: the area manager publishes itself while it
// exists and answers an area by its index; an area keeps five values per side for the
// strategic AI, the first of which is its temperature for that side.
//
//   if (IStrategicAreaManager* areas = PublishedInterface<IStrategicAreaManager>::get())
//       if (IStrategicArea* a = areas->getArea(index)) t = a->getSideValue(1, side);
//
// Main thread only.
#pragma once

#include "AIInterfaces/PublishedInterface.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class IStrategicArea
{
public:
    virtual ~IStrategicArea() = default;
    // Value number 1 (the temperature) to 5 of the side.
    virtual f32 getSideValue(i32 valueNumber, i32 side) = 0;
};

class IStrategicAreaManager
{
public:
    IStrategicAreaManager() { PublishedInterface<IStrategicAreaManager>::publish(this); }
    virtual ~IStrategicAreaManager() { PublishedInterface<IStrategicAreaManager>::withdraw(this); }
    IStrategicAreaManager(const IStrategicAreaManager&) = delete;
    IStrategicAreaManager& operator=(const IStrategicAreaManager&) = delete;

    // Null for a negative index, one past the list, or an area that is not available.
    virtual IStrategicArea* getArea(i32 index) = 0;
};
} // namespace vesk::tyr3::ai
