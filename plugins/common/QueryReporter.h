// The host's query-and-reporting layer: a UDP socket on the first free query port that
// answers status queries ("\basic\", "\info\", "\rules\", "\players\", "\status\",
// "\packets\", "\echo\", "\secure\") with "\key\value" pairs in packets of at most about
// 1350 characters, each ending "\queryid\<query>.<packet>", and heartbeats
// "\heartbeat\<query port>\gamename\<game>" to the master server. The reply text comes from
// four request callbacks; each is called again until it writes nothing.
//
// Every host service owns its record, so two of them run side by side. The host answers any
// sender: a source address gets at most a set number of answered queries a second.
//
//   QueryReporter reporter;
//   ReporterOptions options{settings.masterHost, settings.masterHeartbeatPort, 10};
//   if (qr_init(reporter, "", 22000, "kvrath2031d", key, basic, info, rules, players, this,
//               options) == ReporterStarted)
//       processQueries(reporter, true);   // once a frame
//   shutdownReporter(reporter);
#pragma once

#include "platform/sockets/Sockets.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vesk::matchmaking::lobby
{
namespace sockets = platform::sockets;

// Writes at most length - 1 characters and a terminating zero into the buffer; an empty
// text ends the calls for that part of the reply.
using RequestCallback = void (*)(char* buffer, int length, void* userData);
// Gets the datagrams that start with ';'.
using RawPacketHook = void (*)(const char* text, std::size_t length, const sockets::Address& sender,
                               void* userData);
// A millisecond tick.
using TickClock = std::uint32_t (*)();

enum ReporterResult : int
{
    ReporterStarted = 0,
    ReporterNoSocket = 1,
    ReporterNoPort = 2, // no port of the hundred from the base could be bound
};

inline constexpr int ReplyCapacity = 1400;         // the buffer a callback is given
inline constexpr std::size_t MaxPacketText = 1350; // reply characters before "\queryid\"
inline constexpr std::size_t MaxQueryText = 255;   // a query datagram
inline constexpr std::size_t MaxChallenge = 128;
inline constexpr std::uint32_t HeartbeatInterval = 300000; // ms
inline constexpr std::uint32_t FastHeartbeatInterval = 30000;
inline constexpr int FastHeartbeats = 10;
inline constexpr unsigned QueryPortRange = 100;

struct ReporterOptions
{
    std::string masterHost = "127.0.0.1";
    std::uint16_t masterPort = 27900;
    // Queries answered per source address and second.
    std::uint32_t repliesPerSecond = 10;
};

// Answered queries per source address: a one-second window each.
class SourceRateLimit
{
public:
    explicit SourceRateLimit(std::uint32_t perSecond = 10) : limit(perSecond) {}
    void setLimit(std::uint32_t perSecond) { limit = perSecond; }
    // True when one more query from the address at `now` (ms) is within the limit.
    bool allow(std::uint32_t address, std::uint32_t now);
    void clear() { windows.clear(); }

private:
    struct Window
    {
        std::uint32_t start = 0;
        std::uint32_t count = 0;
    };
    // Sources kept at most; older windows are dropped first when it fills.
    static constexpr std::size_t MaxSources = 4096;
    std::uint32_t limit;
    std::unordered_map<std::uint32_t, Window> windows;
};

// Kinds of log line the reporter writes to stderr, each at most once a second.
enum ReporterLogCause : int
{
    LogRateLimited,
    LogBadReceive,
    LogUnknownQuery,
    LogLongChallenge,
    LogDroppedText,
    LogCauseCount
};

struct QueryReporter
{
    sockets::Handle querySocket = sockets::InvalidHandle;
    sockets::Handle heartbeatSocket = sockets::InvalidHandle; // the query socket
    std::string gameName;                                     // at most 63 characters
    std::string gameKey;                                      // at most 63 characters
    RequestCallback basic = nullptr, info = nullptr, rules = nullptr, players = nullptr;
    void* userData = nullptr;
    RawPacketHook rawHook = nullptr;
    std::uint32_t lastHeartbeat = 0; // 0: none sent
    int queryCounter = 1;
    int packetCounter = 0;
    std::uint16_t queryPort = 0; // 0: queries are not read
    std::int8_t extraHeartbeats = 1;
    sockets::Address master;
    bool socketLayerStarted = false;

    // The reply being built and the sender it goes to.
    std::string reply;
    sockets::Address sender;
    TickClock clock = nullptr; // null: the monotonic clock
    SourceRateLimit rateLimit;
    std::uint32_t lastLog[LogCauseCount] = {};
    bool logged[LogCauseCount] = {};
};

// The monotonic millisecond tick.
std::uint32_t tickCount();

// Opens the query socket on the first port from basePort to basePort + 99 that binds on
// the address (empty: any; a loopback address stays loopback) and fills the record.
ReporterResult qr_init(QueryReporter& record, const std::string& address, unsigned basePort,
                       std::string_view gameName, std::string_view gameKey, RequestCallback basic,
                       RequestCallback info, RequestCallback rules, RequestCallback players, void* userData,
                       const ReporterOptions& options = {});
// Heartbeat timing when withHeartbeats is set, then every query waiting on the socket.
void processQueries(QueryReporter& record, bool withHeartbeats);
// The heartbeat timing alone.
void checkHeartbeat(QueryReporter& record);
// Sends "\heartbeat\<port>\gamename\<game>", with "\statechanged\<n>" when n is not 0.
void sendHeartbeat(QueryReporter& record, int stateChange);
// Answers one query text from the sender (the text needs no terminator).
void parseQuery(QueryReporter& record, const char* text, std::size_t length, const sockets::Address& sender);
void shutdownReporter(QueryReporter& record);
// IPv4: no text gives any address, a dotted address reads as it is, another text is looked
// up; a name that does not resolve gives 255.255.255.255.
sockets::Address resolveAddress(const char* text, std::uint16_t port);

// The value after "\key\" in the text, up to the next backslash or the end; false when
// the text holds no "\key\".
bool findQueryKey(std::string_view text, std::string_view key, std::string& value);
} // namespace vesk::matchmaking::lobby
