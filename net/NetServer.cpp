/*
 * Runs the server end of the transport: one bound UDP socket serves a table of channels keyed by
 * connection id. Datagrams go from receivePass through handleDatagram to a handshake step or to
 * the sender's channel, where payloads and events wait until receive() fetches them. A newcomer
 * passes challenge, repeated request, accept and confirm before it counts as connected. The passes
 * run on the receive thread or inside update(), and both hold dataLock meanwhile. Ending a
 * connection usually takes two stages: disconnectLocked sends the notice and marks the id, and the
 * next timeoutPass frees channel and id.
 */
#include "net/NetServer.h"

#include "foundation/ByteOrder.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/PasswordText.h"
#include "foundation/RateLimiter.h"
#include "io/IoModules.h"
#include "io/NetworkSettings.h"
#include "net/BitStream.h"
#include "net/Md5.h"
#include "net/RandomBytes.h"
#include "net/ReceiveThread.h"
#include "net/Rsa.h"
#include "net/SecureKey.h"
#include "net/SecureSocket.h"
#include "net/SocketLayer.h"

#include <algorithm>
#include <cstring>

namespace vesk::tyr3::net
{
KV_REGISTER_CLASS(io::ioCoreClasses, NetServer, NetServer::ClassId, "vesk.tyr3.io.NetServer.Standard");

namespace
{
// Room for the info text in a full probe reply, its closing zero included.
constexpr u32 InfoTextField = PacketLength::ProbeReply - PacketHeaderSize;

// The password field up to its first zero byte, zero-padded.
void normalisePassword(const u8* field, u8 out[PasswordFieldSize])
{
    // Bytes behind the first zero are dropped, not compared: "abc", 0, "xyz" becomes "abc" and
    // zeros, the same as a cleanly padded "abc".
    bool ended = false;
    for (u32 i = 0; i < PasswordFieldSize; ++i)
    {
        ended = ended || field[i] == 0;
        out[i] = ended ? 0 : field[i];
    }
}

// Compares every byte whatever differs first, so the time tells nothing of the password; a
// blank and '_' are one character (the settings script hands a quoted blank on as '_').
bool samePassword(const u8* field, const std::string& password)
{
    u8 received[PasswordFieldSize];
    normalisePassword(field, received);
    // Zero-filled like the received field, so a shorter password matches only when the received
    // one ends at the same place.
    u8 expected[PasswordFieldSize] = {};
    std::memcpy(expected, password.data(),
                password.size() < PasswordFieldSize ? password.size() : PasswordFieldSize);
    return samePasswordBytes(received, expected, PasswordFieldSize);
}

// Version mismatch reason: 23 when the client's value is older, 24 when newer.
u32 versionReason(u32 client, u32 server)
{
    // The two values must differ: equal ones would come out as "too new". Both callers test for
    // inequality first.
    return client < server ? NetVersionTooOld : NetVersionTooNew;
}
} // namespace

NetServer::NetServer() = default;

NetServer::~NetServer()
{
    // A joinable std::thread that is destroyed ends the program, so the thread is tested as well
    // as the flag.
    if (started || thread.joinable()) stop();
}

IBase* NetServer::queryInterface(u32 interfaceId)
{
    return interfaceId == IBase::IID || interfaceId == INetServer::IID ? static_cast<INetServer*>(this)
                                                                       : nullptr;
}

// Brings everything up in order: socket layer, socket, secure socket, cookie secret, ids, thread.
// A failure after the layer is up goes through stop(), which copes with a half-built server.
// Without a thread, the owner has to call update() for anything to be received or timed out.
u32 NetServer::start(const std::string& address, i32 bindPort, bool runThread)
{
    if (started) stop();
    if (socketLayer == nullptr || !socketLayer->startup()) return NetSocketFailure;
    layerStarted = true;
    clock.restart();
    portInUse = false;
    socket = socketLayer->createSocketAt(address + ":" + std::to_string(bindPort), false);
    if (socket == nullptr)
    {
        // Read before stop(), whose own socket calls could replace the last error. The flag is set
        // after it, so that the caller can tell a taken port from other failures.
        const bool inUse = UdpSocket::lastError() == int(platform::sockets::Error::AddressInUse);
        stop();
        portInUse = inUse;
        return NetSocketFailure;
    }
    bindAddress = address;
    port = u32(bindPort);
    // Built in plain mode too; the choice of endpoint below decides whether traffic passes through
    // it.
    secureSocket = new (std::nothrow) SecureSocket;
    if (secureSocket == nullptr || !prepareSecureSocket() || !secureSocket->init(socket) ||
        !secureSocket->listen())
    {
        stop();
        return NetSocketFailure;
    }
    endpoint = secure ? static_cast<NetSocket*>(secureSocket) : socket;
    lastSecureUpdate = clock.now();
    // A new secret for every start, so cookies handed out by an earlier run no longer fit.
    if (!randomBytes(cookieSecret, sizeof cookieSecret))
    {
        stop();
        return NetNotPossible;
    }
    // Every id: unconfirmed connections take ids beyond the connected clients' places.
    freeIds.clear();
    // Pushed from the highest down because ids are taken from the back: the first connection gets
    // 0, the next 1. A freed id goes to the back as well and is the next one given out.
    for (i32 id = i32(MaxConnectionLimit) - 1; id >= 0; --id)
        freeIds.push_back(id);
    scanId = 0;
    started = true;
    threaded = runThread;
    if (!threaded) return NetDone;

    // Has to be cleared before the thread starts, since an earlier stop() leaves it set and the
    // loop would end at once.
    stopRequested = false;
    if (!startReceiveThread(thread, "NetServerThread", [this] { threadMain(); }))
    {
        KV_LOG_ERROR << "serverReceiveThread was not created successfully";
        stop();
        return NetNotPossible;
    }
    return NetDone;
}

void NetServer::threadMain()
{
    while (!stopRequested)
    {
        // stop() holds runLock while it joins, so a failed try_lock means the server is stopping.
        if (!runLock.try_lock()) break;
        // Waits without dataLock, so senders and readers are not held up while the socket is idle.
        socketLayer->waitForData({socket}, 3.0f);
        {
            std::lock_guard lock(dataLock);
            // The id of a timed-out connection has no taker here; the application learns of it
            // from the event queued on the channel.
            i32 id = -1;
            timeoutPass(id);
            receivePass();
            securePass();
        }
        runLock.unlock();
    }
}

// Says goodbye to the peers, ends the thread, then frees everything. It may be called twice or
// after a failed start: each step tests or clears what is there.
void NetServer::stop()
{
    {
        // This lock covers the goodbyes only. It must be released before the join below, because
        // the thread needs dataLock to finish its pass. The loop may call disconnectLocked while
        // iterating, as that marks ids and erases nothing.
        std::lock_guard lock(dataLock);
        for (auto& [id, channel] : connections)
            if (channel->getState() == NetChannel::Connecting || channel->getState() == NetChannel::Connected)
                disconnectLocked(id, NetDisconnected);
    }
    if (thread.joinable())
    {
        // The flag goes first, then the wake-up, so a thread roused from its wait finds the flag
        // set.
        stopRequested = true;
        if (socket != nullptr) socket->wake();
        // Obtained once the thread has finished its current round; holding it keeps the thread
        // from beginning another.
        runLock.lock();
        thread.join();
        runLock.unlock();
    }
    std::lock_guard lock(dataLock);
    connections.clear();
    spareChannels.clear();
    pendingRemoval.clear();
    freeIds.clear();
    probeWindows.clear();
    pendingSince.clear();
    unconfirmedHistory.clear();
    closeSocket();
    started = false;
    threaded = false;
    // Balances the one startup() made by start(); the flag keeps a second stop() from shutting the
    // layer down again.
    if (layerStarted) socketLayer->shutdown();
    layerStarted = false;
}

// The key and the title version are read here, during start(), so later changes reach the secure
// socket at the next start. A key that can't be chosen fails the start in secure mode only.
bool NetServer::prepareSecureSocket()
{
    secureSocket->setTitleVersion(u16(titleVersion));
    if (!secure) return true;
    RsaPrivateKey key;
    if (!chooseSecureKey(key, secureKey.get())) return false;
    secureSocket->setKey(key);
    return true;
}

void NetServer::setSecureKey(const RsaPrivateKey& key)
{
    secureKey = std::make_unique<RsaPrivateKey>(key);
}

// Drives the secure handshake and decides which addresses may link. It runs after receivePass, so
// requests that have just arrived are answered in the same round.
void NetServer::securePass()
{
    if (!secure || secureSocket == nullptr) return;
    const u32 now = clock.now();
    // update() takes seconds while the clock counts milliseconds: 250 ms since the last pass
    // become 0.25.
    secureSocket->update(float(now - lastSecureUpdate) / 1000.0f);
    lastSecureUpdate = now;
    for (ConnectionEvent event; secureSocket->pollEvent(event);)
    {
        if (event.code != CEConnectionRequest) continue;
        // Bans are tested here so that a banned host gets no link, and again in handleConnect,
        // which also serves plain mode and sees bans added after the link was made.
        bool banned = false;
        for (const Ban& entry : bans)
            banned = banned || secureSocket->sameHost(entry.address, event.address);
        if (banned)
            secureSocket->rejectPeer(event.address, u8(NetBanned));
        else
            secureSocket->acceptPeer(event.address);
    }
}

void NetServer::closeSocket()
{
    // endpoint points at one of the two objects below, so it is cleared first. The secure socket
    // works over the plain one and therefore goes before it.
    endpoint = nullptr;
    delete secureSocket;
    secureSocket = nullptr;
    delete socket;
    socket = nullptr;
}

// The caller holds dataLock, and the pointer is good until removeChannel runs. A connection that
// is leaving is still found.
NetChannel* NetServer::find(i32 connectionId)
{
    const auto found = connections.find(connectionId);
    return found != connections.end() ? found->second.get() : nullptr;
}

u32 NetServer::sendBitStream(i32 connectionId, BitStream* stream, u32 unused)
{
    // A null stream is refused before it is read; locking and the lookup of the connection are
    // left to send().
    if (stream == nullptr) return NetNotPossible;
    return send(connectionId, stream->getBuffer(), stream->getByteSize(), unused);
}

u32 NetServer::send(i32 connectionId, const u8* data, u32 size, u32 unused)
{
    std::lock_guard lock(dataLock);
    NetChannel* channel = find(connectionId);
    return channel != nullptr ? channel->send(data, size, unused) : u32(NetNoConnection);
}

u32 NetServer::flush(i32 connectionId)
{
    std::lock_guard lock(dataLock);
    NetChannel* channel = find(connectionId);
    if (channel == nullptr || endpoint == nullptr) return NetNotPossible;
    return channel->flush(*endpoint);
}

u32 NetServer::flushAll()
{
    std::lock_guard lock(dataLock);
    if (!started || endpoint == nullptr) return NetNotPossible;
    u32 result = NetDone;
    for (auto& [id, channel] : connections)
    {
        const u32 r = channel->flush(*endpoint);
        // One failing channel doesn't keep the others from being flushed; the result is the last
        // failure met.
        if (r != NetDone) result = r;
    }
    return result;
}

// Drains one connection after the other in id order, with scanId as the place to resume. With ids
// 0, 2 and 5 and scanId at 2, it empties 2, then 5, then reports nothing and goes back to 0. Data
// that reached 0 meanwhile comes out on the following call, so a "nothing" does not prove that all
// queues are empty.
u32 NetServer::receive(i32& connectionId, u8* buffer, u32 capacity, u32& size)
{
    std::lock_guard lock(dataLock);
    size = 0;
    for (auto it = connections.lower_bound(scanId); it != connections.end(); ++it)
    {
        // Stored before the read, so the next call asks the same connection again until it has
        // nothing left.
        scanId = it->first;
        const u32 result = it->second->receive(buffer, capacity, size);
        if (result != NetNothingToReceive)
        {
            connectionId = it->first;
            return result;
        }
    }
    scanId = 0;
    return NetNothingToReceive;
}

// One round of the thread's work for a server without a thread. The result is the same in each
// case: what arrived is fetched with receive(), and connectionId changes only when a connected
// client has timed out.
u32 NetServer::update(i32& connectionId)
{
    std::lock_guard lock(dataLock);
    if (!started) return NetNothingToReceive;
    timeoutPass(connectionId);
    receivePass();
    securePass();
    return NetNothingToReceive;
}

// Events go through the channel's own queue, so the application gets them from receive() together
// with the connection's id.
void NetServer::raise(NetChannel& channel, u32 event)
{
    PacketRecord record;
    record.kind = event;
    channel.pushEvent(record);
}

void NetServer::timeoutPass(i32& connectionId)
{
    const u32 now = clock.now();
    for (auto& [id, channel] : connections)
    {
        // Unsigned subtraction gives the right interval across a wrap of the clock: now 5 and last
        // 0xFFFFFFFB make 10.
        if (now - channel->getLastKeepAliveTime() > KeepAliveIntervalMs && endpoint != nullptr)
        {
            u8 keepAlive[PacketLength::KeepAlive] = {};
            writeControlHeader(keepAlive, PacketType::KeepAlive, controlByte);
            // Our own clock travels with the keep-alive and comes back in the reply, where
            // handleConnected turns it into the round-trip time.
            writeLE32(keepAlive + 7, now);
            channel->sendKeepAlive(keepAlive, *endpoint);
            channel->setLastKeepAliveTime(now);
        }
        const u32 silence = now - channel->getLastReceiveTime();
        if (channel->getState() == NetChannel::Connected && silence > timeoutMs)
        {
            // A silent connected client is reported, not removed: the application has to call
            // disconnect() to free its place. An unconfirmed one, which the application never
            // heard of, is ended below without an event.
            raise(*channel, NetTimeOut);
            connectionId = id;
        }
        else if (channel->getState() == NetChannel::Connecting && !isLeaving(id))
        {
            // Measured from the accept: what an unconfirmed connection sends does not keep it.
            const auto since = pendingSince.find(id);
            // The shorter of the two time-outs applies, so a generous general setting does not let
            // unconfirmed connections linger.
            const u32 held = since != pendingSince.end() ? now - since->second : silence;
            if (held > std::min(timeoutMs, PendingTimeoutMs) && disconnectLocked(id, NetTimeOut) == NetDone)
                unconfirmedHistory.noteLapse(endpoint->getAddressBytes(channel->getAddress()), now);
        }
    }
    // Removal waits until the loop over connections is done, since erasing there would invalidate
    // its iterator.
    for (i32 id : pendingRemoval)
        removeChannel(id);
    pendingRemoval.clear();
    scanId = 0;
}

// Returns a connection's place: channel to the spares, id to freeIds. An unknown id changes
// nothing, so the id can't be put back twice.
void NetServer::removeChannel(i32 connectionId)
{
    pendingSince.erase(connectionId);
    const auto gone = connections.find(connectionId);
    if (gone == connections.end()) return;
    // The address's secure record goes with its connection, so that it may link again.
    if (secure && secureSocket) secureSocket->disconnect(gone->second->getAddress());
    // Comes after the address was used for the secure record and before the channel is stored, so
    // that a spare starts its next connection without the old one's state.
    gone->second->recycle();
    if (spareChannels.size() < MaxConnectionLimit) spareChannels.push_back(std::move(gone->second));
    connections.erase(gone);
    freeIds.push_back(connectionId);
}

void NetServer::receivePass()
{
    if (endpoint == nullptr) return;
    // Empties the socket in one go; a length of zero or less ends the pass.
    for (;;)
    {
        const int length = endpoint->receiveFrom(receiveBuffer, int(MaxDatagramSize));
        if (length <= 0) return;
        handleDatagram(u32(length));
    }
}

// Sorts one datagram. Probes and connect requests need no connection; the rest must name a known
// id and come from that connection's address.
void NetServer::handleDatagram(u32 length)
{
    PacketHeader header;
    if (!PacketHeader::read(receiveBuffer, length, header)) return;
    // A copy, since replies such as sendAccept change the endpoint's remote address while this one
    // is still needed.
    const NetAddress from = *endpoint->getRemoteAddress();
    if (header.type == PacketType::ServerProbe)
    {
        if (probeAllowed(from)) answerProbe(length);
        return;
    }
    if (header.type == PacketType::ConnectRequest)
    {
        if (length == PacketLength::ConnectRequest || length == PacketLength::ConnectRequestWithCookie)
            handleConnect(from, length);
        return;
    }
    NetChannel* channel = find(header.connectionId);
    // The id alone is not enough: a datagram with the right id from another address is dropped
    // before it can refresh the receive time.
    if (channel == nullptr || !endpoint->sameAddress(from, channel->getAddress())) return;
    const u32 now = clock.now();
    channel->setLastReceiveTime(now);
    if (header.type == PacketType::ConnectConfirm && length == PacketLength::ConnectConfirm)
    {
        // A connection is confirmed once: a confirm of a connected client changes nothing.
        if (channel->getState() == NetChannel::Connecting) confirm(header.connectionId, *channel);
        return;
    }
    // Other traffic from an unconfirmed address means that its confirm has not arrived, so the
    // accept is sent again to prompt another.
    if (channel->getState() == NetChannel::Connecting)
        sendAccept(*channel);
    else if (channel->getState() == NetChannel::Connected)
        handleConnected(*channel, header, length);
}

// Handles a confirmed client's traffic. It raises events but never removes the channel; the
// application does that with disconnect() after reading them.
void NetServer::handleConnected(NetChannel& channel, const PacketHeader& header, u32 length)
{
    switch (header.type)
    {
    case PacketType::Data:
        if (channel.receiveData(receiveBuffer, length) == NetDisconnected) raise(channel, NetDisconnected);
        return;
    case PacketType::Disconnect:
        if (length != PacketLength::Disconnect) return;
        // The peer's reason is queued ahead of the disconnect event, so the application reads the
        // cause first.
        raise(channel, readLE32(receiveBuffer + 7));
        raise(channel, NetDisconnected);
        return;
    case PacketType::KeepAlive:
    {
        if (length != PacketLength::KeepAlive) return;
        channel.noteUnseen(receiveBuffer, length);
        if (!channel.processAck(header.ack, header.ackBits)) raise(channel, NetDisconnected);
        u8 reply[PacketLength::KeepAliveReply] = {};
        writeControlHeader(reply, PacketType::KeepAliveReply, controlByte);
        // The sender's time is echoed untouched at byte 7, which lets it measure the round trip on
        // its own clock; ours follows at byte 11.
        std::memcpy(reply + 7, receiveBuffer + 7, 4);
        writeLE32(reply + 11, clock.now());
        if (channel.sendKeepAliveReply(reply, *endpoint) != NetDone) raise(channel, NetSocketFailure);
        return;
    }
    case PacketType::KeepAliveReply:
        if (length != PacketLength::KeepAliveReply) return;
        channel.noteUnseen(receiveBuffer, length);
        if (!channel.processAck(header.ack, header.ackBits)) raise(channel, NetDisconnected);
        // Both times are from this server's clock: a keep-alive sent at 5000 and answered at 5080
        // gives 80 ms.
        channel.setLastRtt(clock.now() - readLE32(receiveBuffer + 7));
        return;
    default:
        return;
    }
}

void NetServer::confirm(i32 id, NetChannel& channel)
{
    // Counted again at the confirm because admission looks at confirmed clients only, so several
    // newcomers may have been let in for one last place. With a limit of 8, 7 connected and 3
    // pending, the first confirm makes 8 and the other two are told that the server is full.
    u32 connected = 0;
    for (const auto& [other, c] : connections)
        if (c->getState() == NetChannel::Connected && !isLeaving(other)) ++connected;
    if (connected >= maxConnections)
    {
        disconnectLocked(id, NetServerFull);
        return;
    }
    // The entry's absence ends the pending time-out; from here on the silence rule for connected
    // clients applies.
    pendingSince.erase(id);
    channel.setState(NetChannel::Connected);
    channel.setConnectionId(id);
    raise(channel, NetConnected);
}

void NetServer::answerProbe(u32 length)
{
    u8 reply[PacketLength::ProbeReply] = {};
    writeControlHeader(reply, PacketType::ProbeReply, 1);
    // A short probe gets a bare header, without the info text.
    if (length < PacketLength::FullProbe)
    {
        endpoint->send(reply, PacketHeaderSize);
        return;
    }
    // One byte fewer than the field, so the zero-filled reply always ends the text with a zero;
    // longer text is cut.
    const std::size_t textLength = infoText.size() < InfoTextField - 1 ? infoText.size() : InfoTextField - 1;
    std::memcpy(reply + PacketHeaderSize, infoText.data(), textLength);
    endpoint->send(reply, PacketLength::ProbeReply);
}

// Counts replies per host in windows of one second. A window begun at 5000 still counts at 5999
// and starts afresh at 6000.
bool NetServer::probeAllowed(const NetAddress& from)
{
    const u32 now = clock.now();
    const u32 host = endpoint->getAddressBytes(from);
    auto found = probeWindows.find(host);
    if (found == probeWindows.end())
    {
        // A bounded table: forget the sources whose second has passed before adding one.
        if (probeWindows.size() >= 1024)
            std::erase_if(probeWindows,
                          [now](const auto& entry) { return now - entry.second.start >= 1000; });
        // With 1024 hosts still inside their second, a new one gets no reply, and the table does
        // not grow.
        if (probeWindows.size() >= 1024) return false;
        found = probeWindows.emplace(host, ProbeWindow{now, 0}).first;
    }
    ProbeWindow& window = found->second;
    if (now - window.start >= 1000) window = {now, 0};
    if (window.replies >= ProbeRepliesPerSecond) return false;
    ++window.replies;
    return true;
}

// Writes the header itself, so callers fill in only the fields from byte 7 on. It sends to the
// endpoint's current remote address, which the caller must have right.
void NetServer::sendControl(u32 type, u8* packet, u32 length)
{
    writeControlHeader(packet, type, controlByte);
    endpoint->send(packet, int(length));
}

void NetServer::sendReject(u32 reason)
{
    u8 reject[PacketLength::ConnectReject] = {};
    writeLE32(reject + 7, reason);
    sendControl(PacketType::ConnectReject, reject, sizeof reject);
}

// Builds the accept from the channel alone, so it can be repeated at any time; id and address must
// be set on the channel before.
void NetServer::sendAccept(const NetChannel& channel)
{
    u8 accept[PacketLength::ConnectAccept] = {};
    accept[7] = u8(channel.getConnectionId());
    writeLE32(accept + 8, clock.now());
    // Set explicitly because the remote address need not be the newcomer's: after makeRoomFor it
    // is that of the connection which gave way.
    endpoint->setRemoteAddress(channel.getAddress());
    sendControl(PacketType::ConnectAccept, accept, sizeof accept);
}

// Derives the cookie from secret, address and period, so the server can check it later without
// having stored anything for the address.
u32 NetServer::makeCookie(const NetAddress& address, u32 period) const
{
    u8 input[sizeof cookieSecret + NetAddress::Size + 4];
    std::memcpy(input, cookieSecret, sizeof cookieSecret);
    std::memcpy(input + sizeof cookieSecret, address.bytes, NetAddress::Size);
    writeLE32(input + sizeof cookieSecret + NetAddress::Size, period);
    u8 digest[Md5::DigestSize];
    Md5::digest(input, sizeof input, digest);
    return readLE32(digest);
}

bool NetServer::cookieMatches(const NetAddress& address, u32 cookie) const
{
    const u32 period = clock.now() / CookiePeriodMs;
    // The previous period counts too, so a cookie made just before a change still works: one from
    // period 6 passes in 6 and 7 and fails in 8. The test for zero keeps period - 1 from wrapping.
    return cookie == makeCookie(address, period) || (period > 0 && cookie == makeCookie(address, period - 1));
}

// True between disconnectLocked and the removal. Such a connection is still in the table, so
// whoever counts places has to leave it out.
bool NetServer::isLeaving(i32 connectionId) const
{
    return std::find(pendingRemoval.begin(), pendingRemoval.end(), connectionId) != pendingRemoval.end();
}

// Ends one unconfirmed connection in favour of the newcomer. It returns false, with nothing
// changed, when there is none to end.
bool NetServer::makeRoomFor(const NetAddress& from)
{
    const u32 now = clock.now();
    std::map<u32, u32> heldByHost;
    for (const auto& [id, channel] : connections)
        if (channel->getState() == NetChannel::Connecting && !isLeaving(id))
            ++heldByHost[endpoint->getAddressBytes(channel->getAddress())];
    // The place that gives way: by how long its host's places have gone on ending unconfirmed,
    // then places its host holds, then age.
    struct Rank
    {
        u32 standing = 0, held = 0, age = 0;
        // Compares the members in the order declared, and the highest rank goes. Standing 1 with
        // one place beats standing 0 with three; at equal standing and places, an age of 1200
        // beats 900.
        auto operator<=>(const Rank&) const = default;
    };
    i32 chosen = -1;
    Rank best;
    for (const auto& [id, channel] : connections)
    {
        if (channel->getState() != NetChannel::Connecting || isLeaving(id)) continue;
        const u32 host = endpoint->getAddressBytes(channel->getAddress());
        const auto since = pendingSince.find(id);
        const Rank rank{unconfirmedHistory.standing(host, now), heldByHost[host],
                        since != pendingSince.end() ? now - since->second : 0};
        // On a tie the one found first stays chosen, which is the one with the lower id.
        if (chosen >= 0 && rank <= best) continue;
        chosen = id;
        best = rank;
    }
    if (chosen < 0) return false;
    // Copied now, because removeChannel recycles the channel before the function is done.
    const NetAddress victim = connections.at(chosen)->getAddress();
    static LogRateLimit givenWay("unconfirmed connections that gave way");
    std::string victimText, newcomerText;
    if (givenWay.allow() && endpoint->addressToString(victim, victimText) &&
        endpoint->addressToString(from, newcomerText))
        KV_LOG_AT(LogLog) << "The unconfirmed connection of " << victimText << " (its address holds "
                          << best.held << "; "
                          << (best.standing > 0
                                  ? "its places have ended unconfirmed for " +
                                        std::to_string((best.standing - 1) / 1000) + " s without a break"
                                  : std::string("no place of it ended unconfirmed lately"))
                          << ") gave its place to " << newcomerText;
    if (disconnectLocked(chosen, NetServerFull) != NetDone) return false;
    // Giving way was not the host's choice: it is history, but no lapse.
    unconfirmedHistory.noteGivenWay(endpoint->getAddressBytes(victim), now);
    // Nobody above the transport knows an unconfirmed connection: it goes at once, and its id
    // with it, so that a burst of newcomers does not use up the ids.
    std::erase(pendingRemoval, chosen);
    // The id must be off pendingRemoval by now: it lands at the back of freeIds, handleConnect
    // hands it straight to the newcomer, and the next timeoutPass would remove that new
    // connection.
    removeChannel(chosen);
    return true;
}

// Decides whether a newcomer gets a place; NetDone means yes. The checks that merely refuse come
// first, and makeRoomFor comes last because it costs another connection its place.
u32 NetServer::admissionReason(const NetAddress& from)
{
    u32 connected = 0, pending = 0, pendingFromHost = 0, fromHost = 0;
    for (const auto& [id, channel] : connections)
    {
        if (isLeaving(id)) continue;
        const bool sameHost = endpoint->sameHost(channel->getAddress(), from);
        fromHost += sameHost ? 1 : 0;
        if (channel->getState() == NetChannel::Connected)
            ++connected;
        else if (channel->getState() == NetChannel::Connecting)
        {
            ++pending;
            pendingFromHost += sameHost ? 1 : 0;
        }
    }
    // With a limit of 0 this is true at once, and nobody is admitted.
    if (connected >= maxConnections) return NetServerFull;
    const u32 now = clock.now();
    const u32 host = endpoint->getAddressBytes(from);
    if (unconfirmedHistory.isBarred(host, now))
    {
        static LogRateLimit barredHosts("connects refused after lapses");
        std::string text;
        if (barredHosts.allow() && endpoint->addressToString(from, text))
            KV_LOG_AT(LogLog) << "Connect from " << text << " refused: its address let "
                              << unconfirmedHistory.recentLapses(host, now)
                              << " unconfirmed connections lapse lately";
        // A barred host hears the same reason as on a full server; the difference shows in the log
        // alone.
        return NetServerFull;
    }
    if (pendingFromHost >= MaxPendingPerHost) return NetServerFull;
    // A count of 0 switches the limit off. Connected and unconfirmed places both count: with a
    // limit of 4, a host with 3 connected and 1 pending is refused.
    const bool bounded = maxConnectionsPerHost > 0 && !(exemptLocalHosts && from.isLocalNetwork());
    if (bounded && fromHost >= maxConnectionsPerHost)
    {
        static LogRateLimit crowdedHosts("connects refused per address");
        std::string text;
        if (crowdedHosts.allow() && endpoint->addressToString(from, text))
            KV_LOG_AT(LogLog) << "Connect from " << text << " refused: its address holds " << fromHost
                              << " connections already";
        return NetServerFull;
    }
    if (pending >= MaxPendingConnections && !makeRoomFor(from)) return NetServerFull;
    return NetDone;
}

// Takes a request from cheap checks to costly ones: secure link, repeated request, cookie, ban,
// password, versions, room. State for a new connection is created at the very end, once they have
// all passed.
void NetServer::handleConnect(const NetAddress& from, u32 length)
{
    // In secure mode only an address that went through the secure handshake may connect.
    if (secure && secureSocket->queryPeer(from) != CSConnected)
    {
        static LogRateLimit plainRequests("connect requests without a secure link");
        if (plainRequests.allow()) KV_LOG_AT(LogLog) << "A connect request without a secure link is refused";
        return;
    }
    // A request repeated by a connected or connecting address gets the same accept again
    // and changes nothing: a duplicate datagram, or one forged with its address, never
    // costs a client its connection.
    for (auto& [id, channel] : connections)
        if (!isLeaving(id) && endpoint->sameAddress(channel->getAddress(), from))
        {
            sendAccept(*channel);
            return;
        }
    // Nothing is kept for an address until it has shown that it receives there.
    if (length != PacketLength::ConnectRequestWithCookie ||
        !cookieMatches(from, readLE32(receiveBuffer + PacketLength::ConnectRequest)))
    {
        u8 challenge[PacketLength::ConnectChallenge] = {};
        writeLE32(challenge + PacketHeaderSize, cookieFor(from));
        sendControl(PacketType::ConnectChallenge, challenge, sizeof challenge);
        return;
    }
    for (const Ban& entry : bans)
        if (endpoint->sameHost(entry.address, from)) return sendReject(NetBanned);
    // An empty server password turns the check off, whatever the client sent.
    if (!password.empty() && !samePassword(receiveBuffer + 15, password)) return sendReject(NetWrongPassword);
    const u32 protocol = readLE32(receiveBuffer + 7);
    const u32 title = readLE32(receiveBuffer + 11);
    if (protocol != ProtocolVersion) return sendReject(versionReason(protocol, ProtocolVersion));
    if (title != titleVersion) return sendReject(versionReason(title, titleVersion));
    // Relies on NetDone being zero: any other value is a reason to reject.
    if (const u32 reason = admissionReason(from)) return sendReject(reason);
    // Dropped without an answer.
    if (freeIds.empty()) return;
    std::unique_ptr<NetChannel> channel;
    if (!spareChannels.empty())
    {
        channel = std::move(spareChannels.back());
        spareChannels.pop_back();
    }
    else
        channel = std::make_unique<NetChannel>();
    // Tested before an id is taken, so giving up here loses none.
    if (!channel->isUsable()) return;
    const i32 id = freeIds.back();
    freeIds.pop_back();
    const u32 now = clock.now();
    channel->setConnectionId(id);
    channel->setState(NetChannel::Connecting);
    channel->setAddress(from);
    channel->setLastReceiveTime(now);
    channel->setLastKeepAliveTime(now);
    // Has to come before the move below, after which channel is empty.
    sendAccept(*channel);
    connections.emplace(id, std::move(channel));
    // The pending time-out runs from this moment, and later traffic does not renew it.
    pendingSince[id] = now;
}

u32 NetServer::disconnect(i32 connectionId, u32 reason)
{
    std::lock_guard lock(dataLock);
    return disconnectLocked(connectionId, reason);
}

// Does the work for callers that hold dataLock already, such as timeoutPass, confirm and
// makeRoomFor. A second call for the same id returns NetNotPossible, so the notice goes out once
// and the id is queued for removal once.
u32 NetServer::disconnectLocked(i32 connectionId, u32 reason)
{
    NetChannel* channel = find(connectionId);
    if (channel == nullptr || isLeaving(connectionId)) return NetNotPossible;
    if (endpoint != nullptr)
    {
        endpoint->setRemoteAddress(channel->getAddress());
        u8 packet[PacketLength::Disconnect] = {};
        writeLE32(packet + 7, reason);
        // Sent three times because UDP may lose a datagram and nobody acknowledges this one.
        for (int i = 0; i < 3; ++i)
            sendControl(PacketType::Disconnect, packet, sizeof packet);
    }
    pendingRemoval.push_back(connectionId);
    return NetDone;
}

bool NetServer::setPassword(const std::string& text)
{
    // One byte of the field stays free for the closing zero. Text that is too long is refused and
    // the old password stays.
    if (text.size() > PasswordFieldSize - 1) return false;
    password = text;
    return true;
}

void NetServer::setMaxConnections(u32 count)
{
    // A count above the limit is ignored without notice. Lowering it disconnects nobody; it takes
    // effect on later requests and confirms.
    if (count <= MaxConnectionLimit) maxConnections = count;
}

void NetServer::setMaxConnectionsPerHost(u32 count, bool exemptLocal)
{
    std::lock_guard lock(dataLock);
    maxConnectionsPerHost = count;
    exemptLocalHosts = exemptLocal;
}

// Affects later requests only: a host that is connected stays until it is disconnected. Banning it
// twice stores two entries.
bool NetServer::ban(const std::string& addressText)
{
    UdpSocket resolver;
    Ban entry;
    entry.value = banValue;
    // Resolved before dataLock is taken, so a slow name lookup doesn't hold up the traffic.
    if (resolver.resolve(addressText, entry.address) != 0) return false;
    std::lock_guard lock(dataLock);
    bans.push_back(entry);
    return true;
}

bool NetServer::unban(const std::string& addressText)
{
    UdpSocket resolver;
    NetAddress address;
    if (resolver.resolve(addressText, address) != 0) return false;
    std::lock_guard lock(dataLock);
    for (auto it = bans.begin(); it != bans.end(); ++it)
        if (resolver.sameHost(it->address, address))
        {
            // Removes the first match only and returns at once, as the erase has made the iterator
            // invalid.
            bans.erase(it);
            return true;
        }
    return false;
}

void NetServer::clearBans()
{
    std::lock_guard lock(dataLock);
    bans.clear();
}

// Appends to out without clearing it first.
bool NetServer::getBans(std::vector<std::string>& out)
{
    UdpSocket formatter;
    std::lock_guard lock(dataLock);
    for (const Ban& entry : bans)
    {
        std::string text;
        formatter.addressToString(entry.address, text);
        out.push_back(text);
    }
    return true;
}

bool NetServer::popDelivery(i32 connectionId, bool& delivered)
{
    std::lock_guard lock(dataLock);
    NetChannel* channel = find(connectionId);
    return channel != nullptr && channel->popDelivery(delivered);
}

// Counts the whole table, with unconfirmed and leaving connections: 3 connected, 1 pending and 1
// leaving make 5.
u32 NetServer::getConnectionCount()
{
    std::lock_guard lock(dataLock);
    return u32(connections.size());
}

u32 NetServer::getUnconfirmedCount()
{
    std::lock_guard lock(dataLock);
    return u32(std::count_if(connections.begin(), connections.end(),
                             [this](const auto& entry) {
                                 return entry.second->getState() == NetChannel::Connecting &&
                                        !isLeaving(entry.first);
                             }));
}

float NetServer::getLossFraction()
{
    std::lock_guard lock(dataLock);
    return socket != nullptr ? socket->getLossFraction() : 0.0f;
}

void NetServer::setLossFraction(float fraction)
{
    std::lock_guard lock(dataLock);
    // Belongs to the current socket: without one the call does nothing, and the value is gone once
    // stop() deletes the socket.
    if (socket != nullptr) socket->setLossFraction(fraction);
}

void NetServer::setStatisticsEnabled(i32 connectionId, bool on)
{
    std::lock_guard lock(dataLock);
    if (NetChannel* channel = find(connectionId)) channel->setStatsEnabled(on);
}

bool NetServer::isStatisticsEnabled(i32 connectionId)
{
    std::lock_guard lock(dataLock);
    NetChannel* channel = find(connectionId);
    return channel != nullptr && channel->isStatsEnabled();
}

bool NetServer::getStatistics(i32 connectionId, ConnectionStatistics& out)
{
    std::lock_guard lock(dataLock);
    NetChannel* channel = find(connectionId);
    return channel != nullptr && channel->getStatistics(out);
}

// True means that the connection exists, not that a round trip has been measured; the value is set
// when a keep-alive reply arrives.
bool NetServer::getLastRtt(i32 connectionId, u32& ms)
{
    std::lock_guard lock(dataLock);
    NetChannel* channel = find(connectionId);
    if (channel == nullptr) return false;
    ms = channel->getLastRtt();
    return true;
}

bool NetServer::getAddressText(i32 connectionId, std::string& out)
{
    std::lock_guard lock(dataLock);
    NetChannel* channel = find(connectionId);
    UdpSocket formatter;
    return channel != nullptr && formatter.addressToString(channel->getAddress(), out);
}

// An id of -1 asks for the server's own bind address. An unknown id or a failed lookup gives 0.
u32 NetServer::getIp(i32 connectionId)
{
    UdpSocket resolver;
    if (connectionId == -1)
    {
        NetAddress address;
        return resolver.resolve(bindAddress, address) == 0 ? resolver.getAddressBytes(address) : 0;
    }
    std::lock_guard lock(dataLock);
    NetChannel* channel = find(connectionId);
    return channel != nullptr ? resolver.getAddressBytes(channel->getAddress()) : 0;
}

std::string NetServer::getLocalHost()
{
    UdpSocket resolver;
    NetAddress address;
    if (resolver.resolve(bindAddress, address) != 0) return {};
    std::string text;
    resolver.addressToString(address, text);
    // Cuts the port off at the last colon; without a colon rfind gives npos and the whole text is
    // kept.
    return text.substr(0, text.rfind(':'));
}

// Asks the socket instead of returning the requested port, so a start with port 0 yields the one
// the system picked.
u16 NetServer::getBoundPort()
{
    std::lock_guard lock(dataLock);
    NetAddress local;
    return socket != nullptr && socket->getLocalAddress(local) ? local.port() : 0;
}
} // namespace vesk::tyr3::net
