/*
 * Groups vertex and index blocks into clusters and places them in device buffers that mappers
 * share out. beginBlockCluster picks or makes the current cluster, and the create calls work only
 * until endBlockCluster. Each create call gets a block from the renderer, then hands it to a
 * mapper the cluster already has or to a new one. Named clusters sit in a map and the unnamed one
 * in defaultCluster, and the manager gives up its reference on them in removeCluster or
 * releaseClusters. Placing static content sets a flag that makes validateAll write a marker file
 * before a device reset.
 */
#include "ENGINE/RendPCDX8/BlockClusterManager.h"

#include "ENGINE/RendPCDX8/BlockCluster.h"
#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/IndexBlockMapper.h"
#include "ENGINE/RendPCDX8/VertexBlockMapper.h"
#include "foundation/Log.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "platform/d3d8/Device.h"

namespace vesk::tyr3::rend
{
namespace
{
// Where a device reset records that static content exists (the file stays empty).
const char* const BlockStateFile = "cache/block.dat";

// Bytes of `count` elements of `size` bytes, or false when that does not fit 32 bits.
bool blockBytes(u32 count, u32 size, u32& bytes)
{
    // The product is taken in 64 bits so that the limit test sees the true size: 0x10000000
    // elements of 32 bytes make 0x200000000, which would wrap to 0 in 32 bits and pass.
    u64 total = u64(count) * size;
    if (total > 0xFFFFFFFFu) return false;
    bytes = u32(total);
    return true;
}

// Places a block in the mapper found for it, or in a new one; files the block (and a new
// mapper) in the cluster. Null, with the block released, when it cannot be placed.
template <class Made, class Block, class Mapper, class MakeMapper, class File>
Made* placeBlock(Made* made, Block* block, Mapper* mapper, MakeMapper&& makeMapper, File&& file)
{
    // Tells a mapper made here from one the cluster already had. When the block is refused only
    // the new one is released, as the other still belongs to the cluster.
    bool created = false;
    if (!mapper)
    {
        mapper = makeMapper();
        created = mapper != nullptr;
    }
    if (!mapper || !mapper->addBlock(block))
    {
        if (created) mapper->release();
        made->release();
        return nullptr;
    }
    // Runs only after the mapper has accepted the block, so the cluster never lists a block that
    // was released above. A null argument means the mapper is already filed.
    file(created ? mapper : nullptr);
    return made;
}
} // namespace

BlockClusterManager::BlockClusterManager(IRenderer* renderer) : renderer(renderer)
{
    // Without a renderer the device stays null and both create calls return null. The reference
    // added here is given back in the destructor.
    device = renderer ? renderer->getD3DDevice() : nullptr;
    if (device) device->addRef();
}

BlockClusterManager::~BlockClusterManager()
{
    // Clusters go first, while the manager's own reference still keeps the device alive.
    releaseClusters();
    if (device) device->release();
}

BlockCluster* BlockClusterManager::findCluster(const std::string& name) const
{
    if (name.empty()) return defaultCluster;
    auto it = clusters.find(name);
    return it == clusters.end() ? nullptr : it->second;
}

void BlockClusterManager::beginBlockCluster(const std::string& name, u32 staticVertexBufferBytes,
                                            u32 staticIndexBufferBytes, const std::string& resourceName)
{
    inCluster = true;
    auto it = clusters.find(name);
    if (it != clusters.end())
    {
        BlockCluster* cluster = it->second;
        // A size of 0 means the caller accepts whatever the cluster has. A different size is only
        // logged: the cluster keeps its first sizes and is opened all the same.
        if (staticVertexBufferBytes && staticVertexBufferBytes != cluster->getStaticVertexBufferBytes())
            KV_LOG_ERROR << "Resizing static vertex buffer size in cluster is not allowed";
        if (staticIndexBufferBytes && staticIndexBufferBytes != cluster->getStaticIndexBufferBytes())
            KV_LOG_ERROR << "Resizing static index buffer size in cluster is not allowed";
        current = cluster;
        current->setOpen(true);
        return;
    }
    if (name.empty())
    {
        // The default cluster is made on first use and then reused; the sizes and resource name
        // passed with an empty name are ignored.
        if (!defaultCluster) defaultCluster = new BlockCluster(this, "", 0, 0, "");
        current = defaultCluster;
    }
    else
    {
        current = new BlockCluster(this, name, staticVertexBufferBytes, staticIndexBufferBytes, resourceName);
    }
    current->setOpen(true);
    // The empty name never enters the map, so the lookup above always misses for it and control
    // reaches the default cluster.
    if (!name.empty()) clusters[name] = current;
}

i32 BlockClusterManager::endBlockCluster()
{
    if (current) current->setOpen(false);
    current = nullptr;
    inCluster = false;
    return 0;
}

VertexBlock* BlockClusterManager::createVertexBlock(u32 flags, u32 vertexFormat, u32 vertexCount)
{
    // Both are tested because removeCluster can clear current while inCluster is still true.
    if (!inCluster || !current)
    {
        KV_LOG_ERROR << "beginBlockCluster() was called before";
        return nullptr;
    }
    u32 bytes = 0;
    // A system-memory block must also fit whole into one mapper area, so it is refused here before
    // anything is made.
    if (!blockBytes(vertexCount, vertexFormatToFVF(vertexFormat).stride, bytes) ||
        ((flags & BF_SystemMemory) && bytes > VertexBlockMapper::SystemMemoryAreaSize))
    {
        KV_LOG_ERROR << "vertex block of " << vertexCount << " vertices (format " << vertexFormat
                     << ") is too large";
        return nullptr;
    }
    if (!renderer) return nullptr;
    VertexBlock* made = renderer->makeVertexBlock(this, flags, vertexFormat, vertexCount);
    VertexBlockInternal* block = queryInterfaceAs<VertexBlockInternal>(made);
    if (!block)
    {
        if (made) made->release();
        return nullptr;
    }
    BlockCluster* cluster = current;
    VertexBlock* placed = placeBlock(
        made, block, cluster->findVertexBlockMapper(block),
        [&]
        { return renderer->createVertexBlockMapper(this, cluster, device, block->getVertexFormat(), flags); },
        [&](VertexBlockMapper* created)
        {
            if (created) cluster->addVertexBlockMapper(created);
            cluster->addVertexBlock(block);
        });
    if (placed && (flags & (BF_Static | BF_OwnStatic))) staticContentChanged = true;
    return placed;
}

IndexBlock* BlockClusterManager::createIndexBlock(u32 flags, u32 indexFormat, u32 indexCount)
{
    if (!inCluster || !current || !renderer) return nullptr;
    u32 bytes = 0;
    // Format 0 means 2-byte indexes and any other value 4-byte ones, so 100 indexes take 200 or
    // 400 bytes.
    if (!blockBytes(indexCount, indexFormat == 0 ? 2 : 4, bytes) ||
        ((flags & BF_SystemMemory) && bytes > IndexBlockMapper::SystemMemoryAreaSize))
    {
        KV_LOG_ERROR << "index block of " << indexCount << " indexes is too large";
        return nullptr;
    }
    IndexBlock* made = renderer->makeIndexBlock(this, flags, indexFormat, indexCount);
    IndexBlockInternal* block = queryInterfaceAs<IndexBlockInternal>(made);
    if (!block)
    {
        if (made) made->release();
        return nullptr;
    }
    // One dynamic index block turns caching off for the whole cluster, even if placing the block
    // then fails.
    if (flags & BF_Dynamic) current->setCached(false);
    BlockCluster* cluster = current;
    IndexBlock* placed = placeBlock(
        made, block, cluster->findIndexBlockMapper(block),
        [&] { return renderer->createIndexBlockMapper(this, cluster, device, block->is32Bit(), flags); },
        [&](IndexBlockMapper* created)
        {
            if (created) cluster->addIndexBlockMapper(created);
            cluster->addIndexBlock(block);
        });
    if (placed && (flags & (BF_Static | BF_OwnStatic))) staticContentChanged = true;
    return placed;
}

bool BlockClusterManager::validateAll(bool restore)
{
    // The marker is only opened and released; nothing is read from it, and a failed open does not
    // change the result.
    io::Stream* file = nullptr;
    if (io::FileManager* files = io::fileManager())
    {
        // The marker lives in the per-user folder; an install's own is still read.
        if (restore)
            file = files->open(io::perUserReadPath(BlockStateFile), io::OpenExisting, io::Read, 0);
        else if (staticContentChanged)
            files->writeFile(io::perUserPath(BlockStateFile), "", 0, true);
    }
    bool result = true;
    // The call stands before "&& result" so that a failure in one cluster does not keep the later
    // ones from being validated.
    for (auto& [name, cluster] : clusters)
        result = cluster->validateBuffers(restore) && result;
    if (defaultCluster) result = defaultCluster->validateBuffers(restore) && result;
    if (file) file->release();
    return result;
}

void BlockClusterManager::removeCluster(BlockCluster* cluster)
{
    // Cleared even for the default cluster, which is not in the map and so keeps its reference
    // until releaseClusters.
    if (current == cluster) current = nullptr;
    for (auto it = clusters.begin(); it != clusters.end(); ++it)
    {
        if (it->second != cluster) continue;
        // Erased before the release, so the map never holds a pointer to a cluster that may be
        // gone. The erased iterator is invalid, hence the return.
        clusters.erase(it);
        cluster->release();
        return;
    }
}

void BlockClusterManager::releaseClusters()
{
    // The map is emptied first: if a release leads back into removeCluster, it finds no entry, so
    // nothing is released twice and this loop's iterator stays valid.
    std::map<std::string, BlockCluster*> named;
    named.swap(clusters);
    for (auto& [name, cluster] : named)
        if (u32 left = cluster->release()) KV_LOG_ERROR << "block cluster release error:" << left;
    if (defaultCluster)
    {
        BlockCluster* cluster = defaultCluster;
        defaultCluster = nullptr;
        if (u32 left = cluster->release()) KV_LOG_ERROR << "default block cluster release error:" << left;
    }
    current = nullptr;
}

void BlockClusterManager::convertVertexFormat(VertexBlockInternal*)
{
    KV_LOG_ERROR << "vertex format conversion not suppported.";
}
} // namespace vesk::tyr3::rend
