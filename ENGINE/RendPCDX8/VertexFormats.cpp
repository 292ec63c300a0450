// Engine vertex formats: vertex sizes and the Direct3D vertex format codes.
#include "ENGINE/RendPCDX8/Blocks.h"

namespace vesk::tyr3::rend
{
namespace
{
bool has(u32 format, u32 bit)
{
    return (format >> bit) & 1u;
}

// The bits of texture sets 0-3 for 1, 2, 3 and 4 coordinates.
const u32 textureSetBits[4][4] = {{9, 10, 11, 25}, {12, 13, 14, 26}, {15, 16, 17, 27}, {18, 19, 20, 28}};
} // namespace

// Adds up the bytes of one vertex from the format bits; bits 1 and 3 are not counted. Bits 0, 6
// and 12 give 12 + 4 + 4 = 20.
u32 vertexSizeOfFormat(u32 format)
{
    u32 size = 0;
    if (has(format, 0)) size += 12;
    if (has(format, 2)) size += 16;
    if (has(format, 4)) size += 12;
    if (has(format, 6)) size += 4;
    if (has(format, 8)) size += 4;
    for (u32 i = 0; i < 4; ++i)
        if (has(format, 21 + i)) size += 4 * (i + 1);
    if (has(format, 29)) size += 16;
    for (const auto& set : textureSetBits)
        for (u32 i = 0; i < 4; ++i)
            if (has(format, set[i]))
            {
                size += 4 * (i + 1);
                // A set has one coordinate count, so the lowest one found wins.
                break;
            }
    return size;
}

FVFInfo vertexFormatToFVF(u32 format)
{
    FVFInfo info;
    if (has(format, 0))
    {
        info.fvf = 0x002;
        info.stride = 12;
    }
    if (has(format, 2))
    {
        info.fvf |= 0x004;
        info.stride += 16;
    }
    // Blend weights (and the extra float of bit 29) make the position an XYZBn position.
    u32 betas = 0;
    for (u32 i = 0; i < 4; ++i)
        if (has(format, 21 + i)) betas += i + 1;
    if (has(format, 29)) betas += 1;
    if (betas > 0)
    {
        // Five is the most a Direct3D position code can carry. Bits 0 and 23 give 3 betas:
        // position code 0x002 becomes 0x00A and the stride 12 + 12 = 24.
        if (betas > 5) betas = 5;
        info.fvf = (info.fvf & ~0x00Eu) | (0x004u + 2 * betas);
        info.stride += 4 * betas;
    }
    if (has(format, 4))
    {
        info.fvf |= 0x010;
        info.stride += 12;
    }
    if (has(format, 6))
    {
        info.fvf |= 0x040;
        info.stride += 4;
    }
    if (has(format, 8))
    {
        info.fvf |= 0x080;
        info.stride += 4;
    }
    // Each set has a two-bit size code from bit 16 on. Two coordinates are coded as 0, so such a
    // set shows only in the set count: bits 0, 4 and 10 give 0x112 with a stride of 32.
    static const u32 sizeCodes[4] = {3, 0, 1, 2}; // 1, 2, 3, 4 coordinates
    u32 sets = 0;
    for (u32 s = 0; s < 4; ++s)
        for (u32 i = 0; i < 4; ++i)
            if (has(format, textureSetBits[s][i]))
            {
                info.fvf |= sizeCodes[i] << (16 + 2 * s);
                info.stride += 4 * (i + 1);
                ++sets;
                break;
            }
    info.fvf |= sets << 8;
    return info;
}

// With bit 1 or bit 3 set, a block's lock hands out a staging buffer that is converted at unlock.
bool isDirectVertexFormat(u32 format)
{
    return (format & 0xAu) == 0;
}
} // namespace vesk::tyr3::rend
