#include "RawPeer.h"

#include "net/BitStream.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "support/LogCapture.h"

#include <algorithm>

using namespace nettest;

namespace
{
constexpr u32 ClientTitle = 3;

// A client without a receive thread against a fake server of the test's own.
class NetClientTest : public SocketLayerTest
{
protected:
    void SetUp() override
    {
        SocketLayerTest::SetUp();
        client = new NetClient;
        client->setTitleVersion(ClientTitle);
        ASSERT_EQ(client->init(false), 0u);
        server = std::make_unique<RawPeer>();
    }
    void TearDown() override
    {
        server.reset();
        client->shutdown();
        client->release();
        SocketLayerTest::TearDown();
    }

    u32 connectStep(const std::string& password = "", u32 timeout = 15000)
    {
        return client->connect("127.0.0.1", server->port(), false, password, timeout);
    }

    // The fake server's next datagram, the client connecting meanwhile.
    Datagram serverTakes()
    {
        const std::vector<Datagram> got = server->take(1, [] {});
        EXPECT_FALSE(got.empty());
        return got.empty() ? Datagram() : got.front();
    }

    std::function<void()> pumping()
    {
        return [this]
        {
            for (int i = 0; i < 8 && client->pump() != NetNothingToReceive; ++i)
            {
            }
        };
    }

    // Connects with an accept carrying serverClock; answers the confirm.
    Datagram connectWith(u32 serverClock, u8 id = 5)
    {
        EXPECT_EQ(connectStep(), u32(NetConnectInProgress));
        const Datagram request = serverTakes();
        EXPECT_EQ(typeOf(request), u32(PacketType::ConnectRequest));
        Datagram accept = controlPacket(PacketType::ConnectAccept, PacketLength::ConnectAccept);
        accept[7] = id;
        writeLE32(accept.data() + 8, serverClock);
        server->send(accept);
        u32 result = NetConnectInProgress;
        for (int i = 0; i < 500 && result == NetConnectInProgress; ++i)
        {
            result = connectStep();
            if (result == NetConnectInProgress) platform::win32::Sleep(1);
        }
        EXPECT_EQ(result, 0u);
        return serverTakes();
    }

    // Updates the client until it hands out an entry.
    u32 next(std::string* payload = nullptr)
    {
        u8 buffer[MaxPayloadSize];
        u32 size = 0;
        for (int round = 0; round < 500; ++round)
        {
            const u32 result = client->receive(buffer, sizeof buffer, size);
            if (result != NetNothingToReceive)
            {
                if (payload) payload->assign(reinterpret_cast<char*>(buffer), size);
                return result;
            }
            client->pump();
            platform::win32::Sleep(1);
        }
        return NetNothingToReceive;
    }

    // Sends a numbered data packet after what the fake server sent before and pumps until it
    // comes out: everything before it has been handled.
    void flushThrough()
    {
        const std::string marker = "m" + std::to_string(++markers);
        server->send(dataDatagram(5, markers, marker));
        std::string payload;
        for (int i = 0; i < 20 && payload != marker; ++i)
            next(&payload);
        EXPECT_EQ(payload, marker);
    }

    ManualClock clock;
    u32 markers = 0;
    NetClient* client = nullptr;
    std::unique_ptr<RawPeer> server;
};
} // namespace

TEST_F(NetClientTest, connectSendsTheRequestAndConfirmsTheAccept)
{
    client->setTitleVersion(0xABCD);
    EXPECT_EQ(connectStep("pw"), u32(NetConnectInProgress));
    const Datagram request = serverTakes();
    ASSERT_EQ(request.size(), u32(PacketLength::ConnectRequest));
    EXPECT_EQ(request[0], 1);
    EXPECT_EQ(readLE32(request.data() + 7), ProtocolVersion);
    EXPECT_EQ(readLE32(request.data() + 11), 0xABCDu);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data() + 15)), "pw");
    EXPECT_FALSE(client->isConnected());

    Datagram accept = controlPacket(PacketType::ConnectAccept, PacketLength::ConnectAccept);
    accept[7] = 9;
    server->send(accept);
    u32 result = NetConnectInProgress;
    for (int i = 0; i < 500 && result == NetConnectInProgress; ++i)
        result = connectStep("pw");
    ASSERT_EQ(result, 0u);
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->getConnectionId(), 9);
    const Datagram confirm = serverTakes();
    EXPECT_EQ(confirm.size(), u32(PacketLength::ConnectConfirm));
    EXPECT_EQ(typeOf(confirm), u32(PacketType::ConnectConfirm));
    EXPECT_EQ(confirm[0], 9);
}

// A server that wants the client's address proved answers the first request with a
// challenge: the client sends the request again at once with the challenge's cookie.
TEST_F(NetClientTest, aChallengeBringsTheRequestBackWithItsCookie)
{
    EXPECT_EQ(connectStep("pw"), u32(NetConnectInProgress));
    const Datagram first = serverTakes();
    ASSERT_EQ(first.size(), u32(PacketLength::ConnectRequest));
    Datagram challenge = controlPacket(PacketType::ConnectChallenge, PacketLength::ConnectChallenge);
    writeLE32(challenge.data() + PacketHeaderSize, 0x5EED1234);
    server->send(challenge);
    EXPECT_EQ(connectStep("pw"), u32(NetConnectInProgress));
    const Datagram second = serverTakes();
    ASSERT_EQ(second.size(), u32(PacketLength::ConnectRequestWithCookie));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), second.begin()))
        << "the same request before the cookie";
    EXPECT_EQ(readLE32(second.data() + PacketLength::ConnectRequest), 0x5EED1234u);
    // A challenge of another length is no challenge.
    server->send(controlPacket(PacketType::ConnectChallenge, PacketLength::ConnectChallenge + 1));
    EXPECT_EQ(connectStep("pw"), u32(NetConnectInProgress));
    EXPECT_TRUE(server->drain().empty());
}

// Our own client and server speak the challenge to each other.
TEST(NetClientAndServer, connectThroughTheChallenge)
{
    ASSERT_TRUE(socketLayer->startup());
    {
        RefPtr<NetServer> server(new NetServer);
        server->setTitleVersion(ClientTitle);
        ASSERT_EQ(server->start("127.0.0.1", 0, true), 0u);
        RefPtr<NetClient> client(new NetClient);
        client->setTitleVersion(ClientTitle);
        ASSERT_EQ(client->init(true), 0u);
        EXPECT_EQ(client->connect("127.0.0.1", server->getBoundPort(), true, "", 5000), 0u);
        EXPECT_TRUE(client->isConnected());
        client->shutdown();
        server->stop();
    }
    socketLayer->shutdown();
}

TEST_F(NetClientTest, followsTheServerClockFromTheAccept)
{
    clock.set(1000);
    connectWith(6000);
    EXPECT_EQ(client->getTime(), 6000u);
    clock.set(1500);
    EXPECT_EQ(client->getTime(), 6500u);
}

TEST_F(NetClientTest, passwordLimitAndRejects)
{
    EXPECT_EQ(connectStep(std::string(32, 'x')), u32(NetWrongPassword));
    EXPECT_FALSE(client->isConnected());

    struct Case
    {
        u32 length;
        u32 reason;
        u32 expected;
    };
    const Case cases[] = {
        {15, NetWrongPassword, NetWrongPassword}, {15, NetBanned, NetBanned}, {14, 17, NetVersionTooNew}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(connectStep(std::string(31, 'x')), u32(NetConnectInProgress));
        EXPECT_EQ(typeOf(serverTakes()), u32(PacketType::ConnectRequest));
        Datagram reject = controlPacket(PacketType::ConnectReject, c.length);
        writeLE32(reject.data() + 7, c.reason);
        server->send(reject);
        u32 result = NetConnectInProgress;
        for (int i = 0; i < 500 && result == NetConnectInProgress; ++i)
            result = connectStep(std::string(31, 'x'));
        EXPECT_EQ(result, c.expected);
        EXPECT_FALSE(client->isConnected());
        if (result == NetVersionTooNew) break; // still connecting: the last case
    }
}

TEST_F(NetClientTest, threeUnansweredRequestsAThirdOfTheTimeOutApart)
{
    std::vector<u32> requestTimes;
    u32 result = NetConnectInProgress;
    for (u32 t = 0; t <= 30000 && result == NetConnectInProgress; t += 1000)
    {
        clock.set(t);
        const size_t before = requestTimes.size();
        result = connectStep("", 15000);
        // A request goes out at the step after its third of the time-out has passed.
        if (t == 0 || t == 7000 || t == 14000)
            for (const Datagram& d : server->take(1, [] {}))
                if (typeOf(d) == PacketType::ConnectRequest) requestTimes.push_back(t);
        for (const Datagram& d : server->drain())
            if (typeOf(d) == PacketType::ConnectRequest) requestTimes.push_back(t);
        EXPECT_LE(requestTimes.size(), before + 1);
    }
    EXPECT_EQ(result, u32(NetConnectFailed));
    EXPECT_EQ(requestTimes, (std::vector<u32>{0, 7000, 14000}));
    EXPECT_FALSE(client->isConnected());
}

TEST_F(NetClientTest, keepAlivesEvery200msUntil32SamplesThenEvery3s)
{
    connectWith(0);
    u32 t = 0;
    u32 sent = 0;
    // Each keep-alive is answered 10 ms later: 32 samples of 10 ms, no clock correction.
    while (sent < 32 && t < 20000)
    {
        t += 201;
        clock.set(t);
        client->pump();
        for (const Datagram& d : server->take(1, [] {}))
        {
            if (typeOf(d) != PacketType::KeepAlive) continue;
            EXPECT_EQ(d.size(), u32(PacketLength::KeepAlive));
            EXPECT_EQ(readLE32(d.data() + 7), t);
            ++sent;
            t += 10;
            clock.set(t);
            Datagram reply = controlPacket(PacketType::KeepAliveReply, PacketLength::KeepAliveReply, 5);
            std::memcpy(reply.data() + 7, d.data() + 7, 4);
            writeLE32(reply.data() + 11, client->getTime() - 5);
            server->send(reply);
            flushThrough();
        }
    }
    EXPECT_EQ(sent, 32u);
    u32 rtt = 0;
    EXPECT_TRUE(client->getLastRtt(rtt));
    EXPECT_EQ(rtt, 10u);
    // Sampled: 201 ms later nothing goes out, 3001 ms later a keep-alive does.
    clock.set(t + 201);
    client->pump();
    flushThrough();
    EXPECT_TRUE(server->drain().empty());
    clock.set(t + 3001);
    client->pump();
    const std::vector<Datagram> got = server->take(1, [] {});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(typeOf(got[0]), u32(PacketType::KeepAlive));
}

TEST_F(NetClientTest, onlyCorrectionsLargerThan5msInEitherDirectionMoveTheClock)
{
    connectWith(0);
    const u32 now = 100;
    clock.set(now);
    auto reply = [this, now](i32 correction)
    {
        // rtt 10, the limit after 32 samples of 10: correction = 5 + server - local.
        Datagram r = controlPacket(PacketType::KeepAliveReply, PacketLength::KeepAliveReply, 5);
        writeLE32(r.data() + 7, now - 10);
        writeLE32(r.data() + 11, u32(i32(client->getTime()) - 5 + correction));
        server->send(r);
        flushThrough();
    };
    for (int i = 0; i < 32; ++i)
        reply(0);
    struct Case
    {
        i32 correction;
        i32 moved;
    };
    const Case cases[] = {{3, 0}, {6, 6}, {-1, 0}, {-6, -6}, {5, 0}, {-5, 0}, {400, 400}};
    for (const Case& c : cases)
    {
        const u32 before = client->getTime();
        reply(c.correction);
        EXPECT_EQ(i32(client->getTime() - before), c.moved) << c.correction;
    }
}

TEST_F(NetClientTest, datagramsFromOthersAndOddLengthsAreDropped)
{
    connectWith(0);
    RawPeer stranger(server->port());
    // A stranger aims at the client's port: find it from the confirm's source.
    stranger.remote = *server->socket->getRemoteAddress();
    Datagram bye = controlPacket(PacketType::Disconnect, PacketLength::Disconnect, 5);
    writeLE32(bye.data() + 7, 42);
    stranger.send(bye);
    server->send(controlPacket(PacketType::KeepAlive, 13, 5));
    server->send(controlPacket(PacketType::KeepAliveReply, 15, 5));
    server->send(controlPacket(PacketType::Disconnect, 10, 5));
    server->send(Datagram{5, 0});
    server->send(dataDatagram(5, 1, "ok"));
    std::string payload;
    EXPECT_EQ(next(&payload), 0u);
    EXPECT_EQ(payload, "ok");
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(next(), u32(NetNothingToReceive));
}

TEST_F(NetClientTest, seesTheServersDisconnectAndItsSilence)
{
    connectWith(0); // with a time-out of 15 s
    Datagram bye = controlPacket(PacketType::Disconnect, PacketLength::Disconnect);
    writeLE32(bye.data() + 7, 42);
    server->send(bye);
    EXPECT_EQ(next(), 42u);
    EXPECT_EQ(next(), u32(NetDisconnected));
    clock.set(15001);
    client->pump();
    EXPECT_EQ(next(), u32(NetTimeOut));
}

TEST_F(NetClientTest, answersKeepAlivesAndDisconnectsOnABadAck)
{
    connectWith(0);
    clock.set(50);
    Datagram keepAlive = controlPacket(PacketType::KeepAlive, PacketLength::KeepAlive);
    writeLE32(keepAlive.data() + 7, 777);
    server->send(keepAlive);
    Datagram reply;
    for (int i = 0; i < 20 && typeOf(reply) != PacketType::KeepAliveReply; ++i)
        for (const Datagram& d : server->take(1, pumping()))
            if (typeOf(d) == PacketType::KeepAliveReply) reply = d;
    ASSERT_EQ(reply.size(), u32(PacketLength::KeepAliveReply));
    EXPECT_EQ(readLE32(reply.data() + 7), 777u);
    EXPECT_EQ(readLE32(reply.data() + 11), client->getTime());

    // Acknowledging packets never sent: the client says goodbye.
    Datagram liar = controlPacket(PacketType::KeepAlive, PacketLength::KeepAlive);
    PacketHeader h;
    h.type = PacketType::KeepAlive;
    h.ack = 5;
    h.ackBits = 31;
    h.write(liar.data());
    server->send(liar);
    u32 disconnects = 0;
    for (int i = 0; i < 20 && disconnects < 3; ++i)
        for (const Datagram& d : server->take(1, pumping()))
            if (typeOf(d) == PacketType::Disconnect && readLE32(d.data() + 7) == NetDisconnected)
                ++disconnects;
    EXPECT_EQ(disconnects, 3u);
}

TEST_F(NetClientTest, bitStreamsGoOutAndComeIn)
{
    connectWith(0);
    BitStream out(64);
    out.writeUInt(0x2A5, 10);
    ASSERT_EQ(client->sendBitStream(&out, 0), 0u);
    ASSERT_EQ(client->flush(), 0u);
    Datagram data;
    for (int i = 0; i < 20 && typeOf(data) != PacketType::Data; ++i)
        for (const Datagram& d : server->take(1, [] {}))
            if (typeOf(d) == PacketType::Data) data = d;
    ASSERT_EQ(data.size(), 9u + 2u);
    EXPECT_EQ(readLE16(data.data() + 9), 0x2A5u);

    server->send(dataDatagram(5, 1, std::string("\x2A\x01", 2), 1, 1));
    BitStream in(64);
    u32 result = NetNothingToReceive;
    for (int i = 0; i < 500 && result == NetNothingToReceive; ++i)
    {
        client->pump();
        result = client->receiveBitStream(in);
        if (result == NetNothingToReceive) platform::win32::Sleep(1);
    }
    ASSERT_EQ(result, 0u);
    EXPECT_EQ(in.getMode(), u32(BitStream::ReadMode));
    EXPECT_EQ(in.readUInt(10), 0x12Au);
    bool delivered = false;
    ASSERT_TRUE(client->popDelivery(delivered));
    EXPECT_TRUE(delivered);
}

TEST(NetClient, secureModeAndUseBeforeInit)
{
    RefPtr<NetClient> client(new NetClient);
    EXPECT_EQ(client->connect("127.0.0.1", 1, false, "", 1000), u32(NetNotPossible));
    EXPECT_EQ(client->flush(), u32(NetNotPossible));
    EXPECT_EQ(client->pump(), u32(NetNothingToReceive));
    ASSERT_EQ(client->init(false), 0u);
    // In secure mode a connect starts with the handshake; nobody answers here yet.
    client->setSecureMode(true);
    EXPECT_EQ(client->connect("127.0.0.1", 1, false, "", 1000), u32(NetConnectInProgress));
    EXPECT_FALSE(client->isConnected());
    client->shutdown();
}
