/*
 * Joins message managers in pairs, in many tests over a lossy link, and checks what arrives, what
 * is confirmed and which errors are raised. A posted message waits in the sender's queue, leaves
 * in a numbered window, is held at the receiver until the windows before it have come, and is
 * popped there. The delivered hook runs at the sender, once a packet's fate is reported, so the
 * link's report lag decides how long windows stay open; with lag 0 one step sends, delivers and
 * confirms. Later tests push the queue past its bounds and check which end accepts which message
 * type.
 */
#include "MessageTestTypes.h"

#include "net/replication/ConnectionMessages.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/VoteMessages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>

using namespace msgtest;

namespace
{
// Gives each test a fresh pair of managers. Messages carry consecutive values from 0, so comparing
// with range() shows a loss, a repeat or a swap at once.
class NetMessageManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestTypes();
        // The delivered list is static and outlives the fixture, so values left by an earlier test
        // would be counted here.
        ValueMessage::delivered().clear();
    }
    void TearDown() override
    {
        // The managers are given up with release(), not deleted. A link declared in a test body
        // only refers to them and is already gone by now.
        sender->release();
        receiver->release();
        ValueMessage::delivered().clear();
    }

    // Posts the values from, from + 1 and so on; the second argument is a count, not an end. A
    // failed assertion leaves only this helper, not the calling test.
    void post(u32 from, u32 count)
    {
        for (u32 i = from; i < from + count; ++i)
            ASSERT_TRUE(sender->postMessage(ValueMessage(i)));
    }
    // Takes everything the receiver has ready, so a second call sees only what came since.
    // Messages of other types are destroyed without showing in the result.
    std::vector<u32> received()
    {
        return drainValues([this] { return receiver->popIncomingMessage(); });
    }
    static std::vector<u32> range(u32 from, u32 count)
    {
        std::vector<u32> v(count);
        std::iota(v.begin(), v.end(), from);
        return v;
    }
    // The header of a section: count, index, resend flag.
    static std::array<u32, 3> header(const LossyLink::Sent& s)
    {
        // The header is the section's first 14 bits and must be read in the order written: 8 for
        // the count, 5 for the index, 1 for the resend flag.
        BitStream in(1024);
        in.load(s.bytes.data(), u32(s.bytes.size()));
        const u32 count = in.readUInt(8);
        const u32 index = in.readUInt(5);
        return {count, index, in.readUInt(1)};
    }

    NetMessageManager* sender = new NetMessageManager;
    NetMessageManager* receiver = new NetMessageManager;
};

TEST_F(NetMessageManagerTest, PostedMessagesArriveInOrderAndAreReleasedOnConfirmation)
{
    post(0, 5);
    LossyLink link(*sender, *receiver, 0);
    EXPECT_GT(link.step(false), 0);
    EXPECT_EQ(received(), range(0, 5));
    // The hook has already run because lag 0 reports the packet inside the step that sent it.
    EXPECT_EQ(ValueMessage::delivered(), range(0, 5));
    EXPECT_EQ(sender->getMessagesSent(), 5u);
    EXPECT_EQ(receiver->getMessagesReceived(), 5u);
    EXPECT_EQ(header(link.packets[0]), (std::array<u32, 3>{5, 0, 0}));
}

TEST_F(NetMessageManagerTest, AnEmptyOutgoingListWritesNothing)
{
    BitStream out(1024);
    SentPacketRecord record;
    EXPECT_EQ(sender->write(&out, &record, 250), 0);
    EXPECT_EQ(out.getEndOfData(), 0u);
    EXPECT_EQ(record.sectionBits, 0u);
}

TEST_F(NetMessageManagerTest, TheRecordCarriesCountAndIndex)
{
    post(0, 3);
    BitStream out(1024);
    SentPacketRecord record;
    EXPECT_GT(sender->write(&out, &record, 250), 0);
    // The count sits in bits 4 to 11 of the record and the index in bits 12 to 16, so three
    // messages in window 0 add 3 << 4, or 48, to the word.
    EXPECT_EQ((record.sectionBits >> 4) & 0xFF, 3u);
    EXPECT_EQ((record.sectionBits >> 12) & 0x1F, 0u);
}

TEST_F(NetMessageManagerTest, PostingATypeWithoutFactoryQueuesNothing)
{
    struct Unknown final : NetMessage
    {
        u32 getTypeId() const override { return 56; }
        bool read(BitStream&) override { return true; }
        bool write(BitStream&) override { return true; }
    } unknown;
    EXPECT_FALSE(sender->postMessage(unknown));
    EXPECT_EQ(sender->getOutgoingCount(), 0u);
}

TEST_F(NetMessageManagerTest, ManyMessagesGoOutInSeveralWindowsWithinTheBudget)
{
    // 39 bits each: 51 fit the 250-byte budget beside the header.
    post(0, 300);
    LossyLink link(*sender, *receiver, 0);
    // A step answers 0 once nothing is left to write; with lag 0 no window stays open to hold the
    // others back.
    while (link.step(false) > 0)
    {
    }
    EXPECT_GE(link.packets.size(), 2u);
    for (const auto& p : link.packets)
    {
        EXPECT_LE(p.bytes.size(), 250u);
        EXPECT_LE(header(p)[0], 255u);
    }
    EXPECT_EQ(received(), range(0, 300));
}

TEST_F(NetMessageManagerTest, AWindowHoldsAtMost255Messages)
{
    // Bare messages take 7 bits each, so 255 of them and the header come to 1799 bits, or 225
    // bytes: the count ends the window, not the size of the stream.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(sender->postMessage(BareMessage()));
    LossyLink link(*sender, *receiver, 0);
    // The budget of 0 does not hold the window back here: 255 messages leave and 45 of the 300
    // stay queued.
    link.step(false, 0);
    ASSERT_EQ(link.packets.size(), 1u);
    EXPECT_EQ(header(link.packets[0])[0], 255u);
    EXPECT_EQ(sender->getOutgoingCount(), 45u);
}

TEST_F(NetMessageManagerTest, ALostWindowComesBackWholeUnderItsIndexAndReleasesThoseBehindIt)
{
    // With lag 3 the first three packets get no report until the flush, so window 0 is lost while
    // 1 and 2 arrive and have to wait.
    LossyLink link(*sender, *receiver, 3);
    post(0, 2);
    link.step(true);
    post(2, 2);
    link.step(false);
    post(4, 2);
    link.step(false);
    EXPECT_TRUE(received().empty()); // window 0 missing
    // Reports windows 1 and 2 as delivered but 0 as lost. Hooks run in window order too, so the
    // two confirmed windows stay silent until 0 is confirmed.
    link.flushReports();
    EXPECT_TRUE(ValueMessage::delivered().empty()); // window 0 not confirmed yet
    link.step(false);
    link.flushReports();
    ASSERT_EQ(link.packets.size(), 4u);
    // The resend carries the two messages of window 0 alone, though the queue could have added
    // more to a new window.
    EXPECT_EQ(header(link.packets[3]), (std::array<u32, 3>{2, 0, 1}));
    EXPECT_EQ(received(), range(0, 6));
    EXPECT_EQ(ValueMessage::delivered(), range(0, 6));
}

TEST_F(NetMessageManagerTest, OnlyFourteenWindowsAreInFlightButALostOneIsStillResent)
{
    // A lag of 100 is more than the packets sent here, so nothing is reported until the test asks
    // for it.
    LossyLink link(*sender, *receiver, 100);
    for (u32 i = 0; i < 20; ++i)
    {
        post(i, 1);
        link.step(i == 0);
    }
    // Each post fills one window until 14 are open; the last six steps write nothing and leave
    // their six messages queued.
    EXPECT_EQ(link.packets.size(), 14u);
    EXPECT_EQ(sender->getOutgoingCount(), 6u);
    link.report(); // window 0 lost
    // All 14 places are still taken, so only a resend can leave now.
    EXPECT_GT(link.step(false), 0);
    EXPECT_EQ(header(link.packets.back())[2], 1u);
    link.flushReports();
    while (link.step(false) > 0)
        link.flushReports();
    EXPECT_EQ(received(), range(0, 20));
}

TEST_F(NetMessageManagerTest, WindowsArriveCompleteAndInOrderUnderLoss)
{
    // One generator with a fixed seed draws batch sizes, message types and losses, so adding or
    // moving a draw changes which packets are lost.
    std::mt19937 random(76);
    std::bernoulli_distribution lose(0.3);
    std::uniform_int_distribution<u32> batch(0, 400);
    LossyLink link(*sender, *receiver, 3);
    u32 posted = 0;
    for (int step = 0; step < 400; ++step)
    {
        if (step % 3 == 0)
        {
            const u32 n = batch(random);
            for (u32 i = 0; i < n; ++i)
            {
                // About one message in four carries a value. Bare ones do not advance posted, so
                // the values still run without gaps.
                if (random() % 4 != 0)
                    ASSERT_TRUE(sender->postMessage(BareMessage()));
                else
                    ASSERT_TRUE(sender->postMessage(ValueMessage(posted++)));
            }
        }
        link.step(lose(random), 0);
    }
    // Steps on without posting until queue and windows are empty; the limit of 2000 keeps a
    // stalled stream from hanging the test.
    for (int step = 0; step < 2000 && (sender->getOutgoingCount() || sender->getWindowsInFlight()); ++step)
        link.step(lose(random), 0);
    // A step that writes nothing adds no report, so up to three can still be pending here.
    link.flushReports();
    EXPECT_EQ(sender->getOutgoingCount(), 0u);
    EXPECT_EQ(sender->getWindowsInFlight(), 0u);
    EXPECT_EQ(received(), range(0, posted));
    EXPECT_EQ(ValueMessage::delivered(), range(0, posted));
    EXPECT_EQ(receiver->getErrorState(), 0u);

    // Every resend repeats its window's count; indexes wrapped; a full window went out.
    std::map<u32, u32> lastCount;
    u32 resends = 0, full = 0;
    for (const auto& p : link.packets)
    {
        const auto h = header(p);
        if (h[2])
        {
            ++resends;
            // An index has 32 values and at most 14 windows are open, so the last packet seen
            // under a resend's index belongs to the same window.
            EXPECT_EQ(lastCount[h[1]], h[0]);
        }
        lastCount[h[1]] = h[0];
        full += h[0] == 255;
    }
    EXPECT_GT(resends, 10u);
    EXPECT_GT(full, 0u);
    EXPECT_GT(link.packets.size(), 64u);
}

TEST_F(NetMessageManagerTest, SequenceNumbersAreCountedOnEachSide)
{
    post(0, 3);
    LossyLink link(*sender, *receiver, 0);
    link.step(false);
    // A message posted by the receiver must not shift the numbers of those it took in, which stay
    // 0, 1, 2.
    receiver->postMessage(ValueMessage(9));
    std::vector<u32> sequences;
    while (NetMessage* m = receiver->popIncomingMessage())
    {
        sequences.push_back(m->sequenceNumber);
        destroyNetMessage(m);
    }
    EXPECT_EQ(sequences, range(0, 3));
}

TEST_F(NetMessageManagerTest, AWindowReceivedTwiceWhileWaitingIsAnError)
{
    LossyLink link(*sender, *receiver, 10);
    post(0, 1);
    link.step(true);
    post(1, 1);
    link.step(false);
    // Window 1 is still held behind the missing window 0, so a second copy of it counts as an
    // error, unlike a copy of a window already released.
    EXPECT_FALSE(link.deliver(link.packets[1].bytes));
    EXPECT_EQ(receiver->getErrorState(), u32(NetMessageManager::UnreadableSection));
}

TEST_F(NetMessageManagerTest, ACopyOfAReleasedWindowIsDropped)
{
    LossyLink link(*sender, *receiver, 0);
    post(0, 2);
    link.step(false);
    // The read succeeds although the copy is thrown away. Nothing has been popped yet, so a copy
    // let through would show as 0 and 1 twice in the final comparison.
    EXPECT_TRUE(link.deliver(link.packets[0].bytes));
    EXPECT_EQ(receiver->getErrorState(), 0u);
    post(2, 1);
    link.step(false);
    EXPECT_EQ(received(), range(0, 3));
}

TEST_F(NetMessageManagerTest, UnreadableSectionsAreErrors)
{
    struct Case
    {
        const char* name;
        std::vector<u8> bytes;
    };
    // count 1, index 0, then a type id 56 (no factory); a header cut short; a value cut short.
    auto section = [](u32 count, u32 type, u32 valueBits)
    {
        // Writes a section by hand, bypassing the manager, so that its count can promise more than
        // follows.
        BitStream s(64);
        s.writeUInt(count, 8);
        s.writeUInt(0, 5);
        s.writeUInt(0, 1);
        s.writeUInt(type, 7);
        if (valueBits) s.writeUInt(0, valueBits);
        return std::vector<u8>(s.getBuffer(), s.getBuffer() + s.getByteSize());
    };
    // The short header has 8 of its 14 bits. The short value has 8 of 32 bits, and padding to a
    // whole byte does not make up the rest. The last case promises two messages, but after the
    // first only 3 bits remain, too few for a 7-bit type id.
    const Case cases[] = {{"unknown type", section(1, 56, 0)},
                          {"short header", {0x01}},
                          {"short value", section(1, ValueMessage::TypeId, 8)},
                          {"missing message", section(2, BareMessage::TypeId, 0)}};
    for (const Case& c : cases)
    {
        NetMessageManager* m = new NetMessageManager;
        BitStream in(1024);
        in.load(c.bytes.data(), u32(c.bytes.size()));
        testsupport::LogCapture log;
        EXPECT_FALSE(m->read(&in)) << c.name;
        EXPECT_EQ(m->getErrorState(), 2u) << c.name;
        // In the last case the first message was readable, yet it must not come out either: a
        // window is released whole or not at all.
        EXPECT_EQ(m->popIncomingMessage(), nullptr) << c.name;
        m->release();
    }
}

TEST_F(NetMessageManagerTest, AnEmptySectionChangesNothing)
{
    // Two zero bytes cover the 14 header bits: count 0, index 0, no resend.
    const std::vector<u8> bytes = {0x00, 0x00};
    BitStream in(1024);
    in.load(bytes.data(), 2);
    EXPECT_TRUE(receiver->read(&in));
    // The sender's first real window also has index 0. Had the empty section used that index up,
    // this message would not come out.
    post(0, 1);
    LossyLink link(*sender, *receiver, 0);
    link.step(false);
    EXPECT_EQ(received(), range(0, 1));
}

TEST_F(NetMessageManagerTest, AResentWindowThatNoLongerFitsBreaksTheStream)
{
    LossyLink link(*sender, *receiver, 0);
    post(0, 20);
    link.step(true);
    testsupport::LogCapture log;
    // The lost window needs 14 + 20 * 39 = 794 bits, or 100 bytes. It must go out again whole, so
    // a budget of 20 bytes leaves nothing to send and the stream cannot go on.
    EXPECT_EQ(link.step(false, 20), 0);
    EXPECT_EQ(sender->getErrorState(), u32(NetMessageManager::ResendDoesNotFit));
}

TEST_F(NetMessageManagerTest, DestructionReturnsEveryHeldMessage)
{
    StandardMemoryPool* pool = netMessagePool();
    (void)pool;
    // No report comes before the managers go, so messages are held in each place at once: 20 in
    // the sender's open windows, five in its queue, and ten at the receiver waiting behind the
    // lost window.
    LossyLink link(*sender, *receiver, 100);
    post(0, 10);
    link.step(true);
    post(10, 10);
    link.step(false);
    post(20, 5);
    // Leak checking in the sanitizer build sees anything left behind.
}
} // namespace

namespace
{
// Every message type of the catalogue arrives only at the end its sender does not sit at: a
// server refuses what only a server sends (object creation and removal, kills, settings), a
// client what only a client sends (the join, requests, votes, admin commands), both refuse
// the type nobody sends. A refused type fails the section before anything of it is read.
// A link that cannot keep up: beyond the queue's bounds its oldest radio calls go, one for
// each message too many, while no other message is ever dropped; once only such messages are
// left the queue reports that it overflows, and whatever waits still arrives in order.
TEST_F(NetMessageManagerTest, BeyondItsBoundsTheQueueDropsOldRadioCallsButKeepsTheRest)
{
    testsupport::LogCapture log;
    const u32 radioCalls = 10;
    for (u32 i = 0; i < radioCalls; ++i)
    {
        RadioChatMessage call;
        call.code = u16(i);
        ASSERT_TRUE(sender->postMessage(call));
    }
    // Fills the queue exactly to its bound, which does not count as beyond it: nothing is dropped
    // yet.
    const u32 values = NetMessageManager::MaxQueuedMessages - radioCalls;
    post(0, values);
    EXPECT_FALSE(sender->isOverflowing());
    EXPECT_EQ(sender->getDroppedMessages(), 0u);
    // Each of these ten values pushes out one radio call, so the count stays at the bound.
    post(values, radioCalls);
    EXPECT_EQ(sender->getOutgoingCount(), NetMessageManager::MaxQueuedMessages);
    EXPECT_EQ(sender->getDroppedMessages(), u64(radioCalls));
    EXPECT_FALSE(sender->isOverflowing());
    // No radio call is left to drop, so this value is kept and the queue goes one over its bound.
    post(values + radioCalls, 1);
    EXPECT_TRUE(sender->isOverflowing());
    EXPECT_EQ(sender->getDroppedMessages(), u64(radioCalls));
    // Said, but not once for every call dropped.
    const auto lines = log.messages();
    const auto said =
        std::count_if(lines.begin(), lines.end(),
                      [](const auto& m) { return m.text.find("fall behind") != std::string::npos; });
    EXPECT_GE(said, 1);
    EXPECT_LT(said, i64(radioCalls));

    LossyLink link(*sender, *receiver, 0);
    for (int i = 0; i < 1000 && sender->getOutgoingCount() > 0; ++i)
        link.step(false);
    // The value that overflowed the queue arrives as well, which makes MaxQueuedMessages + 1
    // values in all.
    EXPECT_EQ(received(), range(0, values + radioCalls + 1));
    EXPECT_EQ(sender->getQueuedBytes(), 0u);
    EXPECT_FALSE(sender->isOverflowing());
}

// The bound in bytes holds on its own: large messages overflow the queue long before their
// number would.
TEST_F(NetMessageManagerTest, LargeMessagesOverflowTheQueueByTheirBytes)
{
    ServerInfoMessage info;
    ASSERT_TRUE(sender->postMessage(info));
    // With one message queued, the byte count is the size of a single one.
    const u32 each = sender->getQueuedBytes();
    ASSERT_GT(each, 130u);
    u32 posted = 1;
    // Stopping at the count bound, where the queue is not yet over by number, means an overflow
    // seen here can only come from the bytes.
    while (!sender->isOverflowing() && posted < NetMessageManager::MaxQueuedMessages)
    {
        ASSERT_TRUE(sender->postMessage(info));
        ++posted;
    }
    EXPECT_TRUE(sender->isOverflowing());
    // Overflow needs more than the bound. With a bound of 1000 and 300 bytes each, three make 900
    // and the fourth overflows: 1000 / 300 + 1 = 4.
    EXPECT_EQ(posted, NetMessageManager::MaxQueuedBytes / each + 1);
    EXPECT_EQ(sender->getDroppedMessages(), 0u);
}

TEST(MessageDirections, EachTypeOfTheCatalogueArrivesOnlyFromItsSender)
{
    registerTestTypes();
    constexpr auto S = MessageDirection::ToClient, C = MessageDirection::ToServer, B = MessageDirection::Both,
                   N = MessageDirection::None;
    // The map keeps its ids in ascending order, and the comparison below expects typeIds() to list
    // them the same way. A newly registered type fails the test until it has an entry here.
    const std::map<u32, MessageDirection> catalogue = {
        {4, S},  {5, S},  {6, S},  {7, S},  {8, B},  {9, S},  {10, S}, {11, S}, {12, S}, {13, B}, {15, C},
        {16, S}, {17, C}, {18, C}, {19, S}, {20, S}, {21, C}, {22, S}, {23, S}, {24, S}, {30, S}, {35, S},
        {36, S}, {37, N}, {38, C}, {39, B}, {41, S}, {42, S}, {47, C}, {48, S}, {49, S}, {50, S}, {51, C},
        {52, S}, {53, C}, {54, S}, {55, S}, {57, B}, {58, B}, {59, S}, {60, S}, {61, C}, {62, C},
    };
    NetTypeRegistry& registry = NetTypeRegistry::instance();
    std::vector<u32> registered;
    for (u32 id : registry.typeIds())
        if (id > MixedMessage::TypeId) registered.push_back(id); // the tests' own types below
    std::vector<u32> listed;
    for (const auto& [id, direction] : catalogue)
        listed.push_back(id);
    EXPECT_EQ(registered, listed) << "every registered type has its direction in the table";

    for (const auto& [id, direction] : catalogue)
    {
        NetMessageFactory* factory = registry.findFactory(id);
        ASSERT_NE(factory, nullptr) << id;
        EXPECT_EQ(factory->direction(), direction) << id;
        for (LinkSide side : {LinkSide::Server, LinkSide::Client})
        {
            // Type 4 is read at a client and refused at a server, type 15 the other way round,
            // type 8 is read at both and type 37 at neither.
            const bool expected = direction == B || (direction == C && side == LinkSide::Server) ||
                                  (direction == S && side == LinkSide::Client);
            const std::string name =
                std::to_string(id) + (side == LinkSide::Server ? " at a server" : " at a client");
            // A window of one message of the type, as a peer writes it.
            NetMessage* m = factory->create();
            ASSERT_NE(m, nullptr);
            NetMessageManager* peer = new NetMessageManager;
            EXPECT_TRUE(peer->postMessage(*m)) << name;
            // Destroyed before the write, so the section must not depend on the caller's object.
            destroyNetMessage(m);
            BitStream out(1024);
            SentPacketRecord record;
            ASSERT_GT(peer->write(&out, &record, 0), 0) << name;
            NetMessageManager* reader = new NetMessageManager;
            // Only the reader is told its side; the peer has none set and writes the type whatever
            // its direction.
            reader->setLinkSide(side);
            BitStream in(1024);
            in.load(out.getBuffer(), out.getByteSize());
            testsupport::LogCapture log;
            EXPECT_EQ(reader->read(&in), expected) << name;
            NetMessage* arrived = reader->popIncomingMessage();
            EXPECT_EQ(arrived != nullptr, expected) << name;
            // After a refusal this passes null.
            destroyNetMessage(arrived);
            // A section that could not be parsed would fail the read as well; the log line shows
            // that the direction was the cause.
            EXPECT_EQ(log.contains("refused"), !expected) << name;
            peer->release();
            reader->release();
        }
    }
}
} // namespace
