// The remote console: a small TCP server inside the main thread through which a tool drives
// the running program. A client sends a request of text lines addressed to a named service
// ("ConsoleMessage", "ConsoleRun", "LogService", see RemoteConsoleServices.h) and, when it
// asks for one, reads back reply lines.
//
// Wire format (every number a u32, little-endian):
//   request: line count, then per line: byte count, bytes (the text and a zero byte).
//            The first line is "<service> <flag>": flag 0 asks for a reply, 1 for none.
//   reply:   line count, then per line: characters + 1, the characters and a zero byte.
//
// The server never blocks: every socket is non-blocking, a request is assembled over as many
// update calls as its bytes need, and a peer that does not deliver a request within the stall
// time-out of its first byte, or does not take its reply, is dropped; so is a peer that sends
// nothing for the idle time-out. Counts and lengths are checked against the limits before
// anything is allocated; a peer that breaks them is dropped with a log line.
//
// One update serves the clients in turn, one request each per round, until the lines served
// reach the per-update budget; a single request larger than the budget is served alone. The
// next update starts with the client whose turn it was. A request line holding line ends
// counts as the lines they make, both for the budget and for the lines a request may hold.
//
// A new client always gets a place. When every place is taken, one connection gives its place
// up, the first kind found in this order: one whose request has been coming in for the request
// yield time, then one that has completed no request yet, then one that has waited the yield
// time between requests, then the one whose last request ended first, and last one whose
// reply is not taken; within a kind, the one waiting longest. Half-sent requests thus never
// keep a client out, and clients that complete requests keep their places the longest (a
// stall of the program's own, which a served client's idle time counts, cannot make it the
// one that goes while one that never asked is there).
//
// It listens on the loopback address unless setListenAddress names another one (before the
// first update). The owner registers its services and calls update regularly:
//
//   RemoteConsole server(RemoteConsole::DefaultPort);
//   server.registerService(&consoleMessageService);
//   while (running) server.update();
#pragma once

#include "foundation/Types.h"

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
// A named handler of remote requests; owned by whoever registers it.
class RemoteService
{
public:
    explicit RemoteService(std::string name) : name(std::move(name)) {}
    virtual ~RemoteService() = default;

    const std::string& getName() const { return name; }

    // Serves a request whose client wants no reply.
    virtual bool handle(const std::vector<std::string>& requestLines) = 0;
    // Serves a request and appends the reply lines.
    virtual bool handleWithReply(const std::vector<std::string>& requestLines,
                                 std::vector<std::string>& replyLines) = 0;

private:
    std::string name;
};

// Bounds on what a client may send and how long it may keep a request or reply half done.
struct RemoteConsoleLimits
{
    u32 maxLines = 1024;                          // per request, the service line included
    u32 maxLineLength = 65536;                    // bytes of one line, its zero byte included
    u32 maxRequestBytes = 1u << 20;               // all lines of one request together
    u32 maxConnections = 8;                       // further clients are accepted and closed at once
    u32 maxLinesPerUpdate = 1024;                 // request lines served by one update, all clients together
    std::chrono::milliseconds stallTimeout{5000}; // to deliver a request, or stop taking a reply
    std::chrono::milliseconds idleTimeout{60000}; // between requests, and to take a whole reply
    std::chrono::milliseconds yieldIdle{1000};    // between requests, before a new client may take the place
    std::chrono::milliseconds requestYield{2000}; // a request begun and not yet whole, before the same
};

class RemoteConnection;

class RemoteConsole
{
public:
    static constexpr u16 DefaultPort = 4711;
    using Clock = std::chrono::steady_clock::time_point (*)();

    explicit RemoteConsole(u16 port);
    ~RemoteConsole();
    RemoteConsole(const RemoteConsole&) = delete;
    RemoteConsole& operator=(const RemoteConsole&) = delete;

    // Enters the service under its name; false when that name was taken (the new one replaces it).
    bool registerService(RemoteService* service);
    // One step of the server: start the network and listen (first call), accept at most one
    // client, serve every connection. False only when starting the network failed in this call.
    bool update();

    // The port to listen on (0: one the system picks). Only before the first update; false
    // once the server listens.
    bool setPort(u16 newPort);
    // The address to listen on, "a.b.c.d" (loopback by default). Only before the first update;
    // false for text that is not a dotted IPv4 address or once the server listens.
    bool setListenAddress(const std::string& address);
    const std::string& getListenAddress() const { return listenAddress; }
    void setLimits(const RemoteConsoleLimits& limits) { this->limits = limits; }
    const RemoteConsoleLimits& getLimits() const { return limits; }
    // The clock of the stall time-out; null restores the steady clock.
    void setClock(Clock clock);

    u16 getPort() const { return port; }
    // The port actually bound (differs from getPort when that is 0); 0 while not listening.
    u16 getBoundPort() const { return boundPort; }
    bool isListening() const { return listenSocket >= 0; }
    std::size_t getConnectionCount() const { return connections.size(); }
    RemoteService* findService(const std::string& name) const;

private:
    friend class RemoteConnection;
    bool startNetwork();
    void acceptOne();
    // Drops the connection that gives its place to the new client named (see above); false
    // only while every connection is being served.
    bool makeRoomFor(const std::string& newPeer);
    // Serves waiting requests in turn until the line budget of one update is spent.
    void serveInTurn();

    u16 port;
    i32 state = 0;
    bool updating = false;
    int listenSocket = -1;
    u16 boundPort = 0;
    bool socketsStarted = false;
    std::string listenAddress = "127.0.0.1";
    RemoteConsoleLimits limits;
    Clock clock = nullptr;
    std::map<std::string, RemoteService*> services;
    std::vector<std::unique_ptr<RemoteConnection>> connections;
    std::size_t nextTurn = 0; // the connection served first by the next update
};
} // namespace vesk::tyr3::io
