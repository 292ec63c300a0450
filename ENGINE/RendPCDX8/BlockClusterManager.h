// BlockClusterManager: the renderer's one owner of block clusters. Drawing code brackets its
// block creation with beginBlockCluster / endBlockCluster and fills the blocks afterwards:
//
//   r->beginBlockCluster("Dynamic:256", 0, 0, "");
//   VertexBlock* v = r->createVertexBlock(BF_Dynamic, 0x41, 100);
//   r->endBlockCluster();
//   v->write(vertices, 0, 0);
//
// The manager places each block in a mapper of the current cluster (sharing one device buffer
// among blocks of one format and flags), releases and re-creates dynamic buffers around a
// device reset and keeps the counters the renderer's statistics report.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"

#include <map>
#include <string>

namespace platform::d3d8
{
class Device;
}

namespace vesk::tyr3::rend
{
class IRenderer;
class BlockCluster;
class VertexBlock;
class IndexBlock;
class VertexBlockInternal;

class BlockClusterManager
{
public:
    // Statistics counters (the others stay 0).
    enum Counter : u32
    {
        StaticVertexBytes = 0,
        ExclusiveVertexBytes = 1,
        DynamicVertexBytes = 2,
        StaticVertexBlocks = 8,
        ExclusiveVertexBlocks = 9,
        DynamicVertexBlocks = 10,
        StaticVertexBuffers = 11,
        DynamicVertexBuffers = 12,
        CounterCount = 18,
    };

    // The renderer owns the manager and outlives it (no reference is taken on it).
    explicit BlockClusterManager(IRenderer* renderer);
    ~BlockClusterManager();
    BlockClusterManager(const BlockClusterManager&) = delete;
    BlockClusterManager& operator=(const BlockClusterManager&) = delete;

    void beginBlockCluster(const std::string& name, u32 staticVertexBufferBytes, u32 staticIndexBufferBytes,
                           const std::string& resourceName);
    i32 endBlockCluster();
    VertexBlock* createVertexBlock(u32 flags, u32 vertexFormat, u32 vertexCount);
    IndexBlock* createIndexBlock(u32 flags, u32 indexFormat, u32 indexCount);
    // Device reset: false before the reset releases dynamic buffers, true after it makes them.
    bool validateAll(bool restore);
    void removeCluster(BlockCluster* cluster);
    void releaseClusters();
    // Conversion of non-direct vertex formats (not provided: logged).
    void convertVertexFormat(VertexBlockInternal* block);
    bool isInCluster() const { return inCluster; }

    u32 getCounter(u32 index) const { return index < CounterCount ? counters[index] : 0; }
    void addToCounter(Counter counter, i64 delta) { counters[counter] = u32(i64(counters[counter]) + delta); }
    bool hasStaticContentChanged() const { return staticContentChanged; }
    IRenderer* getRenderer() const { return renderer; }
    platform::d3d8::Device* getDevice() const { return device; }
    // The named cluster (no reference added), or null; "" gives the default cluster.
    BlockCluster* findCluster(const std::string& name) const;
    size_t getClusterCount() const { return clusters.size(); }

private:
    IRenderer* renderer;
    platform::d3d8::Device* device = nullptr;
    std::map<std::string, BlockCluster*> clusters;
    BlockCluster* current = nullptr;
    BlockCluster* defaultCluster = nullptr;
    bool inCluster = false;
    u32 counters[CounterCount] = {};
    bool staticContentChanged = false;
};
} // namespace vesk::tyr3::rend
