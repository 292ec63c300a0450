// The filter of a bot's sensing query: objects of other teams within range; of team 0 only
// those a crew can take (a unit part). The side, range and kind tests come first and only an
// object that passes them is refreshed, so that a level of thousands of crates costs a few
// reads per crate. An other side's view is the exception: its side and position are what the
// side last knew, which the refresh renews, so it is refreshed before the tests as always.
//
//   SensingQueryFilter filter(side, position, range * range);
//   world->queryUnitsInCircle(out, position, range, side, unitGrids, &filter);
#pragma once

#include "ai/AiObjectGrid.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class SensingQueryFilter final : public AiObjectFilter
{
public:
    SensingQueryFilter(i32 side, const Vec3& position, f32 rangeSquared)
        : side(side), position(position), rangeSquared(rangeSquared)
    {
    }
    bool accept(AiUnitEntry* entry) override;

private:
    bool passes(const AiUnitEntry& entry) const;

    i32 side;
    Vec3 position;
    f32 rangeSquared;
};
} // namespace vesk::tyr3::ai
