/*
 * Files AI objects in numbered slots and hands out 32-bit handles that stop matching once their
 * slot is released. Insertion uses up the never-taken slots first, then the released ones, oldest
 * release first. Lookup, release and replacement share one test: the slot must have been taken
 * before, because its entry is unwritten until then, and its generation must equal the handle's.
 * The functions at the end work on one process-wide table.
 */
#include "AIInterfaces/AiHandleTable.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
AiHandleTable* processTable = nullptr;

constexpr u32 slotOf(AiHandle handle)
{
    return handle & 0xFFFFu;
}
constexpr u16 generationOf(AiHandle handle)
{
    return u16(handle >> 16);
}
} // namespace

AiHandleTable::AiHandleTable() = default;

AiHandle AiHandleTable::insert(AiUnitEntry* object)
{
    // A null object (a failed allocation) would hold its slot for ever: it gets no handle.
    if (!object) return 0;
    u32 s = 0;
    if (fresh <= SlotCount)
    {
        s = fresh++;
        // First values of this entry: the generation read below is undefined without them.
        entry(s) = Entry{nullptr, 0, 0, false};
    }
    else if (releasedHead != 0)
    {
        s = releasedHead;
        releasedHead = entry(s).next;
        // The chain is now empty, so the tail is cleared too; otherwise the next release would
        // link behind a slot in use.
        if (releasedHead == 0) releasedTail = 0;
    }
    else
        return 0;
    Entry& e = entry(s);
    e.object = object;
    e.taken = true;
    // Slot 3 at generation 2 gives 2 * 65536 + 3 = 131075.
    return (AiHandle(e.generation) << 16) | s;
}

AiUnitEntry* AiHandleTable::lookup(AiHandle handle) const
{
    u32 s = slotOf(handle);
    if (s == 0 || handle == NoAiHandle || !everTaken(s)) return nullptr;
    const Entry& e = entry(s);
    return e.generation == generationOf(handle) ? e.object : nullptr;
}

void AiHandleTable::release(AiHandle handle)
{
    u32 s = slotOf(handle);
    if (handle == NoAiHandle || s == 0 || !everTaken(s)) return;
    Entry& e = entry(s);
    if (e.generation != generationOf(handle) || !e.taken) return;
    AiUnitEntry* object = e.object;
    // From here on copies of the handle are stale, even for code run by the destructor below.
    e.generation = u16(e.generation + 1);
    e.object = nullptr;
    e.taken = false;
    e.next = 0;
    if (releasedTail != 0)
        entry(releasedTail).next = u16(s);
    else
        releasedHead = s;
    releasedTail = s;
    // Last: the object's destructor may release handles of its own.
    delete object;
}

bool AiHandleTable::setObject(AiHandle handle, AiUnitEntry* object)
{
    u32 s = slotOf(handle);
    if (handle == NoAiHandle || s == 0 || !everTaken(s)) return false;
    Entry& e = entry(s);
    if (e.generation != generationOf(handle) || !e.taken) return false;
    // The former object is not deleted here.
    e.object = object;
    return true;
}

AiHandleTable* createAiHandleTable()
{
    destroyAiHandleTable();
    processTable = new (std::nothrow) AiHandleTable;
    checkAiAllocation(processTable);
    return processTable;
}

void destroyAiHandleTable()
{
    delete processTable;
    processTable = nullptr;
}

AiHandleTable* aiHandleTable()
{
    return processTable;
}

AiUnitEntry* lookupAiHandle(AiHandle handle)
{
    return processTable ? processTable->lookup(handle) : nullptr;
}
} // namespace vesk::tyr3::ai
