// Fuzz target of the transport server's datagram path: what strangers and clients send to a
// NetServer on loopback (probes, connect requests with and without the cookie of its
// challenge, confirms, data, keep-alives, disconnects), in plain or secure mode, the clock
// stepped by the input. The first input byte sets the server up (bit 0 secure mode, bit 1 a
// password, bits 2-3 the connection limit less one); then come steps of a control byte and,
// unless it steps the clock, a u16 little-endian length and a datagram:
//   bits 0-1 the sending peer (of three loopback sockets; 3 is the first again),
//   bit 2    a connect request of cookie length gets the cookie the server asks of the peer,
//   bit 3    the connection id byte becomes the id the server gave the peer,
//   bit 7    no datagram: the clock moves on by the next u16 milliseconds.
// The server is updated after each step and every payload and event taken out. What it sends
// a peer it has not accepted stays within twice what that peer sent in the step (no
// amplification); a payload fits its buffer; connections stay within the id range.
// When KV_FUZZ_SEED_DIR is set, a few well-formed inputs are written there first, to start a
// corpus anew.
#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "io/NetworkSettings.h"
#include "net/NetServer.h"
#include "net/ReceiveThread.h"
#include "net/SocketLayer.h"
#include "net/TransportPacket.h"
#include "net/UdpSocket.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::net
{
bool relativeCompressionEnabled = true;
SocketLayer* socketLayer = nullptr;

// The server runs without a receive thread here.
bool startReceiveThread(std::thread&, const char*, std::function<void()>)
{
    std::abort();
}
} // namespace vesk::tyr3::net

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
constexpr int PeerCount = 3;
constexpr u32 Title = 7;

void quietLog(i32, const std::string&, const std::string&, i32, const std::string&, const std::string&,
              const std::string&)
{
}

i64 milliseconds = 0;
i64 readClock()
{
    return milliseconds * 10000;
}

struct Peer
{
    std::unique_ptr<UdpSocket> socket;
    NetAddress address;
    i32 id = -1;
};

std::array<Peer, PeerCount>& peers()
{
    static std::array<Peer, PeerCount> all;
    return all;
}

std::vector<u8> header(u32 type, u32 length, u8 connectionId = 0)
{
    std::vector<u8> d(length, 0);
    PacketHeader h;
    h.connectionId = connectionId;
    h.type = type;
    h.write(d.data());
    return d;
}

std::vector<u8> connectRequest(bool withCookie)
{
    std::vector<u8> d =
        header(PacketType::ConnectRequest,
               withCookie ? PacketLength::ConnectRequestWithCookie : PacketLength::ConnectRequest, 1);
    writeLE32(d.data() + 7, ProtocolVersion);
    writeLE32(d.data() + 11, Title);
    return d;
}

void step(std::vector<u8>& input, u8 control, const std::vector<u8>& datagram)
{
    input.push_back(control);
    input.push_back(u8(datagram.size()));
    input.push_back(u8(datagram.size() >> 8));
    input.insert(input.end(), datagram.begin(), datagram.end());
}

void writeSeed(const std::string& dir, const std::string& name, const std::vector<u8>& bytes)
{
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeSeeds(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    // A join: request, request with the cookie, confirm, data, keep-alive, disconnect.
    std::vector<u8> join = {0x04};
    step(join, 0, connectRequest(false));
    step(join, 0x04, connectRequest(true));
    step(join, 0x08, header(PacketType::ConnectConfirm, PacketLength::ConnectConfirm));
    std::vector<u8> data = header(PacketType::Data, DataHeaderSize + 4);
    writeLE16(data.data() + 7, 4);
    step(join, 0x08, data);
    step(join, 0x08, header(PacketType::KeepAlive, PacketLength::KeepAlive));
    std::vector<u8> bye = header(PacketType::Disconnect, PacketLength::Disconnect);
    writeLE32(bye.data() + 7, 13);
    step(join, 0x08, bye);
    writeSeed(dir, "join.bin", join);

    // Probes, short and full, from two peers; a stale cookie after the clock moved on.
    std::vector<u8> probes = {0x00};
    step(probes, 1, header(PacketType::ServerProbe, PacketHeaderSize));
    step(probes, 2, header(PacketType::ServerProbe, PacketLength::FullProbe));
    probes.insert(probes.end(), {0x80, 0x50, 0xC3});
    step(probes, 0x05, connectRequest(true));
    writeSeed(dir, "probes.bin", probes);

    // A full server of one place: two peers join, the second is refused; the first times out.
    std::vector<u8> full = {0x00};
    for (u8 peer : {0, 1})
    {
        step(full, peer | 0x04, connectRequest(true));
        step(full, peer | 0x08, header(PacketType::ConnectConfirm, PacketLength::ConnectConfirm));
    }
    full.insert(full.end(), {0x80, 0x60, 0xEA});
    writeSeed(dir, "full.bin", full);

    // Secure mode: a plain request is refused, a handshake datagram of nonsense read.
    std::vector<u8> secure = {0x01};
    step(secure, 0x04, connectRequest(true));
    step(secure, 0, {0x01, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    writeSeed(dir, "secure.bin", secure);
}

// Takes every datagram waiting at the peer; the bytes, and the id of an accept.
u32 drain(Peer& peer)
{
    u32 bytes = 0;
    u8 buffer[MaxDatagramSize];
    while (const int n = peer.socket->receiveFrom(buffer, sizeof buffer))
    {
        if (n < 0) break;
        bytes += u32(n);
        PacketHeader h;
        if (n == int(PacketLength::ConnectAccept) && PacketHeader::read(buffer, u32(n), h) &&
            h.type == PacketType::ConnectAccept)
            peer.id = buffer[7];
    }
    return bytes;
}

void takeEverything(NetServer& server)
{
    u8 payload[MaxPayloadSize];
    for (int i = 0; i < 4096; ++i)
    {
        i32 id = -1;
        u32 size = 0;
        if (server.receive(id, payload, sizeof payload, size) == NetNothingToReceive) return;
        if (size > MaxPayloadSize || id < 0 || id >= i32(NetServer::MaxConnectionLimit)) std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (i32 level = 0; level < LogLevelCount; ++level)
        setLogSink(level, &quietLog);
    MillisecondClock::setCounterSource(&readClock);
    if (!socketLayer->startup()) std::abort();
    for (Peer& peer : peers())
    {
        peer.socket.reset(socketLayer->createSocketAt("127.0.0.1:0", false));
        if (!peer.socket || !peer.socket->getLocalAddress(peer.address)) std::abort();
    }
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    if (size < 1 || size > 16384) return 0;
    milliseconds = 0;
    RefPtr<NetServer> server(new NetServer);
    server->setTitleVersion(Title);
    server->setSecureMode(data[0] & 1);
    if (data[0] & 2) server->setPassword("pass");
    server->setMaxConnections(u32((data[0] >> 2) & 3) + 1);
    if (server->start("127.0.0.1", 0, false) != NetDone) std::abort();
    NetAddress serverAddress = NetAddress::ipv4(127, 0, 0, 1, server->getBoundPort());
    for (Peer& peer : peers())
    {
        peer.id = -1;
        drain(peer);
    }

    size_t at = 1;
    while (at + 3 <= size)
    {
        const u8 control = data[at];
        const u32 value = readLE16(data + at + 1);
        at += 3;
        if (control & 0x80)
            milliseconds += value;
        else
        {
            const u32 length = value < size - at ? value : u32(size - at);
            std::vector<u8> datagram(data + at, data + at + length);
            at += length;
            Peer& peer = peers()[(control & 3) % PeerCount];
            if ((control & 4) && length == PacketLength::ConnectRequestWithCookie)
                writeLE32(datagram.data() + PacketLength::ConnectRequest, server->cookieFor(peer.address));
            if ((control & 8) && length > 0 && peer.id >= 0) datagram[0] = u8(peer.id);
            peer.socket->setRemoteAddress(serverAddress);
            if (!datagram.empty()) peer.socket->send(datagram.data(), int(datagram.size()));
            const bool accepted = peer.id >= 0;
            i32 timedOut = -1;
            server->update(timedOut);
            takeEverything(*server);
            const u32 back = drain(peer);
            // Nothing beyond twice its own bytes to an address that has not shown it receives.
            if (!accepted && peer.id < 0 && back > 2 * length) std::abort();
            continue;
        }
        i32 timedOut = -1;
        server->update(timedOut);
        takeEverything(*server);
        for (Peer& peer : peers())
            drain(peer);
    }
    if (server->getConnectionCount() > NetServer::MaxConnectionLimit) std::abort();
    server->stop();
    return 0;
}
