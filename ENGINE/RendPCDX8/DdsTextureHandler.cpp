/*
 * Reads DDS files level by level straight into locked texture memory. describe and load both parse
 * the header with readHeader: describe uses it to choose the size and level count of the texture,
 * dropping top levels as the skip setting asks, and load fills a texture that already exists.
 * load2D does not receive the skip count but finds it again by comparing the file's size with the
 * texture's. Data is read strictly forwards, so the stream has to stand at the start of the file
 * for either call.
 */
#include "ENGINE/RendPCDX8/DdsTextureHandler.h"

#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "foundation/ByteOrder.h"
#include "io/Stream.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace
{
constexpr const char* ddsWhat = "DDS file refused";

// Packs the first character into the lowest byte, the order readLE32 gives for the same bytes in a
// file: "DXT1" becomes 0x31545844. The array of 5 admits just four characters and their
// terminator.
constexpr u32 fourCCOf(const char (&text)[5])
{
    return u32(u8(text[0])) | u32(u8(text[1])) << 8 | u32(u8(text[2])) << 16 | u32(u8(text[3])) << 24;
}

// Counts the levels down to 1 x 1 by halving the largest side: 256 x 64 has 9 levels, 256 down to
// 1. 2D files pass a depth of 1.
u32 ddsFullChain(u32 width, u32 height, u32 depth)
{
    u32 largest = std::max({width, height, depth}), levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

// Reads `rows` rows of `rowBytes` into locked memory of that pitch.
bool readDdsRows(io::Stream& stream, u8* bits, u32 pitch, u32 rowBytes, u32 rows)
{
    if (pitch < rowBytes) return texturefile::refuse(ddsWhat, "the lock is smaller than the file's level");
    // Checked for the whole block in 64 bits before the first row, so data known to be short
    // writes nothing into the texture.
    if (u64(rowBytes) * rows > stream.bytesLeft()) return texturefile::refuse(ddsWhat, "level data is short");
    for (u32 r = 0; r < rows; ++r)
        if (!texturefile::readExact(stream, bits + size_t(r) * pitch, rowBytes))
            return texturefile::refuse(ddsWhat, "level data is short");
    return true;
}
} // namespace

const std::string& DdsTextureHandler::getExtension()
{
    static const std::string extension = "DDS";
    return extension;
}

u32 DdsTextureHandler::ddsPixelFormatToTextureFormat(u32 fourCC, u32 bitCount, u32 greenMask)
{
    if (fourCC == fourCCOf("DXT1")) return TF_S3TC1;
    if (fourCC == fourCCOf("DXT2")) return TF_S3TC2;
    if (fourCC == fourCCOf("DXT3")) return TF_S3TC3;
    if (fourCC == fourCCOf("DXT4")) return TF_S3TC4;
    if (fourCC == fourCCOf("DXT5")) return TF_S3TC5;
    switch (bitCount)
    {
    case 32:
        return TF_ARGB_8888;
    case 24:
        return TF_RGB_888;
    // The green mask alone tells the 16-bit layouts apart: six bits (0x7E0) mean 565, five (0x3E0)
    // mean 1555 and four (0xF0) mean 4444. The other masks are not looked at.
    case 16:
        if (greenMask == 0x7E0) return TF_RGB_565;
        if (greenMask == 0x3E0) return TF_ARGB_1555;
        if (greenMask == 0xF0) return TF_ARGB_4444;
        return 0;
    default:
        return 0;
    }
}

bool DdsTextureHandler::readHeader(io::Stream& stream, DdsHeader& h)
{
    u8 b[128];
    if (!texturefile::readExact(stream, b, sizeof b)) return texturefile::refuse(ddsWhat, "header is short");
    // All offsets below count from the magic, not from the structure that follows it.
    if (readLE32(b) != fourCCOf("DDS ")) return texturefile::refuse(ddsWhat, "no DDS magic");
    h.flags = readLE32(b + 8);
    h.height = readLE32(b + 12);
    h.width = readLE32(b + 16);
    h.depth = readLE32(b + 24);
    h.levels = std::max(1u, readLE32(b + 28));
    h.fourCC = readLE32(b + 84);
    h.bitCount = readLE32(b + 88);
    h.greenMask = readLE32(b + 96);
    if (h.width == 0 || h.height == 0) return texturefile::refuse(ddsWhat, "width or height is 0");
    // Depth is limited only for volumes, as a 2D file's depth field is not used. With sides of at
    // most 65536 the full chain has at most 17 levels, which keeps every later shift by a level
    // below the width of a u32.
    if (h.width > 65536 || h.height > 65536 || (h.isVolume() && h.depth > 65536))
        return texturefile::refuse(ddsWhat, "size is out of range");
    h.format = ddsPixelFormatToTextureFormat(h.fourCC, h.bitCount, h.greenMask);
    if (h.format == 0) return texturefile::refuse(ddsWhat, "pixel format is not supported");
    // A count beyond the full chain names levels that cannot exist.
    h.levels = std::min(h.levels, ddsFullChain(h.width, h.height, h.isVolume() ? h.depth : 1));
    return true;
}

// The result is 64 bits wide because a 65536 x 65536 level of 4-byte pixels takes 2^34 bytes.
u64 DdsTextureHandler::levelBytes(const DdsHeader& h, u32 level)
{
    // A side that has shrunk to nothing counts as 1: level 7 of 256 x 64 is 2 x 1.
    const u32 w = std::max(1u, h.width >> level), hh = std::max(1u, h.height >> level);
    return u64(textureRowBytes(h.format, w)) * textureRowCount(h.format, hh);
}

TextureDescription* DdsTextureHandler::describe(io::Stream& stream)
{
    DdsHeader h;
    if (!readHeader(stream, h)) return nullptr;
    u32 skip = texturefile::skipMipmaps();
    if (isCompressedTextureFormat(h.format))
    {
        // Never below a 4-pixel side.
        u32 halvings = 0;
        for (u32 w = h.width, hh = h.height; w > 4 && hh > 4; w >>= 1, hh >>= 1)
            ++halvings;
        // A 256 x 16 file allows 2 halvings (128 x 8, 64 x 4), so a setting of 3 is cut to 2.
        skip = std::min(skip, halvings);
    }
    // Keeps at least one level. readHeader guarantees a count of 1 or more, so the subtraction
    // cannot wrap; a file with a single level is never reduced.
    skip = std::min(skip, h.levels - 1);
    // Small textures keep their full size whatever the setting; only the width is tested.
    if (h.width <= 64) skip = 0;
    const u32 levels = h.levels - skip;
    if (h.isVolume())
        return makeTextureDescriptionVolume(h.format, levels, std::max(1u, h.width >> skip),
                                            std::max(1u, h.height >> skip), std::max(1u, h.depth >> skip));
    return makeTextureDescription2D(h.format, levels, std::max(1u, h.width >> skip),
                                    std::max(1u, h.height >> skip));
}

bool DdsTextureHandler::load(io::Stream& stream, IBase* object)
{
    DdsHeader h;
    if (!readHeader(stream, h)) return false;
    // Refused only here: readHeader accepts these formats, so describe still returns a description
    // for such a file.
    if (h.format == TF_S3TC2 || h.format == TF_S3TC4)
        return texturefile::refuse(ddsWhat, "premultiplied-alpha blocks (DXT2, DXT4) are not supported");
    if (ITexture2D* texture = queryInterfaceAs<ITexture2D>(object)) return load2D(stream, h, texture);
    if (IVolumeTexture* volume = queryInterfaceAs<IVolumeTexture>(object))
        return loadVolume(stream, h, volume);
    return texturefile::refuse(ddsWhat, "the texture is neither 2D nor a volume");
}

bool DdsTextureHandler::load2D(io::Stream& stream, const DdsHeader& h, ITexture2D* texture)
{
    // The file level whose size is the texture's.
    u32 skip = 0;
    // Halves the file's size until it equals the texture's: 256 x 128 into 64 x 32 gives skip = 2.
    // Sides are not held at 1 here, so the search ends in a refusal at the latest when one reaches
    // 0, and a 256 x 1 file fits only a texture of its full size.
    for (u32 w = h.width, hh = h.height; w != texture->getWidth() || hh != texture->getHeight(); ++skip)
    {
        w >>= 1;
        hh >>= 1;
        if (w == 0 || hh == 0 || (w < texture->getWidth() && hh < texture->getHeight()))
            return texturefile::refuse(ddsWhat, "no level of the file fits the texture");
    }
    // The size may match a level the file does not hold: a 256 x 256 file with one level gives
    // skip = 1 for a 128 x 128 texture and is refused.
    if (skip >= h.levels) return texturefile::refuse(ddsWhat, "the file has no level of the texture's size");
    for (u32 level = 0; level < h.levels; ++level)
    {
        const u64 bytes = levelBytes(h, level);
        // Levels lie one after another with the largest first, so the unwanted ones must be passed
        // over to reach the data of the first level used.
        if (level < skip)
        {
            if (bytes > stream.bytesLeft() || !stream.skip(u32(bytes)))
                return texturefile::refuse(ddsWhat, "level data is short");
            continue;
        }
        const u32 destination = level - skip;
        // A texture asked for with a full chain knows its level count once level 0 is locked.
        if (destination != 0 && destination >= texture->getLevelCount()) break;
        LockInfo info;
        if (!texture->lock(nullptr, h.format, destination, &info, 0))
            return texturefile::refuse(ddsWhat, "lock failed");
        const u32 w = std::max(1u, h.width >> level), hh = std::max(1u, h.height >> level);
        const bool read = readDdsRows(stream, static_cast<u8*>(info.bits), u32(info.pitch),
                                      textureRowBytes(h.format, w), textureRowCount(h.format, hh));
        // Unlocked before the read result is looked at, so a short file does not leave the level
        // locked. readDdsRows has already logged its reason, hence the plain return below.
        const bool unlocked = texture->unlock(destination);
        if (!read) return false;
        if (!unlocked) return texturefile::refuse(ddsWhat, "unlock failed");
    }
    // A file that brings several levels keeps exactly those, even when its chain is not complete.
    if (h.levels == 1) texturefile::generateMipmaps(texture);
    return true;
}

bool DdsTextureHandler::loadVolume(io::Stream& stream, const DdsHeader& h, IVolumeTexture* texture)
{
    // Volume files load at their own size only, with uncompressed pixels.
    if (!h.isVolume() || h.width != texture->getWidth() || h.height != texture->getHeight() ||
        h.depth != texture->getDepth())
        return texturefile::refuse(ddsWhat, "the volume's size differs from the texture's");
    if (isCompressedTextureFormat(h.format))
        return texturefile::refuse(ddsWhat, "compressed volumes are not supported");
    // Levels the texture has no room for are left unread at the end of the file.
    const u32 levels = std::min(h.levels, texture->getLevelCount());
    for (u32 level = 0; level < levels; ++level)
    {
        LockInfo info;
        if (!texture->lock(nullptr, h.format, level, &info, 0))
            return texturefile::refuse(ddsWhat, "lock failed");
        const u32 w = std::max(1u, h.width >> level), hh = std::max(1u, h.height >> level);
        // Depth halves along with width and height: a volume 32 slices deep has 4 slices at level
        // 3.
        const u32 slices = std::max(1u, h.depth >> level);
        const u32 rowBytes = textureRowBytes(h.format, w), rows = textureRowCount(h.format, hh);
        // A slice pitch smaller than the slice's data would make slices overwrite each other; in
        // that case no slice is read, but the level is still unlocked below.
        bool read = u32(info.slicePitch) >= u64(rowBytes) * rows;
        for (u32 s = 0; read && s < slices; ++s)
            read = readDdsRows(stream, static_cast<u8*>(info.bits) + size_t(s) * u32(info.slicePitch),
                               u32(info.pitch), rowBytes, rows);
        const bool unlocked = texture->unlock(level);
        if (!read) return texturefile::refuse(ddsWhat, "volume level does not fit");
        if (!unlocked) return texturefile::refuse(ddsWhat, "unlock failed");
    }
    return true;
}
} // namespace vesk::tyr3::rend
