// Two stream sets over a NetServer and a NetClient on loopback: packets built within the
// limits in the managers' order, read section by section on the other side, every
// delivery report paired with its packet, and the round-trip time reaching the client's
// interpolation time and the remote player's ping.
// The socket layer that NetTestSupport.h starts.
#include "io/NetworkSettings.h"

#include "../NetTestSupport.h"
#include "ReplicationFakes.h"
#include "StreamFakes.h"

#include "net/NetClient.h"
#include "net/NetServer.h"

using namespace nettest;
using reptest::FakeNetPlayer;
using reptest::scripted;
using reptest::ScriptedFactory;
using reptest::ScriptedManager;

namespace
{
class StreamSetLoopbackTest : public SocketLayerTest
{
protected:
    void SetUp() override
    {
        SocketLayerTest::SetUp();
        registry = createNetworkableDescriptorManager();
        setPlayerPingSink(&pings);
        server = new NetServer;
        ASSERT_EQ(server->start("127.0.0.1", 0, true), 0u);
        client = new NetClient;
        ASSERT_EQ(client->init(true), 0u);
        ASSERT_EQ(client->connect("127.0.0.1", server->getBoundPort(), true, "", 15000), 0u);
        u8 buffer[MaxPayloadSize];
        u32 size = 0;
        ASSERT_EQ(waitFor([&] { return server->receive(connectionId, buffer, sizeof buffer, size); }),
                  u32(NetConnected));
        serverLink = std::make_unique<NetStreamConnection>();
        clientLink = std::make_unique<NetStreamConnection>();
        serverLink->setConnection(u32(connectionId));
        serverLink->setPlayer(&remotePlayer);
        clientLink->setPlayer(&localPlayer);
        remotePlayer.network = true;
    }
    void TearDown() override
    {
        serverLink.reset();
        clientLink.reset();
        if (client)
        {
            client->shutdown();
            client->release();
        }
        if (server)
        {
            server->stop();
            server->release();
        }
        setPlayerPingSink(nullptr);
        destroyNetworkableDescriptorManager();
        SocketLayerTest::TearDown();
    }

    // Polls (bounded) until the call brings something.
    template <class Call> static u32 waitFor(Call call)
    {
        for (int i = 0; i < 2500; ++i)
        {
            const u32 result = call();
            if (result != NetNothingToReceive) return result;
            platform::win32::Sleep(2);
        }
        return NetNothingToReceive;
    }

    // The client builds and sends a packet; the server reads it section by section.
    void clientToServer()
    {
        ASSERT_TRUE(clientLink->transmit());
        ASSERT_GT(clientLink->writeStream->getByteSize(), 0u);
        ASSERT_EQ(client->sendBitStream(clientLink->writeStream, 0), 0u);
        client->flush();
        u8 buffer[MaxPayloadSize];
        u32 size = 0;
        i32 from = -1;
        ASSERT_EQ(waitFor([&] { return server->receive(from, buffer, sizeof buffer, size); }), u32(NetDone));
        ASSERT_EQ(from, connectionId);
        ASSERT_TRUE(serverLink->readStream->load(buffer, size));
        ASSERT_TRUE(serverLink->readPacketHeader());
        ASSERT_TRUE(serverLink->readSections());
    }
    void serverToClient()
    {
        ASSERT_TRUE(serverLink->transmit());
        ASSERT_EQ(server->sendBitStream(connectionId, serverLink->writeStream, 0), 0u);
        server->flush(connectionId);
        ASSERT_EQ(waitFor([&] { return client->receiveBitStream(*clientLink->readStream); }), u32(NetDone));
        EXPECT_LE(clientLink->readStream->getByteSize(), u32(serverLink->packetSizeBytes));
        ASSERT_TRUE(clientLink->readPacketHeader());
        ASSERT_TRUE(clientLink->readSections());
    }
    // Relays the transports' delivery notifications as the owners do each frame.
    void relayDeliveries()
    {
        u32 ms = 0;
        if (client->getLastRtt(ms)) clientLink->pingMs = i32(ms);
        bool delivered = false;
        while (client->popDelivery(delivered))
            ASSERT_TRUE(clientLink->notifyPacketDelivery(&delivered));
        if (server->getLastRtt(connectionId, ms)) serverLink->pingMs = i32(ms);
        while (server->popDelivery(connectionId, delivered))
            ASSERT_TRUE(serverLink->notifyPacketDelivery(&delivered));
    }

    struct PingSink final : IPlayerPingSink
    {
        void setPlayerPing(IPlayer* p, i32 ms) override { seen.push_back({p, ms}); }
        std::vector<std::pair<IPlayer*, i32>> seen;
    };

    ScriptedFactory factory;
    NetworkableDescriptorManager* registry = nullptr;
    PingSink pings;
    NetServer* server = nullptr;
    NetClient* client = nullptr;
    i32 connectionId = -1;
    std::unique_ptr<NetStreamConnection> serverLink;
    std::unique_ptr<NetStreamConnection> clientLink;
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
        ASSERT_NO_FATAL_FAILURE(serverToClient());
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
