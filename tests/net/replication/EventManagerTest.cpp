/*
 * Sends files and data blocks from one EventManager to another and checks what arrives, in memory
 * and on disk. The fixture owns a sending server, a receiving client and a scratch folder; a
 * LossyLink carries packets between the two managers and can drop some of them. Items are queued
 * on the sender, run() steps the link until nothing is queued or in flight, and drain() turns the
 * receiver's completed downloads into plain copies. Malformed input skips the sender:
 * readSection() writes the bits by hand and passes them straight to read().
 */
#include "MessageTestTypes.h"

#include "net/replication/EventManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace msgtest;
namespace fs = std::filesystem;

namespace
{
// Byte i is i * 7 + 3 modulo 256, so the data starts 3, 10, 17 and byte 37 wraps to 6.
// Neighbouring 128-byte blocks differ in every byte, so swapping them would show.
std::vector<u8> pattern(u32 size)
{
    std::vector<u8> bytes(size);
    for (u32 i = 0; i < size; ++i)
        bytes[i] = u8(i * 7 + 3);
    return bytes;
}

// A missing file gives an empty vector just as an empty file does, so tests for empty or refused
// files check existence separately.
std::vector<u8> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Done
{
    u32 kind;
    u32 size;
    std::string name;
    std::vector<u8> data;
};

std::vector<Done> drain(EventManager& m)
{
    std::vector<Done> out;
    // Each popped event is owned here. Its fields are copied into a Done before it is destroyed,
    // so the results outlive it.
    while (DownloadCompleteEvent* e = m.popCompletedDownload())
    {
        Done d{e->kind, e->size, e->name, {}};
        // Without a data pointer the copy stays empty, whatever size the event states.
        if (e->data) d.data.assign(e->data, e->data + e->size);
        out.push_back(d);
        destroyNetMessage(e);
    }
    return out;
}

// A server-side sender, a client-side receiver and a scratch folder for their files.
class EventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestTypes();
        static std::atomic<int> serial{0};
        // The process id and a serial number keep tests apart, also when several test processes
        // run at once.
        root = fs::temp_directory_path() /
               ("kv_events_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        // Just the source folder is made. The download folder is left to the receiver, so its
        // absence can prove that nothing was written.
        fs::create_directories(root / "src");
        server = new EventManager;
        client = new EventManager;
        // The client alone is told to accept downloads. The refusal test below depends on the
        // server not having this set.
        client->setAcceptsDownloads(true);
        client->setDownloadFolder(root / "dl");
    }
    void TearDown() override
    {
        // Both managers are given up through release() before their folder is deleted.
        server->release();
        client->release();
        fs::remove_all(root);
    }
    fs::path source(const std::string& name, const std::vector<u8>& bytes)
    {
        const fs::path p = root / "src" / name;
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before its path is returned.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
    // Runs packets until the sender has nothing left in its queue or in flight.
    void run(LossyLink& link, u32 budget = 0, u32 loseEvery = 0)
    {
        // Windows in flight count too, because an empty queue may still have lost packets to
        // resend. The limit of 499 steps turns a stalled transfer into a failed expectation
        // instead of an endless loop.
        for (u32 i = 1; i < 500 && (server->getQueuedItems() || server->getWindowsInFlight()); ++i)
        {
            // A loseEvery of 3 drops steps 3, 6, 9 and so on; 0 drops none and skips the division.
            link.step(loseEvery && i % loseEvery == 0, budget);
            link.flushReports();
        }
    }

    fs::path root;
    EventManager* server = nullptr;
    EventManager* client = nullptr;
};

TEST_F(EventTest, FileSentByServerArrivesWholeInDownloadFolder)
{
    const auto bytes = pattern(300);
    ASSERT_TRUE(server->queueFile(0, source("desert.txt", bytes)));
    LossyLink link(*server, *client, 0);
    EXPECT_GT(link.step(false, 0), 0);
    // Name event and 128 + 128 + 44 bytes, all in the one packet.
    EXPECT_EQ(server->getQueuedItems(), 0u);
    const auto done = drain(*client);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].name, "desert.txt");
    EXPECT_EQ(done[0].size, 300u);
    EXPECT_EQ(fileBytes(root / "dl" / "desert.txt"), bytes);
    EXPECT_EQ(client->getErrorState(), 0u);
}

TEST_F(EventTest, ClientSectionIsRefusedAndLoggedByServer)
{
    testsupport::LogCapture log;
    client->queueData(pattern(10));
    ASSERT_TRUE(client->queueFile(0, source("evil.txt", pattern(40))));
    // Even with a folder set the server must refuse, since accepting downloads is a separate
    // switch. Queueing on the client succeeds, so the refusal happens at the reading end.
    server->setDownloadFolder(root / "server");
    LossyLink link(*client, *server, 0);
    EXPECT_GT(link.step(false, 0), 0);
    EXPECT_EQ(link.readResults, std::vector<bool>{false});
    EXPECT_EQ(server->getErrorState(), u32(EventManager::UnreadableSection));
    EXPECT_TRUE(log.contains("Refused a download section"));
    EXPECT_TRUE(drain(*server).empty());
    EXPECT_FALSE(fs::exists(root / "server"));
}

TEST_F(EventTest, BlocksCarryWholeSizeAndSizeZeroItemsComplete)
{
    // The empty items sit between filled ones, so an item that completes without any data must not
    // hold up or mix with the next.
    server->queueData({});
    server->queueData(pattern(300));
    ASSERT_TRUE(server->queueFile(1, source("empty.txt", {})));
    server->queueData(pattern(5));
    LossyLink link(*server, *client, 0);
    run(link, 0);
    const auto done = drain(*client);
    ASSERT_EQ(done.size(), 4u);
    EXPECT_EQ(done[0].kind, 3u);
    EXPECT_EQ(done[0].size, 0u);
    EXPECT_EQ(done[1].size, 300u);
    EXPECT_EQ(done[1].data, pattern(300));
    EXPECT_EQ(done[2].name, "empty.txt");
    // Existence is tested on its own, as an empty item still has to create its file.
    EXPECT_TRUE(fs::exists(root / "dl" / "empty.txt"));
    EXPECT_EQ(fs::file_size(root / "dl" / "empty.txt"), 0u);
    EXPECT_EQ(done[3].data, pattern(5));
}

TEST_F(EventTest, LostPacketsAreResentAndItemRebuiltInOrder)
{
    const auto bytes = pattern(5000);
    ASSERT_TRUE(server->queueFile(0, source("big.png", bytes)));
    server->queueData(pattern(700));
    LossyLink link(*server, *client, 1);
    // The 5000 bytes make 39 full blocks of 128 and one of 8. The budget spreads them over many
    // packets, and every third one is lost, so blocks have to be resent without disturbing their
    // order.
    run(link, 200, 3);
    const auto done = drain(*client);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(fileBytes(root / "dl" / "big.png"), bytes);
    EXPECT_EQ(done[1].data, pattern(700));
    EXPECT_EQ(client->getErrorState(), 0u);
}

// The sender's queue takes so many items and bytes; what finds it full is refused, and room
// made by a finished item is taken again.
TEST_F(EventTest, AFullDownloadQueueRefusesNewItems)
{
    testsupport::LogCapture log;
    // One byte per item, so it is the item count that fills up here; the byte limit is tested
    // further down.
    for (size_t i = 0; i < EventManager::MaxQueuedItems; ++i)
        ASSERT_TRUE(server->queueData({u8(i)}));
    EXPECT_FALSE(server->queueData({1, 2, 3}));
    EXPECT_FALSE(server->queueFile(0, source("late.txt", {1})));
    EXPECT_EQ(server->getQueuedItems(), EventManager::MaxQueuedItems);
    EXPECT_TRUE(log.contains("is not sent"));
    LossyLink link(*server, *client, 0);
    run(link);
    EXPECT_EQ(server->getQueuedItems(), 0u);
    EXPECT_EQ(server->getQueuedBytes(), 0u);
    EXPECT_TRUE(server->queueFile(0, source("late.txt", {1})));

    EventManager big;
    // The byte limit is inclusive: at one below it, 2 more bytes are refused and 1 fits exactly.
    // The refused item must not be counted, or the last one would fail as well.
    EXPECT_TRUE(big.queueData(std::vector<u8>(size_t(EventManager::MaxQueuedBytes) - 1)));
    EXPECT_FALSE(big.queueData(std::vector<u8>(2)));
    EXPECT_TRUE(big.queueData(std::vector<u8>(1)));
    EXPECT_EQ(big.getQueuedBytes(), EventManager::MaxQueuedBytes);
}

TEST(EventNames, OnlyCleanBaseNamesWithAllowedExtensions)
{
    // The path up to the last slash, backslash or colon is dropped and the extension is compared
    // without regard to case: "levels/a/map.txt" keeps "map.txt", and "MAP.TXT" passes with its
    // capitals.
    const std::vector<std::string> allowed{".txt", ".png"};
    const struct
    {
        const char* sent;
        const char* kept;
    } cases[] = {
        {"map.txt", "map.txt"},
        {"levels/a/map.txt", "map.txt"},
        {"..\\..\\x.png", "x.png"},
        {"../../etc/passwd", ""},
        {"MAP.TXT", "MAP.TXT"},
        {"autoexec.con", ""},
        {".hidden.txt", ""},
        {"na me.txt", ""},
        {"noext", ""},
        {"dir/", ""},
        {"", ""},
        {"c:evil.txt", "evil.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventManager::cleanDownloadName(c.sent, allowed), c.kept) << c.sent;
}

TEST_F(EventTest, RefusedItemsLeaveNoFileAndLaterItemsStillArrive)
{
    testsupport::LogCapture log;
    // With a cap of 100 the 300-byte file is refused for its size, while the 20-byte "run.con"
    // fails on its name alone.
    client->setSizeCap(100);
    ASSERT_TRUE(server->queueFile(0, source("large.txt", pattern(300))));
    ASSERT_TRUE(server->queueFile(0, source("run.con", pattern(20))));
    ASSERT_TRUE(server->queueFile(0, source("ok.txt", pattern(20))));
    LossyLink link(*server, *client, 0);
    run(link, 0);
    const auto done = drain(*client);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].name, "ok.txt");
    EXPECT_FALSE(fs::exists(root / "dl" / "large.txt"));
    EXPECT_FALSE(fs::exists(root / "dl" / "run.con"));
    EXPECT_TRUE(log.contains("over the cap"));
    EXPECT_TRUE(log.contains("file name not allowed"));
    // A refused item is not an unreadable section: the error state stays clear and the items
    // behind it are still read.
    EXPECT_EQ(client->getErrorState(), 0u);
}

// Hand-built sections for input a well-behaved sender never produces.
struct RawEvent
{
    // Set for the event that opens an item, whose payload is the name. Otherwise the payload is
    // the next piece of data and size is not written.
    bool first;
    u32 size;
    std::string payload;
};

// Section layout: 8 bits of event count, 5 bits of index, then the events. Each has a first bit,
// for an opening event a kind from 0 to 4 and a 32-bit size, and then an 8-bit length with the
// payload. Index must stay below 32 and a payload below 256 bytes.
bool readSection(EventManager& m, u32 index, const std::vector<RawEvent>& events)
{
    BitStream out(2048);
    out.writeUInt(u32(events.size()), 8);
    out.writeUInt(index, 5);
    for (const RawEvent& e : events)
    {
        out.writeUInt(e.first, 1);
        if (e.first)
        {
            out.writeRanged(0, 0, 4);
            out.writeUInt(e.size, 32);
        }
        out.writeUInt(u32(e.payload.size()), 8);
        out.writeBits(e.payload.data(), u32(e.payload.size()) * 8);
    }
    BitStream in(2048);
    in.load(out.getBuffer(), out.getByteSize());
    return m.read(&in);
}

TEST_F(EventTest, MalformedSectionsAreRefused)
{
    testsupport::LogCapture log;
    // The first case announces 4 bytes and brings 10, the second opens an item while the one
    // before still lacks its data, and the third continues an item that was never opened.
    const struct
    {
        std::vector<RawEvent> events;
        const char* message;
    } cases[] = {
        {{{true, 4, "a.txt"}, {false, 0, "0123456789"}}, "past the announced size"},
        {{{true, 4, "a.txt"}, {true, 4, "b.txt"}}, "currentdownload item already active"},
        {{{false, 0, "xy"}}, "continuation without an item"},
    };
    for (const auto& c : cases)
    {
        // A refused section leaves the error state set, so each case needs its own manager.
        EventManager m;
        // Without this the section could be refused for being a download at all, before its
        // contents matter.
        m.setAcceptsDownloads(true);
        m.setDownloadFolder(root / "dl");
        log.clear();
        EXPECT_FALSE(readSection(m, 0, c.events)) << c.message;
        EXPECT_EQ(m.getErrorState(), u32(EventManager::UnreadableSection));
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
    // A truncated section.
    EventManager m;
    m.setAcceptsDownloads(true);
    BitStream in(16);
    // The first byte announces three events, but after the 5 index bits only 3 bits are left, too
    // few for even one event.
    const u8 bytes[] = {3, 0};
    in.load(bytes, 2);
    log.clear();
    EXPECT_FALSE(m.read(&in));
    EXPECT_TRUE(log.contains("Failed to deSerialize event"));
    // The first case opened "a.txt" before it failed, and even that must not have created the
    // folder.
    EXPECT_FALSE(fs::exists(root / "dl"));
}
} // namespace
