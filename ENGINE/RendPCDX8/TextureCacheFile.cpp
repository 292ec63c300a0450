// Texture cache file headers and level layout.
#include "ENGINE/RendPCDX8/TextureCacheFile.h"

#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"
#include "io/AsyncMultiStreamer.h"
#include "io/Stream.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace
{
bool isCachePowerOfTwo(u32 size, u32 largest)
{
    // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 is 64. Zero
    // would pass that test as well, hence the lower bound.
    return size >= 1 && size <= largest && (size & (size - 1)) == 0;
}

// Levels down to 1 x 1 (x 1) for the largest side.
u32 fullChainLength(u32 largestSide)
{
    // Starts at 1 because even a side of 1 has one level; 256 gives 9 levels (256, 128, ... 2, 1).
    u32 levels = 1;
    while (largestSide > 1)
    {
        largestSide >>= 1;
        ++levels;
    }
    return levels;
}

bool hasDeviceSize(u32 format)
{
    // Relies on the order of the format codes: everything between the two ends is accepted except
    // code 11.
    return format >= TF_RGB_888 && format <= TF_S3TC5 && format != 11;
}
} // namespace

// The gate for the writer, the reader and the level layout. Its size limits also keep the u32 byte
// sums from wrapping: at 4 bytes a pixel the largest volume level, 512 x 512 x 512, takes 512 MiB,
// and its whole chain stays well below 4 GiB.
bool isCacheableTextureHeader(const TextureCacheHeader& h)
{
    if ((h.flags & ~u32(0x01 | 0x20)) != 0 || !hasDeviceSize(h.format)) return false;
    u32 largest = std::max(h.width, h.height);
    if (h.kind == IID_ITexture2D)
    {
        // A 2D file does not store the depth. It must be 1, the default a read header keeps, or a
        // header would not compare equal after a round trip.
        if (h.depth != 1 || !isCachePowerOfTwo(h.width, TextureCacheMax2DSize) ||
            !isCachePowerOfTwo(h.height, TextureCacheMax2DSize))
            return false;
    }
    else if (h.kind == IID_IVolumeTexture)
    {
        if (!isCachePowerOfTwo(h.width, TextureCacheMaxVolumeSize) ||
            !isCachePowerOfTwo(h.height, TextureCacheMaxVolumeSize) ||
            !isCachePowerOfTwo(h.depth, TextureCacheMaxVolumeSize))
            return false;
        // Depth counts towards the chain too: 4 x 4 x 16 may have 5 levels, although 4 x 4 alone
        // allows 3.
        largest = std::max(largest, h.depth);
    }
    else
        return false;
    return h.levels >= 1 && h.levels <= fullChainLength(largest);
}

u32 textureCacheHeaderBytes(u32 kind)
{
    if (kind == IID_ITexture2D) return 24;
    if (kind == IID_IVolumeTexture) return 28;
    return 0;
}

bool writeTextureCacheHeader(io::BasicStream& stream, const TextureCacheHeader& h)
{
    const bool volume = h.kind == IID_IVolumeTexture;
    // Volumes have one more word, the depth, which moves the later fields up by one. For 2D the
    // last entry only fills the array and is not written.
    u32 words[7] = {h.kind,
                    h.width,
                    h.height,
                    volume ? h.depth : h.levels,
                    volume ? h.levels : h.format,
                    volume ? h.format : h.flags,
                    h.flags};
    const u32 count = volume ? 7 : 6;
    for (u32 i = 0; i < count; ++i)
        if (io::streamWriteU32(&stream, words[i]) != 4) return false;
    return true;
}

bool readTextureCacheHeader(io::BasicStream& stream, TextureCacheHeader& h, const std::string& name)
{
    // Filled on the side so that the caller's header is unchanged on every failure.
    TextureCacheHeader read;
    if (!io::streamReadU32Exact(&stream, &read.kind))
    {
        KV_LOG_AT(LogWarning) << "Texture cache file of " << name << " is too short";
        return false;
    }
    const bool volume = read.kind == IID_IVolumeTexture;
    if (!volume && read.kind != IID_ITexture2D)
    {
        KV_LOG_AT(LogWarning) << "Texture cache file of " << name << " holds no texture";
        return false;
    }
    // These two orders must match the word order in writeTextureCacheHeader. The kind is already
    // read, so each list is one shorter than the header.
    u32* fields2D[] = {&read.width, &read.height, &read.levels, &read.format, &read.flags};
    u32* fieldsVolume[] = {&read.width, &read.height, &read.depth, &read.levels, &read.format, &read.flags};
    u32** fields = volume ? fieldsVolume : fields2D;
    const u32 count = volume ? 6 : 5;
    for (u32 i = 0; i < count; ++i)
        if (!io::streamReadU32Exact(&stream, fields[i]))
        {
            KV_LOG_AT(LogWarning) << "Texture cache file of " << name << " is too short";
            return false;
        }
    if (!isCacheableTextureHeader(read))
    {
        KV_LOG_AT(LogWarning) << "Texture cache file of " << name << " has a header no texture writes";
        return false;
    }
    h = read;
    return true;
}

// A header that fails the gate or a level out of range yields zero rows, so bytes() is 0 and
// callers see an empty level.
TextureCacheLevelRows textureCacheLevelRows(const TextureCacheHeader& h, u32 level)
{
    TextureCacheLevelRows rows;
    if (!isCacheableTextureHeader(h) || level >= h.levels) return rows;
    // Each side halves per level but stops at 1: level 5 of 256 x 16 is 8 x 1.
    const u32 width = std::max(1u, h.width >> level), height = std::max(1u, h.height >> level);
    if (h.kind == IID_IVolumeTexture)
    {
        if (isCompressedTextureFormat(h.format)) return rows;
        rows.rowBytes = width * textureFormatBitsPerPixel(h.format) / 8;
        rows.rowsPerSlice = height;
        rows.slices = std::max(1u, h.depth >> level);
        return rows;
    }
    rows.rowBytes = textureRowBytes(h.format, width);
    rows.rowsPerSlice = textureRowCount(h.format, height);
    rows.slices = 1;
    return rows;
}

// Sums the levels before this one. For a 256 x 256 texture with 4-byte pixels level 0 starts at 24
// and level 1 at 24 + 262144 = 262168. A level past the last gives the end of the data.
u32 textureCacheLevelOffset(const TextureCacheHeader& h, u32 level)
{
    u32 offset = textureCacheHeaderBytes(h.kind);
    for (u32 i = 0; i < level && i < h.levels; ++i)
        offset += textureCacheLevelRows(h, i).bytes();
    return offset;
}

u32 textureCacheDataBytes(const TextureCacheHeader& h)
{
    u32 total = 0;
    for (u32 level = 0; level < h.levels; ++level)
        total += textureCacheLevelRows(h, level).bytes();
    return total;
}

namespace
{
// Calls `row` for every row of a locked level: its memory and its file offset.
template <class RowFn>
bool forEachCacheRow(const TextureCacheLevelRows& rows, const LockInfo& info, u32 offset, RowFn row)
{
    auto* bits = static_cast<u8*>(info.bits);
    for (u32 slice = 0; slice < rows.slices; ++slice)
        for (u32 r = 0; r < rows.rowsPerSlice; ++r)
        {
            // Memory steps by the device's pitches, while the file offset steps by rowBytes alone;
            // this is where row padding is left out of the file.
            u8* memory = bits + size_t(slice) * size_t(info.slicePitch) + size_t(r) * size_t(info.pitch);
            if (!row(memory, offset)) return false;
            offset += rows.rowBytes;
        }
    return true;
}

// Locked memory must hold the rows the file has.
bool lockHoldsRows(const TextureCacheLevelRows& rows, const LockInfo& info)
{
    // The sign is tested before the cast, since a negative pitch would turn into a huge u32 and
    // pass. The slice pitch matters only with more than one slice, and the product is taken in 64
    // bits so it cannot wrap.
    if (!info.bits || info.pitch < 0 || u32(info.pitch) < rows.rowBytes) return false;
    return rows.slices <= 1 ||
           (info.slicePitch >= 0 && u64(u32(info.slicePitch)) >= u64(rows.rowsPerSlice) * u32(info.pitch));
}
} // namespace

bool writeTextureCacheData(io::BasicStream& stream, const TextureCacheHeader& h, TextureCacheLevels& levels)
{
    if (!isCacheableTextureHeader(h) || !writeTextureCacheHeader(stream, h)) return false;
    for (u32 level = 0; level < h.levels; ++level)
    {
        const TextureCacheLevelRows rows = textureCacheLevelRows(h, level);
        // An empty level has no bytes in the file and is not even locked.
        if (rows.bytes() == 0) continue;
        LockInfo info;
        if (!levels.lockCacheLevel(level, info)) return false;
        const bool written = lockHoldsRows(rows, info) &&
                             forEachCacheRow(rows, info, 0,
                                             [&](u8* memory, u32) {
                                                 return stream.write(memory, rows.rowBytes) == rows.rowBytes;
                                             });
        // Unlocked before the result is looked at, so a failed write leaves no level locked.
        levels.unlockCacheLevel(level);
        if (!written) return false;
    }
    return true;
}

bool queueTextureCacheTransfer(io::AsyncJob& job, const TextureCacheHeader& h, TextureCacheLevels& levels,
                               bool reading)
{
    if (!isCacheableTextureHeader(h)) return false;
    u32 offset = textureCacheHeaderBytes(h.kind);
    for (u32 level = 0; level < h.levels; ++level)
    {
        const TextureCacheLevelRows rows = textureCacheLevelRows(h, level);
        LockInfo info;
        // Empty levels are locked here as well, because unlockTextureCacheLevels later unlocks all
        // of them without asking which hold data.
        const bool lockedHere = levels.lockCacheLevel(level, info);
        bool queued = lockedHere;
        if (queued && rows.bytes() != 0)
        {
            queued = lockHoldsRows(rows, info);
            // Without padding the locked memory has the file's layout and one request covers the
            // level. With 256 rows of 1024 bytes, a pitch of 1024 needs a single request of 262144
            // bytes, a pitch of 1280 needs 256 requests.
            const bool tight =
                u32(info.pitch) == rows.rowBytes &&
                (rows.slices <= 1 || u32(info.slicePitch) == rows.rowBytes * rows.rowsPerSlice);
            // A negative return from the job means that the request was not taken.
            auto queue = [&](u8* memory, u32 at, u32 size)
            { return (reading ? job.addRead(memory, at, size) : job.addWrite(memory, at, size)) >= 0; };
            if (queued && tight)
                queued = queue(static_cast<u8*>(info.bits), offset, rows.bytes());
            else if (queued)
                queued = forEachCacheRow(
                    rows, info, offset, [&](u8* memory, u32 at) { return queue(memory, at, rows.rowBytes); });
        }
        if (!queued)
        {
            // Levels below this one are certainly locked, those above not yet; this one only if
            // its own lock succeeded.
            for (u32 locked = 0; locked < level; ++locked)
                levels.unlockCacheLevel(locked);
            if (lockedHere) levels.unlockCacheLevel(level);
            return false;
        }
        offset += rows.bytes();
    }
    return true;
}

bool unlockTextureCacheLevels(const TextureCacheHeader& h, TextureCacheLevels& levels)
{
    bool result = true;
    // The unlock stands before the && so that it still runs for the remaining levels after one has
    // failed.
    for (u32 level = 0; level < h.levels; ++level)
        result = levels.unlockCacheLevel(level) && result;
    return result;
}

bool isTextureCacheTransferComplete(io::AsyncJob& job, const TextureCacheHeader& h)
{
    u64 moved = 0;
    for (u32 i = 0; i < job.getRequestCount(); ++i)
    {
        if (!job.isRequestDone(i)) return false;
        moved += job.getResult(i);
    }
    // Requests can be done and yet short, as with a truncated file, so the byte sum decides and
    // not the done state alone.
    return moved == textureCacheDataBytes(h);
}
} // namespace vesk::tyr3::rend
