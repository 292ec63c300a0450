// UDP on loopback, broadcast permission, and waiting on several sockets.
#include "SocketTestSupport.h"

#include <unistd.h>

namespace sockets_test
{
namespace
{
class SocketsUdp : public SocketsTest
{
protected:
    // Waits for the next datagram on a socket and receives it.
    ps::Error receiveDatagram(ps::Handle handle, std::string& data, ps::Address& from,
                              std::size_t capacity = 2048)
    {
        bool readable = false;
        if (const ps::Error error = ps::waitReadable(handle, 5s, readable); error != ps::Error::None)
            return error;
        if (!readable) return ps::Error::TimedOut;
        data.assign(capacity, '\0');
        std::size_t got = 0;
        const ps::Error error = ps::receiveFrom(handle, data.data(), data.size(), got, from);
        data.resize(got);
        return error;
    }

    void sendDatagram(ps::Handle handle, const std::string& data, const ps::Address& to)
    {
        std::size_t sent = 0;
        ASSERT_EQ(ps::sendTo(handle, data.data(), data.size(), to, sent), ps::Error::None);
        ASSERT_EQ(sent, data.size());
    }
};

TEST_F(SocketsUdp, RoundTripRepliesToTheSender)
{
    ps::Address addressA, addressB;
    ps::Handle& a = boundUdp(addressA);
    ps::Handle& b = boundUdp(addressB);
    ASSERT_NE(addressA.port, addressB.port);

    sendDatagram(a, "\\status\\", addressB);
    std::string data;
    ps::Address from;
    ASSERT_EQ(receiveDatagram(b, data, from), ps::Error::None);
    EXPECT_EQ(data, "\\status\\");
    EXPECT_EQ(from, addressA);

    sendDatagram(b, "\\final\\", from);
    ASSERT_EQ(receiveDatagram(a, data, from), ps::Error::None);
    EXPECT_EQ(data, "\\final\\");
    EXPECT_EQ(from, addressB);
}

TEST_F(SocketsUdp, DatagramsKeepTheirBoundaries)
{
    ps::Address addressA, addressB;
    ps::Handle& a = boundUdp(addressA);
    ps::Handle& b = boundUdp(addressB);

    // Too long for the buffer: the start arrives with an error, the rest is lost, the next one is whole.
    sendDatagram(a, "0123456789", addressB);
    sendDatagram(a, "", addressB);
    sendDatagram(a, "abc", addressB);

    std::string data;
    ps::Address from;
    EXPECT_EQ(receiveDatagram(b, data, from, 4), ps::Error::MessageTooLong);
    EXPECT_EQ(data, "0123");
    EXPECT_EQ(from, addressA);
    EXPECT_EQ(receiveDatagram(b, data, from), ps::Error::None);
    EXPECT_EQ(data, "");
    EXPECT_EQ(receiveDatagram(b, data, from), ps::Error::None);
    EXPECT_EQ(data, "abc");

    // A non-blocking socket with nothing queued.
    ASSERT_EQ(ps::setNonBlocking(b, true), ps::Error::None);
    char byte;
    std::size_t got = 7;
    EXPECT_EQ(ps::receiveFrom(b, &byte, 1, got, from), ps::Error::WouldBlock);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(ps::receive(b, &byte, 1, got), ps::Error::WouldBlock);
    EXPECT_EQ(ps::receiveFrom(b, &byte, 0, got, from), ps::Error::InvalidArgument);
}

TEST_F(SocketsUdp, BytesAvailableIsTheNextDatagram)
{
    ps::Address addressA, addressB;
    ps::Handle& a = boundUdp(addressA);
    ps::Handle& b = boundUdp(addressB);
    sendDatagram(a, "12345", addressB);
    sendDatagram(a, "123", addressB);
    bool readable = false;
    ASSERT_EQ(ps::waitReadable(b, 5s, readable), ps::Error::None);
    ASSERT_TRUE(readable);
    std::size_t available = 0;
    ASSERT_EQ(ps::bytesAvailable(b, available), ps::Error::None);
    EXPECT_EQ(available, 5u);
}

TEST_F(SocketsUdp, BroadcastNeedsPermission)
{
    // The loopback network's broadcast address: the datagram stays on this machine.
    ps::Address bound;
    ps::Handle& sender = boundUdp(bound);
    const ps::Address broadcast{{127, 255, 255, 255}, bound.port};
    const char text[] = "\\status\\";
    std::size_t sent = 0;
    EXPECT_EQ(ps::sendTo(sender, text, 8, broadcast, sent), ps::Error::AccessDenied);
    ASSERT_EQ(ps::setBroadcast(sender, true), ps::Error::None);
    EXPECT_EQ(ps::sendTo(sender, text, 8, broadcast, sent), ps::Error::None);
    EXPECT_EQ(sent, 8u);
    ASSERT_EQ(ps::setBroadcast(sender, false), ps::Error::None);
    EXPECT_EQ(ps::sendTo(sender, text, 8, broadcast, sent), ps::Error::AccessDenied);
}

TEST_F(SocketsUdp, OptionsThatDoNotApply)
{
    ps::Handle& socket = udp();
    EXPECT_NE(ps::setNoDelay(socket, true), ps::Error::None);
    ps::Handle& stream = tcp();
    ps::Address address;
    // Unbound: the local address is any address, port 0.
    ASSERT_EQ(ps::localAddress(stream, address), ps::Error::None);
    EXPECT_EQ(address, ps::Address::any());
    EXPECT_EQ(ps::peerAddress(stream, address), ps::Error::NotConnected);
}

class SocketsWait : public SocketsUdp
{
};

TEST_F(SocketsWait, ReportsTheReadySockets)
{
    ps::Address addresses[3];
    ps::Handle* sockets[3];
    for (int i = 0; i < 3; ++i)
        sockets[i] = &boundUdp(addresses[i]);

    std::vector<ps::WaitEntry> entries(4);
    for (int i = 0; i < 3; ++i)
        entries[i].handle = *sockets[i];
    entries[3].handle = ps::InvalidHandle; // skipped
    int ready = -1;
    ASSERT_EQ(ps::wait(entries, 0ms, ready), ps::Error::None);
    EXPECT_EQ(ready, 0);
    ASSERT_EQ(ps::wait(entries, 20ms, ready), ps::Error::None);
    EXPECT_EQ(ready, 0);

    sendDatagram(*sockets[0], "x", addresses[1]);
    ASSERT_EQ(ps::wait(entries, 5s, ready), ps::Error::None);
    EXPECT_EQ(ready, 1);
    EXPECT_FALSE(entries[0].readable);
    EXPECT_TRUE(entries[1].readable);
    EXPECT_FALSE(entries[2].readable);
    EXPECT_FALSE(entries[3].readable);

    // Writability is reported only where asked.
    entries[2].wantRead = false;
    entries[2].wantWrite = true;
    ASSERT_EQ(ps::wait(entries, 0ms, ready), ps::Error::None);
    EXPECT_EQ(ready, 2);
    EXPECT_TRUE(entries[2].writable);
    EXPECT_FALSE(entries[1].writable);

    // More sockets than a fixed set would hold, with the ready one last.
    std::vector<ps::WaitEntry> many(100);
    for (ps::WaitEntry& entry : many)
        entry.handle = *sockets[0];
    many.back().handle = *sockets[1];
    ASSERT_EQ(ps::wait(many, 0ms, ready), ps::Error::None);
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(many.back().readable);
}

TEST_F(SocketsWait, BadEntries)
{
    ps::Address address;
    ps::Handle& good = boundUdp(address);
    sendDatagram(good, "x", address);

    ps::Handle& closed = udp();
    const ps::Handle stale = closed;
    ASSERT_EQ(ps::close(closed), ps::Error::None);

    std::vector<ps::WaitEntry> entries(2);
    entries[0].handle = stale;
    entries[1].handle = good;
    int ready = -1;
    EXPECT_EQ(ps::wait(entries, 5s, ready), ps::Error::NotSocket);
    EXPECT_TRUE(entries[0].invalid);
    EXPECT_TRUE(entries[1].readable);
    EXPECT_EQ(ready, 1);

    // Nothing to wait on: an error at once, also without a time limit.
    std::vector<ps::WaitEntry> none(2);
    EXPECT_EQ(ps::wait(none, ps::WaitForever, ready), ps::Error::InvalidArgument);
    EXPECT_EQ(ps::wait({}, ps::WaitForever, ready), ps::Error::InvalidArgument);
    // A time-out too large for the clock is taken as no limit, and a ready socket ends it.
    EXPECT_EQ(ps::wait({&entries[1], 1}, std::chrono::microseconds::max(), ready), ps::Error::None);
    EXPECT_EQ(ready, 1);
}

TEST_F(SocketsWait, ClosedPeerOfAStreamIsReadable)
{
    auto [client, server] = connectedPair();
    ps::WaitEntry entry;
    entry.handle = *client;
    int ready = -1;
    ASSERT_EQ(ps::wait({&entry, 1}, 0ms, ready), ps::Error::None);
    EXPECT_EQ(ready, 0);
    ASSERT_EQ(ps::close(*server), ps::Error::None);
    ASSERT_EQ(ps::wait({&entry, 1}, 5s, ready), ps::Error::None);
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(entry.readable);
}
} // namespace
} // namespace sockets_test
