// What the programs that drive a running game server with crowds of headless clients share:
// the file check values a joiner must answer with, sockets from a chosen loopback address (so
// that a crowd comes from several addresses) and the server's resident memory.
//
//   SourceSocketLayer layer;
//   net::socketLayer = &layer;
//   layer.source = "127.0.0.5";
//   client.connect(port, "Churn1", 1, checks);        // from 127.0.0.5
#pragma once

#include "game/GameTexts.h"
#include "net/SocketLayer.h"
#include "net/UdpSocket.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace servertest
{
namespace net = vesk::tyr3::net;

// The CRC-32 the server checks a joiner's files by; 0 for a file that cannot be read.
inline vesk::tyr3::u32 fileCrc(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    vesk::tyr3::u32 sum = 0xFFFFFFFFu;
    std::vector<char> buffer(1 << 16);
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
        sum = kv::game::updateCrc32(sum, buffer.data(), std::size_t(in.gcount()));
    return ~sum;
}

// The three check words of a server running `program` on the install folder `data`.
inline void fileCheckWords(const std::string& program, const std::string& data, vesk::tyr3::u32 (&words)[3])
{
    words[0] = fileCrc(program);
    words[1] = fileCrc(data + "/Archives/objects.tya");
    words[2] = 0;
}

// The resident memory of a process in MB (VmRSS of /proc/<pid>/status); negative when unreadable.
inline double residentMegabytes(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1.0;
}

// Sockets to the server from a chosen loopback address.
class SourceSocketLayer final : public net::SocketLayer
{
public:
    net::UdpSocket* createSocketTo(const std::string& addressText) override
    {
        net::UdpSocket* socket = createSocketAt(source + ":0", false);
        if (!socket) return nullptr;
        net::NetAddress remote;
        if (socket->resolve(addressText, remote) != 0)
        {
            delete socket;
            return nullptr;
        }
        socket->setRemoteAddress(remote);
        return socket;
    }
    std::string source = "127.0.0.1";
};
} // namespace servertest
