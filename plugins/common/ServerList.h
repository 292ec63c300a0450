// What the join plug-ins learn about servers: a ServerList of ServerRecords, one per server,
// each with its address, port, measured ping and the key/value pairs its replies carried.
// Every key and value text is interned in the list's StringCache (letter case ignored), so
// records compare keys by pointer and two texts differing only in case share the first.
// Peers make the list grow, so records per list, pairs per record, text lengths and the
// player count a record claims are capped (ListLimits, from the plug-ins' settings).
//
//   ServerList list(limits);
//   ServerRecord* r = list.addServer("10.0.0.1", 23000, 40, "\\hostname\\Alpha\\numplayers\\2");
//   r->getString("hostname", "");   // "Alpha"
//   list.sort(true, "ping", SortInteger);
#pragma once

#include "plugins/common/Challenge.h"
#include "plugins/common/ListContainers.h"
#include "platform/sockets/Sockets.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::matchmaking::lobby
{
// Results of the list's operations.
enum ListError : int
{
    ListErrorNone = 0,
    ListErrorSocket = 1,  // a socket cannot be created
    ListErrorResolve = 2, // the master's host name cannot be resolved
    ListErrorMaster = 3,  // connecting to, sending to or receiving from the master failed
    ListErrorBusy = 4,    // the list is not idle
    ListErrorSecure = 5,  // the master's greeting or list header is unusable
};

enum ListState : int
{
    ListIdle = 0,
    ListRequesting = 1, // reading the master's reply
    ListLanListing = 2, // collecting broadcast replies
    ListQuerying = 3,
};

// The list's own query codes.
enum ListQuery : int
{
    ListQueryBasic = 0,
    ListQueryInfo = 1,
    ListQueryRules = 2,
    ListQueryPlayers = 3,
    ListQueryInfoRules = 4,
    ListQueryStatus = 5,
    ListQueryGroups = 6,
    ListQueryMasterInfo = 7,
};

// Sort comparisons.
enum ListCompare : int
{
    SortInteger = 0,
    SortFloat = 1,
    SortTextCase = 2,
    SortTextNoCase = 3,
};

struct ListLimits
{
    std::uint32_t maxRecords = 4096;
    std::uint32_t maxPairs = 2048;     // per record
    std::uint32_t maxTextLength = 255; // per key or value
    std::uint32_t maxPlayers = 256;    // what "numplayers" counts at most
};

// The text hash of the cache and the key tables: h = lower(c) - h * 1664117991 over the
// characters taken as signed bytes, in unsigned 32-bit arithmetic.
std::uint32_t textHash(const char* text);

class StringCache
{
public:
    StringCache();
    ~StringCache();
    StringCache(const StringCache&) = delete;
    StringCache& operator=(const StringCache&) = delete;

    // The shared copy of the text (letter case ignored), made on first sight.
    const char* intern(std::string_view text);
    // The shared copy, or null when the cache never saw the text.
    const char* find(std::string_view text);
    std::size_t size() const { return table.size(); }

private:
    HashTable<char*> table;
};

struct KeyValue
{
    const char* key = nullptr;   // interned
    const char* value = nullptr; // interned
};

class ServerRecord
{
public:
    static constexpr std::int16_t Unmeasured = 9999;

    // The address in network byte order, the port in host order.
    ServerRecord(std::uint32_t address, std::uint16_t port, int queryType, StringCache& cache,
                 const ListLimits& limits);
    ServerRecord(const ServerRecord&) = delete;
    ServerRecord& operator=(const ServerRecord&) = delete;

    // Reads "\key\value\key\value..." (the first character is skipped as the leading
    // backslash) into the record; an empty key ends it, and "queryid" and "final" are not
    // kept. A key already held gets the new value; new keys beyond the pair cap are dropped
    // and texts are cut to the length cap.
    void parseKeyValues(std::string_view text);
    void setValue(std::string_view key, std::string_view value);

    // "hostaddr" gives the dotted address; a key the list never saw or the record lacks
    // gives the default.
    std::string getString(std::string_view key, std::string_view fallback) const;
    // "ping" gives the measured ping; otherwise the value's leading decimal number.
    int getInt(std::string_view key, int fallback) const;
    double getFloat(std::string_view key, double fallback) const;
    // getString of "<key>_<index>".
    std::string getPlayerString(int index, std::string_view key, std::string_view fallback) const;
    // The record's "numplayers" within 0 and the player cap.
    int playerCount() const;
    std::string addressText() const;
    std::size_t pairCount() const { return keys.size(); }

    std::uint32_t address;
    std::uint16_t port;
    std::int16_t ping = Unmeasured;
    int queryType;
    // The server's cookie for this browser's address, from its last cookie reply; sent with
    // the next query so that the server answers in full.
    std::string cookie;

private:
    // The interned value of the key, or null.
    const char* valueOf(std::string_view key) const;

    mutable HashTable<KeyValue> keys;
    StringCache* cache;
    const ListLimits* limits;
};

// Callback messages of a list. A query that times out or is given up makes none: the end of
// the update is the state change to idle.
enum ListMessage : int
{
    ListMessageState = 1,  // the state changed (read it from the list)
    ListMessageServer = 2, // a record was answered: the record (never null) and the progress
};

// Loopback, private (10/8, 172.16/12, 192.168/16) and link-local (169.254/16) addresses.
bool isLocalNetwork(const platform::sockets::Address& address);
// The senders a LAN listing takes: those of isLocalNetwork, this machine's own addresses and
// the networks its interfaces are on.
bool isLocalSender(const platform::sockets::Address& address,
                   const std::vector<platform::sockets::LocalAddress>& own);

// What a LAN listing makes of a datagram on its broadcast socket.
enum class LanReply
{
    Dropped, // from a sender off the local network
    Ignored, // not from a port the broadcast went to, or no "\final\" in it
    Answer,  // an answer to this listing's broadcast: it carries the listing's echo
    Other,   // a reply of a server that did not echo this listing
};

// The rules a LAN listing applies to replies: the senders it takes (isLocalSender), the
// ports its broadcast went to (so that one sender makes at most that many records), and the
// echo its broadcast asked for, which marks the real answers. A dropped sender's line is
// written at most once a second, with the number dropped since the last one.
class LanListing
{
public:
    void start(std::uint16_t firstPort, std::uint16_t lastPort, std::uint16_t step, std::string echo,
               std::vector<platform::sockets::LocalAddress> own);
    LanReply judge(std::string_view reply, const platform::sockets::Address& from, std::uint32_t now);
    // The query the broadcast sends: the status with the echo and an empty cookie.
    std::string broadcastText() const;
    std::uint16_t firstPort() const { return first; }
    std::uint16_t lastPort() const { return last; }
    std::uint16_t step() const { return stride; }

private:
    void logDropped(const platform::sockets::Address& from, std::uint32_t now);

    std::uint16_t first = 0, last = 0, stride = 1;
    std::string echo;
    std::vector<platform::sockets::LocalAddress> ownAddresses;
    std::uint32_t lastLine = 0;
    bool lineWritten = false;
    int droppedSinceLine = 0;
};

class ServerList;
using ListCallback = void (*)(ServerList& list, int message, void* instance, ServerRecord* record,
                              int progress);
// A millisecond tick; null is the monotonic clock.
using ListClock = std::uint32_t (*)();

// What a list needs to reach the master server and the servers.
struct ListNetwork
{
    std::string listGameName = "kvrath2031d"; // whose servers are listed
    std::string ownGameName = "kvrath2031d";  // sent for validation
    std::string gameKey;
    int maxQueries = 10;
    std::string masterHost = "127.0.0.1";
    std::uint16_t masterPort = 28900;
    std::uint32_t masterTimeoutMs = 5000; // each wait of update: look-up, connect, greeting
    std::string broadcastAddress = "255.255.255.255";
    std::uint32_t lanListingMs = 3000;
    std::uint32_t queryTimeoutMs = 3000;
    ListClock clock = nullptr;
};

class ServerList
{
public:
    explicit ServerList(const ListLimits& limits = {});
    // A list that updates itself over the network, reporting to the callback.
    ServerList(const ListLimits& limits, ListNetwork network, ListCallback callback, void* instance);
    ~ServerList();
    ServerList(const ServerList&) = delete;
    ServerList& operator=(const ServerList&) = delete;

    // The record at the index; null out of range.
    ServerRecord* nth(int index) const;
    int count() const { return records->length(); }
    // The index of the first record (of all, or of the first n) with that address (network
    // order) and port; -1 when none.
    int find(std::uint32_t address, std::uint16_t port) const { return find(address, port, count()); }
    int find(std::uint32_t address, std::uint16_t port, int n) const;

    // A record of the query code, appended; null when the record cap is reached.
    ServerRecord* appendRecord(std::uint32_t address, std::uint16_t port, int queryType);
    // A record for a server known in advance: the dotted address, port, ping and its
    // key/value text, queried for info. Null for an address that is not dotted IPv4 or
    // when the record cap is reached.
    ServerRecord* addServer(std::string_view address, std::uint16_t port, unsigned ping,
                            std::string_view keyValues);
    // Frees every record and text; ListErrorBusy (and nothing changes) unless idle.
    ListError clear();
    // Orders the records by the key's values: SortInteger, SortFloat,
    // SortTextCase, anything else SortTextNoCase.
    void sort(bool ascending, std::string_view key, int compare);

    StringCache& cache() { return *strings; }
    const ListLimits& limits() const { return caps; }

    // ---- updates
    // Asks the master for the list (filter may be null), then queries each server with the
    // code; waits only here, each wait bounded by the master time-out. A failure is said in
    // one line on the error output.
    ListError update(bool asynchronous, const char* filter, int queryCode);
    // Queries one server, added or moved to the queue; accepted in every state.
    ListError auxUpdate(std::string_view address, std::uint16_t port, bool asynchronous, int queryCode);
    // Broadcasts "\status\" to the ports, collects who answers, then queries each.
    ListError lanUpdate(bool asynchronous, std::uint16_t firstPort, std::uint16_t lastPort, std::uint16_t step);
    // One step of a running update; never waits.
    ListError think();
    // Ends a running update at its next step.
    ListError halt();
    void setState(ListState next);

    // Queries in flight now.
    int busySlots() const;
    int slotCount() const { return int(slots.size()); }

    ListState state = ListIdle;
    int startCount = 0; // records held when the current update started

private:
    struct QuerySlot
    {
        platform::sockets::Handle socket = platform::sockets::InvalidHandle;
        ServerRecord* record = nullptr;
        std::uint32_t sentAt = 0;
        platform::sockets::Address destination;
        bool askedWithCookie = false; // the query went out again with the server's new cookie
    };

    std::uint32_t now() const;
    ListError connectMaster();
    ListError sendRequest(const char* filter);
    ListError openQuerySockets();
    void closeQuerySockets();
    void closeMaster();
    void stepUntilIdle();
    ListError thinkRequesting();
    ListError thinkLan();
    ListError thinkQuerying();
    // The field-list parser: bytes consumed, 0 for more data, negative for a bad list.
    int readFieldList(const char* text, std::size_t length);
    void report(ServerRecord* record, int progress);
    // Sends the record's query (with its cookie) from the slot.
    void sendQuery(QuerySlot& slot);
    // Takes a reply to the broadcast: a record for each sender the listing takes, the real
    // answers before the others.
    void takeLanReply(std::string_view reply, const platform::sockets::Address& from);
    // Progress in percent at an answer: the records sent a query so far (the next record's
    // index), of all, in integer division.
    int progress() const;

    ListNetwork net;
    ListCallback callback = nullptr;
    void* instance = nullptr;
    bool socketsStarted = false;
    std::vector<QuerySlot> slots;
    int nextRecord = 0;
    bool halted = false;
    platform::sockets::Handle master = platform::sockets::InvalidHandle;
    // The running update's failure has been said on the error output.
    bool failureTold = false;
    std::uint32_t lanStart = 0;
    LanListing lan;
    // Where the record of the listing's next real answer goes: before the other records.
    int lanAnsweredEnd = 0;
    int queryCode = ListQueryStatus;
    ListDecoder decoder;
    bool decoderStarted = false;
    std::array<char, 2048> received{};
    std::size_t filled = 0;
    int fieldState = 0;
    int fieldCount = 0;
    std::vector<std::string> fieldNames;

    ListLimits caps;
    std::unique_ptr<DynArray<ServerRecord*>> records;
    std::unique_ptr<StringCache> strings;
    std::string sortKey;
    bool ascending = true;
};
} // namespace vesk::matchmaking::lobby
