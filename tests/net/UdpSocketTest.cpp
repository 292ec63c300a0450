/*
 * Checks address records, text parsing and real datagrams sent over loopback. The plain tests use
 * sockets that were never opened, because parsing, formatting and comparing need none. The
 * fixture's tests rely on a started socket layer and mostly send between sockets from
 * loopbackSocket(). A read that finds nothing returns 0 at once, so they call waitReadable()
 * before expecting a datagram.
 */
#include "NetTestSupport.h"

#include "foundation/Random.h"
#include "support/LogCapture.h"
#include "support/ProgramInstall.h"

#include <cstring>
#include <string>

using namespace nettest;

namespace
{
std::vector<u8> bytesOf(const NetAddress& a)
{
    return std::vector<u8>(a.bytes, a.bytes + NetAddress::Size);
}

class UdpSocketTest : public SocketLayerTest
{
};
} // namespace

TEST(NetAddress, isTheSixteenByteIpv4Record)
{
    const NetAddress a = NetAddress::ipv4(10, 0, 0, 1, 14567);
    // The family 2 comes low byte first, the port high byte first: 14567 is 0x38E7, stored as
    // 0x38, 0xE7. The last eight bytes are zero padding.
    EXPECT_EQ(bytesOf(a), (std::vector<u8>{2, 0, 0x38, 0xE7, 10, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(a.length, 16);
    NetAddress copy;
    NetAddress odd = a;
    odd.length = 200; // a copy never takes more than 16 bytes
    copy.copyFrom(odd);
    EXPECT_EQ(bytesOf(copy), bytesOf(a));
    EXPECT_EQ(copy.length, 16);
}

TEST(UdpSocket, resolvesDottedAddressesWithoutALookUp)
{
    struct Case
    {
        std::string text;
        int result;
        NetAddress expected;
    };
    // Each result starts out as this non-zero address, so a result left alone (code 2) can be told
    // from one overwritten with zeros (code 1).
    const NetAddress untouched = NetAddress::ipv4(9, 9, 9, 9, 9);
    NetAddress zero;
    std::memset(zero.bytes, 0, sizeof zero.bytes);
    const Case cases[] = {
        {"10.0.0.1:14567", 0, NetAddress::ipv4(10, 0, 0, 1, 14567)},
        {"10.0.0.1", 0, NetAddress::ipv4(10, 0, 0, 1, 0)},
        {"255.255.255.255:65535", 0, NetAddress::ipv4(255, 255, 255, 255, 65535)},
        {"127.000.0.01:7", 0, NetAddress::ipv4(127, 0, 0, 1, 7)},
        {"0000000010.0.0.1:5", 2, untouched},          // 16 characters or more
        {":14567", 1, zero},                           // no host: nothing to find
        {std::string(300, 'a').append(":1"), 1, zero}, // refused before any look-up
    };
    UdpSocket s;
    for (const Case& c : cases)
    {
        NetAddress result = untouched;
        EXPECT_EQ(s.resolve(c.text, result), c.result) << c.text;
        EXPECT_EQ(bytesOf(result), bytesOf(c.expected)) << c.text;
    }
}

TEST(UdpSocket, splitsHostAndPortAtTheLastColon)
{
    struct Case
    {
        const char* text;
        const char* host;
        u16 port;
    };
    // A port that is absent or not a number becomes 0 and is no failure; an empty host is none
    // either.
    const Case cases[] = {{"host:80", "host", 80},
                          {"host", "host", 0},
                          {"a:b:99", "a:b", 99},
                          {"h:abc", "h", 0},
                          {":7", "", 7}};
    UdpSocket s;
    for (const Case& c : cases)
    {
        // Both outputs start with values no row expects, so one that is not written is noticed.
        std::string host = "old";
        u16 port = 1;
        EXPECT_TRUE(s.splitHostPort(c.text, host, port));
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

TEST(UdpSocket, addressTextsAndComparisons)
{
    UdpSocket s;
    std::string text;
    EXPECT_TRUE(s.addressToString(NetAddress::ipv4(192, 168, 0, 2, 14567), text));
    EXPECT_EQ(text, "192.168.0.2:14567");
    const NetAddress a = NetAddress::ipv4(1, 2, 3, 4, 100);
    EXPECT_TRUE(s.sameHost(a, NetAddress::ipv4(1, 2, 3, 4, 200)));
    EXPECT_FALSE(s.sameAddress(a, NetAddress::ipv4(1, 2, 3, 4, 200)));
    EXPECT_TRUE(s.sameAddress(a, NetAddress::ipv4(1, 2, 3, 4, 100)));
    EXPECT_FALSE(s.sameHost(a, NetAddress::ipv4(1, 2, 3, 5, 100)));
    // The first address byte ends up lowest: 1 | 2 << 8 | 3 << 16 | 4 << 24 = 0x04030201.
    EXPECT_EQ(s.getAddressBytes(a), 0x04030201u);
    SocketLimits limits;
    EXPECT_TRUE(s.getLimits(limits));
    EXPECT_EQ(limits.values[1], 1448u);
}

TEST(UdpSocket, lossFractionIsClamped)
{
    const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.3f, 0.3f}, {0.0f, 0.0f}};
    UdpSocket s;
    // A new socket loses nothing. Values set later are clamped into 0..1, and the tolerance below
    // leaves room for float rounding.
    EXPECT_FLOAT_EQ(s.getLossFraction(), 0.0f);
    for (auto [set, got] : cases)
    {
        s.setLossFraction(set);
        EXPECT_NEAR(s.getLossFraction(), got, 1e-6f) << set;
    }
}

TEST_F(UdpSocketTest, broadcastModeAndRemoteAddress)
{
    UdpSocket s;
    ASSERT_TRUE(s.openAny(false));
    ASSERT_TRUE(s.setBroadcast(14567));
    EXPECT_TRUE(s.isBroadcasting());
    // Naming one remote address ends broadcast mode without a call to setBroadcast().
    s.setRemoteAddress(NetAddress::ipv4(127, 0, 0, 1, 1));
    EXPECT_FALSE(s.isBroadcasting());
    // Port 0 is accepted and leaves the mode off.
    EXPECT_TRUE(s.setBroadcast(0));
    EXPECT_FALSE(s.isBroadcasting());
    s.close();
    EXPECT_FALSE(s.setBroadcast(14567)); // no socket: the option cannot be set
    EXPECT_FALSE(s.isBroadcasting());
}

TEST_F(UdpSocketTest, startupGrantsVersionOneOne)
{
    // The fixture started it; a second user is counted.
    EXPECT_TRUE(socketLayer->startup());
    // This gives back the second use only. The fixture's own use keeps the layer running, so the
    // host name can still be asked for.
    socketLayer->shutdown();
    EXPECT_FALSE(socketLayer->getHostName().empty());
}

TEST_F(UdpSocketTest, repliesGoBackToTheLastSender)
{
    auto server = loopbackSocket();
    const NetAddress serverAddress = localOf(*server);
    std::string text;
    server->addressToString(serverAddress, text);
    std::unique_ptr<UdpSocket> client(socketLayer->createSocketTo(text));
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->isBlocking());

    const u8 hello[5] = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(client->send(hello, 5));
    EXPECT_EQ(client->getSentCount(), 1u);
    ASSERT_TRUE(waitReadable(*server));
    u8 buffer[64];
    // receiveFrom() also stores the sender as the server's remote address. The server's send()
    // below takes no address and relies on that.
    ASSERT_EQ(server->receiveFrom(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::memcmp(buffer, hello, 5), 0);
    // The client is bound to any address: its datagram comes from loopback on its port.
    EXPECT_EQ(*server->getRemoteAddress(), NetAddress::ipv4(127, 0, 0, 1, localOf(*client).port()));

    const u8 back[4] = {'b', 'a', 'c', 'k'};
    ASSERT_TRUE(server->send(back, 4));
    ASSERT_TRUE(waitReadable(*client));
    EXPECT_EQ(client->receive(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::memcmp(buffer, back, 4), 0);
}

TEST_F(UdpSocketTest, nothingToReadIsSilentOtherFailuresAreReported)
{
    DebugCapture debug;
    auto s = loopbackSocket();
    u8 buffer[8];
    // An empty socket gives 0 and no debug text.
    EXPECT_EQ(s->receiveFrom(buffer, sizeof buffer), 0);
    EXPECT_EQ(s->receive(buffer, sizeof buffer), 0);
    EXPECT_TRUE(debug.lines().empty());

    // A datagram larger than the buffer.
    auto sender = loopbackSocket();
    sender->setRemoteAddress(localOf(*s));
    const u8 big[32] = {};
    ASSERT_TRUE(sender->send(big, sizeof big));
    ASSERT_TRUE(waitReadable(*s));
    // The 32 bytes do not fit into 8, and the result is 0 again, so only the debug text tells this
    // from an empty socket. The text and its line break arrive as two entries, which is why the
    // next failure's text is at index 2.
    EXPECT_EQ(s->receiveFrom(buffer, sizeof buffer), 0);
    EXPECT_EQ(debug.lines(), (std::vector<std::string>{"WSAEMSGSIZE", "\n"}));

    // A failed send reports failure (and its text).
    UdpSocket closed;
    EXPECT_FALSE(closed.send(big, 4));
    // A send that fails in the socket still raises the count, unlike one dropped by the loss
    // imitation.
    EXPECT_EQ(closed.getSentCount(), 1u);
    EXPECT_EQ(debug.lines().back(), "\n");
    EXPECT_EQ(debug.lines()[2], "WSAENOTSOCK");
}

TEST(UdpSocket, errorTexts)
{
    // Codes fall into three groups: those with a text of their own, 10035 (would block) and 10054
    // (connection reset) with an empty one, and the rest, which give "Unknown".
    const std::pair<int, const char*> cases[] = {
        {10013, "WSAEACCES. Permission denied."},
        {10048, "WSAEADDRINUSE. Only one usage permitted."},
        {10050, "WSA Net down. Dead network"},
        {10061, "WSAECONNREFUSED. No connection could be made"},
        {10093, "WSA not initialized"},
        {10035, ""},
        {10054, ""},
        {10024, "Unknown"},
        {1, "Unknown"},
    };
    for (auto [code, text] : cases)
        EXPECT_STREQ(socketErrorText(code), text) << code;
}

TEST_F(UdpSocketTest, lossImitationDrawsOnlyBelowFullDelivery)
{
    auto s = loopbackSocket();
    auto sink = loopbackSocket();
    s->setRemoteAddress(localOf(*sink));
    const u8 byte = 1;

    crtSrand(5);
    const int first = crtRand();
    // Seeding again rewinds the sequence. Had send() drawn a number, the crtRand() after it would
    // give the second value instead of the first.
    crtSrand(5);
    ASSERT_TRUE(s->send(&byte, 1));
    EXPECT_EQ(crtRand(), first); // nothing drawn at 100 %

    // Every draw at 0.5 decides one datagram: dropped when 50 < r.
    s->setLossFraction(0.5f);
    crtSrand(77);
    std::vector<int> draws;
    for (int i = 0; i < 200; ++i)
        draws.push_back(crtRand() % 100);
    // The sends below must meet the same 200 numbers in the same order; one more crtRand() call in
    // between would shift each decision by one.
    crtSrand(77);
    u32 expectedSent = s->getSentCount();
    for (int r : draws)
    {
        // A dropped datagram is not a failure to the caller: send() returns true and just the
        // count stays behind.
        EXPECT_TRUE(s->send(&byte, 1));
        // The limit itself is delivered: a draw of 50 is sent, 51 is dropped.
        if (!(50.0f < float(r))) ++expectedSent;
    }
    EXPECT_EQ(s->getSentCount(), expectedSent);
    // The count began at 1 from the send at full delivery, so a result below 200 means at least
    // two datagrams were dropped.
    EXPECT_LT(expectedSent, 200u);
    // The generator is shared by the whole process; this leaves it at a fixed seed for what runs
    // next.
    crtSrand(1);
}

TEST_F(UdpSocketTest, openAtBindsTheGivenAddress)
{
    // A free port kept from the other tests' draws (one the kernel gave out and took back
    // could go to another test's socket first).
    const u16 port = testsupport::freeLoopbackPort();
    ASSERT_NE(port, 0);

    UdpSocket any;
    ASSERT_TRUE(any.openAt(std::string(":").append(std::to_string(port)), true));
    EXPECT_TRUE(any.isBlocking());
    EXPECT_EQ(localOf(any), NetAddress::ipv4(0, 0, 0, 0, port));

    UdpSocket named;
    EXPECT_FALSE(named.openAt("localhost:0", false)); // no name look-up here
    EXPECT_FALSE(named.isOpen());
}

TEST_F(UdpSocketTest, factoryFailuresGiveNull)
{
    // A factory that cannot use its text returns null, not an unopened socket. What it does return
    // belongs to the caller, hence the unique_ptr below.
    EXPECT_EQ(socketLayer->createSocketTo(""), nullptr);
    EXPECT_EQ(socketLayer->createSocketTo(std::string(300, 'x')), nullptr);
    EXPECT_EQ(socketLayer->createSocketAt("1.2.3.4.5:0", false), nullptr);
    std::unique_ptr<UdpSocket> any(socketLayer->createSocket());
    ASSERT_NE(any, nullptr);
    EXPECT_FALSE(any->isBlocking());
    EXPECT_EQ(bytesOf(*any->getRemoteAddress()), bytesOf(NetAddress::ipv4(0, 0, 0, 0, 0)));
}

TEST_F(UdpSocketTest, waitForDataCountsEachSocketOnceAndAtMost64)
{
    auto sender = loopbackSocket();
    std::vector<std::unique_ptr<UdpSocket>> owned;
    // Borrowed pointers in the order of `owned`, which has to outlive them.
    std::vector<UdpSocket*> sockets;
    for (int i = 0; i < 70; ++i)
    {
        owned.push_back(loopbackSocket());
        sockets.push_back(owned.back().get());
    }
    EXPECT_EQ(socketLayer->waitForData(sockets, 0.0f), 0);

    // Data on the 66th socket only: it is not among the first 64.
    const u8 byte = 1;
    sender->setRemoteAddress(localOf(*sockets[65]));
    ASSERT_TRUE(sender->send(&byte, 1));
    // Makes sure the datagram has arrived. Without this, the 0 below could just mean that it was
    // still on its way.
    ASSERT_TRUE(waitReadable(*sockets[65]));
    EXPECT_EQ(socketLayer->waitForData(sockets, 0.0f), 0);

    // The first socket listed twice counts once.
    sender->setRemoteAddress(localOf(*sockets[0]));
    ASSERT_TRUE(sender->send(&byte, 1));
    std::vector<UdpSocket*> twice = {sockets[0], sockets[0]};
    // The timeout gives the datagram time to arrive. Waiting does not read it, so the next call
    // finds it again with no timeout; that call gives 1, not 2, because the unread datagram on
    // sockets[65] lies past the 64th entry.
    EXPECT_EQ(socketLayer->waitForData(twice, 5.0f), 1);
    EXPECT_EQ(socketLayer->waitForData(sockets, 0.0f), 1);
}
