// Fuzz target of the texture cache file reader: the input is a cache file. An accepted header
// must write back to the same bytes; the level data is then read into levels of the sizes
// the header gives and written out again, which must give the input back.
#include "ENGINE/RendPCDX8/TextureCacheFile.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"
#include "io/MemoryStream.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::rend;

namespace
{
void quietCacheLog(i32, const std::string&, const std::string&, i32, const std::string&, const std::string&,
                   const std::string&)
{
}

// Levels held in plain memory with tight rows.
class MemoryLevels final : public TextureCacheLevels
{
public:
    explicit MemoryLevels(const TextureCacheHeader& header) : header(header)
    {
        for (u32 level = 0; level < header.levels; ++level)
            levels.emplace_back(textureCacheLevelRows(header, level).bytes());
    }
    bool lockCacheLevel(u32 level, LockInfo& info) override
    {
        if (level >= levels.size()) return false;
        const TextureCacheLevelRows rows = textureCacheLevelRows(header, level);
        info.bits = levels[level].empty() ? reinterpret_cast<void*>(&dummy) : levels[level].data();
        info.pitch = i32(rows.rowBytes);
        info.slicePitch = i32(rows.rowBytes * rows.rowsPerSlice);
        return true;
    }
    bool unlockCacheLevel(u32 level) override { return level < levels.size(); }

    TextureCacheHeader header;
    std::vector<std::vector<u8>> levels;
    u32 dummy = 0;
};

// Data larger than this is not read into memory by the target.
constexpr u32 MaxFuzzLevelBytes = 16u << 20;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (i32 level = 0; level < LogLevelCount; ++level)
        setLogSink(level, &quietCacheLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    io::MemoryStream* in = io::newMemoryStream();
    if (size) in->write(data, u32(size));
    in->seek(0, 0);
    TextureCacheHeader header;
    if (!readTextureCacheHeader(*in, header, "fuzz"))
    {
        in->release();
        return 0;
    }
    const u32 headerBytes = textureCacheHeaderBytes(header.kind);
    io::MemoryStream* out = io::newMemoryStream();
    if (!writeTextureCacheHeader(*out, header) || out->getSize() != headerBytes) std::abort();
    std::vector<u8> written(headerBytes);
    out->seek(0, 0);
    out->read(written.data(), headerBytes);
    if (std::memcmp(written.data(), data, headerBytes) != 0) std::abort();
    out->release();

    const u32 dataBytes = textureCacheDataBytes(header);
    if (dataBytes <= MaxFuzzLevelBytes && size >= headerBytes + u64(dataBytes))
    {
        MemoryLevels levels(header);
        for (u32 level = 0; level < header.levels; ++level)
        {
            std::vector<u8>& bytes = levels.levels[level];
            if (textureCacheLevelOffset(header, level) != in->getPosition()) std::abort();
            if (!bytes.empty() && in->read(bytes.data(), u32(bytes.size())) != bytes.size()) std::abort();
        }
        io::MemoryStream* again = io::newMemoryStream();
        if (!writeTextureCacheData(*again, header, levels)) std::abort();
        const u32 total = headerBytes + dataBytes;
        if (again->getSize() != total) std::abort();
        std::vector<u8> copy(total);
        again->seek(0, 0);
        again->read(copy.data(), total);
        if (std::memcmp(copy.data(), data, total) != 0) std::abort();
        again->release();
    }
    in->release();
    return 0;
}
