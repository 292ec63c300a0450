/*
 * Shrinks texture levels by box averaging on the CPU, one byte channel at a time. Both entry
 * points look up the pixel size of the texture's format, lock the levels involved, let
 * averageBlocks do the arithmetic and unlock again. generateMipmaps fills each further level of
 * one texture from its level 0, while scaleLevel goes from one level of a texture to an equal or
 * smaller level of another.
 */
#include "ENGINE/RendPCDX8/AverageMipmapFilter.h"

#include "ENGINE/RendPCDX8/TextureInterfaces.h"

#include <algorithm>
#include <vector>

namespace vesk::tyr3::rend
{
namespace
{
// Zero marks a format that cannot be averaged bytewise; the callers use it as their refusal test.
u32 filterBytesPerPixel(u32 format)
{
    switch (format)
    {
    case TF_RGB_888:
        return 3;
    case TF_ARGB_8888:
        return 4;
    case TF_A_8:
    case TF_L_8:
    case TF_P_8:
        return 1;
    default:
        return 0;
    }
}

// Averages blocks of 2^shift x 2^shift source pixels (clamped to the source size, clipped
// at its edges) into the destination, which is (width >> shift) x (height >> shift), at
// least 1 x 1.
void averageBlocks(const LockInfo& from, u32 width, u32 height, const LockInfo& to, u32 shift,
                   u32 bytesPerPixel)
{
    // Shifting a 32-bit one by 32 or more is undefined, so the factor stops at the top bit.
    const u32 factor = shift >= 31 ? 0x80000000u : 1u << shift;
    // Each side is limited on its own, so narrow textures still work: 8 x 2 with shift 2 uses
    // blocks of 4 x 2 and writes 2 x 1 pixels.
    const u32 blockWidth = std::min(factor, width), blockHeight = std::min(factor, height);
    const u32 outWidth = std::max(1u, width >> shift), outHeight = std::max(1u, height >> shift);
    const auto* src = static_cast<const u8*>(from.bits);
    auto* dst = static_cast<u8*>(to.bits);
    // 64-bit sums are needed for large blocks: 8192 x 8192 pixels of 255 exceed 32 bits.
    std::vector<u64> sums(bytesPerPixel);
    for (u32 y = 0; y < height; y += blockHeight)
        for (u32 x = 0; x < width; x += blockWidth)
        {
            const u32 ox = x >> shift, oy = y >> shift;
            // Leftover source pixels have no destination: at width 5 and shift 1 the output is 2
            // wide, and the block at x = 4 maps to column 2 and is dropped.
            if (ox >= outWidth || oy >= outHeight) continue;
            const u32 bw = std::min(blockWidth, width - x), bh = std::min(blockHeight, height - y);
            std::fill(sums.begin(), sums.end(), 0);
            for (u32 by = 0; by < bh; ++by)
            {
                const u8* row = src + size_t(y + by) * u32(from.pitch) + size_t(x) * bytesPerPixel;
                for (u32 bx = 0; bx < bw; ++bx)
                    for (u32 c = 0; c < bytesPerPixel; ++c)
                        sums[c] += row[bx * bytesPerPixel + c];
            }
            u8* out = dst + size_t(oy) * u32(to.pitch) + size_t(ox) * bytesPerPixel;
            for (u32 c = 0; c < bytesPerPixel; ++c)
                out[c] = u8(sums[c] / (u64(bw) * bh));
        }
}
} // namespace

IBase* AverageMipmapFilter::queryInterface(u32 id)
{
    if (id == IBase::IID || id == IScaleFilter::IID) return static_cast<IScaleFilter*>(this);
    if (id == IScaleFilterClass::IID) return static_cast<IScaleFilterClass*>(this);
    return nullptr;
}

bool AverageMipmapFilter::fillsFormat(u32 format)
{
    return filterBytesPerPixel(format) != 0;
}

bool AverageMipmapFilter::generateMipmaps(ITexture* texture)
{
    ITexture2D* t = queryInterfaceAs<ITexture2D>(texture);
    if (!t) return false;
    const u32 width = t->getWidth(), height = t->getHeight(), format = t->getFormat();
    const u32 bytesPerPixel = filterBytesPerPixel(format);
    if (bytesPerPixel == 0) return false;
    LockInfo top;
    if (!t->lock(nullptr, format, 0, &top, TextureLockReadOnly)) return false;
    bool ok = true;
    // Every level is averaged from level 0, which stays locked throughout, so rounding losses do
    // not add up from level to level.
    for (u32 level = 1; ok && level < t->getLevelCount(); ++level)
    {
        LockInfo out;
        if (!t->lock(nullptr, format, level, &out, 0))
        {
            ok = false;
            break;
        }
        averageBlocks(top, width, height, out, level, bytesPerPixel);
        ok = t->unlock(level);
    }
    // The unlock stands first so that level 0 is released even when a smaller level failed.
    return t->unlock(0) && ok;
}

bool AverageMipmapFilter::scaleLevel(ITexture* source, u32 sourceLevel, ITexture* destination,
                                     u32 destinationLevel)
{
    ITexture2D* from = queryInterfaceAs<ITexture2D>(source);
    ITexture2D* to = queryInterfaceAs<ITexture2D>(destination);
    // Enlarging is refused; equal levels give shift 0, which copies pixel by pixel.
    if (!from || !to || destinationLevel < sourceLevel) return false;
    const u32 format = from->getFormat();
    const u32 bytesPerPixel = filterBytesPerPixel(format);
    if (bytesPerPixel == 0) return false;
    const u32 width = std::max(1u, from->getWidth() >> sourceLevel);
    const u32 height = std::max(1u, from->getHeight() >> sourceLevel);
    const u32 shift = destinationLevel - sourceLevel;
    // The destination level must hold what the blocks write.
    if (std::max(1u, to->getWidth() >> destinationLevel) < std::max(1u, width >> shift) ||
        std::max(1u, to->getHeight() >> destinationLevel) < std::max(1u, height >> shift))
        return false;
    LockInfo in, out;
    if (!from->lock(nullptr, format, sourceLevel, &in, 0)) return false;
    if (!to->lock(nullptr, format, destinationLevel, &out, 0))
    {
        from->unlock(sourceLevel);
        return false;
    }
    averageBlocks(in, width, height, out, shift, bytesPerPixel);
    // Two separate statements, because a joined && would skip the second unlock when the first
    // fails.
    bool first = from->unlock(sourceLevel);
    bool second = to->unlock(destinationLevel);
    return first && second;
}
} // namespace vesk::tyr3::rend
