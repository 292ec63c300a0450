// Fixed rings of packet slots for the transport: PacketBuffer holds data packets built but
// not yet sent, PacketQueue holds received data packets and connection events until the
// game fetches them. Both are allocated once, never grow, and copy bytes into slots that
// each own room for the largest datagram, so the receive threads never allocate.
//
//   PacketQueue queue(256);
//   queue.push({.length = n, .offset = 7, .data = bytes});
//   if (const PacketRecord* r = queue.front()) { use(*r); queue.pop(); }
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::net
{
constexpr u32 MaxDatagramSize = 1472;

struct PacketRecord
{
    u32 length = 0;   // valid bytes in data; 0 marks a free slot
    u32 offset = 0;   // read position inside data
    u32 sequence = 0; // 6-bit packet sequence
    u32 kind = 0;     // 0 a data packet; else a connection event of that code, without bytes
    u32 spare = 0;
    u8* data = nullptr;
};

// The shared slot logic; capacity is rounded up to a power of two.
class PacketRing
{
public:
    PacketRing(const PacketRing&) = delete;
    PacketRing& operator=(const PacketRing&) = delete;

    // The oldest record, or null.
    const PacketRecord* front() const { return count > 0 ? &slots[tail] : nullptr; }
    bool pop();
    void clear();
    i32 size() const { return count; }
    u32 getCapacity() const { return capacity; }
    bool isFull() const { return count >= i32(capacity); }
    bool empty() const { return count == 0; }
    // Slot index of the oldest record (rings start over at slot 0 once emptied).
    u32 frontSlot() const { return tail; }

protected:
    PacketRing(u32 capacity, const char* failureText);
    ~PacketRing();
    // The slot the next record goes to, or null when the ring is full or unusable.
    PacketRecord* nextSlot();
    void copyRecord(PacketRecord& slot, const PacketRecord& record, bool withBytes);
    bool clearsSequenceOnPop = false;

private:
    i32 count = 0;
    u32 head = 0;
    u32 tail = 0;
    PacketRecord* slots = nullptr;
    u8* block = nullptr;
    u32 capacity = 0;
    u32 mask = 0;
};

class PacketBuffer : public PacketRing
{
public:
    explicit PacketBuffer(u32 capacity);
    // Refuses a record longer than a datagram and a full ring.
    bool push(const PacketRecord& record);
};

class PacketQueue : public PacketRing
{
public:
    explicit PacketQueue(u32 capacity);
    // Refuses a full ring; an event (kind not 0) copies no bytes.
    bool push(const PacketRecord& record);
};
} // namespace vesk::tyr3::net
