/*
 * Manages the memory of networkables and their history rings and answers what subclasses ask
 * before a read or a prediction. Storage comes from a world pool or the heap, and the taker
 * records which, because the matching give function relies on that record. Pools can go away
 * before the objects made in them, so both give functions look up the current pool before freeing
 * into it.
 */
#include "game/networkables/NetworkableBase.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "game/networkables/NetworkableHelpers.h"
#include "net/BitStream.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "world/NetworkableInfo.h"
#include "world/NetworkableInfoManager.h"

#include <new>

namespace vesk::tyr3::net
{
void* takeNetworkableStorage(std::size_t bytes, bool& pooled)
{
    pooled = false;
    if (bytes < world::NetworkableBlockSize)
        if (MemoryPool* pool = world::networkablePool())
            if (void* p = pool->allocate(u32(bytes)))
            {
                pooled = true;
                return p;
            }
    // Does not throw: null travels up through newNetworkable to its caller.
    return ::operator new(bytes, std::nothrow);
}

void giveNetworkableStorage(void* storage, bool pooled)
{
    if (!storage) return;
    if (!pooled)
    {
        ::operator delete(storage);
        return;
    }
    MemoryPool* pool = world::networkablePool();
    auto* chunks = dynamic_cast<StandardMemoryPool*>(pool);
    // A pool made later may stand where the old one was, so a StandardMemoryPool must own the
    // address before it gets it back.
    if (pool && (!chunks || chunks->ownsAddress(storage))) pool->free(storage);
    // Otherwise the pool is gone, and the networkable's memory with it.
}

// A destroying delete runs the destructor itself. The flag and the start of the complete object
// are taken first, since neither can be read from a destroyed object.
void NetworkableBase::operator delete(NetworkableBase* p, std::destroying_delete_t)
{
    const bool fromPool = p->pooled;
    void* storage = dynamic_cast<void*>(p);
    p->~NetworkableBase();
    giveNetworkableStorage(storage, fromPool);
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
            // Logged once per process, however many rings miss the pool; with no pool at all the
            // heap is used silently.
            static bool said = false;
            if (!said) KV_LOG_ERROR << "networkable ring pool full: rings come from the heap";
            said = true;
        }
    // The throwing form, since HistoryRing builds its records in the result without a null test.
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
    // The two interfaces are separate bases that may lie at different addresses, so the cast has
    // to match the id asked for.
    if (iid == IBase::IID || iid == INetworkable::IID) return static_cast<INetworkable*>(this);
    if (iid == INetworkablePrediction::IID) return static_cast<INetworkablePrediction*>(this);
    return nullptr;
}

void NetworkableBase::bind(world::IObject* bound)
{
    object = bound;
    // The result of init is dropped; a subclass must itself cope with an object it could not use.
    init(bound);
}

bool NetworkableBase::takeReset(bool reset, bool physicsResets)
{
    // Tested first because the ring is still empty: startRead(false) would move the newest index
    // to 1 with a count of 1 while the oldest stays 0.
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
    // Other modes of the info are kept even when the global mode is cubic.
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
