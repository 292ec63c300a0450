// A player hosting in full screen ("+hostServer 1") meets errors he did not cause: a stranger
// connects at the transport level and sends a payload no game message reads, and a console
// line names a template that does not exist. Both are logged and the hosted game goes on.
#include "LoopbackPeers.h"

#include "foundation/ByteOrder.h"
#include "net/TransportPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
namespace net = vesk::tyr3::net;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

// A transport peer of the test's own on loopback: connects as a client would, then sends
// whatever payload the test gives.
class Stranger
{
public:
    explicit Stranger(std::uint16_t port) : socket(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        connected = socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Stranger()
    {
        if (socket >= 0) ::close(socket);
    }
    Stranger(const Stranger&) = delete;
    Stranger& operator=(const Stranger&) = delete;

    // Asks for a connection until the server accepts (within the seconds given) and confirms it.
    bool connect(int seconds)
    {
        std::vector<u8> request(net::PacketLength::ConnectRequest, 0);
        header(net::PacketType::ConnectRequest, 1).write(request.data());
        vesk::tyr3::writeLE32(request.data() + 7, net::ProtocolVersion);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (connected && std::chrono::steady_clock::now() < deadline)
        {
            ::send(socket, request.data(), request.size(), 0);
            u8 answer[64];
            pollfd wait{socket, POLLIN, 0};
            if (::poll(&wait, 1, 250) <= 0) continue;
            const ssize_t n = ::recv(socket, answer, sizeof answer, 0);
            net::PacketHeader h;
            // The server's challenge: the request again, with its cookie.
            if (n == ssize_t(net::PacketLength::ConnectChallenge) &&
                net::PacketHeader::read(answer, u32(n), h) && h.type == net::PacketType::ConnectChallenge)
            {
                request.resize(net::PacketLength::ConnectRequestWithCookie);
                std::copy(answer + 7, answer + 11, request.begin() + net::PacketLength::ConnectRequest);
                continue;
            }
            if (n != ssize_t(net::PacketLength::ConnectAccept) ||
                !net::PacketHeader::read(answer, u32(n), h) || h.type != net::PacketType::ConnectAccept)
                continue;
            connectionId = answer[7];
            std::vector<u8> confirm(net::PacketLength::ConnectConfirm, 0);
            header(net::PacketType::ConnectConfirm, connectionId).write(confirm.data());
            return ::send(socket, confirm.data(), confirm.size(), 0) == ssize_t(confirm.size());
        }
        return false;
    }

    bool sendPayload(const std::vector<u8>& payload)
    {
        std::vector<u8> datagram(net::DataHeaderSize + payload.size(), 0);
        net::PacketHeader h = header(net::PacketType::Data, connectionId);
        h.sequence = ++sequence;
        h.write(datagram.data());
        vesk::tyr3::writeLE16(datagram.data() + net::PacketHeaderSize, u32(payload.size()));
        std::copy(payload.begin(), payload.end(), datagram.begin() + net::DataHeaderSize);
        return ::send(socket, datagram.data(), datagram.size(), 0) == ssize_t(datagram.size());
    }

private:
    static net::PacketHeader header(u32 type, u8 id)
    {
        net::PacketHeader h;
        h.type = type;
        h.connectionId = id;
        return h;
    }

    int socket;
    bool connected = false;
    u8 connectionId = 0;
    u32 sequence = 0;
};

class HostSurvivesErrors : public e2etest::LoopbackPeers
{
protected:
    e2etest::Peer host{"host", "Hosting level"};
};

TEST_F(HostSurvivesErrors, AStrangersBadPacketAndABadConsoleLineAreLoggedAndTheGameGoesOn)
{
    const std::string address = serveOnFreePort();
    ASSERT_FALSE(address.empty());
    const auto port = std::uint16_t(std::stoi(address.substr(address.find(':') + 1)));
    ASSERT_TRUE(startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    ASSERT_TRUE(ask(host, "rem the game is hosted and its frames turn"));
    ASSERT_NE(logOf(host).find("Hosting level"), std::string::npos) << allLogs();

    // Three bytes naming message type 0, from a connection that then falls silent: its
    // time-out (11 s) passes too before the host is asked again.
    Stranger stranger(port);
    ASSERT_TRUE(stranger.connect(30)) << "the host never accepted the connection";
    ASSERT_TRUE(stranger.sendPayload({0xFF, 0xFF, 0xFF}));
    std::this_thread::sleep_for(std::chrono::seconds(15));
    ASSERT_TRUE(ask(host, "rem still hosting after the bad packet")) << allLogs();

    ASSERT_TRUE(ask(host, "Object.create NoSuchTemplate 1/1/1"));
    ASSERT_TRUE(ask(host, "rem still hosting after the bad line")) << allLogs();
    stop(host);

    const std::string log = logOf(host);
    EXPECT_NE(log.find("NoSuchTemplate not found"), std::string::npos) << log;
    EXPECT_NE(log.find("Shutdown complete"), std::string::npos) << log;
    const std::string errors = read(folderOf(host) + "stderr.txt");
    for (const char* fault : {"Sanitizer", "runtime error", "release error"})
        EXPECT_EQ(errors.find(fault), std::string::npos) << errors;
}
} // namespace
