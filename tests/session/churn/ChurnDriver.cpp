// Drives a running game server with crowds of headless clients coming and going, round after
// round, over the real protocol: each client joins from one of a few loopback addresses a
// short gap after the last, plays a while, and then leaves one of three ways: it sends a
// disconnect, it goes silent (the server times it out while the next crowd joins), or it
// vanishes in the middle of its join. A server that stops answering ends the run.
//
//   kv2031_churn --port 14567 --program build-test/KV2031 --data data --rounds 100
//
// Prints one line a round (joined, refused, left each way, and with --server-pid the server's
// resident memory at the round's end) and a summary; --minutes runs rounds until that much
// time has passed instead of a number of them. Exits 1 when the server stopped answering, 2
// for bad arguments.
//
// With --attack-seconds it runs an attack instead: strangers from --attack-addresses
// addresses with --attack-sockets sockets each ask for a connection every --attack-every
// seconds (the asks spread over the period) and answer each challenge with its cookie, as a
// client does, but never confirm; meanwhile a newcomer tries to join every --newcomer-every
// seconds. It prints how many of them joined (and why the others did not). With
// --newcomer-step-gap S the newcomer is one player on a slow link, from one address, who
// waits S seconds between his connect steps (the request, the request with the cookie, the
// confirm) and tries again --newcomer-every seconds after each try; he has joined when the
// server sends him data after his confirm, and then leaves. The first newcomer comes
// --newcomer-from seconds into the attack (default: --newcomer-every), and when the attack is
// over one more tries. With --newcomers-must-join 1 the run fails (exit status 1) unless every
// newcomer of the attack joined.
//
//   kv2031_churn --port 14567 --program build-test/KV2031 --attack-seconds 25
//   kv2031_churn --port 14567 --program build-release/KV2031 --attack-seconds 90 --attack-addresses 6000
//                --attack-sockets 1 --attack-every 10 --newcomer-every 2 --newcomer-step-gap 2
//                --newcomer-from 12
#include "session/LoopbackClient.h"
#include "session/LoopbackCrowd.h"

#include "foundation/Timer.h"
#include "game/GameTexts.h"
#include "io/NetworkSettings.h"
#include "net/SocketLayer.h"
#include "net/UdpSocket.h"
#include "net/replication/ConnectionMessages.h"
#include "net/replication/NetMessage.h"

#include "foundation/ByteOrder.h"
#include "net/TransportPacket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace
{
namespace net = vesk::tyr3::net;
using servertest::LoopbackClient;
using servertest::residentMegabytes;
using servertest::SourceSocketLayer;
using vesk::tyr3::f64;
using vesk::tyr3::u16;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

struct Options
{
    int port = 0;
    std::string program;
    std::string data;
    int rounds = 10;
    int clients = 64;
    int addresses = 16;
    double joinGap = 0.12;
    double play = 5.0;
    // Longer than the server's transport time-out (11 s): a silent client is let go after it.
    double silentFor = 15.0;
    double joinWait = 30.0;
    // Rounds run until this much time has passed (0: --rounds rounds).
    double minutes = 0.0;
    // The server process whose resident memory each round line shows (0: none).
    int serverPid = 0;
    // The attack instead of rounds (0: none).
    double attackSeconds = 0.0;
    int attackAddresses = 8;
    int attackSockets = 5;
    double attackEvery = 1.0;
    double newcomerEvery = 2.0;
    // Seconds the slow newcomer waits between his connect steps (0: a client's own connect),
    // and the attack's seconds before the first newcomer (below 0: newcomerEvery).
    double newcomerStepGap = 0.0;
    double newcomerFrom = -1.0;
    bool newcomersMustJoin = false;
};

// The strangers' addresses: 127.1.0.1 on, apart from the churn's and the newcomers'.
constexpr int MaxAttackAddresses = 250 * 250;
std::string strangerAddress(int a)
{
    return "127.1." + std::to_string(a / 250) + "." + std::to_string(1 + a % 250);
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--port")
            o.port = std::atoi(value.c_str());
        else if (key == "--program")
            o.program = value;
        else if (key == "--data")
            o.data = value;
        else if (key == "--rounds")
            o.rounds = std::atoi(value.c_str());
        else if (key == "--clients")
            o.clients = std::atoi(value.c_str());
        else if (key == "--addresses")
            o.addresses = std::atoi(value.c_str());
        else if (key == "--join-gap")
            o.joinGap = std::atof(value.c_str());
        else if (key == "--play")
            o.play = std::atof(value.c_str());
        else if (key == "--silent-for")
            o.silentFor = std::atof(value.c_str());
        else if (key == "--join-wait")
            o.joinWait = std::atof(value.c_str());
        else if (key == "--minutes")
            o.minutes = std::atof(value.c_str());
        else if (key == "--server-pid")
            o.serverPid = std::atoi(value.c_str());
        else if (key == "--attack-seconds")
            o.attackSeconds = std::atof(value.c_str());
        else if (key == "--attack-addresses")
            o.attackAddresses = std::atoi(value.c_str());
        else if (key == "--attack-sockets")
            o.attackSockets = std::atoi(value.c_str());
        else if (key == "--attack-every")
            o.attackEvery = std::atof(value.c_str());
        else if (key == "--newcomer-every")
            o.newcomerEvery = std::atof(value.c_str());
        else if (key == "--newcomer-step-gap")
            o.newcomerStepGap = std::atof(value.c_str());
        else if (key == "--newcomer-from")
            o.newcomerFrom = std::atof(value.c_str());
        else if (key == "--newcomers-must-join")
            o.newcomersMustJoin = std::atoi(value.c_str()) != 0;
        else
        {
            std::cerr << "kv2031_churn: unknown option " << key << "\n";
            return false;
        }
    }
    if (argc % 2 == 0) std::cerr << "kv2031_churn: " << argv[argc - 1] << " has no value\n";
    return argc % 2 == 1 && o.port > 0 && o.port < 65536 && !o.program.empty() && o.rounds > 0 &&
           o.clients > 0 && o.clients <= 250 && o.addresses > 0 && o.addresses <= 250 &&
           o.attackAddresses > 0 && o.attackAddresses <= MaxAttackAddresses && o.attackSockets > 0 &&
           o.attackSockets <= 16 && o.attackEvery > 0.0 && o.newcomerEvery > 0.0 &&
           o.newcomerStepGap >= 0.0 && o.newcomerStepGap < 5.0;
}

struct Tally
{
    // notConnected: the transport's connect failed (the server full, or no answer).
    int joined = 0, refused = 0, notConnected = 0, disconnected = 0, silenced = 0, vanished = 0;
    // Refusals by the reason the server gave (0: none within the wait).
    std::map<u32, int> reasons;

    void add(const Tally& t)
    {
        joined += t.joined;
        refused += t.refused;
        notConnected += t.notConnected;
        disconnected += t.disconnected;
        silenced += t.silenced;
        vanished += t.vanished;
        for (const auto& [reason, count] : t.reasons)
            reasons[reason] += count;
    }
    std::string text() const
    {
        std::ostringstream s;
        s << "joined " << joined << " refused " << refused;
        for (auto it = reasons.begin(); it != reasons.end(); ++it)
            s << (it == reasons.begin() ? " (reason " : ", reason ") << it->first << ": " << it->second
              << (std::next(it) == reasons.end() ? ")" : "");
        s << " not connected " << notConnected << " disconnected " << disconnected << " silent " << silenced
          << " vanished " << vanished;
        return s.str();
    }
};

bool joinedServer(const LoopbackClient& c)
{
    return c.count(net::ClockSyncMessage::TypeId) > 0;
}

// Told to leave by the server (refused or dropped): a transport event other than the
// connect's arrived; 0 when none.
u32 toldToGo(const LoopbackClient& c)
{
    for (u32 e : c.events)
        if (e != net::NetConnected) return e;
    return 0;
}

class Churn
{
public:
    Churn(const Options& o, SourceSocketLayer& layer) : layer(layer), options(o)
    {
        servertest::fileCheckWords(o.program, o.data, checks);
    }

    // One crowd joins, plays and leaves; false when the server took none of its connections.
    bool round(int number, Tally& total)
    {
        Tally t;
        std::vector<std::unique_ptr<LoopbackClient>> crowd;
        for (int i = 0; i < options.clients; ++i)
        {
            auto c = std::make_unique<LoopbackClient>();
            c->pumped = true;
            layer.source = "127.0.0.";
            layer.source += std::to_string(1 + (number * options.clients + i) % options.addresses);
            std::string name = "Churn";
            name += std::to_string(number);
            name += '.';
            name += std::to_string(i);
            if (c->connect(u16(options.port), name, u8(1 + i % 2), checks))
                crowd.push_back(std::move(c));
            else
                ++t.notConnected;
            // Every third joiner of every second crowd vanishes in the middle of its join.
            if (number % 2 == 1 && i % 3 == 0 && !crowd.empty() && !joinedServer(*crowd.back()))
            {
                silent.push_back({std::move(crowd.back()), vesk::tyr3::getTime()});
                crowd.pop_back();
                ++t.vanished;
            }
            stepFor(crowd, options.joinGap);
        }
        const f64 deadline = vesk::tyr3::getTime() + options.joinWait;
        while (vesk::tyr3::getTime() < deadline &&
               !std::all_of(crowd.begin(), crowd.end(),
                            [](const auto& c) { return joinedServer(*c) || toldToGo(*c); }))
            stepFor(crowd, 0.05);
        for (auto it = crowd.begin(); it != crowd.end();)
        {
            if (joinedServer(**it))
            {
                ++t.joined;
                ++it;
                continue;
            }
            ++t.refused;
            ++t.reasons[toldToGo(**it)];
            it = crowd.erase(it);
        }
        stepFor(crowd, options.play);
        // Half send a disconnect, half go silent.
        for (std::size_t i = 0; i < crowd.size(); ++i)
        {
            if (i % 2 == 0)
            {
                crowd[i]->transport->disconnect(0);
                ++t.disconnected;
            }
            else
            {
                silent.push_back({std::move(crowd[i]), vesk::tyr3::getTime()});
                ++t.silenced;
            }
        }
        crowd.clear();
        letSilentGo(false);
        std::printf("round %d: %s", number, t.text().c_str());
        if (options.serverPid > 0) std::printf(" rss %.1f MB", residentMegabytes(options.serverPid));
        std::printf("\n");
        std::fflush(stdout);
        total.add(t);
        // A server that took no connection at all stopped answering.
        return t.joined + t.refused + t.vanished > 0;
    }
    // The last silent clients stay silent until the server has surely timed them out.
    void finish()
    {
        f64 newest = 0.0;
        for (const Silent& s : silent)
            newest = std::max(newest, s.since);
        const f64 wait = newest + options.silentFor - vesk::tyr3::getTime();
        if (!silent.empty() && wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        letSilentGo(true);
    }

private:
    // Steps the clients (the silent ones are not stepped) for the given seconds.
    void stepFor(std::vector<std::unique_ptr<LoopbackClient>>& crowd, double seconds)
    {
        const f64 end = vesk::tyr3::getTime() + seconds;
        do
        {
            for (auto& c : crowd)
                c->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (vesk::tyr3::getTime() < end);
    }
    // The silent clients the server has surely timed out are let go (all of them at the end).
    void letSilentGo(bool all)
    {
        const f64 now = vesk::tyr3::getTime();
        silent.erase(std::remove_if(silent.begin(), silent.end(),
                                    [&](const Silent& s)
                                    { return all || now - s.since > options.silentFor; }),
                     silent.end());
    }

    struct Silent
    {
        std::unique_ptr<LoopbackClient> client;
        f64 since;
    };
    SourceSocketLayer& layer;
    const Options& options;
    u32 checks[3] = {};
    std::vector<Silent> silent;
};
// Strangers who hold unconfirmed connections: each socket asks every period, answers the
// challenge with its cookie, and never confirms. Runs on its own thread until stopped.
class Strangers
{
public:
    Strangers(const Options& o) : options(o)
    {
        for (int a = 0; a < o.attackAddresses; ++a)
        {
            const std::string source = strangerAddress(a);
            for (int i = 0; i < o.attackSockets; ++i)
            {
                std::unique_ptr<net::UdpSocket> socket(
                    net::socketLayer->createSocketAt(source + ":0", false));
                if (!socket) continue;
                net::NetAddress server;
                if (socket->resolve("127.0.0.1:" + std::to_string(o.port), server) != 0) continue;
                socket->setRemoteAddress(server);
                sockets.push_back(std::move(socket));
            }
        }
    }
    ~Strangers() { stop(); }

    void start()
    {
        thread = std::thread([this] { run(); });
    }
    void stop()
    {
        stopping = true;
        if (thread.joinable()) thread.join();
    }
    std::size_t socketCount() const { return sockets.size(); }
    // What the strangers were sent: accepts (places held) and rejects.
    int accepts = 0, rejects = 0;
    std::uint64_t bytesSent = 0;

private:
    // Each socket asks once a period, the sockets one after another across it. Only those
    // whose ask is not yet answered with an accept or a reject, for at most a second, are
    // read: a few at a time however many the sockets.
    void run()
    {
        const f64 start = vesk::tyr3::getTime();
        const f64 perSocket = options.attackEvery / f64(std::max<std::size_t>(sockets.size(), 1));
        std::size_t asked = 0;
        std::deque<std::pair<std::size_t, f64>> waiting;
        while (!stopping && !sockets.empty())
        {
            const f64 now = vesk::tyr3::getTime();
            for (; start + f64(asked) * perSocket <= now; ++asked)
            {
                const std::size_t i = asked % sockets.size();
                drop(*sockets[i]);
                send(*sockets[i], false, 0);
                waiting.emplace_back(i, now);
            }
            while (!waiting.empty() && now - waiting.front().second > 1.0)
                waiting.pop_front();
            std::erase_if(waiting, [&](const auto& w) { return answer(*sockets[w.first]); });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void send(net::UdpSocket& socket, bool withCookie, u32 cookie)
    {
        u8 request[net::PacketLength::ConnectRequestWithCookie] = {};
        net::writeControlHeader(request, net::PacketType::ConnectRequest, 1);
        vesk::tyr3::writeLE32(request + 7, net::ProtocolVersion);
        vesk::tyr3::writeLE32(request + net::PacketLength::ConnectRequest, cookie);
        const u32 length =
            withCookie ? net::PacketLength::ConnectRequestWithCookie : net::PacketLength::ConnectRequest;
        socket.send(request, int(length));
        bytesSent += length;
    }
    // Answers the challenge with its cookie; true once the accept or the reject came.
    bool answer(net::UdpSocket& socket)
    {
        u8 buffer[net::MaxDatagramSize];
        const net::NetAddress server = *socket.getRemoteAddress();
        bool answered = false;
        for (int n; (n = socket.receiveFrom(buffer, sizeof buffer)) > 0;)
        {
            net::PacketHeader header;
            if (!net::PacketHeader::read(buffer, u32(n), header)) continue;
            if (header.type == net::PacketType::ConnectChallenge &&
                u32(n) == net::PacketLength::ConnectChallenge)
                send(socket, true, vesk::tyr3::readLE32(buffer + net::PacketHeaderSize));
            else if (header.type == net::PacketType::ConnectAccept)
                ++accepts, answered = true;
            else if (header.type == net::PacketType::ConnectReject)
                ++rejects, answered = true;
        }
        socket.setRemoteAddress(server);
        return answered;
    }
    // What came since the socket's last exchange (its place giving way) is dropped.
    static void drop(net::UdpSocket& socket)
    {
        u8 buffer[net::MaxDatagramSize];
        const net::NetAddress server = *socket.getRemoteAddress();
        while (socket.receiveFrom(buffer, sizeof buffer) > 0)
        {
        }
        socket.setRemoteAddress(server);
    }

    const Options& options;
    std::vector<std::unique_ptr<net::UdpSocket>> sockets;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// What the slow newcomer got: the type of the first datagram of the ones awaited, and its
// bytes (type 0 when none came in time).
struct Reply
{
    u32 type = 0;
    std::vector<u8> bytes;
    u32 reason() const { return bytes.size() >= 11 ? vesk::tyr3::readLE32(bytes.data() + 7) : 0; }
};

Reply awaitReply(net::UdpSocket& socket, std::initializer_list<u32> types, f64 seconds)
{
    const net::NetAddress server = *socket.getRemoteAddress();
    const f64 end = vesk::tyr3::getTime() + seconds;
    Reply reply;
    u8 buffer[net::MaxDatagramSize];
    for (f64 now = vesk::tyr3::getTime(); reply.type == 0 && now < end; now = vesk::tyr3::getTime())
    {
        net::socketLayer->waitForData({&socket}, float(end - now));
        for (int n; reply.type == 0 && (n = socket.receiveFrom(buffer, sizeof buffer)) > 0;)
        {
            net::PacketHeader header;
            if (!net::PacketHeader::read(buffer, u32(n), header) ||
                std::find(types.begin(), types.end(), header.type) == types.end())
                continue;
            reply.type = header.type;
            reply.bytes.assign(buffer, buffer + n);
        }
    }
    socket.setRemoteAddress(server);
    return reply;
}

// How a try of the slow newcomer ended.
struct SlowTry
{
    bool joined = false;
    // His place gave way before his confirm (the server's disconnect).
    bool gaveWay = false;
    // The reason of the reject or the disconnect; 0 when nothing came.
    u32 reason = 0;
};

// One try of the newcomer on a slow link: each connect step `gap` seconds after the last. He
// has joined when, after his confirm, the server sends him data.
SlowTry slowJoin(const Options& o, const std::string& source)
{
    SlowTry result;
    std::unique_ptr<net::UdpSocket> socket(net::socketLayer->createSocketAt(source + ":0", false));
    net::NetAddress server;
    if (!socket || socket->resolve("127.0.0.1:" + std::to_string(o.port), server) != 0) return result;
    socket->setRemoteAddress(server);
    u8 request[net::PacketLength::ConnectRequestWithCookie] = {};
    net::writeControlHeader(request, net::PacketType::ConnectRequest, 1);
    vesk::tyr3::writeLE32(request + 7, net::ProtocolVersion);
    socket->send(request, int(net::PacketLength::ConnectRequest));
    const Reply challenge = awaitReply(*socket, {net::PacketType::ConnectChallenge}, 2.0);
    if (challenge.bytes.size() != net::PacketLength::ConnectChallenge) return result;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.newcomerStepGap));
    std::memcpy(request + net::PacketLength::ConnectRequest, challenge.bytes.data() + net::PacketHeaderSize,
                4);
    socket->send(request, int(net::PacketLength::ConnectRequestWithCookie));
    const Reply accept =
        awaitReply(*socket, {net::PacketType::ConnectAccept, net::PacketType::ConnectReject}, 2.0);
    result.reason = accept.reason();
    if (accept.bytes.size() != net::PacketLength::ConnectAccept) return result;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.newcomerStepGap));
    const u8 id = accept.bytes[7];
    u8 confirm[net::PacketLength::ConnectConfirm] = {};
    net::writeControlHeader(confirm, net::PacketType::ConnectConfirm, id);
    socket->send(confirm, int(sizeof confirm));
    const Reply answer = awaitReply(*socket, {net::PacketType::Data, net::PacketType::Disconnect}, 2.0);
    result.reason = answer.type == net::PacketType::Disconnect ? answer.reason() : 0;
    result.gaveWay = answer.type == net::PacketType::Disconnect;
    result.joined = answer.type == net::PacketType::Data;
    if (!result.joined) return result;
    u8 bye[net::PacketLength::Disconnect] = {};
    net::writeControlHeader(bye, net::PacketType::Disconnect, id);
    vesk::tyr3::writeLE32(bye + 7, net::NetDisconnected);
    socket->send(bye, int(sizeof bye));
    return result;
}

// One try of the slow newcomer, counted in the tally (a place that gave way as not
// connected, a reject as refused) and printed; true when the server answered it.
bool slowNewcomerTry(const Options& o, f64 start, Tally& t)
{
    const f64 asked = vesk::tyr3::getTime();
    const SlowTry got = slowJoin(o, "127.0.20.1");
    if (got.joined)
        ++t.joined;
    else
        ++(got.gaveWay ? t.notConnected : t.refused);
    if (!got.joined) ++t.reasons[got.reason];
    std::printf("  %5.1f s: the slow newcomer %s (reason %u)\n", asked - start,
                got.joined    ? "joined"
                : got.gaveWay ? "lost his place"
                              : "was refused",
                got.reason);
    std::fflush(stdout);
    return got.joined || got.gaveWay || got.reason != 0;
}

// The slow newcomer's tries during the attack, the first at `first`, each next one
// --newcomer-every seconds after the last ended; answers how many the server answered.
int slowNewcomer(const Options& o, f64 start, f64 first, f64 end, Tally& t, int& tried)
{
    int answered = 0;
    for (f64 next = first; next < end; next = vesk::tyr3::getTime() + o.newcomerEvery)
    {
        std::this_thread::sleep_for(std::chrono::duration<double>(next - vesk::tyr3::getTime()));
        answered += slowNewcomerTry(o, start, t) ? 1 : 0;
        ++tried;
    }
    return answered;
}

// The attack, and a newcomer every so often: true when the server still answered (and with
// --newcomers-must-join, when every newcomer joined).
bool attack(const Options& o, SourceSocketLayer& layer)
{
    u32 checks[3] = {};
    servertest::fileCheckWords(o.program, o.data, checks);
    // A socket an address: as many open files as the process may have.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max)
    {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    Strangers strangers(o);
    std::printf(
        "attack: %zu sockets from %d addresses ask every %.1f s for %.0f s; a newcomer every %.1f s\n",
        strangers.socketCount(), o.attackAddresses, o.attackEvery, o.attackSeconds, o.newcomerEvery);
    std::fflush(stdout);
    if (strangers.socketCount() < std::size_t(o.attackAddresses) * std::size_t(o.attackSockets))
    {
        std::printf("attack: FAILED: only %zu of the strangers' sockets opened\n", strangers.socketCount());
        return false;
    }
    strangers.start();
    const f64 start = vesk::tyr3::getTime(), end = start + o.attackSeconds;
    Tally t;
    int tried = 0;
    std::vector<std::unique_ptr<LoopbackClient>> joined;
    const f64 first = start + (o.newcomerFrom >= 0.0 ? o.newcomerFrom : o.newcomerEvery);
    // The slow newcomer's tries that the server answered.
    int slowAnswered = 0;
    if (o.newcomerStepGap > 0.0) slowAnswered = slowNewcomer(o, start, first, end, t, tried);
    for (f64 next = first; o.newcomerStepGap == 0.0 && next < end; next += o.newcomerEvery)
    {
        while (vesk::tyr3::getTime() < next)
        {
            for (auto& c : joined)
                c->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        auto c = std::make_unique<LoopbackClient>();
        c->pumped = true;
        layer.source = "127.0.20." + std::to_string(1 + tried % 250);
        const std::string name = "Newcomer" + std::to_string(tried);
        ++tried;
        const f64 asked = vesk::tyr3::getTime();
        if (!c->connect(u16(o.port), name, u8(1 + tried % 2), checks))
        {
            ++t.notConnected;
            ++t.reasons[c->connectResult];
            std::printf("  %5.1f s: %s not connected (%u)\n", asked - start, name.c_str(), c->connectResult);
            continue;
        }
        const f64 deadline = vesk::tyr3::getTime() + o.joinWait;
        while (vesk::tyr3::getTime() < deadline && !joinedServer(*c) && !toldToGo(*c))
        {
            c->step();
            for (auto& other : joined)
                other->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (joinedServer(*c))
        {
            ++t.joined;
            std::printf("  %5.1f s: %s joined in %.2f s\n", asked - start, name.c_str(),
                        vesk::tyr3::getTime() - asked);
            joined.push_back(std::move(c));
        }
        else
        {
            ++t.refused;
            ++t.reasons[toldToGo(*c)];
            std::printf("  %5.1f s: %s refused (reason %u)\n", asked - start, name.c_str(), toldToGo(*c));
        }
        std::fflush(stdout);
    }
    strangers.stop();
    const f64 seconds = vesk::tyr3::getTime() - start;
    std::printf("attack: %d of %d newcomers joined in %.0f s; %s; the strangers held %d places, were refused "
                "%d times and sent %.0f B/s",
                t.joined, tried, seconds, t.text().c_str(), strangers.accepts, strangers.rejects,
                double(strangers.bytesSent) / seconds);
    if (o.serverPid > 0) std::printf("; server rss %.1f MB", residentMegabytes(o.serverPid));
    std::printf("\n");
    if (o.newcomerStepGap > 0.0)
    {
        // The attack over, the slow newcomer's link alone is no reason to keep him out.
        Tally after;
        std::printf("after the attack:\n");
        slowNewcomerTry(o, start, after);
    }
    const bool answered = (o.newcomerStepGap > 0.0 ? slowAnswered : t.joined + t.refused) > 0 || tried == 0;
    if (o.newcomersMustJoin && (tried == 0 || t.joined < tried))
    {
        std::printf("attack: FAILED: %d of %d newcomers did not join\n", tried - t.joined, tried);
        return false;
    }
    return answered;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
    {
        std::cerr << "usage: kv2031_churn --port P --program <server program> [--data <install folder>] "
                     "[--rounds N] [--clients 64] [--addresses 16] [--join-gap 0.12] [--play 5] "
                     "[--silent-for 15] [--join-wait 30] [--minutes M] [--server-pid PID] "
                     "[--attack-seconds S --attack-addresses 8 --attack-sockets 5 --attack-every 1 "
                     "--newcomer-every 2 --newcomer-step-gap 0 --newcomer-from S "
                     "--newcomers-must-join 0]\n";
        return 2;
    }
    net::registerNetMessageTypes();
    SourceSocketLayer layer;
    net::SocketLayer* previous = net::socketLayer;
    net::socketLayer = &layer;
    auto churn = std::make_unique<Churn>(options, layer);
    if (!net::socketLayer->startup())
    {
        std::cerr << "kv2031_churn: no sockets\n";
        return 2;
    }
    if (options.attackSeconds > 0.0)
    {
        const bool answered = attack(options, layer);
        churn.reset();
        net::socketLayer->shutdown();
        net::socketLayer = previous;
        return answered ? 0 : 1;
    }
    Tally total;
    int rounds = 0;
    bool answered = true;
    const f64 end = vesk::tyr3::getTime() + options.minutes * 60.0;
    for (; answered && (options.minutes > 0.0 ? vesk::tyr3::getTime() < end : rounds < options.rounds);
         ++rounds)
        answered = churn->round(rounds, total);
    churn->finish();
    std::printf("churn: %d rounds, %s%s\n", rounds, total.text().c_str(),
                answered ? "" : "; the server stopped answering");
    churn.reset();
    net::socketLayer->shutdown();
    net::socketLayer = previous;
    return answered ? 0 : 1;
}
