// AI handles: 32-bit names of AI objects that carry a generation, so that AI records can
// refer to objects that may die without holding dangling pointers. The handle of slot s is
// generation * 65536 + s; slot 0 is never valid and 0xFFFFFFFF (NoAiHandle) means no handle.
// Releasing a handle advances its slot's generation, so earlier handles of the slot find
// nothing; freed slots are reused first in, first out.
//
//   createAiHandleTable();                                    // AI start-up and reset
//   AiHandle h = aiHandleTable()->insert(entry);              // 0: the table is full
//   if (AiUnitEntry* e = lookupAiHandle(h)) ...               // null when stale or free
//   aiHandleTable()->release(h);                              // deletes the entry
//
// One table per process, made by the AI's start-up; main thread only.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class AiUnitEntry;

using AiHandle = u32;
constexpr AiHandle NoAiHandle = 0xFFFFFFFFu;

class AiHandleTable
{
public:
    static constexpr u32 SlotCount = 65535; // slots 1 to 65535

    // Every slot free with generation 0, chained in order. Slots never taken are not written
    // (a table is made at every AI start): they stay ahead of the released ones in the chain.
    AiHandleTable();
    // Does not delete the objects still filed: their owners do.
    ~AiHandleTable() = default;
    AiHandleTable(const AiHandleTable&) = delete;
    AiHandleTable& operator=(const AiHandleTable&) = delete;

    // Files the object in the first free slot; 0 when no slot is free or the object is null.
    AiHandle insert(AiUnitEntry* object);
    // The object of the handle; null for slot 0, NoAiHandle, another generation or a free slot.
    AiUnitEntry* lookup(AiHandle handle) const;
    // When the handle is current and its slot holds an object: frees the slot (its generation
    // advances, wrapping at 16 bits) and deletes the object. A current handle whose slot was
    // emptied with setObject is freed the same way. Anything else does nothing.
    void release(AiHandle handle);
    // Puts another object (null: none, the slot stays taken) under a current handle; false,
    // changing nothing, for a stale or free handle.
    bool setObject(AiHandle handle, AiUnitEntry* object);

    // Slot numbers of the free list's ends, 0 when it is empty.
    i32 getFreeHead() const { return i32(fresh <= SlotCount ? fresh : releasedHead); }
    i32 getFreeTail() const { return i32(releasedTail || fresh > SlotCount ? releasedTail : SlotCount); }

private:
    struct Entry
    {
        AiUnitEntry* object;
        u16 next; // next free slot, 0 = none
        u16 generation;
        bool taken;
    };
    static_assert(sizeof(Entry) <= 2 * sizeof(void*));

    Entry& entry(u32 slot) { return entries[slot - 1]; }
    const Entry& entry(u32 slot) const { return entries[slot - 1]; }
    // A slot at or above `fresh` was never taken: free, generation 0, its entry unwritten.
    bool everTaken(u32 slot) const { return slot < fresh; }

    Entry entries[SlotCount];
    u32 fresh = 1;
    // The released slots, first in first out, after the fresh ones; 0 = none.
    u32 releasedHead = 0;
    u32 releasedTail = 0;
};

// Builds the process-wide table, replacing (not deleting the objects of) any earlier one;
// null, with the log line "AI::Allocation failed", when it cannot be allocated.
AiHandleTable* createAiHandleTable();
// Frees the process-wide table; its objects are left to their owners.
void destroyAiHandleTable();
// The process-wide table, null while there is none.
AiHandleTable* aiHandleTable();
// Lookup in the process-wide table; null while there is none.
AiUnitEntry* lookupAiHandle(AiHandle handle);
} // namespace vesk::tyr3::ai
