// How template scripts write a player input binding (a rotating part's inputToYaw, a
// weapon's fire input): as the console constant that names the input, so the line reads
// back through the constant.
//
//   appendPlayerInputText(text, 1);    // "c_PIPitch"
//   appendPlayerInputText(text, 52);   // "c_PINone"
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::world
{
// Appends the input's "c_PI" constant; a value that no constant names (negative, above
// 52) is appended as its decimal number, which reads back as the same value.
void appendPlayerInputText(std::string& text, i32 value);
} // namespace vesk::tyr3::world
