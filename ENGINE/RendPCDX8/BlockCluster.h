// BlockCluster: a named group of shared device buffers (vertex and index block mappers) and
// of the blocks placed in them. The block-cluster manager makes clusters at beginBlockCluster
// and looks them up by name; a cluster goes away when its last block is released.
//
// As a managed resource a cluster can write its blocks' bytes to a cache file and read them
// back (the cache file holds the block count, a 12-byte description per block and then the
// blocks' bytes, little-endian); nothing registers clusters with the resource manager yet,
// so that path runs only when a caller sets the cluster cached.
#pragma once

#include "ENGINE/RendPCDX8/IManagedResource.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"

#include <list>
#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class BasicStream;
class Stream;
} // namespace vesk::tyr3::io

namespace vesk::tyr3::rend
{
class BlockClusterManager;
class VertexBlockMapper;
class IndexBlockMapper;
class VertexBlockInternal;
class IndexBlockInternal;

class BlockCluster final : public RefCounted<IManagedResource>
{
public:
    static constexpr u32 ClassIID = IID_BlockCluster;

    BlockCluster(BlockClusterManager* manager, const std::string& name, u32 staticVertexBufferBytes,
                 u32 staticIndexBufferBytes, const std::string& resourceName);

    IBase* queryInterface(u32 id) override;

    // IManagedResource.
    void setPriority(float priority) override;
    io::AsyncJob* beginRestore() override;
    bool finishRestore(io::AsyncJob* job) override;
    bool pollRestore(io::AsyncJob*) override { return false; }
    bool writeCache() override;
    bool evict() override;
    const std::string& getName() override { return name; }
    u32 getByteSize() override { return describedBytes; }
    bool hasCache() override;
    bool isEvicted() override { return evicted; }

    void addVertexBlock(VertexBlockInternal* block);
    void addIndexBlock(IndexBlockInternal* block);
    // Forget a block; the cluster asks the manager to remove it once no block is left.
    void removeVertexBlock(VertexBlockInternal* block);
    void removeIndexBlock(IndexBlockInternal* block);
    bool validateBuffers(bool restore);
    // Rebuilds the description of the blocks (and drops a stale cache file).
    bool describe();
    VertexBlockMapper* findVertexBlockMapper(VertexBlockInternal* block);
    IndexBlockMapper* findIndexBlockMapper(IndexBlockInternal* block);
    void setCached(bool on) { cached = on; }
    bool isCached() const { return cached; }
    // Marks the cluster evicted again when a cached cluster has a block without a buffer.
    void checkBuffers();
    void addVertexBlockMapper(VertexBlockMapper* mapper);
    void addIndexBlockMapper(IndexBlockMapper* mapper);
    bool writeCacheIfComplete();
    void setOpen(bool on) { open = on; }
    bool isOpen() const { return open; }
    void addStaticVertexBytesUsed(u32 bytes) { staticVertexBytesUsed += bytes; }
    void addStaticIndexBytesUsed(u32 bytes) { staticIndexBytesUsed += bytes; }
    u32 getStaticVertexBytesUsed() const { return staticVertexBytesUsed; }
    u32 getStaticIndexBytesUsed() const { return staticIndexBytesUsed; }
    u32 getStaticVertexBufferBytes() const { return staticVertexBufferBytes; }
    u32 getStaticIndexBufferBytes() const { return staticIndexBufferBytes; }
    std::string& getResourcePath() { return resourcePath; }

    // Inspection.
    const std::vector<VertexBlockInternal*>& getVertexBlocks() const { return vertexBlocks; }
    const std::vector<IndexBlockInternal*>& getIndexBlocks() const { return indexBlocks; }
    const std::vector<u32>& getFormatOrder() const { return formatOrder; }
    std::vector<VertexBlockMapper*> getVertexMappers() const;
    std::vector<IndexBlockMapper*> getIndexMappers() const;
    const std::vector<u32>& getDescription(u32 column) const { return description[column % 3]; }

private:
    ~BlockCluster() override;
    enum ResourceMode : u32
    {
        ReadBlocks = 0,
        WriteBlocks = 1,
        ReleaseBuffers = 2,
    };
    // Reads, writes or releases every block in mapper order, through a stream or a job.
    bool execResourceFunc(ResourceMode mode, io::Stream* stream);
    bool execResourceFunc(ResourceMode mode, io::AsyncJob* job);
    template <class Transfer> bool forEachMapperBlock(ResourceMode mode, Transfer&& transfer);

    BlockClusterManager* manager;
    std::map<u32, std::list<VertexBlockMapper*>> vertexMappers;
    std::vector<u32> formatOrder;
    std::list<IndexBlockMapper*> indexMappers16;
    std::list<IndexBlockMapper*> indexMappers32;
    std::vector<VertexBlockInternal*> vertexBlocks;
    std::vector<IndexBlockInternal*> indexBlocks;
    std::vector<u32> description[3];
    u32 describedBytes = 0;
    u32 describedCount = 0;
    bool cached = false;
    bool evicted = false;
    std::string name;
    std::string resourceName;
    std::string resourcePath;
    u32 staticVertexBufferBytes;
    u32 staticIndexBufferBytes;
    u32 staticVertexBytesUsed = 0;
    u32 staticIndexBytesUsed = 0;
    bool open = false;
};
} // namespace vesk::tyr3::rend
