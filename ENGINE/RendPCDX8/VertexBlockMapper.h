// VertexBlockMapper: one device vertex buffer (or, for system-memory blocks, one 64 KB heap
// area) shared by the vertex blocks of one block cluster that have the same vertex format and
// flags. Static blocks get fixed ranges in placement order; dynamic blocks take a fresh range
// of the mapper's ring at every lock (no-overwrite while the ring has room, discard when it
// wraps). The buffer is created when a block first needs it and, for dynamic mappers,
// released and made again around a device reset.
//
// Made by the renderer's createVertexBlockMapper for the block-cluster manager and released
// by its cluster; blocks hold no reference on their mapper.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/IBase.h"

#include <vector>

namespace platform::d3d8
{
class Device;
class VertexBuffer;
} // namespace platform::d3d8

namespace vesk::tyr3::rend
{
class IRenderer;
class BlockCluster;
class BlockClusterManager;
class VertexBlockInternal;

// The ring of a dynamic mapper, as dynamic blocks lock it.
class IVertexRing : public IBase
{
public:
    static constexpr u32 IID = IID_IVertexRing;

    // Locks `bytes` of the ring; the range taken is [*start, *end).
    virtual bool lockRing(void** out, u32 bytes, u32* start, u32* end) = 0;
};

class VertexBlockMapper final : public RefCounted<IBase>
{
public:
    static constexpr u32 IID = IID_IVertexBlockMapper;
    static constexpr u32 StaticBufferLimit = 0x180000;
    static constexpr u32 SystemMemoryAreaSize = 0x10000;
    static constexpr u32 DefaultDynamicSize = 0x80000;

    VertexBlockMapper(IRenderer* renderer, BlockClusterManager* manager, BlockCluster* cluster,
                      platform::d3d8::Device* device, u32 vertexFormat, u32 flags);

    IBase* queryInterface(u32 id) override;

    u32 getVertexFormat() const { return vertexFormat; }
    u32 getFlags() const { return flags; }
    // True when the mapper takes no more blocks.
    bool isClosed();
    // Creates the device buffer or the system-memory area.
    bool create();
    bool resizeDynamic(u32 bytes);
    // The ring size of the next dynamic buffer made (the first one, or after a reset); the
    // buffer in use is kept.
    void setDynamicSize(u32 bytes)
    {
        dynamicSize = bytes;
        sizeFixed = true;
    }
    u32 getFreeBytes() const;
    // Releases the device buffer and the system-memory area.
    void releaseBuffer();
    void removeBlock(VertexBlockInternal* block);
    const std::vector<VertexBlockInternal*>& getBlocks() const { return blocks; }
    bool addBlock(VertexBlockInternal* block);
    BlockCluster* getCluster() const { return cluster; }
    u32 getUsedBytes() const;
    void setUsedBytes(u32 bytes);
    u32 getCapacity() const;
    // Device reset: restore false releases a dynamic buffer, true makes it again.
    bool validate(bool restore);

    platform::d3d8::VertexBuffer* getVertexBuffer() const { return vertexBuffer; }
    u32 getDynamicSize() const { return dynamicSize; }
    // Device vertex buffers made by all mappers and not yet released.
    static i32 getLiveBufferCount();

private:
    class Ring final : public IVertexRing
    {
    public:
        explicit Ring(VertexBlockMapper& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 id) override { return owner.queryInterface(id); }
        bool lockRing(void** out, u32 bytes, u32* start, u32* end) override;

    private:
        VertexBlockMapper& owner;
    };

    ~VertexBlockMapper() override;
    bool isStatic() const;
    bool dynamic() const;
    // Usage and pool of step "vertex shaders without hardware support".
    void choosePoolAndUsage(u32& usage, u32& pool);
    bool createDynamicBuffer(bool countIt);
    void handBufferToBlocks();

    Ring ring{*this};
    IRenderer* renderer;
    BlockClusterManager* manager;
    BlockCluster* cluster;
    platform::d3d8::Device* device;
    u32 vertexFormat;
    u32 flags;
    u8* systemMemory = nullptr;
    platform::d3d8::VertexBuffer* vertexBuffer = nullptr;
    std::vector<VertexBlockInternal*> blocks;
    u32 usedBytes = 0;
    u32 systemMemoryUsed = 0;
    u32 systemMemorySize = 0;
    u32 dynamicSize = DefaultDynamicSize;
    bool sizeFixed = false;
    bool countedStaticBuffer = false; // the static buffer is in the manager's count
};
} // namespace vesk::tyr3::rend
