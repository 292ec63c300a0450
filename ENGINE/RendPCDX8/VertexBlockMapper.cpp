/*
 * Places vertex blocks in one shared Direct3D 8 vertex buffer, or in one block of system memory,
 * and manages the life of that storage. Static blocks first get their ranges in addBlock; create
 * then makes a buffer of the declared size or of the bytes placed so far and hands it to the
 * blocks, and releaseBuffer takes it back. A dynamic mapper gives its blocks no ranges: its buffer
 * is a ring, written through lockRing. usedBytes serves both ways, as the end of the placed ranges
 * or as the ring's write position. Around a device reset, validate drops and remakes the dynamic
 * buffer.
 */
#include "ENGINE/RendPCDX8/VertexBlockMapper.h"

#include "ENGINE/RendPCDX8/BlockCluster.h"
#include "ENGINE/RendPCDX8/BlockClusterManager.h"
#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/DeviceBindings.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "foundation/Log.h"
#include "platform/d3d8/Device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

namespace
{
// Shared by every mapper and kept apart from the manager's counters: the device reset path in
// validate changes this count but leaves those alone.
i32 liveVertexBuffers = 0;

// The ring size a "Dynamic:<kilobytes>" cluster name asks for: the number read after the first
// eight characters, truncated, times 1024; 0 when the text holds no usable number.
u32 dynamicSizeFromName(const std::string& name, u32 current)
{
    if (name.find("Dynamic:") == std::string::npos) return current;
    if (name.size() < 8) return 0;
    double kilobytes = std::strtod(name.c_str() + 8, nullptr);
    // The negated test also refuses a NaN, and the upper bound keeps the multiplication within 32
    // bits. "Dynamic:512.7" gives 512 * 1024 = 524288 bytes.
    if (!(kilobytes >= 0.0) || kilobytes >= double(0xFFFFFFFFu / 1024u)) return 0;
    return u32(std::trunc(kilobytes)) * 1024u;
}
} // namespace

VertexBlockMapper::VertexBlockMapper(IRenderer* renderer, BlockClusterManager* manager, BlockCluster* cluster,
                                     d3d::Device* device, u32 vertexFormat, u32 flags)
    : renderer(renderer), manager(manager), cluster(cluster), device(device), vertexFormat(vertexFormat),
      flags(flags)
{
    if (device) device->addRef();
}

// The order matters: the buffer goes while the blocks can still be told to forget it, and the
// device reference taken in the constructor is given back last.
VertexBlockMapper::~VertexBlockMapper()
{
    releaseBuffer();
    // Blocks still held by their owners stay valid objects without a place.
    for (VertexBlockInternal* block : blocks)
        block->setMapper(nullptr);
    if (device) device->release();
}

IBase* VertexBlockMapper::queryInterface(u32 id)
{
    if (id == IBase::IID || id == IID) return this;
    // The ring is part of the mapper, so the pointer is good only while the mapper lives.
    if (id == IVertexRing::IID) return &ring;
    return nullptr;
}

i32 VertexBlockMapper::getLiveBufferCount()
{
    return liveVertexBuffers;
}

bool VertexBlockMapper::isStatic() const
{
    return (flags & (BF_Static | BF_OwnStatic)) != 0;
}

bool VertexBlockMapper::dynamic() const
{
    return (flags & BF_Dynamic) != 0;
}

// Tells whether the storage is already fixed in size. A static buffer of declared size stays open
// after its creation, since its size does not depend on the blocks placed; any other buffer closes
// the mapper as soon as it exists.
bool VertexBlockMapper::isClosed()
{
    if (flags & BF_SystemMemory) return false;
    u32 declared = cluster ? cluster->getStaticVertexBufferBytes() : 0;
    if (declared && (flags & BF_Static))
    {
        if (usedBytes > declared)
            KV_LOG_ERROR << "m_unVertexBufferUsageBytes " << usedBytes << " > StaticVertexBufferSize "
                         << declared;
        return false;
    }
    return vertexBuffer != nullptr;
}

// Room left for placing blocks. With 1000 bytes declared and 880 used, 120 are free; past the
// limit the answer is 0, so the unsigned subtractions cannot wrap.
u32 VertexBlockMapper::getFreeBytes() const
{
    if (dynamic()) return 0;
    if (flags & BF_SystemMemory)
        return systemMemoryUsed < SystemMemoryAreaSize ? SystemMemoryAreaSize - systemMemoryUsed : 0;
    if (usedBytes > StaticBufferLimit) return 0;
    u32 declared = cluster ? cluster->getStaticVertexBufferBytes() : 0;
    if (declared && (flags & BF_Static)) return usedBytes < declared ? declared - usedBytes : 0;
    return StaticBufferLimit - usedBytes;
}

u32 VertexBlockMapper::getUsedBytes() const
{
    return (flags & BF_SystemMemory) ? systemMemoryUsed : usedBytes;
}

void VertexBlockMapper::setUsedBytes(u32 bytes)
{
    usedBytes = bytes;
    if (flags & BF_SystemMemory) systemMemoryUsed = bytes;
}

u32 VertexBlockMapper::getCapacity() const
{
    if (dynamic()) return dynamicSize;
    if (flags & BF_SystemMemory) return SystemMemoryAreaSize;
    // For a static mapper this is what the blocks take up, even when the cluster declares a larger
    // buffer.
    return usedBytes;
}

// Gives the block the next free range and links it to this mapper, without creating any storage;
// the block gets its buffer or memory base from a later create. A dynamic mapper just links the
// block.
bool VertexBlockMapper::addBlock(VertexBlockInternal* block)
{
    VertexBlockInternal* placed = queryInterfaceAs<VertexBlockInternal>(block);
    if (!placed) return false;
    const u32 bytes = placed->getDeviceByteSize();
    // A stride of 0 would divide by zero below.
    const u32 stride = placed->getDeviceStride() ? placed->getDeviceStride() : 1;
    if (isStatic())
    {
        // Ranges are kept in vertices, the last one inclusive. With 880 bytes used and a stride of
        // 44, a block of 440 bytes gets vertices 20 to 29, and usedBytes becomes 1320.
        placed->setFirstVertex(usedBytes / stride);
        placed->setLastVertex((usedBytes + bytes) / stride - 1);
        usedBytes += bytes;
        if (manager)
            manager->addToCounter((flags & BF_Static) ? BlockClusterManager::StaticVertexBytes
                                                      : BlockClusterManager::ExclusiveVertexBytes,
                                  bytes);
        u32 declared = cluster ? cluster->getStaticVertexBufferBytes() : 0;
        if (declared && (flags & BF_Static) && usedBytes > declared)
            KV_LOG_ERROR << "m_unVertexBufferUsageBytes " << usedBytes << " > StaticVertexBufferSize "
                         << declared;
    }
    else if (flags & BF_SystemMemory)
    {
        placed->setFirstVertex(systemMemoryUsed / stride);
        placed->setLastVertex((systemMemoryUsed + bytes) / stride - 1);
        systemMemoryUsed += bytes;
        if (systemMemorySize && systemMemoryUsed > systemMemorySize)
            KV_LOG_ERROR << "m_unSysMemVertexBufferUsageBytes " << systemMemoryUsed
                         << " > m_sysMemBufferAllocationSize " << systemMemorySize;
    }
    placed->setMapper(this);
    blocks.push_back(placed);
    return true;
}

void VertexBlockMapper::removeBlock(VertexBlockInternal* block)
{
    auto it = std::find(blocks.begin(), blocks.end(), block);
    if (it == blocks.end()) return;
    // Has to be read before the erase, which invalidates the iterator.
    const bool last = it + 1 == blocks.end();
    blocks.erase(it);
    // Only the last range can be given back: the others would let a new block overlap a
    // live one (a dynamic mapper's ring position is not a block's to move).
    if (isStatic() && last && usedBytes >= block->getDeviceByteSize())
        usedBytes -= block->getDeviceByteSize();
    if ((flags & BF_SystemMemory) && last && systemMemoryUsed >= block->getDeviceByteSize())
        systemMemoryUsed -= block->getDeviceByteSize();
    // The cluster may release itself, and this mapper with it: nothing may follow.
    if (cluster) cluster->removeVertexBlock(block);
}

void VertexBlockMapper::choosePoolAndUsage(u32& usage, u32& pool)
{
    usage = d3d::UsageWriteOnly;
    pool = d3d::PoolDefault;
    if (!(flags & BF_VertexShader) || !renderer) return;
    const u32 version = renderer->getVertexShaderVersion();
    // Vertex shaders that the device will not run in hardware need a buffer the software vertex
    // pipeline can read, hence system memory and the software processing usage.
    if (renderer->getDeviceBehaviour() == DBMSoftwareVertexProcessing || !(version & 0x01010000u))
    {
        pool = d3d::PoolSystemMem;
        usage = d3d::UsageWriteOnly | d3d::UsageSoftwareProcessing;
    }
}

void VertexBlockMapper::handBufferToBlocks()
{
    for (VertexBlockInternal* block : blocks)
        block->setD3DVertexBuffer(vertexBuffer);
}

bool VertexBlockMapper::createDynamicBuffer(bool countIt)
{
    // resizeDynamic sets sizeFixed so that its new size is not overwritten by the one in the
    // cluster's name.
    if (!sizeFixed && cluster) dynamicSize = dynamicSizeFromName(cluster->getName(), dynamicSize);
    u32 usage = 0, pool = 0;
    choosePoolAndUsage(usage, pool);
    // Direct3D 8 takes an FVF of 0 for buffers whose layout comes from a vertex shader
    // declaration.
    const u32 fvf = (flags & BF_VertexShader) ? 0 : vertexFormatToFVF(vertexFormat).fvf;
    // A new buffer holds no data, so the ring starts again at its beginning.
    usedBytes = 0;
    if (!device || d3d::failed(device->createVertexBuffer(dynamicSize, usage | d3d::UsageDynamic, fvf,
                                                          d3d::Pool(pool), &vertexBuffer)))
    {
        vertexBuffer = nullptr;
        return false;
    }
    ++liveVertexBuffers;
    if (countIt && manager)
    {
        manager->addToCounter(BlockClusterManager::DynamicVertexBuffers, 1);
        manager->addToCounter(BlockClusterManager::DynamicVertexBytes, dynamicSize);
    }
    return true;
}

bool VertexBlockMapper::create()
{
    if (flags & BF_SystemMemory)
    {
        if (!systemMemory)
        {
            systemMemory = static_cast<u8*>(std::calloc(SystemMemoryAreaSize, 1));
            if (!systemMemory) return false;
            systemMemorySize = SystemMemoryAreaSize;
        }
        // Runs on every call, so blocks added after the memory was allocated get their base too.
        for (VertexBlockInternal* block : blocks)
            if (auto* sysmem = queryInterfaceAs<SysmemVertexBlockInternal>(block))
                sysmem->setSystemMemoryBase(systemMemory);
        return true;
    }
    // A buffer that exists is handed out again, never replaced (that would leak it).
    if (!vertexBuffer && device)
    {
        u32 usage = 0, pool = 0;
        choosePoolAndUsage(usage, pool);
        const u32 fvf = (flags & BF_VertexShader) ? 0 : vertexFormatToFVF(vertexFormat).fvf;
        if (isStatic())
        {
            if (usedBytes > StaticBufferLimit) KV_LOG_ERROR << "vertexBuffer to large: " << usedBytes;
            u32 declared = cluster ? cluster->getStaticVertexBufferBytes() : 0;
            u32 size = declared && (flags & BF_Static) ? declared : usedBytes;
            bool systemPool = (flags & BF_SystemPool) != 0;
            // The pool chosen above is not used here: static buffers go into the managed pool,
            // whose contents Direct3D restores after a device reset, or into system memory when
            // the flag asks for it.
            d3d::Result r =
                device->createVertexBuffer(size, systemPool ? 0 : usage, fvf,
                                           systemPool ? d3d::PoolSystemMem : d3d::PoolManaged, &vertexBuffer);
            if (d3d::failed(r))
            {
                vertexBuffer = nullptr;
            }
            else
            {
                ++liveVertexBuffers;
                if (manager && !systemPool)
                    manager->addToCounter(BlockClusterManager::StaticVertexBuffers, 1);
                // Remembered so that releaseBuffer lowers the buffer count only if it was raised
                // here.
                countedStaticBuffer = !systemPool;
            }
        }
        else if (dynamic())
        {
            createDynamicBuffer(true);
        }
    }
    const bool result = vertexBuffer != nullptr;
    // Also runs after a failed creation; the blocks then receive null.
    handBufferToBlocks();
    if (cluster) cluster->checkBuffers();
    return result;
}

bool VertexBlockMapper::resizeDynamic(u32 bytes)
{
    if (bytes == dynamicSize) return true;
    const u32 old = dynamicSize;
    // Must come before dynamicSize changes, because the release subtracts the old size from the
    // manager's byte counter. A smaller size is logged but still applied.
    releaseBuffer();
    if (bytes < old) KV_LOG_ERROR << "tries to shrink the dynamicVB. oldSz:" << old << " newSz:" << bytes;
    dynamicSize = bytes;
    sizeFixed = true;
    bool created = create();
    sizeFixed = false;
    return created;
}

void VertexBlockMapper::releaseBuffer()
{
    if (vertexBuffer)
    {
        if (manager)
        {
            if (flags & BF_Static)
            {
                if (countedStaticBuffer) manager->addToCounter(BlockClusterManager::StaticVertexBuffers, -1);
                manager->addToCounter(BlockClusterManager::StaticVertexBytes, -i64(usedBytes));
            }
            else if (flags & BF_OwnStatic)
            {
                if (countedStaticBuffer) manager->addToCounter(BlockClusterManager::StaticVertexBuffers, -1);
                manager->addToCounter(BlockClusterManager::ExclusiveVertexBytes, -i64(usedBytes));
            }
            else if (flags & BF_Dynamic)
            {
                manager->addToCounter(BlockClusterManager::DynamicVertexBuffers, -1);
                manager->addToCounter(BlockClusterManager::DynamicVertexBytes, -i64(dynamicSize));
            }
        }
        countedStaticBuffer = false;
        u32 left = releaseUnbound(vertexBuffer);
        --liveVertexBuffers;
        if (left != 0) KV_LOG_ERROR << "vertexBuffer release error:" << left;
        vertexBuffer = nullptr;
    }
    std::free(systemMemory);
    systemMemory = nullptr;
    // The storage is gone by now, so each block must lose its pointer to it.
    for (VertexBlockInternal* block : blocks)
    {
        if (auto* sysmem = queryInterfaceAs<SysmemVertexBlockInternal>(block))
            sysmem->setSystemMemoryBase(nullptr);
        else
            block->setD3DVertexBuffer(nullptr);
    }
}

// Called with false to give up the buffer and with true to make it again. Direct3D 8 refuses to
// reset a device while default pool resources exist. Having no buffer to give up counts as
// success; static and system pool buffers are left untouched and give false.
bool VertexBlockMapper::validate(bool restore)
{
    if (!restore && !vertexBuffer) return true;
    if (!dynamic() || (flags & BF_SystemPool)) return false;
    if (!restore)
    {
        for (VertexBlockInternal* block : blocks)
            block->setD3DVertexBuffer(nullptr);
        releaseUnbound(vertexBuffer);
        --liveVertexBuffers;
        vertexBuffer = nullptr;
        return true;
    }
    if (vertexBuffer)
    {
        KV_LOG_ERROR << "cluster already created:" << (cluster ? cluster->getName() : std::string());
        releaseUnbound(vertexBuffer);
        --liveVertexBuffers;
        vertexBuffer = nullptr;
    }
    // Not counted: the manager's counters were not lowered when the buffer was dropped, so
    // counting again would double it.
    if (!createDynamicBuffer(false))
    {
        KV_LOG_ERROR << "validate can't recreate vertexBuffer";
        return false;
    }
    handBufferToBlocks();
    return true;
}

// Reserves the next bytes of the ring and returns their start and end as byte offsets. In a ring
// of 65536 bytes with 65000 used, 440 bytes get 65000 to 65440; the next 440 would end at 65880,
// so they start over at 0.
bool VertexBlockMapper::Ring::lockRing(void** out, u32 bytes, u32* start, u32* end)
{
    *out = nullptr;
    VertexBlockMapper& m = owner;
    if (!m.vertexBuffer || bytes == 0) return false;
    u32 first = m.usedBytes;
    // Added in 64 bits, so a large request cannot wrap and seem to fit.
    u64 last = u64(first) + bytes;
    u8* data = nullptr;
    d3d::Result r;
    if (last < m.dynamicSize)
    {
        // NoOverwrite promises not to touch data the device may still be drawing from, which holds
        // because the range lies past everything written since the last wrap.
        r = m.vertexBuffer->lock(first, bytes, &data, d3d::LockNoOverwrite);
    }
    else
    {
        first = 0;
        last = bytes;
        // Discard lets the driver supply fresh memory instead of waiting for draws that use the
        // old contents. A request ending exactly at the ring's size wraps as well.
        r = m.vertexBuffer->lock(0, bytes, &data, d3d::LockDiscard);
    }
    if (d3d::failed(r)) return false;
    *out = data;
    *start = first;
    *end = u32(last);
    // Moved only after a successful lock, so a failed one leaves the ring position as it was.
    m.usedBytes = u32(last);
    return true;
}
} // namespace vesk::tyr3::rend
