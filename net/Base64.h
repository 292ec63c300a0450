// Base64 with the standard alphabet and "=" padding, for key text and debugger lines.
// Decoding first drops every character outside "+" to "z" (line breaks, blanks); of what is
// left, a character that is not a letter, a digit or "+" counts as 63, and a short last group
// is completed with "A".
//
//   std::string text = base64Encode(key, 52);
//   base64Decode(text, key, sizeof key);
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::net
{
std::string base64Encode(const u8* data, int length);
// Writes at most capacity bytes (their count to written when given); false for a text with
// nothing left after filtering.
bool base64Decode(const std::string& text, u8* output, u32 capacity, u32* written = nullptr);
} // namespace vesk::tyr3::net
