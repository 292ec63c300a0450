// Explicit little-endian reads and writes of file and network fields: every on-disk record
// is read and written field by field through these, never by copying a struct. The
// big-endian (network order) forms serve the wire fields that are sent that way.
//
//   const u32 size = readLE32(header + 16);
//   writeLE16(out + 12, width);
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3
{
inline u16 readLE16(const u8* p)
{
    return u16(u32(p[0]) | u32(p[1]) << 8);
}

inline u32 readLE32(const u8* p)
{
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

// The low `bytes` bytes (1 to 8) of a little-endian field.
inline u64 readLE(const u8* p, int bytes)
{
    u64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= u64(p[i]) << (8 * i);
    return v;
}

// Only the low 16 bits of value are written.
inline void writeLE16(u8* p, u32 value)
{
    p[0] = u8(value);
    p[1] = u8(value >> 8);
}

inline void writeLE32(u8* p, u32 value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = u8(value >> (8 * i));
}

// Writes the low `bytes` bytes (1 to 8) of value.
inline void writeLE(u8* p, u64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = u8(value >> (8 * i));
}
inline u16 readBE16(const u8* p)
{
    return u16(u32(p[0]) << 8 | u32(p[1]));
}

inline u32 readBE32(const u8* p)
{
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]);
}

// Only the low 16 bits of value are written.
inline void writeBE16(u8* p, u32 value)
{
    p[0] = u8(value >> 8);
    p[1] = u8(value);
}

inline void writeBE32(u8* p, u32 value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = u8(value >> (24 - 8 * i));
}
} // namespace vesk::tyr3
