// The stream manager that moves downloads over one connection: named files and unnamed
// blocks of data, cut into events of at most 128 bytes that travel in reliable, ordered
// windows (at most one a packet, up to 255 events under a 5-bit index). The sender works
// through its queue one item at a time; the receiver puts each item back together, writes a
// named file into its download folder and hands the game a completed event per item.
//
//   server->queueFile(0, "maps/desert.txt");          // goes out as "desert.txt"
//   ... the stream sets write and read the sections ...
//   while (DownloadCompleteEvent* e = client->popCompletedDownload()) { use(*e); destroyNetMessage(e); }
//
// Only a receiver that accepts downloads (a client) takes event sections; it keeps a cleaned
// base name, allowed extensions only and at most the size cap. Nothing received is ever run.
// The sender's queue is bounded in items and in bytes: an item that finds it full is refused.
#pragma once

#include "net/replication/NetMessage.h"
#include "net/replication/StreamManager.h"

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::net
{
// One event on the wire: the first of an item carries its kind, whole size and name, every
// later one the next bytes of its data.
class NetEvent final : public NetMessage
{
public:
    static constexpr u32 TypeId = UnregisteredTypeId;
    static constexpr u32 PayloadCapacity = 128;
    static constexpr u32 MaxKind = 4;
    // First flag and payload length: what a continuation needs besides its payload.
    static constexpr u32 ContinuationHeaderBits = 9;

    u32 getTypeId() const override { return TypeId; }
    // Leaves the stream's error set when the event does not fit; the caller cancels.
    bool write(BitStream& stream) override;
    bool read(BitStream& stream) override;

    u32 continuation = 0;
    u32 kind = 0;
    u32 size = 0;
    u8 payload[PayloadCapacity] = {};
    u8 payloadLength = 0;
};

// A finished download handed to the game. For an unnamed block the event owns the bytes
// until it is destroyed (or the taker takes them with takeData).
class DownloadCompleteEvent final : public NetMessage
{
public:
    static constexpr u32 TypeId = UnregisteredTypeId;
    static constexpr u32 NameCapacity = 128;

    DownloadCompleteEvent() = default;
    DownloadCompleteEvent(const DownloadCompleteEvent&) = delete;
    DownloadCompleteEvent& operator=(const DownloadCompleteEvent&) = delete;
    ~DownloadCompleteEvent() override { delete[] data; }

    u32 getTypeId() const override { return TypeId; }
    bool write(BitStream&) override { return false; }
    bool read(BitStream&) override { return false; }
    // The bytes of an unnamed block, now the caller's (delete[]); null for a file.
    u8* takeData()
    {
        u8* d = data;
        data = nullptr;
        return d;
    }

    u32 kind = 0;
    u8* data = nullptr;
    // The whole size of the item in bytes.
    u32 size = 0;
    // The cleaned base name the file was written under; empty for a block.
    char name[NameCapacity] = {};
};

class EventManager final : public StreamManager
{
public:
    static constexpr u32 HeaderBits = 13;
    static constexpr u32 WindowCount = 32;
    static constexpr u32 WindowLimit = 15;
    static constexpr u32 MaxEventsPerWindow = 255;
    static constexpr u32 DataKind = 3;
    static constexpr u32 MaxNameLength = DownloadCompleteEvent::NameCapacity - 1;
    static constexpr u32 DefaultSizeCap = 16u << 20;
    // Items waiting to go, and their bytes, at most.
    static constexpr size_t MaxQueuedItems = 64;
    static constexpr u64 MaxQueuedBytes = u64(4) * DefaultSizeCap;

    enum Error : u32
    {
        UnreadableSection = 2,
    };

    EventManager() = default;
    ~EventManager() override;

    bool read(BitStream* stream) override;
    void packetDelivered(const SentPacketRecord* record, const bool* delivered) override;
    i32 write(BitStream* stream, SentPacketRecord* record, u32 budgetBytes) override;

    // Queues the file at path (kind 0-4 but 3); it is loaded when its turn comes and goes
    // out under its base name. False for a bad kind, a name longer than 127 characters or a
    // full queue.
    bool queueFile(u32 kind, const std::filesystem::path& path);
    // Queues an unnamed block (kind 3); false when the queue is full.
    bool queueData(std::vector<u8> data);
    // The oldest finished download, now the caller's; null when none.
    DownloadCompleteEvent* popCompletedDownload() { return completed.popFront(); }

    // Receiving side. A manager that does not accept downloads (the server's) refuses every
    // event section; one that does writes files only into the download folder.
    void setAcceptsDownloads(bool accepts) { acceptsDownloads = accepts; }
    void setDownloadFolder(std::filesystem::path folder) { downloadFolder = std::move(folder); }
    // Extensions with their dot, lower case ("".txt"").
    void setAllowedExtensions(std::vector<std::string> extensions)
    {
        allowedExtensions = std::move(extensions);
    }
    void setSizeCap(u32 bytes) { sizeCap = bytes; }

    size_t getQueuedItems() const { return outgoingItems.size(); }
    u64 getQueuedBytes() const { return queuedBytes; }
    size_t getWindowsInFlight() const { return windowsInFlight.size(); }

    // The name a received file may be written under: the base name of what the sender gave,
    // of letters, digits, '.', '_' and '-', not starting with '.', with an allowed extension;
    // empty when nothing acceptable is left.
    static std::string cleanDownloadName(const std::string& sent, const std::vector<std::string>& allowed);

private:
    struct DownloadItem
    {
        u32 kind = 0;
        std::string name;
        std::filesystem::path source;
        std::vector<u8> data;
        bool loaded = false;
        // What the item counts in the queue's bytes.
        u64 countedBytes = 0;
    };
    struct IncomingItem
    {
        u32 kind = 0;
        u32 size = 0;
        std::string name;
        std::vector<u8> data;
        u32 received = 0;
        // Refused on arrival: its continuations are read and dropped.
        bool refused = false;
    };
    using EventList = NetMessageListOf<NetEvent>;
    struct Window
    {
        u32 index = 0;
        EventList events;
    };

    // Queues the item when the queue has room for it; false (logged) when not.
    bool enqueue(std::unique_ptr<DownloadItem> item);
    // The first queued item leaves the queue.
    void popItem();
    NetEvent* produceEvent(BitStream& stream);
    bool startItem(BitStream& stream, NetEvent& event);
    void closeWindow(BitStream& stream, const BitStreamPosition& header, SentPacketRecord* record, u32 index,
                     EventList& events);
    // Handles a released window's events in order; false on input that ends the connection.
    bool handleWindow(EventList& events);
    bool handleFirst(const NetEvent& event);
    bool handleContinuation(const NetEvent& event);
    // Writes or hands over the finished incoming item.
    void completeItem();
    bool failRead(BitStream& stream, const char* message);

    std::deque<std::unique_ptr<DownloadItem>> outgoingItems;
    u64 queuedBytes = 0;
    std::deque<Window> windowsInFlight;
    std::deque<Window> windowsToResend;
    std::map<u32, EventList> receivedWindows;
    NetMessageListOf<DownloadCompleteEvent> completed;
    u32 nextWindowToSend = 0;
    u32 nextWindowExpected = 0;
    u32 lastReleasedWindow = WindowCount - 1;
    DownloadItem* currentOutgoing = nullptr;
    u32 bytesSent = 0;
    std::unique_ptr<IncomingItem> currentIncoming;
    EventList deliveredWindows[WindowCount];

    bool acceptsDownloads = false;
    std::filesystem::path downloadFolder = "downloads";
    std::vector<std::string> allowedExtensions = {".txt", ".png", ".jpg", ".tga", ".dds", ".wav", ".ogg"};
    u32 sizeCap = DefaultSizeCap;
};
} // namespace vesk::tyr3::net
