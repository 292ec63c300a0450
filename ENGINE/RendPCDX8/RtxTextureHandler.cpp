/*
 * Loads, saves and describes volume and cube textures stored as raw level data behind a short
 * header. Loading and describing both start in readHeader, whose checks bound the sizes and level
 * count used by the later arithmetic; load then locks each level of the target and lets
 * readRtxLevel copy the rows in. Saving writes the same words from the texture's own values and
 * hands each locked level to writeRtxLevel. The stream only moves forwards, so a level has to use
 * up its whole chunk before the next one starts.
 */
#include "ENGINE/RendPCDX8/RtxTextureHandler.h"

#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "foundation/ByteOrder.h"
#include "io/Stream.h"

#include <algorithm>
#include <vector>

namespace vesk::tyr3::rend
{
namespace
{
constexpr const char* rtxWhat = "RTX file refused";

bool rtxPowerOfTwo(u32 size, u32 largest)
{
    // A power of two has a single bit set, so size & (size - 1) gives zero: 8 & 7 is 0, while 6 &
    // 5 is 4. Zero would pass that test too, hence the lower bound.
    return size >= 1 && size <= largest && (size & (size - 1)) == 0;
}

// Counts the halvings down to 1 with the full size as the first level: 512 gives 10 levels, 4096
// gives 13.
u32 rtxFullChain(u32 largest)
{
    u32 levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

// Reads one level into locked memory and skips the rest of its chunk.
bool readRtxLevel(io::Stream& stream, const RtxHeader& h, u32 level, const LockInfo& info)
{
    // Each side halves per level but stops at 1: an 8 x 2 texture has a 2 x 1 level 2.
    const u32 w = std::max(1u, h.width >> level), hh = std::max(1u, h.height >> level);
    const u32 slices = std::max(1u, h.depth >> level);
    const u32 rowBytes = textureRowBytes(h.format, w), rows = textureRowCount(h.format, hh);
    const u64 chunk = RtxTextureHandler::chunkBytes(h, level),
              bytes = RtxTextureHandler::levelBytes(h, level);
    // The sizes are unsigned, so this must come before chunk - bytes is formed below.
    if (chunk < bytes) return texturefile::refuse(rtxWhat, "a level chunk is shorter than its level");
    // Tested before any row is copied, so a truncated file fails without touching this level.
    if (chunk > stream.bytesLeft()) return texturefile::refuse(rtxWhat, "level data is short");
    // The slice pitch counts only when there is a second slice; with one slice, s stays 0 and the
    // value drops out of the address.
    if (u32(info.pitch) < rowBytes || (slices > 1 && u64(u32(info.slicePitch)) < u64(info.pitch) * rows))
        return texturefile::refuse(rtxWhat, "the lock is smaller than the file's level");
    // Rows are packed in the file but start one pitch apart in memory, so they are read singly.
    // With 64-byte rows and a pitch of 256, row 2 is byte 128 of the level and goes to offset 512.
    for (u32 s = 0; s < slices; ++s)
        for (u32 r = 0; r < rows; ++r)
            if (!texturefile::readExact(stream,
                                        static_cast<u8*>(info.bits) + size_t(s) * u32(info.slicePitch) +
                                            size_t(r) * u32(info.pitch),
                                        rowBytes))
                return texturefile::refuse(rtxWhat, "level data is short");
    // Moves to the start of the next chunk. For a 256 x 256 face at 32 bits per pixel, level 1 has
    // a chunk of 131072 bytes but only 65536 bytes of data, so 65536 are skipped.
    if (chunk > bytes && !stream.skip(u32(chunk - bytes)))
        return texturefile::refuse(rtxWhat, "level data is short");
    return true;
}

// Writes one locked level and fills the rest of its chunk with zeros.
bool writeRtxLevel(io::Stream& stream, const RtxHeader& h, u32 level, const LockInfo& info)
{
    const u32 w = std::max(1u, h.width >> level), hh = std::max(1u, h.height >> level);
    const u32 slices = std::max(1u, h.depth >> level);
    const u32 rowBytes = textureRowBytes(h.format, w), rows = textureRowCount(h.format, hh);
    const u64 chunk = RtxTextureHandler::chunkBytes(h, level),
              bytes = RtxTextureHandler::levelBytes(h, level);
    // The caller unlocks the level whatever the result, so returning early leaves no lock behind.
    if (chunk < bytes) return false;
    // The first short write ends both loops, so no later row lands at the wrong place in the file.
    bool written = true;
    for (u32 s = 0; written && s < slices; ++s)
        for (u32 r = 0; written && r < rows; ++r)
            written = stream.write(static_cast<const u8*>(info.bits) + size_t(s) * u32(info.slicePitch) +
                                       size_t(r) * u32(info.pitch),
                                   rowBytes) == rowBytes;
    std::vector<u8> filler(size_t(chunk - bytes), 0);
    return written && (filler.empty() || stream.write(filler.data(), u32(filler.size())) == filler.size());
}
} // namespace

const std::string& RtxTextureHandler::getExtension()
{
    // Static because the caller receives a reference that has to outlive the call.
    static const std::string extension = "RTX";
    return extension;
}

u64 RtxTextureHandler::chunkBytes(const RtxHeader& h, u32 level)
{
    // The product is formed in 64 bits: a 512 x 512 x 512 volume at 32 bits per pixel has 2^32
    // bits, which would wrap to 0 in a u32.
    const u64 whole = u64(textureFormatBitsPerPixel(h.format)) * h.width * h.height * h.depth / 8;
    // Shifting a u64 by 64 or more is undefined, so such levels are answered with 0.
    return level >= 64 ? 0 : whole >> level;
}

u64 RtxTextureHandler::levelBytes(const RtxHeader& h, u32 level)
{
    // These are 32-bit shifts, so the level must be below 32; a header accepted by readHeader has
    // at most 13 levels.
    const u32 w = std::max(1u, h.width >> level), hh = std::max(1u, h.height >> level);
    return u64(textureRowBytes(h.format, w)) * textureRowCount(h.format, hh) * std::max(1u, h.depth >> level);
}

bool RtxTextureHandler::readHeader(io::Stream& stream, RtxHeader& h)
{
    // Room for the longest header: 8 bytes of kind and format, then a volume's four words.
    u8 b[24];
    if (!texturefile::readExact(stream, b, 8)) return texturefile::refuse(rtxWhat, "header is short");
    h.kind = readLE32(b);
    h.format = readLE32(b + 4);
    // The kind decides how many words follow, so it is checked before the rest is read.
    const bool volume = h.kind == IID_IVolumeTexture;
    if (!volume && h.kind != IID_ICubeTexture)
        return texturefile::refuse(rtxWhat, "kind is neither volume nor cube");
    const u32 words = volume ? 4 : 2;
    if (!texturefile::readExact(stream, b + 8, words * 4))
        return texturefile::refuse(rtxWhat, "header is short");
    h.width = readLE32(b + 8);
    // A cube stores one size; repeating it as the height, with depth 1, lets the chunk and level
    // formulas serve both kinds.
    h.height = volume ? readLE32(b + 12) : h.width;
    h.depth = volume ? readLE32(b + 16) : 1;
    // The level count is the last word, at offset 20 for a volume and 12 for a cube.
    h.levels = readLE32(b + 8 + (words - 1) * 4);
    if (h.format == 0 || h.format == 11 || h.format > TF_S3TC5)
        return texturefile::refuse(rtxWhat,
                                   "format " + std::to_string(h.format) + " is not a texture format");
    const u32 largest = volume ? 512 : 4096;
    if (!rtxPowerOfTwo(h.width, largest) || !rtxPowerOfTwo(h.height, largest) ||
        !rtxPowerOfTwo(h.depth, largest))
        return texturefile::refuse(rtxWhat, "size is out of range");
    // The longest side sets the limit: a 64 x 16 x 4 volume may have up to 7 levels.
    if (h.levels == 0 || h.levels > rtxFullChain(std::max({h.width, h.height, h.depth})))
        return texturefile::refuse(rtxWhat, "level count is out of range");
    return true;
}

// Reads no level data; a refused header gives null.
TextureDescription* RtxTextureHandler::describe(io::Stream& stream)
{
    RtxHeader h;
    if (!readHeader(stream, h)) return nullptr;
    if (h.kind == IID_IVolumeTexture)
        return makeTextureDescriptionVolume(h.format, h.levels, h.width, h.height, h.depth);
    return makeTextureDescriptionCube(h.format, h.levels, h.width);
}

bool RtxTextureHandler::load(io::Stream& stream, IBase* object)
{
    RtxHeader h;
    if (!readHeader(stream, h)) return false;
    // The target's interface picks the branch, and the file's kind must then agree with it.
    if (IVolumeTexture* volume = queryInterfaceAs<IVolumeTexture>(object))
    {
        if (h.kind != IID_IVolumeTexture) return texturefile::refuse(rtxWhat, "the file is not a volume");
        // Rows are copied without scaling, so the sizes must match exactly.
        if (h.width != volume->getWidth() || h.height != volume->getHeight() || h.depth != volume->getDepth())
            return texturefile::refuse(rtxWhat, "its size differs from the texture's");
        for (u32 level = 0; level < h.levels; ++level)
        {
            LockInfo info;
            // The lock asks for the file's format because readRtxLevel derives its row sizes from
            // it. A file with more levels than the texture fails here, after the earlier levels
            // were filled.
            if (level >= volume->getLevelCount() || !volume->lock(nullptr, h.format, level, &info, 0))
                return texturefile::refuse(rtxWhat, "lock failed");
            const bool read = readRtxLevel(stream, h, level, info);
            // Unlocked before the result is tested, so a failed read does not leave the level
            // locked.
            const bool unlocked = volume->unlock(level);
            if (!read || !unlocked) return false;
        }
        return true;
    }
    ICubeTexture* cube = queryInterfaceAs<ICubeTexture>(object);
    if (!cube) return texturefile::refuse(rtxWhat, "the texture is neither a volume nor a cube");
    if (h.kind != IID_ICubeTexture) return texturefile::refuse(rtxWhat, "the file is not a cube");
    if (h.width != cube->getSize())
        return texturefile::refuse(rtxWhat, "its size differs from the texture's");
    // The file holds all levels of one face before the next face, so the faces must be the outer
    // loop.
    for (u32 index = 0; index < 6; ++index)
    {
        ITexture2D* face = cube->getFace(index);
        if (!face) return texturefile::refuse(rtxWhat, "the cube has no face");
        for (u32 level = 0; level < h.levels; ++level)
        {
            LockInfo info;
            if (level >= face->getLevelCount() || !face->lock(nullptr, h.format, level, &info, 0))
                return texturefile::refuse(rtxWhat, "lock failed");
            const bool read = readRtxLevel(stream, h, level, info);
            const bool unlocked = face->unlock(level);
            if (!read || !unlocked) return false;
        }
        // A file with level 0 alone has the face's other levels generated from it. With two or
        // more levels in the file, further levels of the face are left as they were.
        if (h.levels == 1 && face->getLevelCount() > 1) texturefile::generateMipmaps(face);
    }
    return true;
}

bool RtxTextureHandler::save(io::Stream& stream, IBase* object)
{
    ITexture* texture = queryInterfaceAs<ITexture>(object);
    if (!texture) return false;
    RtxHeader h;
    h.kind = texture->getKind();
    h.format = texture->getFormat();
    h.levels = texture->getLevelCount();
    // The buffer is reused from its start after the first write, so the size words sit 8 bytes
    // lower here than in readHeader.
    u8 b[24];
    writeLE32(b, h.kind);
    writeLE32(b + 4, h.format);
    if (stream.write(b, 8) != 8) return false;
    if (IVolumeTexture* volume = queryInterfaceAs<IVolumeTexture>(object))
    {
        h.width = volume->getWidth();
        h.height = volume->getHeight();
        h.depth = volume->getDepth();
        writeLE32(b, h.width);
        writeLE32(b + 4, h.height);
        writeLE32(b + 8, h.depth);
        writeLE32(b + 12, h.levels);
        if (stream.write(b, 16) != 16) return false;
        for (u32 level = 0; level < h.levels; ++level)
        {
            LockInfo info;
            if (!volume->lock(nullptr, h.format, level, &info, 0)) return false;
            const bool written = writeRtxLevel(stream, h, level, info);
            // The unlock stands first in the condition so that it also runs when writing failed.
            if (!volume->unlock(level) || !written) return false;
        }
        return true;
    }
    ICubeTexture* cube = queryInterfaceAs<ICubeTexture>(object);
    if (!cube) return false; // a 2D texture cannot be written as RTX
    // The chunk and level formulas multiply all three sizes, so height and depth are filled in
    // although a cube's file does not store them.
    h.width = h.height = cube->getSize();
    h.depth = 1;
    writeLE32(b, h.width);
    writeLE32(b + 4, h.levels);
    if (stream.write(b, 8) != 8) return false;
    for (u32 index = 0; index < 6; ++index)
    {
        ITexture2D* face = cube->getFace(index);
        if (!face) return false;
        for (u32 level = 0; level < h.levels; ++level)
        {
            LockInfo info;
            if (!face->lock(nullptr, h.format, level, &info, TextureLockReadOnly)) return false;
            const bool written = writeRtxLevel(stream, h, level, info);
            if (!face->unlock(level) || !written) return false;
        }
    }
    return true;
}
} // namespace vesk::tyr3::rend
