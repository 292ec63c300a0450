/*
 * Serves fixed-size elements from chunks linked through next, in two pooling forms, plus a plain
 * operator new form behind the same interface. createMemoryPool() makes an object through the
 * registry and calls init(), which sets the sizes that allocate() and free() depend on. An
 * allocation walks the chain from the first chunk and appends a chunk when it finds no room; a
 * free walks it again to find the chunk whose address range holds the pointer. Chunks emptied by a
 * free can be unlinked, but the first one stays, since it is the object the user holds.
 */
#include "foundation/MemoryPool.h"

#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace vesk::tyr3
{
namespace
{
// Running totals over all threads: they are only ever added to, so destroying a pool does not
// lower them. Relaxed order is enough because no other data is read on the strength of these
// counts.
std::atomic<u32> poolObjects{0};
std::atomic<u64> poolBytes{0};

// Chunks start on a cache line, so that elements of whole lines each lie in their own lines.
constexpr std::align_val_t ChunkAlignment{64};

bool inRange(const void* p, const char* buffer, std::size_t bytes)
{
    auto a = reinterpret_cast<std::uintptr_t>(p), b = reinterpret_cast<std::uintptr_t>(buffer);
    // The test a >= b must come first, since the unsigned difference would wrap for an address
    // below the buffer. With a buffer at 1000 and 100 bytes, 1099 is inside and 1100 is not.
    return buffer && a >= b && a - b < bytes;
}
} // namespace

// ---- StandardMemoryPool ----

StandardMemoryPool::StandardMemoryPool()
{
    poolObjects.fetch_add(1, std::memory_order_relaxed);
}

StandardMemoryPool::~StandardMemoryPool()
{
    // Each chunk holds the reference to the one behind it, so releasing the first takes down the
    // whole chain, and elements still handed out become invalid.
    if (StandardMemoryPool* n = next.load(std::memory_order_relaxed)) n->release();
    ::operator delete(buffer, ChunkAlignment);
}

u32 StandardMemoryPool::addRef()
{
    return refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

u32 StandardMemoryPool::release()
{
    u32 count = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) destroy();
    return count;
}

void StandardMemoryPool::destroy()
{
    if (systemAllocated)
    {
        // An added chunk was built by placement new in systemMalloc memory, so its destructor is
        // run by hand and the memory goes back to systemFree; delete would hand it to the wrong
        // allocator.
        this->~StandardMemoryPool();
        systemFree(this);
    }
    else
        delete this;
}

IBase* StandardMemoryPool::queryInterface(u32 interfaceId)
{
    // The reference count is left unchanged, so the caller gets no new reference with this
    // pointer.
    return (interfaceId == IBase::IID || interfaceId == MemoryPool::IID) ? this : nullptr;
}

void StandardMemoryPool::init(u32 size, u32 chunkBytes, bool freeEmpty)
{
    freeWhenEmpty = freeEmpty;
    used = 0;
    // A size of 10 becomes 12; with 8-byte pointers a size of 4 stays 4 here and is then raised to
    // 8. In a 1024-byte chunk, 12-byte elements give 85 elements and 1020 bytes, and the remaining
    // 4 bytes are not reserved.
    elementSize = (size + 3u) & ~3u;
    if (elementSize < sizeof(void*)) elementSize = sizeof(void*); // room for the free-list link
    chunkSize = chunkBytes;
    elementCount = chunkSize / elementSize;
    std::size_t bytes = std::size_t(elementCount) * elementSize;
    poolBytes.fetch_add(bytes, std::memory_order_relaxed);
    buffer = static_cast<char*>(::operator new(bytes ? bytes : 1, ChunkAlignment));
    bufferBytes = bytes;
    freeHead = nullptr;
    fresh = buffer;
    freshEnd = buffer + bytes;
}

StandardMemoryPool* StandardMemoryPool::chunkWithRoom()
{
    // Without this test a chunk of no elements would always count as full, and the loop below
    // would add chunks without end.
    if (elementCount == 0) return nullptr;
    StandardMemoryPool* chunk = this;
    while (chunk->used >= chunk->elementCount)
    {
        StandardMemoryPool* n = chunk->next.load(std::memory_order_relaxed);
        if (!n)
        {
            void* memory = systemMalloc(sizeof(StandardMemoryPool));
            if (!memory) return nullptr;
            n = new (memory) StandardMemoryPool;
            n->systemAllocated = true;
            // The element size is already rounded, and rounding it again changes nothing, so every
            // chunk of a chain has the same layout.
            n->init(chunk->elementSize, chunk->chunkSize, chunk->freeWhenEmpty);
            n->previous = chunk;
            // Pairs with the acquire load in ownsAddress(): a thread that sees the new chunk also
            // sees its buffer and size. The owner thread's own walks can use relaxed loads.
            chunk->next.store(n, std::memory_order_release); // published complete
        }
        chunk = n;
    }
    return chunk;
}

void* StandardMemoryPool::allocate(u32)
{
    if (elementCount == 0)
    {
        KV_LOG_ERROR << "StandardMemoryPool: allocation from a pool without elements";
        return nullptr;
    }
    StandardMemoryPool* chunk = chunkWithRoom();
    return chunk ? chunk->popElement() : nullptr;
}

bool StandardMemoryPool::ownsAddress(const void* p) const
{
    for (const StandardMemoryPool* c = this; c; c = c->next.load(std::memory_order_acquire))
        if (c->holdsElement(p)) return true;
    return false;
}

bool StandardMemoryPool::takeBack(void* p)
{
    StandardMemoryPool* chunk = this;
    while (chunk && !chunk->holdsElement(p))
        chunk = chunk->next.load(std::memory_order_relaxed);
    if (!chunk) return false;
    chunk->pushElement(p);
    if (chunk->used == 0 && chunk->freeWhenEmpty && chunk->previous)
    {
        StandardMemoryPool* after = chunk->next.load(std::memory_order_relaxed);
        chunk->previous->next.store(after, std::memory_order_release);
        if (after) after->previous = chunk->previous;
        // The destructor releases whatever next points to, so the link must be cleared first or
        // the rest of the chain would go too.
        chunk->next.store(nullptr, std::memory_order_relaxed);
        chunk->previous = nullptr;
        chunk->release(); // this chunk alone
    }
    return true;
}

void StandardMemoryPool::free(void* p)
{
    if (!takeBack(p)) systemFree(p);
}

u32 StandardMemoryPool::getChunkCount() const
{
    u32 n = 0;
    for (const StandardMemoryPool* c = this; c; c = c->getNextChunk())
        ++n;
    return n;
}

u32 StandardMemoryPool::getPoolObjectCount()
{
    return poolObjects.load(std::memory_order_relaxed);
}
u64 StandardMemoryPool::getPoolByteCount()
{
    return poolBytes.load(std::memory_order_relaxed);
}

// ---- IndexableMemoryPool ----

IndexableMemoryPool::~IndexableMemoryPool()
{
    if (next) next->release();
    ::operator delete(buffer);
    ::operator delete(usedBits);
}

IBase* IndexableMemoryPool::queryInterface(u32 interfaceId)
{
    return (interfaceId == IBase::IID || interfaceId == MemoryPool::IID) ? this : nullptr;
}

void IndexableMemoryPool::init(u32 size, u32 count, bool freeEmpty)
{
    elementSize = size;
    elementCount = count;
    freeWhenEmpty = freeEmpty;
    searchStart = 0;
    searchEnd = i32(count) - 1;
    std::size_t bytes = std::size_t(count) * size;
    buffer = static_cast<char*>(::operator new(bytes ? bytes : 1));
    // One word per 32 elements plus one: 40 elements need 2 words, and 64 get 3, the last unused.
    u32 words = count / 32 + 1;
    usedBits = static_cast<u32*>(::operator new(words * sizeof(u32)));
    std::memset(usedBits, 0, words * sizeof(u32));
    usedCount = 0;
}

void* IndexableMemoryPool::allocate(u32)
{
    // A zero count would make the loop below append chunks forever, and a zero size would give
    // every element the same address and make free() divide by zero.
    if (elementCount == 0 || elementSize == 0)
    {
        KV_LOG_ERROR << "IndexableMemoryPool: allocation from a pool without elements";
        return nullptr;
    }
    IndexableMemoryPool* chunk = this;
    for (;;)
    {
        // Every element below searchStart is in use, so starting here still finds the lowest free
        // one.
        i32 i = chunk->searchStart;
        while (i <= chunk->searchEnd)
        {
            u32& word = chunk->usedBits[i / 32];
            u32 bit = 1u << (i % 32);
            // A full word may be skipped only from its first bit; from the middle, adding 32 would
            // pass over unchecked elements of the next word.
            if (i % 32 == 0 && word == 0xFFFFFFFFu)
                i += 32;
            else if (!(word & bit))
            {
                word |= bit;
                chunk->searchStart = i + 1;
                ++chunk->usedCount;
                return chunk->buffer + std::size_t(i) * chunk->elementSize;
            }
            else
                ++i;
        }
        // Records that the chunk is full, so later calls pass it without scanning until free()
        // lowers searchStart.
        chunk->searchStart = i;
        if (!chunk->next)
        {
            IndexableMemoryPool* n = new IndexableMemoryPool;
            n->init(chunk->elementSize, chunk->elementCount, chunk->freeWhenEmpty);
            n->previous = chunk;
            chunk->next = n;
        }
        chunk = chunk->next;
    }
}

bool IndexableMemoryPool::holds(const void* p) const
{
    return inRange(p, buffer, std::size_t(elementCount) * elementSize);
}

void IndexableMemoryPool::free(void* p)
{
    if (!p) return;
    IndexableMemoryPool* chunk = this;
    while (chunk && !chunk->holds(p))
        chunk = chunk->next;
    if (!chunk)
    {
        systemFree(p); // not ours: a heap block
        return;
    }
    // The division rounds down, so a pointer inside an element also finds it: with 24-byte
    // elements, offset 50 gives index 2.
    i32 index = i32((static_cast<char*>(p) - chunk->buffer) / i64(chunk->elementSize));
    u32& word = chunk->usedBits[index / 32];
    u32 bit = 1u << (index % 32);
    if (!(word & bit)) return; // already free
    word &= ~bit;
    --chunk->usedCount;
    if (index < chunk->searchStart) chunk->searchStart = index;
    if (index > chunk->searchEnd) chunk->searchEnd = index;
    if (chunk->usedCount == 0 && chunk->freeWhenEmpty && chunk->previous)
    {
        chunk->previous->next = chunk->next;
        if (chunk->next) chunk->next->previous = chunk->previous;
        // The chain before it may have skipped past its end while it was full.
        chunk->next = nullptr;
        chunk->previous = nullptr;
        chunk->release();
    }
}

u32 IndexableMemoryPool::getChunkCount() const
{
    u32 n = 0;
    for (const IndexableMemoryPool* c = this; c; c = c->next)
        ++n;
    return n;
}

// ---- NullMemoryPool ----

IBase* NullMemoryPool::queryInterface(u32 interfaceId)
{
    return (interfaceId == IBase::IID || interfaceId == MemoryPool::IID) ? this : nullptr;
}

void* NullMemoryPool::allocate(u32 size)
{
    // Here the requested size does count, and init() has no effect on it.
    return ::operator new(size);
}
void NullMemoryPool::free(void* p)
{
    ::operator delete(p);
}

// ---- creation ----

MemoryPool* createMemoryPool(u32 elementSize, u32 chunkSize, bool freeWhenEmpty, u32 classId,
                             ClassRegistry* registry)
{
    ClassRegistry& r = registry ? *registry : classRegistry();
    IBase* object =
        classId == 0 ? r.createDefaultInstance(MemoryPool::IID) : r.createInstance(classId, MemoryPool::IID);
    MemoryPool* pool = interfaceCast<MemoryPool>(object);
    // chunkSize means what the chosen class takes it for: with 64-byte elements, 65536 gives
    // StandardMemoryPool 1024 elements per chunk, but IndexableMemoryPool 65536 elements, or 4
    // MiB.
    if (pool) pool->init(elementSize, chunkSize, freeWhenEmpty);
    return pool;
}
} // namespace vesk::tyr3
