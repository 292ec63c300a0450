#include "game/networkables/NetworkableBase.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "game/networkables/NetworkableHelpers.h"
#include "game/networkables/SimpleObjectNetworkable.h"
#include "net/BitStream.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "world/NetworkableInfo.h"

#include <algorithm>
#include <new>

namespace vesk::tyr3::net
{
namespace
{
// The element fits the largest networkable class of this build.
constexpr std::size_t PoolElementBytes = std::max({sizeof(SimpleObjectNetworkable)});
constexpr u32 PoolElementsPerChunk = 2048;
static_assert(alignof(SimpleObjectNetworkable) <= alignof(std::max_align_t),
              "pool elements keep the class's alignment");
} // namespace

MemoryPool* networkablePool()
{
    static MemoryPool* pool = []() -> MemoryPool*
    {
        auto* made = new (std::nothrow) StandardMemoryPool;
        if (made) made->init(u32(PoolElementBytes), u32(PoolElementBytes) * PoolElementsPerChunk, false);
        return made;
    }();
    return pool;
}

bool NetworkableBase::isPooledSize(std::size_t size)
{
#ifdef KV_SANITIZE
    // The sanitizers see each networkable as its own allocation.
    (void)size;
    return false;
#else
    return size <= PoolElementBytes && networkablePool();
#endif
}

void* NetworkableBase::operator new(std::size_t size)
{
    if (isPooledSize(size))
        if (void* p = networkablePool()->allocate(u32(size))) return p;
    return ::operator new(size);
}

void* NetworkableBase::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (isPooledSize(size))
        if (void* p = networkablePool()->allocate(u32(size))) return p;
    return ::operator new(size, std::nothrow);
}

// Only reached when a constructor threw after a nothrow allocation: the size is unknown, so
// the pool says whether it holds the element.
void NetworkableBase::operator delete(void* p, const std::nothrow_t&) noexcept
{
    if (!p) return;
    auto* pool = static_cast<StandardMemoryPool*>(networkablePool());
    if (pool && pool->ownsAddress(p))
        pool->free(p);
    else
        ::operator delete(p);
}

void NetworkableBase::operator delete(void* p, std::size_t size)
{
    if (!p) return;
    auto* pool = static_cast<StandardMemoryPool*>(networkablePool());
    if (isPooledSize(size) && pool->ownsAddress(p))
    {
        pool->free(p);
        return;
    }
    ::operator delete(p);
}

void* takeRingStorage(std::size_t bytes, MemoryPool*& pool)
{
    pool = nullptr;
    if (bytes <= world::NetworkableStateBlockSize)
        if (MemoryPool* rings = world::networkableStatePool())
        {
            if (void* p = rings->allocate(u32(bytes)))
            {
                pool = rings;
                return p;
            }
            static bool said = false;
            if (!said) KV_LOG_ERROR << "networkable ring pool full: rings come from the heap";
            said = true;
        }
    return ::operator new(bytes);
}

void giveRingStorage(void* storage, MemoryPool* pool)
{
    if (!pool)
        ::operator delete(storage);
    else if (pool == world::networkableStatePool())
        pool->free(storage);
    // Otherwise the pool is gone, and the ring's memory with it.
}

IBase* NetworkableBase::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == INetworkable::IID) return static_cast<INetworkable*>(this);
    if (iid == INetworkablePrediction::IID) return static_cast<INetworkablePrediction*>(this);
    return nullptr;
}

void NetworkableBase::bind(world::IObject* bound)
{
    object = bound;
    init(bound);
}

bool NetworkableBase::takeReset(bool reset, bool physicsResets)
{
    if (noStateYet)
    {
        noStateYet = false;
        return true;
    }
    if (physicsResets && info && info->getPredictionMode() == world::PredictionMode::PMUsePhysics)
        return true;
    return reset;
}

bool NetworkableBase::checkMode(BitStream* stream, bool reading)
{
    const u32 wanted = reading ? BitStream::ReadMode : BitStream::WriteMode;
    if (stream->getMode() == wanted) return true;
    KV_LOG_ERROR << (reading ? "cant readBits when stream in writeMode"
                             : "cant writeBits when stream in readMode");
    return false;
}

world::PredictionMode NetworkableBase::predictionMode() const
{
    const world::PredictionMode own = predictionModeOf(info);
    NetworkableDescriptorManager* settings = networkableDescriptorManager();
    if (own == world::PredictionMode::PMLinear && settings &&
        settings->globalPredictionMode == world::PredictionMode::PMCubic)
        return world::PredictionMode::PMCubic;
    return own;
}

bool NetworkableBase::stampsReceiveTimes()
{
    NetworkableDescriptorManager* settings = networkableDescriptorManager();
    return settings && settings->dumpNetworkDebugStats;
}
} // namespace vesk::tyr3::net
