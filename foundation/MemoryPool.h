// Memory pools: fixed-size records (ghost records, net messages, particles, ...) taken
// from chunks instead of the global allocator. A pool is a class-registry product with
// interface MemoryPool (40005); the memory module registers three classes:
//
//   40051 "vesk.tyr3.MemoryPool.Standard"  chunks with an intrusive free list (default)
//   40050 "vesk.tyr3.MemoryPool.Indexable" chunks with a used-bit per element
//   40052 "vesk.tyr3.MemoryPool.Null"      every element from operator new
//
//   MemoryPool* pool = createMemoryPool(sizeof(Record), 64 * 1024, false, 0);
//   void* p = pool->allocate(sizeof(Record)); ... pool->free(p); pool->release();
//
// A pool belongs to one thread and has no lock.
#pragma once

#include "foundation/IBase.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vesk::tyr3
{
class ClassRegistry;

class MemoryPool : public IBase
{
public:
    static constexpr u32 IID = 40005;

    // allocate (size); the further arguments are ignored.
    virtual void* allocateTagged(u32 size, u32 tag1, u32 tag2) = 0;
    // One element (the size is not looked at by the pooling classes).
    virtual void* allocate(u32 size) = 0;
    // free (p); the further arguments are ignored.
    virtual void freeTagged(void* p, u32 tag1, u32 tag2) = 0;
    // Gives an element back; a pointer that the pool does not hold goes to the heap.
    virtual void free(void* p) = 0;
    // Must be called once before the first allocation.
    virtual void init(u32 elementSize, u32 chunkSize, bool freeWhenEmpty) = 0;
};

// Chunks of equal elements. A chunk hands out its never-used elements in address order from
// its untouched end and keeps the elements given back on a free list, which it serves first;
// so a new chunk touches no memory. The object users hold is the first chunk; further
// chunks are objects of this class behind it, made with systemMalloc.
class StandardMemoryPool final : public MemoryPool
{
public:
    static constexpr u32 ClassId = 40051;

    StandardMemoryPool();

    u32 addRef() override;
    u32 release() override;
    IBase* queryInterface(u32 interfaceId) override;

    void* allocateTagged(u32 size, u32, u32) override { return allocate(size); }
    void* allocate(u32 size) override;
    void freeTagged(void* p, u32, u32) override { free(p); }
    void free(void* p) override;
    // elementSize rounded up to a multiple of 4; elementCount = chunkSize / elementSize.
    void init(u32 elementSize, u32 chunkSize, bool freeWhenEmpty) override;

    // Puts p back on the free list of the chunk that holds it; false when no chunk does.
    bool takeBack(void* p);
    // True when a chunk of the chain holds p. Safe from any thread for a pool whose chunks
    // are never given back (free-when-empty off), while its owner thread allocates.
    bool ownsAddress(const void* p) const;
    // The first chunk of the chain with a free element, adding a chunk when all are full;
    // null when no chunk can be made.
    StandardMemoryPool* chunkWithRoom();

    // Constant-time operations on this chunk alone, for a pool that keeps empty chunks:
    // an element of it (null when it is full), and giving back one it holds.
    void* popElement()
    {
        void* element = freeHead;
        if (element)
            std::memcpy(&freeHead, element, sizeof freeHead);
        else
        {
            // Fresh elements come from the untouched end of the chunk.
            if (fresh == freshEnd) return nullptr;
            element = fresh;
            fresh += elementSize;
        }
        ++used;
        return element;
    }
    void pushElement(void* p)
    {
        std::memcpy(p, &freeHead, sizeof freeHead);
        freeHead = p;
        --used;
    }
    // popElement and pushElement for chunks whose elements hold two pointers (the
    // small-object allocator's): a free element's second word keeps the element two places
    // down the free list, which a pop fetches ahead, so that a long free list scattered over
    // the chunk is not walked one cache miss at a time. The list below an element never
    // changes while the element is on it, so the word stays right; an element given back by
    // pushElement leaves a stale one, which only that prefetch reads.
    void* popElementAhead()
    {
        void* element = freeHead;
        if (!element) return popElement();
        void* afterNext;
        std::memcpy(&freeHead, element, sizeof freeHead);
        std::memcpy(&afterNext, static_cast<char*>(element) + sizeof(void*), sizeof afterNext);
        __builtin_prefetch(afterNext);
        ++used;
        return element;
    }
    void pushElementAhead(void* p)
    {
        void* afterNext = nullptr;
        if (freeHead) std::memcpy(&afterNext, freeHead, sizeof afterNext);
        std::memcpy(static_cast<char*>(p) + sizeof(void*), &afterNext, sizeof afterNext);
        pushElement(p);
    }
    // True when this chunk alone holds p.
    bool holdsElement(const void* p) const
    {
        auto a = reinterpret_cast<std::uintptr_t>(p), b = reinterpret_cast<std::uintptr_t>(buffer);
        return buffer && a >= b && a - b < bufferBytes;
    }

    u32 getElementSize() const { return elementSize; }
    u32 getElementCount() const { return elementCount; }
    u32 getChunkSize() const { return chunkSize; }
    u32 getUsed() const { return used; }
    const void* getBuffer() const { return buffer; }
    StandardMemoryPool* getNextChunk() const { return next.load(std::memory_order_acquire); }
    u32 getChunkCount() const;

    // Process-wide: pool objects constructed (first and added chunks) and bytes reserved.
    static u32 getPoolObjectCount();
    static u64 getPoolByteCount();

private:
    ~StandardMemoryPool() override;
    void destroy();

    std::atomic<u32> refCount{1};
    u32 elementSize = 0;
    u32 chunkSize = 0;
    bool freeWhenEmpty = false;
    bool systemAllocated = false; // an added chunk, made with systemMalloc
    std::atomic<StandardMemoryPool*> next{nullptr};
    StandardMemoryPool* previous = nullptr;
    char* buffer = nullptr;
    std::size_t bufferBytes = 0;
    void* freeHead = nullptr;
    char* fresh = nullptr;    // the first element never handed out
    char* freshEnd = nullptr; // the end of the chunk's elements
    u32 used = 0;
    u32 elementCount = 0;
};

// Chunks of equal elements with a used-bit per element; hands out the lowest free one.
class IndexableMemoryPool final : public RefCounted<MemoryPool>
{
public:
    static constexpr u32 ClassId = 40050;

    IBase* queryInterface(u32 interfaceId) override;
    void* allocateTagged(u32 size, u32, u32) override { return allocate(size); }
    void* allocate(u32 size) override;
    void freeTagged(void* p, u32, u32) override { free(p); }
    // A pointer that no chunk holds goes to the heap.
    void free(void* p) override;
    // For this class the second argument is a number of elements.
    void init(u32 elementSize, u32 elementCount, bool freeWhenEmpty) override;

    u32 getElementSize() const { return elementSize; }
    u32 getElementCount() const { return elementCount; }
    const void* getBuffer() const { return buffer; }
    IndexableMemoryPool* getNextChunk() const { return next; }
    u32 getChunkCount() const;

private:
    ~IndexableMemoryPool() override;
    bool holds(const void* p) const;

    IndexableMemoryPool* next = nullptr;
    IndexableMemoryPool* previous = nullptr;
    i32 searchStart = 0;
    i32 searchEnd = -1;
    u32 elementSize = 0;
    u32 elementCount = 0;
    char* buffer = nullptr;
    u32* usedBits = nullptr;
    u32 usedCount = 0; // elements handed out, for free-when-empty
    bool freeWhenEmpty = false;
};

// No pooling: every element is operator new of the requested size.
class NullMemoryPool final : public RefCounted<MemoryPool>
{
public:
    static constexpr u32 ClassId = 40052;

    IBase* queryInterface(u32 interfaceId) override;
    void* allocateTagged(u32 size, u32, u32) override { return allocate(size); }
    void* allocate(u32 size) override;
    void freeTagged(void* p, u32, u32) override { free(p); }
    void free(void* p) override;
    void init(u32, u32, bool) override {}
};

// Creates a pool through the registry (class id 0: the default class of interface 40005)
// and initialises it; null when the registry cannot make it. The registry defaults to
// classRegistry().
MemoryPool* createMemoryPool(u32 elementSize, u32 chunkSize, bool freeWhenEmpty, u32 classId,
                             ClassRegistry* registry = nullptr);
} // namespace vesk::tyr3
