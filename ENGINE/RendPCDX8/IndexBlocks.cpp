/*
 * Gives index blocks their locking, writing and cache transfer over storage owned by a mapper. The
 * base class checks a request in lock and leaves the address to lockDirect, which managed blocks
 * answer from a device buffer and system-memory blocks from a heap area. Both ask the mapper to
 * create its storage on first use. The caching methods call lockDirect themselves, so they bypass
 * the checks in lock and still reach a static block that has been closed to further locks.
 */
#include "ENGINE/RendPCDX8/IndexBlocks.h"

#include "ENGINE/RendPCDX8/BlockCluster.h"
#include "ENGINE/RendPCDX8/BlockClusterManager.h"
#include "ENGINE/RendPCDX8/IndexBlockMapper.h"
#include "foundation/Log.h"
#include "io/AsyncMultiStreamer.h"
#include "io/Stream.h"
#include "platform/d3d8/Resources.h"

#include <cstring>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

// ---- shared steps ----

IndexBlockBase::IndexBlockBase(BlockClusterManager* manager, u32 flags, u32 indexFormat, u32 indexCount)
    : indexCount(indexCount), flags(flags), manager(manager)
{
    // Format 0 means 16-bit indexes and any other value 32-bit: 300 indexes take 600 or 1200
    // bytes.
    d3dFormat = indexFormat == 0 ? IndexFormat16 : IndexFormat32;
    indexSize = indexFormat == 0 ? 2 : 4;
    byteSize = indexSize * indexCount;
}

IndexBlockBase::~IndexBlockBase()
{
    // Leaving the mapper may release the cluster and the mapper with it.
    IndexBlockMapper* from = mapper;
    // Cleared before the call, since nothing may touch the mapper once removeBlock has run.
    mapper = nullptr;
    if (from) from->removeBlock(this);
}

bool IndexBlockBase::lock(void** out, u32 byteOffset, u32 byteSize)
{
    if (!out || !lockable || lockRefused()) return false;
    // Size 0 stands for the whole block, so it fits only at offset 0: on a 600-byte block, offset
    // 2 with size 0 gives 602 and is refused. The 64-bit sum cannot wrap. Dynamic blocks are
    // exempt because their lock sets a new size.
    if (!(flags & BF_Dynamic) && u64(byteOffset) + (byteSize ? byteSize : this->byteSize) > this->byteSize)
    {
        KV_LOG_ERROR << "index block lock of " << byteSize << " bytes at " << byteOffset << " outside its "
                     << this->byteSize << " bytes";
        return false;
    }
    return lockDirect(out, byteOffset, byteSize);
}

bool IndexBlockBase::unlock()
{
    // A static block is filled once: after its first unlock, lock and write refuse it.
    if (flags & BF_Static) lockable = false;
    unlockDirect();
    written = true;
    return true;
}

bool IndexBlockBase::write(const void* source, u32 byteOffset, u32 byteSize)
{
    // lockDirect can succeed without setting the pointer, so the pointer is tested as well as the
    // result.
    void* target = nullptr;
    if (!source || !lock(&target, byteOffset, byteSize) || !target) return false;
    std::memcpy(target, source, byteSize ? byteSize : this->byteSize);
    unlock();
    return true;
}

bool IndexBlockBase::doCachingOld(io::Stream* stream, bool read)
{
    if (const char* note = cachingNote()) KV_LOG_ERROR << note;
    void* data = nullptr;
    if (!stream || !lockDirect(&data, 0, 0) || !data) return false;
    if (read)
        stream->read(data, byteSize);
    else
        stream->write(data, byteSize);
    unlockDirect();
    return true;
}

bool IndexBlockBase::doCaching(io::AsyncJob* job, u32* position, bool read)
{
    // The job moves the data later, so the memory must stay locked after this returns. Advancing
    // position by byteSize places the next block's data directly behind this one's.
    if (const char* note = cachingNote()) KV_LOG_ERROR << note;
    void* data = nullptr;
    if (!job || !position || !lockDirect(&data, 0, 0) || !data) return false;
    if (read)
        job->addRead(data, *position, byteSize);
    else
        job->addWrite(data, *position, byteSize);
    *position += byteSize;
    return true; // stays locked until the restore finishes
}

// ---- managed blocks ----

IBase* ManagedIndexBlock::queryInterface(u32 id)
{
    if (id == IBase::IID || id == IndexBlock::IID || id == IndexBlockInternal::IID)
        return static_cast<IndexBlockInternal*>(this);
    return nullptr;
}

void ManagedIndexBlock::setMapper(IndexBlockMapper* newMapper)
{
    mapper = newMapper;
    // A null mapper means the block is detached: the buffer pointer goes, and zeroing openLocks
    // keeps a late unlock from reaching the buffer.
    if (newMapper) return;
    manager = nullptr;
    indexBuffer = nullptr;
    openLocks = 0;
}

bool ManagedIndexBlock::lockRefused()
{
    // While the cluster is open, blocks may still be added; a lock would create the buffer and
    // close the mapper to them.
    BlockCluster* cluster = mapper ? mapper->getCluster() : nullptr;
    return cluster && cluster->isOpen();
}

bool ManagedIndexBlock::lockDirect(void** out, u32 byteOffset, u32 size)
{
    if (!indexBuffer && mapper) mapper->create();
    if (!indexBuffer) return false;
    if (size == 0) size = byteSize;
    u8* data = nullptr;
    if (flags & (BF_Static | BF_OwnStatic))
    {
        // The block's range starts at firstIndex in the shared buffer: with 2-byte indexes,
        // firstIndex 300 and byteOffset 10 lock from byte 610.
        if (d3d::failed(indexBuffer->lock(byteOffset + indexSize * firstIndex, size, &data, 0))) return false;
    }
    else if (flags & BF_Dynamic)
    {
        // Each dynamic lock takes the next stretch of the ring and ignores byteOffset. At position
        // 600, 300 bytes of 16-bit indexes become indexes 300 to 449 and the position moves to
        // 900.
        const u32 position = mapper ? mapper->getUsedBytes() : 0;
        const u32 capacity = mapper ? mapper->getCapacity() : IndexBlockMapper::DynamicSize;
        if (size > capacity) return false;
        u64 end = u64(position) + size;
        u32 first = 0;
        if (end > capacity)
        {
            // A request that would pass the end restarts at 0. Discard lets the device supply
            // fresh memory while earlier draws still read the old contents; at 1048000, 1200 bytes
            // would end at 1049200, past 1048576, so the position becomes 1200.
            if (d3d::failed(indexBuffer->lock(0, size, &data, d3d::LockDiscard))) return false;
            end = size;
        }
        else
        {
            // NoOverwrite promises the device that data already in use is left alone, which holds
            // because the ring only moves forward until a discard.
            if (d3d::failed(indexBuffer->lock(position, size, &data, d3d::LockNoOverwrite))) return false;
            first = position / indexSize;
        }
        // The block takes on the size and range of this lock, so these values change with every
        // dynamic lock.
        indexCount = size / indexSize;
        byteSize = size;
        firstIndex = first;
        lastIndex = u32(end / indexSize) - 1;
        if (mapper) mapper->setUsedBytes(u32(end));
    }
    else
    {
        // Reports success with the out pointer untouched; callers must test the pointer.
        return true;
    }
    *out = data;
    ++openLocks;
    return true;
}

bool ManagedIndexBlock::unlockDirect()
{
    // Only this block's own locks are ended: the buffer is shared with other blocks.
    if (indexBuffer && openLocks > 0)
    {
        --openLocks;
        indexBuffer->unlock();
    }
    return true;
}

bool ManagedIndexBlock::retired(u32, u32)
{
    KV_LOG_ERROR << "Should not be used anymore due to managed blocks";
    return true;
}

// ---- system-memory blocks ----

IBase* SysmemIndexBlock::queryInterface(u32 id)
{
    // The extra interface is how the mapper tells these blocks from managed ones before handing
    // out storage.
    if (id == IBase::IID || id == IndexBlock::IID || id == IndexBlockInternal::IID ||
        id == SysmemIndexBlockInternal::IID)
        return static_cast<SysmemIndexBlockInternal*>(this);
    return nullptr;
}

bool SysmemIndexBlock::write(const void* source, u32 byteOffset, u32 byteSize)
{
    KV_LOG_ERROR << "Update called Why??";
    return IndexBlockBase::write(source, byteOffset, byteSize);
}

void SysmemIndexBlock::setMapper(IndexBlockMapper* newMapper)
{
    mapper = newMapper;
    if (newMapper) return;
    manager = nullptr;
    systemMemoryBase = nullptr;
}

d3d::IndexBuffer* SysmemIndexBlock::getD3DIndexBuffer()
{
    KV_LOG_ERROR << "cannot get indexbuffer on sysmem";
    return nullptr;
}

void SysmemIndexBlock::setD3DIndexBuffer(d3d::IndexBuffer*)
{
    KV_LOG_ERROR << "cannot set indexbuffer on sysmem";
}

bool SysmemIndexBlock::lockRefused()
{
    return manager && manager->isInCluster();
}

bool SysmemIndexBlock::lockDirect(void** out, u32 byteOffset, u32 size)
{
    if (!systemMemoryBase && mapper) mapper->create();
    if (!(flags & BF_SystemMemory)) return true;
    if (!systemMemoryBase)
    {
        KV_LOG_ERROR << "m_pDX8SysmemIndexBuffer is NULL";
        return false;
    }
    // The base is the start of the shared area, so the block's own offset is added: firstIndex 300
    // with 2-byte indexes and byteOffset 10 gives 610.
    const u64 start = u64(indexSize) * firstIndex + byteOffset;
    // Checks against the whole 65536-byte area, since addBlock assigns ranges without testing the
    // room left.
    if (start + (size ? size : byteSize) > IndexBlockMapper::SystemMemoryAreaSize)
    {
        KV_LOG_ERROR << "system-memory index block lock past its area";
        return false;
    }
    *out = systemMemoryBase + start;
    return true;
}
} // namespace vesk::tyr3::rend
