/*
 * Runs the client end of one server connection: a handshake with retries, an optional secure link
 * beneath it, then keep-alives, clock matching and data through a NetChannel. The order is init,
 * connect, then send and flush outwards, receive inwards, and shutdown at the end. Incoming
 * datagrams are read by pumpLocked, driven either by the receive thread or by the caller through
 * pump. The endpoint pointer selects the plain or the secure socket, so the code after
 * openEndpoint is the same for both. One lock guards the channel, which has none of its own;
 * helpers such as pumpLocked, connectStep and sendDisconnect expect it to be held.
 */
#include "net/NetClient.h"

#include "foundation/ByteOrder.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "io/IoModules.h"
#include "io/NetworkSettings.h"
#include "net/BitStream.h"
#include "net/ReceiveThread.h"
#include "net/Rsa.h"
#include "net/SecureKey.h"
#include "net/SecureSocket.h"
#include "net/SocketLayer.h"

#include "platform/win32/Thread.h"

#include <algorithm>
#include <cstring>

namespace vesk::tyr3::net
{
KV_REGISTER_CLASS(io::ioCoreClasses, NetClient, NetClient::ClassId, "vesk.tyr3.io.NetClient.Standard");

NetClient::NetClient() = default;

NetClient::~NetClient()
{
    if (initialised || thread.joinable()) shutdown();
}

// Both ids give the same INetClient pointer, any other id gives null, and no reference is counted
// here.
IBase* NetClient::queryInterface(u32 interfaceId)
{
    return interfaceId == IBase::IID || interfaceId == INetClient::IID ? static_cast<INetClient*>(this)
                                                                       : nullptr;
}

u32 NetClient::init(bool runThread)
{
    if (!layerStarted)
    {
        // layerStarted keeps a repeated init from starting the layer twice, and lets shutdown stop
        // it only when this client started it.
        if (socketLayer == nullptr || !socketLayer->startup()) return NetSocketFailure;
        layerStarted = true;
    }
    channel = std::make_unique<NetChannel>();
    if (!channel->isUsable())
    {
        channel.reset();
        return NetOutOfMemory;
    }
    initialised = true;
    threaded = runThread;
    return NetDone;
}

// With wait set this loops until the handshake ends. Without it each call makes one step and may
// answer NetConnectInProgress, and the caller calls again to go on. It is refused once the receive
// thread runs, so a threaded client must shut down and init again before it connects anew.
u32 NetClient::connect(const std::string& host, i32 port, bool wait, const std::string& password, u32 timeout)
{
    if (!initialised || thread.joinable()) return NetNotPossible;
    timeoutMs = timeout;
    u32 result = NetConnectInProgress;
    do
    {
        // Taken for each step and released before the thread is started or shutdown is called,
        // because shutdown takes the same lock.
        std::lock_guard guard(lock);
        result = connectStep(host, port, wait, password);
    } while (wait && result == NetConnectInProgress);
    if (result != NetDone || !threaded) return result;
    if (startThread() != NetDone)
    {
        shutdown();
        return NetNotPossible;
    }
    platform::win32::Sleep(50);
    return NetDone;
}

u32 NetClient::startThread()
{
    // Must be cleared before the thread starts, since a value left true would end threadMain at
    // once.
    stopRequested = false;
    if (startReceiveThread(thread, "NetClientThread", [this] { threadMain(); })) return NetDone;
    KV_LOG_ERROR << "clientReceiveThread was not created successfully";
    return NetNotPossible;
}

void NetClient::threadMain()
{
    while (!stopRequested)
    {
        // Waits without the lock so that senders and receivers can work meanwhile. The socket
        // pointer stays valid because shutdown joins this thread before it deletes the socket.
        socketLayer->waitForData({socket}, 3.0f);
        std::lock_guard guard(lock);
        // Each pumpLocked call returns after one data packet, so it is repeated until the socket
        // is empty. A full receive queue also ends the loop, which frees the lock and lets the
        // application take entries out.
        for (u32 result = NetDone; result != NetNothingToReceive && result != NetReceiveQueueFull;)
            result = pumpLocked();
    }
}

bool NetClient::sendConfirm()
{
    u8 confirm[PacketLength::ConnectConfirm] = {};
    writeControlHeader(confirm, PacketType::ConnectConfirm, connectionId);
    return sendToServer(confirm, sizeof confirm);
}

// The secure socket was set up on top of the plain one, so it goes first. endpoint may point at
// either and is cleared too; callers must return without using it again.
void NetClient::dropSocket()
{
    delete secureSocket;
    secureSocket = nullptr;
    endpoint = nullptr;
    delete socket;
    socket = nullptr;
}

bool NetClient::sendToServer(u8* packet, u32 length)
{
    // The endpoint's remote address is also where the sender is read after receiveFrom, so it is
    // set back to the server before each send.
    endpoint->setRemoteAddress(serverAddress);
    return endpoint->send(packet, int(length));
}

// One step of the handshake. Any state but Connecting begins a new attempt; in Connecting the
// set-up is skipped and the step resumes from requestDue, attemptsLeft and haveCookie.
u32 NetClient::connectStep(const std::string& host, i32 port, bool wait, const std::string& password)
{
    if (channel->getState() != NetChannel::Connecting)
    {
        if (socketLayer == nullptr) return NetSocketFailure;
        if (password.size() >= PasswordFieldSize) return NetWrongPassword;
        channel->reset();
        // Set after reset, which leaves the state alone.
        channel->setState(NetChannel::Connecting);
        stopRequested = false;
        if (socket == nullptr)
        {
            socket = socketLayer->createSocketTo(host + ":" + std::to_string(port));
            if (socket == nullptr)
            {
                channel->setState(NetChannel::Idle);
                return NetConnectFailed;
            }
        }
        // Kept as the reference that the sender of each later datagram is compared with.
        serverAddress = *socket->getRemoteAddress();
        clock.restart();
        attemptsLeft = 3;
        requestDue = true;
        haveCookie = false;
        if (!openEndpoint())
        {
            channel->setState(NetChannel::Idle);
            dropSocket();
            return NetNotPossible;
        }
    }
    // In secure mode the transport's own request waits for the secure link.
    if (!secureLinked)
    {
        const u32 linked = secureLinkStep(wait);
        if (linked != NetDone) return linked;
    }
    if (attemptsLeft <= 0)
    {
        channel->setState(NetChannel::Idle);
        dropSocket();
        return NetConnectFailed;
    }
    if (requestDue)
    {
        requestTime = clock.now();
        if (!sendRequest(password)) return NetSocketFailure;
        requestDue = false;
    }
    // Each of the three attempts gets a third of the timeout. With 9000 ms, a request unanswered
    // for more than 3000 ms sets requestDue and lowers attemptsLeft from 3 to 2, and the next step
    // sends again. After the third silence attemptsLeft is 0 and the next step fails the
    // connection.
    const u32 third = timeoutMs / 3;
    for (;;)
    {
        const int n = endpoint->receiveFrom(receiveBuffer, int(MaxDatagramSize));
        PacketHeader header;
        if (n > 0 && endpoint->sameAddress(*endpoint->getRemoteAddress(), serverAddress) &&
            PacketHeader::read(receiveBuffer, u32(n), header))
        {
            if (header.type == PacketType::ConnectChallenge && u32(n) == PacketLength::ConnectChallenge)
            {
                // The request again at once, with the cookie that proves this address.
                cookie = readLE32(receiveBuffer + PacketHeaderSize);
                // Stays set for the rest of the attempt, so repeated requests carry the cookie as
                // well.
                haveCookie = true;
                if (!sendRequest(password)) return NetSocketFailure;
                continue;
            }
            // A reply of the right type but the wrong length is taken as another protocol version,
            // not as noise.
            if (header.type == PacketType::ConnectAccept)
                return u32(n) == PacketLength::ConnectAccept
                           ? acceptReply(u32(n), *endpoint->getRemoteAddress())
                           : u32(NetVersionTooNew);
            if (header.type == PacketType::ConnectReject)
            {
                if (u32(n) != PacketLength::ConnectReject) return NetVersionTooNew;
                channel->setState(NetChannel::Idle);
                dropSocket();
                // The reason is still readable after dropSocket because receiveBuffer belongs to
                // the client, not to the socket.
                return readLE32(receiveBuffer + 7);
            }
        }
        // Reads on past datagrams that matched nothing, so time is only judged once the socket is
        // empty.
        if (n > 0) continue;
        const u32 elapsed = clock.now() - requestTime;
        if (wait && elapsed < third)
        {
            // Waits just for what is left of this attempt: with a third of 3000 ms and 1200 ms
            // gone, 1.8 seconds.
            socketLayer->waitForData({socket}, float(third - elapsed) / 1000.0f);
            continue;
        }
        if (elapsed > third)
        {
            requestDue = true;
            --attemptsLeft;
        }
        return NetConnectInProgress;
    }
}

// Chooses what endpoint points at. On false a half-made secure socket may remain; connectStep
// frees it through dropSocket.
bool NetClient::openEndpoint()
{
    delete secureSocket;
    secureSocket = nullptr;
    secureLinked = !secure;
    if (!secure)
    {
        endpoint = socket;
        return true;
    }
    RsaPrivateKey key;
    if (!chooseSecureKey(key, secureKey.get())) return false;
    secureSocket = new (std::nothrow) SecureSocket;
    if (secureSocket == nullptr) return false;
    secureSocket->setKey(key);
    secureSocket->setTitleVersion(u16(titleVersion));
    if (!secureSocket->init(socket) || !secureSocket->connect(serverAddress)) return false;
    endpoint = secureSocket;
    lastSecureUpdate = clock.raw();
    // Times the secure link here; connectStep sets it again when the first request goes out, so
    // the link's wait does not count against the request.
    requestTime = clock.now();
    return true;
}

// Keeps a copy, which is used from the next openEndpoint on. A link already made is not changed.
void NetClient::setSecureKey(const RsaPrivateKey& key)
{
    secureKey = std::make_unique<RsaPrivateKey>(key);
}

// Passes the time since the last call in seconds, 250 ms as 0.25. It does nothing without a secure
// socket, so pumpLocked can call it in either mode. The raw clock is used because corrections to
// the offset would distort the step.
void NetClient::updateSecureLink()
{
    if (secureSocket == nullptr) return;
    const u32 now = clock.raw();
    secureSocket->update(float(now - lastSecureUpdate) / 1000.0f);
    lastSecureUpdate = now;
}

// Drives the secure handshake until it connects, fails or has used the whole of timeoutMs. The
// three request attempts start after that with their own time.
u32 NetClient::secureLinkStep(bool wait)
{
    for (;;)
    {
        // Handshake packets are consumed here; nothing else is expected yet.
        const int n = endpoint->receiveFrom(receiveBuffer, int(MaxDatagramSize));
        updateSecureLink();
        for (ConnectionEvent event; secureSocket->pollEvent(event);)
        {
            // Events about other addresses must not decide the fate of this link.
            if (!secureSocket->sameAddress(event.address, serverAddress)) continue;
            if (event.code == CEConnected)
            {
                secureLinked = true;
                requestDue = true;
                return NetDone;
            }
            KV_LOG_AT(LogLog) << "Secure link to the server failed (event " << event.code << ", reason "
                              << u32(event.reason) << ")";
            channel->setState(NetChannel::Idle);
            dropSocket();
            return NetConnectFailed;
        }
        if (n > 0) continue;
        if (clock.now() - requestTime > timeoutMs)
        {
            channel->setState(NetChannel::Idle);
            dropSocket();
            return NetConnectFailed;
        }
        if (!wait) return NetConnectInProgress;
        // A short wait, so that updateSecureLink keeps running even when no datagram arrives.
        socketLayer->waitForData({socket}, 0.1f);
    }
}

// On failure the state is Idle and the socket is gone, so the caller has to return at once.
bool NetClient::sendRequest(const std::string& password)
{
    u8 request[PacketLength::ConnectRequestWithCookie] = {};
    writeControlHeader(request, PacketType::ConnectRequest, 1);
    writeLE32(request + 7, ProtocolVersion);
    writeLE32(request + 11, titleVersion);
    std::memcpy(request + 15, password.data(), password.size());
    // Written in every case but sent only with the longer length, once a challenge has supplied
    // it.
    writeLE32(request + PacketLength::ConnectRequest, cookie);
    if (sendToServer(request,
                     haveCookie ? PacketLength::ConnectRequestWithCookie : PacketLength::ConnectRequest))
        return true;
    channel->setState(NetChannel::Idle);
    dropSocket();
    return false;
}

u32 NetClient::acceptReply(u32, const NetAddress& from)
{
    connectionId = receiveBuffer[7];
    const u32 serverClock = readLE32(receiveBuffer + 8);
    // Moves the offset so that now() reads the server's clock. With now() at 5000 and a server
    // clock of 1000 the unsigned difference wraps, and the cast turns it into -4000. The transit
    // time is not counted here; clockSample refines the result later.
    clock.setOffset(clock.getOffset() + i32(serverClock - clock.now()));
    channel->setAddress(from);
    if (!sendConfirm()) return NetSocketFailure;
    channel->setState(NetChannel::Connected);
    channel->setConnectionId(connectionId);
    // Starts the silence timeout at this moment, on the raw clock that pumpLocked compares with.
    channel->setLastReceiveTime(clock.raw());
    syncMinCorrection = 5;
    syncInterval = 200;
    syncActive = true;
    // Round trips from an earlier connection must not set the limit for this one, so sampling
    // starts over.
    syncFilled = false;
    rttSampleCount = 0;
    return NetDone;
}

// Ends the thread first, then tells the server, then frees the socket and the channel. Another
// init is needed before the next connect.
void NetClient::shutdown()
{
    if (thread.joinable())
    {
        // The flag is set before the wake, so the thread finds it when its wait ends. The join
        // comes before the lock is taken: the thread needs that lock to finish its round, and
        // holding it here would deadlock.
        stopRequested = true;
        if (socket != nullptr) socket->wake();
        thread.join();
    }
    std::lock_guard guard(lock);
    sendDisconnect(NetDisconnected);
    dropSocket();
    channel.reset();
    initialised = false;
    if (layerStarted) socketLayer->shutdown();
    layerStarted = false;
}

// Only notifies the server. The socket, the channel and its state stay until shutdown.
u32 NetClient::disconnect(u32 reason)
{
    std::lock_guard guard(lock);
    sendDisconnect(reason);
    return NetDone;
}

void NetClient::sendDisconnect(u32 reason)
{
    if (endpoint == nullptr) return;
    u8 packet[PacketLength::Disconnect] = {};
    writeControlHeader(packet, PacketType::Disconnect, connectionId);
    writeLE32(packet + 7, reason);
    // Sent three times because a datagram can be lost and nothing acknowledges this one.
    for (int i = 0; i < 3; ++i)
        sendToServer(packet, sizeof packet);
}

u32 NetClient::sendBitStream(BitStream* stream, u32 unused)
{
    if (stream == nullptr) return NetNotPossible;
    return send(stream->getBuffer(), stream->getByteSize(), unused);
}

// Only queues the packet; it reaches the wire with flush.
u32 NetClient::send(const u8* data, u32 size, u32 unused)
{
    std::lock_guard guard(lock);
    return channel != nullptr ? channel->send(data, size, unused) : u32(NetNotPossible);
}

u32 NetClient::flush()
{
    std::lock_guard guard(lock);
    if (channel == nullptr || endpoint == nullptr) return NetNotPossible;
    return channel->flush(*endpoint);
}

bool NetClient::popDelivery(bool& delivered)
{
    std::lock_guard guard(lock);
    return channel != nullptr && channel->popDelivery(delivered);
}

u32 NetClient::receiveBitStream(BitStream& out)
{
    u32 size = 0;
    const u32 result = receive(receiveArea, sizeof receiveArea, size);
    if (result != NetDone) return result;
    return out.load(receiveArea, size) ? u32(NetDone) : u32(NetPacketTooLarge);
}

u32 NetClient::receive(u8* buffer, u32 capacity, u32& size)
{
    std::lock_guard guard(lock);
    // Gives size a defined value even when there is no channel.
    size = 0;
    return channel != nullptr ? channel->receive(buffer, capacity, size) : u32(NetNothingToReceive);
}

u32 NetClient::pump()
{
    std::lock_guard guard(lock);
    return pumpLocked();
}

// Does the timed work first, then reads datagrams. Control packets are handled in the loop; a data
// packet, an ignored one, a disconnect or a failure ends the call with its code, so
// NetNothingToReceive is the sign that the socket is empty.
u32 NetClient::pumpLocked()
{
    if (!initialised || endpoint == nullptr || channel == nullptr) return NetNothingToReceive;
    // Timers and round trips use the raw clock, since now() jumps whenever clockSample corrects
    // the offset.
    const u32 now = clock.raw();
    updateSecureLink();
    const u32 state = channel->getState();
    // Events go into the receive queue, so the application gets them from receive in order with
    // the data.
    auto raise = [this](u32 event)
    {
        PacketRecord record;
        record.kind = event;
        channel->pushEvent(record);
    };
    // The unsigned difference stays right when the counter wraps: a last time of 4294967290 and a
    // now of 4 give 10 ms.
    if ((state == NetChannel::Connecting || state == NetChannel::Connected) &&
        now - channel->getLastReceiveTime() > timeoutMs)
        raise(NetTimeOut);
    if (state == NetChannel::Connected)
    {
        // Until the round trip table is full, keep-alives go out at least as often as
        // syncInterval, so that the clocks are matched sooner.
        const u32 interval =
            syncActive && !syncFilled ? std::min(syncInterval, KeepAliveIntervalMs) : KeepAliveIntervalMs;
        if (now - channel->getLastKeepAliveTime() > interval)
        {
            u8 keepAlive[PacketLength::KeepAlive] = {};
            writeControlHeader(keepAlive, PacketType::KeepAlive, connectionId);
            // The reply brings this value back, and the round trip is measured from it.
            writeLE32(keepAlive + 7, now);
            channel->sendKeepAlive(keepAlive, *endpoint);
            channel->setLastKeepAliveTime(now);
        }
    }
    for (;;)
    {
        const int n = endpoint->receiveFrom(receiveBuffer, int(MaxDatagramSize));
        if (n <= 0) return NetNothingToReceive;
        // Only the server speaks to this socket.
        if (!endpoint->sameAddress(*endpoint->getRemoteAddress(), serverAddress)) return NetPacketIgnored;
        PacketHeader header;
        if (!PacketHeader::read(receiveBuffer, u32(n), header)) return NetPacketIgnored;
        const u32 length = u32(n);
        // Reached only for the server's datagrams with a readable header, so others do not hold
        // off the timeout.
        channel->setLastReceiveTime(now);
        switch (header.type)
        {
        // An accept that arrives here is answered with another confirm, which covers the loss of
        // the first. The clock and connection id are left as they are.
        case PacketType::ConnectAccept:
        {
            if (length != PacketLength::ConnectAccept) return NetPacketIgnored;
            if (!sendConfirm()) return NetSocketFailure;
            continue;
        }
        case PacketType::Disconnect:
            if (length != PacketLength::Disconnect) return NetPacketIgnored;
            // Two entries are queued: the reason the server gave, then the disconnect itself.
            raise(readLE32(receiveBuffer + 7));
            raise(NetDisconnected);
            return NetDisconnected;
        case PacketType::KeepAlive:
        {
            if (length != PacketLength::KeepAlive) return NetPacketIgnored;
            channel->noteUnseen(receiveBuffer, length);
            const bool acked = channel->processAck(header.ack, header.ackBits);
            u8 reply[PacketLength::KeepAliveReply] = {};
            writeControlHeader(reply, PacketType::KeepAliveReply, connectionId);
            // The server's own time goes back unchanged, followed by this client's matched clock.
            std::memcpy(reply + 7, receiveBuffer + 7, 4);
            writeLE32(reply + 11, clock.now());
            if (channel->sendKeepAliveReply(reply, *endpoint) != NetDone)
            {
                raise(NetSocketFailure);
                return NetSocketFailure;
            }
            if (!acked) sendDisconnect(NetDisconnected);
            continue;
        }
        case PacketType::KeepAliveReply:
        {
            if (length != PacketLength::KeepAliveReply) return NetPacketIgnored;
            channel->noteUnseen(receiveBuffer, length);
            const bool acked = channel->processAck(header.ack, header.ackBits);
            // A keep-alive stamped 1000 whose reply is handled at 1040 gives 40 ms. Both values
            // come from this client's raw clock, so the server's clock plays no part.
            const u32 rtt = now - readLE32(receiveBuffer + 7);
            channel->setLastRtt(rtt);
            if (syncActive) clockSample(rtt, readLE32(receiveBuffer + 11), clock.now());
            if (!acked) sendDisconnect(NetDisconnected);
            continue;
        }
        case PacketType::Data:
        {
            const u32 result = channel->receiveData(receiveBuffer, length);
            if (result == NetDisconnected) sendDisconnect(NetDisconnected);
            if (result == NetReceiveQueueFull) KV_LOG_ERROR << "RecvQueue overflow";
            return result;
        }
        default:
            return NetPacketIgnored;
        }
    }
}

// Corrects the offset from one keep-alive reply, assuming that half the round trip passed since
// the server read its clock. Nothing is corrected until the sample table has been filled once.
void NetClient::clockSample(u32 rtt, u32 serverClock, u32 localClock)
{
    if (rtt > 0 && rtt < 1000)
    {
        rttSamples[rttSampleCount++] = rtt;
        if (rttSampleCount == SyncSampleCount)
        {
            // The index starts over and later samples overwrite the oldest, while syncFilled stays
            // true.
            rttSampleCount = 0;
            syncFilled = true;
        }
    }
    if (!syncFilled) return;
    u32 sorted[SyncSampleCount];
    std::copy(std::begin(rttSamples), std::end(rttSamples), sorted);
    std::sort(std::begin(sorted), std::end(sorted));
    // Sorting a copy keeps the table in order of arrival. Replies slower than the eleventh
    // smallest sample are not used, because a delayed packet makes half the round trip a poor
    // estimate.
    syncLimit = sorted[10];
    if (rtt > syncLimit) return;
    // Signed: a clock that runs ahead is pulled back as well as one that lags.
    const i64 correction = i64(i32(rtt / 2 + serverClock - localClock));
    // With rtt 40, server clock 5020 and local clock 5030 the correction is 20 + 5020 - 5030 = 10,
    // more than the minimum of 5, so the offset grows by 10. A correction of exactly 5 is left
    // alone, which keeps the clock from jittering. The 64-bit type lets even the lowest 32-bit
    // value be negated.
    if ((correction < 0 ? -correction : correction) > i64(syncMinCorrection))
        clock.setOffset(clock.getOffset() + i32(correction));
}

float NetClient::getLossFraction()
{
    std::lock_guard guard(lock);
    return socket != nullptr ? socket->getLossFraction() : 0.0f;
}

// Has no effect before connect has made a socket.
void NetClient::setLossFraction(float fraction)
{
    std::lock_guard guard(lock);
    if (socket != nullptr) socket->setLossFraction(fraction);
}

// The setting lives in the channel, so it is ignored before init, and a later init starts with a
// new channel's default.
void NetClient::setStatisticsEnabled(bool on)
{
    std::lock_guard guard(lock);
    if (channel != nullptr) channel->setStatsEnabled(on);
}

bool NetClient::isStatisticsEnabled()
{
    std::lock_guard guard(lock);
    return channel != nullptr && channel->isStatsEnabled();
}

bool NetClient::isConnected()
{
    std::lock_guard guard(lock);
    return channel != nullptr && channel->getState() == NetChannel::Connected;
}

// False only when there is no channel; true does not mean that a round trip has been measured yet.
bool NetClient::getLastRtt(u32& ms)
{
    std::lock_guard guard(lock);
    if (channel == nullptr) return false;
    ms = channel->getLastRtt();
    return true;
}

bool NetClient::getStatistics(ConnectionStatistics& out)
{
    std::lock_guard guard(lock);
    return channel != nullptr && channel->getStatistics(out);
}
} // namespace vesk::tyr3::net
