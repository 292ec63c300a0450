// SecureSocket: the socket a transport talks to in secure mode, over a UdpSocket it does not
// own. Per remote address it runs a seven-packet handshake (challenge request and response,
// connect request, reject or accept carrying this end's session key under RSA, the accept
// confirmation carrying the other key under the first, the connection confirmation); from then
// on the datagrams of that address are padded, checked and Blowfish-enciphered (Connection).
// The mode is obfuscation, not security: a 512-bit key shared by every copy, no message
// authentication.
//
// The owner gives the key and its title version, calls init(), then listen() (accepting end)
// or connect() (connecting end); it feeds received datagrams through receiveFrom(), calls
// update() every frame and polls the outcomes with pollEvent(). A listening end answers each
// CEConnectionRequest with acceptPeer() or rejectPeer(). Handshake progress goes to the
// debugger output; no key and no enciphered field is ever written there.
//
//   SecureSocket secure;
//   secure.setKey(key);
//   secure.setTitleVersion(version);
//   secure.init(udp);
//   secure.listen();
//   int n = secure.receiveFrom(buffer, sizeof buffer);   // plain payload; 0 when consumed
//   secure.update(frameSeconds);
//   for (ConnectionEvent e; secure.pollEvent(e);) ...
//
// Not thread-safe: the owner serialises every call. A receive makes the sender the peer that
// the next send goes to.
#pragma once

#include "net/Rsa.h"
#include "net/SecureConnection.h"
#include "net/UdpSocket.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace vesk::tyr3::net
{
enum ConnectionEventCode : u32
{
    CEConnected = 2,
    CEConnectionRequest = 3, // listening end: a valid connect request from a new address
    CEAcceptTimeout = 4,     // the accepted peer never confirmed; its record is gone
    CERejected = 5,          // reason = the reject's reason byte
    CEChallengeTimeout = 6,
    CEFailed = 9,
};

// Reject reasons of the handshake itself; the owner may send any other byte.
enum RejectReason : u8
{
    RejectWrongProtocol = 1,
    RejectWrongTitleVersion = 2,
};

// What happened to a link, for the owner to poll.
struct ConnectionEvent
{
    NetAddress address;
    u32 code = 0;
    u8 reason = 0;
};

class SecureSocket : public NetSocket
{
public:
    static constexpr u32 SendBufferSize = 1536;
    static constexpr u16 ProtocolVersion = 1;
    // Events wait for the owner until it polls them; past this many the newest are dropped.
    static constexpr size_t MaxPendingEvents = 256;

    SecureSocket();
    ~SecureSocket() override;
    SecureSocket(const SecureSocket&) = delete;
    SecureSocket& operator=(const SecureSocket&) = delete;

    // ---- the socket interface, in the order of UdpSocket's
    // Does nothing: the owner closes the UdpSocket.
    void close() override {}
    // Enciphered to a connected current peer, unchanged otherwise; false when the datagram
    // cannot be enciphered (too long) or the system refuses it.
    bool send(const u8* data, int length) override;
    // The payload left in buffer for the caller; 0 when the datagram was a handshake packet or
    // was dropped; below 1 as the UdpSocket answered.
    int receiveFrom(u8* buffer, int capacity) override;
    int receive(u8* buffer, int capacity) override;
    bool setBroadcast(u16) override { return false; }
    NetAddress* setRemoteAddress(const NetAddress& address) override;
    NetAddress* getRemoteAddress() override;
    u32 getAddressBytes(const NetAddress& address) override;
    bool splitHostPort(const std::string&, std::string&, u16&) override { return false; }
    int resolve(const std::string& text, NetAddress& result) override;
    bool addressToString(const NetAddress& address, std::string& text) override;
    bool sameHost(const NetAddress& a, const NetAddress& b) override;
    bool sameAddress(const NetAddress& a, const NetAddress& b) override;
    bool getLimits(SocketLimits& limits) override;
    bool isBlocking() override { return false; }
    bool setBlocking(bool) override { return false; }

    // ---- links
    bool init(UdpSocket* socket);
    // Starts (or restarts) the handshake with the address.
    bool connect(const NetAddress& address);
    bool listen();
    // Forgets the address.
    void disconnect(const NetAddress& address);
    // Timers and resends, in ticks of 0.1 s.
    bool update(float seconds);
    // The oldest waiting event; false when none waits.
    bool pollEvent(ConnectionEvent& event);
    // Answers a connection request with this end's session key.
    bool acceptPeer(const NetAddress& address);
    void rejectPeer(const NetAddress& address, u8 reason);
    // The handshake state of the address (CSNone when it has no record).
    u32 queryPeer(const NetAddress& address) const;

    void setKey(const RsaPrivateKey& key);
    void setTitleVersion(u16 version) { titleVersion = version; }
    // Draws a new challenge number.
    void renewChallenge();
    bool isListening() const { return listening; }
    u32 getChallengeNumber() const { return challengeNumber; }
    size_t getPeerCount() const { return peers.size(); }

private:
    friend class Connection;

    // Orders addresses by their bytes, as many as the left one's length says.
    struct AddressOrder
    {
        bool operator()(const NetAddress& a, const NetAddress& b) const;
    };

    Connection* findPeer(const NetAddress& address) const;
    Connection& makePeer(const NetAddress& address);
    void removePeer(const NetAddress& address);
    void postEvent(const NetAddress& address, u32 code, u8 reason = 0);
    int route(u8* buffer, int n);

    // ---- handshake packets, built in sendBuffer
    void aimAt(Connection& peer);
    bool sendPacket(int length);
    bool sendEnciphered(const Connection& peer, int size, const char* failure);
    void sendChallengeRequest(Connection& peer);
    void sendChallengeResponse();
    void sendConnectRequest(Connection& peer);
    void sendReject(u8 reason);
    void sendAccept(Connection& peer);
    void sendAcceptConfirmation(Connection& peer);
    void sendConnectionConfirmed(Connection& peer);

    // ---- received handshake packets (the packet starts at byte 0)
    void onChallengeRequest();
    void onConnectRequest(const u8* packet);
    void onChallengeResponse(Connection& peer, const u8* packet);
    void onReject(Connection& peer, const u8* packet);
    void onAccept(Connection& peer, const u8* packet);
    void onAcceptConfirmation(Connection& peer, u8* packet);
    void onConnectionConfirmed(Connection& peer, u8* packet);

    RsaCipher rsa;
    RsaRandom random;
    RsaPrivateKey key;
    std::vector<u8> sendBuffer;
    std::map<NetAddress, std::unique_ptr<Connection>, AddressOrder> peers;
    std::deque<ConnectionEvent> events;
    u32 challengeNumber = 0;
    Connection* currentPeer = nullptr;
    UdpSocket* socket = nullptr;
    NetAddress remoteCopy;
    u16 titleVersion = 0;
    float tickTime = 0.0f;
    float tickInterval = 0.1f;
    bool listening = false;
    float challengeAge = 0.0f;
    float challengeLifetime = 1000.0f;
};
} // namespace vesk::tyr3::net
