// Vertex and index blocks: the renderer's handles on runs of vertices of one vertex format
// and on runs of 16- or 32-bit indexes.
//
// Drawing code gets blocks from the renderer (inside a block cluster) or, for plain heap
// data, from the class registry ("vesk.tyr3.rend.VertexBlock.Memory"), fills them through
// lock/unlock or write and binds them with IRenderer::setVertexBlock / setIndexBlock.
//
//   void* data = nullptr;
//   if (block->lock(&data, 0, 0)) { fill(data); block->unlock(true); }
//
// The public interfaces (ids 500001, 500002) are what every caller uses; the internal
// extensions (ids 1100010, 1100020) are what the renderer's stream binding, the mappers and
// the clusters use on device-backed blocks.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/IBase.h"

namespace platform::d3d8
{
class VertexBuffer;
class IndexBuffer;
} // namespace platform::d3d8

namespace vesk::tyr3::io
{
class Stream;
class AsyncJob;
} // namespace vesk::tyr3::io

namespace vesk::tyr3::rend
{
class VertexBlockMapper;
class IndexBlockMapper;

class VertexBlock : public IBase
{
public:
    static constexpr u32 IID = IID_IVertexBlock;

    // A write pointer to the block's data from byteOffset; byteSize 0 means the whole block.
    virtual bool lock(void** out, u32 byteOffset, u32 byteSize) = 0;
    // Ends a lock.
    virtual bool unlock(bool freeStaging) = 0;
    // Copies byteSize bytes (the whole block when 0) to byteOffset.
    virtual bool write(const void* source, u32 byteOffset, u32 byteSize) = 0;
    virtual u32 getVertexFormat() = 0;
    virtual u32 getFlags() = 0;
    // Bytes per vertex.
    virtual u32 getStride() = 0;
    virtual u32 getByteSize() = 0;
    virtual u32 getVertexCount() = 0;
};

class IndexBlock : public IBase
{
public:
    static constexpr u32 IID = IID_IIndexBlock;

    virtual bool lock(void** out, u32 byteOffset, u32 byteSize) = 0;
    virtual bool unlock() = 0;
    virtual bool write(const void* source, u32 byteOffset, u32 byteSize) = 0;
    virtual u32 getIndexCount() = 0;
    virtual u32 getByteSize() = 0;
    // 2 or 4.
    virtual u32 getIndexSize() = 0;
    virtual u32 getFlags() = 0;
    virtual bool is32Bit() = 0;
};

// A vertex block placed in a device buffer.
class VertexBlockInternal : public VertexBlock
{
public:
    static constexpr u32 IID = IID_IVertexBlockInternal;

    virtual void setD3DVertexBuffer(platform::d3d8::VertexBuffer* buffer) = 0;
    virtual platform::d3d8::VertexBuffer* getD3DVertexBuffer() = 0;
    virtual void setMapper(VertexBlockMapper* mapper) = 0;
    virtual VertexBlockMapper* getMapper() = 0;
    virtual void setFirstVertex(u32 first) = 0;
    virtual void setLastVertex(u32 last) = 0;
    virtual u32 getFirstVertex() = 0;
    virtual u32 getLastVertex() = 0;
    virtual void* getStagingBuffer() = 0;
    virtual u32 getDeviceByteSize() = 0;
    virtual u32 getFVF() = 0;
    virtual u32 getDeviceStride() = 0;
    virtual void freeStagingBuffer() = 0;
    virtual bool doCachingOld(io::Stream* stream, bool read) = 0;
    virtual bool doCaching(io::AsyncJob* job, u32* position, bool read) = 0;
    virtual bool lockDirect(void** out, u32 byteOffset, u32 byteSize) = 0;
    virtual bool unlockDirect() = 0;
    virtual bool isWritten() = 0;
    virtual bool retired(u32 a, u32 b) = 0;
};

// An index block placed in a device buffer.
class IndexBlockInternal : public IndexBlock
{
public:
    static constexpr u32 IID = IID_IIndexBlockInternal;

    virtual void setMapper(IndexBlockMapper* mapper) = 0;
    virtual IndexBlockMapper* getMapper() = 0;
    virtual void setFirstIndex(u32 first) = 0;
    virtual void setLastIndex(u32 last) = 0;
    virtual u32 getFirstIndex() = 0;
    virtual u32 getLastIndex() = 0;
    virtual platform::d3d8::IndexBuffer* getD3DIndexBuffer() = 0;
    virtual void setD3DIndexBuffer(platform::d3d8::IndexBuffer* buffer) = 0;
    virtual bool doCachingOld(io::Stream* stream, bool read) = 0;
    virtual bool doCaching(io::AsyncJob* job, u32* position, bool read) = 0;
    virtual bool lockDirect(void** out, u32 byteOffset, u32 byteSize) = 0;
    virtual bool unlockDirect() = 0;
    virtual bool isWritten() = 0;
    virtual bool retired(u32 a, u32 b) = 0;
};

// A vertex block whose data lives in its mapper's system-memory area (flag 0x20).
class SysmemVertexBlockInternal : public VertexBlockInternal
{
public:
    static constexpr u32 IID = IID_ISysmemVertexBlock;

    virtual void setSystemMemoryBase(void* base) = 0;
    virtual void* getSystemMemoryBase() = 0;
};

// An index block whose data lives in its mapper's system-memory area (flag 0x20).
class SysmemIndexBlockInternal : public IndexBlockInternal
{
public:
    static constexpr u32 IID = IID_ISysmemIndexBlock;

    virtual void* getSystemMemoryBase() = 0;
    virtual void setSystemMemoryBase(void* base) = 0;
};

// Block flags (the same values for vertex and index blocks and their mappers).
enum BlockFlag : u32
{
    BF_Static = 0x1,        // filled once
    BF_Dynamic = 0x2,       // refilled freely through the mapper's ring
    BF_OwnStatic = 0x4,     // static, with a buffer of its own, lockable again
    BF_SystemPool = 0x8,    // the device buffer lives in the system-memory pool
    BF_VertexShader = 0x10, // feeds vertex shaders
    BF_SystemMemory = 0x20, // no device buffer: a heap area of the mapper
};

// True when blocks of the format lock device memory directly (no conversion bits 1 and 3).
bool isDirectVertexFormat(u32 format);

// Bytes per vertex of an engine vertex format.
u32 vertexSizeOfFormat(u32 format);

// The Direct3D vertex format code and vertex size of an engine vertex format.
struct FVFInfo
{
    u32 fvf = 0;
    u32 stride = 0;
};
FVFInfo vertexFormatToFVF(u32 format);
} // namespace vesk::tyr3::rend
