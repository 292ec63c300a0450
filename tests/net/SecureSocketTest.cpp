/*
 * Runs two SecureSocket ends against each other in one thread, mostly over an in-memory wire that
 * records what is sent and can lose or inject datagrams. SecureLink owns the wire and both ends;
 * connect() starts a handshake, and pump() alternates delivery and event polling until a round
 * moves nothing. Time passes just where a test calls update(), so resends and timeouts are driven
 * by hand. Tests compare recorded bytes, queued events and peer states, and clear those records to
 * count from a chosen moment. Later tests drive Connection directly, repeat the handshake over
 * real loopback UDP, and check the class registry entries.
 */
#include "CryptoTestSupport.h"
#include "NetTestSupport.h"

#include "foundation/ByteOrder.h"
#include "foundation/ClassRegistry.h"
#include "io/IoModules.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/SecureSocket.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>

using namespace nettest;

namespace
{
using Bytes = std::vector<u8>;

// Sockets that hand datagrams to each other in memory, by address; every datagram sent is
// kept. Datagrams to an address without a socket, or that the test chooses to lose, are lost.
class MemoryWire
{
public:
    // One end's transport. A send goes to the remote address set at that moment, and a receive
    // sets it to the datagram's sender, so an end can answer without naming its peer.
    class Socket : public UdpSocket
    {
    public:
        Socket(MemoryWire& wire, const NetAddress& own) : wire(wire), own(own) {}
        bool send(const u8* data, int length) override
        {
            wire.carry(own, *getRemoteAddress(), Bytes(data, data + length));
            return true;
        }
        int receiveFrom(u8* buffer, int capacity) override
        {
            // An empty datagram would also answer 0, but would be popped; deliver() therefore
            // looks at the inbox and not at this result.
            if (inbox.empty()) return 0;
            // This copies the front entry. A reference would dangle after the pop_front below.
            const auto [from, bytes] = inbox.front();
            inbox.pop_front();
            setRemoteAddress(from);
            // A datagram longer than the buffer is cut, and its rest is lost because the entry is
            // already popped.
            const int n = std::min(int(bytes.size()), capacity);
            std::memcpy(buffer, bytes.data(), size_t(n));
            return n;
        }
        std::deque<std::pair<NetAddress, Bytes>> inbox;

    private:
        MemoryWire& wire;
        NetAddress own;
    };

    struct Sent
    {
        NetAddress from, to;
        Bytes bytes;
    };

    Socket& socketAt(const NetAddress& address)
    {
        // The port alone is the key, so addresses that differ just in host share a socket. The
        // unique_ptr keeps each Socket in place while the map grows, so pointers handed to init()
        // stay valid.
        auto& slot = sockets[address.port()];
        if (!slot) slot = std::make_unique<Socket>(*this, address);
        return *slot;
    }
    void carry(const NetAddress& from, const NetAddress& to, const Bytes& bytes)
    {
        // Recorded before the loss check, so a test can count or replay datagrams that did not
        // arrive.
        sent.push_back({from, to, bytes});
        if (lose && lose(bytes)) return;
        // Looks the port up without creating a socket, unlike socketAt(), so a send to an unused
        // port just disappears.
        const auto target = sockets.find(to.port());
        if (target != sockets.end()) target->second->inbox.push_back({from, bytes});
    }
    // Puts a datagram into the socket's inbox as if from the address.
    void inject(const NetAddress& from, const NetAddress& to, const Bytes& bytes)
    {
        // Bypasses both sent and lose: an injected datagram does not show up in sentFrom(), and it
        // arrives even while its kind is being lost.
        socketAt(to).inbox.push_back({from, bytes});
    }
    // The datagrams sent from an address, in order.
    std::vector<Bytes> sentFrom(const NetAddress& from) const
    {
        std::vector<Bytes> out;
        for (const Sent& s : sent)
            if (s.from == from) out.push_back(s.bytes);
        return out;
    }

    // Holds both directions in the order of sending; sentFrom() separates them.
    std::vector<Sent> sent;
    // Datagrams for which this answers true are kept in sent but not delivered.
    std::function<bool(const Bytes&)> lose;

private:
    std::map<u16, std::unique_ptr<Socket>> sockets;
};

// The two ports must differ, because the wire tells its sockets apart by port.
const NetAddress ClientAddress = NetAddress::ipv4(127, 0, 0, 1, 4000);
const NetAddress ServerAddress = NetAddress::ipv4(127, 0, 0, 1, 5000);
// Its two bytes differ, so a swapped byte order on the wire would show as 0x2301.
constexpr u16 Title = 0x0123;

bool isHandshakeType(const Bytes& b, size_t size, u8 type)
{
    // The size is compared first, so b[0] is not read from an empty datagram. The sizes used, 5, 9
    // and 65, are not multiples of 8, so an enciphered datagram cannot match by accident.
    return b.size() == size && b[0] == type;
}

// The same predicate serves as the wire's lose rule and as the condition for counting sent
// datagrams.
std::function<bool(const Bytes&)> packetsOf(size_t size, u8 type)
{
    return [=](const Bytes& b) { return isHandshakeType(b, size, type); };
}

// A client and a server end over a memory wire, with the test key.
class SecureLink : public ::testing::Test
{
protected:
    // Both ends share the key and title, so a handshake succeeds unless a test changes something.
    // The client does not listen, so it drops plain traffic from addresses it has no record for.
    SecureLink()
    {
        parseRsaPrivateKey(key, cryptotest::TestKeyText);
        for (SecureSocket* end : {&client, &server})
        {
            end->setKey(key);
            end->setTitleVersion(Title);
        }
        client.init(&wire.socketAt(ClientAddress));
        server.init(&wire.socketAt(ServerAddress));
        server.listen();
    }

    // Hands each end what waits in its inbox; the plain payloads they received are added to
    // delivered. False when nothing waited.
    bool deliver(std::vector<Bytes>& delivered)
    {
        bool moved = false;
        // The server is emptied first, so its replies reach the client within the same call; what
        // the client answers waits for the next call.
        for (SecureSocket* end : {&server, &client})
        {
            MemoryWire::Socket& inner = wire.socketAt(end == &server ? ServerAddress : ClientAddress);
            // Handshake packets and refused datagrams give 0 from receiveFrom(), so the loop has
            // to run on the inbox, not on the result.
            while (!inner.inbox.empty())
            {
                u8 buffer[2048];
                const int n = end->receiveFrom(buffer, sizeof buffer);
                if (n > 0) delivered.push_back(Bytes(buffer, buffer + n));
                moved = true;
            }
        }
        return moved;
    }

    // Delivers and polls events until the wire is quiet; the server accepts every connection
    // request. Answers the plain payloads the ends received.
    std::vector<Bytes> pump()
    {
        std::vector<Bytes> delivered;
        // The bound ends the test even if the two ends kept answering each other.
        for (int round = 0; round < 50; ++round)
        {
            bool moved = deliver(delivered);
            ConnectionEvent event;
            while (server.pollEvent(event))
            {
                serverEvents.push_back(event);
                if (event.code == CEConnectionRequest)
                {
                    EXPECT_TRUE(server.acceptPeer(event.address));
                }
                // Accepting puts a new packet on the wire, so a round that only polled an event
                // must still be followed by another delivery.
                moved = true;
            }
            while (client.pollEvent(event))
                clientEvents.push_back(event);
            if (!moved) break;
        }
        return delivered;
    }

    // No update() runs here, so the handshake has to complete on first transmissions, without a
    // resend. A failed ASSERT returns from this helper only; the calling test carries on.
    void connect()
    {
        ASSERT_TRUE(client.connect(ServerAddress));
        pump();
        ASSERT_EQ(client.queryPeer(ServerAddress), u32(CSConnected));
        ASSERT_EQ(server.queryPeer(ClientAddress), u32(CSConnected));
    }

    // Comparing the whole list checks order and count, and shows that no unexpected event came.
    static std::vector<u32> codes(const std::vector<ConnectionEvent>& events)
    {
        std::vector<u32> out;
        for (const ConnectionEvent& e : events)
            out.push_back(e.code);
        return out;
    }

    RsaPrivateKey key;
    // Declared before the two ends, so it is destroyed after them and the sockets they point to
    // outlive them.
    MemoryWire wire;
    SecureSocket client, server;
    std::vector<ConnectionEvent> clientEvents, serverEvents;
};
} // namespace

// The exchange is: "chal" from the client, type 1 with the challenge number, type 2 with versions
// and that number, type 4 once the owner accepts, type 5 to confirm, and type 6 to finish.
TEST_F(SecureLink, handshakeRunsSixPacketsAndBothEndsConnect)
{
    // Has to exist before connect(), or the progress lines checked at the end would not be
    // captured.
    DebugCapture debug;
    connect();
    const std::vector<Bytes> fromClient = wire.sentFrom(ClientAddress);
    const std::vector<Bytes> fromServer = wire.sentFrom(ServerAddress);
    ASSERT_EQ(fromClient.size(), 3u);
    ASSERT_EQ(fromServer.size(), 3u);
    EXPECT_EQ(fromClient[0], (Bytes{'c', 'h', 'a', 'l'}));
    EXPECT_TRUE(isHandshakeType(fromServer[0], 5, 1));
    // The number can be compared after the handshake because no update() has run that could
    // replace it.
    EXPECT_EQ(readBE32(&fromServer[0][1]), server.getChallengeNumber());
    // An ASSERT, because the reads below go up to byte 8. The layout is 1 type byte, 2 of
    // protocol, 2 of title and 4 of challenge number, 9 in all.
    ASSERT_TRUE(isHandshakeType(fromClient[1], 9, 2));
    EXPECT_EQ(readBE16(&fromClient[1][1]), 1u);    // protocol version
    EXPECT_EQ(readBE16(&fromClient[1][3]), Title); // big-endian on the wire
    EXPECT_EQ(readBE32(&fromClient[1][5]), server.getChallengeNumber());
    EXPECT_TRUE(isHandshakeType(fromServer[1], 65, 4));
    EXPECT_TRUE(isHandshakeType(fromClient[2], 65, 5));
    EXPECT_TRUE(isHandshakeType(fromServer[2], 9, 6));
    EXPECT_EQ(codes(serverEvents), (std::vector<u32>{CEConnectionRequest, CEConnected}));
    EXPECT_EQ(codes(clientEvents), (std::vector<u32>{CEConnected}));
    EXPECT_EQ(serverEvents[0].address, ClientAddress);
    EXPECT_EQ(clientEvents[0].address, ServerAddress);
    // Per address: an address without a record has none.
    EXPECT_EQ(server.queryPeer(NetAddress::ipv4(127, 0, 0, 1, 4001)), u32(CSNone));
    // Progress lines, but no key and no enciphered field.
    const std::vector<std::string> lines = debug.lines();
    // Shows that the capture works; with no lines at all, the loop below would pass without
    // checking anything.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Received AcceptConfirmation"), lines.end());
    for (const std::string& line : lines)
    {
        EXPECT_EQ(line.find('\''), std::string::npos) << line;
        EXPECT_EQ(line.find("Key:"), std::string::npos) << line;
        // Without its first letter the search finds the word in either capitalisation.
        EXPECT_EQ(line.find("once:"), std::string::npos) << line;
    }
}

TEST_F(SecureLink, connectedPeersExchangeEncipheredDatagramsAndDropTamperedOnes)
{
    connect();
    wire.sent.clear();
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    client.setRemoteAddress(ServerAddress);
    ASSERT_TRUE(client.send(hello.data(), int(hello.size())));
    ASSERT_EQ(wire.sent.size(), 1u);
    const Bytes onWire = wire.sent[0].bytes;
    // The size is the payload plus at least 4 bytes, rounded up to a multiple of 8: one or more
    // random bytes, their count and two check bytes. Here 5 + 4 = 9 gives 16.
    EXPECT_EQ(onWire.size(), 16u);
    EXPECT_EQ(std::search(onWire.begin(), onWire.end(), hello.begin(), hello.end()), onWire.end());
    EXPECT_EQ(pump(), (std::vector<Bytes>{hello}));
    // The reply goes back to the last sender, under the client's own key.
    const Bytes reply = {1, 2, 3};
    ASSERT_TRUE(server.send(reply.data(), 3));
    EXPECT_EQ(wire.sent.back().bytes.size(), 8u);
    EXPECT_EQ(pump(), (std::vector<Bytes>{reply}));
    // Flipped bits are refused. Without a MAC, a garbled block passes the 16-bit check by
    // chance (2^-16 each): allow one such pass, never the original payload.
    int passed = 0;
    // Flips each of the 128 bits once; bit 13, for example, is mask 0x20 in byte 1. At 2^-16 each,
    // the chance that even one of them passes is about 1 in 512.
    for (size_t bit = 0; bit < onWire.size() * 8; ++bit)
    {
        Bytes tampered = onWire;
        tampered[bit / 8] ^= u8(1 << (bit % 8));
        wire.inject(ClientAddress, ServerAddress, tampered);
        // Pumped one at a time, so a datagram that passes can be tied to its bit.
        const std::vector<Bytes> got = pump();
        passed += int(got.size());
        for (const Bytes& g : got)
            EXPECT_NE(g, hello) << bit;
    }
    EXPECT_LE(passed, 1);
    // Lengths that are not whole blocks are refused too.
    wire.inject(ClientAddress, ServerAddress, Bytes(12, 0x55));
    // 12 bytes are one and a half 8-byte blocks.
    EXPECT_TRUE(pump().empty());
}

TEST_F(SecureLink, connectRequestsThatFailTheChecks)
{
    struct Case
    {
        const char* name;
        u16 protocol, title;
        bool staleChallenge;
        // The whole expected answer: type 3 and a reason byte, or empty when the request must be
        // dropped in silence.
        Bytes reply;
    };
    // Each case departs from a valid request in one field, so the answer can be traced to that
    // field. The first one starts 02 00 02 01 23, followed by the current challenge number.
    const Case cases[] = {
        {"protocol 2", 2, Title, false, {3, 1}},
        {"other title version", 1, Title + 1, false, {3, 2}},
        {"stale challenge number", 1, Title, true, {}},
    };
    for (const Case& c : cases)
    {
        wire.sent.clear();
        Bytes request(9);
        request[0] = 2;
        writeBE16(&request[1], c.protocol);
        writeBE16(&request[3], c.title);
        // The server has one current number and not one per address, so a request can be built
        // without asking for a challenge first. Adding 1 makes it differ for certain.
        writeBE32(&request[5], server.getChallengeNumber() + (c.staleChallenge ? 1 : 0));
        wire.inject(ClientAddress, ServerAddress, request);
        pump();
        const std::vector<Bytes> replies = wire.sentFrom(ServerAddress);
        EXPECT_EQ(replies, c.reply.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{c.reply}) << c.name;
        EXPECT_TRUE(serverEvents.empty()) << c.name;
        // A failed request leaves no record behind, so each case starts from the same state.
        EXPECT_EQ(server.getPeerCount(), 0u) << c.name;
    }
}

TEST_F(SecureLink, aRejectIsReportedAndTheRecordWaits)
{
    // Changed on the client alone, so its otherwise valid request fails the server's title check.
    client.setTitleVersion(Title + 1);
    ASSERT_TRUE(client.connect(ServerAddress));
    pump();
    ASSERT_EQ(codes(clientEvents), (std::vector<u32>{CERejected}));
    EXPECT_EQ(clientEvents[0].reason, RejectWrongTitleVersion);
    EXPECT_EQ(clientEvents[0].address, ServerAddress);
    // The reject is reported but does not end the attempt: the record stays, and the second reject
    // below reaches it too.
    EXPECT_EQ(client.queryPeer(ServerAddress), u32(CSConnecting));
    // The owner's own reason.
    server.rejectPeer(ClientAddress, 77);
    client.setTitleVersion(Title);
    clientEvents.clear();
    pump();
    ASSERT_EQ(codes(clientEvents), (std::vector<u32>{CERejected}));
    EXPECT_EQ(clientEvents[0].reason, 77);
}

TEST_F(SecureLink, unansweredChallengesTimeOutAfterElevenRequests)
{
    // No socket has this port, so the requests are recorded in sent and then lost.
    const NetAddress nobody = NetAddress::ipv4(127, 0, 0, 1, 6000);
    ASSERT_TRUE(client.connect(nobody));
    for (int tick = 0; tick < 100; ++tick)
        client.update(0.1f);
    const std::vector<Bytes> sent = wire.sentFrom(ClientAddress);
    // The first request goes out from connect() itself; the other ten are resends by the timer
    // within these 10 simulated seconds.
    EXPECT_EQ(sent.size(), 11u);
    EXPECT_TRUE(std::all_of(sent.begin(), sent.end(),
                            [](const Bytes& b) {
                                return b == Bytes{'c', 'h', 'a', 'l'};
                            }));
    pump();
    ASSERT_EQ(codes(clientEvents), (std::vector<u32>{CEChallengeTimeout}));
    EXPECT_EQ(clientEvents[0].address, nobody);
    EXPECT_EQ(client.queryPeer(nobody), u32(CSChallengeTimeout));
    // A record that timed out on the challenge stays, with its state readable, until the owner
    // removes it.
    client.disconnect(nobody);
    EXPECT_EQ(client.queryPeer(nobody), u32(CSNone));
}

TEST_F(SecureLink, anUnconfirmedAcceptTimesOutAfterSixAcceptsAndTheAddressMayStartAgain)
{
    wire.lose = packetsOf(65, 4); // no accept arrives
    ASSERT_TRUE(client.connect(ServerAddress));
    pump();
    ASSERT_EQ(server.queryPeer(ClientAddress), u32(CSAccepted));
    for (int tick = 0; tick < 60; ++tick)
        server.update(0.1f);
    pump();
    const std::vector<Bytes> sent = wire.sentFrom(ServerAddress);
    // One accept is sent when the owner accepts and five more by the timer, all within the 6
    // simulated seconds.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), packetsOf(65, 4)), 6);
    EXPECT_EQ(codes(serverEvents), (std::vector<u32>{CEConnectionRequest, CEAcceptTimeout}));
    // Here the server drops the record by itself. That matters for the retry, because an address
    // with a record gets no answer to a challenge request.
    EXPECT_EQ(server.queryPeer(ClientAddress), u32(CSNone));
    // A new handshake from the same address.
    wire.lose = nullptr;
    // The client was not disconnected in between, so connect() must also work on top of its
    // earlier attempt.
    ASSERT_TRUE(client.connect(ServerAddress));
    pump();
    EXPECT_EQ(client.queryPeer(ServerAddress), u32(CSConnected));
    EXPECT_EQ(server.queryPeer(ClientAddress), u32(CSConnected));
}

TEST_F(SecureLink, aRepeatedAcceptConfirmationIsAnsweredAgainWithoutASecondEvent)
{
    connect();
    // Index 2 is the client's third packet, the type 5 confirmation. Replaying it stands for a
    // client that missed the type 6 answer and asks again.
    const Bytes confirmation = wire.sentFrom(ClientAddress)[2];
    serverEvents.clear();
    clientEvents.clear();
    wire.sent.clear();
    wire.inject(ClientAddress, ServerAddress, confirmation);
    pump();
    const std::vector<Bytes> replies = wire.sentFrom(ServerAddress);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(isHandshakeType(replies[0], 9, 6));
    EXPECT_TRUE(serverEvents.empty());
    // The repeated type 6 also reaches the client, which is already connected and must not report
    // that a second time.
    EXPECT_TRUE(clientEvents.empty());
    EXPECT_EQ(server.queryPeer(ClientAddress), u32(CSConnected));
}

TEST_F(SecureLink, aWrongNonceLeavesTheConnectingEndConfirming)
{
    connect();
    // The type 6 packet of the first handshake, kept for replay into the second.
    const Bytes oldConfirmation = wire.sentFrom(ServerAddress)[2];
    // A second handshake whose connection confirmation is lost.
    server.disconnect(ClientAddress);
    // Set after the server's disconnect(), which is needed first: with its old record the server
    // would ignore the new challenge request.
    wire.lose = packetsOf(9, 6);
    ASSERT_TRUE(client.connect(ServerAddress));
    pump();
    ASSERT_EQ(server.queryPeer(ClientAddress), u32(CSConnected));
    ASSERT_EQ(client.queryPeer(ServerAddress), u32(CSConfirming));
    // The first handshake's confirmation carries another nonce under another key.
    DebugCapture debug;
    // Injected, because the wire would lose a type 6 packet sent in the normal way.
    wire.inject(ServerAddress, ClientAddress, oldConfirmation);
    pump();
    EXPECT_EQ(client.queryPeer(ServerAddress), u32(CSConfirming));
    const std::vector<std::string> lines = debug.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Wrong nonce!"), lines.end());
    // The accept confirmation goes out again on the next timer.
    wire.sent.clear();
    // 1.1 simulated seconds are enough for one resend and too short for a second.
    for (int tick = 0; tick < 11; ++tick)
        client.update(0.1f);
    const std::vector<Bytes> resent = wire.sentFrom(ClientAddress);
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_TRUE(isHandshakeType(resent[0], 65, 5));
    // Delivered now, it completes the link.
    wire.lose = nullptr;
    // The server, already connected, answers the repeated confirmation with a new type 6, which
    // now gets through.
    pump();
    EXPECT_EQ(client.queryPeer(ServerAddress), u32(CSConnected));
}

TEST_F(SecureLink, aRecordIgnoresChallengeRequestsAndAStaleConfirmationIsRefused)
{
    wire.lose = packetsOf(65, 5); // hold the accept confirmation back
    ASSERT_TRUE(client.connect(ServerAddress));
    pump();
    ASSERT_EQ(server.queryPeer(ClientAddress), u32(CSAccepted));
    // The last packet the client sent. It was lost on the wire, but sent still has its bytes.
    const Bytes held = wire.sentFrom(ClientAddress).back();
    ASSERT_TRUE(isHandshakeType(held, 65, 5));
    wire.sent.clear();
    wire.inject(ClientAddress, ServerAddress, Bytes{'c', 'h', 'a', 'l'});
    pump();
    EXPECT_TRUE(wire.sentFrom(ServerAddress).empty());
    // A new challenge number after its lifetime: the held confirmation carries the old one.
    const u32 before = server.getChallengeNumber();
    // One large step outlives the challenge number but leaves the accepted record in place. Many
    // small steps would instead run into the accept timeout.
    server.update(1000.0f);
    EXPECT_NE(server.getChallengeNumber(), before);
    // Discards whatever the update sent to the client, so the held confirmation is the one
    // datagram left to handle.
    wire.socketAt(ClientAddress).inbox.clear();
    wire.inject(ClientAddress, ServerAddress, held);
    pump();
    EXPECT_EQ(server.queryPeer(ClientAddress), u32(CSWrongChallenge));
    // No connected event: the confirmation arrived but the link was not made.
    EXPECT_EQ(codes(serverEvents), (std::vector<u32>{CEConnectionRequest}));
}

TEST_F(SecureLink, eventsWaitForTheOwnerAcrossUpdates)
{
    ASSERT_TRUE(client.connect(ServerAddress));
    std::vector<Bytes> delivered;
    // Uses deliver() and not pump(), which would poll the event this test wants left in the queue.
    // The loop ends when neither inbox holds anything.
    while (deliver(delivered))
    {
    }
    server.update(0.5f);
    server.update(0.5f);
    ConnectionEvent event;
    ASSERT_TRUE(server.pollEvent(event));
    EXPECT_EQ(event.code, u32(CEConnectionRequest));
    // The updates neither dropped the event nor queued it twice.
    EXPECT_FALSE(server.pollEvent(event));
}

TEST_F(SecureLink, sendsAfterTheRecordIsGoneArePlain)
{
    connect();
    client.setRemoteAddress(ServerAddress);
    // Just the client forgets its peer; the server's record stays connected and is used for the
    // size limit below.
    client.disconnect(ServerAddress);
    wire.sent.clear();
    const u8 data[3] = {1, 2, 3};
    ASSERT_TRUE(client.send(data, 3));
    EXPECT_EQ(wire.sent.back().bytes, (Bytes{1, 2, 3}));
    // Too long to encipher for a connected peer: not sent at all.
    server.setRemoteAddress(ClientAddress);
    // 1533 + 4 rounds up to 1544, over the 1536 limit, while 1532 + 4 fits it exactly.
    std::vector<u8> big(1533, 7);
    EXPECT_FALSE(server.send(big.data(), int(big.size())));
    big.resize(1532);
    ASSERT_TRUE(server.send(big.data(), int(big.size())));
    EXPECT_EQ(wire.sent.back().bytes.size(), 1536u);
}

TEST(SecureConnection, datagramSizesAndCheckBytes)
{
    // A fixed value catches a change that encrypt and decrypt share, which the round trips below
    // could not show.
    EXPECT_EQ(Connection::checkBytes(reinterpret_cast<const u8*>("abc"), 3), 0x8F4A);
    SecureSocket owner;
    Connection connection(owner, NetAddress::ipv4(127, 0, 0, 1, 1));
    const u8 key[52] = {9, 8, 7};
    // Both directions get the same key, so the connection can decipher its own output.
    connection.encryptCipher.setKey(key, 52);
    connection.decryptCipher.setKey(key, 52);
    struct Case
    {
        int payload, datagram;
    };
    // The sizes sit on both sides of the block edges: 12 + 4 fills 16 exactly, while 13 + 4 needs
    // 24. A datagram size of 0 means refused.
    const Case cases[] = {{0, 8}, {3, 8}, {5, 16}, {12, 16}, {13, 24}, {100, 104}, {1532, 1536}, {1533, 0}};
    for (const Case& c : cases)
    {
        std::vector<u8> payload(size_t(c.payload));
        for (int i = 0; i < c.payload; ++i)
            payload[size_t(i)] = u8(i * 3);
        std::vector<u8> datagram(1536, 0xEE);
        EXPECT_EQ(connection.encrypt(payload.data(), c.payload, datagram.data(), 1536), c.datagram)
            << c.payload;
        // Nothing was enciphered, and the index c.datagram - 3 below would be negative.
        if (c.datagram == 0) continue;
        // Deciphers in place, leaving the payload at the start of the same buffer.
        EXPECT_EQ(connection.decrypt(datagram.data(), c.datagram), c.payload) << c.payload;
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), datagram.begin())) << c.payload;
        // The random count stands just before the two check bytes. For a payload of 5 it is byte
        // 13 of 16 and holds 8.
        const int padding = datagram[size_t(c.datagram - 3)];
        EXPECT_EQ(padding, c.datagram - 3 - c.payload) << c.payload;
    }
}

TEST(SecureConnection, refusedDatagrams)
{
    SecureSocket owner;
    Connection connection(owner, NetAddress::ipv4(127, 0, 0, 1, 1));
    DebugCapture debug;
    u8 buffer[16];
    std::memset(buffer, 0x33, sizeof buffer);
    // No keys: the encrypt message, destination zeroed; decrypt zeroes silently.
    EXPECT_EQ(connection.encrypt(buffer, 5, buffer, 16), 0);
    EXPECT_TRUE(std::all_of(buffer, buffer + 16, [](u8 b) { return b == 0; }));
    EXPECT_EQ(debug.lines(), (std::vector<std::string>{"Connection::encrypt failed", "\n"}));
    std::memset(buffer, 0x33, sizeof buffer);
    EXPECT_EQ(connection.decrypt(buffer, 16), 0);
    EXPECT_TRUE(std::all_of(buffer, buffer + 16, [](u8 b) { return b == 0; }));
    // Keyed: twelve bytes are refused and zeroed.
    const u8 key[52] = {1};
    // Keyed in this direction, so the refusal below comes from the length and not from a missing
    // key.
    connection.decryptCipher.setKey(key, 52);
    std::memset(buffer, 0x33, sizeof buffer);
    EXPECT_EQ(connection.decrypt(buffer, 12), 0);
    EXPECT_TRUE(std::all_of(buffer, buffer + 12, [](u8 b) { return b == 0; }));
    // A random count outside 1..8 behind valid check bytes.
    connection.encryptCipher.setKey(key, 52);
    // Byte 5 is the count. In 8 bytes a count of 9 would leave a payload of 8 - 3 - 9 = -4, so it
    // must be refused even though the check bytes match.
    u8 forged[8] = {0, 0, 0, 0, 0, 9, 0, 0};
    // The check covers everything before it, the count included, and is stored high byte first.
    const u16 check = Connection::checkBytes(forged, 6);
    forged[6] = u8(check >> 8);
    forged[7] = u8(check);
    ASSERT_TRUE(connection.encryptCipher.encrypt(forged, 8));
    EXPECT_EQ(connection.decrypt(forged, 8), 0);
    // Too small a destination: nothing written, no message.
    std::memset(buffer, 0x33, sizeof buffer);
    // 6 + 4 rounds up to 16, more than the 8 bytes offered.
    EXPECT_EQ(connection.encrypt(buffer, 6, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0x33);
    // Still the two lines of the first failure, so none of the later refusals printed anything.
    EXPECT_EQ(debug.lines().size(), 2u);
}

TEST_F(SocketLayerTest, twoSecureSocketsConnectOverLoopback)
{
    RsaPrivateKey key;
    parseRsaPrivateKey(key, cryptotest::TestKeyText);
    ASSERT_EQ(key.bits, 512u);
    auto clientUdp = loopbackSocket();
    auto serverUdp = loopbackSocket();
    const NetAddress serverAddress = localOf(*serverUdp);
    SecureSocket client, server;
    for (SecureSocket* end : {&client, &server})
    {
        end->setKey(key);
        end->setTitleVersion(Title);
    }
    ASSERT_TRUE(client.init(clientUdp.get()));
    ASSERT_TRUE(server.init(serverUdp.get()));
    server.listen();
    ASSERT_TRUE(client.connect(serverAddress));
    bool clientConnected = false, serverConnected = false;
    u8 buffer[2048];
    for (int step = 0; step < 50 && !(clientConnected && serverConnected); ++step)
    {
        // Gives up after 5 s without data; the ASSERTs after the loop then report the failure.
        if (socketLayer->waitForData({clientUdp.get(), serverUdp.get()}, 5.0f) < 1) break;
        // Both ends are read after each wait, whichever has data. Handshake packets are consumed
        // inside and give 0, as does having nothing to read.
        EXPECT_EQ(server.receiveFrom(buffer, sizeof buffer), 0);
        EXPECT_EQ(client.receiveFrom(buffer, sizeof buffer), 0);
        ConnectionEvent event;
        while (server.pollEvent(event))
        {
            if (event.code == CEConnectionRequest)
            {
                EXPECT_TRUE(server.acceptPeer(event.address));
            }
            serverConnected |= event.code == CEConnected;
        }
        while (client.pollEvent(event))
            clientConnected |= event.code == CEConnected;
    }
    ASSERT_TRUE(clientConnected);
    ASSERT_TRUE(serverConnected);
    // An enciphered datagram arrives whole.
    const u8 message[] = "over loopback";
    client.setRemoteAddress(serverAddress);
    ASSERT_TRUE(client.send(message, sizeof message));
    ASSERT_TRUE(waitReadable(*serverUdp));
    u8 raw[64];
    // Read below the SecureSocket, which takes the datagram away from the server, so it has to be
    // sent again to be deciphered.
    const int rawSize = serverUdp->receiveFrom(raw, sizeof raw); // as it travelled
    // The message is 14 bytes with its terminator, and 14 + 4 rounds up to 24.
    ASSERT_EQ(rawSize, 24);
    // Sent again unchanged it is taken; with one byte changed it is refused.
    ASSERT_TRUE(clientUdp->send(raw, rawSize));
    ASSERT_TRUE(waitReadable(*serverUdp));
    ASSERT_EQ(server.receiveFrom(buffer, sizeof buffer), int(sizeof message));
    EXPECT_EQ(std::memcmp(buffer, message, sizeof message), 0);
    raw[20] ^= 0x20; // the last block, with the random count and the check bytes

    ASSERT_TRUE(clientUdp->send(raw, rawSize));
    ASSERT_TRUE(waitReadable(*serverUdp));
    EXPECT_EQ(server.receiveFrom(buffer, sizeof buffer), 0);
}

TEST(SecureSocket, plainTrafficFromAddressesWithoutARecord)
{
    MemoryWire wire;
    const NetAddress stranger = NetAddress::ipv4(127, 0, 0, 1, 7000);
    SecureSocket secure;
    ASSERT_TRUE(secure.init(&wire.socketAt(ServerAddress)));
    // Eight bytes are a whole cipher block; without a record for the sender it must still not be
    // taken for an enciphered datagram.
    const Bytes datagram = {1, 2, 3, 4, 5, 6, 7, 8};
    u8 buffer[32];
    // Not listening: dropped, and handshake packets are not answered.
    wire.inject(stranger, ServerAddress, datagram);
    wire.inject(stranger, ServerAddress, Bytes{'c', 'h', 'a', 'l'});
    // One receive for each of the two injected datagrams, both dropped.
    EXPECT_EQ(secure.receiveFrom(buffer, sizeof buffer), 0);
    EXPECT_EQ(secure.receiveFrom(buffer, sizeof buffer), 0);
    EXPECT_TRUE(wire.sent.empty());
    // Listening: plain traffic reaches the caller unchanged, and replies go back unchanged.
    secure.listen();
    // As long as the 9-byte handshake packets, but with another first byte, so size alone must not
    // decide.
    const Bytes nineOfAnotherType = {3, 0, 1, 0, 3, 0, 0, 0, 0};
    for (const Bytes& b : {datagram, nineOfAnotherType})
    {
        wire.inject(stranger, ServerAddress, b);
        ASSERT_EQ(secure.receiveFrom(buffer, sizeof buffer), int(b.size()));
        EXPECT_TRUE(std::equal(b.begin(), b.end(), buffer));
    }
    EXPECT_EQ(*secure.getRemoteAddress(), stranger);
    ASSERT_TRUE(secure.send(datagram.data(), 3));
    EXPECT_EQ(wire.sent.back().bytes, (Bytes{1, 2, 3}));
    EXPECT_EQ(wire.sent.back().to, stranger);
}

// Without init() the socket must refuse each call instead of reaching through a null pointer;
// update() still answers true.
TEST(SecureSocket, withoutASocketUnderneath)
{
    SecureSocket secure;
    ConnectionEvent event;
    EXPECT_FALSE(secure.init(nullptr));
    EXPECT_TRUE(secure.update(1.0f));
    EXPECT_FALSE(secure.pollEvent(event));
    EXPECT_FALSE(secure.setBroadcast(1));
    EXPECT_FALSE(secure.setBlocking(true));
    EXPECT_EQ(secure.receiveFrom(nullptr, 0), 0);
    EXPECT_FALSE(secure.send(nullptr, 0));
    EXPECT_FALSE(secure.acceptPeer(ClientAddress));
}

TEST(NetTransports, registerWithTheClassRegistry)
{
    struct Case
    {
        u32 classId;
        const char* name;
        u32 interfaceId;
    };
    const Case cases[] = {{NetServer::ClassId, "vesk.tyr3.io.NetServer.Standard", INetServer::IID},
                          {NetClient::ClassId, "vesk.tyr3.io.NetClient.Standard", INetClient::IID}};
    const std::vector<ClassListEntry>& classes = io::ioCoreClasses().classes;
    for (const Case& c : cases)
    {
        const auto entry = std::find_if(classes.begin(), classes.end(),
                                        [&](const ClassListEntry& e) { return e.classId == c.classId; });
        ASSERT_NE(entry, classes.end()) << c.name;
        EXPECT_EQ(std::string(entry->name), c.name);
        IBase* object = entry->creator(c.interfaceId, nullptr);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->queryInterface(IBase::IID), object);
        object->release();
        // An interface id the class does not offer must give null, not an object of the wrong
        // type.
        EXPECT_EQ(entry->creator(9999, nullptr), nullptr) << c.name;
    }
}
