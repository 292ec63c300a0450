#include "NetTestSupport.h"

#include "foundation/ByteOrder.h"
#include "foundation/Random.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace nettest;

namespace
{
std::vector<u8> payloadOf(u32 number, u32 size = 4)
{
    std::vector<u8> p(size, 0);
    writeLE32(p.data(), number);
    return p;
}

PacketHeader headerOf(const std::vector<u8>& datagram)
{
    PacketHeader h;
    EXPECT_TRUE(PacketHeader::read(datagram.data(), u32(datagram.size()), h));
    return h;
}

// A channel ready to send: id set, peer address set.
struct Channel
{
    NetChannel channel;
    RecordingSocket socket;
    explicit Channel(i32 id = 3)
    {
        channel.setConnectionId(id);
        channel.setAddress(NetAddress::ipv4(127, 0, 0, 1, 5000));
    }
    // Sends and flushes one packet of payload; answers the datagram put on the wire.
    std::vector<u8> sendOne(u32 number)
    {
        const std::vector<u8> p = payloadOf(number);
        EXPECT_EQ(channel.send(p.data(), u32(p.size()), 0), 0u);
        const size_t before = socket.sent.size();
        EXPECT_EQ(channel.flush(socket), 0u);
        EXPECT_EQ(socket.sent.size(), before + 1);
        return socket.sent.empty() ? std::vector<u8>() : socket.sent.back().bytes;
    }
};

// A data datagram with the given fields.
std::vector<u8> dataPacket(u32 sequence, u32 ack = 0, u32 ackBits = 0, u32 payload = 4)
{
    std::vector<u8> d(DataHeaderSize + payload, 0xAB);
    PacketHeader h;
    h.connectionId = 3;
    h.sequence = sequence;
    h.ack = ack;
    h.ackBits = ackBits;
    h.type = PacketType::Data;
    h.write(d.data());
    writeLE16(d.data() + PacketHeaderSize, payload);
    return d;
}

u32 receiveData(NetChannel& c, const std::vector<u8>& d)
{
    return c.receiveData(d.data(), u32(d.size()));
}
} // namespace

TEST(PacketHeader, controlWordPacksSequenceAckAndType)
{
    PacketHeader h;
    h.connectionId = 200;
    h.sequence = 63;
    h.ack = 1;
    h.type = PacketType::KeepAliveReply;
    h.ackBits = 0x80000001;
    u8 bytes[7];
    h.write(bytes);
    EXPECT_EQ(bytes[0], 200);
    EXPECT_EQ(readLE16(bytes + 1), 63u | 1u << 6 | 8u << 12);
    EXPECT_EQ(readLE32(bytes + 3), 0x80000001u);
    PacketHeader back;
    EXPECT_FALSE(PacketHeader::read(bytes, 6, back));
    ASSERT_TRUE(PacketHeader::read(bytes, 7, back));
    EXPECT_EQ(back.sequence, 63u);
    EXPECT_EQ(back.ack, 1u);
    EXPECT_EQ(back.type, 8u);
}

TEST(NetChannel, sequencesStartAtOneAndWrapAt64)
{
    Channel a;
    std::vector<u32> sequences;
    for (u32 i = 0; i < 70; ++i)
    {
        const std::vector<u8> d = a.sendOne(i);
        const PacketHeader h = headerOf(d);
        sequences.push_back(h.sequence);
        EXPECT_EQ(h.type, u32(PacketType::Data));
        EXPECT_EQ(h.connectionId, 3);
        EXPECT_EQ(readLE16(d.data() + 7), 4u);
        EXPECT_EQ(readLE32(d.data() + 9), i);
        ASSERT_TRUE(a.channel.processAck(h.sequence, 0xFFFFFFFF));
    }
    EXPECT_EQ(sequences[0], 1u);
    EXPECT_EQ(sequences[62], 63u);
    EXPECT_EQ(sequences[63], 0u);
    EXPECT_EQ(sequences[64], 1u);
    EXPECT_EQ(a.channel.getPacketsSent(), 70u);
    EXPECT_EQ(a.channel.getNotified(), 70u);
}

TEST(NetChannel, atMostThirtyPacketsAreUnacknowledged)
{
    Channel a;
    for (u32 i = 0; i < 31; ++i)
    {
        const std::vector<u8> p = payloadOf(i);
        ASSERT_EQ(a.channel.send(p.data(), 4, 0), 0u);
    }
    EXPECT_EQ(a.channel.flush(a.socket), u32(NetWindowFull));
    EXPECT_EQ(a.socket.sent.size(), 30u);
    EXPECT_EQ(a.channel.pendingSends(), 1);
    EXPECT_EQ(a.channel.flush(a.socket), u32(NetWindowFull));
    EXPECT_EQ(a.socket.sent.size(), 30u);

    ASSERT_TRUE(a.channel.processAck(1, 1));
    EXPECT_EQ(a.channel.flush(a.socket), 0u);
    ASSERT_EQ(a.socket.sent.size(), 31u);
    EXPECT_EQ(headerOf(a.socket.sent.back().bytes).sequence, 31u);
    EXPECT_EQ(a.socket.sent.back().to, NetAddress::ipv4(127, 0, 0, 1, 5000));
}

TEST(NetChannel, sendRefusals)
{
    testsupport::LogCapture log;
    Channel a;
    std::vector<u8> largest(MaxPayloadSize, 1);
    EXPECT_EQ(a.channel.send(largest.data(), MaxPayloadSize, 0), 0u);
    EXPECT_EQ(a.channel.flush(a.socket), 0u);
    EXPECT_EQ(a.socket.sent.back().bytes.size(), MaxDatagramSize);
    std::vector<u8> tooLarge(MaxPayloadSize + 1, 1);
    EXPECT_EQ(a.channel.send(tooLarge.data(), MaxPayloadSize + 1, 0), u32(NetPacketTooLarge));
    EXPECT_TRUE(log.contains("Packet to big 1464, packet splitting is not supported."));

    NetChannel unset;
    EXPECT_EQ(unset.send(largest.data(), 4, 0), u32(NetNotPossible));
    EXPECT_TRUE(log.contains("connection ID must be set"));

    // A full send buffer keeps the sequence for the next packet.
    Channel b;
    for (u32 i = 0; i < NetChannel::SendBufferSlots; ++i)
        ASSERT_EQ(b.channel.send(largest.data(), 4, 0), 0u);
    EXPECT_EQ(b.channel.send(largest.data(), 4, 0), u32(NetWindowFull));
    EXPECT_EQ(b.channel.getNextSequence(), NetChannel::SendBufferSlots + 1);
}

TEST(NetChannel, aRefusedSendStaysQueued)
{
    Channel a;
    const std::vector<u8> p = payloadOf(1);
    a.channel.send(p.data(), 4, 0);
    a.socket.failSends = true;
    EXPECT_EQ(a.channel.flush(a.socket), u32(NetSocketFailure));
    EXPECT_EQ(a.channel.pendingSends(), 1);
    EXPECT_EQ(a.channel.getLastSent(), -1);
    a.socket.failSends = false;
    EXPECT_EQ(a.channel.flush(a.socket), 0u);
    EXPECT_EQ(a.channel.getLastSent(), 1);
}

TEST(NetChannel, receiveHistoryRecordsArrivalsAndGaps)
{
    NetChannel b;
    for (u32 s : {1u, 2u, 3u, 4u, 5u, 6u, 8u})
        ASSERT_EQ(receiveData(b, dataPacket(s)), 0u) << s;
    EXPECT_EQ(b.getLastReceived(), 8u);
    EXPECT_EQ(b.getReceiveHistory() & 0xF, 0b1101u);
    EXPECT_EQ(b.getIncomingLost(), 1u);

    // Duplicates and old packets are dropped; the counters see every arrival.
    EXPECT_EQ(receiveData(b, dataPacket(8)), u32(NetPacketIgnored));
    EXPECT_EQ(receiveData(b, dataPacket(7)), u32(NetPacketIgnored));
    EXPECT_EQ(receiveData(b, dataPacket(8 + 32)), u32(NetPacketIgnored));
    EXPECT_EQ(b.queuedReceives(), 7);
    EXPECT_EQ(b.getPacketsArrived(), 10u);
    // The window reaches 31 ahead (wrapping).
    EXPECT_EQ(receiveData(b, dataPacket((8 + 31) & 63)), 0u);
}

TEST(NetChannel, malformedDataPacketsAreIgnored)
{
    struct Case
    {
        const char* name;
        std::vector<u8> bytes;
    };
    std::vector<u8> shortLength = dataPacket(1, 0, 0, 4);
    writeLE16(shortLength.data() + 7, 5);
    std::vector<u8> wrongType = dataPacket(1);
    wrongType[2] = u8((wrongType[2] & 0x0F) | 0x70);
    std::vector<u8> truncated = dataPacket(1);
    truncated.resize(8);
    const Case cases[] = {
        {"empty", {}},
        {"header only", std::vector<u8>(7, 0)},
        {"no length field", truncated},
        {"length beyond the bytes", shortLength},
        {"not a data packet", wrongType},
        {"longer than a datagram", dataPacket(1, 0, 0, MaxDatagramSize - DataHeaderSize + 1)},
    };
    for (const Case& c : cases)
    {
        NetChannel b;
        EXPECT_EQ(b.receiveData(c.bytes.data(), u32(c.bytes.size())), u32(NetPacketIgnored)) << c.name;
        EXPECT_EQ(b.queuedReceives(), 0) << c.name;
        EXPECT_EQ(b.getLastReceived(), 0u) << c.name;
    }
    // The length field may be shorter than what follows.
    NetChannel b;
    std::vector<u8> padded = dataPacket(1, 0, 0, 4);
    writeLE16(padded.data() + 7, 2);
    EXPECT_EQ(receiveData(b, padded), 0u);
    u8 out[8];
    u32 size = 0;
    EXPECT_EQ(b.receive(out, sizeof out, size), 0u);
    EXPECT_EQ(size, 2u);
}

TEST(NetChannel, acknowledgementsBecomeNotificationsInSendOrder)
{
    Channel a;
    for (u32 i = 0; i < 5; ++i)
        a.sendOne(i);
    // The peer saw 1, 3 and 5 (ack 5, bits for 5, 3, 1).
    ASSERT_TRUE(a.channel.processAck(5, 0b10101));
    std::vector<bool> got;
    bool delivered = false;
    while (a.channel.popDelivery(delivered))
        got.push_back(delivered);
    EXPECT_EQ(got, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(a.channel.getOutgoingLost(), 2u);
    // The same ack again changes nothing.
    ASSERT_TRUE(a.channel.processAck(5, 0b10101));
    EXPECT_FALSE(a.channel.popDelivery(delivered));
}

TEST(NetChannel, staleAcknowledgementChangesNothing)
{
    Channel a;
    for (u32 i = 0; i < 20; ++i)
        a.sendOne(i);
    ASSERT_TRUE(a.channel.processAck(20, 0xFFFFF));
    // 52 - 20 = 32 and 10 - 20 = 54 (mod 64): more than 31 away, old or reordered acks.
    EXPECT_TRUE(a.channel.processAck(52, 0xFFFFFFFF));
    EXPECT_EQ(a.channel.getLastAcked(), 20u);
    EXPECT_EQ(a.channel.getNotified(), 20u);
    EXPECT_TRUE(a.channel.processAck(10, 0));
    EXPECT_EQ(a.channel.getNotified(), 20u);
    EXPECT_EQ(a.channel.getOutgoingLost(), 0u);
}

TEST(NetChannel, acknowledgingUnsentPacketsIsAProtocolError)
{
    Channel a;
    a.sendOne(1);
    EXPECT_FALSE(a.channel.processAck(3, 7));

    NetChannel b;
    EXPECT_EQ(receiveData(b, dataPacket(1, 4, 0xF)), u32(NetDisconnected));
    EXPECT_EQ(b.queuedReceives(), 0);
}

TEST(NetChannel, keepAliveMarksUnseenPacketsLost)
{
    NetChannel b;
    for (u32 s = 1; s <= 10; ++s)
        ASSERT_EQ(receiveData(b, dataPacket(s)), 0u);
    std::vector<u8> keepAlive(PacketLength::KeepAlive, 0);
    PacketHeader h;
    h.type = PacketType::KeepAlive;
    h.sequence = 12;
    h.write(keepAlive.data());
    keepAlive[11] = 0;
    EXPECT_EQ(b.noteUnseen(keepAlive.data(), u32(keepAlive.size())), u32(NetPacketIgnored));
    keepAlive[11] = 1;
    EXPECT_EQ(b.noteUnseen(keepAlive.data(), 11), u32(NetPacketIgnored)); // wrong length
    EXPECT_EQ(b.noteUnseen(keepAlive.data(), u32(keepAlive.size())), 0u);
    EXPECT_EQ(b.getLastReceived(), 12u);
    EXPECT_EQ(b.getIncomingLost(), 2u);
    EXPECT_EQ(b.getReceiveHistory() & 7, 0b100u);

    // A reply carries the flag at byte 15.
    std::vector<u8> reply(PacketLength::KeepAliveReply, 0);
    h.type = PacketType::KeepAliveReply;
    h.sequence = 13;
    h.write(reply.data());
    reply[15] = 1;
    EXPECT_EQ(b.noteUnseen(reply.data(), u32(reply.size())), 0u);
    EXPECT_EQ(b.getLastReceived(), 13u);
}

TEST(NetChannel, keepAlivesCarryTheAckFields)
{
    Channel a;
    u8 keepAlive[PacketLength::KeepAlive] = {3, 0, 0x70};
    EXPECT_EQ(a.channel.sendKeepAlive(keepAlive, a.socket), 0u);
    EXPECT_EQ(a.socket.sent.back().bytes[11], 0); // no data sent yet
    EXPECT_EQ(headerOf(a.socket.sent.back().bytes).type, u32(PacketType::KeepAlive));

    a.sendOne(1);
    a.sendOne(2);
    ASSERT_EQ(receiveData(a.channel, dataPacket(1)), 0u);
    ASSERT_EQ(receiveData(a.channel, dataPacket(3)), 0u);
    u8 reply[PacketLength::KeepAliveReply] = {3, 0, 0x80};
    EXPECT_EQ(a.channel.sendKeepAliveReply(reply, a.socket), 0u);
    const std::vector<u8>& sent = a.socket.sent.back().bytes;
    ASSERT_EQ(sent.size(), 16u);
    const PacketHeader h = headerOf(sent);
    EXPECT_EQ(h.type, u32(PacketType::KeepAliveReply));
    EXPECT_EQ(h.sequence, 2u);
    EXPECT_EQ(h.ack, 3u);
    EXPECT_EQ(h.ackBits & 7, 0b101u);
    EXPECT_EQ(sent[15], 1);

    a.socket.failSends = true;
    EXPECT_EQ(a.channel.sendKeepAlive(keepAlive, a.socket), u32(NetSocketFailure));
}

TEST(NetChannel, fullReceiveQueueAnswersThePacketAsLost)
{
    NetChannel b;
    PacketRecord event;
    event.kind = NetConnected;
    for (u32 i = 0; i < NetChannel::ReceiveQueueSlots; ++i)
        ASSERT_TRUE(b.pushEvent(event));
    EXPECT_FALSE(b.pushEvent(event));
    EXPECT_EQ(receiveData(b, dataPacket(1)), u32(NetReceiveQueueFull));
    EXPECT_EQ(b.getLastReceived(), 1u);
    EXPECT_EQ(b.getReceiveHistory() & 1, 0u);
    EXPECT_EQ(b.getIncomingLost(), 1u);
}

TEST(NetChannel, receiveHandsOutPayloadsAndEvents)
{
    NetChannel b;
    u8 out[MaxPayloadSize];
    u32 size = 99;
    EXPECT_EQ(b.receive(out, sizeof out, size), u32(NetNothingToReceive));
    std::vector<u8> d = dataPacket(1, 0, 0, 6);
    for (u32 i = 0; i < 6; ++i)
        d[DataHeaderSize + i] = u8(i + 1);
    ASSERT_EQ(receiveData(b, d), 0u);
    PacketRecord event;
    event.kind = NetTimeOut;
    b.pushEvent(event);
    ASSERT_EQ(receiveData(b, dataPacket(2, 0, 0, 0)), 0u);
    ASSERT_EQ(receiveData(b, dataPacket(3, 0, 0, 6)), 0u);

    EXPECT_EQ(b.receive(out, sizeof out, size), 0u);
    EXPECT_EQ(std::vector<u8>(out, out + size), (std::vector<u8>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(b.receive(out, sizeof out, size), u32(NetTimeOut));
    EXPECT_EQ(b.receive(out, sizeof out, size), u32(NetNotPossible)); // empty payload
    EXPECT_EQ(b.receive(out, 5, size), u32(NetPacketTooLarge));       // does not fit: dropped
    EXPECT_EQ(b.receive(out, sizeof out, size), u32(NetNothingToReceive));
}

TEST(NetChannel, resetStartsOver)
{
    Channel a;
    a.sendOne(1);
    ASSERT_EQ(receiveData(a.channel, dataPacket(1, 1, 1)), 0u);
    a.channel.setState(NetChannel::Connected);
    a.channel.reset();
    EXPECT_EQ(a.channel.getNextSequence(), 1u);
    EXPECT_EQ(a.channel.getLastSent(), -1);
    EXPECT_EQ(a.channel.getLastReceived(), 0u);
    EXPECT_EQ(a.channel.getLastAcked(), 0u);
    EXPECT_EQ(a.channel.queuedReceives(), 0);
    EXPECT_EQ(a.channel.getState(), u32(NetChannel::Connected));
    bool delivered;
    EXPECT_FALSE(a.channel.popDelivery(delivered));
}

TEST(NetChannel, statisticsAverageTenSamplesAndSkipAnEmptyInterval)
{
    ManualClock clock;
    Channel a;
    ConnectionStatistics stats;
    EXPECT_FALSE(a.channel.getStatistics(stats));

    // Two flushes in the same millisecond: no rate to take, nothing infinite.
    EXPECT_EQ(a.channel.flush(a.socket), 0u);
    EXPECT_FALSE(a.channel.getStatistics(stats));

    clock.set(100);
    a.sendOne(1); // 13 bytes in 100 ms
    a.channel.setLastRtt(40);
    clock.set(200);
    a.channel.flush(a.socket);
    ASSERT_TRUE(a.channel.getStatistics(stats));
    EXPECT_FLOAT_EQ(stats.bytesSentPerSecond, 130.0f / 10.0f);
    EXPECT_FLOAT_EQ(stats.packetsSentPerSecond, 10.0f / 10.0f);
    EXPECT_EQ(stats.averageRtt, 40u / 10u);
    EXPECT_TRUE(std::isfinite(stats.bytesReceivedPerSecond));
    a.channel.flush(a.socket); // same millisecond again
    ASSERT_TRUE(a.channel.getStatistics(stats));
    EXPECT_TRUE(std::isfinite(stats.bytesSentPerSecond));

    a.channel.setStatsEnabled(false);
    EXPECT_FALSE(a.channel.getStatistics(stats));
}
