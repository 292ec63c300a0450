// The kinds of an AI template's plug-ins, numbered as the template files them (one slot per
// kind). The runtime instances and components of the kinds keep their own numbering.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
enum class AiPlugInType : i32
{
    Cover = 0,
    Physical = 1,
    Mobile = 2,
    Unit = 3,
    Armament = 4,
    ControlInfo = 5, // ControlInfo and ControlInfo3d
};
// Number of plug-in slots of an AI template.
constexpr i32 AiPlugInTypeCount = 6;
} // namespace vesk::tyr3::ai
