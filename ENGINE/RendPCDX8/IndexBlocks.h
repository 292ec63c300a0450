// The renderer's index blocks: ranges of an index block mapper's shared memory.
//
// A ManagedIndexBlock lies in its mapper's device index buffer: static blocks (0x1, 0x4) at a
// fixed range, dynamic ones (0x2) at a fresh range of the mapper's 1 MB ring per lock. A
// SysmemIndexBlock (flag 0x20) lies in the mapper's 64 KB heap area. Both are made by the
// renderer's makeIndexBlock inside a block cluster; callers see the IndexBlock interface only.
#pragma once

#include "ENGINE/RendPCDX8/Blocks.h"

namespace vesk::tyr3::rend
{
class BlockClusterManager;

// What managed and system-memory index blocks share.
class IndexBlockBase : public RefCounted<SysmemIndexBlockInternal>
{
public:
    // indexFormat 0: 16-bit indexes, anything else 32-bit.
    IndexBlockBase(BlockClusterManager* manager, u32 flags, u32 indexFormat, u32 indexCount);

    bool lock(void** out, u32 byteOffset, u32 byteSize) override;
    bool unlock() override;
    bool write(const void* source, u32 byteOffset, u32 byteSize) override;
    u32 getIndexCount() override { return indexCount; }
    u32 getByteSize() override { return byteSize; }
    u32 getIndexSize() override { return indexSize; }
    u32 getFlags() override { return flags; }
    bool is32Bit() override { return d3dFormat != IndexFormat16; }

    IndexBlockMapper* getMapper() override { return mapper; }
    void setFirstIndex(u32 first) override { firstIndex = first; }
    void setLastIndex(u32 last) override { lastIndex = last; }
    u32 getFirstIndex() override { return firstIndex; }
    u32 getLastIndex() override { return lastIndex; }
    bool doCachingOld(io::Stream* stream, bool read) override;
    bool doCaching(io::AsyncJob* job, u32* position, bool read) override;
    bool isWritten() override { return written; }

    static constexpr u32 IndexFormat16 = 101;
    static constexpr u32 IndexFormat32 = 102;

protected:
    ~IndexBlockBase() override;
    virtual bool lockRefused() = 0;
    // The message logged before every cache transfer (null: none).
    virtual const char* cachingNote() { return nullptr; }

    u32 firstIndex = 0;
    u32 lastIndex = 0;
    bool written = false;
    u32 indexCount;
    u32 byteSize;
    u32 indexSize;
    bool lockable = true;
    u32 flags;
    u32 d3dFormat;
    IndexBlockMapper* mapper = nullptr;
    BlockClusterManager* manager;
};

class ManagedIndexBlock final : public IndexBlockBase
{
public:
    using IndexBlockBase::IndexBlockBase;

    IBase* queryInterface(u32 id) override;
    void setMapper(IndexBlockMapper* newMapper) override;
    platform::d3d8::IndexBuffer* getD3DIndexBuffer() override { return indexBuffer; }
    void setD3DIndexBuffer(platform::d3d8::IndexBuffer* buffer) override { indexBuffer = buffer; }
    bool lockDirect(void** out, u32 byteOffset, u32 byteSize) override;
    bool unlockDirect() override;
    bool retired(u32 a, u32 b) override;
    void* getSystemMemoryBase() override { return nullptr; }
    void setSystemMemoryBase(void*) override {}

private:
    bool lockRefused() override;

    platform::d3d8::IndexBuffer* indexBuffer = nullptr;
    u32 openLocks = 0;
};

class SysmemIndexBlock final : public IndexBlockBase
{
public:
    using IndexBlockBase::IndexBlockBase;

    IBase* queryInterface(u32 id) override;
    bool write(const void* source, u32 byteOffset, u32 byteSize) override;
    void setMapper(IndexBlockMapper* newMapper) override;
    platform::d3d8::IndexBuffer* getD3DIndexBuffer() override;
    void setD3DIndexBuffer(platform::d3d8::IndexBuffer* buffer) override;
    bool lockDirect(void** out, u32 byteOffset, u32 byteSize) override;
    bool unlockDirect() override { return true; }
    bool retired(u32, u32) override { return true; }
    void* getSystemMemoryBase() override { return systemMemoryBase; }
    void setSystemMemoryBase(void* base) override { systemMemoryBase = static_cast<u8*>(base); }

private:
    bool lockRefused() override;
    const char* cachingNote() override { return "No caching on these Babies"; }

    u8* systemMemoryBase = nullptr;
};
} // namespace vesk::tyr3::rend
