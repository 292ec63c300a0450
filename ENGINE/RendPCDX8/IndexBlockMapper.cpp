/*
 * Shares one device index buffer, or one heap area, among the index blocks of a cluster. Blocks
 * are added first and get their ranges then; create makes the storage and hands its pointer to
 * them, often from a block's first lock. Static storage is sized by the bytes added so far, while
 * dynamic storage has a fixed size and usedBytes is its ring position, moved by the blocks as they
 * lock. validate drops and remakes dynamic buffers around a device reset. Blocks and mapper point
 * at each other without references, so whichever goes first must clear the other's pointer.
 */
#include "ENGINE/RendPCDX8/IndexBlockMapper.h"

#include "ENGINE/RendPCDX8/BlockCluster.h"
#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/DeviceBindings.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "foundation/Log.h"
#include "platform/d3d8/Device.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

namespace
{
// Raised on each successful creation and lowered on each release, across all mappers.
i32 liveIndexBuffers = 0;
}

// Index mappers book nothing in the manager's statistics: the manager is not kept.
IndexBlockMapper::IndexBlockMapper(IRenderer* renderer, BlockClusterManager*, BlockCluster* cluster,
                                   d3d::Device* device, bool is32Bit, u32 flags)
    : renderer(renderer), cluster(cluster), device(device), wide(is32Bit), flags(flags)
{
    if (device) device->addRef();
}

IndexBlockMapper::~IndexBlockMapper()
{
    // The buffer goes while the blocks can still be told; then their mapper pointers are cleared,
    // so a block destroyed later does not call removeBlock on a dead mapper.
    releaseBuffer();
    for (IndexBlockInternal* block : blocks)
        block->setMapper(nullptr);
    if (device) device->release();
}

IBase* IndexBlockMapper::queryInterface(u32 id)
{
    return id == IBase::IID || id == IID ? this : nullptr;
}

i32 IndexBlockMapper::getLiveBufferCount()
{
    return liveIndexBuffers;
}

bool IndexBlockMapper::isStatic() const
{
    return (flags & (BF_Static | BF_OwnStatic)) != 0;
}

bool IndexBlockMapper::dynamic() const
{
    return (flags & BF_Dynamic) != 0;
}

u32 IndexBlockMapper::getUsedBytes() const
{
    // System-memory bytes are counted in systemMemoryUsed instead, so such a mapper reports 0 here
    // and ignores setUsedBytes.
    return (flags & BF_SystemMemory) ? 0 : usedBytes;
}

void IndexBlockMapper::setUsedBytes(u32 bytes)
{
    if (!(flags & BF_SystemMemory)) usedBytes = bytes;
}

u32 IndexBlockMapper::getCapacity() const
{
    return dynamic() ? DynamicSize : StaticCapacity;
}

u32 IndexBlockMapper::getFreeBytes() const
{
    // For a dynamic mapper this is the room left before the ring wraps, not a limit on adding
    // blocks.
    if (dynamic()) return usedBytes < DynamicSize ? DynamicSize - usedBytes : 0;
    if (flags & BF_SystemMemory)
        return systemMemoryUsed < SystemMemoryAreaSize ? SystemMemoryAreaSize - systemMemoryUsed : 0;
    return StaticCapacity - usedBytes;
}

bool IndexBlockMapper::addBlock(IndexBlockInternal* block)
{
    IndexBlockInternal* placed = queryInterfaceAs<IndexBlockInternal>(block);
    if (!placed) return false;
    const u32 bytes = placed->getByteSize();
    const u32 size = placed->getIndexSize() ? placed->getIndexSize() : 2;
    // Ranges are appended in call order, and the last index is inclusive. With 16-bit indexes and
    // 600 bytes used, a 300-byte block gets indexes 300 to 449 and leaves 900 used. A dynamic
    // block gets no range here; its lock assigns one.
    if (isStatic())
    {
        placed->setFirstIndex(usedBytes / size);
        placed->setLastIndex((usedBytes + bytes) / size - 1);
        usedBytes += bytes;
    }
    else if (flags & BF_SystemMemory)
    {
        placed->setFirstIndex(systemMemoryUsed / size);
        placed->setLastIndex((systemMemoryUsed + bytes) / size - 1);
        systemMemoryUsed += bytes;
    }
    placed->setMapper(this);
    blocks.push_back(placed);
    return true;
}

void IndexBlockMapper::removeBlock(IndexBlockInternal* block)
{
    auto it = std::find(blocks.begin(), blocks.end(), block);
    if (it == blocks.end()) return;
    const bool last = it + 1 == blocks.end();
    blocks.erase(it);
    // Only the last range can be given back (see the vertex mapper).
    u32& used = (flags & BF_SystemMemory) ? systemMemoryUsed : usedBytes;
    // A dynamic mapper's usedBytes is a ring position, not a sum of block sizes, so it stays.
    // Removing a middle static block leaves its bytes unused.
    if (!dynamic() && last && used >= block->getByteSize()) used -= block->getByteSize();
    // The cluster may release itself, and this mapper with it: nothing may follow.
    if (cluster) cluster->removeIndexBlock(block);
}

void IndexBlockMapper::handBufferToBlocks()
{
    for (IndexBlockInternal* block : blocks)
        block->setD3DIndexBuffer(indexBuffer);
}

bool IndexBlockMapper::create()
{
    // Returns before the device path because system-memory blocks take a base pointer and log an
    // error when given a device buffer.
    if (flags & BF_SystemMemory)
    {
        if (!systemMemory) systemMemory = static_cast<u8*>(std::calloc(SystemMemoryAreaSize, 1));
        if (!systemMemory) return false;
        for (IndexBlockInternal* block : blocks)
            if (auto* sysmem = queryInterfaceAs<SysmemIndexBlockInternal>(block))
                if (sysmem->getSystemMemoryBase() != systemMemory) sysmem->setSystemMemoryBase(systemMemory);
        return true;
    }
    const d3d::Format format = wide ? d3d::FmtIndex32 : d3d::FmtIndex16;
    u32 usage = d3d::UsageWriteOnly;
    d3d::Pool pool = d3d::PoolDefault;
    // With mixed vertex processing, buffers flagged for vertex shaders are set up for software
    // processing; the pool chosen here applies to dynamic buffers, as static ones use the managed
    // or system pool.
    if ((flags & BF_VertexShader) && renderer && renderer->getDeviceBehaviour() == DBMMixedVertexProcessing)
    {
        pool = d3d::PoolSystemMem;
        usage = d3d::UsageWriteOnly | d3d::UsageSoftwareProcessing;
    }
    // A buffer that exists is handed out again, never replaced.
    if (!indexBuffer && device)
    {
        // Starts as a failure, so flags that are neither static nor dynamic leave the buffer null
        // and the live count unchanged.
        d3d::Result r = d3d::ErrInvalidCall;
        const bool systemPool = (flags & BF_SystemPool) != 0;
        if (isStatic())
            r = device->createIndexBuffer(usedBytes, systemPool ? 0 : usage, format,
                                          systemPool ? d3d::PoolSystemMem : d3d::PoolManaged, &indexBuffer);
        else if (dynamic())
            r = device->createIndexBuffer(DynamicSize,
                                          systemPool ? d3d::UsageDynamic : d3d::UsageDynamic | usage, format,
                                          systemPool ? d3d::PoolSystemMem : pool, &indexBuffer);
        if (d3d::failed(r))
            indexBuffer = nullptr;
        else
            ++liveIndexBuffers;
    }
    // Runs also when the buffer already existed, which gives it to blocks that lost their pointer.
    handBufferToBlocks();
    if (cluster) cluster->checkBuffers();
    return indexBuffer != nullptr;
}

void IndexBlockMapper::releaseBuffer()
{
    if (indexBuffer)
    {
        // The device's own binding is dropped first, so a count above 0 means someone else still
        // holds the buffer.
        u32 left = releaseUnbound(indexBuffer);
        if (left != 0) KV_LOG_ERROR << "indexBuffer release error:" << left;
        --liveIndexBuffers;
        indexBuffer = nullptr;
    }
    std::free(systemMemory);
    systemMemory = nullptr;
    // usedBytes and the blocks' ranges are kept, so a later create makes a static buffer of the
    // same size in which the ranges still fit.
    for (IndexBlockInternal* block : blocks)
    {
        if (auto* sysmem = queryInterfaceAs<SysmemIndexBlockInternal>(block))
            sysmem->setSystemMemoryBase(nullptr);
        else
            block->setD3DIndexBuffer(nullptr);
    }
}

bool IndexBlockMapper::createDynamic()
{
    if (!dynamic())
    {
        KV_LOG_ERROR << "should not recreate non dynamic indexBuffer";
        return false;
    }
    const d3d::Format format = wide ? d3d::FmtIndex32 : d3d::FmtIndex16;
    const bool software =
        (flags & BF_VertexShader) && renderer && renderer->getDeviceBehaviour() == DBMMixedVertexProcessing;
    // A new buffer is empty, so the ring starts again at 0.
    usedBytes = 0;
    if (!device || d3d::failed(device->createIndexBuffer(
                       DynamicSize, d3d::UsageDynamic | d3d::UsageWriteOnly, format,
                       software ? d3d::PoolSystemMem : d3d::PoolDefault, &indexBuffer)))
    {
        indexBuffer = nullptr;
        return false;
    }
    ++liveIndexBuffers;
    return true;
}

bool IndexBlockMapper::validate(bool restore)
{
    if (!restore && !indexBuffer) return true;
    // Managed and system-pool resources survive a Direct3D 8 reset; default-pool ones must be
    // released before it, so just the dynamic buffers outside the system pool are handled.
    if (!dynamic() || (flags & BF_SystemPool)) return true;
    if (!restore)
    {
        // The blocks forget the buffer before it is released, so none is left with a dangling
        // pointer.
        for (IndexBlockInternal* block : blocks)
            block->setD3DIndexBuffer(nullptr);
        releaseUnbound(indexBuffer);
        --liveIndexBuffers;
        indexBuffer = nullptr;
        return true;
    }
    // A block locked between the two validate calls makes the buffer again through create, so one
    // may already be here.
    if (indexBuffer)
    {
        KV_LOG_ERROR << "cluster already created:" << (cluster ? cluster->getName() : std::string());
        releaseUnbound(indexBuffer);
        --liveIndexBuffers;
        indexBuffer = nullptr;
    }
    if (!createDynamic()) return false;
    handBufferToBlocks();
    return true;
}
} // namespace vesk::tyr3::rend
