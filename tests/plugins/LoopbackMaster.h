// A master server of the tests' own on loopback. It takes heartbeats on a UDP port of its
// own, keeps the sender and the query port each one names, and queries a server back with
// "\status\" and a "\secure\" challenge. It checks the reply with its own copy of the
// challenge encoder, so that the host's and the master's sides are not one implementation.
//
//   LoopbackMaster master("tK3yQ9");
//   auto beat = master.waitForHeartbeat(seconds(60), [](const Heartbeat& h) { return !h.stateChanged; });
//   std::vector<std::string> reply = master.query("127.0.0.1", beat->queryPort, "\\status\\\\secure\\XYZ");
//   EXPECT_EQ(master.checkReply(reply, "XYZ"), "");
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace mastertest
{
struct Heartbeat
{
    std::string text;
    std::string senderIp;
    std::uint16_t senderPort = 0;
    int queryPort = 0;    // the number after "\heartbeat\"
    std::string gameName; // after "\gamename\"
    int stateChanged = 0; // after "\statechanged\"; 0 when absent
};

// Challenge response of a query: the challenge encoded with the game key, in base64.
std::string validateFor(const std::string& gameKey, const std::string& challenge);
// The value after "\key\" in the packets; empty when none holds it.
std::string replyValue(const std::vector<std::string>& packets, const std::string& key);
// Reads a heartbeat text; false when it is not one.
bool parseHeartbeat(const std::string& text, Heartbeat& out);

class LoopbackMaster
{
public:
    explicit LoopbackMaster(std::string gameKey);
    ~LoopbackMaster();
    LoopbackMaster(const LoopbackMaster&) = delete;
    LoopbackMaster& operator=(const LoopbackMaster&) = delete;

    // The heartbeat port; 0 when none could be bound.
    std::uint16_t port() const { return heartbeatPort; }

    // Takes the heartbeats that arrived, waiting up to `wait` for the first; all are kept in
    // `heartbeats` and the new ones answered.
    std::vector<Heartbeat> receive(std::chrono::milliseconds wait);
    // The first heartbeat (an earlier one kept, or a new one) that passes the test.
    std::optional<Heartbeat> waitForHeartbeat(std::chrono::seconds limit,
                                              const std::function<bool(const Heartbeat&)>& test);

    // Sends the query from a socket of its own and gathers the reply's packets until one
    // holds "\final\" or the time-out passes.
    std::vector<std::string> query(const std::string& ip, std::uint16_t port, const std::string& text,
                                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Checks a reply: every packet ends "\queryid\<q>.<n>" with one q and n = 1, 2, ... in
    // order, the last holds "\final\" and, for a challenge, the right "\validate\". Empty
    // when it is sound; otherwise what is wrong.
    std::string checkReply(const std::vector<std::string>& packets, const std::string& challenge) const;

    std::vector<Heartbeat> heartbeats;

private:
    std::string key;
    int socket = -1;
    std::uint16_t heartbeatPort = 0;
};
// The master's answer to a "\secure\" challenge: encoded with the game key, each byte xored
// with the key's, in base64.
std::string masterValidateFor(const std::string& gameKey, const std::string& challenge);

// What the list service answers; the faults the tests need are switches.
struct ListScenario
{
    std::vector<std::pair<std::string, std::uint16_t>> servers; // the listed entries
    int headerLength = 8;  // h of the reply
    int firstByte = -1;    // when set, sent as byte 0 in place of h xor 0xEC
    std::size_t chunk = 0; // bytes per send; 0: the whole reply at once
    bool closeEarly = false;      // closes after the entries, before "\final\"
    std::string greeting;         // empty: "\basic\\secure\" and the challenge
    std::string fieldList;        // when set, the plain text sent in place of the entries
};

// The list service of the master on a TCP port of loopback: a greeting with a challenge,
// the check of the client's validate, then the enciphered list. Each connection is served
// in turn on a thread of its own; the connection stays open until the client closes it.
class LoopbackListMaster
{
public:
    LoopbackListMaster(std::string gameKey, ListScenario scenario);
    ~LoopbackListMaster();
    LoopbackListMaster(const LoopbackListMaster&) = delete;
    LoopbackListMaster& operator=(const LoopbackListMaster&) = delete;

    std::uint16_t port() const { return listPort; }
    // The request texts received so far (validate line and list line together), per connection.
    std::vector<std::string> requests();
    // Connections whose validate was right.
    int validated() const { return goodValidates.load(); }

    static constexpr const char* Challenge = "Qm7cZx";

private:
    void serve();
    void serveOne(int connection);

    std::string key;
    ListScenario scenario;
    int listener = -1;
    std::uint16_t listPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> goodValidates{0};
    std::mutex lock;
    std::vector<std::string> received;
    std::thread worker;
};
// Game servers of the test's own on loopback UDP ports: each answers every datagram with its
// reply text (a status reply ending "\final\"), on a thread of its own, until destroyed.
class LoopbackServers
{
public:
    explicit LoopbackServers(std::vector<std::string> replies);
    ~LoopbackServers();
    LoopbackServers(const LoopbackServers&) = delete;
    LoopbackServers& operator=(const LoopbackServers&) = delete;

    // The servers' ports, in the order of the replies; 0 where none could be bound.
    std::vector<std::uint16_t> ports;
    // Datagrams each server received.
    int queriesOf(std::size_t server) const { return queries[server].load(); }

private:
    std::vector<std::string> replies;
    std::vector<int> sockets;
    std::unique_ptr<std::atomic<int>[]> queries;
    std::atomic<bool> stopping{false};
    std::thread worker;
};
} // namespace mastertest
