// Fixed pools of the AI: every pooled AI class (plan statements and conditions, behaviours,
// memory records, path nodes, ...) takes its objects from a pool of its own, carved out of
// blocks. Only requests of exactly the class's size are pooled; any other size goes to the
// heap. Freed items are reused first in, first out; blocks are given back only by shutdown.
//
//   class BAPFlowCWait : public BAPStatement
//   {
//       KV_AI_POOLED_CLASS(BAPFlowCWait, 10) // one pool, 10 items a block
//       ...
//   };
//   auto* wait = new BAPFlowCWait(condition, id); // null when the pool cannot give an item
//   if (!checkAiAllocation(wait)) return;         // logs "AI::Allocation failed"
//
// The pool of a class is a function-local static, so it exists before its first use. Under
// the sanitizers the class-specific allocation goes to the heap (as the small-object pools
// do), so that the sanitizers see every object; the pool class itself is the same there.
// Main thread only: no lock.
#pragma once

#include "foundation/Types.h"

#include <cstddef>

namespace vesk::tyr3::ai
{
class AiFixedPool
{
public:
    // maxBlocks -1: no limit. itemsPerBlock below 1 counts as 1.
    AiFixedPool(u32 itemSize, u32 itemsPerBlock, i32 maxBlocks = -1);
    // Shuts the pool down unless items are still out: those stay valid until the process ends.
    ~AiFixedPool();
    AiFixedPool(const AiFixedPool&) = delete;
    AiFixedPool& operator=(const AiFixedPool&) = delete;

    // An item of size bytes: from the pool when size is the item size, else from the heap.
    // Null when the block limit is reached or a block cannot be allocated.
    void* alloc(std::size_t size);
    // Gives an item back: to the tail of the free list when size is the item size, else to
    // the heap. Null is ignored.
    void free(void* item, std::size_t size);
    // Frees every block; items still out are invalid afterwards.
    void shutdown();

    // The allocation of a pooled class: alloc, or the heap under the sanitizers.
    void* classAlloc(std::size_t size);
    void classFree(void* item, std::size_t size);
    // Sends the allocation of every pooled class to the heap, to measure the pools against
    // it. Switched only while no pooled object is out.
    static void setClassesOnHeap(bool on);

    u32 getItemSize() const { return itemSize; }
    u32 getItemsPerBlock() const { return itemsPerBlock; }
    i32 getMaxBlocks() const { return maxBlocks; }
    u32 getBlockCount() const { return blockCount; }
    // Items on the free list, and items handed out and not given back.
    u32 getFreeCount() const { return freeCount; }
    u32 getItemsInUse() const { return inUse; }

private:
    struct Slot
    {
        Slot* next;
    };
    // The link word in front of each item and the block link take one alignment unit each,
    // so that items keep the alignment of any type.
    static constexpr std::size_t LinkBytes = alignof(std::max_align_t);
    static_assert(sizeof(Slot) <= LinkBytes && sizeof(void*) <= LinkBytes);

    std::size_t slotBytes() const;
    static void* itemOf(Slot* slot) { return reinterpret_cast<char*>(slot) + LinkBytes; }
    static Slot* slotOf(void* item) { return reinterpret_cast<Slot*>(static_cast<char*>(item) - LinkBytes); }
    void* carveBlock();

    u32 itemSize;
    u32 itemsPerBlock;
    i32 maxBlocks;
    u32 blockCount = 0;
    void* blockList = nullptr; // newest first; each block starts with the link to the next
    Slot* freeHead = nullptr;
    Slot* freeTail = nullptr; // meaningful only while freeHead is not null
    u32 freeCount = 0;
    u32 inUse = 0;
};

// The AI's check of every allocation: false, with the log line "AI::Allocation failed",
// for null.
bool checkAiAllocation(const void* object);
} // namespace vesk::tyr3::ai

// Declares the pool of a class and its class-specific allocation (public; the members after
// the macro are private). A derived class of another size that does not declare a pool of its
// own gets its objects from the heap.
#define KV_AI_POOLED_CLASS(Class, itemsPerBlock)                                                             \
public:                                                                                                      \
    static ::vesk::tyr3::ai::AiFixedPool& pool()                                                             \
    {                                                                                                        \
        static ::vesk::tyr3::ai::AiFixedPool classPool(sizeof(Class), (itemsPerBlock));                      \
        return classPool;                                                                                    \
    }                                                                                                        \
    static void* operator new(std::size_t size) noexcept                                                     \
    {                                                                                                        \
        return pool().classAlloc(size);                                                                      \
    }                                                                                                        \
    static void* operator new(std::size_t, void* where) noexcept                                             \
    {                                                                                                        \
        return where;                                                                                        \
    }                                                                                                        \
    /* Not inlined: g++ -O3 takes the cleanup of a throwing constructor argument for a use of */             \
    /* an uninitialised value. */                                                                            \
    [[gnu::noinline]] static void operator delete(void* item, std::size_t size) noexcept                     \
    {                                                                                                        \
        pool().classFree(item, size);                                                                        \
    }                                                                                                        \
                                                                                                             \
private:
