#include "plugins/common/QueryReporter.h"

#include "plugins/common/Challenge.h"

#include "platform/win32/SecureRandom.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vesk::matchmaking::lobby
{
namespace
{
// Tested in this order.
constexpr std::string_view QueryKeys[] = {"basic",  "info",    "rules", "players",
                                          "status", "packets", "echo",  "secure"};
constexpr std::size_t MaxNameLength = 63;
constexpr std::uint32_t LogInterval = 1000; // ms between two lines of one cause

std::uint32_t now(const QueryReporter& record)
{
    return record.clock != nullptr ? record.clock() : tickCount();
}

// The line, unless one of its cause went out less than a second ago.
__attribute__((format(printf, 3, 4))) void logLine(QueryReporter& record, ReporterLogCause cause,
                                                   const char* format, ...)
{
    const std::uint32_t t = now(record);
    if (record.logged[cause] && t >= record.lastLog[cause] && t - record.lastLog[cause] < LogInterval) return;
    record.logged[cause] = true;
    record.lastLog[cause] = t;
    char line[256];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "LobbyHost: %s\n", line);
}

std::string truncated(std::string_view text)
{
    return std::string(text.substr(0, MaxNameLength));
}

// The reply's packet goes to the waiting packets; they are sent once the reply is whole.
void flushReply(QueryReporter& record)
{
    if (record.reply.empty()) return;
    ++record.packetCounter;
    char queryId[48];
    std::snprintf(queryId, sizeof(queryId), "\\queryid\\%d.%d", record.queryCounter, record.packetCounter);
    record.reply += queryId;
    record.packets += record.reply;
    record.packetEnds.push_back(record.packets.size());
    record.reply.clear();
}

void sendText(QueryReporter& record, std::string_view text)
{
    std::size_t sent = 0;
    sockets::sendTo(record.querySocket, text.data(), text.size(), record.sender, sent);
}

// Sends the waiting packets, or the cookie reply when the sender has not shown it receives
// and the packets weigh more than twice the query beyond what the budget holds.
void deliverReply(QueryReporter& record, std::size_t queryLength, bool proven)
{
    const std::size_t total = record.packets.size();
    const std::uint32_t t = now(record);
    if (proven || total <= 2 * queryLength || record.unprovenBudget.take(total, t))
    {
        std::size_t start = 0;
        for (std::size_t end : record.packetEnds)
        {
            sendText(record, std::string_view(record.packets).substr(start, end - start));
            start = end;
        }
        return;
    }
    std::string cookieReply = record.echo;
    cookieReply += "\\cookie\\";
    cookieReply += record.cookies.cookieFor(record.sender.networkValue(), t);
    cookieReply += "\\final\\";
    if (cookieReply.size() <= 2 * queryLength)
    {
        sendText(record, cookieReply);
        return;
    }
    logLine(record, LogOverBudget,
            "replies to unproven sources are over %u bytes a second: a query of %zu bytes from %s gets none",
            record.unprovenBudget.bytesPerSecond(), queryLength, sockets::ipText(record.sender).c_str());
}

// The position of the last backslash among the first MaxPacketText characters that opens a
// key (the 1st, 3rd, 5th ... backslash); npos when there is none.
std::size_t lastKeyStart(std::string_view text)
{
    std::size_t found = std::string_view::npos;
    unsigned count = 0;
    const std::size_t end = std::min(text.size(), MaxPacketText);
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\\')
        {
            if (count % 2 == 0) found = i;
            ++count;
        }
    return found;
}

void addToReply(QueryReporter& record, std::string_view text)
{
    while (!text.empty())
    {
        if (record.reply.size() + text.size() < MaxPacketText)
        {
            record.reply += text;
            return;
        }
        if (text.size() <= MaxPacketText)
        {
            flushReply(record);
            record.reply.assign(text);
            return;
        }
        const std::size_t split = lastKeyStart(text);
        if (split == 0 || split == std::string_view::npos)
        {
            logLine(record, LogDroppedText,
                    "a reply text of %zu characters holds a pair of more than %zu and is dropped",
                    text.size(), MaxPacketText);
            return;
        }
        addToReply(record, text.substr(0, split));
        text.remove_prefix(split);
    }
}

// Calls the part's callback until it writes nothing.
void requestPart(QueryReporter& record, RequestCallback callback)
{
    if (callback == nullptr) return;
    char buffer[ReplyCapacity];
    for (;;)
    {
        buffer[0] = '\0';
        callback(buffer, ReplyCapacity, record.userData);
        buffer[ReplyCapacity - 1] = '\0';
        const std::size_t length = std::strlen(buffer);
        if (length == 0) return;
        addToReply(record, std::string_view(buffer, length));
    }
}

void sendValidate(QueryReporter& record, const std::string& challenge)
{
    if (challenge.size() > MaxChallenge)
    {
        logLine(record, LogLongChallenge, "a challenge of %zu characters from %s ends its reply",
                challenge.size(), sockets::ipText(record.sender).c_str());
        record.reply.clear();
        return;
    }
    if (!challenge.empty())
        addToReply(record, "\\validate\\" + queryChallengeResponse(record.gameKey, challenge));
    addToReply(record, "\\final\\");
    flushReply(record);
}

void closeSockets(QueryReporter& record)
{
    if (record.heartbeatSocket != sockets::InvalidHandle && record.heartbeatSocket != record.querySocket)
        sockets::close(record.heartbeatSocket);
    if (record.querySocket != sockets::InvalidHandle) sockets::close(record.querySocket);
    record.querySocket = sockets::InvalidHandle;
    record.heartbeatSocket = sockets::InvalidHandle;
}
} // namespace

std::uint32_t tickCount()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool SourceRateLimit::allow(std::uint32_t address, std::uint32_t now)
{
    auto it = windows.find(address);
    if (it == windows.end())
    {
        if (windows.size() >= MaxSources)
        {
            std::erase_if(windows, [&](const auto& entry)
                          { return now - entry.second.start >= 1000 || now < entry.second.start; });
            // Every source is busy this second: the newcomer waits.
            if (windows.size() >= MaxSources) return false;
        }
        it = windows.emplace(address, Window{now, 0}).first;
    }
    Window& window = it->second;
    if (now - window.start >= 1000 || now < window.start) window = {now, 0};
    if (window.count >= limit) return false;
    ++window.count;
    return true;
}

void ReplyBudget::setRate(std::uint32_t bytesPerSecond)
{
    rate = bytesPerSecond;
}

void ReplyBudget::refill(std::uint32_t now)
{
    milliBytes = std::uint64_t(rate) * 1000;
    last = now;
}

bool ReplyBudget::take(std::size_t bytes, std::uint32_t now)
{
    // A clock that went back refills nothing.
    const std::uint32_t elapsed = now - last < 0x80000000u ? now - last : 0;
    const std::uint64_t full = std::uint64_t(rate) * 1000;
    milliBytes = std::min(full, milliBytes + std::uint64_t(elapsed) * rate);
    last = now;
    const std::uint64_t wanted = std::uint64_t(bytes) * 1000;
    if (wanted > milliBytes) return false;
    milliBytes -= wanted;
    return true;
}

bool SourceCookies::renew()
{
    return platform::win32::fillSecureRandom(key.data(), key.size());
}

std::string SourceCookies::cookieOf(std::uint32_t address, std::uint32_t period) const
{
    std::uint8_t input[8];
    for (int i = 0; i < 4; ++i)
    {
        input[i] = std::uint8_t(address >> (8 * i));
        input[4 + i] = std::uint8_t(period >> (8 * i));
    }
    char text[CookieLength + 1];
    std::snprintf(text, sizeof text, "%08x", unsigned(keyedHash(key, input, sizeof input) & 0xFFFFFFFFu));
    return text;
}

std::string SourceCookies::cookieFor(std::uint32_t address, std::uint32_t now) const
{
    return cookieOf(address, now / CookiePeriod);
}

bool SourceCookies::proves(std::uint32_t address, std::string_view text, std::uint32_t now) const
{
    if (text.size() != CookieLength) return false;
    const std::uint32_t period = now / CookiePeriod;
    return text == cookieOf(address, period) || text == cookieOf(address, period - 1);
}

bool findQueryKey(std::string_view text, std::string_view key, std::string& value)
{
    std::string pattern;
    pattern.reserve(key.size() + 2);
    pattern += '\\';
    pattern += key;
    pattern += '\\';
    const std::size_t at = text.find(pattern);
    if (at == std::string_view::npos) return false;
    std::string_view rest = text.substr(at + pattern.size());
    value.assign(rest.substr(0, rest.find('\\')));
    return true;
}

sockets::Address resolveAddress(const char* text, std::uint16_t port)
{
    sockets::Address address = sockets::Address::any(port);
    if (text == nullptr || *text == '\0') return address;
    if (sockets::parseIpv4(text, address)) return address;
    if (sockets::resolveHost(text, address) != sockets::Error::None)
        address = sockets::Address::broadcast(port);
    address.port = port;
    return address;
}

ReporterResult qr_init(QueryReporter& record, const std::string& address, unsigned basePort,
                       std::string_view gameName, std::string_view gameKey, RequestCallback basic,
                       RequestCallback info, RequestCallback rules, RequestCallback players, void* userData,
                       const ReporterOptions& options)
{
    sockets::Version granted;
    if (sockets::startup({1, 1}, granted) != sockets::Error::None) return ReporterNoSocket;
    sockets::Handle socket = sockets::InvalidHandle;
    if (sockets::createUdp(socket) != sockets::Error::None)
    {
        sockets::cleanup();
        return ReporterNoSocket;
    }
    // A loopback address stays loopback: a test or local server is not opened to the network.
    sockets::Address local = resolveAddress(address.c_str(), 0);
    bool bound = false;
    for (unsigned port = basePort; port < basePort + QueryPortRange && port <= 65535 && !bound; ++port)
    {
        local.port = std::uint16_t(port);
        bound = sockets::bind(socket, local) == sockets::Error::None;
    }
    if (bound && local.port == 0)
        bound = sockets::localAddress(socket, local) == sockets::Error::None && local.port != 0;
    if (!bound)
    {
        sockets::close(socket);
        sockets::cleanup();
        return ReporterNoPort;
    }
    sockets::setNonBlocking(socket, true);

    record.querySocket = socket;
    record.heartbeatSocket = socket;
    record.gameName = truncated(gameName);
    record.gameKey = truncated(gameKey);
    record.basic = basic;
    record.info = info;
    record.rules = rules;
    record.players = players;
    record.userData = userData;
    record.rawHook = nullptr;
    record.lastHeartbeat = 0;
    record.queryCounter = 1;
    record.packetCounter = 0;
    record.queryPort = local.port;
    record.extraHeartbeats = 1;
    record.socketLayerStarted = true;
    record.reply.clear();
    record.rateLimit.setLimit(options.repliesPerSecond);
    record.rateLimit.clear();
    record.unprovenBudget.setRate(options.unprovenBytesPerSecond);
    record.unprovenBudget.refill(now(record));
    record.master = resolveAddress(options.masterHost.c_str(), options.masterPort);
    // Without a key of its own the reporter would hand out cookies anyone can make.
    if (!record.cookies.renew())
    {
        shutdownReporter(record);
        return ReporterNoSocket;
    }
    return ReporterStarted;
}

void sendHeartbeat(QueryReporter& record, int stateChange)
{
    char text[128];
    int length = std::snprintf(text, sizeof(text), "\\heartbeat\\%d\\gamename\\%s", record.queryPort,
                               record.gameName.c_str());
    if (stateChange != 0 && length > 0 && std::size_t(length) < sizeof(text))
        length += std::snprintf(text + length, sizeof(text) - std::size_t(length), "\\statechanged\\%d",
                                stateChange);
    if (record.heartbeatSocket != sockets::InvalidHandle && length > 0)
    {
        std::size_t sent = 0;
        sockets::sendTo(record.heartbeatSocket, text, std::min(std::size_t(length), sizeof(text) - 1),
                        record.master, sent);
    }
    const std::uint32_t t = now(record);
    record.lastHeartbeat = t != 0 ? t : 1;
}

void checkHeartbeat(QueryReporter& record)
{
    if (record.heartbeatSocket == sockets::InvalidHandle) return;
    const std::uint32_t t = now(record);
    if (record.lastHeartbeat == 0 || t < record.lastHeartbeat || t - record.lastHeartbeat > HeartbeatInterval)
    {
        sendHeartbeat(record, 0);
    }
    else if (record.extraHeartbeats > 0 && t - record.lastHeartbeat > FastHeartbeatInterval)
    {
        sendHeartbeat(record, 0);
        if (++record.extraHeartbeats > FastHeartbeats) record.extraHeartbeats = 0;
    }
}

void processQueries(QueryReporter& record, bool withHeartbeats)
{
    if (withHeartbeats) checkHeartbeat(record);
    if (record.queryPort == 0 || record.querySocket == sockets::InvalidHandle) return;
    for (;;)
    {
        bool readable = false;
        if (sockets::waitReadable(record.querySocket, std::chrono::microseconds(0), readable) !=
                sockets::Error::None ||
            !readable)
            return;
        char text[MaxQueryText + 1];
        std::size_t received = 0;
        sockets::Address from;
        const sockets::Error error =
            sockets::receiveFrom(record.querySocket, text, MaxQueryText, received, from);
        if (error == sockets::Error::MessageTooLong)
        {
            logLine(record, LogBadReceive, "a query datagram of more than %zu bytes from %s was dropped",
                    MaxQueryText, sockets::ipText(from).c_str());
            continue;
        }
        if (error == sockets::Error::WouldBlock) return;
        if (error != sockets::Error::None)
        {
            logLine(record, LogBadReceive, "receiving a query failed: %s", sockets::errorText(error));
            return;
        }
        text[received] = '\0';
        parseQuery(record, text, received, from);
    }
}

void parseQuery(QueryReporter& record, const char* text, std::size_t length, const sockets::Address& sender)
{
    // The text ends at its first zero byte.
    const std::string_view query(text, ::strnlen(text, length));
    if (!query.empty() && query.front() == ';')
    {
        if (record.rawHook != nullptr) record.rawHook(query.data(), query.size(), sender, record.userData);
        return;
    }
    if (!record.rateLimit.allow(sender.networkValue(), now(record)))
    {
        logLine(record, LogRateLimited, "queries from %s over the limit of a second get no reply",
                sockets::ipText(sender).c_str());
        return;
    }
    ++record.queryCounter;
    record.packetCounter = 0;
    if (record.extraHeartbeats > 0) record.extraHeartbeats = 0;
    record.sender = sender;
    record.reply.clear();
    record.reply.reserve(ReplyCapacity);
    record.packets.clear();
    record.packetEnds.clear();
    record.echo.clear();
    std::string challenge, value;
    // The master server is the reporter's own choice; any other sender shows by a cookie
    // that it receives at its address.
    const bool proven = (sender.bytes == record.master.bytes) ||
                        (findQueryKey(query, "cookie", value) &&
                         record.cookies.proves(sender.networkValue(), value, now(record)));
    bool known = false;
    const RequestCallback parts[] = {record.basic, record.info, record.rules, record.players};
    for (std::size_t k = 0; k < std::size(QueryKeys); ++k)
    {
        if (!findQueryKey(query, QueryKeys[k], value)) continue;
        known = true;
        if (k < 4)
        {
            requestPart(record, parts[k]);
        }
        else if (QueryKeys[k] == "status")
        {
            for (RequestCallback part : parts)
                requestPart(record, part);
        }
        else if (QueryKeys[k] == "packets")
        {
            for (std::size_t i = 0; i < 4; ++i)
            {
                if (i > 0) flushReply(record);
                requestPart(record, parts[i]);
            }
        }
        else if (QueryKeys[k] == "echo")
        {
            if (value.size() > MaxPacketText) continue;
            record.echo = "\\echo\\" + value;
            addToReply(record, record.echo);
        }
        else
        {
            challenge = value;
        }
    }
    if (!known)
        logLine(record, LogUnknownQuery, "a query from %s names no known key",
                sockets::ipText(sender).c_str());
    sendValidate(record, challenge);
    deliverReply(record, length, proven);
}

void shutdownReporter(QueryReporter& record)
{
    closeSockets(record);
    record.queryPort = 0;
    record.lastHeartbeat = 0;
    record.reply.clear();
    record.packets.clear();
    record.packetEnds.clear();
    // The game key is not kept past the reporter's life.
    std::fill(record.gameKey.begin(), record.gameKey.end(), '\0');
    record.gameKey.clear();
    if (record.socketLayerStarted) sockets::cleanup();
    record.socketLayerStarted = false;
}
} // namespace vesk::matchmaking::lobby
