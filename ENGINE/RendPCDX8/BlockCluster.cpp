/*
 * Groups vertex and index blocks with the mappers that hold their device buffers, so that the
 * buffers can be let go and later refilled from a cache file. describe builds a table of the
 * blocks, writeCache stores that table followed by the block contents, evict releases the buffers,
 * and beginRestore and finishRestore read the contents back. Writing and reading walk the mappers
 * through the same helper, because the position of a block's data follows from that order. The
 * block lists do not own their blocks, whereas the mappers are released with the cluster.
 */
#include "ENGINE/RendPCDX8/BlockCluster.h"

#include "ENGINE/RendPCDX8/BlockClusterManager.h"
#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IndexBlockMapper.h"
#include "ENGINE/RendPCDX8/VertexBlockMapper.h"
#include "foundation/Log.h"
#include "io/AsyncMultiStreamer.h"
#include "io/CacheManager.h"
#include "io/Stream.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace
{
// Updates of the streamer a restore waits at most (a stuck job is given up, not waited on
// for ever).
constexpr u32 MaxRestoreUpdates = 10000000;
} // namespace

BlockCluster::BlockCluster(BlockClusterManager* manager, const std::string& name, u32 staticVertexBufferBytes,
                           u32 staticIndexBufferBytes, const std::string& resourceName)
    : manager(manager), name(name), resourceName(resourceName),
      staticVertexBufferBytes(staticVertexBufferBytes), staticIndexBufferBytes(staticIndexBufferBytes)
{
}

// Gives up one reference per mapper; a count that stays above zero is logged as an error.
BlockCluster::~BlockCluster()
{
    for (u32 format : formatOrder)
        for (VertexBlockMapper* mapper : vertexMappers[format])
            if (u32 left = mapper->release()) KV_LOG_ERROR << "vertexBlockMapper release error:" << left;
    for (auto* list : {&indexMappers16, &indexMappers32})
        for (IndexBlockMapper* mapper : *list)
            if (u32 left = mapper->release()) KV_LOG_ERROR << "indexBlockMapper release error:" << left;
    staticVertexBufferBytes = staticIndexBufferBytes = 0;
}

IBase* BlockCluster::queryInterface(u32 id)
{
    if (id == IBase::IID || id == ClassIID || id == IManagedResource::IID ||
        id == IManagedResource::IIDAlternative)
        return this;
    return nullptr;
}

void BlockCluster::setPriority(float)
{
    // Clusters are not registered with the resource manager, so there is nothing to tell it.
}

// Lists formats in the order they were first added and mappers in the order they were added within
// each format. Cache data is laid out in this order, so changing it would make existing cache
// files read into the wrong blocks.
std::vector<VertexBlockMapper*> BlockCluster::getVertexMappers() const
{
    std::vector<VertexBlockMapper*> all;
    for (u32 format : formatOrder)
    {
        auto it = vertexMappers.find(format);
        if (it != vertexMappers.end()) all.insert(all.end(), it->second.begin(), it->second.end());
    }
    return all;
}

// 16-bit mappers come before 32-bit ones, again as part of the cache layout.
std::vector<IndexBlockMapper*> BlockCluster::getIndexMappers() const
{
    std::vector<IndexBlockMapper*> all(indexMappers16.begin(), indexMappers16.end());
    all.insert(all.end(), indexMappers32.begin(), indexMappers32.end());
    return all;
}

// ---- blocks and mappers ----

void BlockCluster::addVertexBlock(VertexBlockInternal* block)
{
    vertexBlocks.push_back(block);
}

void BlockCluster::addIndexBlock(IndexBlockInternal* block)
{
    indexBlocks.push_back(block);
}

// Removing the last block of both kinds makes the cluster ask its manager to remove it. A block
// that is not listed is ignored, but an already empty cluster still asks.
void BlockCluster::removeVertexBlock(VertexBlockInternal* block)
{
    auto it = std::find(vertexBlocks.begin(), vertexBlocks.end(), block);
    if (it != vertexBlocks.end()) vertexBlocks.erase(it);
    // The manager releases this cluster: nothing may follow.
    if (vertexBlocks.empty() && indexBlocks.empty() && manager) manager->removeCluster(this);
}

void BlockCluster::removeIndexBlock(IndexBlockInternal* block)
{
    auto it = std::find(indexBlocks.begin(), indexBlocks.end(), block);
    if (it != indexBlocks.end()) indexBlocks.erase(it);
    // This must stay the last statement, as the cluster may no longer exist after the call.
    if (vertexBlocks.empty() && indexBlocks.empty() && manager) manager->removeCluster(this);
}

// Takes over the caller's reference: none is added here, yet the destructor releases one.
void BlockCluster::addVertexBlockMapper(VertexBlockMapper* mapper)
{
    auto& list = vertexMappers[mapper->getVertexFormat()];
    // A format may appear just once in formatOrder; a second entry would list its mappers twice
    // and make the destructor release them twice.
    if (list.empty() &&
        std::find(formatOrder.begin(), formatOrder.end(), mapper->getVertexFormat()) == formatOrder.end())
        formatOrder.push_back(mapper->getVertexFormat());
    list.push_back(mapper);
}

void BlockCluster::addIndexBlockMapper(IndexBlockMapper* mapper)
{
    (mapper->is32Bit() ? indexMappers32 : indexMappers16).push_back(mapper);
}

// Finds an open mapper with the same vertex format and exactly the same flags that can take the
// block; null means none fits.
VertexBlockMapper* BlockCluster::findVertexBlockMapper(VertexBlockInternal* block)
{
    auto it = vertexMappers.find(block->getVertexFormat());
    if (it == vertexMappers.end()) return nullptr;
    const u32 bytes = block->getDeviceByteSize();
    const u32 flags = block->getFlags();
    for (VertexBlockMapper* mapper : it->second)
    {
        if (mapper->isClosed() || mapper->getFlags() != flags) continue;
        if (flags & BF_OwnStatic) return nullptr; // every exclusive block gets its own mapper
        if (flags & BF_Static)
        {
            // Static blocks share a buffer, so the block must fit in what is left: 600 bytes go
            // into a mapper with 1000 free, but not into one with 500.
            if (bytes <= mapper->getFreeBytes()) return mapper;
        }
        else if (flags & BF_Dynamic)
        {
            // Dynamic blocks are accepted without comparing sizes.
            return mapper;
        }
        else if ((flags & BF_SystemMemory) && bytes <= mapper->getFreeBytes())
        {
            return mapper;
        }
    }
    return nullptr;
}

IndexBlockMapper* BlockCluster::findIndexBlockMapper(IndexBlockInternal* block)
{
    const u32 bytes = block->getByteSize();
    for (IndexBlockMapper* mapper : block->is32Bit() ? indexMappers32 : indexMappers16)
        if (!mapper->hasBuffer() && bytes <= mapper->getFreeBytes() &&
            mapper->getFlags() == block->getFlags())
            return mapper;
    return nullptr;
}

bool BlockCluster::validateBuffers(bool restore)
{
    bool result = true;
    for (VertexBlockMapper* mapper : getVertexMappers())
        result = mapper->validate(restore) && result;
    for (IndexBlockMapper* mapper : getIndexMappers())
        result = mapper->validate(restore) && result;
    return result;
}

void BlockCluster::checkBuffers()
{
    // Works the flag out afresh from the blocks: one missing device buffer is enough to count the
    // whole cluster as evicted. System-memory blocks are left out of the test, and an uncached
    // cluster never counts as evicted.
    evicted = false;
    if (!cached) return;
    for (VertexBlockInternal* block : vertexBlocks)
        if (!queryInterfaceAs<SysmemVertexBlockInternal>(block) && !block->getD3DVertexBuffer())
            evicted = true;
    for (IndexBlockInternal* block : indexBlocks)
        if (!queryInterfaceAs<SysmemIndexBlockInternal>(block) && !block->getD3DIndexBuffer()) evicted = true;
}

// ---- cache ----

bool BlockCluster::describe()
{
    // Rebuilds the three columns (vertex format, or 1 or 0 for 32-bit or 16-bit indices; flags;
    // byte size) and compares them with the header of an existing cache file. A file that differs
    // in any value is stale and is deleted.
    for (auto& column : description)
        column.clear();
    describedBytes = 0;
    if (!cached) return false;
    io::CacheManager* cache = io::cacheManager();
    io::AsyncStream* file = cache ? cache->openCacheFile(name) : nullptr;
    const u32 blockCount = u32(vertexBlocks.size() + indexBlocks.size());
    // Starting from the current count means that having no cache file does not look like a
    // mismatch.
    u32 storedCount = blockCount;
    if (file) io::streamReadU32(file, &storedCount);
    bool stale = storedCount != blockCount;
    describedCount = blockCount;
    auto add = [&](u32 first, u32 flags, u32 bytes)
    {
        if (file)
        {
            // The values start as complements of the expected ones, so a read that leaves them
            // untouched counts as a mismatch rather than a match.
            u32 stored[3] = {~first, ~flags, ~bytes};
            for (u32& value : stored)
                io::streamReadU32(file, &value);
            if (stored[0] != first || stored[1] != flags || stored[2] != bytes) stale = true;
        }
        description[0].push_back(first);
        description[1].push_back(flags);
        description[2].push_back(bytes);
        describedBytes += bytes;
    };
    if (!stale)
    {
        for (VertexBlockInternal* block : vertexBlocks)
            add(block->getFVF(), block->getFlags(), block->getDeviceByteSize());
        for (IndexBlockInternal* block : indexBlocks)
            add(block->is32Bit() ? 1 : 0, block->getFlags(), block->getByteSize());
    }
    // The file is closed before it may be removed.
    if (file) file->release();
    if (stale && cache) cache->removeCacheFile(name);
    return true;
}

// Visits blocks mapper by mapper, vertex blocks first. With ReleaseBuffers the transfer is not
// called at all; each mapper drops its buffer instead.
template <class Transfer> bool BlockCluster::forEachMapperBlock(ResourceMode mode, Transfer&& transfer)
{
    bool result = true;
    // Every mapper lets its buffer go on eviction: releasing only the first of each list
    // would report the cluster evicted while the others stay resident.
    for (VertexBlockMapper* mapper : getVertexMappers())
    {
        if (mode == ReleaseBuffers)
        {
            mapper->releaseBuffer();
            continue;
        }
        for (VertexBlockInternal* block : mapper->getBlocks())
            result = transfer(block);
    }
    for (IndexBlockMapper* mapper : getIndexMappers())
    {
        if (mode == ReleaseBuffers)
        {
            mapper->releaseBuffer();
            continue;
        }
        for (IndexBlockInternal* block : mapper->getBlocks())
            result = transfer(block);
    }
    return result;
}

bool BlockCluster::execResourceFunc(ResourceMode mode, io::Stream* stream)
{
    KV_LOG_ERROR << "execResourceFunc(";
    if (mode == WriteBlocks && cached && stream)
    {
        // The header is the block count followed by three 32-bit values per block, written row by
        // row from the columns. describe must have filled them beforehand.
        io::streamWriteU32(stream, describedCount);
        for (size_t i = 0; i < description[0].size(); ++i)
            for (const auto& column : description)
                io::streamWriteU32(stream, column[i]);
    }
    const bool read = mode == ReadBlocks;
    // The generic lambda lets one transfer serve both vertex and index blocks.
    return forEachMapperBlock(mode, [&](auto* block) { return block->doCachingOld(stream, read); });
}

bool BlockCluster::execResourceFunc(ResourceMode mode, io::AsyncJob* job)
{
    KV_LOG_ERROR << "execResourceFunc(";
    // Block data begins after the header: 4 bytes of count and 12 per block, so 3 vertex blocks
    // and 1 index block give 4 + 12 * 4 = 52. This has to match what the stream overload writes.
    // Each doCaching call receives the same position variable.
    u32 position = 4 + 12 * u32(vertexBlocks.size() + indexBlocks.size());
    const bool read = mode == ReadBlocks;
    return forEachMapperBlock(mode, [&](auto* block) { return block->doCaching(job, &position, read); });
}

bool BlockCluster::writeCache()
{
    if (!cached) return false;
    io::CacheManager* cache = io::cacheManager();
    if (!cache) return false;
    // It also has to run before createCacheFile, because it opens, and may delete, the file of the
    // same name.
    describe(); // the header describes the blocks as they are now
    io::Stream* stream = cache->createCacheFile(name);
    if (!stream) return false;
    bool result = execResourceFunc(WriteBlocks, stream);
    stream->release();
    return result;
}

// Writes nothing until each block reports its contents as written, so that a half-filled cluster
// is not stored.
bool BlockCluster::writeCacheIfComplete()
{
    for (VertexBlockInternal* block : vertexBlocks)
        if (!block->isWritten()) return false;
    for (IndexBlockInternal* block : indexBlocks)
        if (!block->isWritten()) return false;
    return writeCache();
}

bool BlockCluster::evict()
{
    if (!cached) return false;
    // Releasing buffers uses no job; the cast merely picks between the two overloads, which a bare
    // null would leave ambiguous.
    if (!execResourceFunc(ReleaseBuffers, static_cast<io::AsyncJob*>(nullptr))) return false;
    evicted = true;
    return true;
}

bool BlockCluster::hasCache()
{
    io::CacheManager* cache = io::cacheManager();
    return cache && cache->cacheFileExists(name);
}

// Queues a read for each block and starts the job. On success the blocks stay locked until
// finishRestore is called with the returned job; null means nothing was started and no lock is
// left to undo.
io::AsyncJob* BlockCluster::beginRestore()
{
    io::CacheManager* cache = io::cacheManager();
    io::AsyncMultiStreamer* streamer = io::asyncMultiStreamer();
    if (!cache || !streamer) return nullptr;
    io::AsyncStream* stream = cache->openCacheFile(name);
    if (!stream) return nullptr;
    io::AsyncJob* job = streamer->createJob(stream);
    stream->release(); // the job keeps its own reference
    if (!job) return nullptr;
    // The job starts only if queuing the reads succeeded.
    if (!execResourceFunc(ReadBlocks, job) || !job->start())
    {
        // The blocks locked for the reads are unlocked again.
        for (VertexBlockInternal* block : vertexBlocks)
            block->unlockDirect();
        for (IndexBlockInternal* block : indexBlocks)
            block->unlockDirect();
        streamer->removeJob(job);
        job->release();
        return nullptr;
    }
    return job;
}

// Drives the streamer until the job is done, then unlocks the blocks. The order matters because
// the reads fill the locked memory. The job's reference is not released here and remains with the
// caller.
bool BlockCluster::finishRestore(io::AsyncJob* job)
{
    io::AsyncJob* restoring = queryInterfaceAs<io::AsyncJob>(job);
    io::AsyncMultiStreamer* streamer = io::asyncMultiStreamer();
    if (restoring && streamer)
    {
        u32 updates = 0;
        while (!restoring->isDone() && updates++ < MaxRestoreUpdates)
            streamer->update();
        if (!restoring->isDone()) KV_LOG_ERROR << "block cluster restore did not finish: " << name;
        // A job that ran out of updates is removed as well, before the blocks are unlocked.
        streamer->removeJob(restoring);
    }
    bool result = true;
    for (VertexBlockInternal* block : vertexBlocks)
        result = block->unlockDirect() && result;
    for (IndexBlockInternal* block : indexBlocks)
        result = block->unlockDirect() && result;
    return result;
}
} // namespace vesk::tyr3::rend
