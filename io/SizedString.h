// Sized strings: a u32 length followed by that many characters, as the flat archive's
// directory and the renderer's files store names. The reader refuses lengths that are
// negative as signed values, of a million or more, or longer than the stream still holds.
//
//   std::string name;
//   if (!streamReadSizedString(stream, name)) ... damaged ...
#pragma once

#include "io/Stream.h"

#include <string>

namespace vesk::tyr3::io
{
// Largest length (exclusive) streamReadSizedString accepts.
constexpr u32 SizedStringLimit = 1000000;

// True when the length and all its characters came; a length of 0 clears the text.
bool streamReadSizedString(BasicStream* stream, std::string& text);
} // namespace vesk::tyr3::io
