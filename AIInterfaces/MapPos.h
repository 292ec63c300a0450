// A position on the search maps: three signed map units, x and z horizontal, y a height or a
// strategic component number.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
struct MapPos
{
    i32 x = 0;
    i32 y = 0;
    i32 z = 0;
    bool operator==(const MapPos&) const = default;
};

// x and z as floats, without scaling.
inline Vec2 mapPosToVec2(const MapPos& p)
{
    return {f32(p.x), f32(p.z)};
}
} // namespace vesk::tyr3::ai
