// A fixture with two stream sets joined by a NetServer and a NetClient on loopback: the
// server's link for the one connection and the client's link, each packet built by
// transmit, sent, received and read section by section on the other side.
#pragma once

// The socket layer that NetTestSupport.h starts.
#include "io/NetworkSettings.h"

#include "../NetTestSupport.h"

#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetStreamConnection.h"

#include <memory>

namespace nettest
{
// Real message managers; every other kind gets the stand-in.
class MessageManagersOnly final : public IStreamManagerFactory
{
public:
    MessageManagersOnly() { setStreamManagerFactory(this); }
    ~MessageManagersOnly() override { setStreamManagerFactory(nullptr); }
    StreamManager* createStreamManager(StreamKind kind) override
    {
        if (kind == StreamKind::NetMessages) return new NetMessageManager;
        return new NullStreamManager;
    }
};

inline NetMessageManager& messagesOf(NetStreamConnection& link)
{
    return *static_cast<NetMessageManager*>(link.netMessageManager);
}

class LoopbackStreamSetTest : public SocketLayerTest
{
protected:
    // Connects; the stream sets are made with the stream manager factory installed now.
    void SetUp() override
    {
        SocketLayerTest::SetUp();
        server = new NetServer;
        ASSERT_EQ(server->start("127.0.0.1", 0, true), 0u);
        client = new NetClient;
        ASSERT_EQ(client->init(true), 0u);
        ASSERT_EQ(client->connect("127.0.0.1", server->getBoundPort(), true, "", 15000), 0u);
        u8 buffer[MaxPayloadSize];
        u32 size = 0;
        ASSERT_EQ(waitFor([&] { return server->receive(connectionId, buffer, sizeof buffer, size); }),
                  u32(NetConnected));
        serverLink = std::make_unique<NetStreamConnection>(LinkSide::Server);
        clientLink = std::make_unique<NetStreamConnection>(LinkSide::Client);
        serverLink->setConnection(u32(connectionId));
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

    // The client builds a packet; when it holds anything, the server reads it.
    void clientToServer()
    {
        ASSERT_TRUE(clientLink->transmit());
        if (!clientLink->writeStream->getByteSize()) return;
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
        if (!serverLink->writeStream->getByteSize()) return;
        ASSERT_EQ(server->sendBitStream(connectionId, serverLink->writeStream, 0), 0u);
        server->flush(connectionId);
        ASSERT_EQ(waitFor([&] { return client->receiveBitStream(*clientLink->readStream); }), u32(NetDone));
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

    NetServer* server = nullptr;
    NetClient* client = nullptr;
    i32 connectionId = -1;
    std::unique_ptr<NetStreamConnection> serverLink;
    std::unique_ptr<NetStreamConnection> clientLink;
};
} // namespace nettest
