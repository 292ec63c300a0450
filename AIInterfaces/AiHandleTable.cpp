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

AiHandleTable::AiHandleTable()
{
    for (u32 s = 1; s <= SlotCount; ++s)
        entry(s) = Entry{nullptr, u16(s < SlotCount ? s + 1 : 0), 0, false};
    freeHead = 1;
    freeTail = i32(SlotCount);
}

AiHandle AiHandleTable::insert(AiUnitEntry* object)
{
    // A null object (a failed allocation) would hold its slot for ever: it gets no handle.
    if (freeHead <= 0 || !object) return 0;
    u32 s = u32(freeHead);
    Entry& e = entry(s);
    e.object = object;
    e.taken = true;
    AiHandle handle = (AiHandle(e.generation) << 16) | s;
    if (freeTail == freeHead)
        freeHead = freeTail = 0;
    else
        freeHead = e.next;
    return handle;
}

AiUnitEntry* AiHandleTable::lookup(AiHandle handle) const
{
    u32 s = slotOf(handle);
    if (s == 0 || handle == NoAiHandle) return nullptr;
    const Entry& e = entry(s);
    return e.generation == generationOf(handle) ? e.object : nullptr;
}

void AiHandleTable::release(AiHandle handle)
{
    u32 s = slotOf(handle);
    if (handle == NoAiHandle || s == 0) return;
    Entry& e = entry(s);
    if (e.generation != generationOf(handle) || !e.taken) return;
    AiUnitEntry* object = e.object;
    e.generation = u16(e.generation + 1);
    e.object = nullptr;
    e.taken = false;
    e.next = 0;
    if (freeTail != 0)
        entry(u32(freeTail)).next = u16(s);
    else
        freeHead = i32(s);
    freeTail = i32(s);
    // Last: the object's destructor may release handles of its own.
    delete object;
}

bool AiHandleTable::setObject(AiHandle handle, AiUnitEntry* object)
{
    u32 s = slotOf(handle);
    if (handle == NoAiHandle || s == 0) return false;
    Entry& e = entry(s);
    if (e.generation != generationOf(handle) || !e.taken) return false;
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
