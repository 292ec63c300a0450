// Little-endian values in byte buffers, for code that reads and writes file formats field
// by field.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3
{
inline u16 readLE16(const u8* p)
{
    return u16(p[0] | (p[1] << 8));
}
inline u32 readLE32(const u8* p)
{
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}
inline void writeLE16(u8* p, u32 value)
{
    p[0] = u8(value);
    p[1] = u8(value >> 8);
}
inline void writeLE32(u8* p, u32 value)
{
    p[0] = u8(value);
    p[1] = u8(value >> 8);
    p[2] = u8(value >> 16);
    p[3] = u8(value >> 24);
}
} // namespace vesk::tyr3
