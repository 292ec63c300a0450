// Connection: one remote address of a SecureSocket, in the handshake or connected. Once
// connected it wraps every datagram: the payload, 1 to 8 random bytes, their count and two
// check bytes, enciphered whole with the peer's session key (encrypt); what arrives is
// deciphered with this end's own key and checked (decrypt). Each direction uses the key the
// receiving end chose.
//
//   int n = connection.encrypt(payload, length, sendBuffer, 1536);   // 0: not sent
//   int size = connection.decrypt(datagram, n);                       // 0: dropped
#pragma once

#include "net/Blowfish.h"
#include "net/UdpSocket.h"

namespace vesk::tyr3::net
{
class SecureSocket;

// Values 5 and 6 are not used.
enum ConnectionState : u32
{
    CSNone = 0,
    CSChallenging = 1,      // connecting end: sending challenge requests
    CSConnecting = 2,       // connecting end: connect request sent
    CSAccepted = 3,         // accepting end: accept sent, waiting for its confirmation
    CSConfirming = 4,       // connecting end: accept confirmation sent
    CSChallengeTimeout = 7, // connecting end: no challenge response came
    CSAcceptTimeout = 8,    // accepting end: the accept was never confirmed
    CSConnected = 9,
    CSWrongChallenge = 10, // accepting end: the confirmation carried a stale challenge number
};

class Connection
{
public:
    static constexpr int SessionKeySize = 52;
    static constexpr int RsaBlockSize = 64;

    Connection(SecureSocket& owner, const NetAddress& address);

    // ---- datagrams of a connected link
    // The datagram's length; 0 when it does not fit capacity or the peer's key is missing.
    int encrypt(const u8* payload, int length, u8* destination, int capacity) const;
    // Deciphers in place and checks; the payload length, left at the start of the buffer, or
    // 0 when the datagram is dropped.
    int decrypt(u8* datagram, int n) const;
    // The two check bytes over the bytes before them, c0 in the high byte.
    static u16 checkBytes(const u8* data, int length);

    // ---- handshake
    // Counts the resend timer down and resends what the state calls for; false when the
    // handshake has failed (challenge or accept time-out).
    bool resend(float elapsed);
    void setState(ConnectionState next);

    NetAddress address;
    Blowfish decryptCipher; // this end's key: what the peer sends
    Blowfish encryptCipher; // the peer's key: what this end sends
    ConnectionState state = CSNone;
    SecureSocket* owner;
    float resendTimer = 0.0f;
    u32 peerChallenge = 0;
    u8 encryptedKey[RsaBlockSize] = {};
    u8 localKey[SessionKeySize] = {};
    u32 nonce = 0;
    u32 retries = 0;
    bool connected = false;
};
} // namespace vesk::tyr3::net
