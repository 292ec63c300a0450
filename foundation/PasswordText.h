// Passwords compared as the program gets them. The console hands the blanks of a quoted word
// on as '_' (game.serverPassword "kv secret 9" stores kv_secret_9) and cannot tell a written
// '_' from a blank, while a join page or a command line option keeps its blanks: a password
// therefore counts '_' and ' ' as one character, so that what an operator writes in a settings
// file is what a player types. Both comparisons look at every byte whatever differs first, so
// their time tells nothing of the password.
//
//   if (samePasswordText(typed, kept)) allow();
#pragma once

#include "foundation/Types.h"

#include <cstddef>
#include <string_view>

namespace vesk::tyr3
{
// Whether the two fields of `size` bytes hold the same password.
bool samePasswordBytes(const u8* a, const u8* b, std::size_t size);
// Whether the two texts are the same password (the same length, and byte for byte).
bool samePasswordText(std::string_view a, std::string_view b);
} // namespace vesk::tyr3
