/*
 * Puts a handshake and per-peer encryption between an owner and a UDP socket. receiveFrom() picks
 * the record by the sender's address, and route() either consumes the datagram as a handshake
 * packet, returning 0, or hands back payload. The connecting end goes through challenge request,
 * connect request and accept confirmation; the accepting end answers the first two without a
 * record and makes one in acceptPeer(). update() must be called regularly, since it repeats lost
 * packets and renews the challenge number. Handshake packets are built in sendBuffer, which is
 * filled by init(), and results reach the owner through pollEvent().
 */
#include "net/SecureSocket.h"

#include "foundation/ByteOrder.h"
#include "net/RandomBytes.h"

#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vesk::tyr3::net
{
namespace
{
// Packet types (byte 0) and lengths of the handshake.
constexpr u8 ChallengeRequestText[4] = {'c', 'h', 'a', 'l'};
constexpr u8 ChallengeResponseType = 1, ConnectRequestType = 2, RejectType = 3, AcceptType = 4,
             AcceptConfirmationType = 5, ConnectionConfirmedType = 6;
// The confirmation is type, challenge number, nonce, 52 key bytes and 4 random ones: 1 + 4 + 4 +
// 52 + 4 = 65. Without the type byte the two enciphered packets leave 64 and 8 bytes, whole 8-byte
// Blowfish blocks.
constexpr int ChallengeRequestSize = 4, ChallengeResponseSize = 5, ConnectRequestSize = 9, RejectSize = 2,
              AcceptSize = 65, AcceptConfirmationSize = 65, ConnectionConfirmedSize = 9;

void debugLine(const std::string& text)
{
    platform::win32::outputDebugString(text);
    platform::win32::outputDebugString("\n");
}

u32 randomWord()
{
    u8 bytes[4] = {};
    randomBytes(bytes, 4);
    return readBE32(bytes);
}

bool isPacket(const u8* buffer, int n, int size, u8 type)
{
    // The length is compared first, so buffer[0] is read only when the packet has its full size.
    return n == size && buffer[0] == type;
}
} // namespace

bool SecureSocket::AddressOrder::operator()(const NetAddress& a, const NetAddress& b) const
{
    const int length = std::min<int>(a.length, NetAddress::Size);
    return std::lexicographical_compare(a.bytes, a.bytes + length, b.bytes, b.bytes + length);
}

SecureSocket::SecureSocket()
{
    renewChallenge();
}

SecureSocket::~SecureSocket() = default;

// ---- the socket interface

bool SecureSocket::init(UdpSocket* udp)
{
    socket = udp;
    // The handshake senders take an empty buffer as the sign that init() has not run.
    sendBuffer.assign(SendBufferSize, 0);
    return udp != nullptr;
}

bool SecureSocket::send(const u8* data, int length)
{
    if (socket == nullptr) return false;
    // Until the peer is connected the data goes out as given; afterwards a datagram that encrypt()
    // refuses is not sent at all.
    if (currentPeer == nullptr || !currentPeer->connected) return socket->send(data, length);
    const int n = currentPeer->encrypt(data, length, sendBuffer.data(), int(sendBuffer.size()));
    return n > 0 && socket->send(sendBuffer.data(), n);
}

int SecureSocket::receiveFrom(u8* buffer, int capacity)
{
    if (socket == nullptr) return 0;
    const int n = socket->receiveFrom(buffer, capacity);
    if (n < 1) return n;
    // Set before routing, because route() and later send() calls work on this record; null means
    // the sender has none.
    currentPeer = findPeer(*socket->getRemoteAddress());
    return route(buffer, n);
}

int SecureSocket::receive(u8* buffer, int capacity)
{
    if (socket == nullptr) return 0;
    const int n = socket->receive(buffer, capacity);
    return n < 1 ? n : route(buffer, n);
}

NetAddress* SecureSocket::setRemoteAddress(const NetAddress& address)
{
    currentPeer = findPeer(address);
    if (socket == nullptr) return getRemoteAddress();
    return socket->setRemoteAddress(address);
}

NetAddress* SecureSocket::getRemoteAddress()
{
    // The caller gets a pointer to this object's copy, which the next call overwrites; without a
    // socket it still holds the last address.
    if (socket != nullptr) remoteCopy.copyFrom(*socket->getRemoteAddress());
    return &remoteCopy;
}

u32 SecureSocket::getAddressBytes(const NetAddress& address)
{
    return socket != nullptr ? socket->getAddressBytes(address) : 0;
}

int SecureSocket::resolve(const std::string& text, NetAddress& result)
{
    return socket != nullptr ? socket->resolve(text, result) : 1;
}

bool SecureSocket::addressToString(const NetAddress& address, std::string& text)
{
    return socket != nullptr && socket->addressToString(address, text);
}

bool SecureSocket::sameHost(const NetAddress& a, const NetAddress& b)
{
    return socket != nullptr && socket->sameHost(a, b);
}

bool SecureSocket::sameAddress(const NetAddress& a, const NetAddress& b)
{
    return socket != nullptr && socket->sameAddress(a, b);
}

bool SecureSocket::getLimits(SocketLimits& limits)
{
    return socket != nullptr && socket->getLimits(limits);
}

// ---- records and events

Connection* SecureSocket::findPeer(const NetAddress& address) const
{
    const auto found = peers.find(address);
    return found != peers.end() ? found->second.get() : nullptr;
}

Connection& SecureSocket::makePeer(const NetAddress& address)
{
    // A handshake always starts from a fresh record.
    removePeer(address);
    // The old record has just been freed, so the caller's address must not be a reference into it.
    auto peer = std::make_unique<Connection>(*this, address);
    Connection& made = *peer;
    // The map key is the record's own address, with its length already capped. The reference stays
    // good while the map changes, since the map holds a pointer to the record.
    peers.emplace(made.address, std::move(peer));
    return made;
}

void SecureSocket::removePeer(const NetAddress& address)
{
    const auto found = peers.find(address);
    if (found == peers.end()) return;
    // Cleared before the erase frees the record, or the next send() would go through a dangling
    // pointer.
    if (currentPeer == found->second.get()) currentPeer = nullptr;
    peers.erase(found);
}

void SecureSocket::postEvent(const NetAddress& address, u32 code, u8 reason)
{
    // When the queue is full the new event is the one lost; those already waiting keep their
    // order.
    if (events.size() >= MaxPendingEvents)
    {
        debugLine("Too many unpolled connection events: one dropped");
        return;
    }
    ConnectionEvent event;
    event.address.copyFrom(address);
    event.code = code;
    event.reason = reason;
    events.push_back(event);
}

bool SecureSocket::pollEvent(ConnectionEvent& event)
{
    if (events.empty()) return false;
    event = events.front();
    if (event.address.length > NetAddress::Size) event.address.length = NetAddress::Size;
    events.pop_front();
    return true;
}

u32 SecureSocket::queryPeer(const NetAddress& address) const
{
    const Connection* peer = findPeer(address);
    return peer != nullptr ? peer->state : CSNone;
}

void SecureSocket::setKey(const RsaPrivateKey& newKey)
{
    key = newKey;
}

void SecureSocket::renewChallenge()
{
    // Handshakes under way with the old number fail from here on: a connect request carrying it is
    // ignored and a confirmation carrying it is refused.
    challengeNumber = randomWord();
    debugLine("*** Changing challenge# ***");
}

bool SecureSocket::listen()
{
    listening = true;
    return true;
}

void SecureSocket::disconnect(const NetAddress& address)
{
    removePeer(address);
}

bool SecureSocket::connect(const NetAddress& address)
{
    Connection& peer = makePeer(address);
    peer.setState(CSChallenging);
    sendChallengeRequest(peer);
    // True means that the attempt has begun, even if this first request was not sent; update()
    // repeats it.
    return true;
}

bool SecureSocket::update(float seconds)
{
    // Events stay until the owner polls them.
    tickTime += seconds;
    challengeAge += seconds;
    if (tickTime < tickInterval) return true;
    if (challengeAge >= challengeLifetime)
    {
        challengeAge = 0.0f;
        renewChallenge();
    }
    // Records are removed after the loop, since erasing from the map inside it would invalidate
    // the iterator in use.
    std::vector<NetAddress> timedOut;
    for (auto& [address, peer] : peers)
    {
        // A resend aims the socket at that peer, so after update() the owner cannot count on the
        // remote address it set earlier.
        if (peer->resend(tickTime)) continue;
        switch (peer->state)
        {
        case CSChallengeTimeout:
            // This record stays, so queryPeer() still reports the time-out until the record is
            // removed or replaced.
            postEvent(address, CEChallengeTimeout);
            break;
        case CSAcceptTimeout:
            postEvent(address, CEAcceptTimeout);
            timedOut.push_back(address);
            break;
        case CSConnected:
            postEvent(address, CEConnected);
            break;
        default:
            postEvent(address, CEFailed);
            break;
        }
    }
    for (const NetAddress& address : timedOut)
        removePeer(address);
    tickTime = 0.0f;
    return true;
}

// ---- routing

int SecureSocket::route(u8* buffer, int n)
{
    Connection* peer = currentPeer;
    if (peer == nullptr)
    {
        if (!listening) return 0;
        if (n == ChallengeRequestSize && std::memcmp(buffer, ChallengeRequestText, ChallengeRequestSize) == 0)
            onChallengeRequest();
        else if (isPacket(buffer, n, ConnectRequestSize, ConnectRequestType))
            onConnectRequest(buffer);
        else
            return n; // plain traffic from an address without a record
        return 0;
    }
    if (peer->connected)
    {
        // A repeated confirmation still has to be answered, since the reply may have been lost.
        // Its 65 bytes cannot be confused with a payload datagram, whose length from encrypt() is
        // a multiple of 8.
        if (!isPacket(buffer, n, AcceptConfirmationSize, AcceptConfirmationType))
            return peer->decrypt(buffer, n);
        onAcceptConfirmation(*peer, buffer);
        return 0;
    }
    // Each waiting state admits just the packets it expects; others are dropped, and the resend
    // timer makes up for what is lost.
    switch (peer->state)
    {
    case CSChallenging:
        if (isPacket(buffer, n, ChallengeResponseSize, ChallengeResponseType))
            onChallengeResponse(*peer, buffer);
        break;
    case CSConnecting:
        if (isPacket(buffer, n, AcceptSize, AcceptType))
            onAccept(*peer, buffer);
        else if (isPacket(buffer, n, RejectSize, RejectType))
            onReject(*peer, buffer);
        break;
    case CSAccepted:
        if (isPacket(buffer, n, AcceptConfirmationSize, AcceptConfirmationType))
            onAcceptConfirmation(*peer, buffer);
        break;
    case CSConfirming:
        if (isPacket(buffer, n, ConnectionConfirmedSize, ConnectionConfirmedType))
            onConnectionConfirmed(*peer, buffer);
        break;
    default:
        break;
    }
    return 0;
}

// ---- sending handshake packets

void SecureSocket::aimAt(Connection& peer)
{
    // Record and socket address change together, because send() enciphers for the one and the
    // socket delivers to the other.
    currentPeer = &peer;
    if (socket != nullptr) socket->setRemoteAddress(peer.address);
}

bool SecureSocket::sendPacket(int length)
{
    return socket != nullptr && !sendBuffer.empty() && socket->send(sendBuffer.data(), length);
}

void SecureSocket::sendChallengeRequest(Connection& peer)
{
    if (sendBuffer.empty()) return;
    debugLine("SendChallenge()");
    aimAt(peer);
    std::memcpy(sendBuffer.data(), ChallengeRequestText, ChallengeRequestSize);
    sendPacket(ChallengeRequestSize);
}

void SecureSocket::sendChallengeResponse()
{
    if (sendBuffer.empty()) return;
    debugLine("Send Challenge Response");
    sendBuffer[0] = ChallengeResponseType;
    writeBE32(&sendBuffer[1], challengeNumber);
    // Goes to the socket's current remote address, as the asker has no record yet and nothing
    // about it is stored.
    sendPacket(ChallengeResponseSize);
    debugLine("Responding with challengeResponse(" + std::to_string(challengeNumber) + ")");
}

void SecureSocket::sendConnectRequest(Connection& peer)
{
    if (sendBuffer.empty()) return;
    debugLine("SendConnect");
    aimAt(peer);
    sendBuffer[0] = ConnectRequestType;
    writeBE16(&sendBuffer[1], ProtocolVersion);
    writeBE16(&sendBuffer[3], titleVersion);
    writeBE32(&sendBuffer[5], peer.peerChallenge);
    sendPacket(ConnectRequestSize);
}

void SecureSocket::sendReject(u8 reason)
{
    if (sendBuffer.empty()) return;
    debugLine("SendReject");
    sendBuffer[0] = RejectType;
    sendBuffer[1] = reason;
    sendPacket(RejectSize);
}

void SecureSocket::rejectPeer(const NetAddress& address, u8 reason)
{
    if (socket != nullptr) socket->setRemoteAddress(address);
    currentPeer = findPeer(address);
    sendReject(reason);
}

void SecureSocket::sendAccept(Connection& peer)
{
    if (sendBuffer.empty()) return;
    aimAt(peer);
    sendBuffer[0] = AcceptType;
    // The stored block is sent again on a resend, so the peer gets the same session key however
    // often the accept is repeated.
    std::memcpy(&sendBuffer[1], peer.encryptedKey, Connection::RsaBlockSize);
    sendPacket(AcceptSize);
}

bool SecureSocket::sendEnciphered(const Connection& peer, int size, const char* failure)
{
    // The last four bytes are random; all but the type byte is enciphered with the peer's key.
    u8* packet = sendBuffer.data();
    if (!randomBytes(packet + size - 4, 4) || !peer.encryptCipher.encrypt(packet + 1, size - 1))
    {
        // On failure the buffer may still hold a session key in the clear, so it is wiped.
        std::memset(packet, 0, size_t(size));
        debugLine(failure);
        return false;
    }
    return sendPacket(size);
}

void SecureSocket::sendAcceptConfirmation(Connection& peer)
{
    if (sendBuffer.empty()) return;
    debugLine("SendAcceptConfirmation");
    aimAt(peer);
    u8* packet = sendBuffer.data();
    packet[0] = AcceptConfirmationType;
    // The number goes to byte 1, the nonce to byte 5 and the key to bytes 9 to 60;
    // sendEnciphered() fills 61 to 64.
    writeBE32(packet + 1, peer.peerChallenge);
    writeBE32(packet + 5, peer.nonce);
    std::memcpy(packet + 9, peer.localKey, Connection::SessionKeySize);
    sendEnciphered(peer, AcceptConfirmationSize, "!! Couldn't encrypt accept confirmation!");
}

void SecureSocket::sendConnectionConfirmed(Connection& peer)
{
    if (sendBuffer.empty()) return;
    debugLine("SendConnectionConfirmed");
    aimAt(peer);
    u8* packet = sendBuffer.data();
    packet[0] = ConnectionConfirmedType;
    writeBE32(packet + 1, peer.nonce);
    debugLine("Encrypting nonce");
    sendEnciphered(peer, ConnectionConfirmedSize, "SendConnectionConfirmed: Couldn't encrypt data");
}

// ---- accepting end

void SecureSocket::onChallengeRequest()
{
    debugLine("Received Challenge Request");
    sendChallengeResponse();
}

void SecureSocket::onConnectRequest(const u8* packet)
{
    debugLine("Received ConnectRequest");
    if (readBE16(packet + 1) != ProtocolVersion)
    {
        debugLine("Wrong Protocol Version!");
        sendReject(RejectWrongProtocol);
        return;
    }
    if (readBE16(packet + 3) != titleVersion)
    {
        debugLine("Wrong Title Version!");
        sendReject(RejectWrongTitleVersion);
        return;
    }
    // No reject goes out for a stale number: the connecting end's own resend falls back to asking
    // for the current one.
    if (readBE32(packet + 5) != challengeNumber)
    {
        debugLine("Wrong challengeNumber!");
        return;
    }
    // No record is made yet. The owner can answer the event with acceptPeer() or rejectPeer(), and
    // a repeated request posts another event.
    postEvent(*getRemoteAddress(), CEConnectionRequest);
}

bool SecureSocket::acceptPeer(const NetAddress& address)
{
    if (sendBuffer.empty()) return false;
    u8 localKey[Connection::SessionKeySize];
    if (!randomBytes(localKey, sizeof localKey)) return false;
    // A fresh padding generator per accept, seeded through the send buffer.
    random.init();
    const u32 needed = random.getBytesNeeded();
    if (needed > sendBuffer.size())
    {
        debugLine("Rsa reports wrong buffer size!");
        return false;
    }
    if (!randomBytes(sendBuffer.data(), int(needed))) return false;
    random.update(sendBuffer.data(), needed);
    u8 encrypted[RsaPrivateKey::MaxBytes];
    u32 encryptedLength = 0;
    const bool ok = rsa.publicEncrypt(encrypted, encryptedLength, localKey, sizeof localKey, key, random);
    std::memset(sendBuffer.data(), 0, needed);
    // The accept packet has room for exactly 64 bytes, so just a key of 505 to 512 bits passes. Up
    // to here a failure leaves an existing record untouched.
    if (!ok || encryptedLength != Connection::RsaBlockSize) return false;
    Connection& peer = makePeer(address);
    std::memcpy(peer.localKey, localKey, sizeof localKey);
    // The key sent to the peer is the one it will encipher with, so it serves for deciphering
    // here.
    peer.decryptCipher.setKey(localKey, sizeof localKey);
    std::memcpy(peer.encryptedKey, encrypted, Connection::RsaBlockSize);
    debugLine("SendAccept");
    sendAccept(peer);
    peer.setState(CSAccepted);
    return true;
}

void SecureSocket::onAcceptConfirmation(Connection& peer, u8* packet)
{
    debugLine("Received AcceptConfirmation");
    if (!peer.decryptCipher.decrypt(packet + 1, AcceptConfirmationSize - 1))
    {
        debugLine("onAcceptConfirmation(): Decrypt failed!");
        return;
    }
    // Compared with the number in force now, so a renewal since the connect request also ends
    // here.
    if (readBE32(packet + 1) != challengeNumber)
    {
        debugLine("Wrong challenge number");
        peer.setState(CSWrongChallenge);
        return;
    }
    debugLine("INIT REMOTE: Received Accept Confirmation");
    peer.nonce = readBE32(packet + 5);
    peer.connected = true;
    // Must come before the reply, which is enciphered with this key, and before the wipe of the
    // packet that carries it.
    peer.encryptCipher.setKey(packet + 9, Connection::SessionKeySize);
    std::memset(packet, 0, AcceptConfirmationSize);
    sendConnectionConfirmed(peer);
    // For a repeated confirmation the reply is sent again, but no second event is posted.
    if (peer.state == CSConnected) return;
    peer.setState(CSConnected);
    postEvent(peer.address, CEConnected);
}

// ---- connecting end

void SecureSocket::onChallengeResponse(Connection& peer, const u8* packet)
{
    debugLine("Received Challenge Response");
    debugLine("Received challengeResponse");
    peer.peerChallenge = readBE32(packet + 1);
    peer.setState(CSConnecting);
    sendConnectRequest(peer);
}

void SecureSocket::onReject(Connection& peer, const u8* packet)
{
    debugLine("Received Reject");
    debugLine("Received Reject!");
    // The record keeps its state, so resends go on unless disconnect() removes it.
    postEvent(peer.address, CERejected, packet[1]);
}

void SecureSocket::onAccept(Connection& peer, const u8* packet)
{
    u8 remoteKey[RsaPrivateKey::MaxBytes];
    u32 length = 0;
    if (!rsa.privateDecrypt(remoteKey, length, packet + 1, Connection::RsaBlockSize, key))
    {
        debugLine("OnAccept: Couldn't decrypt the session key!!");
        return;
    }
    if (length != Connection::SessionKeySize)
    {
        debugLine("OnAccept: Blowfish Key length has wrong size! (" + std::to_string(length) + ")");
        return;
    }
    u8 localKey[Connection::SessionKeySize];
    u8 nonce[4];
    // The random bytes are drawn before the record changes, so after a failure the next accept
    // finds it as it was.
    if (!randomBytes(localKey, sizeof localKey) || !randomBytes(nonce, sizeof nonce)) return;
    debugLine("INIT REMOTE Received Accept!");
    peer.encryptCipher.setKey(remoteKey, Connection::SessionKeySize);
    std::memset(remoteKey, 0, sizeof remoteKey);
    std::memcpy(peer.localKey, localKey, sizeof localKey);
    peer.decryptCipher.setKey(localKey, sizeof localKey);
    peer.nonce = readBE32(nonce);
    peer.setState(CSConfirming);
    // Without this wait the next tick of update() could send the confirmation a second time at
    // once.
    peer.resendTimer = 1.0f;
    sendAcceptConfirmation(peer);
}

void SecureSocket::onConnectionConfirmed(Connection& peer, u8* packet)
{
    debugLine("Received Connection Confirmed. Decrypting");
    if (!peer.decryptCipher.decrypt(packet + 1, ConnectionConfirmedSize - 1))
    {
        debugLine("Couldn't decrypt it!");
        return;
    }
    debugLine(" Decryption ok");
    // The nonce reached the peer inside the enciphered confirmation, so a match shows that the
    // peer could read it. On a mismatch the state stays, and resend() repeats the confirmation.
    if (readBE32(packet + 1) != peer.nonce)
    {
        debugLine("Wrong nonce!");
        return;
    }
    peer.setState(CSConnected);
    // From here on send() enciphers for this peer and route() deciphers what it sends.
    peer.connected = true;
    postEvent(peer.address, CEConnected);
}
} // namespace vesk::tyr3::net
