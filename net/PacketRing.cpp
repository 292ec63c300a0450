/*
 * Keeps packet records in a circular array whose bytes live in one block cut into datagram-sized
 * pieces. A push takes the slot after head and copies the record into it, while front and pop work
 * at tail. The count, not the indexes, tells a full ring from an empty one. Nothing here locks, so
 * threads sharing a ring must take turns.
 */
#include "net/PacketRing.h"

#include "foundation/Log.h"

#include <bit>
#include <cstring>
#include <new>

namespace vesk::tyr3::net
{
PacketRing::PacketRing(u32 requested, const char* failureText)
{
    // The power of two lets mask wrap an index: a request for 5 gives 8 slots and mask 7, one for
    // 0 gives a single slot.
    const u32 rounded = requested <= 1 ? 1 : std::bit_ceil(requested);
    slots = new (std::nothrow) PacketRecord[rounded]();
    if (slots == nullptr)
    {
        KV_LOG_ERROR << failureText;
        return;
    }
    block = new (std::nothrow) u8[std::size_t(rounded) * MaxDatagramSize];
    if (block == nullptr)
    {
        KV_LOG_ERROR << failureText;
        delete[] slots;
        slots = nullptr;
        return;
    }
    // Set only once both allocations hold; until then capacity is 0, which makes nextSlot refuse.
    capacity = rounded;
    mask = rounded - 1;
    for (u32 i = 0; i < capacity; ++i)
        slots[i].data = block + std::size_t(i) * MaxDatagramSize;
}

PacketRing::~PacketRing()
{
    delete[] block;
    delete[] slots;
    capacity = 0;
}

PacketRecord* PacketRing::nextSlot()
{
    if (capacity == 0 || isFull()) return nullptr;
    // head names the newest record, not the next free slot, so the first record has head and tail
    // on the same one.
    if (count == 0)
        head = tail = 0;
    else
        head = (head + 1) & mask;
    ++count;
    return &slots[head];
}

bool PacketRing::pop()
{
    if (count == 0) return false;
    slots[tail].length = 0;
    if (clearsSequenceOnPop) slots[tail].sequence = 0;
    tail = (tail + 1) & mask;
    --count;
    return true;
}

void PacketRing::clear()
{
    count = 0;
    head = tail = 0;
}

void PacketRing::copyRecord(PacketRecord& slot, const PacketRecord& record, bool withBytes)
{
    // An event writes its kind alone; the slot's other fields may be left from earlier use.
    slot.kind = record.kind;
    if (!withBytes) return;
    slot.length = record.length;
    slot.offset = record.offset;
    slot.sequence = record.sequence;
    slot.spare = record.spare;
    if (record.length > 0 && record.data != nullptr) std::memcpy(slot.data, record.data, record.length);
}

PacketBuffer::PacketBuffer(u32 capacity) : PacketRing(capacity, "Failed to allocate memory for PacketBuffer")
{
}

bool PacketBuffer::push(const PacketRecord& record)
{
    if (record.length > MaxDatagramSize) return false;
    PacketRecord* slot = nextSlot();
    if (slot == nullptr) return false;
    copyRecord(*slot, record, true);
    slot->kind = 0;
    return true;
}

PacketQueue::PacketQueue(u32 capacity) : PacketRing(capacity, "Failed to allocate memory for PacketQueue")
{
    clearsSequenceOnPop = true;
}

bool PacketQueue::push(const PacketRecord& record)
{
    // Receivers hand only datagrams, but a longer record would overrun the slot.
    if (record.kind == 0 && record.length > MaxDatagramSize) return false;
    PacketRecord* slot = nextSlot();
    if (slot == nullptr) return false;
    copyRecord(*slot, record, record.kind == 0);
    return true;
}
} // namespace vesk::tyr3::net
