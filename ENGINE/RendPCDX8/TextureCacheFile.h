// Texture cache files: a named texture's levels in device format, kept in the cache
// manager's file "Cache/<name>.cache" so that an evicted texture comes back without
// decoding its image file, and the texture manager can make a texture straight from it.
//
// The file is little-endian 32-bit header words, then the level data, level 0 first, each
// level row after row with no padding:
//
//   2D:     kind 500005, width, height, level count, format, flags        (24 bytes)
//   volume: kind 500006, width, height, depth, level count, format, flags (28 bytes)
//
// The format is the engine code of the device format. The header is outside input: the
// reader accepts only what the writer writes (power-of-two sizes of the texture list's
// tables, a level count the size allows, a format with a size and the texture manager's
// flags 0x01 and 0x20), so the same test decides which textures are cached at all.
//
//   TextureCacheHeader h;
//   if (readTextureCacheHeader(*stream, h, name) && h.kind == IID_ITexture2D) ...
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"

#include <string>

namespace vesk::tyr3::io
{
class BasicStream;
}

namespace vesk::tyr3::rend
{
struct TextureCacheHeader
{
    u32 kind = 0; // IID_ITexture2D or IID_IVolumeTexture
    u32 width = 0;
    u32 height = 0;
    u32 depth = 1; // volumes only
    u32 levels = 0;
    u32 format = 0; // engine code of the device format
    u32 flags = 0;

    bool operator==(const TextureCacheHeader&) const = default;
};

// The largest sizes a cache file may name (the texture list's size tables).
constexpr u32 TextureCacheMax2DSize = 4096;
constexpr u32 TextureCacheMaxVolumeSize = 512;

// Whether a texture with this header is written to a cache file, and a file with it read.
bool isCacheableTextureHeader(const TextureCacheHeader& header);
// Bytes of the header (24 or 28; 0 for another kind).
u32 textureCacheHeaderBytes(u32 kind);
bool writeTextureCacheHeader(io::BasicStream& stream, const TextureCacheHeader& header);
// Reads a whole header; false (logged with the name) for a short file, another kind or a
// header the writer never produces.
bool readTextureCacheHeader(io::BasicStream& stream, TextureCacheHeader& header, const std::string& name);

// The rows of one level as the file holds them: rows of rowBytes bytes, rowsPerSlice rows
// per slice and `slices` slices (1 for 2D). A compressed volume level holds nothing.
struct TextureCacheLevelRows
{
    u32 rowBytes = 0;
    u32 rowsPerSlice = 0;
    u32 slices = 0;
    u32 bytes() const { return rowBytes * rowsPerSlice * slices; }
};
TextureCacheLevelRows textureCacheLevelRows(const TextureCacheHeader& header, u32 level);
// The file offset of level `level`'s data.
u32 textureCacheLevelOffset(const TextureCacheHeader& header, u32 level);
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::io
{
class AsyncJob;
}

namespace vesk::tyr3::rend
{
struct LockInfo;

// A texture's levels as the cache code reaches them: a raw device lock of a whole level.
class TextureCacheLevels
{
public:
    virtual ~TextureCacheLevels() = default;
    virtual bool lockCacheLevel(u32 level, LockInfo& info) = 0;
    virtual bool unlockCacheLevel(u32 level) = 0;
};

// Bytes of all levels' data.
u32 textureCacheDataBytes(const TextureCacheHeader& header);
// Writes the header and every level, locking each in turn; false on a failed lock or write.
bool writeTextureCacheData(io::BasicStream& stream, const TextureCacheHeader& header,
                           TextureCacheLevels& levels);
// Locks every level and queues the transfer of its bytes between the file and the locked
// memory (reading: file to memory). The levels stay locked on success; on failure the levels
// locked so far are unlocked again.
bool queueTextureCacheTransfer(io::AsyncJob& job, const TextureCacheHeader& header,
                               TextureCacheLevels& levels, bool reading);
// Unlocks every level after a transfer; false when one does not unlock.
bool unlockTextureCacheLevels(const TextureCacheHeader& header, TextureCacheLevels& levels);
// Whether a finished job moved all the level bytes.
bool isTextureCacheTransferComplete(io::AsyncJob& job, const TextureCacheHeader& header);
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::rend
{
// The cache side that 2D and volume textures share: whether the texture is cached, the
// header last read from its file, and the write, restore and existence steps over the cache
// manager and the asynchronous streamer. Main thread only.
class TextureCache
{
public:
    // At creation: cached when named and both managers exist; a file whose header differs
    // from the texture's (or is damaged) is removed.
    void checkAtCreation(const TextureCacheHeader& own, const std::string& name);
    bool isCacheable() const { return cacheable; }
    bool isRestoring() const { return restoring; }
    const TextureCacheHeader& getReadHeader() const { return readHeader; }

    // Writes the file anew; false when the texture is not cached or a step fails.
    bool write(const TextureCacheHeader& own, const std::string& name, TextureCacheLevels& levels);
    // Opens the file, checks its header against the texture's and queues the reads into the
    // locked levels; the started job, or null (the texture stays as it was).
    io::AsyncJob* beginRestore(const TextureCacheHeader& own, const std::string& name,
                               TextureCacheLevels& levels);
    // When the job is done: unlocks the levels, true. False while it runs.
    bool pollRestore(io::AsyncJob* job, const TextureCacheHeader& own, const std::string& name,
                     TextureCacheLevels& levels);
    // Waits for the job, unlocks the levels; false when the file gave less than the levels
    // hold (the file is then removed).
    bool finishRestore(io::AsyncJob* job, const TextureCacheHeader& own, const std::string& name,
                       TextureCacheLevels& levels);
    static bool exists(const std::string& name);

private:
    bool endRestore(io::AsyncJob* job, const TextureCacheHeader& own, const std::string& name,
                    TextureCacheLevels& levels);

    bool cacheable = false;
    bool restoring = false;
    TextureCacheHeader readHeader;
};
} // namespace vesk::tyr3::rend
