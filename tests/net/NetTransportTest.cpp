// A NetServer and a NetClient, each with its receive thread, over loopback.
#include "CryptoTestSupport.h"
#include "NetTestSupport.h"

#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/Rsa.h"

#include <string>

using namespace nettest;

namespace
{
// Holds one server and one client for each test. Both are reference counted, and TearDown gives up
// the fixture's reference with release(), so nothing here deletes them.
class NetTransportTest : public SocketLayerTest
{
protected:
    // The socket layer has to be up before either end opens a socket. Both ends get title version
    // 11, and the server's password matches the one connect() passes. Port 0 lets the system
    // choose, so tests read the real port from getBoundPort().
    void SetUp() override
    {
        SocketLayerTest::SetUp();
        server = new NetServer;
        server->setTitleVersion(11);
        server->setPassword("pw");
        client = new NetClient;
        client->setTitleVersion(11);
        setUpSecureMode();
        ASSERT_EQ(server->start("127.0.0.1", 0, true), 0u);
        ASSERT_EQ(client->init(true), 0u);
    }
    // Runs when both ends exist but neither has started, so a derived fixture can set mode and key
    // before any traffic. The empty body leaves both ends plain.
    virtual void setUpSecureMode() {}
    void TearDown() override
    {
        // Takes things down in reverse: client, server, then the socket layer they depend on. A
        // test may already have stopped both ends, so shutdown() and stop() can run a second time
        // here.
        client->shutdown();
        client->release();
        server->stop();
        server->release();
        SocketLayerTest::TearDown();
    }

    // The server's next entry, waiting (bounded) for the receive thread to bring it.
    u32 serverNext(i32& id, std::string* payload = nullptr)
    {
        u8 buffer[MaxPayloadSize];
        u32 size = 0;
        // At most 2000 tries with 2 ms sleeps, so roughly four seconds or somewhat more. Any other
        // result ends the wait, whether data (0), a connection event or a disconnect reason. On
        // timeout the caller's comparison fails instead of the test hanging.
        for (int i = 0; i < 2000; ++i)
        {
            const u32 result = server->receive(id, buffer, sizeof buffer, size);
            if (result != NetNothingToReceive)
            {
                if (payload) payload->assign(reinterpret_cast<char*>(buffer), size);
                return result;
            }
            platform::win32::Sleep(2);
        }
        return NetNothingToReceive;
    }

    // The client's counterpart of serverNext(), with the same bound. It has no id because the
    // client has a single peer.
    u32 clientNext(std::string* payload = nullptr)
    {
        u8 buffer[MaxPayloadSize];
        u32 size = 0;
        for (int i = 0; i < 2000; ++i)
        {
            const u32 result = client->receive(buffer, sizeof buffer, size);
            if (result != NetNothingToReceive)
            {
                if (payload) payload->assign(reinterpret_cast<char*>(buffer), size);
                return result;
            }
            platform::win32::Sleep(2);
        }
        return NetNothingToReceive;
    }

    // Connects with the right password and consumes the server's NetConnected entry, so the next
    // serverNext() yields data. Returns the id the server gave the client, or -1 if none was
    // written.
    i32 connect()
    {
        EXPECT_EQ(client->connect("127.0.0.1", server->getBoundPort(), true, "pw", 15000), 0u);
        EXPECT_TRUE(client->isConnected());
        i32 id = -1;
        EXPECT_EQ(serverNext(id), u32(NetConnected));
        return id;
    }

    // The id matters only towards the client. Each text is flushed at once, because the tests wait
    // for it right afterwards.
    void send(bool toClient, i32 id, const std::string& text)
    {
        const u8* bytes = reinterpret_cast<const u8*>(text.data());
        if (toClient)
        {
            server->send(id, bytes, u32(text.size()), 0);
            server->flush(id);
        }
        else
        {
            client->send(bytes, u32(text.size()), 0);
            client->flush();
        }
    }

    // "ping" to the server and "pong" back, then the server's disconnect with reason 42.
    void exchangeAndDisconnect(i32 id)
    {
        send(false, id, "ping");
        i32 from = -1;
        std::string payload;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(serverNext(from, &payload), 0u);
        EXPECT_EQ(from, id);
        EXPECT_EQ(payload, "ping");
        send(true, id, "pong");
        ASSERT_EQ(clientNext(&payload), 0u);
        EXPECT_EQ(payload, "pong");
        ASSERT_EQ(server->disconnect(id, 42), 0u);
        // The reason given to disconnect() arrives as the result of receive(), ahead of the
        // NetDisconnected entry.
        EXPECT_EQ(clientNext(), 42u);
    }

    NetServer* server = nullptr;
    NetClient* client = nullptr;
};
} // namespace

TEST_F(NetTransportTest, connectExchangeAndTheServersDisconnect)
{
    const i32 id = connect();
    // The first client of a fresh server gets id 0.
    ASSERT_EQ(id, 0);
    // The client's clock follows the server's from the accept on.
    EXPECT_LE(i64(server->getTime()) - i64(client->getTime()), 1000);

    exchangeAndDisconnect(id);
    EXPECT_EQ(clientNext(), u32(NetDisconnected));
}

TEST_F(NetTransportTest, wrongPasswordIsRefused)
{
    // Differs from "pw" in case only, so the comparison must be case sensitive. The result must
    // name the password, not a general connection failure.
    EXPECT_EQ(client->connect("127.0.0.1", server->getBoundPort(), true, "PW", 15000), u32(NetWrongPassword));
    EXPECT_FALSE(client->isConnected());
}

TEST_F(NetTransportTest, stoppingUnderTrafficEndsCleanly)
{
    const i32 id = connect();
    for (int i = 0; i < 200; ++i)
    {
        const std::string number = std::to_string(i);
        send(false, id, number);
        send(true, id, number);
        u8 buffer[MaxPayloadSize];
        u32 size;
        i32 from;
        // Drains what has arrived without waiting, so packets may still be under way when the loop
        // ends and the ends are stopped.
        while (server->receive(from, buffer, sizeof buffer, size) != NetNothingToReceive)
        {
        }
        while (client->receive(buffer, sizeof buffer, size) != NetNothingToReceive)
        {
        }
        bool delivered;
        // The || takes the server's delivery reports first and asks the client only once those run
        // out.
        while (server->popDelivery(id, delivered) || client->popDelivery(delivered))
        {
        }
    }
    server->stop();
    EXPECT_FALSE(server->isStarted());
    client->shutdown();
    EXPECT_FALSE(client->isConnected());
}

namespace
{
// Both ends in secure mode, with the test key.
class SecureTransportTest : public NetTransportTest
{
protected:
    void setUpSecureMode() override
    {
        // The key must be parsed before it is handed to both ends, which share the same one.
        ASSERT_TRUE(parseRsaPrivateKey(key, cryptotest::TestKeyText));
        server->setSecureMode(true);
        server->setSecureKey(key);
        client->setSecureMode(true);
        client->setSecureKey(key);
    }
    RsaPrivateKey key;
};

TEST_F(SecureTransportTest, securePeersConnectAndExchangeData)
{
    exchangeAndDisconnect(connect());
}

TEST_F(SecureTransportTest, aPlainClientIsNotTakenByASecureServer)
{
    RefPtr<NetClient> plain(new NetClient);
    plain->setTitleVersion(11);
    ASSERT_EQ(plain->init(false), 0u);
    // The password is right, so only the differing mode can keep this client out. The limit is a
    // tenth of the usual 15000 because the attempt is expected to fail.
    EXPECT_EQ(plain->connect("127.0.0.1", server->getBoundPort(), true, "pw", 1500), u32(NetConnectFailed));
    EXPECT_FALSE(plain->isConnected());
    plain->shutdown();
    // The secure client still gets in.
    EXPECT_EQ(connect(), 0);
}

TEST_F(SecureTransportTest, aSecureClientFindsNoLinkWithAPlainServer)
{
    RefPtr<NetServer> plain(new NetServer);
    plain->setTitleVersion(11);
    // A second server beside the fixture's own, on another system-chosen port.
    ASSERT_EQ(plain->start("127.0.0.1", 0, true), 0u);
    EXPECT_EQ(client->connect("127.0.0.1", plain->getBoundPort(), true, "", 1500), u32(NetConnectFailed));
    EXPECT_FALSE(client->isConnected());
    plain->stop();
}
} // namespace
