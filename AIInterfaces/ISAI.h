// The strategic AI of one side as the AI main object holds it. The strategic AI itself comes
// later; until then no side has one and every caller answers a null strategic AI.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class ISAI
{
public:
    virtual ~ISAI() = default;
    // The strategic map's cells along x and along the second axis.
    virtual void setMapXDimension(i32 cells) = 0;
    virtual void setMapYDimension(i32 cells) = 0;
    // The strategic area index of a unit's (a bot index's) record: where it is (-22 without
    // a record) and where it is sent (-44 without one).
    virtual i32 getUnitArea(i32 unitId) = 0;
    virtual i32 getUnitTargetArea(i32 unitId) = 0;
};
} // namespace vesk::tyr3::ai
