// NetChannel: one end of a transport connection. It numbers outgoing data packets with a
// 6-bit sequence, queues them until flush() puts them on the wire with the current
// acknowledgement fields, accepts the peer's data packets into a receive queue, and turns
// the peer's acknowledgements into one delivered-or-lost notification per sent packet, in
// send order. It never resends: that is the replication layer's choice. No lock of its own:
// the owning transport guards it.
//
//   channel.setConnectionId(id); channel.setAddress(peer);
//   channel.send(payload, size, 0);  channel.flush(socket);
//   channel.receiveData(datagram, length);       // from the receive path
//   bool delivered; while (channel.popDelivery(delivered)) ...
#pragma once

#include "net/PacketRing.h"
#include "net/TransportPacket.h"
#include "net/UdpSocket.h"

#include <atomic>
#include <deque>

namespace vesk::tyr3::net
{
// Milliseconds from the performance counter since start, plus an offset.
class MillisecondClock
{
public:
    using CounterSource = i64 (*)();

    MillisecondClock() { restart(); }
    void restart();
    // Milliseconds since start plus the offset.
    u32 now() const;
    // Milliseconds since start, without the offset.
    u32 raw() const;
    i32 getOffset() const { return offset.load(std::memory_order_relaxed); }
    void setOffset(i32 ms) { offset.store(ms, std::memory_order_relaxed); }

    // Replaces the counter read by every clock (null restores the performance counter);
    // answers the one it replaced. For tests that step time by hand.
    static CounterSource setCounterSource(CounterSource source);

private:
    i64 start = 0;
    i64 frequency = 1;
    // Read by the frame loop while a receive thread moves it.
    std::atomic<i32> offset{0};
};

// Rates of one statistics sample, per second.
struct ConnectionStatsSample
{
    float bytesSent = 0, bytesReceived = 0, packetsSent = 0, packetsArrived = 0, incomingLost = 0,
          outgoingLost = 0;
    u32 spare[2] = {};
    u32 rtt = 0;
};

struct ConnectionStatistics
{
    float bytesSentPerSecond = 0;
    float bytesReceivedPerSecond = 0;
    float packetsSentPerSecond = 0;
    float packetsReceivedPerSecond = 0;
    float outgoingLostPerSecond = 0;
    float incomingLostPerSecond = 0;
    u32 averageRtt = 0;
};

class NetChannel
{
public:
    static constexpr i32 StatsSampleCount = 10;
    static constexpr u32 ReceiveQueueSlots = 256;
    static constexpr u32 SendBufferSlots = 32;
    static constexpr u32 MaxUnacknowledged = 30;

    enum State : u32
    {
        Idle = 0,
        Connecting = 1,
        Connected = 2,
    };

    NetChannel();
    ~NetChannel();
    NetChannel(const NetChannel&) = delete;
    NetChannel& operator=(const NetChannel&) = delete;

    // Counters, sequences, statistics, rings and the clock back to their start; state stays.
    void reset();
    // Everything back to what a new channel has, its rings kept for another connection.
    void recycle();
    // False when set-up failed (a ring or the build area could not be made).
    bool isUsable() const;

    // ---- owner's settings
    void setAddress(const NetAddress& peer) { address.copyFrom(peer); }
    const NetAddress& getAddress() const { return address; }
    void setConnectionId(i32 id) { connectionId = id; }
    i32 getConnectionId() const { return connectionId; }
    u32 getState() const { return state; }
    void setState(u32 s) { state = s; }
    u32 getLastReceiveTime() const { return lastReceiveTime; }
    void setLastReceiveTime(u32 ms) { lastReceiveTime = ms; }
    u32 getLastKeepAliveTime() const { return lastKeepAliveTime; }
    void setLastKeepAliveTime(u32 ms) { lastKeepAliveTime = ms; }
    MillisecondClock& getClock() { return clock; }
    u32 now() const { return clock.now(); }

    // ---- sending
    // Builds one data packet and queues it: 0, 9 no connection id, 15 buffer full, 16 too large.
    u32 send(const u8* payload, u32 size, u32 unused);
    // Puts queued packets on the wire: 0, 6 the socket refused one, 15 window full.
    u32 flush(NetSocket& socket);
    // Fill the ack fields of a keep-alive (12 bytes) or reply (16 bytes) that the owner built,
    // and send it to the peer: 0 or 6.
    u32 sendKeepAlive(u8* packet, NetSocket& socket);
    u32 sendKeepAliveReply(u8* packet, NetSocket& socket);

    // ---- receiving
    // A type 15 datagram: 0 queued, 11 ignored, 13 protocol error, 14 queue full (answered
    // as lost).
    u32 receiveData(const u8* packet, u32 length);
    // False when the peer acknowledges more packets than were ever sent.
    bool processAck(u32 ack, u32 ackBits);
    // A keep-alive or reply that says the peer sent data: marks what never arrived as lost.
    u32 noteUnseen(const u8* packet, u32 length);
    // The round trip measured by the owner from a keep-alive reply.
    void setLastRtt(u32 ms) { lastRtt = ms; }
    bool pushEvent(const PacketRecord& record);
    // The oldest entry: 0 with a payload copied to buffer, 8 nothing there, 9 empty payload,
    // 16 payload larger than capacity (dropped), or an event code.
    u32 receive(u8* buffer, u32 capacity, u32& size);
    bool popDelivery(bool& delivered);

    // ---- statistics and views
    bool getStatistics(ConnectionStatistics& out) const;
    void setStatsEnabled(bool on) { statsEnabled = on; }
    bool isStatsEnabled() const { return statsEnabled; }
    u32 getNextSequence() const { return nextSequence; }
    u32 getLastReceived() const { return lastReceived; }
    u32 getLastAcked() const { return lastAcked; }
    i32 getLastSent() const { return lastSent; }
    u32 getReceiveHistory() const { return receiveHistory; }
    u32 getPacketsSent() const { return packetsSent; }
    u32 getNotified() const { return notified; }
    u32 getPacketsArrived() const { return packetsArrived; }
    u32 getIncomingLost() const { return incomingLost; }
    u32 getOutgoingLost() const { return outgoingLost; }
    u32 getLastRtt() const { return lastRtt; }
    i32 pendingSends() const { return sendBuffer ? sendBuffer->size() : 0; }
    i32 queuedReceives() const { return receiveQueue ? receiveQueue->size() : 0; }

private:
    u32 sendControl(u8* packet, u32 length, u32 flagOffset, NetSocket& socket);
    void fillAckFields(u8* packet, u32 sequence) const;
    void sampleStatistics();

    // Counter values at the last statistics sample.
    struct Counters
    {
        u32 bytesSent = 0, bytesReceived = 0, packetsSent = 0, packetsArrived = 0, incomingLost = 0,
            outgoingLost = 0;
    };

    i32 statsSampleCount = StatsSampleCount;
    ConnectionStatsSample* statsSamples = nullptr;
    Counters statsLast;
    u32 statsLastTime = 0;
    bool statsEnabled = true;
    i32 statsIndex = 0;
    PacketQueue* receiveQueue = nullptr;
    PacketBuffer* sendBuffer = nullptr;
    PacketRecord pending;
    u32 nextSequence = 1;
    u32 lastReceived = 0;
    u32 lastAcked = 0;
    i32 lastSent = -1;
    u32 packetsSent = 0;
    u32 notified = 0;
    u32 packetsArrived = 0;
    u32 bytesSent = 0;
    u32 bytesReceived = 0;
    u32 incomingLost = 0;
    u32 outgoingLost = 0;
    u32 lastReceiveTime = 0;
    u32 lastKeepAliveTime = 0;
    u32 lastRtt = 0;
    u32 state = Idle;
    i32 connectionId = -1;
    NetAddress address;
    MillisecondClock clock;
    u32 receiveHistory = 0;
    std::deque<bool> deliveries;
};
} // namespace vesk::tyr3::net
