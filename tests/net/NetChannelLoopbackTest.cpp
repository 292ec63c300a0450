// Two channels over real sockets on loopback, with the sockets' loss imitation on.
#include "NetTestSupport.h"

#include "foundation/ByteOrder.h"
#include "foundation/Random.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace nettest;

namespace
{
struct End
{
    NetChannel channel;
    std::unique_ptr<UdpSocket> socket;
    u32 next = 0;               // number of the next payload
    std::vector<u32> sentOrder; // payload numbers in send order
    std::set<u32> received;     // payload numbers that arrived
    std::vector<bool> reports;  // delivery notifications, in the order they came
    u32 protocolErrors = 0;
};

class NetChannelLoopbackTest : public SocketLayerTest
{
protected:
    void connect(End& a, End& b)
    {
        a.socket = loopbackSocket();
        b.socket = loopbackSocket();
        a.channel.setConnectionId(7);
        b.channel.setConnectionId(7);
        a.channel.setAddress(NetAddress::ipv4(127, 0, 0, 1, localOf(*b.socket).port()));
        b.channel.setAddress(NetAddress::ipv4(127, 0, 0, 1, localOf(*a.socket).port()));
    }

    // One round of an end: a numbered packet while any are left, a flush and a keep-alive.
    static void transmit(End& e, u32 total)
    {
        if (e.next < total)
        {
            u8 payload[8] = {};
            writeLE32(payload, e.next);
            if (e.channel.send(payload, sizeof payload, 0) == NetDone) e.sentOrder.push_back(e.next++);
        }
        e.channel.flush(*e.socket);
        u8 keepAlive[PacketLength::KeepAlive] = {};
        PacketHeader h;
        h.connectionId = 7;
        h.type = PacketType::KeepAlive;
        h.write(keepAlive);
        writeLE32(keepAlive + 7, e.channel.now());
        e.channel.sendKeepAlive(keepAlive, *e.socket);
    }

    // Takes every datagram waiting on the end's socket.
    static void pump(End& e)
    {
        u8 datagram[MaxDatagramSize];
        while (const int n = e.socket->receiveFrom(datagram, sizeof datagram))
        {
            PacketHeader h;
            if (!PacketHeader::read(datagram, u32(n), h)) continue;
            if (h.type == PacketType::Data)
            {
                if (e.channel.receiveData(datagram, u32(n)) == NetDisconnected) ++e.protocolErrors;
            }
            else if (h.type == PacketType::KeepAlive)
            {
                if (!e.channel.processAck(h.ack, h.ackBits)) ++e.protocolErrors;
                e.channel.noteUnseen(datagram, u32(n));
            }
        }
        u8 payload[MaxPayloadSize];
        u32 size = 0;
        while (e.channel.receive(payload, sizeof payload, size) == NetDone)
            if (size >= 4) e.received.insert(readLE32(payload));
        bool delivered = false;
        while (e.channel.popDelivery(delivered))
            e.reports.push_back(delivered);
    }

    static bool settled(const End& e, u32 total)
    {
        return e.next == total && e.channel.pendingSends() == 0 && e.reports.size() == e.sentOrder.size();
    }

    // Each sent payload's report says whether the far end got it.
    static void expectReportsMatch(const End& sender, const End& receiver)
    {
        ASSERT_EQ(sender.reports.size(), sender.sentOrder.size());
        u32 lost = 0;
        for (size_t i = 0; i < sender.sentOrder.size(); ++i)
        {
            const bool arrived = receiver.received.count(sender.sentOrder[i]) > 0;
            EXPECT_EQ(sender.reports[i], arrived) << "packet " << i;
            lost += arrived ? 0 : 1;
        }
        EXPECT_GT(lost, 0u);
        EXPECT_LT(lost, sender.sentOrder.size());
        EXPECT_EQ(sender.channel.getOutgoingLost(), lost);
    }
};
} // namespace

TEST_F(NetChannelLoopbackTest, everyPacketIsReportedOnceInSendOrderUnderLoss)
{
    crtSrand(2031);
    End a, b;
    connect(a, b);
    a.socket->setLossFraction(0.3f);
    b.socket->setLossFraction(0.3f);
    constexpr u32 total = 300;
    for (int round = 0; round < 20000 && !(settled(a, total) && settled(b, total)); ++round)
    {
        transmit(a, total);
        transmit(b, total);
        socketLayer->waitForData({a.socket.get(), b.socket.get()}, 0.05f);
        pump(a);
        pump(b);
    }
    crtSrand(1);
    EXPECT_EQ(a.protocolErrors + b.protocolErrors, 0u);
    ASSERT_TRUE(settled(a, total));
    ASSERT_TRUE(settled(b, total));
    expectReportsMatch(a, b);
    expectReportsMatch(b, a);
    EXPECT_EQ(a.sentOrder.size(), total);
}

TEST_F(NetChannelLoopbackTest, withoutLossEveryPacketIsDelivered)
{
    End a, b;
    connect(a, b);
    constexpr u32 total = 100;
    for (int round = 0; round < 5000 && !(settled(a, total) && settled(b, total)); ++round)
    {
        transmit(a, total);
        socketLayer->waitForData({b.socket.get()}, 0.05f);
        pump(b);
        transmit(b, 0);
        socketLayer->waitForData({a.socket.get()}, 0.05f);
        pump(a);
    }
    ASSERT_TRUE(settled(a, total));
    EXPECT_TRUE(std::all_of(a.reports.begin(), a.reports.end(), [](bool d) { return d; }));
    EXPECT_EQ(b.received.size(), total);
    EXPECT_EQ(b.channel.getIncomingLost(), 0u);
}
