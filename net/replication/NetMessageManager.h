// The stream manager that carries net messages over one connection, reliably and in posting
// order. Each packet carries at most one window: up to 255 messages under a 5-bit index.
// The sender keeps a window until its packet is confirmed and sends a lost one again, whole
// and under the same index; the receiver releases windows in index order. The messages
// waiting to go are bounded in number and in wire bytes: beyond the bounds the oldest
// droppable ones (radio calls) go, and when that is not enough the manager reports itself
// overflowing, so that its owner can end a link that cannot take what it is sent.
//
//   manager->postMessage(message);                   // a pool copy is queued
//   ... the stream set writes and reads the sections ...
//   while (NetMessage* m = manager->popIncomingMessage()) { handle(*m); destroyNetMessage(m); }
#pragma once

#include "net/replication/NetMessage.h"
#include "net/replication/StreamManager.h"

#include <deque>
#include <map>

namespace vesk::tyr3::net
{
struct BitStreamPosition;

class NetMessageManager final : public StreamManager
{
public:
    static constexpr u32 HeaderBits = 14;
    static constexpr u32 WindowCount = 32;
    static constexpr u32 WindowLimit = 15;
    static constexpr u32 MaxMessagesPerWindow = 255;
    // Messages waiting to go, and their wire bytes, beyond which the queue is overflowing.
    static constexpr u32 MaxQueuedMessages = 8192;
    static constexpr u32 MaxQueuedBytes = 512 * 1024;

    enum Error : u32
    {
        ResendDoesNotFit = 1,
        UnreadableSection = 2,
    };

    NetMessageManager() = default;
    ~NetMessageManager() override;

    bool read(BitStream* stream) override;
    void packetDelivered(const SentPacketRecord* record, const bool* delivered) override;
    i32 write(BitStream* stream, SentPacketRecord* record, u32 budgetBytes) override;

    // Queues a pool copy of the message; false (nothing queued) when its type has no factory
    // or no record can be had. Beyond the bounds the oldest droppable messages waiting are
    // dropped; the others are kept.
    bool postMessage(const NetMessage& message);
    // More messages or bytes wait than the bounds allow, none of them droppable.
    bool isOverflowing() const { return outgoing.count > MaxQueuedMessages || queuedBytes > MaxQueuedBytes; }
    // The oldest message released in order, now the caller's; null when none.
    NetMessage* popIncomingMessage() { return incoming.popFront(); }

    u32 getMessagesSent() const { return messagesSent; }
    u32 getMessagesReceived() const { return messagesReceived; }
    u32 getOutgoingCount() const { return outgoing.count; }
    u32 getQueuedBytes() const { return queuedBytes; }
    u64 getDroppedMessages() const { return droppedMessages; }
    size_t getWindowsInFlight() const { return windowsInFlight.size(); }

private:
    struct Window
    {
        u32 index = 0;
        NetMessageList messages;
    };

    // Puts the window's header into the reserved place and books it in flight.
    void closeWindow(BitStream& stream, const BitStreamPosition& header, SentPacketRecord* record, u32 index,
                     NetMessageList& messages, bool resend);

    // Drops the oldest droppable waiting messages until the queue is within its bounds or
    // none is left.
    void dropOldestDroppable();

    NetMessageList outgoing;
    u32 queuedBytes = 0;
    u32 droppableQueued = 0;
    u64 droppedMessages = 0;
    std::deque<Window> windowsInFlight;
    std::deque<Window> windowsToResend;
    std::map<u32, NetMessageList> receivedWindows;
    NetMessageList incoming;
    u32 nextWindowToSend = 0;
    u32 nextWindowExpected = 0;
    u32 lastReleasedWindow = WindowCount - 1;
    u32 nextOutgoingSequence = 0;
    u32 messagesSent = 0;
    u32 messagesReceived = 0;
    u32 nextIncomingSequence = 0;
    NetMessageList deliveredWindows[WindowCount];
};
} // namespace vesk::tyr3::net
