// Two stream sets over a NetServer and a NetClient on loopback: packets built within the
// limits in the managers' order, read section by section on the other side, every
// delivery report paired with its packet, and the round-trip time reaching the client's
// interpolation time and the remote player's ping.
#include "LoopbackStreamSets.h"
#include "ReplicationFakes.h"
#include "StreamFakes.h"

using namespace nettest;
using reptest::FakeNetPlayer;
using reptest::scripted;
using reptest::ScriptedFactory;
using reptest::ScriptedManager;

namespace
{
class StreamSetLoopbackTest : public LoopbackStreamSetTest
{
protected:
    void SetUp() override
    {
        registry = createNetworkableDescriptorManager();
        setPlayerPingSink(&pings);
        LoopbackStreamSetTest::SetUp();
        if (HasFatalFailure()) return;
        serverLink->setPlayer(&remotePlayer);
        clientLink->setPlayer(&localPlayer);
        remotePlayer.network = true;
    }
    void TearDown() override
    {
        LoopbackStreamSetTest::TearDown();
        setPlayerPingSink(nullptr);
        destroyNetworkableDescriptorManager();
    }

    struct PingSink final : IPlayerPingSink
    {
        void setPlayerPing(IPlayer* p, i32 ms) override { seen.push_back({p, ms}); }
        std::vector<std::pair<IPlayer*, i32>> seen;
    };

    ScriptedFactory factory;
    NetworkableDescriptorManager* registry = nullptr;
    PingSink pings;
    FakeNetPlayer remotePlayer{1, nullptr};
    FakeNetPlayer localPlayer{1, nullptr};
};

TEST_F(StreamSetLoopbackTest, PacketsTravelSectionBySectionAndEveryReportFindsItsPacket)
{
    // The client sends actions every packet and a message every third; the server fills
    // each of its packets with ghosts up to a new client's limit.
    scripted(*clientLink, StreamKind::PlayerActions).bytesPerPacket = 3;
    scripted(*serverLink, StreamKind::Ghosts).greedy = true;
    serverLink->packetSizeBytes = connectionTypeRow(CTConnecting).serverPacketBytes;
    registry->interpolationTime = 1;

    constexpr u32 Rounds = 300;
    for (u32 round = 0; round < Rounds; ++round)
    {
        scripted(*clientLink, StreamKind::NetMessages).bytesPerPacket = round % 3 == 0 ? 5 : 0;
        ASSERT_NO_FATAL_FAILURE(clientToServer());
        ASSERT_GT(clientLink->writeStream->getByteSize(), 0u);
        ASSERT_NO_FATAL_FAILURE(serverToClient());
        EXPECT_LE(clientLink->readStream->getByteSize(), u32(serverLink->packetSizeBytes));
        ASSERT_NO_FATAL_FAILURE(relayDeliveries());
    }

    ScriptedManager& actions = scripted(*clientLink, StreamKind::PlayerActions);
    ScriptedManager& messages = scripted(*clientLink, StreamKind::NetMessages);
    ASSERT_GE(actions.reports.size(), Rounds - 2) << "all but the last packets are acknowledged";
    for (u32 i = 0; i < actions.reports.size(); ++i)
    {
        EXPECT_EQ(actions.reports[i].packetNumber, i);
        EXPECT_TRUE(actions.reports[i].delivered);
    }
    for (const ScriptedManager::Report& r : messages.reports)
        EXPECT_EQ(r.packetNumber % 3, 0u) << "only the packets that carried a message";
    EXPECT_EQ(scripted(*serverLink, StreamKind::PlayerActions).sectionsRead.size(), Rounds);
    EXPECT_EQ(scripted(*serverLink, StreamKind::NetMessages).sectionsRead.size(), Rounds / 3);
    EXPECT_EQ(scripted(*clientLink, StreamKind::Ghosts).sectionsRead.size(), Rounds);
    EXPECT_EQ(clientLink->getOutstandingPackets(), Rounds - actions.reports.size());

    // 256 acknowledged packets tune the client's interpolation and the remote ping.
    EXPECT_NE(registry->interpolationTime, 1u);
    EXPECT_EQ(registry->interpolationTime, registry->extrapolationTime);
    ASSERT_FALSE(pings.seen.empty());
    EXPECT_EQ(pings.seen[0].first, &remotePlayer);
    EXPECT_GE(pings.seen[0].second, 0);
    EXPECT_LE(pings.seen[0].second, 1023);
}
} // namespace
