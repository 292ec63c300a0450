// IndexBlockMapper: one device index buffer of 16- or 32-bit indexes (or, for system-memory
// blocks, one zero-filled 64 KB heap area) shared by the index blocks of one block cluster
// that have the same index size and flags. Static blocks get fixed ranges in placement order;
// dynamic blocks run their ring over the mapper's 1 MB buffer themselves. Once its buffer
// exists a mapper takes no more blocks; dynamic buffers are released and made again around a
// device reset.
//
// Made by the renderer's createIndexBlockMapper for the block-cluster manager and released by
// its cluster; blocks hold no reference on their mapper.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/IBase.h"

#include <vector>

namespace platform::d3d8
{
class Device;
class IndexBuffer;
} // namespace platform::d3d8

namespace vesk::tyr3::rend
{
class IRenderer;
class BlockCluster;
class BlockClusterManager;
class IndexBlockInternal;

class IndexBlockMapper final : public RefCounted<IBase>
{
public:
    static constexpr u32 IID = IID_IIndexBlockMapper;
    static constexpr u32 DynamicSize = 0x100000;
    static constexpr u32 SystemMemoryAreaSize = 0x10000;
    static constexpr u32 StaticCapacity = 0xFFFFFFFFu;

    IndexBlockMapper(IRenderer* renderer, BlockClusterManager* manager, BlockCluster* cluster,
                     platform::d3d8::Device* device, bool is32Bit, u32 flags);

    IBase* queryInterface(u32 id) override;

    bool is32Bit() const { return wide; }
    u32 getFlags() const { return flags; }
    // True once the device buffer exists: the mapper takes no more blocks.
    bool hasBuffer() const { return indexBuffer != nullptr; }
    bool create();
    u32 getFreeBytes() const;
    void releaseBuffer();
    void removeBlock(IndexBlockInternal* block);
    const std::vector<IndexBlockInternal*>& getBlocks() const { return blocks; }
    bool addBlock(IndexBlockInternal* block);
    BlockCluster* getCluster() const { return cluster; }
    u32 getUsedBytes() const;
    u32 getCapacity() const;
    void setUsedBytes(u32 bytes);
    // Device reset: restore false releases a dynamic buffer, true makes it again.
    bool validate(bool restore);

    platform::d3d8::IndexBuffer* getIndexBuffer() const { return indexBuffer; }
    // Device index buffers made by all mappers and not yet released.
    static i32 getLiveBufferCount();

private:
    ~IndexBlockMapper() override;
    bool isStatic() const;
    bool dynamic() const;
    bool createDynamic();
    void handBufferToBlocks();

    IRenderer* renderer;
    BlockCluster* cluster;
    platform::d3d8::Device* device;
    bool wide;
    u32 flags;
    platform::d3d8::IndexBuffer* indexBuffer = nullptr;
    u8* systemMemory = nullptr;
    std::vector<IndexBlockInternal*> blocks;
    u32 usedBytes = 0;
    u32 systemMemoryUsed = 0;
};
} // namespace vesk::tyr3::rend
