#include "foundation/Allocator.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"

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
    mainThreadId.store(allocator_detail::currentThreadId(), std::memory_order_relaxed);
    // Both pools and their first buffers come from the heap: the pointers are stored last.
    StandardMemoryPool* a = makeSmallPool(PoolAStride, PoolAElements);
    StandardMemoryPool* b = makeSmallPool(PoolBLimit, PoolBElements);
    addChunkRegions(a);
    addChunkRegions(b);
    currentA = a;
    currentB = b;
    poolB.store(b, std::memory_order_release);
    poolA.store(a, std::memory_order_release);
    return true;
}

void SmallObjectAllocator::stop()
{
    drainDeferred();
    StandardMemoryPool* a = poolA.exchange(nullptr, std::memory_order_acq_rel);
    StandardMemoryPool* b = poolB.exchange(nullptr, std::memory_order_acq_rel);
    mainThreadId.store(0, std::memory_order_relaxed);
    currentA = currentB = nullptr;
    for (RegionSlot& slot : regions)
        slot = RegionSlot();
    regionsUsed = 0;
    regionsFull = false;
    if (a) a->release();
    if (b) b->release();
}

void SmallObjectAllocator::addChunkRegions(StandardMemoryPool* chunk)
{
    const auto first = reinterpret_cast<std::uintptr_t>(chunk->getBuffer());
    const std::size_t bytes = std::size_t(chunk->getElementCount()) * chunk->getElementSize();
    if (bytes == 0) return;
    for (std::uintptr_t region = first >> RegionShift; region <= (first + bytes - 1) >> RegionShift; ++region)
    {
        // Half the slots at most, so that every search meets an empty slot.
        if (regionsUsed >= RegionSlotCount / 2)
        {
            regionsFull = true;
            return;
        }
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

void* SmallObjectAllocator::heapAlloc(std::size_t size)
{
    heapBytes.fetch_add(size, std::memory_order_relaxed);
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    std::size_t bytes = size ? size : 1; // malloc (0) may answer null
    return heapAllocate ? heapAllocate(bytes) : systemMalloc(bytes);
}

void* SmallObjectAllocator::allocateSlow(std::size_t size)
{
    if (size <= PoolBLimit && isMainThread())
    {
        if (deferred.load(std::memory_order_relaxed)) drainDeferred();
        const bool small = size <= PoolALimit;
        StandardMemoryPool*& current = small ? currentA : currentB;
        if (current)
            if (void* p = current->popElement()) return p;
        if (StandardMemoryPool* pool = (small ? poolA : poolB).load(std::memory_order_relaxed))
        {
            const u32 chunksBefore = pool->getChunkCount();
            StandardMemoryPool* chunk = pool->chunkWithRoom();
            if (!chunk) return nullptr;
            if (pool->getChunkCount() != chunksBefore) addChunkRegions(chunk);
            current = chunk;
            return chunk->popElement();
        }
    }
    return heapAlloc(size);
}

bool SmallObjectAllocator::takeBackPooled(void* p)
{
    if (StandardMemoryPool* chunk = chunkOf(p))
    {
        chunk->pushElement(p);
        return true;
    }
    if (!regionsFull) return false;
    StandardMemoryPool* a = poolA.load(std::memory_order_relaxed);
    if (a && a->takeBack(p)) return true;
    StandardMemoryPool* b = poolB.load(std::memory_order_relaxed);
    return b && b->takeBack(p);
}

void SmallObjectAllocator::freeSlow(void* p)
{
    if (!p) return;
    if (isMainThread())
    {
        if (deferred.load(std::memory_order_relaxed)) drainDeferred();
        if (!takeBackPooled(p)) systemFree(p);
        return;
    }
    if (ownsBlock(p))
    {
        // Only the main thread may touch the pools: queue the block for it.
        void* head = deferred.load(std::memory_order_relaxed);
        do
            storeLink(p, head);
        while (
            !deferred.compare_exchange_weak(head, p, std::memory_order_release, std::memory_order_relaxed));
        return;
    }
    systemFree(p);
}

bool SmallObjectAllocator::ownsBlock(const void* p) const
{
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
