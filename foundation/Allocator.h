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
#pragma once

#include "foundation/ClassRegistry.h"
#include "foundation/Types.h"

#include <atomic>
#include <cstddef>

namespace vesk::tyr3
{
class StandardMemoryPool;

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
    void* allocate(std::size_t size);
    // Null is ignored; any heap block or block of this allocator is accepted on any thread.
    void free(void* p);

    // True when p lies in a chunk of pool A or B; safe from any thread.
    bool ownsBlock(const void* p) const;
    bool isMainThread() const;

    StandardMemoryPool* getPoolA() const { return poolA.load(std::memory_order_acquire); }
    StandardMemoryPool* getPoolB() const { return poolB.load(std::memory_order_acquire); }
    // Sizes and number of the allocations handed to the heap; never decreased.
    u64 getHeapBytes() const { return heapBytes.load(std::memory_order_relaxed); }
    u64 getHeapCalls() const { return heapCalls.load(std::memory_order_relaxed); }
    // Pool blocks deleted on other threads, not yet given back.
    std::size_t getDeferredCount() const;

private:
    void drainDeferred();
    void* heapAlloc(std::size_t size);

    HeapAllocate heapAllocate;
    std::atomic<u32> mainThreadId{0};
    std::atomic<StandardMemoryPool*> poolA{nullptr};
    std::atomic<StandardMemoryPool*> poolB{nullptr};
    std::atomic<void*> deferred{nullptr}; // a stack threaded through the blocks
    std::atomic<u64> heapBytes{0};
    std::atomic<u64> heapCalls{0};
};

// The allocator behind the global operator new and delete.
SmallObjectAllocator& globalAllocator();

// operator new's path: allocate, or log "mem err" and abort.
void* allocateOrAbort(SmallObjectAllocator& allocator, std::size_t size);
// Logs "mem err" (and writes it to stderr) and ends the process.
[[noreturn]] void memoryErrorAbort(std::size_t size);

// The memory module: registers the memory-pool classes (Standard 40051, Indexable 40050,
// Null 40052, in that order) and starts the global allocator's pools in its init hook.
ModuleClassList& memoryModuleClasses();
ClassModule* memoryModule();

// Hooks run by the memory module's init and shutdown for the console members of the
// objects it publishes (the console layer installs them); null clears them.
void setMemoryModuleConsoleHooks(bool (*initHook)(), bool (*shutdownHook)());
} // namespace vesk::tyr3
