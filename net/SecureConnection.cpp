/*
 * Keeps one peer's ciphers and handshake timing. encrypt() lays out payload, padding, count and
 * check bytes in the destination and enciphers them in place; decrypt() undoes this in reverse
 * order. resend() runs on the time the owner passes in: when the timer runs out it has the owner
 * repeat the packet of the current state, and after a false result the owner reads the failure
 * from the state.
 */
#include "net/SecureConnection.h"

#include "net/RandomBytes.h"
#include "net/SecureSocket.h"

#include "platform/win32/DebugOutput.h"

#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
// The bytes a datagram carries besides its payload: the random count and the check bytes.
constexpr int TrailerSize = 3;
// At this size a float cannot hold a change of a few seconds, so counting down leaves the timer
// where it is and the record stays quiet.
constexpr float SilentSeconds = 999999995904.0f;
} // namespace

Connection::Connection(SecureSocket& socketOwner, const NetAddress& peerAddress) : owner(&socketOwner)
{
    address.copyFrom(peerAddress);
    if (address.length > NetAddress::Size) address.length = NetAddress::Size;
}

// Two running sums, the second over the values of the first, so the order of the bytes counts too.
// The single byte 1 gives s1 = s2 = 1, c0 = 253 and c1 = 1; no bytes at all give 0xFF00.
u16 Connection::checkBytes(const u8* data, int length)
{
    u32 s1 = 0, s2 = 0;
    for (int i = 0; i < length; ++i)
    {
        s1 = (s1 + data[i]) & 0xFF;
        s2 = (s2 + s1) & 0xFF;
    }
    const u32 c0 = (255 - s1 - s2) & 0xFF;
    const u32 c1 = (255 - c0 - s1) & 0xFF;
    return u16(c0 << 8 | c1);
}

int Connection::encrypt(const u8* payload, int length, u8* destination, int capacity) const
{
    if (length < 0) return 0;
    // Fills up to a whole cipher block and is never zero: a length of 5 gives 8 and n = 16, a
    // length of 52 gives 1 and n = 56.
    const int padding = Blowfish::BlockSize - (length + TrailerSize) % Blowfish::BlockSize;
    const int n = length + TrailerSize + padding;
    if (n > capacity) return 0;
    if (length > 0) std::memmove(destination, payload, size_t(length));
    bool ok = randomBytes(destination + length, padding);
    destination[length + padding] = u8(padding);
    const u16 check = checkBytes(destination, n - 2);
    destination[n - 2] = u8(check >> 8);
    destination[n - 1] = u8(check);
    ok = ok && encryptCipher.encrypt(destination, n);
    if (!ok)
    {
        // The buffer already holds the plain payload, so it is wiped on failure.
        std::memset(destination, 0, size_t(n));
        platform::win32::outputDebugString("Connection::encrypt failed");
        platform::win32::outputDebugString("\n");
        return 0;
    }
    return n;
}

int Connection::decrypt(u8* datagram, int n) const
{
    if (n < Blowfish::BlockSize || !decryptCipher.decrypt(datagram, n)) return 0;
    const u16 check = checkBytes(datagram, n - 2);
    if (datagram[n - 2] != u8(check >> 8) || datagram[n - 1] != u8(check)) return 0;
    // A count outside 1..8 cannot come from encrypt(): the check passed by chance.
    const int padding = datagram[n - TrailerSize];
    if (padding < 1 || padding > Blowfish::BlockSize) return 0;
    return n - TrailerSize - padding;
}

void Connection::setState(ConnectionState next)
{
    state = next;
    retries = 0;
}

bool Connection::resend(float elapsed)
{
    resendTimer -= elapsed;
    if (resendTimer > 0.0f) return true;
    resendTimer = 0.0f;
    switch (state)
    {
    case CSChallenging:
        owner->sendChallengeRequest(*this);
        // The tenth resend still goes out, and the attempt is given up in the same call.
        if (++retries >= 10)
        {
            setState(CSChallengeTimeout);
            return false;
        }
        resendTimer = 0.3f;
        return true;
    case CSConnecting:
        owner->sendConnectRequest(*this);
        resendTimer = 2.0f;
        // After this fallback the next step asks for the challenge number again, so one the peer
        // has changed meanwhile is picked up.
        setState(CSChallenging);
        return true;
    case CSAccepted:
        if (++retries > 5)
        {
            setState(CSAcceptTimeout);
            return false;
        }
        owner->sendAccept(*this);
        resendTimer = 0.5f;
        return true;
    case CSConfirming:
        resendTimer = 1.0f;
        if (++retries > 10)
        {
            setState(CSChallenging);
            return true;
        }
        owner->sendAcceptConfirmation(*this);
        return true;
    case CSChallengeTimeout:
        resendTimer = SilentSeconds;
        return true;
    default:
        return true;
    }
}
} // namespace vesk::tyr3::net
