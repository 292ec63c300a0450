// Fuzz target of the remote console's request parser: the input is what a client sends over
// its TCP connection to a RemoteConsole on loopback, whose services are the real three over a
// console with the test members. The first two input bytes split the rest: the first part is
// sent, the server updated, then the second part (so that fields cut between two reads are
// met). Afterwards the clock passes the stall time-out, so that a half-sent request is
// dropped. What comes back must be whole replies (a count, then lines of a length with their
// text and a zero byte), and the server holds no more connections than its limit.
// When KV_FUZZ_SEED_DIR is set, a few well-formed requests are written there first, to start a
// corpus anew.
#include "console/ConsoleTestSupport.h"
#include "console/RemoteConsole.h"
#include "console/RemoteConsoleServices.h"
#include "fuzz/FuzzQuietLog.h"

#include "platform/sockets/Sockets.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;
namespace ps = platform::sockets;

namespace
{
std::chrono::steady_clock::time_point clockNow;
std::chrono::steady_clock::time_point readClock()
{
    return clockNow;
}

struct Server
{
    Server() : remote(0), messages(console), run(console)
    {
        RemoteConsoleLimits limits;
        limits.maxLines = 16;
        limits.maxLineLength = 512;
        limits.maxRequestBytes = 4096;
        limits.maxConnections = 2;
        limits.maxLinesPerUpdate = 32;
        remote.setLimits(limits);
        remote.setClock(&readClock);
        remote.registerService(&messages);
        remote.registerService(&run);
        remote.registerService(&log);
        log.queue("a line of the log");
        if (!remote.update() || !remote.isListening()) std::abort();
    }

    Console console;
    RemoteConsole remote;
    ConsoleMessageService messages;
    ConsoleRunService run;
    LogStoreService log;
};

void putU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char(value >> (8 * i));
}

std::string request(const std::vector<std::string>& lines)
{
    std::string out;
    putU32(out, std::uint32_t(lines.size()));
    for (const std::string& line : lines)
    {
        putU32(out, std::uint32_t(line.size() + 1));
        out += line;
        out += '\0';
    }
    return out;
}

void writeSeeds(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const std::string& split, const std::string& bytes)
    { std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << split << bytes; };
    write("message", std::string("\x10\x00", 2),
          request({"ConsoleMessage 0", "testObj.add 1 2", "testObj.level"}));
    write("two_requests", std::string("\x05\x00", 2),
          request({"ConsoleRun 0", "x"}) + request({"LogService 0"}) + request({"ConsoleMessage 1", "rem"}));
    write("unknown_service", std::string("\x00\x01", 2), request({"NoSuch 0", "line\nwith\nline ends"}));
    write("cut", std::string("\x09\x00", 2), request({"ConsoleMessage 0", "testObj.add 1 2"}).substr(0, 20));
}

// Reads what has come back; false when it is not a run of whole replies so far.
bool readReplies(ps::Handle client, std::string& got)
{
    for (;;)
    {
        char buffer[4096];
        std::size_t n = 0;
        const ps::Error error = ps::receive(client, buffer, sizeof buffer, n);
        if (error != ps::Error::None || n == 0) break;
        got.append(buffer, n);
    }
    // Each reply: a count of lines, each line a length (characters + 1) and a zero-ended text.
    std::size_t at = 0;
    const auto u32At = [&](std::size_t p)
    {
        return std::uint32_t(std::uint8_t(got[p])) | std::uint32_t(std::uint8_t(got[p + 1])) << 8 |
               std::uint32_t(std::uint8_t(got[p + 2])) << 16 | std::uint32_t(std::uint8_t(got[p + 3])) << 24;
    };
    while (at + 4 <= got.size())
    {
        std::uint32_t count = u32At(at);
        std::size_t p = at + 4;
        for (; count > 0 && p + 4 <= got.size(); --count)
        {
            const std::uint32_t length = u32At(p);
            if (length == 0) return false;
            if (p + 4 + length > got.size()) break;
            if (got[p + 4 + length - 1] != '\0') return false;
            p += 4 + length;
        }
        if (count > 0) break; // the rest has not come yet
        at = p;
    }
    got.erase(0, at);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    consoletest::registerTestMembers();
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Server server;
    if (size < 2 || size > 16384) return 0;
    const std::size_t split =
        std::min<std::size_t>(size - 2, std::size_t(data[0]) | std::size_t(data[1]) << 8);
    const char* bytes = reinterpret_cast<const char*>(data) + 2;

    ps::Handle client = ps::InvalidHandle;
    if (ps::createTcp(client) != ps::Error::None) std::abort();
    if (ps::connect(client, ps::Address::loopback(server.remote.getBoundPort())) != ps::Error::None)
        std::abort();
    ps::setNonBlocking(client, true);
    server.remote.update();
    std::string got;
    for (const auto& [from, count] : {std::pair{std::size_t(0), split}, std::pair{split, size - 2 - split}})
    {
        std::size_t sent = 0;
        if (count > 0 && ps::send(client, bytes + from, count, sent) != ps::Error::None) break;
        for (int i = 0; i < 4; ++i)
        {
            server.remote.update();
            if (!readReplies(client, got)) std::abort();
        }
    }
    if (server.remote.getConnectionCount() > server.remote.getLimits().maxConnections) std::abort();
    // A request still half read is dropped once the stall time-out has passed.
    clockNow += server.remote.getLimits().stallTimeout + std::chrono::milliseconds(1);
    server.remote.update();
    if (!readReplies(client, got)) std::abort();
    ps::close(client);
    clockNow += server.remote.getLimits().idleTimeout + std::chrono::milliseconds(1);
    server.remote.update();
    server.remote.update();
    if (server.remote.getConnectionCount() != 0) std::abort();
    return 0;
}
