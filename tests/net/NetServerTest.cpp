#include "RawPeer.h"

#include "net/NetServer.h"
#include "support/LogCapture.h"

#include <algorithm>

using namespace nettest;

namespace
{
constexpr u32 ServerTitle = 7;

u32 reasonOf(const Datagram& d)
{
    return d.size() >= 11 ? readLE32(d.data() + 7) : 0;
}

class NetServerTest : public SocketLayerTest
{
protected:
    void SetUp() override
    {
        SocketLayerTest::SetUp();
        server = new NetServer;
        server->setTitleVersion(ServerTitle);
        ASSERT_EQ(server->start("127.0.0.1", 0, false), 0u);
        port = server->getBoundPort();
    }
    void TearDown() override
    {
        server->stop();
        server->release();
        SocketLayerTest::TearDown();
    }

    std::function<void()> drive()
    {
        return [this]
        {
            i32 id = -1;
            server->update(id);
        };
    }

    // Sends d and answers the first datagram that comes back.
    Datagram ask(RawPeer& peer, const Datagram& d)
    {
        peer.send(d);
        const std::vector<Datagram> got = peer.take(1, drive());
        EXPECT_FALSE(got.empty());
        return got.empty() ? Datagram() : got.front();
    }

    // Sends the request, answers the challenge with its cookie and answers the server's
    // reply to that.
    Datagram request(RawPeer& peer, const Datagram& plain)
    {
        const Datagram challenge = ask(peer, plain);
        EXPECT_EQ(typeOf(challenge), u32(PacketType::ConnectChallenge));
        return ask(peer, withCookie(plain, cookieOf(challenge)));
    }

    // Connects and confirms a peer; answers its id.
    i32 join(RawPeer& peer, const std::string& password = "")
    {
        const Datagram accept = request(peer, connectRequest(password, ServerTitle));
        EXPECT_EQ(typeOf(accept), u32(PacketType::ConnectAccept));
        if (accept.size() != PacketLength::ConnectAccept) return -1;
        peer.send(controlPacket(PacketType::ConnectConfirm, PacketLength::ConnectConfirm, accept[7]));
        expectEvent(accept[7], NetConnected);
        return accept[7];
    }

    // Updates until the server hands out an entry; answers its code.
    u32 next(i32& id, std::string* payload = nullptr)
    {
        u8 buffer[MaxPayloadSize];
        u32 size = 0;
        for (int round = 0; round < 500; ++round)
        {
            const u32 result = server->receive(id, buffer, sizeof buffer, size);
            if (result != NetNothingToReceive)
            {
                if (payload) payload->assign(reinterpret_cast<char*>(buffer), size);
                return result;
            }
            i32 ignored;
            server->update(ignored);
            platform::win32::Sleep(1);
        }
        return NetNothingToReceive;
    }

    void expectEvent(i32 id, u32 code)
    {
        i32 got = -1;
        EXPECT_EQ(next(got), code);
        EXPECT_EQ(got, id);
    }

    // Collects datagrams until one of the type has come; answers it.
    Datagram takeType(RawPeer& peer, u32 type)
    {
        for (int round = 0; round < 20; ++round)
            for (const Datagram& d : peer.take(1, drive()))
                if (typeOf(d) == type) return d;
        ADD_FAILURE() << "no datagram of type " << type;
        return {};
    }

    // A request the server answers at once (a challenge, or the accept again for a peer it
    // knows): marks that what was sent before has been handled.
    void sync(RawPeer& peer)
    {
        const u32 type = typeOf(ask(peer, connectRequest("", ServerTitle + 1)));
        EXPECT_TRUE(type == PacketType::ConnectChallenge || type == PacketType::ConnectAccept) << type;
    }

    // The first datagram of one of the types that comes (others are skipped); empty when none.
    Datagram takeOneOf(RawPeer& peer, std::initializer_list<u32> types)
    {
        for (int round = 0; round < 20; ++round)
            for (const Datagram& d : peer.take(1, drive()))
                if (std::find(types.begin(), types.end(), typeOf(d)) != types.end()) return d;
        return {};
    }

    // A connect as a client makes it, but for the confirm: the request, and when a challenge
    // comes back, the request again with its cookie. Answers the accept or the reject.
    Datagram holdPlace(RawPeer& peer)
    {
        peer.send(connectRequest("", ServerTitle));
        const Datagram reply = takeOneOf(
            peer, {PacketType::ConnectChallenge, PacketType::ConnectAccept, PacketType::ConnectReject});
        if (typeOf(reply) != PacketType::ConnectChallenge) return reply;
        peer.send(withCookie(connectRequest("", ServerTitle), cookieOf(reply)));
        return takeOneOf(peer, {PacketType::ConnectAccept, PacketType::ConnectReject});
    }

    // A client's whole connect: the connection id, or minus the reject's reason (-1: no
    // connect event after the confirm).
    i32 tryJoin(RawPeer& peer)
    {
        const Datagram reply = holdPlace(peer);
        if (typeOf(reply) != PacketType::ConnectAccept) return -i32(reasonOf(reply));
        peer.send(controlPacket(PacketType::ConnectConfirm, PacketLength::ConnectConfirm, reply[7]));
        i32 id = -1;
        return next(id) == NetConnected && id == reply[7] ? id : -1;
    }

    // The server told the peer to go with the reason (what has come by now is looked at).
    static bool toldToGo(RawPeer& peer, u32 reason)
    {
        const std::vector<Datagram> got = peer.drain();
        return std::any_of(got.begin(), got.end(),
                           [reason](const Datagram& d)
                           { return typeOf(d) == PacketType::Disconnect && reasonOf(d) == reason; });
    }

    ManualClock clock;
    NetServer* server = nullptr;
    u16 port = 0;
};
} // namespace

TEST_F(NetServerTest, connectRequestsFailingACheckGetTheirReason)
{
    ASSERT_TRUE(server->ban("127.0.0.2"));
    ASSERT_TRUE(server->setPassword("secret"));
    struct Case
    {
        const char* name;
        Datagram request;
        u32 reason;
    };
    const Case cases[] = {
        {"wrong password", connectRequest("secreT", ServerTitle), NetWrongPassword},
        {"no password", connectRequest("", ServerTitle), NetWrongPassword},
        {"longer password", connectRequest("secret2", ServerTitle), NetWrongPassword},
        {"title one below", connectRequest("secret", ServerTitle - 1), NetVersionTooOld},
        {"title one above", connectRequest("secret", ServerTitle + 1), NetVersionTooNew},
        {"older protocol", connectRequest("secret", ServerTitle, ProtocolVersion - 1), NetVersionTooOld},
        {"newer protocol", connectRequest("secret", ServerTitle, ProtocolVersion + 1), NetVersionTooNew},
    };
    RawPeer peer(port);
    for (const Case& c : cases)
    {
        const Datagram reject = request(peer, c.request);
        ASSERT_EQ(reject.size(), u32(PacketLength::ConnectReject)) << c.name;
        EXPECT_EQ(typeOf(reject), u32(PacketType::ConnectReject)) << c.name;
        EXPECT_EQ(reject[0], 0) << c.name;
        EXPECT_EQ(reasonOf(reject), c.reason) << c.name;
    }
    EXPECT_EQ(server->getConnectionCount(), 0u);

    // Banned: the host, whatever the port.
    server->clearBans();
    ASSERT_TRUE(server->ban("127.0.0.1:9"));
    std::vector<std::string> bans;
    server->getBans(bans);
    EXPECT_EQ(bans, (std::vector<std::string>{"127.0.0.1:9"}));
    EXPECT_EQ(reasonOf(request(peer, connectRequest("secret", ServerTitle))), u32(NetBanned));
    EXPECT_TRUE(server->unban("127.0.0.1"));
    EXPECT_FALSE(server->unban("127.0.0.1"));
    EXPECT_EQ(typeOf(request(peer, connectRequest("secret", ServerTitle))), u32(PacketType::ConnectAccept));
}

TEST_F(NetServerTest, passwordOf31CharactersIsTheLongest)
{
    EXPECT_FALSE(server->setPassword(std::string(32, 'p')));
    EXPECT_EQ(server->getPassword(), "");
    const std::string longest(31, 'p');
    ASSERT_TRUE(server->setPassword(longest));
    RawPeer peer(port);
    EXPECT_EQ(join(peer, longest), 0);
    server->setMaxConnections(300);
    EXPECT_EQ(server->getMaxConnections(), 64u);
}

// The settings script hands a password written in quotes with blanks on with '_' in their
// place: a player who types the blanks (or the underscores) joins, other passwords are refused.
TEST_F(NetServerTest, aPasswordWrittenWithBlanksIsTheOneAPlayerTypes)
{
    ASSERT_TRUE(server->setPassword("kv_secret_9"));
    const struct
    {
        const char* typed;
        bool joins;
    } cases[] = {
        {"kv secret 9", true}, {"kv_secret_9", true},   {"kv secret 8", false},
        {"kvsecret9", false},  {"kv secret 9 ", false}, {"", false},
    };
    i32 joined = 0;
    for (const auto& c : cases)
    {
        RawPeer peer(port);
        if (c.joins)
        {
            EXPECT_EQ(join(peer, c.typed), joined++) << c.typed;
            continue;
        }
        const Datagram reject = request(peer, connectRequest(c.typed, ServerTitle));
        EXPECT_EQ(typeOf(reject), u32(PacketType::ConnectReject)) << c.typed;
        EXPECT_EQ(reasonOf(reject), u32(NetWrongPassword)) << c.typed;
    }
    EXPECT_EQ(server->getConnectionCount(), 2u);
}

TEST_F(NetServerTest, idsAreHandedOutAndReusedLatestFreedFirst)
{
    RawPeer a(port), b(port);
    ASSERT_EQ(join(a), 0);
    ASSERT_EQ(join(b), 1);
    EXPECT_EQ(server->disconnect(0, 42), 0u);
    EXPECT_EQ(server->disconnect(1, 42), 0u);
    EXPECT_EQ(server->disconnect(1, 42), u32(NetNotPossible)); // already leaving
    // Each gets its three disconnect packets.
    const std::vector<Datagram> byes = a.take(3, drive());
    ASSERT_EQ(byes.size(), 3u);
    for (const Datagram& d : byes)
    {
        EXPECT_EQ(typeOf(d), u32(PacketType::Disconnect));
        EXPECT_EQ(reasonOf(d), 42u);
    }
    i32 id;
    server->update(id); // the removal pass
    EXPECT_EQ(server->getConnectionCount(), 0u);
    RawPeer c(port), d(port);
    EXPECT_EQ(join(c), 1);
    EXPECT_EQ(join(d), 0);
}

// A closed connection's channel is kept and serves the next connection as a new one would: its
// sequences, acknowledgements and counts start over.
TEST_F(NetServerTest, aClosedConnectionsChannelServesTheNextOneAsNew)
{
    RawPeer a(port);
    const i32 first = join(a);
    for (u32 sequence = 1; sequence <= 3; ++sequence)
        a.send(dataDatagram(u8(first), sequence, "old"));
    i32 from = -1;
    std::string payload;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(next(from, &payload), 0u);
    EXPECT_EQ(server->disconnect(first, 42), 0u);
    i32 id;
    server->update(id);
    EXPECT_EQ(server->getConnectionCount(), 0u);
    EXPECT_EQ(server->getSpareChannelCount(), 1u);

    RawPeer b(port);
    const i32 second = join(b);
    EXPECT_EQ(server->getSpareChannelCount(), 0u);
    b.send(dataDatagram(u8(second), 1, "new"));
    EXPECT_EQ(next(from, &payload), 0u);
    EXPECT_EQ(from, second);
    EXPECT_EQ(payload, "new");
    const std::string answer = "welcome";
    ASSERT_EQ(server->send(second, reinterpret_cast<const u8*>(answer.data()), u32(answer.size()), 0), 0u);
    ASSERT_EQ(server->flush(second), 0u);
    const Datagram data = takeType(b, PacketType::Data);
    PacketHeader h;
    ASSERT_TRUE(PacketHeader::read(data.data(), u32(data.size()), h));
    EXPECT_EQ(h.sequence, 1u);
    EXPECT_EQ(h.ack, 1u);
}

TEST_F(NetServerTest, theConnectionAfterTheLastGetsServerFull)
{
    server->setMaxConnections(64);
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 64; ++i)
    {
        peers.push_back(std::make_unique<RawPeer>(port));
        ASSERT_EQ(join(*peers.back()), i);
    }
    RawPeer last(port);
    EXPECT_EQ(reasonOf(request(last, connectRequest("", ServerTitle))), u32(NetServerFull));
    EXPECT_EQ(server->getConnectionCount(), 64u);
}

TEST_F(NetServerTest, oneHostHoldsOnlyAFewUnconfirmedConnections)
{
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (u32 i = 0; i < NetServer::MaxPendingPerHost; ++i)
    {
        peers.push_back(std::make_unique<RawPeer>(port));
        EXPECT_EQ(typeOf(request(*peers.back(), connectRequest("", ServerTitle))),
                  u32(PacketType::ConnectAccept));
    }
    RawPeer more(port);
    EXPECT_EQ(reasonOf(request(more, connectRequest("", ServerTitle))), u32(NetServerFull));
}

TEST_F(NetServerTest, probesGetTheInfoTextAtALimitedRate)
{
    server->setInfoText("KV2031 test server");
    RawPeer peer(port);
    for (u32 i = 0; i < NetServer::ProbeRepliesPerSecond; ++i)
    {
        const Datagram reply = ask(peer, controlPacket(PacketType::ServerProbe, PacketLength::FullProbe));
        ASSERT_EQ(reply.size(), u32(PacketLength::ProbeReply));
        EXPECT_EQ(typeOf(reply), u32(PacketType::ProbeReply));
        EXPECT_EQ(reply[0], 1);
        EXPECT_STREQ(reinterpret_cast<const char*>(reply.data() + 7), "KV2031 test server");
    }
    // One more within the same second is not answered; the request after it is.
    peer.send(controlPacket(PacketType::ServerProbe, PacketLength::FullProbe));
    EXPECT_EQ(typeOf(ask(peer, connectRequest("", ServerTitle))), u32(PacketType::ConnectChallenge));
    clock.set(1000);
    EXPECT_EQ(ask(peer, controlPacket(PacketType::ServerProbe, 200)).size(), u32(PacketLength::ProbeReply));
    // A probe shorter than a header is no probe.
    peer.send(Datagram{0, 0x00, 0x90});
    sync(peer);
}

// A stranger's address may be forged: nothing the server sends to it is much larger than
// what it sent. A short probe gets the reply's header only, a connect request without a
// cookie a challenge smaller than itself.
TEST_F(NetServerTest, unverifiedSendersGetNoMoreThanTwiceWhatTheySent)
{
    server->setInfoText(std::string(200, 'i'));
    RawPeer peer(port);
    const u32 probeLengths[] = {7, 20, PacketLength::FullProbe - 1, PacketLength::FullProbe, 500};
    u32 t = 0;
    for (u32 length : probeLengths)
    {
        clock.set(t += 1000);
        const Datagram reply = ask(peer, controlPacket(PacketType::ServerProbe, length));
        EXPECT_EQ(typeOf(reply), u32(PacketType::ProbeReply)) << length;
        EXPECT_LE(reply.size(), 2 * length) << length;
        EXPECT_EQ(reply.size(),
                  length >= PacketLength::FullProbe ? u32(PacketLength::ProbeReply) : u32(PacketHeaderSize))
            << length;
    }
    const Datagram challenge = ask(peer, connectRequest("", ServerTitle));
    EXPECT_EQ(challenge.size(), u32(PacketLength::ConnectChallenge));
    EXPECT_LE(challenge.size(), u32(PacketLength::ConnectRequest));
}

TEST_F(NetServerTest, connectedClientTimesOutOnceItsKeepAlivesStop)
{
    server->setTimeout(10000);
    RawPeer peer(port);
    const i32 id = join(peer);
    ASSERT_EQ(id, 0);
    // Keep-alives every 2 s keep it; each gets a reply that echoes its clock.
    for (u32 t = 2000; t <= 20000; t += 2000)
    {
        clock.set(t);
        Datagram keepAlive = controlPacket(PacketType::KeepAlive, PacketLength::KeepAlive, u8(id));
        writeLE32(keepAlive.data() + 7, 1000 + t);
        peer.send(keepAlive);
        const Datagram reply = takeType(peer, PacketType::KeepAliveReply);
        ASSERT_EQ(reply.size(), u32(PacketLength::KeepAliveReply));
        EXPECT_EQ(readLE32(reply.data() + 7), 1000 + t);
        EXPECT_EQ(readLE32(reply.data() + 11), t);
    }
    i32 ignored;
    u8 buffer[16];
    u32 size;
    EXPECT_EQ(server->receive(ignored, buffer, sizeof buffer, size), u32(NetNothingToReceive));
    clock.set(30001);
    i32 reported = -1;
    server->update(reported);
    EXPECT_EQ(reported, id);
    expectEvent(id, NetTimeOut);
}

TEST_F(NetServerTest, serverSendsKeepAlivesAndMeasuresTheRoundTrip)
{
    RawPeer peer(port);
    const i32 id = join(peer);
    clock.set(3001);
    const Datagram keepAlive = takeType(peer, PacketType::KeepAlive);
    ASSERT_EQ(keepAlive.size(), u32(PacketLength::KeepAlive));
    EXPECT_EQ(readLE32(keepAlive.data() + 7), 3001u);
    clock.set(3051);
    Datagram reply = controlPacket(PacketType::KeepAliveReply, PacketLength::KeepAliveReply, u8(id));
    std::memcpy(reply.data() + 7, keepAlive.data() + 7, 4);
    peer.send(reply);
    sync(peer);
    u32 rtt = 0;
    ASSERT_TRUE(server->getLastRtt(id, rtt));
    EXPECT_EQ(rtt, 50u);
}

// Whatever it sends meanwhile: its place lasts from the accept.
TEST_F(NetServerTest, unconfirmedClientIsDroppedWithThreeDisconnects)
{
    RawPeer peer(port);
    const Datagram accept = request(peer, connectRequest("", ServerTitle));
    ASSERT_EQ(typeOf(accept), u32(PacketType::ConnectAccept));
    for (u32 t = 1000; t < NetServer::PendingTimeoutMs; t += 1000)
    {
        clock.set(t);
        peer.send(controlPacket(PacketType::KeepAlive, PacketLength::KeepAlive, accept[7]));
        EXPECT_EQ(typeOf(takeType(peer, PacketType::ConnectAccept)), u32(PacketType::ConnectAccept));
    }
    clock.set(NetServer::PendingTimeoutMs + 1);
    std::vector<Datagram> got = peer.take(3, drive());
    const auto disconnects = std::count_if(
        got.begin(), got.end(),
        [](const Datagram& d) { return typeOf(d) == PacketType::Disconnect && reasonOf(d) == NetTimeOut; });
    EXPECT_EQ(disconnects, 3);
    i32 id;
    server->update(id);
    EXPECT_EQ(server->getConnectionCount(), 0u);
}

// A connected client's request again (a duplicate datagram, or one forged with its address)
// is answered with the same accept and changes nothing: no second connect event, and the
// connection goes on.
TEST_F(NetServerTest, aRepeatedRequestGetsTheSameAcceptAndChangesNothing)
{
    RawPeer peer(port);
    const i32 id = join(peer);
    for (const Datagram& repeat :
         {connectRequest("", ServerTitle), withCookie(connectRequest("", ServerTitle), 0)})
    {
        const Datagram accept = ask(peer, repeat);
        EXPECT_EQ(typeOf(accept), u32(PacketType::ConnectAccept));
        EXPECT_EQ(accept[7], id);
        peer.send(controlPacket(PacketType::ConnectConfirm, PacketLength::ConnectConfirm, u8(id)));
    }
    peer.send(dataDatagram(u8(id), 1, "still here"));
    i32 from = -1;
    std::string payload;
    EXPECT_EQ(next(from, &payload), 0u) << "data, not a second connect event";
    EXPECT_EQ(from, id);
    EXPECT_EQ(payload, "still here");
    EXPECT_EQ(server->getConnectionCount(), 1u);
    // Long after, it is still connected: the repeats did not make it a pending connection.
    clock.set(NetServer::PendingTimeoutMs + 1000);
    Datagram keepAlive = controlPacket(PacketType::KeepAlive, PacketLength::KeepAlive, u8(id));
    peer.send(keepAlive);
    EXPECT_EQ(typeOf(takeType(peer, PacketType::KeepAliveReply)), u32(PacketType::KeepAliveReply));
    EXPECT_EQ(server->getConnectionCount(), 1u);
}

// Requests that never echo a cookie (a flood from forged addresses) keep nothing on the
// server: no connection, no place; a wrong or stale cookie only brings a new challenge.
TEST_F(NetServerTest, requestsWithoutTheirCookieHoldNoPlace)
{
    server->setMaxConnections(2);
    std::vector<std::unique_ptr<RawPeer>> flood;
    for (int i = 0; i < 40; ++i)
    {
        flood.push_back(std::make_unique<RawPeer>(port));
        const Datagram challenge = ask(*flood.back(), connectRequest("", ServerTitle));
        EXPECT_EQ(typeOf(challenge), u32(PacketType::ConnectChallenge));
        EXPECT_NE(cookieOf(challenge), 0u);
        EXPECT_EQ(
            typeOf(ask(*flood.back(), withCookie(connectRequest("", ServerTitle), cookieOf(challenge) + 1))),
            u32(PacketType::ConnectChallenge))
            << "a wrong cookie";
    }
    EXPECT_EQ(server->getConnectionCount(), 0u);

    // A cookie of another address is no use either.
    RawPeer a(port), b(port);
    const u32 cookieOfA = cookieOf(ask(a, connectRequest("", ServerTitle)));
    EXPECT_EQ(typeOf(ask(b, withCookie(connectRequest("", ServerTitle), cookieOfA))),
              u32(PacketType::ConnectChallenge));
    // A cookie lasts one or two periods.
    clock.set(2 * NetServer::CookiePeriodMs);
    EXPECT_EQ(typeOf(ask(a, withCookie(connectRequest("", ServerTitle), cookieOfA))),
              u32(PacketType::ConnectChallenge));
    EXPECT_EQ(join(a), 0);
    EXPECT_EQ(join(b), 1);
}

// Unconfirmed connections do not take the places of connected clients: with every place but
// one taken and several clients half-way, the next client still gets in; a half-way client
// that confirms once the places are full is turned away.
TEST_F(NetServerTest, unconfirmedConnectionsHoldNoPlace)
{
    server->setMaxConnections(2);
    RawPeer first(port);
    ASSERT_EQ(join(first), 0);
    std::vector<std::unique_ptr<RawPeer>> halfWay;
    for (u32 i = 0; i + 1 < NetServer::MaxPendingPerHost; ++i)
    {
        halfWay.push_back(std::make_unique<RawPeer>(port));
        EXPECT_EQ(typeOf(request(*halfWay.back(), connectRequest("", ServerTitle))),
                  u32(PacketType::ConnectAccept));
    }
    RawPeer late(port);
    EXPECT_EQ(join(late), i32(1 + halfWay.size()));
    RawPeer& tooLate = *halfWay.front();
    tooLate.send(controlPacket(PacketType::ConnectConfirm, PacketLength::ConnectConfirm, 1));
    const Datagram bye = takeType(tooLate, PacketType::Disconnect);
    EXPECT_EQ(reasonOf(bye), u32(NetServerFull));
}

// One host holds only so many connections when the server bounds them; loopback and LAN
// hosts are exempt only when the server says so.
TEST_F(NetServerTest, connectionsPerHostAreBoundedWhenTheServerSaysSo)
{
    server->setMaxConnectionsPerHost(2, false);
    RawPeer a(port), b(port), c(port), d(port);
    EXPECT_EQ(join(a), 0);
    EXPECT_EQ(join(b), 1);
    testsupport::LogCapture log;
    EXPECT_EQ(reasonOf(request(c, connectRequest("", ServerTitle))), u32(NetServerFull));
    EXPECT_TRUE(log.contains("holds 2 connections already"));
    server->setMaxConnectionsPerHost(2, true);
    EXPECT_EQ(join(c), 2) << "loopback exempt";
    server->setMaxConnectionsPerHost(0, false);
    EXPECT_EQ(join(d), 3) << "no bound";
    EXPECT_TRUE(NetAddress::ipv4(192, 168, 1, 5, 1).isLocalNetwork());
    EXPECT_TRUE(NetAddress::ipv4(172, 31, 0, 1, 1).isLocalNetwork());
    EXPECT_FALSE(NetAddress::ipv4(172, 32, 0, 1, 1).isLocalNetwork());
    EXPECT_FALSE(NetAddress::ipv4(8, 8, 8, 8, 1).isLocalNetwork());
}

TEST_F(NetServerTest, dataTravelsBothWaysAndOnlyFromTheConnectionsAddress)
{
    RawPeer peer(port), stranger(port);
    const i32 id = join(peer);
    // The same id from another port is ignored.
    stranger.send(dataDatagram(u8(id), 1, "forged"));
    sync(stranger);
    peer.send(dataDatagram(u8(id), 1, "hello"));
    i32 from = -1;
    std::string payload;
    EXPECT_EQ(next(from, &payload), 0u);
    EXPECT_EQ(from, id);
    EXPECT_EQ(payload, "hello");

    const std::string answer = "welcome";
    ASSERT_EQ(server->send(id, reinterpret_cast<const u8*>(answer.data()), u32(answer.size()), 0), 0u);
    ASSERT_EQ(server->flush(id), 0u);
    const std::vector<Datagram> got = peer.take(1, drive());
    ASSERT_FALSE(got.empty());
    const Datagram& data = got.back();
    EXPECT_EQ(typeOf(data), u32(PacketType::Data));
    EXPECT_EQ(std::string(data.begin() + 9, data.end()), answer);
    PacketHeader h;
    PacketHeader::read(data.data(), u32(data.size()), h);
    EXPECT_EQ(h.ack, 1u); // the client's packet is acknowledged
    EXPECT_EQ(server->send(99, data.data(), 1, 0), u32(NetNoConnection));
    EXPECT_EQ(server->flush(99), u32(NetNotPossible));
}

TEST_F(NetServerTest, clientDisconnectRaisesItsReasonThenDisconnected)
{
    RawPeer peer(port);
    const i32 id = join(peer);
    Datagram bye = controlPacket(PacketType::Disconnect, PacketLength::Disconnect, u8(id));
    writeLE32(bye.data() + 7, 42);
    peer.send(bye);
    expectEvent(id, 42);
    expectEvent(id, NetDisconnected);
}

TEST_F(NetServerTest, malformedDatagramsAreDropped)
{
    RawPeer peer(port);
    const i32 id = join(peer);
    const Datagram cases[] = {
        Datagram{},
        Datagram{u8(id), 0, 0xF0},
        controlPacket(PacketType::ConnectRequest, 46, 1),
        controlPacket(PacketType::ConnectRequest, 48, 1),
        controlPacket(PacketType::KeepAlive, 11, u8(id)),
        controlPacket(PacketType::KeepAliveReply, 12, u8(id)),
        controlPacket(PacketType::Disconnect, 12, u8(id)),
        controlPacket(PacketType::Data, 8, u8(id)),
        controlPacket(PacketType::Data, 9, u8(id)),
        controlPacket(PacketType::ConnectConfirm, 8, u8(id)),
        controlPacket(6, 20, u8(id)),
        controlPacket(PacketType::Data, 30, 77),
    };
    for (const Datagram& d : cases)
        peer.send(d);
    sync(peer);
    i32 from;
    u8 buffer[64];
    u32 size;
    EXPECT_EQ(server->receive(from, buffer, sizeof buffer, size), u32(NetNothingToReceive));
    EXPECT_EQ(server->getConnectionCount(), 1u);
}

TEST_F(NetServerTest, stopTellsConnectedClients)
{
    RawPeer peer(port);
    join(peer);
    server->stop();
    std::vector<Datagram> got = peer.take(3, [] {});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(reasonOf(got[0]), u32(NetDisconnected));
    EXPECT_FALSE(server->isStarted());
    i32 id;
    EXPECT_EQ(server->update(id), u32(NetNothingToReceive));
    EXPECT_EQ(server->flushAll(), u32(NetNotPossible));
}

TEST_F(NetServerTest, addressesOfConnectionsAndOfTheServer)
{
    RawPeer peer(port);
    const i32 id = join(peer);
    std::string text;
    ASSERT_TRUE(server->getAddressText(id, text));
    EXPECT_EQ(text, "127.0.0.1:" + std::to_string(peer.port()));
    EXPECT_EQ(server->getIp(id), 0x0100007Fu);
    EXPECT_EQ(server->getIp(-1), 0x0100007Fu);
    EXPECT_EQ(server->getIp(12), 0u);
    EXPECT_EQ(server->getLocalHost(), "127.0.0.1");
    EXPECT_EQ(server->getMaxPacketSize(), 1472u);
    server->setLossFraction(0.25f);
    EXPECT_FLOAT_EQ(server->getLossFraction(), 0.25f);
    server->setStatisticsEnabled(id, false);
    EXPECT_FALSE(server->isStatisticsEnabled(id));
    EXPECT_EQ(server->queryInterface(INetServer::IID), static_cast<IBase*>(server));
    EXPECT_EQ(server->queryInterface(12345), nullptr);
}

TEST(NetServer, secureModeStartsAndABadAddressDoesNot)
{
    RefPtr<NetServer> server(new NetServer);
    server->setSecureMode(true);
    EXPECT_EQ(server->start("127.0.0.1", 0, false), 0u);
    EXPECT_TRUE(server->isStarted());
    server->stop();
    server->setSecureMode(false);
    EXPECT_EQ(server->start("127.0.0.1:", -1, false), u32(NetSocketFailure));
}

// The attack: strangers from 8 addresses with 5 sockets each ask for a connection
// every second and answer each challenge with its cookie, as a client does, but never
// confirm. A newcomer every two seconds still gets in, the unconfirmed connections stay
// within their bound, and the strangers' addresses end up refused.
TEST_F(NetServerTest, newcomersGetInWhileStrangersHoldEveryUnconfirmedPlace)
{
    std::vector<std::unique_ptr<RawPeer>> strangers;
    for (int host = 0; host < 8; ++host)
        for (int i = 0; i < 5; ++i)
            strangers.push_back(std::make_unique<RawPeer>(port, "127.0.0." + std::to_string(2 + host)));
    int tried = 0, joined = 0;
    u32 mostUnconfirmed = 0;
    for (u32 second = 0; second < 25; ++second)
    {
        clock.set(second * 1000);
        for (auto& stranger : strangers)
            holdPlace(*stranger);
        mostUnconfirmed = std::max(mostUnconfirmed, server->getUnconfirmedCount());
        if (second % 2 == 0) continue;
        RawPeer newcomer(port, "127.0.1." + std::to_string(1 + tried++));
        const i32 id = tryJoin(newcomer);
        EXPECT_GE(id, 0) << "the newcomer of second " << second << " (reason " << -id << ")";
        joined += id >= 0 ? 1 : 0;
    }
    EXPECT_EQ(joined, tried);
    EXPECT_EQ(mostUnconfirmed, NetServer::MaxPendingConnections);
    for (int host = 0; host < 8; ++host)
    {
        RawPeer again(port, "127.0.0." + std::to_string(2 + host));
        EXPECT_EQ(reasonOf(holdPlace(again)), u32(NetServerFull)) << "host " << host;
    }
}

// Who gives way when every unconfirmed place is taken: the place of the host whose places
// ended unconfirmed lately, else that of the host holding the most, else the oldest. Giving
// way bars nobody.
TEST_F(NetServerTest, thePlaceThatGivesWayGoesByHistoryThenHoldingsThenAge)
{
    std::vector<std::unique_ptr<RawPeer>> singles, a, b;
    auto place = [&](std::vector<std::unique_ptr<RawPeer>>& into, const std::string& source)
    {
        into.push_back(std::make_unique<RawPeer>(port, source));
        EXPECT_EQ(typeOf(holdPlace(*into.back())), u32(PacketType::ConnectAccept)) << source;
    };
    for (int i = 0; i < 24; ++i)
        place(singles, "127.0.2." + std::to_string(1 + i));
    for (int i = 0; i < 4; ++i)
        place(a, "127.0.3.1");
    for (int i = 0; i < 4; ++i)
        place(b, "127.0.3.2");
    ASSERT_EQ(server->getUnconfirmedCount(), NetServer::MaxPendingConnections);

    struct Step
    {
        const char* why;
        RawPeer* givesWay;
    };
    const Step steps[] = {
        {"A and B hold four each: the older of them, A's first", a[0].get()},
        {"A's place gave way, B holds more: A's next", a[1].get()},
        {"A's places gave way, it holds two", a[2].get()},
        {"A's places gave way, it holds one", a[3].get()},
        {"no holder has a history: B holds the most", b[0].get()},
    };
    int n = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.why);
        RawPeer newcomer(port, "127.0.4." + std::to_string(++n));
        EXPECT_GE(tryJoin(newcomer), 0);
        EXPECT_TRUE(toldToGo(*step.givesWay, NetServerFull));
        for (const auto* group : {&singles, &a, &b})
            for (const auto& other : *group)
                EXPECT_TRUE(other.get() == step.givesWay || !toldToGo(*other, NetServerFull));
        EXPECT_EQ(server->getUnconfirmedCount(), NetServer::MaxPendingConnections - 1);
        // Another stranger takes the place that came free.
        place(singles, "127.0.2." + std::to_string(100 + n));
    }
    // A's places gave way four times, none lapsed: A still gets one.
    place(a, "127.0.3.1");
}

// A host whose unconfirmed places lapse again does not get them straight back: it is refused
// for a second, then for a wait that doubles with each lapse; other hosts get in meanwhile,
// and its lapses are forgotten a while after the last.
TEST_F(NetServerTest, aHostWhoseUnconfirmedPlacesLapseAgainIsRefusedForAWhile)
{
    testsupport::LogCapture log;
    RawPeer first(port, "127.0.0.9"), second(port, "127.0.0.9");
    ASSERT_EQ(typeOf(holdPlace(first)), u32(PacketType::ConnectAccept));
    ASSERT_EQ(typeOf(holdPlace(second)), u32(PacketType::ConnectAccept));
    u32 now = NetServer::PendingTimeoutMs + 1;
    clock.set(now);
    drive()(); // both lapse: two lapses
    RawPeer other(port, "127.0.0.10");
    const i32 otherId = tryJoin(other);
    ASSERT_GE(otherId, 0) << "another host";
    server->disconnect(otherId, NetDisconnected);

    struct Wait
    {
        u32 bar;           // the wait after the lapse
        const char* after; // what lapsed
    };
    for (const Wait w : {Wait{NetServer::FirstLapseBarMs, "the second lapse"},
                         Wait{2 * NetServer::FirstLapseBarMs, "the third lapse"},
                         Wait{4 * NetServer::FirstLapseBarMs, "the fourth lapse"}})
    {
        SCOPED_TRACE(w.after);
        EXPECT_EQ(reasonOf(holdPlace(first)), u32(NetServerFull));
        clock.set(now + w.bar - 1);
        EXPECT_EQ(reasonOf(holdPlace(first)), u32(NetServerFull));
        clock.set(now += w.bar);
        ASSERT_EQ(typeOf(holdPlace(first)), u32(PacketType::ConnectAccept));
        clock.set(now += NetServer::PendingTimeoutMs + 1);
        drive()();
    }
    EXPECT_TRUE(log.contains("refused: its address let 2 unconfirmed connections lapse lately"));

    // Long after the last lapse, one lapse does not bar the host.
    clock.set(now += NetServer::LapseMemoryMs + 1);
    ASSERT_EQ(typeOf(holdPlace(first)), u32(PacketType::ConnectAccept));
    clock.set(now += NetServer::PendingTimeoutMs + 1);
    drive()();
    EXPECT_GE(tryJoin(second), 0);
}

// A burst of newcomers in one pass, each making a place give way, uses no more ids than the
// places it takes: the ids of the places that gave way come free at once, so the connection
// ids stay below those the game gives its own players.
TEST_F(NetServerTest, aBurstOfNewcomersUsesNoMoreIdsThanItsPlaces)
{
    std::vector<std::unique_ptr<RawPeer>> burst;
    std::vector<Datagram> requests;
    for (int i = 0; i < 160; ++i)
    {
        burst.push_back(std::make_unique<RawPeer>(port, "127.0.5." + std::to_string(1 + i)));
        const Datagram challenge = ask(*burst.back(), connectRequest("", ServerTitle));
        requests.push_back(withCookie(connectRequest("", ServerTitle), cookieOf(challenge)));
    }
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i]->send(requests[i]);
    drive()();
    int accepted = 0, highest = -1;
    for (auto& peer : burst)
        for (const Datagram& d : peer->drain())
            if (typeOf(d) == PacketType::ConnectAccept)
            {
                ++accepted;
                highest = std::max(highest, int(d[7]));
            }
    EXPECT_EQ(accepted, 160);
    EXPECT_LT(highest, i32(NetServer::MaxPendingConnections));
    EXPECT_EQ(server->getUnconfirmedCount(), NetServer::MaxPendingConnections);
}

// A crowd of addresses that each ask for a place in turn and never confirm: the request,
// then the request with the challenge's cookie, as a client does up to its confirm. A socket
// per ask keeps the open files few however many the addresses.
class PlaceSeekers
{
public:
    PlaceSeekers(u16 port, u32 addresses) : port(port), addresses(addresses) {}

    // The next `count` addresses in turn ask at once; the server is driven until each has its
    // answer. Answers how many got a place.
    u32 ask(u32 count, const std::function<void()>& drive)
    {
        std::vector<std::unique_ptr<RawPeer>> peers;
        for (u32 i = 0; i < count; ++i, next = (next + 1) % addresses)
            peers.push_back(std::make_unique<RawPeer>(port, "127.1." + std::to_string(next / 250) + "." +
                                                                std::to_string(1 + next % 250)));
        for (auto& peer : peers)
            peer->send(connectRequest("", ServerTitle));
        const std::vector<Datagram> challenges = answers(peers, {PacketType::ConnectChallenge}, drive);
        for (size_t i = 0; i < peers.size(); ++i)
            peers[i]->send(withCookie(connectRequest("", ServerTitle), cookieOf(challenges[i])));
        const std::vector<Datagram> replies =
            answers(peers, {PacketType::ConnectAccept, PacketType::ConnectReject}, drive);
        return u32(std::count_if(replies.begin(), replies.end(),
                                 [](const Datagram& d) { return typeOf(d) == PacketType::ConnectAccept; }));
    }

private:
    // The first datagram of one of the types each peer gets (empty where none came).
    static std::vector<Datagram> answers(std::vector<std::unique_ptr<RawPeer>>& peers,
                                         std::initializer_list<u32> types, const std::function<void()>& drive)
    {
        std::vector<Datagram> got(peers.size());
        size_t missing = peers.size();
        for (int round = 0; round < 500 && missing > 0; ++round)
        {
            drive();
            UdpSocket* waitOn = nullptr;
            for (size_t i = 0; i < peers.size(); ++i)
            {
                if (!got[i].empty()) continue;
                for (Datagram& d : peers[i]->drain())
                    if (got[i].empty() && std::find(types.begin(), types.end(), typeOf(d)) != types.end())
                    {
                        got[i] = std::move(d);
                        --missing;
                    }
                if (got[i].empty() && waitOn == nullptr) waitOn = peers[i]->socket.get();
            }
            if (waitOn != nullptr) socketLayer->waitForData({waitOn}, 0.01f);
        }
        EXPECT_EQ(missing, 0u) << "peers without an answer";
        return got;
    }

    u16 port;
    u32 addresses;
    u32 next = 0;
};

// 6,000 addresses each ask for a place every 10 s (600 a second) and never confirm, and a
// player on a bad link waits 2 s between his connect steps: the request, the request with
// its cookie, the confirm. Places of addresses that keep coming back give way before his,
// and his places that gave way never bar him: he joins at each try.
TEST_F(NetServerTest, aSlowPlayerJoinsWhileThousandsOfAddressesCycleThePlaces)
{
    constexpr u32 StepMs = 100, AsksPerStep = 60;
    PlaceSeekers crowd(port, 6000);
    u32 now = 0;
    const auto attackFor = [&](u32 ms)
    {
        for (u32 end = now + ms; now < end;)
        {
            clock.set(now += StepMs);
            crowd.ask(AsksPerStep, drive());
            ASSERT_LE(server->getUnconfirmedCount(), NetServer::MaxPendingConnections);
        }
    };
    // Every address has asked three times before the player comes.
    attackFor(30000);
    int joined = 0, gaveWay = 0, refused = 0;
    for (int attempt = 0; attempt < 9; ++attempt)
    {
        RawPeer player(port, "127.0.20.1");
        player.send(connectRequest("", ServerTitle));
        const u32 cookie = cookieOf(takeOneOf(player, {PacketType::ConnectChallenge}));
        attackFor(2000);
        player.send(withCookie(connectRequest("", ServerTitle), cookie));
        const Datagram reply = takeOneOf(player, {PacketType::ConnectAccept, PacketType::ConnectReject});
        if (typeOf(reply) == PacketType::ConnectAccept)
        {
            attackFor(2000);
            if (toldToGo(player, NetServerFull))
                ++gaveWay;
            else
            {
                player.send(
                    controlPacket(PacketType::ConnectConfirm, PacketLength::ConnectConfirm, reply[7]));
                i32 id = -1;
                if (next(id) == NetConnected && id == reply[7])
                {
                    ++joined;
                    server->disconnect(id, NetDisconnected);
                }
            }
        }
        else
            ++refused;
        attackFor(2000);
    }
    EXPECT_EQ(joined, 9) << "his place gave way " << gaveWay << " times, he was refused " << refused
                         << " times";
}
