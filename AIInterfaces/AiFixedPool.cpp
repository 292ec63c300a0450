/*
 * Hands out items of one size from blocks cut into slots, each a link word followed by the item.
 * alloc takes the head of the free list and calls carveBlock only when that list is empty; free
 * puts the slot back at the tail. Callers hold item pointers and the list holds slot pointers,
 * with itemOf and slotOf converting between them. free must get the same size as alloc did, since
 * the size alone decides between pool and heap.
 */
#include "AIInterfaces/AiFixedPool.h"

#include "foundation/Log.h"

#include <new>

namespace vesk::tyr3::ai
{
AiFixedPool::AiFixedPool(u32 itemSize, u32 itemsPerBlock, i32 maxBlocks)
    : itemSize(itemSize), itemsPerBlock(itemsPerBlock ? itemsPerBlock : 1), maxBlocks(maxBlocks)
{
}

AiFixedPool::~AiFixedPool()
{
    // A pool of a class is a static: an object that outlives it (a plan still held by another
    // static at exit) must not find its memory freed.
    if (inUse == 0) shutdown();
}

std::size_t AiFixedPool::slotBytes() const
{
    // Rounds the item up to whole alignment units: with LinkBytes 16, an item of 20 bytes takes 32
    // and its slot 48.
    std::size_t item = (std::size_t(itemSize) + LinkBytes - 1) / LinkBytes * LinkBytes;
    return LinkBytes + item;
}

void* AiFixedPool::carveBlock()
{
    if (maxBlocks >= 0 && blockCount >= u32(maxBlocks)) return nullptr;
    std::size_t stride = slotBytes();
    char* block = static_cast<char*>(::operator new(LinkBytes + itemsPerBlock * stride, std::nothrow));
    if (!block) return nullptr;
    ++blockCount;
    *reinterpret_cast<void**>(block) = blockList;
    blockList = block;

    char* first = block + LinkBytes;
    // The first slot goes straight to the caller and skips the free list, so a block of 10 adds 9
    // free slots.
    Slot* result = reinterpret_cast<Slot*>(first);
    result->next = nullptr;
    if (itemsPerBlock > 1)
    {
        Slot* previous = nullptr;
        for (u32 i = 1; i < itemsPerBlock; ++i)
        {
            Slot* slot = reinterpret_cast<Slot*>(first + i * stride);
            slot->next = nullptr;
            if (previous) previous->next = slot;
            previous = slot;
        }
        // The new slots take the place of the (empty) free list.
        freeHead = reinterpret_cast<Slot*>(first + stride);
        freeTail = previous;
        freeCount = itemsPerBlock - 1;
    }
    return itemOf(result);
}

void* AiFixedPool::alloc(std::size_t size)
{
    if (size != itemSize) return ::operator new(size, std::nothrow);
    void* item = nullptr;
    if (freeHead)
    {
        Slot* slot = freeHead;
        freeHead = slot->next;
        --freeCount;
        item = itemOf(slot);
    }
    else
        item = carveBlock();
    if (item) ++inUse;
    return item;
}

void AiFixedPool::free(void* item, std::size_t size)
{
    if (!item) return;
    if (size != itemSize)
    {
        ::operator delete(item);
        return;
    }
    Slot* slot = slotOf(item);
    slot->next = nullptr;
    if (freeHead)
        freeTail->next = slot;
    else
        freeHead = slot;
    freeTail = slot;
    ++freeCount;
    --inUse;
}

void AiFixedPool::shutdown()
{
    while (blockList)
    {
        // The link lies inside the block, so it is read before the block is freed.
        void* next = *static_cast<void**>(blockList);
        ::operator delete(blockList);
        blockList = next;
    }
    freeHead = freeTail = nullptr;
    blockCount = 0;
    freeCount = 0;
    inUse = 0;
}

namespace
{
bool classesOnHeap = false;
}

void AiFixedPool::setClassesOnHeap(bool on)
{
    classesOnHeap = on;
}

void* AiFixedPool::classAlloc(std::size_t size)
{
#ifdef KV_SANITIZE
    return ::operator new(size, std::nothrow);
#else
    return classesOnHeap ? ::operator new(size, std::nothrow) : alloc(size);
#endif
}

void AiFixedPool::classFree(void* item, std::size_t size)
{
#ifdef KV_SANITIZE
    (void)size;
    ::operator delete(item);
#else
    // Must match the choice made in classAlloc: a pooled item lies inside a block and cannot be
    // given to the heap by itself.
    if (classesOnHeap)
        ::operator delete(item);
    else
        free(item, size);
#endif
}

bool checkAiAllocation(const void* object)
{
    if (object) return true;
    KV_LOG_ERROR << "AI::Allocation failed";
    return false;
}
} // namespace vesk::tyr3::ai
