/*
 * Carries data packets over a datagram socket with sequence numbers and acknowledgements, but
 * without sending anything again. send() numbers a packet and puts it in the send buffer; flush()
 * stamps it with the newest acknowledgement fields and passes it to the socket. In the other
 * direction receiveData() checks a datagram, reads its acknowledgements and queues it for
 * receive(). Each sent packet the peer reports on becomes one delivered or lost entry, which
 * popDelivery() hands out in sending order. Both sides must keep lastReceived and receiveHistory
 * in step, because they are what the other end learns its losses from.
 */
#include "net/NetChannel.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"

#include "platform/win32/PerformanceCounter.h"

#include <atomic>
#include <cstring>
#include <new>

namespace vesk::tyr3::net
{
namespace
{
std::atomic<MillisecondClock::CounterSource> counterSource{nullptr};

i64 readCounter()
{
    const MillisecondClock::CounterSource source = counterSource.load(std::memory_order_relaxed);
    return source != nullptr ? source() : platform::win32::queryPerformanceCounter();
}
} // namespace

bool PacketHeader::read(const u8* datagram, u32 length, PacketHeader& out)
{
    if (datagram == nullptr || length < PacketHeaderSize) return false;
    // The 16 bits hold the sequence in bits 0-5, the acknowledgement in bits 6-11 and the type in
    // bits 12-15. Sequence 5, acknowledgement 3 and type 2 give 0x20C5.
    const u32 control = readLE16(datagram + 1);
    out.connectionId = datagram[0];
    out.sequence = control & SequenceMask;
    out.ack = (control >> 6) & SequenceMask;
    out.type = control >> 12;
    out.ackBits = readLE32(datagram + 3);
    return true;
}

void PacketHeader::write(u8* datagram) const
{
    datagram[0] = connectionId;
    writeLE16(datagram + 1, (sequence & SequenceMask) | (ack & SequenceMask) << 6 | (type & 15) << 12);
    writeLE32(datagram + 3, ackBits);
}

void writeControlHeader(u8* packet, u32 type, u8 connectionId)
{
    PacketHeader header;
    header.connectionId = connectionId;
    header.type = type;
    header.write(packet);
}

void MillisecondClock::restart()
{
    start = readCounter();
    frequency = platform::win32::queryPerformanceFrequency();
    setOffset(0);
}

u32 MillisecondClock::now() const
{
    return raw() + u32(getOffset());
}

u32 MillisecondClock::raw() const
{
    // Multiplying before dividing keeps the milliseconds: 25000 ticks at 10000000 per second give
    // 2. The cast wraps after about 49.7 days, so compare two times by their unsigned difference.
    return u32((readCounter() - start) * 1000 / frequency);
}

// The source is shared by all clocks; null goes back to the platform counter. The previous source
// is returned so that a caller can restore it. A running clock keeps the start it took from the
// earlier source until restart().
MillisecondClock::CounterSource MillisecondClock::setCounterSource(CounterSource source)
{
    return counterSource.exchange(source);
}

// A failed allocation is logged, not thrown; isUsable() tells whether the channel can work.
NetChannel::NetChannel()
{
    receiveQueue = new (std::nothrow) PacketQueue(ReceiveQueueSlots);
    if (receiveQueue == nullptr) KV_LOG_ERROR << "Failed to create recv queue";
    sendBuffer = new (std::nothrow) PacketBuffer(SendBufferSlots);
    if (sendBuffer == nullptr) KV_LOG_ERROR << "Failed to create send buffer";
    pending.data = new (std::nothrow) u8[MaxDatagramSize + 1]();
    if (pending.data == nullptr) KV_LOG_ERROR << "Failed to allocate memory";
    reset();
}

NetChannel::~NetChannel()
{
    delete[] statsSamples;
    delete receiveQueue;
    delete sendBuffer;
    delete[] pending.data;
}

// Readies the channel for another connection while keeping its allocations. With the ID back at
// -1, send() refuses until a new one is set.
void NetChannel::recycle()
{
    reset();
    pending.length = pending.offset = pending.sequence = pending.kind = pending.spare = 0;
    statsEnabled = true;
    state = Idle;
    connectionId = -1;
    address = NetAddress{};
}

bool NetChannel::isUsable() const
{
    return receiveQueue != nullptr && receiveQueue->getCapacity() > 0 && sendBuffer != nullptr &&
           sendBuffer->getCapacity() > 0 && pending.data != nullptr;
}

void NetChannel::reset()
{
    if (statsSamples != nullptr)
        for (i32 i = 0; i < statsSampleCount; ++i)
            statsSamples[i] = {};
    statsLast = {};
    statsLastTime = 0;
    statsIndex = 0;
    if (receiveQueue) receiveQueue->clear();
    if (sendBuffer) sendBuffer->clear();
    // Numbering starts at 1 because lastReceived and lastAcked start at 0: the first packet must
    // be at distance 1, as distance 0 counts as a duplicate. A lastSent of -1 means nothing has
    // been sent.
    nextSequence = 1;
    lastReceived = 0;
    lastAcked = 0;
    lastSent = -1;
    packetsSent = notified = packetsArrived = bytesSent = bytesReceived = 0;
    incomingLost = outgoingLost = 0;
    lastReceiveTime = lastKeepAliveTime = lastRtt = 0;
    receiveHistory = 0;
    clock.restart();
    deliveries.clear();
}

u32 NetChannel::send(const u8* payload, u32 size, u32)
{
    if (connectionId == -1)
    {
        KV_LOG_ERROR << "connection ID must be set";
        return NetNotPossible;
    }
    if (size + DataHeaderSize > MaxDatagramSize)
    {
        KV_LOG_ERROR << "Packet to big " << size << ", packet splitting is not supported.";
        return NetPacketTooLarge;
    }
    if (!isUsable()) return NetOutOfMemory;
    PacketHeader header;
    header.connectionId = u8(connectionId);
    header.sequence = nextSequence & SequenceMask;
    header.type = PacketType::Data;
    header.write(pending.data);
    writeLE16(pending.data + PacketHeaderSize, size);
    if (size > 0) std::memcpy(pending.data + DataHeaderSize, payload, size);
    pending.length = size + DataHeaderSize;
    pending.sequence = nextSequence & SequenceMask;
    // The number is used up only when the packet is accepted. After a full buffer the next send()
    // takes the same number, so the peer sees no gap.
    if (!sendBuffer->push(pending)) return NetWindowFull;
    ++nextSequence;
    return NetDone;
}

// Rewrites the header in place, keeping its connection ID and type. Bit 0 of the history stands
// for lastReceived itself, bit i for the packet i before it.
void NetChannel::fillAckFields(u8* packet, u32 sequence) const
{
    PacketHeader header;
    PacketHeader::read(packet, PacketHeaderSize, header);
    header.sequence = sequence;
    header.ack = lastReceived;
    header.ackBits = receiveHistory;
    header.write(packet);
}

u32 NetChannel::flush(NetSocket& socket)
{
    socket.setRemoteAddress(address);
    while (sendBuffer != nullptr && !sendBuffer->empty())
    {
        const PacketRecord& oldest = *sendBuffer->front();
        // Too far ahead of the last acknowledgement, the packet stays at the front for a later
        // flush(), as it does after a socket failure.
        if (sequenceDistance(oldest.sequence, lastAcked) > MaxUnacknowledged) return NetWindowFull;
        fillAckFields(oldest.data, oldest.sequence);
        if (!socket.send(oldest.data, int(oldest.length))) return NetSocketFailure;
        lastSent = i32(oldest.sequence);
        ++packetsSent;
        bytesSent += oldest.length;
        sendBuffer->pop();
    }
    sampleStatistics();
    return NetDone;
}

// Control packets use up no sequence number: they repeat that of the last data packet sent, which
// lets the peer notice data that did not arrive. The flag byte is 0 while there is no such packet;
// noteUnseen() reads it at the same offset.
u32 NetChannel::sendControl(u8* packet, u32 length, u32 flagOffset, NetSocket& socket)
{
    fillAckFields(packet, lastSent < 0 ? 0 : u32(lastSent));
    packet[flagOffset] = lastSent < 0 ? 0 : 1;
    socket.setRemoteAddress(address);
    return socket.send(packet, int(length)) ? NetDone : NetSocketFailure;
}

u32 NetChannel::sendKeepAlive(u8* packet, NetSocket& socket)
{
    return sendControl(packet, PacketLength::KeepAlive, 11, socket);
}

u32 NetChannel::sendKeepAliveReply(u8* packet, NetSocket& socket)
{
    return sendControl(packet, PacketLength::KeepAliveReply, 15, socket);
}

u32 NetChannel::receiveData(const u8* packet, u32 length)
{
    ++packetsArrived;
    PacketHeader header;
    if (length < DataHeaderSize || length > MaxDatagramSize || !PacketHeader::read(packet, length, header) ||
        header.type != PacketType::Data)
        return NetPacketIgnored;
    if (readLE16(packet + PacketHeaderSize) > length - DataHeaderSize) return NetPacketIgnored;
    const u32 d = sequenceDistance(header.sequence, lastReceived);
    // Distance 0 is a duplicate, and above 31 the packet counts as older than the newest one.
    if (d == 0 || d > 31) return NetPacketIgnored;
    if (!processAck(header.ack, header.ackBits)) return NetDisconnected;
    if (receiveQueue == nullptr || receiveQueue->isFull())
    {
        // No bit is set for this packet, so the peer will count it as lost, which is true for the
        // application. Its sequence is still passed, and d includes it.
        receiveHistory <<= d;
        incomingLost += d;
        lastReceived = header.sequence;
        return NetReceiveQueueFull;
    }
    // After packet 10, packet 13 gives d = 3: the history moves up by 3, bit 0 marks 13, and 11
    // and 12 add 2 to the losses.
    receiveHistory = (receiveHistory << d) | 1;
    incomingLost += d - 1;
    lastReceived = header.sequence;
    bytesReceived += length;
    PacketRecord record;
    record.length = length;
    // The record starts at the 16-bit payload length, which receive() reads first.
    record.offset = PacketHeaderSize;
    record.sequence = header.sequence;
    record.data = const_cast<u8*>(packet);
    receiveQueue->push(record);
    return NetDone;
}

bool NetChannel::processAck(u32 ack, u32 ackBits)
{
    ack &= SequenceMask;
    const u32 d = sequenceDistance(ack, lastAcked);
    // More than a window away: an old or reordered acknowledgement.
    if (d > 31) return true;
    lastAcked = ack;
    // Goes from the oldest newly covered packet to the newest. With lastAcked 10, ack 13 and low
    // bits 101, packet 11 is delivered, 12 is lost and 13 is delivered.
    for (u32 i = d; i-- > 0;)
    {
        const bool delivered = (ackBits >> i) & 1;
        if (!delivered) ++outgoingLost;
        deliveries.push_back(delivered);
        ++notified;
    }
    // False when the peer has reported on more packets than were sent; receiveData() then returns
    // NetDisconnected.
    return notified <= packetsSent;
}

// Learns of lost data from a keep-alive or its reply. If the newest data packet here is 10 and the
// control packet names 12, then 11 and 12 are entered as lost. Should either arrive later,
// receiveData() ignores it, so what the peer was told stays true.
u32 NetChannel::noteUnseen(const u8* packet, u32 length)
{
    PacketHeader header;
    if (!PacketHeader::read(packet, length, header)) return NetPacketIgnored;
    u32 flagOffset = 0;
    if (header.type == PacketType::KeepAlive && length == PacketLength::KeepAlive)
        flagOffset = 11;
    else if (header.type == PacketType::KeepAliveReply && length == PacketLength::KeepAliveReply)
        flagOffset = 15;
    else
        return NetPacketIgnored;
    if (packet[flagOffset] != 1) return NetPacketIgnored;
    const u32 d = sequenceDistance(header.sequence, lastReceived);
    if (d == 0 || d > 31) return NetPacketIgnored;
    receiveHistory <<= d;
    incomingLost += d;
    lastReceived = header.sequence;
    return NetDone;
}

// Events share the queue with data, so receive() meets them in order and returns their kind as its
// result.
bool NetChannel::pushEvent(const PacketRecord& record)
{
    return receiveQueue != nullptr && receiveQueue->push(record);
}

u32 NetChannel::receive(u8* buffer, u32 capacity, u32& size)
{
    size = 0;
    const PacketRecord* entry = receiveQueue ? receiveQueue->front() : nullptr;
    if (entry == nullptr) return NetNothingToReceive;
    if (entry->kind != 0)
    {
        // Copied first, since the entry is not to be read after pop().
        const u32 kind = entry->kind;
        receiveQueue->pop();
        return kind;
    }
    // The packet is removed whatever the result, so one that is empty, malformed or too large for
    // the caller's buffer is dropped and does not block those behind it.
    u32 result = NetDone;
    const u32 payload = entry->offset + 2 <= entry->length ? readLE16(entry->data + entry->offset) : 0;
    if (payload == 0 || entry->offset + 2 + payload > entry->length)
        result = NetNotPossible;
    else if (payload > capacity)
        result = NetPacketTooLarge;
    else
    {
        std::memcpy(buffer, entry->data + entry->offset + 2, payload);
        size = payload;
    }
    receiveQueue->pop();
    return result;
}

bool NetChannel::popDelivery(bool& delivered)
{
    if (deliveries.empty()) return false;
    delivered = deliveries.front();
    deliveries.pop_front();
    return true;
}

void NetChannel::sampleStatistics()
{
    if (!statsEnabled) return;
    const u32 time = clock.now();
    const u32 dt = time - statsLastTime;
    // Within the same millisecond there is no rate to take: the next sample covers the time.
    if (dt == 0) return;
    if (statsSamples == nullptr)
    {
        statsSamples = new (std::nothrow) ConnectionStatsSample[statsSampleCount]();
        if (statsSamples == nullptr) return;
    }
    // 600 bytes over 50 ms are scaled by 20 to 12000 per second.
    const float perSecond = 1000.0f / float(dt);
    ConnectionStatsSample& sample = statsSamples[statsIndex];
    sample.bytesSent = float(bytesSent - statsLast.bytesSent) * perSecond;
    sample.bytesReceived = float(bytesReceived - statsLast.bytesReceived) * perSecond;
    sample.packetsSent = float(packetsSent - statsLast.packetsSent) * perSecond;
    sample.packetsArrived = float(packetsArrived - statsLast.packetsArrived) * perSecond;
    sample.incomingLost = float(incomingLost - statsLast.incomingLost) * perSecond;
    sample.outgoingLost = float(outgoingLost - statsLast.outgoingLost) * perSecond;
    sample.rtt = lastRtt;
    statsIndex = (statsIndex + 1) % statsSampleCount;
    statsLastTime = time;
    statsLast = {bytesSent, bytesReceived, packetsSent, packetsArrived, incomingLost, outgoingLost};
}

// Averages the whole ring with equal weight per sample, however long each one covered. Slots not
// yet filled count as zeros. On false, out is left as it was.
bool NetChannel::getStatistics(ConnectionStatistics& out) const
{
    if (!statsEnabled || statsSamples == nullptr) return false;
    ConnectionStatistics sum;
    u64 rtt = 0;
    for (i32 i = 0; i < statsSampleCount; ++i)
    {
        const ConnectionStatsSample& s = statsSamples[i];
        sum.bytesSentPerSecond += s.bytesSent;
        sum.bytesReceivedPerSecond += s.bytesReceived;
        sum.packetsSentPerSecond += s.packetsSent;
        sum.packetsReceivedPerSecond += s.packetsArrived;
        sum.outgoingLostPerSecond += s.outgoingLost;
        sum.incomingLostPerSecond += s.incomingLost;
        rtt += s.rtt;
    }
    const float n = float(statsSampleCount);
    out.bytesSentPerSecond = sum.bytesSentPerSecond / n;
    out.bytesReceivedPerSecond = sum.bytesReceivedPerSecond / n;
    out.packetsSentPerSecond = sum.packetsSentPerSecond / n;
    out.packetsReceivedPerSecond = sum.packetsReceivedPerSecond / n;
    out.outgoingLostPerSecond = sum.outgoingLostPerSecond / n;
    out.incomingLostPerSecond = sum.incomingLostPerSecond / n;
    out.averageRtt = u32(rtt / u64(statsSampleCount));
    return true;
}
} // namespace vesk::tyr3::net
