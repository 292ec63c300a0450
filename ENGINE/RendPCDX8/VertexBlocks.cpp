/*
 * Gives vertex blocks access to their mapper's shared memory, directly or through a heap staging
 * buffer. For a direct format, lock returns the block's own memory; for other formats it returns
 * the staging buffer, and unlock has the manager convert that into the block's memory before
 * unlockDirect ends the access. The base class runs these steps, while the subclasses supply the
 * memory: a Direct3D buffer or its ring for managed blocks, a heap area for the others. That
 * memory may be made as late as the first direct lock or staged unlock.
 */
#include "ENGINE/RendPCDX8/VertexBlocks.h"

#include "ENGINE/RendPCDX8/BlockCluster.h"
#include "ENGINE/RendPCDX8/BlockClusterManager.h"
#include "ENGINE/RendPCDX8/VertexBlockMapper.h"
#include "foundation/Log.h"
#include "io/AsyncMultiStreamer.h"
#include "io/Stream.h"
#include "platform/d3d8/Resources.h"

#include <cstdlib>
#include <cstring>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

// ---- shared steps ----

VertexBlockBase::VertexBlockBase(BlockClusterManager* manager, u32 flags, u32 vertexFormat, u32 vertexCount)
    : vertexCount(vertexCount), vertexFormat(vertexFormat), flags(flags), manager(manager)
{
    FVFInfo info = vertexFormatToFVF(vertexFormat);
    fvf = info.fvf;
    stride = deviceStride = info.stride;
    byteSize = deviceByteSize = stride * vertexCount;
}

VertexBlockBase::~VertexBlockBase()
{
    // Leaving the mapper may release the cluster and the mapper with it.
    VertexBlockMapper* from = mapper;
    mapper = nullptr;
    if (from) from->removeBlock(this);
    freeStagingBuffer();
}

bool VertexBlockBase::lock(void** out, u32 byteOffset, u32 byteSize)
{
    if (!out || !lockable || lockRefused()) return false;
    // A byteSize of 0 stands for the whole block, so it passes only at offset 0: with 3200 device
    // bytes, offset 100 and size 0 give 3300 and are refused. The 64-bit sum cannot wrap. Dynamic
    // blocks are exempt because their deviceByteSize follows the last lock and does not bound the
    // next.
    if (!(flags & BF_Dynamic) && u64(byteOffset) + (byteSize ? byteSize : deviceByteSize) > deviceByteSize)
    {
        KV_LOG_ERROR << "vertex block lock of " << byteSize << " bytes at " << byteOffset << " outside its "
                     << deviceByteSize << " bytes";
        return false;
    }
    if (isDirectVertexFormat(vertexFormat)) return lockDirect(out, byteOffset, byteSize);
    // At least one byte is requested, since calloc may return null for size 0 and that would look
    // like a failed allocation. The zeroed buffer is kept for later locks until it is freed.
    if (!staging) staging = std::calloc(this->byteSize ? this->byteSize : 1, 1);
    if (!staging) return false;
    *out = staging;
    return true;
}

bool VertexBlockBase::unlock(bool freeStaging)
{
    if (staging)
    {
        // The memory has to exist before the conversion can write to it. For a managed block the
        // unlockDirect below succeeds only with a direct lock open, so the conversion has to leave
        // one.
        if (!ensureMemory()) return false;
        if (manager) manager->convertVertexFormat(this);
    }
    // A static managed block loses its lockability here, even if unlockDirect then fails; a
    // system-memory block keeps it.
    if ((flags & BF_Static) && !staysLockable()) lockable = false;
    if (freeStaging) freeStagingBuffer();
    if (!unlockDirect()) return false;
    written = true;
    return true;
}

bool VertexBlockBase::write(const void* source, u32 byteOffset, u32 byteSize)
{
    void* target = nullptr;
    if (!source || !lock(&target, byteOffset, byteSize) || !target) return false;
    const u32 n = byteSize ? byteSize : deviceByteSize;
    // A staging buffer holds byteSize bytes, whatever the device side asks for.
    const u32 room = staging && target == staging ? this->byteSize : n;
    std::memcpy(target, source, n <= room ? n : room);
    return unlock(true);
}

void VertexBlockBase::freeStagingBuffer()
{
    std::free(staging);
    staging = nullptr;
}

// Calls lockDirect rather than lock, so neither the lockable flag nor an open cluster stops
// caching. *out is cleared first because lockDirect can answer true without setting it, for
// instance when the flags select no memory; that case has its own message.
bool VertexBlockBase::lockForCaching(void** out, const char* lockFailed, const char* nullPointer)
{
    *out = nullptr;
    if (!lockDirect(out, 0, 0))
    {
        if (logCaching) KV_LOG_ERROR << lockFailed;
        return false;
    }
    if (!*out)
    {
        if (logCaching) KV_LOG_ERROR << nullPointer;
        return false;
    }
    return true;
}

bool VertexBlockBase::doCachingOld(io::Stream* stream, bool read)
{
    void* data = nullptr;
    if (!stream || !lockForCaching(&data, "doCachingOld1", "doCachingOld2")) return false;
    if (read)
        stream->read(data, deviceByteSize);
    else
        stream->write(data, deviceByteSize);
    unlockDirect();
    return true;
}

// Adds the transfer to the job and moves *position past this block, so that consecutive calls pack
// blocks without gaps: 4096 becomes 7296 after a block of 3200 bytes.
bool VertexBlockBase::doCaching(io::AsyncJob* job, u32* position, bool read)
{
    void* data = nullptr;
    if (!job || !position || !lockForCaching(&data, "doCaching1", "doCaching2")) return false;
    if (read)
        job->addRead(data, *position, deviceByteSize);
    else
        job->addWrite(data, *position, deviceByteSize);
    *position += deviceByteSize;
    return true; // stays locked until the restore finishes
}

// ---- managed blocks ----

ManagedVertexBlock::ManagedVertexBlock(BlockClusterManager* manager, u32 flags, u32 vertexFormat,
                                       u32 vertexCount)
    : VertexBlockBase(manager, flags, vertexFormat, vertexCount)
{
    if (!manager) return;
    if (flags & BF_Static) manager->addToCounter(BlockClusterManager::StaticVertexBlocks, 1);
    if (flags & BF_OwnStatic) manager->addToCounter(BlockClusterManager::ExclusiveVertexBlocks, 1);
    if (flags & BF_Dynamic) manager->addToCounter(BlockClusterManager::DynamicVertexBlocks, 1);
}

ManagedVertexBlock::~ManagedVertexBlock()
{
    // A block detached by setMapper(nullptr) has no manager any more and leaves the counters
    // alone; otherwise this mirrors the constructor.
    if (!manager) return;
    if (flags & BF_Static) manager->addToCounter(BlockClusterManager::StaticVertexBlocks, -1);
    if (flags & BF_OwnStatic) manager->addToCounter(BlockClusterManager::ExclusiveVertexBlocks, -1);
    if (flags & BF_Dynamic) manager->addToCounter(BlockClusterManager::DynamicVertexBlocks, -1);
}

IBase* ManagedVertexBlock::queryInterface(u32 id)
{
    if (id == IBase::IID || id == VertexBlock::IID || id == VertexBlockInternal::IID)
        return static_cast<VertexBlockInternal*>(this);
    return nullptr;
}

void ManagedVertexBlock::setMapper(VertexBlockMapper* newMapper)
{
    mapper = newMapper;
    ring = newMapper ? queryInterfaceAs<IVertexRing>(newMapper) : nullptr;
    if (newMapper) return;
    // Detached by a mapper that is going away (with its manager): the block keeps its
    // owner's reference but has nowhere to draw from.
    manager = nullptr;
    vertexBuffer = nullptr;
    openLocks = 0;
}

bool ManagedVertexBlock::lockRefused()
{
    BlockCluster* cluster = mapper ? mapper->getCluster() : nullptr;
    return cluster && cluster->isOpen();
}

bool ManagedVertexBlock::ensureMemory()
{
    if (vertexBuffer) return true;
    // vertexBuffer is tested again because create reports on the mapper; this block receives its
    // pointer separately, through setD3DVertexBuffer.
    return mapper && mapper->create() && vertexBuffer;
}

bool ManagedVertexBlock::lockDirect(void** out, u32 byteOffset, u32 byteSize)
{
    if (!ensureMemory()) return false;
    if (byteSize == 0) byteSize = deviceByteSize;
    if (flags & (BF_Static | BF_OwnStatic))
    {
        u8* data = nullptr;
        // The offset is relative to the block: stride 32, firstVertex 100 and byteOffset 64 lock
        // the shared buffer from byte 3264.
        if (d3d::failed(vertexBuffer->lock(byteOffset + deviceStride * firstVertex, byteSize, &data, 0)))
            return false;
        *out = data;
        ++openLocks;
    }
    else if (flags & BF_Dynamic)
    {
        u32 start = 0, end = 0;
        if (!ring || !ring->lockRing(out, byteSize, &start, &end)) return false;
        ++openLocks;
        // The block now describes the range just taken; byteOffset plays no part. With stride 32
        // and the range 6400 to 9600, firstVertex is 200, lastVertex 299 and vertexCount 100.
        // firstVertex is exact only when the range starts at a multiple of the stride.
        const u32 size = deviceStride ? deviceStride : 1;
        deviceByteSize = byteSize;
        firstVertex = start / size;
        lastVertex = end / size - 1;
        vertexCount = byteSize / size;
    }
    return true;
}

bool ManagedVertexBlock::unlockDirect()
{
    // Only this block's own locks are ended: the buffer is shared with other blocks.
    if (!vertexBuffer || openLocks == 0) return false;
    --openLocks;
    return d3d::succeeded(vertexBuffer->unlock());
}

bool ManagedVertexBlock::retired(u32, u32)
{
    KV_LOG_ERROR << "Should not be used anymore due to managed blocks";
    return true;
}

// ---- system-memory blocks ----

SysmemVertexBlock::SysmemVertexBlock(BlockClusterManager* manager, u32 flags, u32 vertexFormat,
                                     u32 vertexCount)
    : VertexBlockBase(manager, flags, vertexFormat, vertexCount)
{
    logCaching = false;
}

IBase* SysmemVertexBlock::queryInterface(u32 id)
{
    if (id == IBase::IID || id == VertexBlock::IID || id == VertexBlockInternal::IID ||
        id == SysmemVertexBlockInternal::IID)
        return static_cast<SysmemVertexBlockInternal*>(this);
    return nullptr;
}

void SysmemVertexBlock::setD3DVertexBuffer(d3d::VertexBuffer*)
{
    KV_LOG_ERROR << "cannot set vertexbuffer on sysmem";
}

d3d::VertexBuffer* SysmemVertexBlock::getD3DVertexBuffer()
{
    KV_LOG_ERROR << "cannot get vertexbuffer on sysmem";
    return nullptr;
}

void SysmemVertexBlock::setMapper(VertexBlockMapper* newMapper)
{
    mapper = newMapper;
    if (newMapper) return;
    manager = nullptr;
    systemMemoryBase = nullptr;
}

bool SysmemVertexBlock::lockRefused()
{
    return manager && manager->isInCluster();
}

bool SysmemVertexBlock::ensureMemory()
{
    // The answer is true even when create fails; lockDirect notices the failure by the null
    // systemMemoryBase.
    if (!systemMemoryBase && mapper) mapper->create();
    return true;
}

bool SysmemVertexBlock::lockDirect(void** out, u32 byteOffset, u32 byteSize)
{
    ensureMemory();
    if (!(flags & BF_SystemMemory)) return true;
    if (!systemMemoryBase) return false;
    if (byteSize == 0) byteSize = deviceByteSize;
    const u64 start = u64(stride) * firstVertex + byteOffset;
    // The limit is the whole area, not the block's own range. Stride 32, firstVertex 2000 and 1536
    // bytes end at exactly 65536 and pass; one vertex more is refused.
    if (start + byteSize > VertexBlockMapper::SystemMemoryAreaSize)
    {
        KV_LOG_ERROR << "system-memory vertex block lock past its area";
        return false;
    }
    *out = systemMemoryBase + start;
    return true;
}
} // namespace vesk::tyr3::rend
