// Fuzz target of the host's query parser: the input is one query datagram, answered by a
// reporter on loopback whose callbacks write a few pairs, one of them long enough to be
// split. Every packet sent must stay within the packet size and carry its queryid; the
// answer goes to a socket of the target's own, which is read back after each input.
#include "plugins/common/QueryReporter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vesk::matchmaking::lobby;
namespace sockets = platform::sockets;

namespace
{
int calls = 0;

// Writes its text on the first call of a part and nothing on the next one.
void writeOnce(char* buffer, int length, void* text)
{
    const char* pairs = static_cast<const char*>(text);
    if (++calls % 2 == 1)
        std::snprintf(buffer, std::size_t(length), "%s", pairs);
    else
        buffer[0] = '\0';
}

std::uint32_t now = 0;
std::uint32_t clockTick()
{
    return now += 10;
}

struct Target
{
    Target()
    {
        sockets::Version granted;
        sockets::startup({2, 2}, granted);
        sockets::createUdp(client);
        sockets::bind(client, sockets::Address::loopback(0));
        sockets::localAddress(client, clientAddress);
        longPairs = "\\hostname\\" + std::string(1300, 'h') + "\\mapname\\" + std::string(200, 'm');
        ReporterOptions options;
        options.repliesPerSecond = 100000;
        if (qr_init(reporter, "127.0.0.1", 0, "kvrath2031d", "tK3yQ9", writeOnce, writeOnce, writeOnce,
                    writeOnce, const_cast<char*>(longPairs.c_str()), options) != ReporterStarted)
            std::abort();
        reporter.clock = clockTick;
    }

    QueryReporter reporter;
    std::string longPairs;
    sockets::Handle client = sockets::InvalidHandle;
    sockets::Address clientAddress;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Target target;
    calls = 0;
    parseQuery(target.reporter, reinterpret_cast<const char*>(data), size, target.clientAddress);
    bool readable = false;
    while (sockets::waitReadable(target.client, std::chrono::microseconds(0), readable) ==
               sockets::Error::None &&
           readable)
    {
        char packet[4096];
        std::size_t n = 0;
        sockets::Address from;
        if (sockets::receiveFrom(target.client, packet, sizeof packet, n, from) != sockets::Error::None)
            std::abort();
        const std::string text(packet, n);
        if (text.size() > MaxPacketText + 32) std::abort();
        if (text.rfind("\\queryid\\") == std::string::npos) std::abort();
    }
    return 0;
}
