// The Direct3D 8 renderer's block side: block clusters, blocks and their mappers.
#include "ENGINE/RendPCDX8/BlockClusterManager.h"
#include "ENGINE/RendPCDX8/IndexBlockMapper.h"
#include "ENGINE/RendPCDX8/IndexBlocks.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/TranslucencySorter.h"
#include "ENGINE/RendPCDX8/VertexBlockMapper.h"
#include "ENGINE/RendPCDX8/VertexBlocks.h"

namespace vesk::tyr3::rend
{
// A second call keeps the manager that is already there, so blocks handed out earlier stay with
// it; a new one appears only after destroyBlockClusters().
void PCDX8Renderer::createBlockClusters()
{
    if (!blockClusters) blockClusters = new BlockClusterManager(this);
}

void PCDX8Renderer::destroyBlockClusters()
{
    delete blockClusters;
    blockClusters = nullptr;
}

// Unlike the cluster manager, the sorter is rebuilt on each call: the old one goes first, and
// init() runs once the member already points at the new one.
void PCDX8Renderer::createTranslucencySorter()
{
    destroyTranslucencySorter();
    translucencySorter = new TranslucencySorter(this);
    translucencySorter->init();
}

void PCDX8Renderer::destroyTranslucencySorter()
{
    delete translucencySorter;
    translucencySorter = nullptr;
}

void PCDX8Renderer::beginBlockCluster(const std::string& name, u32 staticVertexBytes, u32 staticIndexBytes,
                                      const std::string& resourceName)
{
    if (blockClusters)
        blockClusters->beginBlockCluster(name, staticVertexBytes, staticIndexBytes, resourceName);
}

// Returns 0 when there is no manager, matching beginBlockCluster(), which then does nothing.
i32 PCDX8Renderer::endBlockCluster()
{
    return blockClusters ? blockClusters->endBlockCluster() : 0;
}

// Gives null whenever no cluster manager exists, that is before init() has built one or after
// shutdown(), so callers have to test the result.
VertexBlock* PCDX8Renderer::createVertexBlock(u32 flags, u32 vertexFormat, u32 vertexCount)
{
    return blockClusters ? blockClusters->createVertexBlock(flags, vertexFormat, vertexCount) : nullptr;
}

IndexBlock* PCDX8Renderer::createIndexBlock(u32 flags, u32 indexFormat, u32 indexCount)
{
    return blockClusters ? blockClusters->createIndexBlock(flags, indexFormat, indexCount) : nullptr;
}

VertexBlockMapper* PCDX8Renderer::createVertexBlockMapper(BlockClusterManager* manager, BlockCluster* cluster,
                                                          platform::d3d8::Device* mapperDevice,
                                                          u32 vertexFormat, u32 flags)
{
    return new VertexBlockMapper(this, manager, cluster, mapperDevice, vertexFormat, flags);
}

// The size argument is a number used as a yes or no: zero gives false to the mapper, and every
// other value gives true.
IndexBlockMapper* PCDX8Renderer::createIndexBlockMapper(BlockClusterManager* manager, BlockCluster* cluster,
                                                        platform::d3d8::Device* mapperDevice, u32 indexSize32,
                                                        u32 flags)
{
    return new IndexBlockMapper(this, manager, cluster, mapperDevice, indexSize32 != 0, flags);
}

// BF_SystemMemory alone picks the class; the full flag word is still passed on, so the block sees
// the other bits too.
VertexBlock* PCDX8Renderer::makeVertexBlock(BlockClusterManager* manager, u32 flags, u32 vertexFormat,
                                            u32 count)
{
    if (flags & BF_SystemMemory) return new SysmemVertexBlock(manager, flags, vertexFormat, count);
    return new ManagedVertexBlock(manager, flags, vertexFormat, count);
}

IndexBlock* PCDX8Renderer::makeIndexBlock(BlockClusterManager* manager, u32 flags, u32 indexFormat, u32 count)
{
    if (flags & BF_SystemMemory) return new SysmemIndexBlock(manager, flags, indexFormat, count);
    return new ManagedIndexBlock(manager, flags, indexFormat, count);
}

// Reads through the owning renderer at call time, so the counter falls back to 0 once the clusters
// are destroyed.
u32 PCDX8Renderer::Statistics::getClusterCounter(u32 index)
{
    return owner.blockClusters ? owner.blockClusters->getCounter(index) : 0;
}
} // namespace vesk::tyr3::rend
