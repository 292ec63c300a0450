/*
 * Transfers files and blocks of data over a connection by cutting them into small events and
 * sending these in numbered windows. Queued items wait in outgoingItems; write turns the front one
 * into events, and keeps each sent window until packetDelivered settles it, so that a lost window
 * can go again unchanged. On the other side read puts the windows back in order and passes their
 * events on, until completeItem stores the file or copies the data and appends a completion event
 * to completed. Events come from a pool and belong to exactly one list at a time.
 */
#include "net/replication/EventManager.h"

#include "foundation/Log.h"
#include "foundation/RateLimiter.h"
#include "net/BitStream.h"
#include "net/replication/SectionHeader.h"
#include "net/replication/WindowRelease.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <system_error>

namespace vesk::tyr3::net
{
namespace
{
// Masking with this wraps window numbers correctly only while WindowCount is a power of two.
constexpr u32 EventWindowMask = EventManager::WindowCount - 1;

// Builds the event inside a pooled record, so it has to go back through destroyNetMessage or a
// list's destroyAll, not through delete. Null when the pool gives no record.
template <class T> T* makePooledEvent()
{
    void* record = allocateNetMessageRecord();
    return record ? new (record) T() : nullptr;
}

void writeRecordWord(SentPacketRecord* record, u32 count, u32 index)
{
    if (!record) return;
    // The count goes into the low 8 bits and the window index above it: 3 events in window 5 give
    // 0x0503.
    const u32 word = (count & 0xFFu) | ((index & EventWindowMask) << 8);
    std::memcpy(record->managerData, &word, sizeof word);
}
} // namespace

// The leading bit is 1 for the first event of an item, the reverse of the continuation field. Only
// a first event carries kind and size; a continuation costs 9 bits besides its payload.
bool NetEvent::write(BitStream& stream)
{
    stream.writeUInt(continuation ? 0u : 1u, 1);
    if (!continuation)
    {
        stream.writeRanged(kind, 0, MaxKind);
        stream.writeUInt(size, 32);
    }
    stream.writeUInt(payloadLength, 8);
    if (payloadLength) stream.writeBits(payload, payloadLength * 8u);
    return !stream.hasFailed();
}

bool NetEvent::read(BitStream& stream)
{
    continuation = stream.readUInt(1) ? 0u : 1u;
    if (!continuation)
    {
        kind = stream.readRanged(0, MaxKind);
        size = stream.readUInt(32);
    }
    payloadLength = u8(stream.readUInt(8));
    // A length from a failed read means nothing, so the failure is tested before it is used.
    if (payloadLength && !stream.hasFailed()) stream.readBits(payload, payloadLength * 8u);
    return !stream.hasFailed();
}

EventManager::~EventManager()
{
    // The lists do not free their events themselves; every list that can hold some has to be
    // emptied here.
    completed.destroyAll();
    for (Window& w : windowsInFlight)
        w.events.destroyAll();
    for (Window& w : windowsToResend)
        w.events.destroyAll();
    for (auto& [index, list] : receivedWindows)
        list.destroyAll();
    for (EventList& list : deliveredWindows)
        list.destroyAll();
}

// Only the name and the current size are taken here; the content is loaded when the item's turn
// comes, so the file must still exist then. DataKind is refused because the receiver reads it as a
// block without a name.
bool EventManager::queueFile(u32 kind, const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    if (kind > NetEvent::MaxKind || kind == DataKind || name.empty() || name.size() > MaxNameLength)
        return false;
    auto item = std::make_unique<DownloadItem>();
    item->kind = kind;
    item->name = name;
    item->source = path;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Kept on the item so that popItem subtracts the same number that was added, even if the
    // file's size changes while it waits. An unknown size counts as 0.
    item->countedBytes = ec ? 0 : u64(size);
    return enqueue(std::move(item));
}

bool EventManager::queueData(std::vector<u8> data)
{
    auto item = std::make_unique<DownloadItem>();
    item->kind = DataKind;
    item->data = std::move(data);
    item->loaded = true;
    item->countedBytes = item->data.size();
    return enqueue(std::move(item));
}

bool EventManager::enqueue(std::unique_ptr<DownloadItem> item)
{
    // A refused item is freed on return, and the caller learns of it only by the result.
    if (outgoingItems.size() >= MaxQueuedItems || queuedBytes + item->countedBytes > MaxQueuedBytes)
    {
        static LogRateLimit full("full download queues");
        if (full.allow())
            KV_LOG_AT(LogWarning) << "Downloads for connection " << connection << " wait already ("
                                  << outgoingItems.size() << " items, " << queuedBytes << " bytes): "
                                  << (item->name.empty() ? std::string("a block of data") : item->name)
                                  << " is not sent";
        return false;
    }
    queuedBytes += item->countedBytes;
    outgoingItems.push_back(std::move(item));
    return true;
}

void EventManager::popItem()
{
    queuedBytes -= std::min(queuedBytes, outgoingItems.front()->countedBytes);
    outgoingItems.pop_front();
}

bool EventManager::startItem(BitStream& stream, NetEvent& event)
{
    // A reference into the front item: popItem destroys it, which is why the failures below log
    // the path first and return straight after.
    DownloadItem& item = *outgoingItems.front();
    if (!item.loaded)
    {
        std::ifstream in(item.source, std::ios::binary);
        std::error_code ec;
        const auto size = std::filesystem::file_size(item.source, ec);
        // The size travels in 32 bits, so a larger file cannot be announced.
        if (!in || ec || size > 0xFFFFFFFFull)
        {
            // An item that cannot be loaded would block the queue for good: it goes.
            KV_LOG_ERROR << "Download file " << item.source.string() << " cannot be read; dropped";
            popItem();
            return false;
        }
        item.data.resize(size_t(size));
        if (size && !in.read(reinterpret_cast<char*>(item.data.data()), std::streamsize(size)))
        {
            KV_LOG_ERROR << "Download file " << item.source.string() << " cannot be read; dropped";
            popItem();
            return false;
        }
        item.loaded = true;
    }
    event.continuation = 0;
    event.kind = item.kind;
    event.size = u32(item.data.size());
    // A first event carries the file name as its payload and none of the content; a data block has
    // no name and sends length 0.
    event.payloadLength = u8(item.kind == DataKind ? 0 : item.name.size());
    std::memcpy(event.payload, item.name.data(), event.payloadLength);
    stream.beginMarkedWrite();
    // The marked write removes a partly written event. The item stays at the front with its
    // content loaded, so a later packet can try again.
    if (!event.write(stream))
    {
        stream.getAndClearError();
        stream.cancelMarkedWrite();
        return false;
    }
    stream.endMarkedWrite();
    // The queue owns its items by pointer, so this address stays valid while more items are added
    // behind it.
    currentOutgoing = &item;
    bytesSent = 0;
    return true;
}

// Writes the next event of the current item, or the first event of the next item, and gives it to
// the caller. Null ends the window: nothing is queued, the pool is empty, the event does not fit
// or the file could not be read.
NetEvent* EventManager::produceEvent(BitStream& stream)
{
    if (!currentOutgoing && outgoingItems.empty()) return nullptr;
    NetEvent* event = makePooledEvent<NetEvent>();
    if (!event) return nullptr;
    if (!currentOutgoing)
    {
        if (!startItem(stream, *event))
        {
            destroyNetMessage(event);
            return nullptr;
        }
    }
    else
    {
        const u32 limit = stream.getWriteLimitBytes() ? stream.getWriteLimitBytes() : stream.getCapacity();
        const u32 room = limit > stream.getByteSize() ? limit - stream.getByteSize() : 0;
        const u32 left = u32(currentOutgoing->data.size()) - bytesSent;
        // The room does not count the event's own 9 bits. If the write fails for that, it is
        // undone and bytesSent stays, so the same bytes go out later. With 500 bytes of data and
        // 200 sent, at most 300 are left.
        const u32 length = std::min({NetEvent::PayloadCapacity, room, left});
        event->continuation = 1;
        event->kind = currentOutgoing->kind;
        event->size = u32(currentOutgoing->data.size());
        event->payloadLength = u8(length);
        if (length) std::memcpy(event->payload, currentOutgoing->data.data() + bytesSent, length);
        stream.beginMarkedWrite();
        // An empty continuation would make no progress, yet would let the caller's loop go on.
        if (length == 0 || !event->write(stream))
        {
            stream.getAndClearError();
            stream.cancelMarkedWrite();
            destroyNetMessage(event);
            return nullptr;
        }
        stream.endMarkedWrite();
        bytesSent += length;
    }
    // An item of size 0 is finished right after its first event. The item can be dropped before
    // delivery is known, because the events hold their own copy of the bytes.
    if (bytesSent >= currentOutgoing->data.size())
    {
        bytesSent = 0;
        currentOutgoing = nullptr;
        popItem();
    }
    return event;
}

void EventManager::closeWindow(BitStream& stream, const BitStreamPosition& header, SentPacketRecord* record,
                               u32 index, EventList& events)
{
    // These widths and their order have to match what read takes from the header.
    const u32 values[] = {events.count, index};
    const u32 widths[] = {8, 5};
    fillSectionHeader(stream, header, values, widths, 2);
    writeRecordWord(record, events.count, index);
    // The index is being used again, so the events kept from its previous use are freed first.
    deliveredWindows[index].destroyAll();
    windowsInFlight.push_back({index, events});
    // The list was copied without its events; clearing the caller's copy leaves the window in
    // flight as the only owner.
    events = {};
}

i32 EventManager::write(BitStream* stream, SentPacketRecord* record, u32 budgetBytes)
{
    if (!stream) return 0;
    StreamBudget budget(*stream, budgetBytes);
    const u32 before = stream->getByteSize();
    BitStreamPosition header;
    // The header's place is reserved first, since the event count is known only after the events
    // are written; closeWindow fills it in.
    if (!reserveSectionHeader(*stream, HeaderBits, header)) return 0;

    // Lost windows go before new ones, and one call sends at most one window.
    if (!windowsToResend.empty())
    {
        // A lost window goes again whole under its index; one that does not fit waits for a
        // packet with room, as the receiver needs every event of an item in order.
        Window& window = windowsToResend.front();
        stream->beginMarkedWrite();
        bool fits = true;
        for (NetEvent* e = window.events.first; e && fits; e = static_cast<NetEvent*>(e->nextInList))
            fits = e->write(*stream);
        if (!fits)
        {
            stream->getAndClearError();
            stream->cancelMarkedWrite();
            dropSection(*stream, header, before);
            return 0;
        }
        stream->endMarkedWrite();
        // Copied before pop_front, which destroys the window the reference points to.
        Window resent = window;
        windowsToResend.pop_front();
        closeWindow(*stream, header, record, resent.index, resent.events);
        return grownBytes(*stream, before);
    }

    // Keeps the sender from running further ahead of the last released window than the receiver
    // accepts, as read tests against the same limit.
    if (((nextWindowToSend - lastReleasedWindow) & EventWindowMask) >= WindowLimit)
    {
        dropSection(*stream, header, before);
        return 0;
    }
    EventList taken;
    while (taken.count < MaxEventsPerWindow)
    {
        NetEvent* e = produceEvent(*stream);
        if (!e) break;
        taken.append(e);
    }
    if (taken.empty())
    {
        dropSection(*stream, header, before);
        return 0;
    }
    closeWindow(*stream, header, record, nextWindowToSend & EventWindowMask, taken);
    // The number advances only for a window that was really sent; an empty section leaves no gap
    // for the receiver to wait on.
    ++nextWindowToSend;
    return grownBytes(*stream, before);
}

void EventManager::packetDelivered(const SentPacketRecord*, const bool* delivered)
{
    if (!delivered) return;
    // The record is not consulted: windowsInFlight is filled in sending order, and lost windows
    // end up in windowsToResend for the next write.
    settleOldestWindow<&Window::events>(windowsInFlight, windowsToResend, deliveredWindows,
                                        lastReleasedWindow, nextWindowToSend, connection, *delivered);
}

// Callers pass null when there is nothing more to log. Answers false so that they can return the
// result directly.
bool EventManager::failRead(BitStream& stream, const char* message)
{
    stream.getAndClearError();
    if (message) KV_LOG_ERROR << message;
    errorState = UnreadableSection;
    return false;
}

bool EventManager::read(BitStream* stream)
{
    if (!stream) return false;
    if (!acceptsDownloads)
    {
        KV_LOG_ERROR << "Refused a download section from connection " << connection;
        return failRead(*stream, nullptr);
    }
    const u32 count = stream->readUInt(8);
    const u32 index = stream->readUInt(5);
    if (stream->hasFailed()) return failRead(*stream, nullptr);

    // The events are read before the index is judged, because the header gives no length by which
    // a repeated window could be skipped.
    EventList window;
    for (u32 i = 0; i < count; ++i)
    {
        NetEvent* e = makePooledEvent<NetEvent>();
        if (!e)
        {
            window.destroyAll();
            return failRead(*stream, "Failed to create event");
        }
        if (!e->read(*stream))
        {
            destroyNetMessage(e);
            window.destroyAll();
            return failRead(*stream, "Failed to deSerialize event");
        }
        window.append(e);
    }
    // Windows ahead of the expected one by less than the limit are new; any other index is a
    // copy of a window released already, and a copy of a waiting window is dropped.
    if (((index - nextWindowExpected) & EventWindowMask) >= WindowLimit ||
        !receivedWindows.emplace(index, window).second)
    {
        // A repeated window is no error. With window 3 expected, index 1 gives a difference that
        // wraps to WindowCount - 2, so it counts as far ahead and not as negative.
        window.destroyAll();
        return true;
    }
    // Handles as many windows as now follow without a gap: if 4 came before 3, it waits in the map
    // and both are handled when 3 arrives.
    for (auto it = receivedWindows.find(nextWindowExpected & EventWindowMask); it != receivedWindows.end();
         it = receivedWindows.find(nextWindowExpected & EventWindowMask))
    {
        EventList events = it->second;
        // The map's entry goes before the events are handled, so that they are not freed a second
        // time by the destructor.
        receivedWindows.erase(it);
        ++nextWindowExpected;
        if (!handleWindow(events))
        {
            errorState = UnreadableSection;
            return false;
        }
    }
    return true;
}

bool EventManager::handleWindow(EventList& events)
{
    bool ok = true;
    // Runs to the end of the list even after a failure, since each event still has to be freed; ok
    // only stops the handling.
    while (NetEvent* e = events.popFront())
    {
        if (ok)
        {
            // Items do not overlap: a first event is valid only when no item is open, and a
            // continuation only when one is.
            if (!e->continuation && currentIncoming)
            {
                KV_LOG_ERROR << "currentdownload item already active";
                ok = false;
            }
            else if (!e->continuation)
                ok = handleFirst(*e);
            else if (!currentIncoming)
            {
                KV_LOG_ERROR << "Download continuation without an item";
                ok = false;
            }
            else
                ok = handleContinuation(*e);
        }
        destroyNetMessage(e);
    }
    return ok;
}

// Answers the bare file name, or an empty string when it is refused. With ".txt" allowed,
// "maps\Desert.TXT" gives "Desert.TXT": the folder is cut off and the case kept. Only the last
// extension counts, and the allowed list must hold lower-case entries with their dot.
std::string EventManager::cleanDownloadName(const std::string& sent, const std::vector<std::string>& allowed)
{
    const size_t slash = sent.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? sent : sent.substr(slash + 1);
    if (name.empty() || name.size() > MaxNameLength || name.front() == '.') return {};
    // The cast is needed because isalnum is undefined for negative char values.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return {};
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (std::find(allowed.begin(), allowed.end(), extension) == allowed.end()) return {};
    return name;
}

// A refused item still becomes the current one, so that its continuations are counted and thrown
// away; without it they would fail as pieces without an item and end the reading.
bool EventManager::handleFirst(const NetEvent& event)
{
    auto item = std::make_unique<IncomingItem>();
    item->kind = event.kind;
    item->size = event.size;
    if (event.kind != DataKind)
    {
        const std::string sent(reinterpret_cast<const char*>(event.payload), event.payloadLength);
        item->name = cleanDownloadName(sent.substr(0, sent.find('\0')), allowedExtensions);
        if (item->name.empty())
        {
            KV_LOG_ERROR << "Refused download: file name not allowed";
            item->refused = true;
        }
    }
    if (event.size > sizeCap)
    {
        KV_LOG_ERROR << "Refused download of " << event.size << " bytes: over the cap of " << sizeCap;
        item->refused = true;
    }
    // Memory is taken only after the size has passed the cap.
    if (!item->refused) item->data.resize(event.size);
    currentIncoming = std::move(item);
    // A size-0 item has no continuation: it is finished by its first event.
    if (event.size == 0) completeItem();
    return true;
}

bool EventManager::handleContinuation(const NetEvent& event)
{
    IncomingItem& item = *currentIncoming;
    // Compares with what is left instead of adding, so the sum cannot overflow; received never
    // exceeds size. With 450 of 500 bytes received, a piece of 60 fails.
    if (event.payloadLength > item.size - item.received)
    {
        KV_LOG_ERROR << "Download piece runs past the announced size";
        return false;
    }
    // A refused item has no buffer to copy into; only its count moves on.
    if (!item.refused) std::memcpy(item.data.data() + item.received, event.payload, event.payloadLength);
    item.received += event.payloadLength;
    if (item.received >= item.size) completeItem();
    return true;
}

void EventManager::completeItem()
{
    // Moved out first, so that currentIncoming is empty on every return and the next item can
    // start.
    std::unique_ptr<IncomingItem> item = std::move(currentIncoming);
    if (item->refused) return;
    DownloadCompleteEvent* done = makePooledEvent<DownloadCompleteEvent>();
    if (!done)
    {
        KV_LOG_ERROR << "Failed to create event";
        return;
    }
    done->kind = item->kind;
    done->size = item->size;
    if (item->kind == DataKind)
    {
        if (item->size)
        {
            done->data = new u8[item->size];
            std::memcpy(done->data, item->data.data(), item->size);
        }
    }
    else
    {
        std::error_code ec;
        // The error code is not looked at here: if the folder is missing, opening the file fails
        // and is reported below.
        std::filesystem::create_directories(downloadFolder, ec);
        const std::filesystem::path target = downloadFolder / item->name;
        // An existing file of the same name is replaced.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (out && item->size) out.write(reinterpret_cast<const char*>(item->data.data()), item->size);
        // Closed before the test, so that an error in writing out the last buffered bytes is
        // noticed too.
        out.close();
        if (!out)
        {
            KV_LOG_ERROR << "Download " << item->name << " cannot be written";
            destroyNetMessage(done);
            return;
        }
        // The extra byte copies the terminator.
        std::memcpy(done->name, item->name.c_str(), item->name.size() + 1);
    }
    // From here the completed list owns the event; the destructor frees those still in it.
    completed.append(done);
}
} // namespace vesk::tyr3::net
