/*
 * Serves small main-thread requests from two element pools and the rest from the C heap. When the
 * inline paths give up, the slow paths here drain blocks queued by other threads, move to a chunk
 * with room and enter new chunks in the region table that later deletes search. Other threads
 * never touch the pools: they push pool blocks onto the deferred stack, which the main thread
 * takes whole. The module at the end starts the global pools from its init hook.
 */
#include "foundation/Allocator.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vesk::tyr3
{
void* systemMalloc(std::size_t size)
{
    return std::malloc(size);
}
void systemFree(void* p)
{
    std::free(p);
}

namespace allocator_detail
{
constinit SmallObjectAllocator programAllocator{};
} // namespace allocator_detail

namespace
{
// Heap counter slots handed to threads (slot 0 is the shared one).
std::atomic<u32> heapCounterSlotsGiven{1};

// The link sits in the first bytes of the freed block itself, so queueing needs no memory. memcpy
// keeps the access valid whatever type the block held before.
void* loadLink(const void* block)
{
    void* n;
    std::memcpy(&n, block, sizeof n);
    return n;
}
void storeLink(void* block, void* n)
{
    std::memcpy(block, &n, sizeof n);
}

// The second argument of init is the buffer's size in bytes: 48 * 30000 = 1,440,000 for pool A,
// 256 * 10000 = 2,560,000 for pool B.
StandardMemoryPool* makeSmallPool(u32 elementSize, u32 elementCount)
{
    auto* pool = new StandardMemoryPool;
    pool->init(elementSize, elementSize * elementCount, false);
    return pool;
}
} // namespace

bool SmallObjectAllocator::start()
{
    if (getPoolA()) return true;
    // From here this thread passes the main-thread test while no pool is published, so an
    // allocation made while building the pools finds currentA, currentB and poolA null and goes to
    // the heap.
    mainThreadId.store(allocator_detail::currentThreadId(), std::memory_order_relaxed);
    // Both pools and their first buffers come from the heap: the pointers are stored last.
    StandardMemoryPool* a = makeSmallPool(PoolAStride, PoolAElements);
    StandardMemoryPool* b = makeSmallPool(PoolBLimit, PoolBElements);
    addChunkRegions(a);
    addChunkRegions(b);
    currentA = a;
    currentB = b;
    // B goes before A: a thread that sees poolA set through an acquire load also sees poolB, and
    // the test at the top of start needs to look at A alone.
    poolB.store(b, std::memory_order_release);
    poolA.store(a, std::memory_order_release);
    return true;
}

void SmallObjectAllocator::stop()
{
    // Queued blocks have to go back while the pools still stand, since their links lie in pool
    // memory that release takes away.
    drainDeferred();
    StandardMemoryPool* a = poolA.exchange(nullptr, std::memory_order_acq_rel);
    StandardMemoryPool* b = poolB.exchange(nullptr, std::memory_order_acq_rel);
    mainThreadId.store(NoThread, std::memory_order_relaxed);
    chunksLow.store(~std::uintptr_t(0), std::memory_order_relaxed);
    chunksHigh.store(0, std::memory_order_relaxed);
    currentA = currentB = nullptr;
    for (RegionSlot& slot : regions)
        slot = RegionSlot();
    regionsUsed = 0;
    regionsFull = false;
    if (a) a->release();
    if (b) b->release();
}

// Enters the chunk under each 1 MiB region it touches. With 1,440,000 bytes starting at 0x100000
// the last byte is 0x25F8FF, so regions 1 and 2 get the chunk, under keys 2 and 3.
void SmallObjectAllocator::addChunkRegions(StandardMemoryPool* chunk)
{
    const auto first = reinterpret_cast<std::uintptr_t>(chunk->getBuffer());
    const std::size_t bytes = std::size_t(chunk->getElementCount()) * chunk->getElementSize();
    if (bytes == 0) return;
    // Published before any block of the chunk is handed out.
    if (first < chunksLow.load(std::memory_order_relaxed)) chunksLow.store(first, std::memory_order_relaxed);
    if (first + bytes > chunksHigh.load(std::memory_order_relaxed))
        chunksHigh.store(first + bytes, std::memory_order_relaxed);
    for (std::uintptr_t region = first >> RegionShift; region <= (first + bytes - 1) >> RegionShift; ++region)
    {
        // Half the slots at most, so that every search meets an empty slot.
        if (regionsUsed >= RegionSlotCount / 2)
        {
            regionsFull = true;
            return;
        }
        // The + 1 keeps region 0 apart from the key 0 of an empty slot; chunkOf must build its key
        // and probe in the same way.
        const std::uintptr_t key = region + 1;
        u32 i = regionSlotOf(key);
        while (regions[i].key != 0 && regions[i].key != key)
            i = (i + 1) & (RegionSlotCount - 1);
        RegionSlot& slot = regions[i];
        if (slot.key == 0)
        {
            slot.key = key;
            ++regionsUsed;
        }
        if (!slot.chunks[0])
            slot.chunks[0] = chunk;
        else if (!slot.chunks[1])
            slot.chunks[1] = chunk;
        else
            regionsFull = true; // chunks smaller than a region: found by walking the chains
    }
}

namespace
{
// The calling thread's heap counter slot, given on its first heap allocation;
// HeapCounterSlots stands for the shared one.
[[gnu::noinline]] u32 giveHeapCounterSlot(u32 slotCount)
{
    // Loading first stops the counter from climbing once the slots are gone. Threads racing past
    // the test can still draw a number beyond the last slot, so min clamps it; the stored value is
    // then nonzero and the thread does not ask again.
    u32 slot = heapCounterSlotsGiven.load(std::memory_order_relaxed) < slotCount
                   ? heapCounterSlotsGiven.fetch_add(1, std::memory_order_relaxed)
                   : slotCount;
    return allocator_detail::heapCounterSlot = std::min(slot, slotCount);
}
} // namespace

inline void SmallObjectAllocator::countHeapAllocation(std::size_t size)
{
    u32 slot = allocator_detail::heapCounterSlot;
    if (slot == 0) [[unlikely]]
        slot = giveHeapCounterSlot(HeapCounterSlots);
    if (slot < HeapCounterSlots) [[likely]]
    {
        // Only this thread writes the slot, so a plain load and store loses no count; atomics are
        // needed because other threads read the sums.
        HeapCounters& own = heapCounters[slot];
        own.bytes.store(own.bytes.load(std::memory_order_relaxed) + size, std::memory_order_relaxed);
        own.calls.store(own.calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return;
    }
    heapCounters[0].bytes.fetch_add(size, std::memory_order_relaxed);
    heapCounters[0].calls.fetch_add(1, std::memory_order_relaxed);
}

u64 SmallObjectAllocator::getHeapBytes() const
{
    u64 sum = 0;
    for (const HeapCounters& slot : heapCounters)
        sum += slot.bytes.load(std::memory_order_relaxed);
    return sum;
}

u64 SmallObjectAllocator::getHeapCalls() const
{
    u64 sum = 0;
    for (const HeapCounters& slot : heapCounters)
        sum += slot.calls.load(std::memory_order_relaxed);
    return sum;
}

inline void* SmallObjectAllocator::heapAlloc(std::size_t size)
{
    // Counted before the heap answers, with the size asked for: a failed request counts too, and a
    // request of 0 bytes adds one call and no bytes.
    countHeapAllocation(size);
    std::size_t bytes = size ? size : 1; // malloc (0) may answer null
    return heapAllocate ? heapAllocate(bytes) : systemMalloc(bytes);
}

void* SmallObjectAllocator::allocateSlow(std::size_t size)
{
    if (size <= PoolBLimit && isMainThread()) return allocateOnMainThread(size);
    return heapAlloc(size);
}

void* SmallObjectAllocator::allocateOnMainThread(std::size_t size)
{
    // Draining first lets blocks freed on other threads be reused before a pool has to grow.
    if (deferred.load(std::memory_order_relaxed)) drainDeferred();
    const bool small = size <= PoolALimit;
    StandardMemoryPool*& current = small ? currentA : currentB;
    if (current)
        if (void* p = current->popElementAhead()) return p;
    if (StandardMemoryPool* pool = (small ? poolA : poolB).load(std::memory_order_relaxed))
    {
        // A changed chunk count means the pool has just grown. The new chunk must be in the table
        // before its first block leaves, or chunkOf would miss that block when it is deleted.
        const u32 chunksBefore = pool->getChunkCount();
        StandardMemoryPool* chunk = pool->chunkWithRoom();
        // A pool that cannot grow answers null here without trying the heap; allocateSlowOrAbort
        // turns that into the abort.
        if (!chunk) return nullptr;
        if (pool->getChunkCount() != chunksBefore) addChunkRegions(chunk);
        current = chunk;
        return chunk->popElementAhead();
    }
    return heapAlloc(size); // not started
}

void* SmallObjectAllocator::allocateSlowOrAbort(std::size_t size)
{
    void* p = allocateSlow(size);
    if (!p) [[unlikely]]
        memoryErrorAbort(size);
    return p;
}

bool SmallObjectAllocator::takeBackPooled(void* p)
{
    if (StandardMemoryPool* chunk = chunkOf(p))
    {
        chunk->pushElementAhead(p);
        return true;
    }
    // With a complete table a miss proves that p is no pool block; only an incomplete one makes
    // the walk through both chains necessary.
    if (!regionsFull) return false;
    StandardMemoryPool* a = poolA.load(std::memory_order_relaxed);
    if (a && a->takeBack(p)) return true;
    StandardMemoryPool* b = poolB.load(std::memory_order_relaxed);
    return b && b->takeBack(p);
}

void SmallObjectAllocator::freeSlow(void* p)
{
    if (!p) return;
    if (isMainThread()) return freeOnMainThread(p);
    if (ownsBlock(p))
    {
        // Only the main thread may touch the pools: queue the block for it.
        void* head = deferred.load(std::memory_order_relaxed);
        // A failed exchange reloads head, so the link is written again on each try. Release makes
        // the link visible to the acquire in drainDeferred. Since the stack is only ever emptied
        // whole, a reused block address cannot corrupt it.
        do
            storeLink(p, head);
        while (
            !deferred.compare_exchange_weak(head, p, std::memory_order_release, std::memory_order_relaxed));
        return;
    }
    systemFree(p);
}

void SmallObjectAllocator::freeOnMainThread(void* p)
{
    if (deferred.load(std::memory_order_relaxed)) drainDeferred();
    if (!takeBackPooled(p)) systemFree(p);
}

bool SmallObjectAllocator::ownsBlock(const void* p) const
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    // Settles most heap blocks without reading a pool; the range may also span gaps between
    // chunks, so a hit still needs the exact test below.
    if (address < chunksLow.load(std::memory_order_relaxed) ||
        address >= chunksHigh.load(std::memory_order_relaxed))
        return false;
    StandardMemoryPool* a = getPoolA();
    if (a && a->ownsAddress(p)) return true;
    StandardMemoryPool* b = getPoolB();
    return b && b->ownsAddress(p);
}

void SmallObjectAllocator::drainDeferred()
{
    void* block = deferred.exchange(nullptr, std::memory_order_acquire);
    while (block)
    {
        // Read before the block is given back, because its memory may be overwritten or released
        // from then on.
        void* n = loadLink(block);
        if (!takeBackPooled(block)) systemFree(block);
        block = n;
    }
}

std::size_t SmallObjectAllocator::getDeferredCount() const
{
    std::size_t n = 0;
    for (void* b = deferred.load(std::memory_order_acquire); b; b = loadLink(b))
        ++n;
    return n;
}

void memoryErrorAbort(std::size_t size)
{
    static thread_local bool failing = false;
    static const char text[] = "mem err\n";
    if (!failing)
    {
        failing = true; // the log itself may need memory: a second failure goes straight on
        KV_LOG_ERROR << "mem err (" << size << " bytes)";
    }
    // Goes straight to the descriptor, needing no memory; the - 1 leaves out the terminating zero.
    ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
    (void)written;
    std::abort();
}

// ---- the memory module ----

KV_MODULE_CLASS_LIST(memoryModuleClasses)

namespace
{
std::atomic<bool (*)()> consoleInitHook{nullptr};
std::atomic<bool (*)()> consoleShutdownHook{nullptr};

bool memoryModuleInit()
{
    // The hook's answer is ignored. start then makes the thread running this init the main thread.
    if (auto hook = consoleInitHook.load()) hook();
#ifndef KV_SANITIZE
    globalAllocator().start();
#endif
    return true;
}

bool memoryModuleShutdown()
{
    if (auto hook = consoleShutdownHook.load()) hook();
    return true;
}
} // namespace

ClassModule* memoryModule()
{
    // Built on the first call and never deleted, so the pointer stays valid through static
    // destruction.
    static ClassModule* module =
        new StandardClassModule(memoryModuleClasses(), &memoryModuleInit, &memoryModuleShutdown);
    return module;
}

void setMemoryModuleConsoleHooks(bool (*initHook)(), bool (*shutdownHook)())
{
    consoleInitHook.store(initHook);
    consoleShutdownHook.store(shutdownHook);
}

KV_REGISTER_CLASS(memoryModuleClasses, StandardMemoryPool, StandardMemoryPool::ClassId,
                  "vesk.tyr3.MemoryPool.Standard");
KV_REGISTER_CLASS(memoryModuleClasses, IndexableMemoryPool, IndexableMemoryPool::ClassId,
                  "vesk.tyr3.MemoryPool.Indexable");
KV_REGISTER_CLASS(memoryModuleClasses, NullMemoryPool, NullMemoryPool::ClassId, "vesk.tyr3.MemoryPool.Null");
} // namespace vesk::tyr3
