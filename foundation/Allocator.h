// Global allocation. The program replaces operator new and delete (every form): on the
// main thread, requests of up to 40 bytes come from small pool A and up to 256 bytes from
// small pool B (StandardMemoryPool); everything else, and every request on another
// thread, goes to the C heap and is counted. A pool block deleted on another thread is
// queued and given back to its pool by the main thread's next allocation or delete.
//
// The pools start in the memory module's init hook (memoryModule(), registered by the
// application on the main thread). Under the sanitizer build (KV_SANITIZE) the global
// operators are not replaced, so the sanitizers see every allocation; the allocator
// class itself still works and is tested on instances of its own.
//
// A throwing new never returns null: on failure it logs "mem err" and aborts. The nothrow
// forms return null. Aligned forms go to the heap.
//
// The main thread's common path is inline: allocation pops the free list of the chunk
// that served last, and a delete finds its chunk through a small table of the address
// regions the chunks cover, so neither walks the chunk chains.
#pragma once

#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "foundation/Types.h"
#include "platform/win32/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vesk::tyr3
{
namespace allocator_detail
{
// The calling thread's id, cached; zero-initialised, so it may be read inside operator new.
// Zero until the thread's first slow-path allocation or delete caches it. Initial-exec: the
// program links its libraries statically, and the fast paths then read it without a call.
[[gnu::tls_model("initial-exec")]] inline thread_local u32 cachedThreadId = 0;
inline u32 currentThreadId()
{
    u32 id = cachedThreadId;
    if (id == 0) cachedThreadId = id = platform::win32::getCurrentThreadId();
    return id;
}
// The calling thread's slot of the heap counters: 0 until its first heap allocation.
[[gnu::tls_model("initial-exec")]] inline thread_local u32 heapCounterSlot = 0;
} // namespace allocator_detail

// The C heap, nothing else.
void* systemMalloc(std::size_t size);
void systemFree(void* p);

class SmallObjectAllocator
{
public:
    using HeapAllocate = void* (*)(std::size_t);

    static constexpr u32 PoolALimit = 40;  // largest request for pool A
    static constexpr u32 PoolAStride = 48; // its element size: keeps 16-byte alignment
    static constexpr u32 PoolAElements = 30000;
    static constexpr u32 PoolBLimit = 256; // largest request for pool B
    static constexpr u32 PoolBElements = 10000;

    constexpr explicit SmallObjectAllocator(HeapAllocate heapAllocate = nullptr) : heapAllocate(heapAllocate)
    {
    }

    // Records the calling thread as the main thread and creates both pools; they are
    // used only once both exist. A second call changes nothing. Answers true.
    bool start();
    // Gives the pools back to the heap; for allocators of tests (the program's pools live
    // until the process ends). Blocks still out must not be freed afterwards.
    void stop();

    // A block of at least size bytes, or null when the heap fails.
    void* allocate(std::size_t size)
    {
        if (void* p = popPooled(size)) return p;
        return allocateSlow(size);
    }
    // allocate, or "mem err" and the end of the process when the heap fails.
    void* allocateOrAbort(std::size_t size)
    {
        if (void* p = popPooled(size)) return p;
        return allocateSlowOrAbort(size);
    }
    // Null is ignored; any heap block or block of this allocator is accepted on any thread.
    void free(void* p)
    {
        if (p && onMainThreadCached() && !deferred.load(std::memory_order_relaxed))
        {
            // Most blocks go back to a chunk allocation is serving from.
            StandardMemoryPool* chunk = currentA && currentA->holdsElement(p)   ? currentA
                                        : currentB && currentB->holdsElement(p) ? currentB
                                                                                : chunkOf(p);
            if (chunk)
            {
                chunk->pushElementAhead(p);
                return;
            }
        }
        freeSlow(p);
    }

    // True when p lies in a chunk of pool A or B; safe from any thread.
    bool ownsBlock(const void* p) const;
    bool isMainThread() const
    {
        return allocator_detail::currentThreadId() == mainThreadId.load(std::memory_order_relaxed);
    }

    StandardMemoryPool* getPoolA() const { return poolA.load(std::memory_order_acquire); }
    StandardMemoryPool* getPoolB() const { return poolB.load(std::memory_order_acquire); }
    // Sizes and number of the allocations handed to the heap, by every thread; never
    // decreased. Safe from any thread: what a thread counted is read once that thread's
    // allocation is known to have happened (a join, a lock, ...).
    u64 getHeapBytes() const;
    u64 getHeapCalls() const;
    // Pool blocks deleted on other threads, not yet given back.
    std::size_t getDeferredCount() const;

private:
    // No thread's id: thread ids are never 0 (the cache's empty value) nor this.
    static constexpr u32 NoThread = ~0u;

    // The main thread's pop from the chunk that served last: null when the request is not
    // the main thread's or too large, or that chunk is full (the slow path then decides).
    void* popPooled(std::size_t size)
    {
        if (size <= PoolBLimit && onMainThreadCached() && !deferred.load(std::memory_order_relaxed))
        {
            StandardMemoryPool* chunk = size <= PoolALimit ? currentA : currentB;
            if (chunk) return chunk->popElementAhead();
        }
        return nullptr;
    }
    // isMainThread without caching the id: false for a thread whose id is not cached yet,
    // whose requests then take the slow path, which caches it.
    bool onMainThreadCached() const
    {
        return allocator_detail::cachedThreadId == mainThreadId.load(std::memory_order_relaxed);
    }

    // The chunks that meet one region of RegionBytes addresses (chunks are larger than a
    // region, so at most two do). Key: region number + 1; 0 marks an empty slot.
    struct RegionSlot
    {
        std::uintptr_t key = 0;
        StandardMemoryPool* chunks[2] = {};
    };
    static constexpr u32 RegionShift = 20;
    static constexpr u32 RegionSlotBits = 10;
    static constexpr u32 RegionSlotCount = 1u << RegionSlotBits;

    static u32 regionSlotOf(std::uintptr_t key)
    {
        return u32((u64(key) * 0x9E3779B97F4A7C15ull) >> (64 - RegionSlotBits));
    }
    // The pool chunk holding p (main thread), or null: a heap block, or a chunk the table
    // could not take (regionsFull).
    StandardMemoryPool* chunkOf(const void* p) const
    {
        const std::uintptr_t key = (reinterpret_cast<std::uintptr_t>(p) >> RegionShift) + 1;
        for (u32 i = regionSlotOf(key);; i = (i + 1) & (RegionSlotCount - 1))
        {
            const RegionSlot& slot = regions[i];
            if (slot.key == key)
            {
                for (StandardMemoryPool* chunk : slot.chunks)
                    if (chunk && chunk->holdsElement(p)) return chunk;
                return nullptr;
            }
            if (slot.key == 0) return nullptr;
        }
    }
    void addChunkRegions(StandardMemoryPool* chunk);
    // The requests the inline paths leave: other threads' (the heap), the main thread's
    // beyond its current chunks, and the main thread's deletes of blocks of other chunks.
    void* allocateSlow(std::size_t size);
    [[gnu::noinline]] void* allocateSlowOrAbort(std::size_t size);
    void freeSlow(void* p);
    [[gnu::noinline]] void* allocateOnMainThread(std::size_t size);
    [[gnu::noinline]] void freeOnMainThread(void* p);
    // Gives a pool block back on the main thread; false when p is no pool block.
    bool takeBackPooled(void* p);
    void drainDeferred();
    void* heapAlloc(std::size_t size);
    void countHeapAllocation(std::size_t size);

    // Read by every thread, written when the pools start, stop or grow.
    HeapAllocate heapAllocate;
    std::atomic<u32> mainThreadId{NoThread};
    std::atomic<StandardMemoryPool*> poolA{nullptr};
    std::atomic<StandardMemoryPool*> poolB{nullptr};
    // The addresses every chunk of both pools lies within: a delete off the main thread of a
    // block outside them needs no look at the chunks (which the main thread keeps writing).
    std::atomic<std::uintptr_t> chunksLow{~std::uintptr_t(0)};
    std::atomic<std::uintptr_t> chunksHigh{0};
    // Main thread only: the chunks allocation pops from, and the region table.
    alignas(64) StandardMemoryPool* currentA = nullptr;
    StandardMemoryPool* currentB = nullptr;
    u32 regionsUsed = 0;
    bool regionsFull = false;
    RegionSlot regions[RegionSlotCount] = {};
    alignas(64) std::atomic<void*> deferred{nullptr}; // a stack threaded through the blocks
    // The heap counters, a slot a thread: a slot other than the first is written by its one
    // thread alone, without a locked instruction or a cache line shared with other writers;
    // the threads beyond the slots share the first with atomic additions.
    struct alignas(64) HeapCounters
    {
        std::atomic<u64> bytes{0};
        std::atomic<u64> calls{0};
    };
    static constexpr u32 HeapCounterSlots = 64;
    HeapCounters heapCounters[HeapCounterSlots];
};

namespace allocator_detail
{
// Constant-initialised: usable by operator new before any static initialiser has run.
extern SmallObjectAllocator programAllocator;
} // namespace allocator_detail

// The allocator behind the global operator new and delete.
inline SmallObjectAllocator& globalAllocator()
{
    return allocator_detail::programAllocator;
}

// Logs "mem err" (and writes it to stderr) and ends the process.
[[noreturn]] void memoryErrorAbort(std::size_t size);
// operator new's path: allocate, or log "mem err" and abort.
inline void* allocateOrAbort(SmallObjectAllocator& allocator, std::size_t size)
{
    return allocator.allocateOrAbort(size);
}

// The memory module: registers the memory-pool classes (Standard 40051, Indexable 40050,
// Null 40052, in that order) and starts the global allocator's pools in its init hook.
ModuleClassList& memoryModuleClasses();
ClassModule* memoryModule();

// Hooks run by the memory module's init and shutdown for the console members of the
// objects it publishes (the console layer installs them); null clears them.
void setMemoryModuleConsoleHooks(bool (*initHook)(), bool (*shutdownHook)());
} // namespace vesk::tyr3
