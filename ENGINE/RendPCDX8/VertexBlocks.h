// The renderer's vertex blocks: ranges of a vertex block mapper's shared memory.
//
// A ManagedVertexBlock lies in its mapper's device vertex buffer: a static block (flag 0x1)
// is locked once at a fixed range, an exclusive one (0x4) as often as wanted, and a dynamic
// one (0x2) takes a fresh range of the mapper's ring at every lock and then describes exactly
// the vertices written in that lock. A SysmemVertexBlock (flag 0x20) lies in the mapper's
// 64 KB heap area and is never bound as a stream. Both are made by the renderer's
// makeVertexBlock inside a block cluster; callers see the VertexBlock interface only.
#pragma once

#include "ENGINE/RendPCDX8/Blocks.h"

namespace vesk::tyr3::rend
{
class BlockClusterManager;
class IVertexRing;

// What managed and system-memory vertex blocks share: sizes, placement, the staging buffer of
// non-direct formats and the lock and unlock steps around lockDirect / unlockDirect.
class VertexBlockBase : public RefCounted<SysmemVertexBlockInternal>
{
public:
    VertexBlockBase(BlockClusterManager* manager, u32 flags, u32 vertexFormat, u32 vertexCount);

    bool lock(void** out, u32 byteOffset, u32 byteSize) override;
    bool unlock(bool freeStaging) override;
    bool write(const void* source, u32 byteOffset, u32 byteSize) override;
    u32 getVertexFormat() override { return vertexFormat; }
    u32 getFlags() override { return flags; }
    u32 getStride() override { return stride; }
    u32 getByteSize() override { return byteSize; }
    u32 getVertexCount() override { return vertexCount; }

    VertexBlockMapper* getMapper() override { return mapper; }
    void setFirstVertex(u32 first) override { firstVertex = first; }
    void setLastVertex(u32 last) override { lastVertex = last; }
    u32 getFirstVertex() override { return firstVertex; }
    u32 getLastVertex() override { return lastVertex; }
    void* getStagingBuffer() override { return staging; }
    u32 getDeviceByteSize() override { return deviceByteSize; }
    u32 getFVF() override { return fvf; }
    u32 getDeviceStride() override { return deviceStride; }
    void freeStagingBuffer() override;
    bool doCachingOld(io::Stream* stream, bool read) override;
    bool doCaching(io::AsyncJob* job, u32* position, bool read) override;
    bool isWritten() override { return written; }

protected:
    ~VertexBlockBase() override;
    // A lock is refused while blocks are being made.
    virtual bool lockRefused() = 0;
    // Makes the memory a staged unlock writes to.
    virtual bool ensureMemory() = 0;
    // Whether a static block stays lockable after its unlock.
    virtual bool staysLockable() = 0;
    // A whole-block lockDirect for the caching steps; false (with its message) when it failed.
    bool lockForCaching(void** out, const char* lockFailed, const char* nullPointer);

    u32 firstVertex = 0;
    u32 lastVertex = 0;
    bool written = false;
    u32 vertexCount;
    u32 byteSize = 0;
    u32 deviceByteSize = 0;
    u32 stride = 0;
    u32 deviceStride = 0;
    u32 vertexFormat;
    u32 fvf = 0;
    u32 flags;
    bool lockable = true;
    VertexBlockMapper* mapper = nullptr;
    BlockClusterManager* manager;
    void* staging = nullptr;
    bool logCaching = true;
};

class ManagedVertexBlock final : public VertexBlockBase
{
public:
    ManagedVertexBlock(BlockClusterManager* manager, u32 flags, u32 vertexFormat, u32 vertexCount);

    IBase* queryInterface(u32 id) override;
    void setD3DVertexBuffer(platform::d3d8::VertexBuffer* buffer) override { vertexBuffer = buffer; }
    platform::d3d8::VertexBuffer* getD3DVertexBuffer() override { return vertexBuffer; }
    void setMapper(VertexBlockMapper* mapper) override;
    bool lockDirect(void** out, u32 byteOffset, u32 byteSize) override;
    bool unlockDirect() override;
    bool retired(u32 a, u32 b) override;
    void setSystemMemoryBase(void*) override {}
    void* getSystemMemoryBase() override { return nullptr; }

private:
    ~ManagedVertexBlock() override;
    bool lockRefused() override;
    bool ensureMemory() override;
    bool staysLockable() override { return false; } // a static managed block is filled once

    IVertexRing* ring = nullptr;
    platform::d3d8::VertexBuffer* vertexBuffer = nullptr;
    u32 openLocks = 0;
};

class SysmemVertexBlock final : public VertexBlockBase
{
public:
    SysmemVertexBlock(BlockClusterManager* manager, u32 flags, u32 vertexFormat, u32 vertexCount);

    IBase* queryInterface(u32 id) override;
    void setD3DVertexBuffer(platform::d3d8::VertexBuffer* buffer) override;
    platform::d3d8::VertexBuffer* getD3DVertexBuffer() override;
    void setMapper(VertexBlockMapper* newMapper) override;
    bool lockDirect(void** out, u32 byteOffset, u32 byteSize) override;
    bool unlockDirect() override { return true; }
    bool retired(u32, u32) override { return true; }
    void setSystemMemoryBase(void* base) override { systemMemoryBase = static_cast<u8*>(base); }
    void* getSystemMemoryBase() override { return systemMemoryBase; }

private:
    bool lockRefused() override;
    bool ensureMemory() override;
    bool staysLockable() override { return true; }

    u8* systemMemoryBase = nullptr;
};
} // namespace vesk::tyr3::rend
