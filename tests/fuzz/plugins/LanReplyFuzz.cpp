// Fuzz target of the LAN listing's reply acceptance: a browser's ServerList broadcasts to four
// loopback ports the target holds and takes what comes back while it lists. The input is a
// run of replies, each a control byte and a u16 little-endian length with its text:
//   bits 0-2 the sender: 0-3 the ports the broadcast went to, 4-7 ports outside the range,
//   bit 3    the listing's echo and "\final\" are appended (the reply of a real server).
// Once the listing time is over the list holds at most one record per port of the range, and
// each of them on a port of the range. When KV_FUZZ_SEED_DIR is set, a few well-formed inputs
// are written there first, to start a corpus anew.
#include "plugins/common/QueryReporter.h"
#include "plugins/common/ServerList.h"

#include "platform/sockets/Sockets.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace vesk::matchmaking::lobby;
namespace sockets = platform::sockets;

namespace
{
constexpr unsigned RangePorts = 4;
constexpr unsigned SenderCount = 8;

std::uint32_t listNow = 0;
std::uint32_t listClock()
{
    return listNow;
}

void noReport(ServerList&, int, void*, ServerRecord*, int) {}

struct Senders
{
    Senders()
    {
        sockets::Version granted;
        if (sockets::startup({2, 2}, granted) != sockets::Error::None) std::abort();
        first = freeRange();
        if (first == 0) std::abort();
        for (unsigned i = 0; i < SenderCount; ++i)
        {
            sockets::createUdp(handles[i]);
            const std::uint16_t port = i < RangePorts ? std::uint16_t(first + i) : 0;
            if (sockets::bind(handles[i], sockets::Address::loopback(port)) != sockets::Error::None)
                std::abort();
        }
    }

    // The first of RangePorts consecutive loopback ports that are free now; 0 when none was found.
    static unsigned freeRange()
    {
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            sockets::Handle probe = sockets::InvalidHandle;
            sockets::Address bound;
            sockets::createUdp(probe);
            sockets::bind(probe, sockets::Address::loopback(0));
            sockets::localAddress(probe, bound);
            sockets::close(probe);
            if (bound.port == 0 || bound.port + RangePorts > 65535) continue;
            bool free = true;
            std::vector<sockets::Handle> held;
            for (unsigned i = 0; i < RangePorts && free; ++i)
            {
                sockets::Handle s = sockets::InvalidHandle;
                sockets::createUdp(s);
                free = sockets::bind(s, sockets::Address::loopback(std::uint16_t(bound.port + i))) ==
                       sockets::Error::None;
                held.push_back(s);
            }
            for (sockets::Handle s : held)
                sockets::close(s);
            if (free) return bound.port;
        }
        return 0;
    }

    // Reads what waits at the sender; the broadcast's echo when one is there.
    std::string drain(unsigned i)
    {
        std::string echo;
        for (;;)
        {
            bool readable = false;
            if (sockets::waitReadable(handles[i], std::chrono::microseconds(0), readable) !=
                    sockets::Error::None ||
                !readable)
                return echo;
            char text[2048];
            std::size_t n = 0;
            if (sockets::receiveFrom(handles[i], text, sizeof text, n, browser) != sockets::Error::None)
                return echo;
            std::string value;
            if (findQueryKey(std::string_view(text, n), "echo", value)) echo = value;
        }
    }

    unsigned first = 0;
    std::array<sockets::Handle, SenderCount> handles{};
    sockets::Address browser;
};

void step(std::string& input, std::uint8_t control, const std::string& reply)
{
    input += char(control);
    input += char(reply.size() & 0xFF);
    input += char(reply.size() >> 8);
    input += reply;
}

void writeSeeds(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const std::string& bytes)
    { std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << bytes; };
    std::string real;
    step(real, 0x08, "\\hostname\\Real\\mapname\\Sample\\numplayers\\1\\maxplayers\\16");
    step(real, 0x09, "\\hostname\\Second");
    write("two_servers", real);
    std::string forged;
    for (std::uint8_t sender = 0; sender < SenderCount; ++sender)
        step(forged, sender, "\\hostname\\Forged\\final\\");
    step(forged, 0x08, "\\hostname\\Real\\cookie\\0123456789abcdef");
    write("forged_first", forged);
    std::string cut;
    step(cut, 0x02, "\\hostname\\Cut\\fin");
    step(cut, 0x0A, "");
    write("cut", cut);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Senders senders;
    if (size > 16384) return 0;
    listNow = 0;
    ListNetwork net;
    net.broadcastAddress = "127.0.0.1";
    net.lanListingMs = 100;
    net.maxQueries = 1;
    net.clock = listClock;
    ListLimits limits;
    limits.maxRecords = 64;
    ServerList list(limits, net, noReport, nullptr);
    const std::uint16_t first = std::uint16_t(senders.first), last = std::uint16_t(first + RangePorts - 1);
    if (list.lanUpdate(true, first, last, 1) != ListErrorNone) std::abort();
    std::string echo;
    for (unsigned i = 0; i < SenderCount; ++i)
    {
        const std::string got = senders.drain(i);
        if (i == 0) echo = got;
    }
    if (echo.empty()) std::abort();

    for (std::size_t at = 0; at + 3 <= size;)
    {
        const std::uint8_t control = data[at];
        std::size_t length = std::size_t(data[at + 1]) | std::size_t(data[at + 2]) << 8;
        at += 3;
        length = std::min(length, size - at);
        std::string reply(reinterpret_cast<const char*>(data) + at, length);
        at += length;
        if (control & 8) reply += "\\echo\\" + echo + "\\final\\";
        std::size_t sent = 0;
        sockets::sendTo(senders.handles[control & 7], reply.data(), reply.size(), senders.browser, sent);
        list.think();
    }
    listNow += net.lanListingMs + 1;
    list.think();
    if (list.count() > int(RangePorts)) std::abort();
    std::set<std::uint16_t> ports;
    for (int i = 0; i < list.count(); ++i)
    {
        const ServerRecord* record = list.nth(i);
        if (record == nullptr || record->port < first || record->port > last) std::abort();
        if (!ports.insert(record->port).second) std::abort();
    }
    list.halt();
    list.think();
    for (unsigned i = 0; i < SenderCount; ++i)
        senders.drain(i);
    return 0;
}
