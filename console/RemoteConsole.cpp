#include "console/RemoteConsole.h"

#include "foundation/Log.h"

#include "platform/sockets/Sockets.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::tyr3::io
{
namespace ps = platform::sockets;

namespace
{
std::chrono::steady_clock::time_point steadyNow()
{
    return std::chrono::steady_clock::now();
}

int errorNumber(ps::Error error)
{
    return static_cast<int>(error);
}

// Peer text for a log line: control characters shown as '?', at most 64 characters.
std::string printable(const std::string& text)
{
    std::string out;
    for (char c : text.substr(0, 64))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (text.size() > 64) out += "...";
    return out;
}

void putU32(std::vector<u8>& out, u32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(value >> (8 * i)));
}

// The service line: name, blank, reply flag. False when it has no name or no readable flag.
bool parseServiceLine(const std::string& line, std::string& name, bool& wantsReply)
{
    const char* blanks = " \t\r\n";
    const auto nameStart = line.find_first_not_of(blanks);
    if (nameStart == std::string::npos) return false;
    const auto nameEnd = line.find_first_of(blanks, nameStart);
    name = line.substr(nameStart, nameEnd - nameStart);
    if (nameEnd == std::string::npos) return false;
    const auto flagStart = line.find_first_not_of(blanks, nameEnd);
    if (flagStart == std::string::npos) return false;
    const char* begin = line.c_str() + flagStart;
    char* end = nullptr;
    const long long flag = std::strtoll(begin, &end, 10);
    if (end == begin || (*end != '\0' && std::string_view(blanks).find(*end) == std::string_view::npos))
        return false;
    // Only 0 asks for a reply; every other number asks for none.
    wantsReply = flag == 0;
    return true;
}
} // namespace

// One client: assembles a request field by field as its bytes arrive, holds it until the
// server gives it its turn, and sends the reply back, all without blocking.
class RemoteConnection
{
public:
    RemoteConnection(RemoteConsole& owner, ps::Handle socket, std::string peer)
        : owner(owner), socket(socket), peer(std::move(peer)), lastProgress(owner.clock()),
          idleSince(lastProgress)
    {
    }
    ~RemoteConnection() { ps::close(socket); }

    // Sends what is left of a reply, then reads until a whole request waits; drops the peer
    // on a broken rule or a time-out.
    void pump();
    bool hasRequest() const { return !closed && state == Serve; }
    // The work of the waiting request: its lines as the console splits them, the service line
    // included (at least 1).
    u32 requestWork() const { return std::max<u32>(1, requestLineCount); }
    // Serves the waiting request and pumps again.
    void serveRequest();
    bool isClosed() const { return closed; }
    const std::string& getPeer() const { return peer; }
    void drop(const std::string& reason);

    // How readily the connection gives its place to a new client: the lower rank first, and
    // within a rank the earlier time; false while its request waits for its turn.
    struct PlaceYield
    {
        int rank = 0;
        std::chrono::steady_clock::time_point since;
        std::string why;
    };
    bool placeYield(std::chrono::steady_clock::time_point now, PlaceYield& yield) const;

private:
    enum State : i32
    {
        WaitRequest = 0,
        ReadLength = 1,
        ReadLine = 2,
        Serve = 3,
        SendReply = 5,
    };
    enum class Io
    {
        Done,
        Pending,
        Closed,
        Failed,
    };
    using TimePoint = std::chrono::steady_clock::time_point;

    Io readField(u32& value);
    Io readLine();
    void serve();
    Io sendReply();
    bool midRequest() const { return state != WaitRequest || fieldReceived > 0; }
    bool checkTimeOuts();
    // Ends the connection after a read that did not complete.
    void endRead(Io result);

    RemoteConsole& owner;
    bool closed = false;
    bool completedRequest = false; // a whole request has come in at least once
    i32 state = WaitRequest;
    ps::Handle socket;
    std::string peer;
    std::array<u8, 4> field{};
    u32 fieldReceived = 0;
    u32 received = 0;
    u32 lineLength = 0;
    u32 counter = 0;
    u32 requestBytes = 0;
    u32 requestLineCount = 0; // the request's lines, each line end inside a line counting as one more
    std::vector<u8> lineBuffer;
    std::vector<std::string> requestLines;
    std::vector<std::string> replyLines;
    std::size_t sent = 0;
    std::vector<u8> replyBytes;
    ps::Error lastError = ps::Error::None;
    TimePoint lastProgress; // of the reply being sent
    TimePoint idleSince;    // the connection, or the end of its last exchange
    TimePoint requestStart; // the first byte of the request being read
    TimePoint replyReady;
};

RemoteConnection::Io RemoteConnection::readField(u32& value)
{
    while (fieldReceived < 4)
    {
        std::size_t got = 0;
        lastError = ps::receive(socket, field.data() + fieldReceived, 4 - fieldReceived, got);
        if (lastError == ps::Error::WouldBlock) return Io::Pending;
        if (lastError != ps::Error::None) return Io::Failed;
        if (got == 0) return Io::Closed;
        if (state == WaitRequest && fieldReceived == 0) requestStart = owner.clock();
        fieldReceived += u32(got);
    }
    value = u32(field[0]) | (u32(field[1]) << 8) | (u32(field[2]) << 16) | (u32(field[3]) << 24);
    fieldReceived = 0;
    return Io::Done;
}

RemoteConnection::Io RemoteConnection::readLine()
{
    while (received < lineLength)
    {
        const u32 piece = std::min<u32>(lineLength - received, 4096);
        std::size_t got = 0;
        lastError = ps::receive(socket, lineBuffer.data() + received, piece, got);
        if (lastError == ps::Error::WouldBlock) return Io::Pending;
        if (lastError != ps::Error::None) return Io::Failed;
        if (got == 0) return Io::Closed;
        received += u32(got);
    }
    return Io::Done;
}

void RemoteConnection::endRead(Io result)
{
    if (result == Io::Pending) return;
    if (!midRequest())
    {
        // A client that goes away between requests: nothing to report.
        closed = true;
        return;
    }
    if (fieldReceived > 0) KV_LOG_AT(LogWarning) << "Faulty control Info!";
    drop(result == Io::Closed
             ? "closed the connection in the middle of a request"
             : "failed in the middle of a request (" + std::to_string(errorNumber(lastError)) + ")");
}

// True when the connection goes on. A request must arrive whole within the stall time-out of
// its first byte, so that a trickle of bytes cannot hold a connection; a client between
// requests is dropped after the idle time-out.
bool RemoteConnection::checkTimeOuts()
{
    const RemoteConsoleLimits& limits = owner.limits;
    const TimePoint now = owner.clock();
    if (state == SendReply)
    {
        if (now - lastProgress > limits.stallTimeout || now - replyReady > limits.idleTimeout)
            drop("does not take its reply");
    }
    else if (state == Serve)
    {
        // Waiting for its turn is the server's doing.
    }
    else if (midRequest())
    {
        if (now - requestStart <= limits.stallTimeout) return true;
        if (fieldReceived > 0) KV_LOG_AT(LogWarning) << "Faulty control Info!";
        drop("stalled in the middle of a request");
    }
    else if (now - idleSince > limits.idleTimeout)
    {
        drop("was idle for " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - idleSince).count()) +
             " s");
    }
    return !closed;
}

bool RemoteConnection::placeYield(TimePoint now, PlaceYield& yield) const
{
    if (closed || state == Serve) return false;
    const RemoteConsoleLimits& limits = owner.limits;
    auto waited = [&](TimePoint since)
    {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count()) +
               " ms";
    };
    if (state == SendReply)
        yield = {4, lastProgress, "after its reply was not taken for " + waited(lastProgress)};
    else if (midRequest() && now - requestStart >= limits.requestYield)
        yield = {0, requestStart, "after " + waited(requestStart) + " in the middle of a request"};
    else if (!completedRequest)
        yield = {1, idleSince, "having completed no request in " + waited(idleSince)};
    else if (!midRequest() && now - idleSince >= limits.yieldIdle)
        yield = {2, idleSince, "after " + waited(idleSince) + " between requests"};
    else
        yield = {3, idleSince, "after " + waited(idleSince) + " since its last request"};
    return true;
}

void RemoteConnection::drop(const std::string& reason)
{
    KV_LOG_AT(LogWarning) << "Remote console: client " << peer << " " << reason << "; connection dropped";
    closed = true;
}

void RemoteConnection::pump()
{
    const RemoteConsoleLimits& limits = owner.limits;
    while (!closed)
    {
        switch (state)
        {
        case WaitRequest:
        {
            if (fieldReceived == 0)
            {
                requestLines.clear();
                requestBytes = 0;
                requestLineCount = 0;
            }
            u32 count = 0;
            const Io io = readField(count);
            if (io != Io::Done)
            {
                endRead(io);
                if (!closed) checkTimeOuts();
                return;
            }
            if (count > limits.maxLines)
                return drop("announced " + std::to_string(count) + " request lines (at most " +
                            std::to_string(limits.maxLines) + ")");
            counter = count;
            // A request without lines still takes its turn (and is reported there).
            state = count == 0 ? Serve : ReadLength;
            break;
        }
        case ReadLength:
        {
            if (counter == 0)
            {
                state = Serve;
                break;
            }
            u32 length = 0;
            const Io io = readField(length);
            if (io != Io::Done)
            {
                endRead(io);
                if (!closed) checkTimeOuts();
                return;
            }
            if (length > limits.maxLineLength)
                return drop("announced a line of " + std::to_string(length) + " bytes (at most " +
                            std::to_string(limits.maxLineLength) + ")");
            if (u64(requestBytes) + length > limits.maxRequestBytes)
                return drop("sent a request of more than " + std::to_string(limits.maxRequestBytes) +
                            " bytes");
            requestBytes += length;
            lineLength = length;
            lineBuffer.assign(length, 0);
            received = 0;
            state = ReadLine;
            break;
        }
        case ReadLine:
        {
            const Io io = readLine();
            if (io != Io::Done)
            {
                endRead(io);
                if (!closed) checkTimeOuts();
                return;
            }
            // The text ends at the first zero byte, or with the line when it has none.
            const auto end = std::find(lineBuffer.begin(), lineBuffer.end(), u8(0));
            // The console runs every piece between line ends as a line of its own.
            requestLineCount += 1 + u32(std::count(lineBuffer.begin(), end, u8('\n')));
            if (requestLineCount > limits.maxLines)
                return drop("sent more than " + std::to_string(limits.maxLines) +
                            " request lines, counting the line ends inside them");
            requestLines.emplace_back(lineBuffer.begin(), end);
            std::vector<u8>().swap(lineBuffer);
            --counter;
            state = ReadLength;
            break;
        }
        case Serve:
            return; // until the server gives it its turn
        case SendReply:
        {
            const Io io = sendReply();
            if (io == Io::Pending)
            {
                checkTimeOuts();
                return;
            }
            if (io != Io::Done) return;
            idleSince = owner.clock();
            state = WaitRequest;
            break;
        }
        default:
            return drop("is in an unknown state");
        }
    }
}

void RemoteConnection::serveRequest()
{
    if (!hasRequest()) return;
    serve();
    if (state == WaitRequest) idleSince = owner.clock();
    pump();
}

void RemoteConnection::serve()
{
    state = WaitRequest;
    completedRequest = true;
    if (requestLines.empty())
    {
        KV_LOG_AT(LogWarning) << "Remote console: client " << peer
                              << " sent a request without a service line; ignored";
        return;
    }
    const std::string serviceLine = requestLines.front();
    requestLines.erase(requestLines.begin());
    replyLines.clear();

    std::string name;
    bool wantsReply = false;
    if (!parseServiceLine(serviceLine, name, wantsReply))
    {
        KV_LOG_AT(LogWarning) << "Remote console: client " << peer << " sent the service line \""
                              << printable(serviceLine)
                              << "\" without a service name and reply flag; ignored";
        return;
    }
    RemoteService* service = owner.findService(name);
    if (!service)
        KV_LOG_AT(LogWarning) << "Remote console: client " << peer << " asked for the unknown service \""
                              << printable(name) << "\"";
    if (!wantsReply)
    {
        if (service) service->handle(requestLines);
        return;
    }
    if (service) service->handleWithReply(requestLines, replyLines);

    replyBytes.clear();
    putU32(replyBytes, u32(replyLines.size()));
    for (const std::string& line : replyLines)
    {
        putU32(replyBytes, u32(line.size() + 1));
        replyBytes.insert(replyBytes.end(), line.begin(), line.end());
        replyBytes.push_back(0);
    }
    sent = 0;
    lastProgress = replyReady = owner.clock();
    state = SendReply;
}

RemoteConnection::Io RemoteConnection::sendReply()
{
    while (sent < replyBytes.size())
    {
        std::size_t n = 0;
        const ps::Error error = ps::send(socket, replyBytes.data() + sent, replyBytes.size() - sent, n);
        if (error == ps::Error::WouldBlock) return Io::Pending;
        if (error != ps::Error::None)
        {
            // The count and the body are one buffer; the message tells which part failed.
            if (sent < 4)
                KV_LOG_AT(LogWarning) << "Failed writing on stream socket " << errorNumber(error);
            else
                KV_LOG_AT(LogWarning) << "Failed writing on stream socket" << errorNumber(error);
            drop("could not be sent its reply");
            return Io::Failed;
        }
        sent += n;
        lastProgress = owner.clock();
    }
    std::vector<u8>().swap(replyBytes);
    sent = 0;
    return Io::Done;
}

RemoteConsole::RemoteConsole(u16 port) : port(port), clock(&steadyNow) {}

RemoteConsole::~RemoteConsole()
{
    connections.clear();
    if (listenSocket >= 0) ps::close(listenSocket);
    if (socketsStarted) ps::cleanup();
}

bool RemoteConsole::registerService(RemoteService* service)
{
    if (!service) return false;
    auto [it, added] = services.try_emplace(service->getName(), service);
    if (!added) it->second = service;
    return added;
}

RemoteService* RemoteConsole::findService(const std::string& name) const
{
    auto it = services.find(name);
    return it == services.end() ? nullptr : it->second;
}

bool RemoteConsole::setPort(u16 newPort)
{
    if (state != 0) return false;
    port = newPort;
    return true;
}

bool RemoteConsole::setListenAddress(const std::string& address)
{
    ps::Address parsed;
    if (state != 0 || !ps::parseIpv4(address, parsed)) return false;
    listenAddress = address;
    return true;
}

void RemoteConsole::setClock(Clock newClock)
{
    clock = newClock ? newClock : &steadyNow;
}

bool RemoteConsole::update()
{
    // A service may run work that steps the application, and so this server, again.
    if (updating) return true;
    updating = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{updating};

    if (state == 0 && !startNetwork()) return false;
    acceptOne();
    for (std::size_t i = 0; i < connections.size(); ++i)
        connections[i]->pump();
    serveInTurn();
    for (std::size_t i = connections.size(); i-- > 0;)
    {
        if (!connections[i]->isClosed()) continue;
        connections.erase(connections.begin() + std::ptrdiff_t(i));
        if (nextTurn > i) --nextTurn;
    }
    if (nextTurn >= connections.size()) nextTurn = 0;
    return true;
}

void RemoteConsole::serveInTurn()
{
    const std::size_t count = connections.size();
    if (count == 0) return;
    u64 budget = limits.maxLinesPerUpdate;
    bool servedAny = false;
    std::size_t turn = nextTurn % count;
    nextTurn = turn;
    // Rounds over all connections, one request each, while any has one and the budget lasts.
    for (bool progress = true; progress;)
    {
        progress = false;
        for (std::size_t k = 0; k < count; ++k, turn = (turn + 1) % count)
        {
            RemoteConnection& connection = *connections[turn];
            if (!connection.hasRequest()) continue;
            const u32 work = connection.requestWork();
            // Over budget: this client goes first next time. A lone large request still runs.
            if (servedAny && work > budget)
            {
                nextTurn = turn;
                return;
            }
            connection.serveRequest();
            budget -= std::min<u64>(budget, work);
            servedAny = true;
            progress = true;
            nextTurn = (turn + 1) % count;
        }
    }
}

bool RemoteConsole::startNetwork()
{
    ps::Version granted;
    if (ps::startup({2, 2}, granted) != ps::Error::None)
    {
        KV_LOG_ERROR << "WinSock DLL not found";
        return false;
    }
    if (granted.major != 2 || granted.minor != 2)
    {
        KV_LOG_ERROR << "WinSock DLL v. 2.2 not found";
        ps::cleanup();
        return false;
    }
    socketsStarted = true;
    state = 4;

    ps::Address address;
    ps::parseIpv4(listenAddress, address);
    address.port = port;
    ps::Error error = ps::createTcp(listenSocket);
    if (error != ps::Error::None)
    {
        KV_LOG_ERROR << "Remote console: cannot create the listening socket (" << errorNumber(error) << ")";
        return true;
    }
    // Listening goes ahead only when every step worked: a blocking listener would stall the main
    // thread, and an unbound one would listen on every address.
    error = ps::setNonBlocking(listenSocket, true);
    if (error != ps::Error::None)
    {
        KV_LOG_ERROR << "Failed to make socket unblockable " << errorNumber(error);
        ps::close(listenSocket);
        return true;
    }
    ps::setReuseAddress(listenSocket, true);
    error = ps::bind(listenSocket, address);
    if (error != ps::Error::None)
    {
        // Not a fault of the game: it goes on without a remote console.
        KV_LOG_AT(LogLog) << "Remote console disabled: port " << port << " on " << listenAddress
                          << (error == ps::Error::AddressInUse
                                  ? std::string(" is in use by another program")
                                  : " cannot be bound (" + std::to_string(errorNumber(error)) + ")");
        ps::close(listenSocket);
        return true;
    }
    error = ps::listen(listenSocket, 1);
    if (error != ps::Error::None)
    {
        KV_LOG_ERROR << "Remote console: listen failed (" << errorNumber(error) << ")";
        ps::close(listenSocket);
        return true;
    }
    ps::Address bound;
    if (ps::localAddress(listenSocket, bound) == ps::Error::None) boundPort = bound.port;
    KV_LOG_AT(LogLog) << "Remote console listening on " << listenAddress << ":" << boundPort;
    return true;
}

void RemoteConsole::acceptOne()
{
    if (listenSocket < 0) return;
    ps::Handle socket = ps::InvalidHandle;
    ps::Address peer;
    const ps::Error error = ps::accept(listenSocket, socket, &peer);
    if (error == ps::Error::WouldBlock) return;
    if (error != ps::Error::None)
    {
        KV_LOG_ERROR << "Accept on socket failed";
        return;
    }
    const std::string peerText = ps::endpointText(peer);
    if (connections.size() >= limits.maxConnections && !makeRoomFor(peerText))
    {
        KV_LOG_AT(LogWarning) << "Remote console: " << limits.maxConnections
                              << " clients already connected and being served; " << peerText << " refused";
        ps::close(socket);
        return;
    }
    const ps::Error blockError = ps::setNonBlocking(socket, true);
    if (blockError != ps::Error::None)
    {
        KV_LOG_ERROR << "Failed to make socket unblockable " << errorNumber(blockError);
        ps::close(socket);
        return;
    }
    connections.push_back(std::make_unique<RemoteConnection>(*this, socket, peerText));
}

bool RemoteConsole::makeRoomFor(const std::string& newPeer)
{
    const auto now = clock();
    RemoteConnection* chosen = nullptr;
    RemoteConnection::PlaceYield best, candidate;
    for (const auto& connection : connections)
    {
        if (!connection->placeYield(now, candidate)) continue;
        if (chosen &&
            (candidate.rank > best.rank || (candidate.rank == best.rank && candidate.since >= best.since)))
            continue;
        chosen = connection.get();
        best = std::move(candidate);
    }
    if (!chosen) return false;
    // Closed connections leave at the end of this update.
    chosen->drop("gave its place to " + newPeer + " " + best.why);
    return true;
}
} // namespace vesk::tyr3::io
