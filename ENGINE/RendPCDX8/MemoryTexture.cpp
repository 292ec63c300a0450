/*
 * Implements 2D and volume textures whose mip levels lie one after another in a single byte
 * vector. create checks the size, allocates the zeroed block and records the dimensions; lock
 * computes a level's address from those dimensions each time, so no table of offsets is kept.
 * Locking hands out pointers into the block itself, which stay valid until the next create or the
 * texture's destruction.
 */
#include "ENGINE/RendPCDX8/MemoryTexture.h"

#include "ENGINE/RendPCDX8/TextureFormats.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace
{
// Largest block a memory texture takes.
constexpr u64 memoryTextureLimit = u64(1) << 30;

// Counts the halvings down to 1, the starting level included: 64 gives 7 levels, 100 (100, 50, 25,
// 12, 6, 3, 1) also 7, and 0 or 1 gives 1.
u32 fullChain(u32 largest)
{
    u32 levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

u64 memoryLevelBytes(u32 format, u32 width, u32 height, u32 depth, u32 level)
{
    // Each side stops at 1, so an 8 by 2 texture has levels 8x2, 4x1, 2x1 and 1x1.
    u32 w = std::max(1u, width >> level), h = std::max(1u, height >> level), d = std::max(1u, depth >> level);
    return u64(textureRowBytes(format, w)) * textureRowCount(format, h) * d;
}

// Sums the levels before the given one; passing the level count therefore yields the size of the
// whole block. For 4x4 at 4 bytes a pixel, level 2 starts at 64 + 16 = 80 and three levels take
// 84.
u64 memoryLevelOffset(u32 format, u32 width, u32 height, u32 depth, u32 level)
{
    u64 offset = 0;
    for (u32 l = 0; l < level; ++l)
        offset += memoryLevelBytes(format, width, height, depth, l);
    return offset;
}

bool memoryTextureSizeUsable(u32 format, u32 width, u32 height, u32 depth, u32 levels, u64& total)
{
    // More than 32 levels would shift a 32-bit size by 32 or more, which C++ leaves undefined. A
    // format whose single pixel takes no bytes is refused as well.
    if (width == 0 || height == 0 || depth == 0 || textureRowBytes(format, 1) == 0 || levels > 32)
        return false;
    total = memoryLevelOffset(format, width, height, depth, levels);
    return total > 0 && total <= memoryTextureLimit;
}
} // namespace

// ---- 2D ----

IBase* MemoryTexture2D::queryInterface(u32 id)
{
    // IBase is inherited through both interfaces, so the cast has to name one of them. No
    // reference is added for the caller.
    if (id == IBase::IID || id == ITexture::IID || id == ITexture2D::IID)
        return static_cast<ITexture2D*>(this);
    if (id == IMemoryTexture2D::IID) return static_cast<IMemoryTexture2D*>(this);
    return nullptr;
}

u32 MemoryTexture2D::getBitsPerPixel()
{
    return textureFormatBitsPerPixel(format);
}

bool MemoryTexture2D::create(u32 newWidth, u32 newHeight, u32 levels, u32 newFormat)
{
    // Swapping with an empty vector really frees the old memory before the new is allocated. If
    // the size is then refused, the level count stays 0 and lock refuses every level.
    std::vector<u8>().swap(block);
    width = height = levelCount = 0;
    if (levels == 0) levels = fullChain(std::max(newWidth, newHeight));
    u64 total = 0;
    if (!memoryTextureSizeUsable(newFormat, newWidth, newHeight, 1, levels, total)) return false;
    block.assign(size_t(total), 0);
    width = newWidth;
    height = newHeight;
    levelCount = levels;
    format = newFormat;
    return true;
}

bool MemoryTexture2D::lock(const TextureRect* rect, u32 lockFormat, u32 level, LockInfo* info, u32)
{
    if (!info) return false;
    *info = {};
    // A foreign format would need a converted copy this texture cannot hand back.
    if (level >= levelCount || lockFormat != format) return false;
    u32 w = std::max(1u, width >> level), h = std::max(1u, height >> level);
    u8* bits = block.data() + memoryLevelOffset(format, width, height, 1, level);
    u32 pitch = textureRowBytes(format, w);
    if (rect)
    {
        // Right and bottom are exclusive. The sign tests come first so that the casts to u32
        // cannot turn a negative edge into a huge one.
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
            u32(rect->right) > w || u32(rect->bottom) > h || isCompressedTextureFormat(format))
            return false;
        // The pitch remains that of the full level: at 64 pixels of 4 bytes, left 2 and top 3 give
        // 3 * 256 + 8 = 776 bytes.
        bits += size_t(rect->top) * pitch + textureRowBytes(format, u32(rect->left));
    }
    info->bits = bits;
    info->pitch = i32(pitch);
    return true;
}

// ---- 3D ----

IBase* MemoryTexture3D::queryInterface(u32 id)
{
    if (id == IBase::IID || id == ITexture::IID || id == IVolumeTexture::IID)
        return static_cast<IVolumeTexture*>(this);
    if (id == IMemoryTexture3D::IID) return static_cast<IMemoryTexture3D*>(this);
    return nullptr;
}

u32 MemoryTexture3D::getBitsPerPixel()
{
    return textureFormatBitsPerPixel(format);
}

bool MemoryTexture3D::create(u32 newWidth, u32 newHeight, u32 newDepth, u32 levels, u32 newFormat)
{
    std::vector<u8>().swap(block);
    width = height = depth = levelCount = 0;
    // Depth counts towards the chain too: 4x4x16 gets 5 levels.
    if (levels == 0) levels = fullChain(std::max({newWidth, newHeight, newDepth}));
    u64 total = 0;
    if (!memoryTextureSizeUsable(newFormat, newWidth, newHeight, newDepth, levels, total)) return false;
    block.assign(size_t(total), 0);
    width = newWidth;
    height = newHeight;
    depth = newDepth;
    levelCount = levels;
    format = newFormat;
    return true;
}

bool MemoryTexture3D::lock(const TextureBox*, u32 lockFormat, u32 level, LockInfo* info, u32)
{
    if (!info) return false;
    *info = {};
    if (level >= levelCount || lockFormat != format) return false;
    u32 w = std::max(1u, width >> level), h = std::max(1u, height >> level);
    // Points at the start of the level whatever box is passed.
    info->bits = block.data() + memoryLevelOffset(format, width, height, depth, level);
    info->pitch = i32(textureRowBytes(format, w));
    // Slices follow each other without gaps: at 8x8 with 4 bytes a pixel the pitch is 32 and slice
    // z starts z * 256 bytes in.
    info->slicePitch = info->pitch * i32(textureRowCount(format, h));
    return true;
}
} // namespace vesk::tyr3::rend
