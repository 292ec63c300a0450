// Console constants published by code: enumeration values and settings that scripts
// name with "c_" constants. Both consoles of the process receive each constant, in their
// current level (level 0 at start-up).
//
//   defineConsoleConstant("c_ETTank", 3);
//   addConsoleConstant("c_NIGhostAlways", "-1");
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::io
{
// False when the name lacks the "c_" prefix (any case) or a console has the constant.
bool addConsoleConstant(const std::string& name, const std::string& value);
// The value written as unsigned decimal.
void defineConsoleConstant(const std::string& name, u32 value);
} // namespace vesk::tyr3::io
