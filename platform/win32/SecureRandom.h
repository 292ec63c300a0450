// Random bytes from the operating system, for keys, nonces, challenges and padding: never
// the program's seeded generator.
//
//   u8 key[52];
//   if (!fillSecureRandom(key, sizeof key)) return false;
#pragma once

#include <cstddef>

namespace platform::win32
{
// Fills the whole buffer; false (buffer contents unspecified) when the system cannot.
bool fillSecureRandom(void* buffer, std::size_t length);
} // namespace platform::win32
