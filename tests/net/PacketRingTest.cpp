/*
 * Checks the two fixed-capacity FIFO rings of packet records, PacketBuffer and PacketQueue, by
 * pushing until they refuse and reading back through front() and pop(). Records go in with
 * borrowed bytes and must come out in order with bytes of their own. The slot checks pin down
 * where the ring restarts after it empties or is cleared, and how it wraps.
 */
#include "net/PacketRing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
// The record only points at the caller's bytes, so the vector must live until the push. The offset
// and spare values are arbitrary marks; spare is checked after the round trip.
PacketRecord record(std::vector<u8>& bytes, u32 sequence, u32 kind = 0)
{
    PacketRecord r;
    r.length = u32(bytes.size());
    r.offset = 7;
    r.sequence = sequence;
    r.kind = kind;
    r.spare = 99;
    r.data = bytes.data();
    return r;
}
} // namespace

TEST(PacketRing, bufferHoldsItsCapacityAndRefusesMore)
{
    PacketBuffer ring(32);
    std::vector<u8> bytes(20, 0x5A);
    for (u32 i = 0; i < 32; ++i)
    {
        // One vector serves all 32 pushes, so the per-record check of data[0] below holds only if
        // push() copies the bytes.
        bytes[0] = u8(i);
        ASSERT_TRUE(ring.push(record(bytes, i)));
    }
    EXPECT_FALSE(ring.push(record(bytes, 32)));
    EXPECT_EQ(ring.size(), 32);
    // Oldest first, each with its own bytes.
    for (u32 i = 0; i < 32; ++i)
    {
        const PacketRecord* front = ring.front();
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(front->sequence, i);
        EXPECT_EQ(front->data[0], u8(i));
        EXPECT_EQ(front->spare, 99u);
        EXPECT_TRUE(ring.pop());
    }
    EXPECT_EQ(ring.front(), nullptr);
    EXPECT_FALSE(ring.pop());
}

TEST(PacketRing, bufferRefusesARecordLargerThanADatagram)
{
    PacketBuffer ring(4);
    // One byte over the limit is refused, while exactly MaxDatagramSize is accepted and kept to
    // its last byte.
    std::vector<u8> big(MaxDatagramSize + 1);
    EXPECT_FALSE(ring.push(record(big, 1)));
    std::vector<u8> largest(MaxDatagramSize, 0xEE);
    ASSERT_TRUE(ring.push(record(largest, 1)));
    EXPECT_EQ(ring.front()->data[MaxDatagramSize - 1], 0xEE);
}

TEST(PacketRing, anEmptiedRingStartsOverAtSlotZero)
{
    PacketBuffer ring(8);
    std::vector<u8> bytes(4, 1);
    ring.push(record(bytes, 1));
    ring.push(record(bytes, 2));
    ring.pop();
    EXPECT_EQ(ring.frontSlot(), 1u);
    ring.pop();
    // The second pop emptied the ring, so this record lands in slot 0 and not in slot 2.
    ring.push(record(bytes, 3));
    EXPECT_EQ(ring.frontSlot(), 0u);

    // Wrapping past the end uses the mask.
    PacketBuffer small(4);
    // Records 0 to 3 fill the ring and two pops free slots 0 and 1. Records 4 and 5 wrap into
    // them, 6 finds no room, and reading gives 2, 3, 4, 5.
    for (u32 i = 0; i < 4; ++i)
        small.push(record(bytes, i));
    small.pop();
    small.pop();
    ASSERT_TRUE(small.push(record(bytes, 4)));
    ASSERT_TRUE(small.push(record(bytes, 5)));
    EXPECT_FALSE(small.push(record(bytes, 6)));
    std::vector<u32> order;
    while (const PacketRecord* r = small.front())
    {
        order.push_back(r->sequence);
        small.pop();
    }
    EXPECT_EQ(order, (std::vector<u32>{2, 3, 4, 5}));
}

TEST(PacketRing, queueEventsCarryNoBytes)
{
    PacketQueue queue(256);
    std::vector<u8> bytes(12, 0x11);
    ASSERT_TRUE(queue.push(record(bytes, 5)));
    PacketRecord event;
    // A nonzero kind marks an event, which is stored with length 0, whereas the kind 0 record
    // before it keeps its 12 bytes.
    event.kind = 13;
    event.length = 700; // ignored for an event
    ASSERT_TRUE(queue.push(event));
    EXPECT_EQ(queue.front()->kind, 0u);
    EXPECT_EQ(queue.front()->length, 12u);
    queue.pop();
    EXPECT_EQ(queue.front()->kind, 13u);
    EXPECT_EQ(queue.front()->length, 0u);
    queue.pop();
    EXPECT_TRUE(queue.empty());
}

TEST(PacketRing, queueRefusesWhenFullAndClears)
{
    PacketQueue queue(256);
    PacketRecord event;
    event.kind = 1;
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(queue.push(event));
    EXPECT_FALSE(queue.push(event));
    // Clearing a full ring makes room again and also takes the front back to slot 0.
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.push(event));
    EXPECT_EQ(queue.frontSlot(), 0u);
}

TEST(PacketRing, capacityIsAPowerOfTwo)
{
    // 20 is rounded up to 32, since wrapping with a mask works only for powers of two.
    PacketBuffer ring(20);
    EXPECT_EQ(ring.getCapacity(), 32u);
}
