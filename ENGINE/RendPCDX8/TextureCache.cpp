// The cache side of 2D and volume textures over the cache manager and the streamer.
#include "ENGINE/RendPCDX8/TextureCacheFile.h"

#include "foundation/Log.h"
#include "io/AsyncMultiStreamer.h"

#include "io/CacheManager.h"
#include "io/ResourceManager.h"

namespace vesk::tyr3::rend
{
namespace
{
// Streamer updates a waiting restore runs before it gives up.
constexpr u32 MaxTextureRestoreUpdates = 1u << 20;
} // namespace

bool TextureCache::exists(const std::string& name)
{
    io::CacheManager* cache = io::cacheManager();
    return cache && !name.empty() && cache->cacheFileExists(name);
}

// The outcome is left in members: cacheable, and readHeader, which stays at its defaults when the
// name has no file.
void TextureCache::checkAtCreation(const TextureCacheHeader& own, const std::string& name)
{
    io::CacheManager* cache = io::cacheManager();
    cacheable = !name.empty() && io::resourceManager() && cache;
    restoring = false;
    readHeader = {};
    if (!exists(name)) return;
    bool matches = false;
    if (io::AsyncStream* file = cache->openCacheFile(name))
    {
        matches = readTextureCacheHeader(*file, readHeader, name) && readHeader == own;
        file->release();
    }
    // Reached for a file that does not open, a header that does not read and one that reads but
    // differs. The stream is released above before the file is removed.
    if (!matches) cache->removeCacheFile(name);
}

bool TextureCache::write(const TextureCacheHeader& own, const std::string& name, TextureCacheLevels& levels)
{
    io::CacheManager* cache = io::cacheManager();
    // While a restore runs the levels are still locked for its reads, and writing would lock them
    // again, so the write is refused.
    if (!cacheable || !cache || restoring || !isCacheableTextureHeader(own)) return false;
    io::Stream* stream = cache->createCacheFile(name);
    if (!stream) return false;
    const bool written = writeTextureCacheData(*stream, own, levels);
    stream->release();
    // A half-written file must never be restored.
    if (!written) cache->removeCacheFile(name);
    return written;
}

io::AsyncJob* TextureCache::beginRestore(const TextureCacheHeader& own, const std::string& name,
                                         TextureCacheLevels& levels)
{
    io::AsyncMultiStreamer* streamer = io::asyncMultiStreamer();
    io::CacheManager* cache = io::cacheManager();
    if (!streamer || !cache || restoring || !exists(name)) return nullptr;
    io::AsyncStream* file = cache->openCacheFile(name);
    if (!file) return nullptr;
    io::AsyncJob* job = streamer->createJob(file);
    TextureCacheHeader header;
    // Checked before a level is locked, so a foreign or damaged file costs the texture nothing.
    const bool headerMatches = readTextureCacheHeader(*file, header, name) && header == own;
    file->release(); // the job keeps its own reference
    if (!job) return nullptr;
    if (headerMatches) readHeader = header;
    // When queueing fails it has already unlocked the levels itself, so only the job has to be
    // dropped here.
    if (!headerMatches || !queueTextureCacheTransfer(*job, own, levels, true))
    {
        streamer->removeJob(job);
        job->release();
        return nullptr;
    }
    if (!job->start())
    {
        // From here every level is locked, so a job that does not start must also give the locks
        // back.
        unlockTextureCacheLevels(own, levels);
        streamer->removeJob(job);
        job->release();
        return nullptr;
    }
    restoring = true;
    return job;
}

// Common end of pollRestore and finishRestore. The job reference that beginRestore returned is not
// released here.
bool TextureCache::endRestore(io::AsyncJob* job, const TextureCacheHeader& own, const std::string& name,
                              TextureCacheLevels& levels)
{
    // Tested while the job is still with the streamer. A null job, or one still unfinished when
    // finishRestore gives up, counts as incomplete.
    const bool complete = job && job->isDone() && isTextureCacheTransferComplete(*job, own);
    if (io::AsyncMultiStreamer* streamer = io::asyncMultiStreamer(); streamer && job)
        streamer->removeJob(job);
    // The queued reads point into the locked memory, so the job leaves the streamer first.
    const bool unlocked = unlockTextureCacheLevels(own, levels);
    restoring = false;
    if (!complete)
    {
        KV_LOG_AT(LogWarning) << "Texture cache file of " << name << " is shorter than its levels";
        if (io::CacheManager* cache = io::cacheManager()) cache->removeCacheFile(name);
    }
    // A failed unlock also gives false, but the file stays, as its data arrived whole.
    return complete && unlocked;
}

bool TextureCache::pollRestore(io::AsyncJob* job, const TextureCacheHeader& own, const std::string& name,
                               TextureCacheLevels& levels)
{
    if (!restoring || !job || !job->isDone()) return false;
    // The result is dropped: true from this method means that the restore has ended, not that it
    // succeeded.
    endRestore(job, own, name, levels);
    return true;
}

bool TextureCache::finishRestore(io::AsyncJob* job, const TextureCacheHeader& own, const std::string& name,
                                 TextureCacheLevels& levels)
{
    if (!restoring) return false;
    io::AsyncMultiStreamer* streamer = io::asyncMultiStreamer();
    // The bound of 1,048,576 updates keeps a job that never finishes from hanging the caller.
    for (u32 updates = 0; job && streamer && !job->isDone() && updates < MaxTextureRestoreUpdates; ++updates)
        streamer->update();
    return endRestore(job, own, name, levels);
}
} // namespace vesk::tyr3::rend
