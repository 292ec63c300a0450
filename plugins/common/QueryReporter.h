// The host's query-and-reporting layer: a UDP socket on the first free query port that
// answers status queries ("\basic\", "\info\", "\rules\", "\players\", "\status\",
// "\packets\", "\echo\", "\secure\") with "\key\value" pairs in packets of at most about
// 1350 characters, each ending "\queryid\<query>.<packet>", and heartbeats
// "\heartbeat\<query port>\gamename\<game>" to the master server. The reply text comes from
// four request callbacks; each is called again until it writes nothing.
//
// Every host service owns its record, so two of them run side by side. The host answers any
// sender: a source address gets at most a set number of answered queries a second. A sender
// may be forging its source, so a reply of more than twice its query goes out only to a
// source that has shown it receives (its query carries the cookie of an earlier reply, or it
// is the master server) or within a small budget of bytes a second shared by all others;
// beyond the budget such a query gets the short cookie reply ("\cookie\<8 hex digits>",
// after the echo it asked for, then "\final\") when that is within twice its size, and
// nothing otherwise. The browser that gets a cookie asks again with "\cookie\<value>".
//
//   QueryReporter reporter;
//   ReporterOptions options{settings.masterHost, settings.masterHeartbeatPort, 10};
//   if (qr_init(reporter, "", 22000, "kvrath2031d", key, basic, info, rules, players, this,
//               options) == ReporterStarted)
//       processQueries(reporter, true);   // once a frame
//   shutdownReporter(reporter);
#pragma once

#include "platform/sockets/Sockets.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
// A cookie proves its source for this long and one period more.
inline constexpr std::uint32_t CookiePeriod = 30000; // ms
inline constexpr std::size_t CookieLength = 8;       // hexadecimal digits

struct ReporterOptions
{
    std::string masterHost = "127.0.0.1";
    std::uint16_t masterPort = 27900;
    // Queries answered per source address and second.
    std::uint32_t repliesPerSecond = 10;
    // Bytes a second, all sources together, of replies larger than twice their query to
    // sources that have not shown they receive.
    std::uint32_t unprovenBytesPerSecond = 4096;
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

// The bytes a second that replies to unproven sources may take, all sources together: a
// bucket that fills at the rate up to one second's worth.
class ReplyBudget
{
public:
    explicit ReplyBudget(std::uint32_t bytesPerSecond = 4096) : rate(bytesPerSecond) {}
    void setRate(std::uint32_t bytesPerSecond);
    // A full bucket from `now` (ms).
    void refill(std::uint32_t now);
    // True, and the bytes are taken, when the bucket holds them at `now` (ms).
    bool take(std::size_t bytes, std::uint32_t now);
    std::uint32_t bytesPerSecond() const { return rate; }

private:
    std::uint32_t rate;
    std::uint64_t milliBytes = 0; // what the bucket holds, in thousandths of a byte
    std::uint32_t last = 0;
};

// The cookies by which a source shows it receives what is sent to it: a keyed hash of its
// address and the period, under a key drawn when the reporter starts.
class SourceCookies
{
public:
    // A fresh key from the system's randomness; false when none can be had.
    bool renew();
    // The cookie of the address (network order) for the period of `now` (ms).
    std::string cookieFor(std::uint32_t address, std::uint32_t now) const;
    // The text is the address's cookie of this period or the one before.
    bool proves(std::uint32_t address, std::string_view text, std::uint32_t now) const;

private:
    std::string cookieOf(std::uint32_t address, std::uint32_t period) const;

    std::array<std::uint8_t, 16> key{};
};

// Kinds of log line the reporter writes to stderr, each at most once a second.
enum ReporterLogCause : int
{
    LogRateLimited,
    LogBadReceive,
    LogUnknownQuery,
    LogLongChallenge,
    LogDroppedText,
    LogOverBudget,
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

    // The reply being built and the sender it goes to; the finished packets wait in
    // `packets` (each ending at its offset in `packetEnds`) until the whole reply is known.
    std::string reply;
    std::string packets;
    std::vector<std::size_t> packetEnds;
    std::string echo; // the reply's "\echo\" pair, when the query asked for one
    sockets::Address sender;
    TickClock clock = nullptr; // null: the monotonic clock
    SourceRateLimit rateLimit;
    ReplyBudget unprovenBudget;
    SourceCookies cookies;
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
// Answers one query text from the sender (the text needs no terminator); length is the
// datagram's size, against which the reply to an unproven source is weighed.
void parseQuery(QueryReporter& record, const char* text, std::size_t length, const sockets::Address& sender);
void shutdownReporter(QueryReporter& record);
// IPv4: no text gives any address, a dotted address reads as it is, another text is looked
// up; a name that does not resolve gives 255.255.255.255.
sockets::Address resolveAddress(const char* text, std::uint16_t port);

// The value after "\key\" in the text, up to the next backslash or the end; false when
// the text holds no "\key\".
bool findQueryKey(std::string_view text, std::string_view key, std::string& value);
} // namespace vesk::matchmaking::lobby
