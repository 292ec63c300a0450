// The network side of a ServerList: the master's list, the LAN listing and the queries,
// stepped once a frame by the owning join service.
#include "plugins/common/QueryReporter.h"
#include "plugins/common/ServerList.h"

#include "platform/win32/SecureRandom.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace vesk::matchmaking::lobby
{
namespace sockets = platform::sockets;

namespace
{
constexpr std::string_view FinalText = "\\final\\";
constexpr std::size_t QueryReplyCapacity = 1499;
constexpr std::size_t MaxFields = 20;
// A server's cookie is sent back as it came, up to this length.
constexpr std::size_t MaxCookieText = 64;

const char* queryText(int code)
{
    switch (code)
    {
    case ListQueryBasic:
        return "\\basic\\";
    case ListQueryInfo:
        return "\\info\\";
    case ListQueryRules:
        return "\\rules\\";
    case ListQueryPlayers:
        return "\\players\\";
    case ListQueryInfoRules:
        return "\\info\\\\rules\\";
    default:
        return "\\status\\";
    }
}

// The offset just past the n-th backslash of the text; 0 when the text ends first.
std::size_t afterBackslash(const char* text, std::size_t length, std::size_t n)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] == '\\' && ++seen == n) return i + 1;
    return 0;
}

std::chrono::microseconds msWait(std::uint32_t ms)
{
    return std::chrono::milliseconds(ms);
}
} // namespace

bool isLocalNetwork(const sockets::Address& a)
{
    const auto& b = a.bytes;
    return b[0] == 127 || b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 169 && b[1] == 254);
}

bool isLocalSender(const sockets::Address& a, const std::vector<sockets::LocalAddress>& own)
{
    if (isLocalNetwork(a)) return true;
    const std::uint32_t value = a.networkValue();
    for (const sockets::LocalAddress& local : own)
    {
        const std::uint32_t mask = local.mask.networkValue();
        if (value == local.address.networkValue()) return true;
        // The network of an interface, but for its broadcast address.
        if (mask != 0 && (value & mask) == (local.address.networkValue() & mask) &&
            (value | mask) != 0xFFFFFFFFu)
            return true;
    }
    return false;
}

ServerList::ServerList(const ListLimits& limits, ListNetwork network, ListCallback callback, void* instance)
    : ServerList(limits)
{
    net = std::move(network);
    this->callback = callback;
    this->instance = instance;
    slots.resize(std::size_t(std::max(net.maxQueries, 1)));
    sockets::Version granted;
    socketsStarted = sockets::startup({1, 1}, granted) == sockets::Error::None;
}

std::uint32_t ServerList::now() const
{
    return net.clock != nullptr ? net.clock() : tickCount();
}

void ServerList::setState(ListState next)
{
    state = next;
    if (callback != nullptr) callback(*this, ListMessageState, instance, nullptr, 0);
}

void ServerList::report(ServerRecord* record, int progress)
{
    if (callback != nullptr) callback(*this, ListMessageServer, instance, record, progress);
}

int ServerList::progress() const
{
    return count() > 0 ? nextRecord * 100 / count() : 100;
}

int ServerList::busySlots() const
{
    return int(std::count_if(slots.begin(), slots.end(), [](const QuerySlot& s) { return s.record != nullptr; }));
}

ListError ServerList::halt()
{
    if (state != ListIdle) halted = true;
    return ListErrorNone;
}

void ServerList::closeMaster()
{
    if (master != sockets::InvalidHandle) sockets::close(master);
    filled = 0;
}

void ServerList::closeQuerySockets()
{
    for (QuerySlot& slot : slots)
    {
        if (slot.socket != sockets::InvalidHandle) sockets::close(slot.socket);
        slot.record = nullptr;
    }
}

ListError ServerList::openQuerySockets()
{
    closeQuerySockets();
    std::size_t made = 0;
    slots.resize(std::size_t(std::max(net.maxQueries, 1)));
    for (QuerySlot& slot : slots)
    {
        slot = {};
        if (sockets::createUdp(slot.socket) != sockets::Error::None) break;
        ++made;
    }
    if (made == 0) return ListErrorSocket;
    slots.resize(made);
    return ListErrorNone;
}

void ServerList::stepUntilIdle()
{
    while (state != ListIdle)
    {
        think();
        if (state != ListIdle) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ListError ServerList::connectMaster()
{
    sockets::Address address;
    if (!sockets::parseIpv4(net.masterHost, address) &&
        sockets::resolveHost(net.masterHost, address) != sockets::Error::None)
        return ListErrorResolve;
    address.port = net.masterPort;
    if (sockets::createTcp(master) != sockets::Error::None) return ListErrorSocket;
    sockets::setNonBlocking(master, true);
    sockets::Error error = sockets::connect(master, address);
    if (error == sockets::Error::WouldBlock || error == sockets::Error::InProgress)
        error = sockets::finishConnect(master, msWait(net.masterTimeoutMs));
    if (error != sockets::Error::None)
    {
        std::fprintf(stderr, "LobbyJoin: the master server %s cannot be reached: %s\n",
                     sockets::endpointText(address).c_str(), sockets::errorText(error));
        failureTold = true;
        closeMaster();
        return ListErrorMaster;
    }
    return ListErrorNone;
}

ListError ServerList::sendRequest(const char* filter)
{
    char greeting[256];
    std::size_t got = 0;
    bool readable = false;
    if (sockets::waitReadable(master, msWait(net.masterTimeoutMs), readable) != sockets::Error::None || !readable ||
        sockets::receive(master, greeting, sizeof greeting - 1, got) != sockets::Error::None || got == 0)
        return ListErrorMaster;
    greeting[got] = '\0';
    const std::string_view text(greeting, got);
    constexpr std::string_view Secure = "\\secure\\";
    const std::size_t at = text.find(Secure);
    if (at == std::string_view::npos || text.size() - at - Secure.size() < 6) return ListErrorSecure;
    const std::string response = masterChallengeResponse(net.gameKey, text.substr(at + Secure.size(), 6));

    char request[256];
    int length = std::snprintf(request, sizeof request,
                               "\\gamename\\%s\\gamever\\%s\\location\\0\\validate\\%s\\enctype\\2\\final\\\\queryid\\1.1\\",
                               net.ownGameName.c_str(), "1.8", response.c_str());
    std::size_t sent = 0;
    if (length <= 0 || std::size_t(length) >= sizeof request ||
        sockets::send(master, request, std::size_t(length), sent) != sockets::Error::None || sent == 0)
        return ListErrorMaster;

    const char* listType = "cmp";
    if (queryCode == ListQueryGroups || queryCode == ListQueryMasterInfo)
    {
        listType = queryCode == ListQueryGroups ? "groups" : "info2";
        fieldState = 0;
        fieldCount = 0;
        fieldNames.clear();
    }
    if (filter != nullptr)
        length = std::snprintf(request, sizeof request, "\\list\\%s\\gamename\\%s\\where\\%s\\final\\", listType,
                               net.listGameName.c_str(), filter);
    else
        length = std::snprintf(request, sizeof request, "\\list\\%s\\gamename\\%s\\final\\", listType,
                               net.listGameName.c_str());
    if (length <= 0 || std::size_t(length) >= sizeof request)
    {
        std::fprintf(stderr, "LobbyJoin: the list request with that filter is too long and is not sent\n");
        failureTold = true;
        return ListErrorMaster;
    }
    if (sockets::send(master, request, std::size_t(length), sent) != sockets::Error::None || sent == 0)
        return ListErrorMaster;
    setState(ListRequesting);
    return ListErrorNone;
}

ListError ServerList::update(bool asynchronous, const char* filter, int code)
{
    if (state != ListIdle) return ListErrorBusy;
    queryCode = code;
    failureTold = false;
    ListError error = connectMaster();
    if (error == ListErrorNone) error = sendRequest(filter);
    const bool fieldList = code == ListQueryGroups || code == ListQueryMasterInfo;
    if (error == ListErrorNone && !fieldList) error = openQuerySockets();
    if (error != ListErrorNone)
    {
        // One line a failed update: its reason where one was told, else its code.
        if (!failureTold)
            std::fprintf(stderr, "LobbyJoin: the server list update failed with error %d\n", int(error));
        closeMaster();
        closeQuerySockets();
        state = ListIdle;
        return error;
    }
    nextRecord = 0;
    halted = false;
    startCount = count();
    decoderStarted = false;
    filled = 0;
    if (!asynchronous) stepUntilIdle();
    return ListErrorNone;
}

ListError ServerList::lanUpdate(bool asynchronous, std::uint16_t firstPort, std::uint16_t lastPort,
                                std::uint16_t step)
{
    if (state != ListIdle) return ListErrorBusy;
    sockets::Address target;
    if (!sockets::parseIpv4(net.broadcastAddress, target)) return ListErrorResolve;
    if (ListError error = openQuerySockets(); error != ListErrorNone) return error;
    if (sockets::createUdp(master) != sockets::Error::None ||
        sockets::setBroadcast(master, true) != sockets::Error::None)
    {
        closeMaster();
        closeQuerySockets();
        return ListErrorSocket;
    }
    // The echo marks the answers to this broadcast.
    std::uint8_t nonce[4] = {};
    if (!platform::win32::fillSecureRandom(nonce, sizeof nonce))
        for (int i = 0; i < 4; ++i)
            nonce[i] = std::uint8_t(now() >> (8 * i));
    char echo[16];
    std::snprintf(echo, sizeof echo, "%02x%02x%02x%02x", nonce[0], nonce[1], nonce[2], nonce[3]);
    std::vector<sockets::LocalAddress> own;
    if (sockets::localAddresses(own) != sockets::Error::None) own.clear();
    lan.start(firstPort, lastPort, step, echo, std::move(own));
    const std::string status = lan.broadcastText();
    for (unsigned port = firstPort; port <= lastPort; port += lan.step())
    {
        target.port = std::uint16_t(port);
        std::size_t sent = 0;
        sockets::sendTo(master, status.data(), status.size(), target, sent);
    }
    lanAnsweredEnd = 0;
    filled = 0;
    setState(ListLanListing);
    lanStart = now();
    nextRecord = 0;
    halted = false;
    startCount = count();
    if (!asynchronous) stepUntilIdle();
    return ListErrorNone;
}

ListError ServerList::auxUpdate(std::string_view address, std::uint16_t port, bool asynchronous, int code)
{
    sockets::Address parsed;
    if (!sockets::parseIpv4(address, parsed)) return ListErrorResolve;
    const std::uint32_t value = parsed.networkValue();
    int index = find(value, port);
    if (state == ListIdle)
    {
        if (ListError error = openQuerySockets(); error != ListErrorNone) return error;
        if (index < 0)
        {
            if (appendRecord(value, port, code) == nullptr)
            {
                closeQuerySockets();
                return ListErrorNone;
            }
        }
        else
        {
            ServerRecord* record = records->at(index);
            record->queryType = code;
            record->ping = ServerRecord::Unmeasured;
            records->remove(index);
            records->append(record);
        }
        nextRecord = count() - 1;
        halted = false;
        setState(ListQuerying);
        if (!asynchronous) stepUntilIdle();
        return ListErrorNone;
    }
    if (index < 0)
    {
        if (std::uint32_t(count()) >= caps.maxRecords) return ListErrorNone;
        auto* record = new ServerRecord(value, port, code, *strings, caps);
        records->insert(record, std::min(nextRecord, count()));
        if (state == ListRequesting || state == ListLanListing) ++startCount;
        if (state == ListLanListing) ++lanAnsweredEnd;
        return ListErrorNone;
    }
    if (index >= nextRecord) return ListErrorNone; // still to be sent
    ServerRecord* record = records->at(index);
    record->queryType = code;
    record->ping = ServerRecord::Unmeasured;
    for (QuerySlot& slot : slots)
        if (slot.record == record) slot.record = nullptr;
    records->remove(index);
    --nextRecord;
    records->insert(record, nextRecord);
    return ListErrorNone;
}

ListError ServerList::think()
{
    switch (state)
    {
    case ListRequesting:
        return thinkRequesting();
    case ListLanListing:
        return thinkLan();
    case ListQuerying:
        return thinkQuerying();
    default:
        return ListErrorNone;
    }
}

ListError ServerList::thinkRequesting()
{
    const bool fieldList = queryCode == ListQueryGroups || queryCode == ListQueryMasterInfo;
    auto finish = [&]
    {
        closeMaster();
        setState(fieldList ? ListIdle : ListQuerying);
    };
    // A halted listing ends without waiting for the master's next bytes.
    if (halted)
    {
        finish();
        return ListErrorNone;
    }
    bool readable = false;
    if (sockets::waitReadable(master, std::chrono::microseconds(0), readable) != sockets::Error::None || !readable)
        return ListErrorNone;
    const std::size_t room = received.size() - 1 - filled;
    std::size_t got = 0;
    if (room == 0 || sockets::receive(master, received.data() + filled, room, got) != sockets::Error::None ||
        got == 0)
    {
        // What arrived before the close is still queried.
        std::fprintf(stderr, "LobbyJoin: the master server closed the list early; %d servers were received\n",
                     count() - startCount);
        finish();
        return ListErrorMaster;
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(received.data());
    std::size_t parsed = 0;
    if (decoderStarted)
        decoder.apply(bytes + filled, got);
    filled += got;
    if (!decoderStarted)
    {
        switch (startListReply(decoder, bytes, filled, net.gameKey, parsed))
        {
        case ListReplyStart::NeedMore:
            return ListErrorNone;
        case ListReplyStart::BadHeader:
            std::fprintf(stderr, "LobbyJoin: the master server's list reply has an unusable header\n");
            halted = true;
            finish();
            return ListErrorSecure;
        case ListReplyStart::Started:
            decoderStarted = true;
            break;
        }
    }
    while (filled - parsed >= 6)
    {
        const std::string_view rest(received.data() + parsed, filled - parsed);
        if (rest.starts_with(FinalText) || halted)
        {
            finish();
            return ListErrorNone;
        }
        // The start of "\final\" waits for the rest of it.
        if (rest.size() < FinalText.size() && FinalText.starts_with(rest)) break;
        if (fieldList)
        {
            const int used = readFieldList(rest.data(), rest.size());
            if (used < 0)
            {
                std::fprintf(stderr, "LobbyJoin: the master server's field list is unusable; the update ends\n");
                halted = true;
                continue;
            }
            if (used == 0) break;
            parsed += std::size_t(used);
            continue;
        }
        std::uint32_t address;
        std::uint16_t port;
        std::memcpy(&address, rest.data(), 4);
        std::memcpy(&port, rest.data() + 4, 2);
        port = sockets::networkToHost16(port);
        if (find(address, port, startCount) < 0) appendRecord(address, port, queryCode);
        parsed += 6;
    }
    std::memmove(received.data(), received.data() + parsed, filled - parsed);
    filled -= parsed;
    return ListErrorNone;
}

int ServerList::readFieldList(const char* text, std::size_t length)
{
    if (fieldState == 0)
    {
        const std::size_t end = afterBackslash(text, length, 3);
        if (end == 0) return 0;
        if (end < 14) return -1; // a key of 10 characters and a count of at least one digit
        int n = 0;
        const auto [stop, error] = std::from_chars(text + 12, text + end - 1, n);
        if (error != std::errc() || stop != text + end - 1 || n < 1 || std::size_t(n) > MaxFields) return -1;
        fieldCount = n;
        fieldNames.clear();
        fieldState = 1;
        return int(end - 1);
    }
    if (fieldState == 1)
    {
        const std::size_t end = afterBackslash(text, length, 2);
        if (end == 0) return 0;
        if (fieldNames.size() >= std::size_t(fieldCount)) return -1;
        fieldNames.emplace_back(text + 1, end - 2);
        if (fieldNames.size() == std::size_t(fieldCount)) fieldState = 2;
        return int(end - 1);
    }
    const std::size_t end = afterBackslash(text, length, std::size_t(fieldCount) + 1);
    if (end == 0) return 0;
    ServerRecord* record = appendRecord(0, 0, queryCode);
    std::size_t at = 1;
    for (int i = 0; i < fieldCount && record != nullptr; ++i)
    {
        const std::size_t stop = std::min<std::size_t>(std::string_view(text, end).find('\\', at), end);
        const std::string_view value(text + at, stop - at);
        at = stop + 1;
        const std::string& name = fieldNames[std::size_t(i)];
        if (name == "ip")
        {
            const std::size_t colon = value.find(':');
            sockets::Address parsed;
            unsigned port = 0;
            if (colon != std::string_view::npos && sockets::parseIpv4(value.substr(0, colon), parsed))
            {
                const auto digits = value.substr(colon + 1);
                std::from_chars(digits.data(), digits.data() + digits.size(), port);
                record->address = parsed.networkValue();
                record->port = std::uint16_t(std::min(port, 65535u));
            }
        }
        else if (name == "other" && queryCode == ListQueryGroups)
        {
            std::string pairs(value);
            std::replace(pairs.begin(), pairs.end(), '\x01', '\\');
            record->parseKeyValues(pairs);
        }
        else
            record->setValue(name, value);
    }
    if (record != nullptr) report(record, 0);
    return int(end - 1);
}

ListError ServerList::thinkLan()
{
    for (;;)
    {
        bool readable = false;
        if (sockets::waitReadable(master, std::chrono::microseconds(0), readable) != sockets::Error::None ||
            !readable)
            break;
        char reply[QueryReplyCapacity + 1];
        std::size_t got = 0;
        sockets::Address from;
        const sockets::Error error = sockets::receiveFrom(master, reply, QueryReplyCapacity, got, from);
        if (error != sockets::Error::None) continue;
        takeLanReply(std::string_view(reply, got), from);
    }
    if (now() - lanStart > net.lanListingMs)
    {
        sockets::close(master);
        setState(ListQuerying);
    }
    return ListErrorNone;
}

void LanListing::start(std::uint16_t firstPort, std::uint16_t lastPort, std::uint16_t step,
                       std::string echoText, std::vector<sockets::LocalAddress> own)
{
    first = firstPort;
    last = lastPort;
    stride = std::max<std::uint16_t>(step, 1);
    echo = std::move(echoText);
    ownAddresses = std::move(own);
}

// "\status\" followed by an echo nonce and an empty cookie. Any host answers the status and
// sends the echo back ("\echo\" is one of its query keys), which marks the answers to this
// broadcast; a host without cookies ignores the cookie key, and one whose reply budget is
// spent answers with its cookie, which the query of the server then carries.
std::string LanListing::broadcastText() const
{
    return "\\status\\\\echo\\" + echo + "\\cookie\\";
}

void LanListing::logDropped(const sockets::Address& from, std::uint32_t now)
{
    if (lineWritten && now - lastLine < 1000)
    {
        ++droppedSinceLine;
        return;
    }
    if (droppedSinceLine > 0)
        std::fprintf(stderr,
                     "LobbyLanJoin: a reply from %s, not on the local network, is dropped (and %d more since "
                     "the last line)\n",
                     sockets::endpointText(from).c_str(), droppedSinceLine);
    else
        std::fprintf(stderr, "LobbyLanJoin: a reply from %s, not on the local network, is dropped\n",
                     sockets::endpointText(from).c_str());
    lineWritten = true;
    lastLine = now;
    droppedSinceLine = 0;
}

LanReply LanListing::judge(std::string_view reply, const sockets::Address& from, std::uint32_t now)
{
    if (!isLocalSender(from, ownAddresses))
    {
        logDropped(from, now);
        return LanReply::Dropped;
    }
    // Answers count only from the ports the broadcast went to, so one sender makes at most
    // that many records.
    if (from.port < first || from.port > last || (from.port - first) % stride != 0) return LanReply::Ignored;
    if (reply.find(FinalText) == std::string_view::npos) return LanReply::Ignored;
    std::string value;
    return findQueryKey(reply, "echo", value) && value == echo ? LanReply::Answer : LanReply::Other;
}

void ServerList::takeLanReply(std::string_view reply, const sockets::Address& from)
{
    const LanReply kind = lan.judge(reply, from, now());
    if (kind != LanReply::Answer && kind != LanReply::Other) return;
    const int index = find(from.networkValue(), from.port);
    ServerRecord* record = index >= 0 ? records->at(index) : nullptr;
    if (record == nullptr)
    {
        if (std::uint32_t(count()) >= caps.maxRecords) return;
        record = new ServerRecord(from.networkValue(), from.port, ListQueryStatus, *strings, caps);
    }
    std::string value;
    if (findQueryKey(reply, "cookie", value)) record->cookie = value.substr(0, MaxCookieText);
    // The real answers are asked first, in the order they came; other replies after them.
    const bool answer = kind == LanReply::Answer;
    if (answer && index >= lanAnsweredEnd) records->remove(index);
    if (answer && (index < 0 || index >= lanAnsweredEnd))
        records->insert(record, std::min(lanAnsweredEnd++, count()));
    else if (index < 0)
        records->append(record);
}

// The query text of the record's code with "\cookie\" and the server's cookie after it
// (empty until the server gave one): a host without cookies reads the query keys alone.
void ServerList::sendQuery(QuerySlot& slot)
{
    std::string query = queryText(slot.record->queryType);
    query += "\\cookie\\";
    query += slot.record->cookie;
    std::size_t sent = 0;
    sockets::sendTo(slot.socket, query.data(), query.size(), slot.destination, sent);
    slot.sentAt = now();
}

ListError ServerList::thinkQuerying()
{
    std::vector<sockets::WaitEntry> entries;
    std::vector<QuerySlot*> waiting;
    int busy = 0;
    for (QuerySlot& slot : slots)
    {
        if (slot.record == nullptr) continue;
        ++busy;
        if (entries.size() < 64)
        {
            entries.push_back({slot.socket});
            waiting.push_back(&slot);
        }
    }
    int ready = 0;
    if (busy > 0 && sockets::wait(entries, std::chrono::microseconds(0), ready) == sockets::Error::None && ready > 0)
    {
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            QuerySlot& slot = *waiting[i];
            if (!entries[i].readable || slot.record == nullptr) continue;
            char reply[QueryReplyCapacity + 1];
            std::size_t got = 0;
            sockets::Address from;
            const sockets::Error error = sockets::receiveFrom(slot.socket, reply, QueryReplyCapacity, got, from);
            if (error == sockets::Error::MessageTooLong) continue; // not a reply of ours
            if (error != sockets::Error::None)
            {
                slot.record = nullptr;
                continue;
            }
            if (from != slot.destination) continue;
            reply[got] = '\0';
            const std::string_view text(reply, got);
            ServerRecord* record = slot.record;
            std::string cookie;
            if (findQueryKey(text, "cookie", cookie))
            {
                // The server answers in full once the query shows its cookie: asked once more.
                record->cookie = cookie.substr(0, MaxCookieText);
                if (slot.askedWithCookie)
                    slot.record = nullptr;
                else
                {
                    slot.askedWithCookie = true;
                    sendQuery(slot);
                }
                continue;
            }
            const bool final = text.find(FinalText) != std::string_view::npos;
            if (record->ping == ServerRecord::Unmeasured)
                record->ping = std::int16_t(std::min<std::uint32_t>(now() - slot.sentAt, ServerRecord::Unmeasured - 1));
            record->parseKeyValues(text);
            if (final)
            {
                slot.record = nullptr;
                report(record, progress());
            }
        }
    }
    // A server that does not answer in time keeps its unmeasured ping and is not reported.
    const std::uint32_t t = now();
    for (QuerySlot& slot : slots)
        if (slot.record != nullptr && t - slot.sentAt > net.queryTimeoutMs) slot.record = nullptr;

    if (!halted && (nextRecord < count() || busy > 0))
    {
        for (QuerySlot& slot : slots)
        {
            if (slot.record != nullptr || nextRecord >= count()) continue;
            ServerRecord* record = records->at(nextRecord++);
            slot.record = record;
            slot.destination = sockets::Address::fromNetworkValue(record->address, record->port);
            slot.askedWithCookie = false;
            sendQuery(slot);
        }
        return ListErrorNone;
    }
    closeQuerySockets();
    setState(ListIdle);
    return ListErrorNone;
}
} // namespace vesk::matchmaking::lobby
