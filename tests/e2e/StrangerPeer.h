// A peer of the test's own that speaks the transport by hand on loopback: a stranger who
// probes, asks for connections and sends what payload a test gives.
//
//   e2etest::Stranger stranger(port);
//   ASSERT_GE(stranger.joinWithin(30), 0);
//   stranger.sendData({0xFF, 0xFF, 0xFF});
#pragma once

#include "foundation/ByteOrder.h"
#include "net/TransportPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e2etest
{
namespace net = vesk::tyr3::net;
using vesk::tyr3::u32;
using vesk::tyr3::u8;
using Bytes = std::vector<u8>;

inline Bytes controlPacket(u32 type, u32 length, u8 connectionId = 0)
{
    Bytes d(length, 0);
    net::writeControlHeader(d.data(), type, connectionId);
    return d;
}

inline u32 typeOf(const Bytes& d)
{
    net::PacketHeader h;
    return net::PacketHeader::read(d.data(), u32(d.size()), h) ? h.type : 0;
}

// A connect request with the password (at most 31 characters), of no title version.
inline Bytes connectRequest(const std::string& password = "")
{
    Bytes d = controlPacket(net::PacketType::ConnectRequest, net::PacketLength::ConnectRequest, 1);
    vesk::tyr3::writeLE32(d.data() + 7, net::ProtocolVersion);
    std::memcpy(d.data() + 15, password.data(),
                std::min<std::size_t>(password.size(), net::PasswordFieldSize - 1));
    return d;
}

// A plain UDP socket on loopback: what a stranger sends by hand.
class Stranger
{
public:
    // From 127.0.0.1, or from another loopback address (127.x.y.z all reach this machine).
    explicit Stranger(std::uint16_t serverPort, u32 from = INADDR_LOOPBACK)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(from);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        server.sin_family = AF_INET;
        server.sin_port = htons(serverPort);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Stranger()
    {
        if (fd >= 0) ::close(fd);
    }
    Stranger(const Stranger&) = delete;
    Stranger& operator=(const Stranger&) = delete;

    void send(const Bytes& d)
    {
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&server), sizeof server);
    }

    // The next datagram within the wait; empty when none came.
    Bytes receive(int waitMs)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return {};
        Bytes d(2048);
        const ssize_t n = ::recv(fd, d.data(), d.size(), 0);
        d.resize(n > 0 ? std::size_t(n) : 0);
        return d;
    }

    // The next datagram of one of the types within the wait (others are skipped).
    Bytes receiveOf(std::initializer_list<u32> types, int waitMs = 3000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            Bytes d = receive(50);
            for (u32 t : types)
                if (!d.empty() && typeOf(d) == t) return d;
        }
        return {};
    }

    // The handshake with the cookie of the server's challenge: the connection id, or minus
    // the reject's reason, or -1000 when the server did not answer (within `waitMs` each step).
    int join(const std::string& password = "", int waitMs = 3000)
    {
        const Bytes request = connectRequest(password);
        send(request);
        const Bytes challenge = receiveOf({net::PacketType::ConnectChallenge}, waitMs);
        if (challenge.size() != net::PacketLength::ConnectChallenge) return -1000;
        Bytes withCookie = request;
        withCookie.resize(net::PacketLength::ConnectRequestWithCookie);
        std::memcpy(withCookie.data() + net::PacketLength::ConnectRequest, challenge.data() + 7, 4);
        send(withCookie);
        const Bytes reply =
            receiveOf({net::PacketType::ConnectAccept, net::PacketType::ConnectReject}, waitMs);
        if (typeOf(reply) == net::PacketType::ConnectReject)
            return -int(vesk::tyr3::readLE32(reply.data() + 7));
        if (reply.size() != net::PacketLength::ConnectAccept) return -1000;
        id = reply[7];
        send(controlPacket(net::PacketType::ConnectConfirm, net::PacketLength::ConnectConfirm, id));
        return id;
    }

    // Joins, asking again until the server answers within the seconds given (a host that is
    // still starting answers nothing yet): the connection id, or what the last try gave.
    int joinWithin(int seconds, const std::string& password = "")
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int result = join(password);
        while (result == -1000 && std::chrono::steady_clock::now() < deadline)
            result = join(password);
        return result;
    }

    // A data packet with the payload, the next in sequence.
    void sendData(const Bytes& payload)
    {
        Bytes d(net::DataHeaderSize + payload.size(), 0);
        net::PacketHeader h;
        h.connectionId = id;
        h.type = net::PacketType::Data;
        h.sequence = ++sequence & net::SequenceMask;
        h.write(d.data());
        vesk::tyr3::writeLE16(d.data() + net::PacketHeaderSize, u32(payload.size()));
        std::memcpy(d.data() + net::DataHeaderSize, payload.data(), payload.size());
        send(d);
    }

    int fd = -1;
    sockaddr_in server{};
    u8 id = 0;
    u32 sequence = 0;
};
} // namespace e2etest
