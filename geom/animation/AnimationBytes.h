// Bounded little-endian reading of the animation files (clips and skeletons) from a
// buffer: every read checks the bytes left, and the first failure sticks (later reads
// answer zeros), so a damaged file is refused without reading past its end.
//
//   AnimationBytes in(data, size);
//   u32 version = in.u32v();
//   if (!in.ok()) return false;
#pragma once

#include "foundation/ByteOrder.h"
#include "foundation/Types.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace vesk::tyr3::geom
{
class AnimationBytes
{
public:
    AnimationBytes(const u8* data, std::size_t size) : data(data), size(size) {}

    u32 u32v()
    {
        const u8* p = take(4);
        return p ? readLE32(p) : 0;
    }
    u16 u16v()
    {
        const u8* p = take(2);
        return p ? readLE16(p) : 0;
    }
    u8 u8v()
    {
        const u8* p = take(1);
        return p ? *p : 0;
    }
    float f32()
    {
        const u32 bits = u32v();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // count bytes as a view into the buffer (empty on failure).
    std::string_view bytes(std::size_t count)
    {
        const u8* p = take(count);
        return p ? std::string_view(reinterpret_cast<const char*>(p), count) : std::string_view();
    }
    std::size_t left() const { return good ? size - offset : 0; }
    bool ok() const { return good; }

private:
    const u8* take(std::size_t count)
    {
        if (!good || count > size - offset)
        {
            good = false;
            return nullptr;
        }
        const u8* p = data + offset;
        offset += count;
        return p;
    }

    const u8* data;
    std::size_t size;
    std::size_t offset = 0;
    bool good = true;
};
} // namespace vesk::tyr3::geom
