// A transport peer of the test's own: a plain socket that sends hand-built datagrams and
// collects what comes back, driving a server or client without a receive thread until
// the answers it expects have arrived.
#pragma once

#include "NetTestSupport.h"

#include "foundation/ByteOrder.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace nettest
{
using Datagram = std::vector<u8>;

inline Datagram controlPacket(u32 type, u32 length, u8 connectionId = 0)
{
    Datagram d(length, 0);
    PacketHeader h;
    h.connectionId = connectionId;
    h.type = type;
    h.write(d.data());
    return d;
}

inline Datagram connectRequest(const std::string& password, u32 title, u32 protocol = ProtocolVersion)
{
    Datagram d = controlPacket(PacketType::ConnectRequest, PacketLength::ConnectRequest, 1);
    writeLE32(d.data() + 7, protocol);
    writeLE32(d.data() + 11, title);
    std::memcpy(d.data() + 15, password.data(), std::min<size_t>(password.size(), 32));
    return d;
}

// The request again with the cookie of the server's challenge appended.
inline Datagram withCookie(Datagram request, u32 cookie)
{
    request.resize(PacketLength::ConnectRequestWithCookie);
    writeLE32(request.data() + PacketLength::ConnectRequest, cookie);
    return request;
}

// The cookie of a challenge datagram; 0 when it is none.
inline u32 cookieOf(const Datagram& d)
{
    PacketHeader h;
    if (d.size() != PacketLength::ConnectChallenge || !PacketHeader::read(d.data(), u32(d.size()), h) ||
        h.type != PacketType::ConnectChallenge)
        return 0;
    return readLE32(d.data() + PacketHeaderSize);
}

inline Datagram dataDatagram(u8 connectionId, u32 sequence, const std::string& payload, u32 ack = 0,
                             u32 ackBits = 0)
{
    Datagram d(DataHeaderSize + payload.size(), 0);
    PacketHeader h;
    h.connectionId = connectionId;
    h.type = PacketType::Data;
    h.sequence = sequence;
    h.ack = ack;
    h.ackBits = ackBits;
    h.write(d.data());
    writeLE16(d.data() + 7, u32(payload.size()));
    std::memcpy(d.data() + 9, payload.data(), payload.size());
    return d;
}

inline u32 typeOf(const Datagram& d)
{
    PacketHeader h;
    return PacketHeader::read(d.data(), u32(d.size()), h) ? h.type : 0;
}

class RawPeer
{
public:
    // A socket aimed at 127.0.0.1:port.
    explicit RawPeer(u16 port) : socket(socketLayer->createSocketTo("127.0.0.1:" + std::to_string(port)))
    {
        EXPECT_NE(socket, nullptr);
        if (socket) remote = *socket->getRemoteAddress();
    }
    // A socket from another loopback address (127.x.y.z all reach this machine) aimed at
    // 127.0.0.1:port.
    RawPeer(u16 port, const std::string& source) : socket(socketLayer->createSocketAt(source + ":0", false))
    {
        EXPECT_NE(socket, nullptr);
        if (socket)
        {
            EXPECT_EQ(socket->resolve("127.0.0.1:" + std::to_string(port), remote), 0);
        }
    }
    // A socket bound to loopback that waits to be spoken to.
    RawPeer() : socket(socketLayer->createSocketAt("127.0.0.1:0", false)), listening(true)
    {
        EXPECT_NE(socket, nullptr);
    }

    u16 port() const
    {
        NetAddress local;
        EXPECT_TRUE(socket->getLocalAddress(local));
        return local.port();
    }

    void send(const Datagram& d)
    {
        socket->setRemoteAddress(remote);
        ASSERT_TRUE(socket->send(d.data(), int(d.size())));
    }

    // Runs drive() and collects datagrams until `count` have come (bounded, never timed).
    std::vector<Datagram> take(size_t count, const std::function<void()>& drive)
    {
        std::vector<Datagram> got;
        for (int round = 0; round < 500 && got.size() < count; ++round)
        {
            drive();
            socketLayer->waitForData({socket.get()}, 0.01f);
            u8 buffer[MaxDatagramSize];
            while (const int n = socket->receiveFrom(buffer, sizeof buffer))
            {
                got.emplace_back(buffer, buffer + n);
                if (listening) remote = *socket->getRemoteAddress();
            }
        }
        return got;
    }

    // What has arrived by now.
    std::vector<Datagram> drain()
    {
        std::vector<Datagram> got;
        u8 buffer[MaxDatagramSize];
        while (const int n = socket->receiveFrom(buffer, sizeof buffer))
            got.emplace_back(buffer, buffer + n);
        return got;
    }

    std::unique_ptr<UdpSocket> socket;
    NetAddress remote; // where send() goes; a listening peer answers whoever spoke last
    bool listening = false;
};
} // namespace nettest
