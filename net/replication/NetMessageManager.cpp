/*
 * Carries net messages reliably and in order. Posted messages are cloned and measured, then wait
 * in outgoing until write packs as many as fit into one numbered window, which moves to
 * windowsInFlight. Delivery reports settle the windows there oldest first, and one put into
 * windowsToResend goes ahead of new messages. At the receiving end, read parks a window under its
 * index and moves its messages to incoming once all earlier windows have come. The lists own their
 * messages, so a path that gives a list up must destroy what it holds.
 */
#include "net/replication/NetMessageManager.h"

#include "foundation/Log.h"
#include "foundation/RateLimiter.h"
#include "net/BitStream.h"
#include "net/replication/SectionHeader.h"
#include "net/replication/WindowRelease.h"

#include <algorithm>

namespace vesk::tyr3::net
{
namespace
{
// WindowCount is a power of two, so the mask turns a counter difference into a distance around the
// ring, even across the wrap: (1 - 30) & 31 is 3.
constexpr u32 WindowMask = NetMessageManager::WindowCount - 1;
constexpr u32 RecordCountShift = 4;
constexpr u32 RecordIndexShift = 12;

// The bytes a message takes on the wire: it is written once into a scratch stream, which
// outlives every manager (one may still post while the program's statics go).
u16 wireBytesOf(NetMessage& message)
{
    static BitStream& scratch = *new BitStream(1024);
    scratch.clear();
    scratch.setMode(BitStream::WriteMode);
    scratch.clearRelativeBase();
    const bool fits = message.write(scratch);
    // A message too large for the scratch stream counts as its full capacity, so it still weighs
    // on the byte bound.
    const u32 bytes = fits ? scratch.getByteSize() : scratch.getCapacity();
    scratch.getAndClearError();
    return u16(std::min<u32>(bytes, 0xFFFF));
}
} // namespace

NetMessageManager::~NetMessageManager()
{
    outgoing.destroyAll();
    incoming.destroyAll();
    for (Window& w : windowsInFlight)
        w.messages.destroyAll();
    for (Window& w : windowsToResend)
        w.messages.destroyAll();
    for (auto& [index, list] : receivedWindows)
        list.destroyAll();
    for (NetMessageList& list : deliveredWindows)
        list.destroyAll();
}

bool NetMessageManager::postMessage(const NetMessage& message)
{
    NetMessageFactory* factory = NetTypeRegistry::instance().findFactory(message.getTypeId());
    if (!factory) return false;
    NetMessage* copy = factory->clone(message);
    if (!copy) return false;
    copy->sequenceNumber = nextOutgoingSequence++;
    // The size is stored in the copy, so what later comes off queuedBytes is exactly what was
    // added here.
    copy->queuedBytes = wireBytesOf(*copy);
    outgoing.append(copy);
    queuedBytes += copy->queuedBytes;
    if (copy->isDroppable()) ++droppableQueued;
    // The new copy is already queued, so a droppable one can itself go when dropping older ones is
    // not enough; the post still returns true.
    if (droppableQueued > 0 && isOverflowing()) dropOldestDroppable();
    return true;
}

void NetMessageManager::dropOldestDroppable()
{
    u32 dropped = 0;
    NetMessage* previous = nullptr;
    for (NetMessage* m = outgoing.first; m && droppableQueued > 0 && isOverflowing();)
    {
        NetMessage* next = m->nextInList;
        if (!m->isDroppable())
        {
            previous = m;
            m = next;
            continue;
        }
        // Unlinked in place: the messages around it keep their order.
        if (previous)
            previous->nextInList = next;
        else
            outgoing.first = next;
        if (outgoing.last == m) outgoing.last = previous;
        --outgoing.count;
        queuedBytes -= m->queuedBytes;
        --droppableQueued;
        destroyNetMessage(m);
        ++dropped;
        m = next;
    }
    droppedMessages += dropped;
    if (dropped == 0) return;
    // One line for a queue that stays behind, not one a post.
    static LogRateLimit behind("net message queues that fall behind", 2);
    if (behind.allow())
        KV_LOG_AT(LogLog) << "Net messages for connection " << connection << " fall behind: " << dropped
                          << " of the oldest radio calls dropped";
}

void NetMessageManager::closeWindow(BitStream& stream, const BitStreamPosition& header,
                                    SentPacketRecord* record, u32 index, NetMessageList& messages,
                                    bool resend)
{
    // The widths add up to the 14 HeaderBits that write reserved: 8 bits hold the largest count,
    // 255, and 5 bits the indexes 0 to 31.
    const u32 values[] = {messages.count, index, resend ? 1u : 0u};
    const u32 widths[] = {8, 5, 1};
    fillSectionHeader(stream, header, values, widths, 3);
    // Replaces only the 13 bits of count and index. Three messages under index 5 give (3 << 4) |
    // (5 << 12), which is 20528.
    if (record)
        record->sectionBits = (record->sectionBits & ~(0x1FFFu << RecordCountShift)) |
                              (messages.count << RecordCountShift) | (index << RecordIndexShift);
    deliveredWindows[index].destroyAll();
    windowsInFlight.push_back({index, messages});
    // The window in flight owns the messages now, so the caller's list must let go of them.
    messages = {};
}

i32 NetMessageManager::write(BitStream* stream, SentPacketRecord* record, u32 budgetBytes)
{
    if (!stream) return 0;
    StreamBudget budget(*stream, budgetBytes);
    const u32 before = stream->getByteSize();
    BitStreamPosition header;
    if (!reserveSectionHeader(*stream, HeaderBits, header)) return 0;

    // A lost window goes alone and before new messages; write returns after it, which keeps a
    // packet to one window.
    if (!windowsToResend.empty())
    {
        Window window = windowsToResend.front();
        windowsToResend.pop_front();
        NetMessageList written;
        while (NetMessage* m = window.messages.popFront())
        {
            stream->beginMarkedWrite();
            // The receiver takes an index as one complete unit, so a resent window cannot be
            // split. If one message fails to write, the whole section is taken back and the error
            // state makes transmit return false.
            if (!m->write(*stream))
            {
                stream->cancelMarkedWrite();
                destroyNetMessage(m);
                window.messages.destroyAll();
                written.destroyAll();
                dropSection(*stream, header, before);
                KV_LOG_ERROR << "A resent window of net messages no longer fits its packet";
                errorState = ResendDoesNotFit;
                return 0;
            }
            stream->endMarkedWrite();
            m->onSent(1, connection);
            written.append(m);
        }
        closeWindow(*stream, header, record, window.index, written, true);
        return grownBytes(*stream, before);
    }

    // The distance from the last released window to the next one must stay below 15. It starts as
    // (0 - 31) & 31 = 1; after fourteen windows with none released it is (14 - 31) & 31 = 15, and
    // new messages wait.
    if (outgoing.empty() || ((nextWindowToSend - lastReleasedWindow) & WindowMask) >= WindowLimit)
    {
        dropSection(*stream, header, before);
        return 0;
    }
    NetMessageList taken;
    while (taken.count < MaxMessagesPerWindow && !outgoing.empty())
    {
        NetMessage* m = outgoing.first;
        stream->beginMarkedWrite();
        if (!m->write(*stream))
        {
            // The message that does not fit stays at the head of outgoing for a later packet;
            // passing over it would break the posting order.
            stream->cancelMarkedWrite();
            break;
        }
        stream->endMarkedWrite();
        m->onSent(1, connection);
        queuedBytes -= m->queuedBytes;
        if (m->isDroppable()) --droppableQueued;
        taken.append(outgoing.popFront());
        ++messagesSent;
    }
    if (taken.empty())
    {
        dropSection(*stream, header, before);
        return 0;
    }
    closeWindow(*stream, header, record, nextWindowToSend & WindowMask, taken, false);
    ++nextWindowToSend;
    return grownBytes(*stream, before);
}

void NetMessageManager::packetDelivered(const SentPacketRecord*, const bool* delivered)
{
    if (!delivered) return;
    // The record goes unused: windows are matched to reports by order alone, so reports must come
    // in sending order and only for packets that carried a window.
    settleOldestWindow<&Window::messages>(windowsInFlight, windowsToResend, deliveredWindows,
                                          lastReleasedWindow, nextWindowToSend, connection, *delivered);
}

bool NetMessageManager::read(BitStream* stream)
{
    if (!stream) return false;
    const u32 count = stream->readUInt(8);
    const u32 index = stream->readUInt(5);
    stream->readUInt(1);
    if (stream->hasFailed())
    {
        stream->getAndClearError();
        errorState = UnreadableSection;
        return false;
    }
    if (count == 0) return true;

    NetMessageList window;
    for (u32 i = 0; i < count; ++i)
    {
        const u32 typeId = stream->readUInt(NetMessage::TypeIdBits);
        // A type only the other end sends is refused before anything of it is read.
        NetMessageFactory* factory =
            stream->hasFailed() ? nullptr
                                : NetTypeRegistry::instance().findArriving(typeId, getLinkSide(), connection);
        NetMessage* m = factory ? factory->create() : nullptr;
        if (!m || !m->read(*stream))
        {
            if (m) destroyNetMessage(m);
            stream->getAndClearError();
            // One unreadable message discards the whole window, so incoming never gets part of
            // one.
            window.destroyAll();
            errorState = UnreadableSection;
            return false;
        }
        window.append(m);
        ++messagesReceived;
    }

    // Valid windows lie ahead of the one expected by less than the window limit; anything
    // else is a copy of a window released already.
    if (((index - nextWindowExpected) & WindowMask) >= WindowLimit)
    {
        // The copy had to be read to its end, as the next manager's section follows in the same
        // stream. With window 30 expected, index 1 is 3 ahead and is kept, while index 29 is 31
        // ahead and ends here.
        window.destroyAll();
        return true;
    }
    if (!receivedWindows.emplace(index, window).second)
    {
        static LogRateLimit twice("net message windows received twice");
        if (twice.allow()) KV_LOG_ERROR << "Net message window " << index << " received twice";
        window.destroyAll();
        errorState = UnreadableSection;
        return false;
    }
    // Releases the expected window and the parked ones that follow it without a gap: if 5 waits
    // and 4 arrives, both go and 6 is expected next. Sequence numbers thus follow release order,
    // not arrival order.
    for (auto it = receivedWindows.find(nextWindowExpected & WindowMask); it != receivedWindows.end();
         it = receivedWindows.find(nextWindowExpected & WindowMask))
    {
        while (NetMessage* m = it->second.popFront())
        {
            m->sequenceNumber = nextIncomingSequence++;
            incoming.append(m);
        }
        receivedWindows.erase(it);
        ++nextWindowExpected;
    }
    return true;
}
} // namespace vesk::tyr3::net
