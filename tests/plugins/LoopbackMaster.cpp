#include "LoopbackMaster.h"

#include "plugins/common/Challenge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <regex>
#include <thread>

namespace mastertest
{
namespace
{
using MasterClock = std::chrono::steady_clock;

// Binds to port 0 on loopback, so the system picks a free port and getsockname reads it back into
// `port`. On failure it returns -1, leaves `port` as it was and keeps no descriptor open.
int masterSocket(std::uint16_t& port)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        ::close(s);
        return -1;
    }
    port = ntohs(address.sin_port);
    return s;
}

// Negative waits become 0, because poll would take them as no time limit; a caller past its
// deadline thus gets one last look without waiting. An error or a poll interrupted by a signal
// counts as not readable.
bool masterReadable(int s, int milliseconds)
{
    pollfd entry{s, POLLIN, 0};
    return ::poll(&entry, 1, std::max(0, milliseconds)) == 1 && (entry.revents & POLLIN) != 0;
}

int msUntil(MasterClock::time_point deadline)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - MasterClock::now()).count());
}

// The key-scheduled permutation of the challenge encoder, then one output byte per input
// byte, the walk advanced by each input byte plus one.
std::string encodedChallenge(const std::string& gameKey, const std::string& challenge)
{
    unsigned char box[256];
    std::iota(box, box + 256, 0);
    unsigned k = 0;
    // An empty key leaves the box in its starting order, and the test also avoids a modulo by
    // zero.
    for (unsigned i = 0; i < 256 && !gameKey.empty(); ++i)
    {
        k = (k + box[i] + static_cast<unsigned char>(gameKey[i % gameKey.size()])) & 0xFFu;
        std::swap(box[i], box[k]);
    }
    std::string out = challenge;
    unsigned a = 0, b = 0;
    for (char& c : out)
    {
        const unsigned char in = static_cast<unsigned char>(c);
        // The step depends on the plain byte, so `in` is read before c is overwritten, and a
        // changed byte alters the walk for those after it. With a first byte 'A' (65), a goes from
        // 0 to 66.
        a = (a + in + 1) & 0xFFu;
        b = (b + box[a]) & 0xFFu;
        std::swap(box[a], box[b]);
        c = char(in ^ box[(box[a] + box[b]) & 0xFFu]);
    }
    return out;
}

// Base64 of whole groups of three bytes (zeros fill the last), no '='.
std::string base64Groups(std::string bytes)
{
    static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t groups = (bytes.size() + 2) / 3;
    bytes.resize(groups * 3, '\0');
    std::string out;
    for (std::size_t g = 0; g < groups; ++g)
    {
        // Through unsigned char, since a negative char would spread its sign bits over the whole
        // of `bits`.
        const auto byte = [&](std::size_t i)
        { return unsigned(static_cast<unsigned char>(bytes[g * 3 + i])); };
        // Bytes 1, 2, 3 give 0x010203, whose four six-bit parts are 0, 16, 8 and 3: "AQID".
        const unsigned bits = byte(0) << 16 | byte(1) << 8 | byte(2);
        out += letters[bits >> 18 & 63];
        out += letters[bits >> 12 & 63];
        out += letters[bits >> 6 & 63];
        out += letters[bits & 63];
    }
    return out;
}
} // namespace

std::string validateFor(const std::string& gameKey, const std::string& challenge)
{
    return base64Groups(encodedChallenge(gameKey, challenge));
}

// The client's answer to the master: the game key is XORed over the encoded bytes before the
// Base64 step. The shorter of the two ends the loop, so with a key of 6 and a challenge of 8 the
// last two bytes stay as encoded.
std::string masterValidateFor(const std::string& gameKey, const std::string& challenge)
{
    std::string encoded = encodedChallenge(gameKey, challenge);
    for (std::size_t i = 0; i < encoded.size() && i < gameKey.size(); ++i)
        encoded[i] = char(encoded[i] ^ gameKey[i]);
    return base64Groups(encoded);
}

// Returns the first match in packet order. A missing key and an empty value both give an empty
// string.
std::string replyValue(const std::vector<std::string>& packets, const std::string& key)
{
    const std::string pattern = "\\" + key + "\\";
    for (const std::string& packet : packets)
    {
        // Keys sit at the 1st, 3rd, 5th ... backslash.
        std::size_t at = 0;
        // Steps over whole key and value pairs, so a value that reads like the key is not taken
        // for it. In "\a\1\b\2" the first round has at = 0, keyEnd = 2, valueEnd = 4, and the next
        // starts at 4.
        while (at < packet.size())
        {
            const std::size_t keyEnd = packet.find('\\', at + 1);
            if (keyEnd == std::string::npos) break;
            // The last value has no backslash after it; npos is cut to the packet's size, which
            // also ends the loop.
            const std::size_t valueEnd = std::min(packet.find('\\', keyEnd + 1), packet.size());
            if (packet.compare(at, keyEnd + 1 - at, pattern) == 0)
                return packet.substr(keyEnd + 1, valueEnd - keyEnd - 1);
            at = valueEnd;
        }
    }
    return {};
}

// The whole text must fit the form; otherwise `out` is left untouched and receive() fills in the
// raw text itself.
bool parseHeartbeat(const std::string& text, Heartbeat& out)
{
    static const std::regex form(R"(^\\heartbeat\\(\d+)\\gamename\\([^\\]*)(\\statechanged\\(\d+))?$)");
    std::smatch match;
    if (!std::regex_match(text, match, form)) return false;
    out.text = text;
    out.queryPort = std::stoi(match[1]);
    out.gameName = match[2];
    out.stateChanged = match[4].matched ? std::stoi(match[4]) : 0;
    return true;
}

LoopbackMaster::LoopbackMaster(std::string gameKey) : key(std::move(gameKey))
{
    socket = masterSocket(heartbeatPort);
    if (socket < 0) heartbeatPort = 0;
}

LoopbackMaster::~LoopbackMaster()
{
    if (socket >= 0) ::close(socket);
}

std::vector<Heartbeat> LoopbackMaster::receive(std::chrono::milliseconds wait)
{
    std::vector<Heartbeat> fresh;
    if (socket < 0) return fresh;
    // The wait is for the first datagram; after it the loop takes what is already queued and
    // returns.
    int waitMs = int(wait.count());
    while (masterReadable(socket, waitMs))
    {
        waitMs = 0;
        char text[1500];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = ::recvfrom(socket, text, sizeof text, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n < 0) break;
        Heartbeat beat;
        if (!parseHeartbeat(std::string(text, std::size_t(n)), beat)) beat.text.assign(text, std::size_t(n));
        char ip[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        beat.senderIp = ip;
        beat.senderPort = ntohs(from.sin_port);
        fresh.push_back(beat);
        heartbeats.push_back(beat);
    }
    return fresh;
}

std::optional<Heartbeat> LoopbackMaster::waitForHeartbeat(std::chrono::seconds limit,
                                                          const std::function<bool(const Heartbeat&)>& test)
{
    // Beats recorded by earlier calls count too, so one of them can end the wait at once. A test
    // that wants a new beat has to tell it apart in its condition.
    for (const Heartbeat& beat : heartbeats)
        if (test(beat)) return beat;
    const auto deadline = MasterClock::now() + limit;
    while (MasterClock::now() < deadline)
        for (const Heartbeat& beat : receive(std::chrono::milliseconds(200)))
            if (test(beat)) return beat;
    return std::nullopt;
}

std::vector<std::string> LoopbackMaster::query(const std::string& ip, std::uint16_t port,
                                               const std::string& text, std::chrono::milliseconds timeout)
{
    std::vector<std::string> packets;
    std::uint16_t own = 0;
    const int s = masterSocket(own);
    if (s < 0) return packets;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.c_str(), &to.sin_addr);
    ::sendto(s, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const auto deadline = MasterClock::now() + timeout;
    while (masterReadable(s, msUntil(deadline)))
    {
        char packet[1500];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = ::recvfrom(s, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &size);
        // Only the queried address and port count.
        if (n < 0 || from.sin_port != to.sin_port || from.sin_addr.s_addr != to.sin_addr.s_addr) continue;
        packets.emplace_back(packet, std::size_t(n));
        // The packet with final ends the query, and packets arriving behind it are not collected.
        // Without a final, the result is what came in before the timeout.
        if (packets.back().find("\\final\\") != std::string::npos) break;
    }
    ::close(s);
    return packets;
}

// Returns an empty string for a good reply, else the first problem found. Packets have to be
// numbered from 1 in the order received, so a reply that arrives out of order is reported.
std::string LoopbackMaster::checkReply(const std::vector<std::string>& packets,
                                       const std::string& challenge) const
{
    if (packets.empty()) return "no reply";
    // Anchored at the end, so queryid must be the packet's last pair. In "\queryid\12.2" the 12
    // has to be the same throughout the reply, and the 2 is the packet's place in it.
    static const std::regex queryId(R"(\\queryid\\(\d+)\.(\d+)$)");
    std::string firstQuery;
    for (std::size_t i = 0; i < packets.size(); ++i)
    {
        std::smatch match;
        if (!std::regex_search(packets[i], match, queryId))
            return "packet " + std::to_string(i + 1) + " has no queryid";
        if (i == 0) firstQuery = match[1];
        if (match[1] != firstQuery) return "packets of different queries";
        if (match[2] != std::to_string(i + 1))
            return "packet " + std::to_string(i + 1) + " is numbered " + match[2].str();
    }
    if (packets.back().find("\\final\\") == std::string::npos) return "the last packet has no final";
    if (!challenge.empty())
    {
        const std::string expected = validateFor(key, challenge);
        const std::string got = replyValue(packets, "validate");
        if (got != expected) return "validate is \"" + got + "\", not \"" + expected + "\"";
    }
    return {};
}
// ---- list service
LoopbackListMaster::LoopbackListMaster(std::string gameKey, ListScenario scenario)
    : key(std::move(gameKey)), scenario(std::move(scenario))
{
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        if (listener >= 0) ::close(listener);
        listener = -1;
        return;
    }
    listPort = ntohs(address.sin_port);
    // Started last, as the worker uses the listener, key and scenario without a lock.
    worker = std::thread([this] { serve(); });
}

LoopbackListMaster::~LoopbackListMaster()
{
    stopping = true;
    if (worker.joinable()) worker.join();
    if (listener >= 0) ::close(listener);
}

std::vector<std::string> LoopbackListMaster::requests()
{
    std::lock_guard<std::mutex> guard(lock);
    return received;
}

void LoopbackListMaster::serve()
{
    // One connection at a time; a second client waits in the listen queue until serveOne returns.
    while (!stopping)
    {
        if (!masterReadable(listener, 50)) continue;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        serveOne(connection);
        ::close(connection);
    }
}

void LoopbackListMaster::serveOne(int connection)
{
    const auto sendAll = [&](const std::string& bytes)
    {
        // send may take a part of the bytes, so the loop goes on from there. MSG_NOSIGNAL turns a
        // client that has gone into an error return instead of a SIGPIPE, which would end the test
        // program.
        for (std::size_t at = 0; at < bytes.size();)
        {
            const ssize_t n = ::send(connection, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += std::size_t(n);
        }
        return true;
    };
    sendAll(scenario.greeting.empty() ? std::string("\\basic\\\\secure\\") + Challenge : scenario.greeting);

    // The validate line and the list line, read until "\final\" follows "\list\".
    std::string request;
    const auto deadline = MasterClock::now() + std::chrono::seconds(10);
    for (;;)
    {
        // The validate line may hold a "\final\" of its own, so the search for the end starts at
        // "\list\".
        const std::size_t list = request.find("\\list\\");
        if (list != std::string::npos && request.find("\\final\\", list) != std::string::npos) break;
        if (stopping || MasterClock::now() > deadline) return;
        if (!masterReadable(connection, 50)) continue;
        char bytes[512];
        const ssize_t n = ::recv(connection, bytes, sizeof bytes, 0);
        if (n <= 0) return;
        request.append(bytes, std::size_t(n));
    }
    {
        // Stored before the validate check, so requests() shows refused ones too.
        std::lock_guard<std::mutex> guard(lock);
        received.push_back(request);
    }
    if (replyValue({request}, "validate") != masterValidateFor(key, Challenge)) return;
    ++goodValidates;

    std::string body = scenario.fieldList;
    if (body.empty())
        for (const auto& [ip, port] : scenario.servers)
        {
            in_addr address{};
            ::inet_pton(AF_INET, ip.c_str(), &address);
            const std::uint16_t networkPort = htons(port);
            body.append(reinterpret_cast<const char*>(&address), 4);
            body.append(reinterpret_cast<const char*>(&networkPort), 2);
        }
    if (!scenario.closeEarly) body += "\\final\\";
    const int h = scenario.headerLength;
    std::string header;
    for (int i = 0; i < h; ++i)
        header += char(37 * i + 11);
    // Keyed with the plain header, before the game key masks its first six bytes below. A client
    // therefore has to undo that mask before it can set up the same cipher.
    vesk::matchmaking::lobby::ListDecoder cipher;
    cipher.init(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
    cipher.apply(reinterpret_cast<std::uint8_t*>(body.data()), body.size());
    // The same XOR gives the header length back: 14 ^ 0xEC is 0xE2, and 0xE2 ^ 0xEC is 14. A
    // firstByte of 0 or more is sent in its place.
    std::string reply(1, char(scenario.firstByte >= 0 ? scenario.firstByte : (h ^ 0xEC)));
    for (int i = 0; i < h; ++i)
        reply += char(i < 6 && std::size_t(i) < key.size() ? header[std::size_t(i)] ^ key[std::size_t(i)]
                                                            : header[std::size_t(i)]);
    reply += body;

    // A chunk of 0 means one piece with the whole reply, which holds at least its first byte, so
    // the loop's step is not 0.
    const std::size_t chunk = scenario.chunk > 0 ? scenario.chunk : reply.size();
    for (std::size_t at = 0; at < reply.size(); at += chunk)
    {
        if (!sendAll(reply.substr(at, chunk))) return;
        // Apart, so that the client reads them one by one.
        if (scenario.chunk > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (scenario.closeEarly) return;
    // Open until the client closes.
    while (!stopping)
    {
        if (!masterReadable(connection, 50)) continue;
        char bytes[64];
        if (::recv(connection, bytes, sizeof bytes, 0) <= 0) return;
    }
}
// ---- game servers
LoopbackServers::LoopbackServers(std::vector<std::string> texts)
    : replies(std::move(texts)), queries(new std::atomic<int>[replies.size()])
{
    // Index i is the same server in replies, queries, sockets and ports. A failed socket keeps its
    // slot as -1 with port 0, and poll skips negative descriptors.
    for (std::size_t i = 0; i < replies.size(); ++i)
    {
        queries[i] = 0;
        std::uint16_t port = 0;
        sockets.push_back(masterSocket(port));
        ports.push_back(sockets.back() >= 0 ? port : 0);
    }
    worker = std::thread(
        [this]
        {
            std::vector<pollfd> entries;
            for (int s : sockets)
                entries.push_back({s, POLLIN, 0});
            while (!stopping)
            {
                if (::poll(entries.data(), entries.size(), 50) <= 0) continue;
                for (std::size_t i = 0; i < entries.size(); ++i)
                {
                    if ((entries[i].revents & POLLIN) == 0) continue;
                    char text[1500];
                    sockaddr_in from{};
                    socklen_t size = sizeof from;
                    if (::recvfrom(sockets[i], text, sizeof text, 0, reinterpret_cast<sockaddr*>(&from), &size) < 0)
                        continue;
                    // Counted before the answer goes out, so a test that has the answer also sees
                    // the count.
                    ++queries[i];
                    ::sendto(sockets[i], replies[i].data(), replies[i].size(), 0,
                             reinterpret_cast<sockaddr*>(&from), size);
                }
            }
        });
}

LoopbackServers::~LoopbackServers()
{
    stopping = true;
    if (worker.joinable()) worker.join();
    for (int s : sockets)
        if (s >= 0) ::close(s);
}
} // namespace mastertest
