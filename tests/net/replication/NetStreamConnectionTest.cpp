// The stream set on its own: manager registration, building packets in the fixed order
// within the budgets, reading them back section by section, pairing delivery reports with
// packets, the round-trip average and the interpolation tuning.
#include "ReplicationFakes.h"
#include "StreamFakes.h"

#include "foundation/Timer.h"
#include "support/LogCapture.h"

#include <memory>

using namespace reptest;

namespace
{
// Fixture with one client link whose managers are scripted: a test sets how many bytes each writes
// per packet, then inspects the budgets, sections and reports they recorded.
class StreamSetTest : public ::testing::Test
{
protected:
    ScriptedManager& manager(StreamKind kind) { return scripted(link, kind); }
    // Hands the packet in link's write stream to other's read stream.
    static void carry(NetStreamConnection& from, NetStreamConnection& to)
    {
        ASSERT_TRUE(to.readStream->load(from.writeStream->getBuffer(), from.writeStream->getByteSize()));
    }
    // Sends a packet and reports its fate at once, so no more than one is outstanding through
    // these calls. At least one manager must have bytes to write: an empty packet is not recorded,
    // and the report would then find nothing to match.
    void deliver(bool delivered, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            ASSERT_TRUE(link.transmit());
            ASSERT_TRUE(link.notifyPacketDelivery(&delivered));
        }
    }

    ScriptedFactory factory;
    // A client's stream set; its packets are read by a server's.
    NetStreamConnection link{LinkSide::Client};
};

TEST_F(StreamSetTest, FiveManagersWithIdsInTheirFixedOrder)
{
    const auto& managers = link.getManagers();
    ASSERT_EQ(managers.size(), 5u);
    StreamManager* expected[] = {link.playerActionManager, link.netMessageManager, link.ghostManager,
                                 link.chatManager, link.eventManager};
    // The position is also the manager's bit in the packet header: player actions are bit 0, net
    // messages 1, ghosts 2, chat 3 and events 4.
    for (u32 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(managers[i], expected[i]);
        EXPECT_EQ(managers[i]->getStreamId(), i);
    }
    link.netMessageManager->setStreamId(4);
    EXPECT_EQ(link.netMessageManager->getStreamId(), 1u) << "an assigned id stays";
    EXPECT_EQ(link.packetRate, 20);
    EXPECT_EQ(link.packetSizeBytes, 1400);
    EXPECT_FALSE(link.isConnectionTypeSet());
}

TEST_F(StreamSetTest, ASeventhManagerIsRefusedAndANullOneUsesNoId)
{
    link.addStreamManager(nullptr);
    ScriptedManager* sixth = new ScriptedManager(1);
    link.addStreamManager(sixth);
    // Ids 0 to 4 are taken by the fixed managers, so getting 5 shows that the null manager used
    // none. Six managers are also the limit of the header, whose mask has six bits.
    EXPECT_EQ(sixth->getStreamId(), 5u);
    // The refused manager never joins the set, so it stays owned by the test.
    auto seventh = std::make_unique<ScriptedManager>(2);
    testsupport::LogCapture log;
    link.addStreamManager(seventh.get());
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Too many streamManagers"});
    EXPECT_EQ(seventh->getStreamId(), StreamManager::UnassignedStreamId);
    EXPECT_EQ(link.getManagers().size(), 6u);
    sixth->release(); // the set owns only its five
}

TEST_F(StreamSetTest, MissingManagersAreLoggedAndSkipped)
{
    factory.missing = {StreamKind::NetMessages};
    testsupport::LogCapture log;
    NetStreamConnection partial(LinkSide::Server);
    EXPECT_TRUE(log.contains("Failed to create netmessagehandler"));
    EXPECT_EQ(partial.netMessageManager, nullptr);
    // Ids are given out without gaps, so the ghosts move from 2 to 1 here. As ids select the
    // header bits, both ends need the same managers to understand each other.
    EXPECT_EQ(partial.ghostManager->getStreamId(), 1u) << "ids follow the managers that exist";
    scripted(partial, StreamKind::Ghosts).bytesPerPacket = 3;
    EXPECT_TRUE(partial.transmit());
    EXPECT_EQ(partial.getPacketCounter(), 1u);
}

TEST_F(StreamSetTest, APacketWithoutSectionsIsNotSent)
{
    // Having nothing to send counts as success; the counter, not the return value, tells whether a
    // packet went out.
    EXPECT_TRUE(link.transmit());
    EXPECT_EQ(link.getPacketCounter(), 0u);
    EXPECT_EQ(link.getOutstandingPackets(), 0u);
    EXPECT_EQ(link.writeStream->getByteSize(), 0u);
    EXPECT_EQ(link.writeStream->getWriteLimitBytes(), 1400u);
}

TEST_F(StreamSetTest, SectionsGoInStreamOrderAndAreReadBackSectionBySection)
{
    manager(StreamKind::PlayerActions).bytesPerPacket = 2;
    manager(StreamKind::Chat).bytesPerPacket = 5;
    ASSERT_TRUE(link.transmit());
    EXPECT_EQ(link.getPacketCounter(), 1u);
    ASSERT_EQ(link.getOutstandingPackets(), 1u);
    // Bit 0 for the player actions and bit 3 for the chat. The packet number is the counter's
    // value before it was raised, hence 0 beside a counter of 1.
    EXPECT_EQ(link.getSentPackets().front().streamMask(), 0b01001u);
    EXPECT_EQ(link.getSentPackets().front().packetNumber, 0u);
    // A budget of 0 does not mean that there is no room: this manager wrote its 2 bytes under it.
    // It means no cap of its own, unlike the 250 bytes for net messages, which are offered even
    // though that manager writes nothing.
    const std::vector<u32> budgets = {0};
    EXPECT_EQ(manager(StreamKind::PlayerActions).budgets, budgets);
    EXPECT_EQ(manager(StreamKind::NetMessages).budgets, std::vector<u32>{250});

    NetStreamConnection peer(LinkSide::Server);
    carry(link, peer);
    ASSERT_TRUE(peer.readPacketHeader());
    EXPECT_EQ(peer.getReceivedMask(), 0b01001u);
    ASSERT_TRUE(peer.readSections());
    EXPECT_EQ(scripted(peer, StreamKind::PlayerActions).sectionsRead, std::vector<u32>{2});
    EXPECT_EQ(scripted(peer, StreamKind::Chat).sectionsRead, std::vector<u32>{5});
    EXPECT_TRUE(scripted(peer, StreamKind::NetMessages).sectionsRead.empty());
    // Equal positions prove that the reader consumed exactly the bits that were written, counts
    // included; a mismatch would shift each later section.
    EXPECT_EQ(peer.readStream->getReadPosition(), link.writeStream->getWritePosition());
}

TEST_F(StreamSetTest, NetMessagesGetAtMost250BytesAndTheOthersTheRestOfThePacket)
{
    struct Case
    {
        i32 packetSize;
        u32 expectedTotal; // bytes of the packet
    };
    // 1400 is above the stream's 1024 bytes: the capacity is the limit then.
    for (const Case& c : {Case{1400, 1024}, Case{600, 600}, Case{260, 260}})
    {
        NetStreamConnection greedyLink(LinkSide::Client);
        // Every section a client sends.
        for (StreamKind kind : {StreamKind::PlayerActions, StreamKind::NetMessages, StreamKind::Chat})
            scripted(greedyLink, kind).greedy = true;
        greedyLink.packetSizeBytes = c.packetSize;
        ASSERT_TRUE(greedyLink.transmit());
        const u32 total = greedyLink.writeStream->getByteSize();
        EXPECT_LE(total, c.expectedTotal) << c.packetSize;
        // Sections hold whole bytes behind a header and counts that are not byte-sized, so a full
        // packet may end slightly short of its limit.
        EXPECT_GE(total, c.expectedTotal - 2) << c.packetSize;
        // The player actions take what they can first; the net messages get 250 at most.
        const u32 messages = scripted(greedyLink, StreamKind::NetMessages).written.empty()
                                 ? 0
                                 : scripted(greedyLink, StreamKind::NetMessages).written[0];
        EXPECT_LE(messages, 250u) << c.packetSize;
        EXPECT_EQ(greedyLink.writeStream->getWriteLimitBytes(), u32(c.packetSize)) << "the limit is put back";

        NetStreamConnection peer(LinkSide::Server);
        carry(greedyLink, peer);
        ASSERT_TRUE(peer.readPacketHeader());
        EXPECT_TRUE(peer.readSections()) << c.packetSize;
    }

    // A server is used without player actions, so the net messages come right after the header and
    // their size can be predicted exactly.
    NetStreamConnection messagesOnly(LinkSide::Server);
    scripted(messagesOnly, StreamKind::NetMessages).greedy = true;
    scripted(messagesOnly, StreamKind::Ghosts).greedy = true;
    ASSERT_TRUE(messagesOnly.transmit());
    // The header's byte plus 250: 2 bits of it free, 10 count bits, 249 bytes.
    EXPECT_EQ(scripted(messagesOnly, StreamKind::NetMessages).written, std::vector<u32>{249});
    // The stream holds 1024 bytes and the header and net messages take 251, which leaves 773 for
    // the ghosts, less their own count.
    EXPECT_GT(scripted(messagesOnly, StreamKind::Ghosts).written[0], 700u) << "the ghosts get the rest";
}

TEST_F(StreamSetTest, ABlockedSendOffersTheSamePacketAgain)
{
    manager(StreamKind::Ghosts).bytesPerPacket = 4;
    ASSERT_TRUE(link.transmit());
    // Copied, because the buffer belongs to the stream and a rebuilt packet would change it along
    // with the expectation.
    const std::vector<u8> first(link.writeStream->getBuffer(),
                                link.writeStream->getBuffer() + link.writeStream->getByteSize());
    link.sendBlocked = true;
    // A different size makes a rebuild visible: if the blocked transmit asked the managers again,
    // the ghosts would write 9 bytes and a second entry would appear in their list.
    manager(StreamKind::Ghosts).bytesPerPacket = 9;
    EXPECT_TRUE(link.transmit());
    EXPECT_EQ(std::vector<u8>(link.writeStream->getBuffer(),
                              link.writeStream->getBuffer() + link.writeStream->getByteSize()),
              first);
    EXPECT_EQ(link.getOutstandingPackets(), 1u);
    EXPECT_EQ(manager(StreamKind::Ghosts).written.size(), 1u);
}

TEST_F(StreamSetTest, AManagerErrorFailsTheTransmitWithoutARecord)
{
    manager(StreamKind::NetMessages).bytesPerPacket = 2;
    // The net messages come before the ghosts in stream order, so the error has to stop the loop
    // before the ghosts are asked. With no record kept, a later delivery report cannot be paired
    // with the failed packet.
    manager(StreamKind::NetMessages).failAfterWrite = true;
    manager(StreamKind::Ghosts).bytesPerPacket = 2;
    EXPECT_FALSE(link.transmit());
    EXPECT_EQ(link.getOutstandingPackets(), 0u);
    EXPECT_TRUE(manager(StreamKind::Ghosts).written.empty()) << "the managers after it do not write";
}

TEST_F(StreamSetTest, BrokenHeadersAndSectionsAreRefused)
{
    NetStreamConnection peer(LinkSide::Server);
    {
        testsupport::LogCapture log;
        ASSERT_TRUE(peer.readStream->load("", 0));
        EXPECT_FALSE(peer.readPacketHeader());
        // A header that cannot be read leaves an empty mask, so no section appears to be present.
        EXPECT_EQ(peer.getReceivedMask(), 0u);
        EXPECT_TRUE(log.contains("Buffer underrun numBits 6"));
    }

    manager(StreamKind::Chat).bytesPerPacket = 3;
    ASSERT_TRUE(link.transmit());
    // The 6 mask bits and the section's 10 count bits fill bytes 0 and 1, so the flipped bit lies
    // in the count. The mask in byte 0 is untouched, which is why the header still reads well and
    // only the section fails.
    link.writeStream->getBuffer()[1] ^= 0x40; // a byte of the chat section
    carry(link, peer);
    ASSERT_TRUE(peer.readPacketHeader());
    testsupport::LogCapture log;
    EXPECT_FALSE(peer.readSections());
    EXPECT_TRUE(log.contains("Broken section of stream 3"));
}

// A peer takes only the sections the other end sends: a server never reads ghosts or events
// (a client could move and remove the server's objects with them), a client never reads
// player actions. A packet that carries one is refused whole: not even the net messages
// before it are read.
TEST(StreamSetSides, EachEndRefusesTheSectionsOnlyItSends)
{
    struct Case
    {
        LinkSide reader;
        StreamKind kind;
        bool taken;
    };
    const Case cases[] = {
        {LinkSide::Server, StreamKind::PlayerActions, true},
        {LinkSide::Server, StreamKind::NetMessages, true},
        {LinkSide::Server, StreamKind::Ghosts, false},
        {LinkSide::Server, StreamKind::Chat, true},
        {LinkSide::Server, StreamKind::Events, false},
        {LinkSide::Client, StreamKind::PlayerActions, false},
        {LinkSide::Client, StreamKind::NetMessages, true},
        {LinkSide::Client, StreamKind::Ghosts, true},
        {LinkSide::Client, StreamKind::Chat, true},
        {LinkSide::Client, StreamKind::Events, true},
    };
    ScriptedFactory factory;
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.reader == LinkSide::Server ? "server" : "client") +
                                 " reading " + std::to_string(u32(c.kind));
        // The writer takes the opposite side, but that does not restrict what it writes: managers
        // of any kind can be made to send, and the check lies with the reader.
        NetStreamConnection writer(c.reader == LinkSide::Server ? LinkSide::Client : LinkSide::Server);
        scripted(writer, StreamKind::NetMessages).bytesPerPacket = 2;
        // For the net messages row this replaces the 2 set above, so that packet carries a single
        // section of 3 bytes.
        scripted(writer, c.kind).bytesPerPacket = 3;
        ASSERT_TRUE(writer.transmit()) << name;
        NetStreamConnection reader(c.reader);
        ASSERT_TRUE(
            reader.readStream->load(writer.writeStream->getBuffer(), writer.writeStream->getByteSize()));
        ASSERT_TRUE(reader.readPacketHeader()) << name;
        testsupport::LogCapture log;
        EXPECT_EQ(reader.readSections(), c.taken) << name;
        const bool read = !scripted(reader, c.kind).sectionsRead.empty();
        EXPECT_EQ(read, c.taken) << name;
        // The net messages travel in each packet as a witness: they are read when the other
        // section is accepted and left alone when it is not. Since they precede ghosts and events
        // in the stream, this holds only if the whole mask is checked before the first section is
        // read.
        if (c.kind != StreamKind::NetMessages)
        {
            EXPECT_EQ(scripted(reader, StreamKind::NetMessages).sectionsRead.empty(), !c.taken) << name;
        }
        EXPECT_EQ(log.contains("refused"), !c.taken) << name;
    }

    // The sixth bit names no manager: refused at either end.
    for (LinkSide side : {LinkSide::Server, LinkSide::Client})
    {
        NetStreamConnection reader(side);
        // 0x22 sets bits 1 and 5, the net messages and the unused sixth place. The net messages
        // are acceptable at both ends, so finding them unread shows that the sixth bit alone
        // refuses the packet.
        const u8 sixth[] = {0x22, 0, 0, 0};
        ASSERT_TRUE(reader.readStream->load(sixth, sizeof sixth));
        ASSERT_TRUE(reader.readPacketHeader());
        testsupport::LogCapture log;
        EXPECT_FALSE(reader.readSections());
        EXPECT_TRUE(scripted(reader, StreamKind::NetMessages).sectionsRead.empty());
    }
}

TEST_F(StreamSetTest, DeliveryReportsReachOnlyTheManagersOfThatPacket)
{
    manager(StreamKind::PlayerActions).bytesPerPacket = 1;
    ASSERT_TRUE(link.transmit()); // packet 0: actions
    manager(StreamKind::Ghosts).bytesPerPacket = 1;
    // The byte settings stay in force between packets, so the actions are still written here and
    // both managers share packet 1.
    ASSERT_TRUE(link.transmit()); // packet 1: actions, ghosts
    manager(StreamKind::PlayerActions).bytesPerPacket = 0;
    ASSERT_TRUE(link.transmit()); // packet 2: ghosts

    const bool yes = true, no = false;
    // A report carries only the outcome and no packet number, so it is matched to the oldest
    // outstanding packet. Reports must therefore arrive in sending order.
    EXPECT_TRUE(link.notifyPacketDelivery(&yes));
    EXPECT_TRUE(link.notifyPacketDelivery(&no));
    EXPECT_TRUE(link.notifyPacketDelivery(&yes));
    EXPECT_FALSE(link.notifyPacketDelivery(&yes)) << "nothing outstanding";

    using R = ScriptedManager::Report;
    EXPECT_EQ(manager(StreamKind::PlayerActions).reports, (std::vector<R>{{0, true}, {1, false}}));
    EXPECT_EQ(manager(StreamKind::Ghosts).reports, (std::vector<R>{{1, false}, {2, true}}));
    EXPECT_TRUE(manager(StreamKind::Chat).reports.empty());
}

// Adds what the round-trip code works on outside the link: the descriptor manager with its
// interpolation times, the ping sink and the auto-adjust switch. These are not members of the
// link, so they are set up and put back for each test.
class RoundTripTest : public StreamSetTest
{
protected:
    RoundTripTest()
    {
        // One byte per packet is enough to make each transmit produce a packet that a report can
        // match.
        manager(StreamKind::PlayerActions).bytesPerPacket = 1;
        registry = createNetworkableDescriptorManager();
        setPlayerPingSink(&sink);
    }
    ~RoundTripTest() override
    {
        // The sink is a member of this fixture and dies after this body, so it has to be detached
        // first. The switch is turned on again because one test turns it off.
        setPlayerPingSink(nullptr);
        destroyNetworkableDescriptorManager();
        setUseAutoPingAdjust(true);
    }
    struct Sink final : IPlayerPingSink
    {
        void setPlayerPing(IPlayer* p, i32 ms) override { pings.push_back({p, ms}); }
        std::vector<std::pair<IPlayer*, i32>> pings;
    };
    // Eight windows of 32 acknowledged packets at a ping of ms.
    void adjustmentPeriod(i32 ms)
    {
        link.pingMs = ms;
        // 256 acknowledged packets make one full period, after which either the player's ping or
        // the interpolation is updated once.
        deliver(true, 8 * 32);
    }
    // Headers of n received packets, so that the interval per packet is tiny.
    void receivePackets(int n)
    {
        // A zero mask is a valid header with no sections, and reading the header is enough for the
        // packet to count as received.
        const u8 empty[] = {0};
        for (int i = 0; i < n; ++i)
        {
            link.readStream->load(empty, 1);
            link.readPacketHeader();
        }
    }

    NetworkableDescriptorManager* registry;
    Sink sink;
    FakeNetPlayer player{3, nullptr};
};

TEST_F(RoundTripTest, TheMeanIsUpdatedOncePerWindowOfThirtyTwo)
{
    link.pingMs = 100;
    deliver(true, 31);
    EXPECT_EQ(link.getMeanRtt(), 0.0);
    // These reports do not advance the window. After 31 samples one more acknowledged packet
    // completes it, and the mean becomes (0.1 + 0) / 2 = 0.05 s.
    deliver(false, 5);
    EXPECT_EQ(link.getMeanRtt(), 0.0) << "lost packets bring no sample";
    deliver(true);
    EXPECT_NEAR(link.getMeanRtt(), 0.05, 1e-6);
}

TEST_F(RoundTripTest, SamplesOfOneAndAHalfSecondsOrMoreAreLeftOut)
{
    link.pingMs = 100;
    deliver(true, 32);
    const f64 before = link.getMeanRtt();
    link.pingMs = 1500;
    deliver(true, 32);
    EXPECT_EQ(link.getMeanRtt(), before) << "a window of only late samples";
    // Just under the cutoff, so the sample counts. With 0.05 s from the first window, the mean
    // becomes (1.499 + 0.05) / 2 = 0.7745 s.
    link.pingMs = 1499;
    deliver(true, 32);
    EXPECT_NEAR(link.getMeanRtt(), (1.499 + before) * 0.5, 1e-6);
}

TEST_F(RoundTripTest, ARemotePlayersPingIsSetAndCappedAt1023)
{
    // This flag selects the branch: for a network player the ping is reported to the sink and the
    // interpolation times are left as they are.
    player.network = true;
    link.setPlayer(&player);
    EXPECT_EQ(manager(StreamKind::PlayerActions).player, &player);
    EXPECT_EQ(manager(StreamKind::Ghosts).player, &player);
    adjustmentPeriod(100);
    ASSERT_EQ(sink.pings.size(), 1u);
    EXPECT_EQ(sink.pings[0].first, &player);
    // Each window halves the distance to 100 ms, so eight windows from 0 reach 99.6 ms, which is
    // cut to 99.
    EXPECT_EQ(sink.pings[0].second, 99) << "0.1 x (1 - 2^-8) s";
    adjustmentPeriod(1400);
    ASSERT_EQ(sink.pings.size(), 2u);
    // The mean has climbed to about 1395 ms by now, so the cap is what decides the value.
    EXPECT_EQ(sink.pings[1].second, 1023);
    EXPECT_EQ(registry->interpolationTime, 100u) << "the server's times stay";
}

TEST_F(RoundTripTest, TheClientTunesInterpolationToTheRoundTrip)
{
    link.setPlayer(&player);
    // Nothing received in the first period: no interval to tune by, the times stay.
    adjustmentPeriod(271);
    EXPECT_EQ(registry->interpolationTime, 100u);

    // meanRtt about 0.271 s: 135 ms of target, plus under a millisecond per packet.
    receivePackets(20000);
    adjustmentPeriod(271);
    // The target of about 135 ms is rounded up to the next table entry, 150.
    EXPECT_EQ(registry->interpolationTime, 150u);
    EXPECT_EQ(registry->extrapolationTime, 150u);
    EXPECT_TRUE(sink.pings.empty());

    setUseAutoPingAdjust(false);
    // Packets are received again so that a missing interval cannot be the reason for the unchanged
    // times. With tuning on, a 20 ms round trip would give a target near 10 ms and the entry 20.
    receivePackets(20000);
    adjustmentPeriod(20);
    EXPECT_EQ(registry->interpolationTime, 150u) << "switched off";
}

TEST(InterpolationTable, TheFirstTimeAboveTheTarget)
{
    // The entry must be strictly above the target: 19 gives 20, but 20 already moves on to 30, and
    // 300 jumps to 500. A negative target falls to the first entry.
    const std::pair<i32, u32> cases[] = {{0, 20},    {19, 20},   {20, 30},   {137, 150},
                                         {299, 300}, {300, 500}, {425, 500}, {-5, 20}};
    for (auto [target, ms] : cases)
        EXPECT_EQ(interpolationTimeFor(target), ms) << target;
}

TEST(ConnectionTypes, TheTableAndTheTypeChecks)
{
    EXPECT_EQ(connectionTypeRow(CTConnecting).serverPacketBytes, 260u);
    EXPECT_EQ(connectionTypeRow(CTLanT1).serverPacketBytes, 640u);
    EXPECT_EQ(connectionTypeRow(CTModem56Kbps).serverPacketsPerSecond, 10u);
    EXPECT_EQ(connectionTypeRow(CTNumTypes).serverPacketBytes, 260u) << "out of range reads row 0";
    // Reading out of range falls back to row 0, but writing there is refused, so a bad type cannot
    // overwrite the fallback row.
    EXPECT_FALSE(setConnectionTypeRow(CTNumTypes, {}));

    ScriptedFactory factory;
    NetStreamConnection link(LinkSide::Server);
    testsupport::LogCapture log;
    EXPECT_FALSE(link.setConnectionType(CTNumTypes));
    // A rejected type leaves the link unset rather than giving it the fallback row.
    EXPECT_FALSE(link.isConnectionTypeSet());
    EXPECT_TRUE(link.setConnectionType(CTCable256Kbps));
    EXPECT_TRUE(link.isConnectionTypeSet());
    EXPECT_EQ(link.getConnectionType(), CTCable256Kbps);
}

TEST(ConnectionName, NineLowercaseLetters)
{
    ScriptedFactory factory;
    NetStreamConnection link(LinkSide::Server);
    const std::string name = link.createConnectionName();
    ASSERT_EQ(name.size(), 9u);
    for (char c : name)
        EXPECT_TRUE(c >= 'a' && c <= 'z') << name;
}

TEST(StandInManagers, WriteNothingAndRefuseSections)
{
    NetStreamConnection link(LinkSide::Client); // no factory: the stand-ins
    EXPECT_TRUE(link.transmit());
    EXPECT_EQ(link.getPacketCounter(), 0u);
    const u8 claimsGhosts[] = {0x04};
    ASSERT_TRUE(link.readStream->load(claimsGhosts, 1));
    ASSERT_TRUE(link.readPacketHeader());
    testsupport::LogCapture log;
    EXPECT_FALSE(link.readSections());
    EXPECT_TRUE(log.contains("has no manager"));
}
} // namespace
