#include "foundation/Allocator.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "platform/win32/Thread.h"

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

namespace
{
// Constant-initialised: usable by operator new before any static initialiser has run.
constinit SmallObjectAllocator programAllocator{};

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

SmallObjectAllocator& globalAllocator()
{
    return programAllocator;
}

bool SmallObjectAllocator::isMainThread() const
{
    u32 main = mainThreadId.load(std::memory_order_relaxed);
    return main != 0 && main == platform::win32::getCurrentThreadId();
}

bool SmallObjectAllocator::start()
{
    if (getPoolA()) return true;
    mainThreadId.store(platform::win32::getCurrentThreadId(), std::memory_order_relaxed);
    // Both pools and their first buffers come from the heap: the pointers are stored last.
    StandardMemoryPool* a = makeSmallPool(PoolAStride, PoolAElements);
    StandardMemoryPool* b = makeSmallPool(PoolBLimit, PoolBElements);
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
    if (a) a->release();
    if (b) b->release();
}

void* SmallObjectAllocator::heapAlloc(std::size_t size)
{
    heapBytes.fetch_add(size, std::memory_order_relaxed);
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    std::size_t bytes = size ? size : 1; // malloc (0) may answer null
    return heapAllocate ? heapAllocate(bytes) : systemMalloc(bytes);
}

void* SmallObjectAllocator::allocate(std::size_t size)
{
    if (isMainThread())
    {
        if (deferred.load(std::memory_order_relaxed)) drainDeferred();
        if (size <= PoolALimit)
        {
            if (StandardMemoryPool* a = poolA.load(std::memory_order_relaxed)) return a->allocate(u32(size));
        }
        if (size <= PoolBLimit)
        {
            if (StandardMemoryPool* b = poolB.load(std::memory_order_relaxed)) return b->allocate(u32(size));
        }
    }
    return heapAlloc(size);
}

void SmallObjectAllocator::free(void* p)
{
    if (!p) return;
    if (isMainThread())
    {
        if (deferred.load(std::memory_order_relaxed)) drainDeferred();
        StandardMemoryPool* a = poolA.load(std::memory_order_relaxed);
        if (a && a->takeBack(p)) return;
        StandardMemoryPool* b = poolB.load(std::memory_order_relaxed);
        if (b && b->takeBack(p)) return;
        systemFree(p);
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
    StandardMemoryPool* a = poolA.load(std::memory_order_relaxed);
    StandardMemoryPool* b = poolB.load(std::memory_order_relaxed);
    while (block)
    {
        void* n = loadLink(block);
        if (!(a && a->takeBack(block)) && !(b && b->takeBack(block))) systemFree(block);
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

void* allocateOrAbort(SmallObjectAllocator& allocator, std::size_t size)
{
    void* p = allocator.allocate(size);
    if (!p) memoryErrorAbort(size);
    return p;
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
