#include "net/UdpSocket.h"

#include "foundation/Log.h"
#include "foundation/Random.h"

#include "platform/win32/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vesk::tyr3::net
{
namespace ps = platform::sockets;

namespace
{
constexpr int WouldBlock = 10035;
constexpr int RefusedDatagram = 10054;

// The calling thread's last socket error, as the error texts number it.
thread_local int lastSocketError = 0;

// Remembers a failure; a refused datagram on UDP is the connection-reset code.
void noteError(ps::Error error)
{
    lastSocketError = error == ps::Error::ConnectionRefused ? RefusedDatagram : int(error);
}

struct ErrorText
{
    int code;
    const char* text;
};

constexpr ErrorText ErrorTexts[] = {
    {10004, "WSAEINTR"},
    {10013, "WSAEACCES. Permission denied."},
    {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},
    {WouldBlock, ""},
    {10036, "WSAEINPROGRESS"},
    {10037, "WSAEALREADY. operation already in progress"},
    {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDREQ"},
    {10040, "WSAEMSGSIZE"},
    {10045, "WSAEOPNOTSUPP"},
    {10047, "WSAEAFNOSUPPORT. Address family not supported by protocol."},
    {10048, "WSAEADDRINUSE. Only one usage permitted."},
    {10049, "WSAEADDRNOTAVAIL. Request address is not valid in this context."},
    {10050, "WSA Net down. Dead network"},
    {10051, "WSAENETUNREACH"},
    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},
    {RefusedDatagram, ""},
    {10055, "WSAENOBUFS"},
    {10057, "WSAENOTCONN"},
    {10058, "WSAESHUTDOWN"},
    {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED. No connection could be made"},
    {10065, "WSAEHOSTUNREACH"},
    {10093, "WSA not initialized"},
};
} // namespace

const char* socketErrorText(int code)
{
    for (const ErrorText& entry : ErrorTexts)
        if (entry.code == code) return entry.text;
    return "Unknown";
}

bool readDottedAddress(const std::string& text, u8 out[4])
{
    u32 parts[4] = {};
    u32 part = 0;
    bool digits = false;
    for (char c : text)
    {
        if (c == '.')
        {
            if (!digits || part == 3) return false;
            ++part;
            digits = false;
        }
        else if (c >= '0' && c <= '9')
        {
            parts[part] = parts[part] * 10 + u32(c - '0');
            if (parts[part] > 255) return false;
            digits = true;
        }
        else
            return false;
    }
    if (!digits || part != 3) return false;
    for (int i = 0; i < 4; ++i)
        out[i] = u8(parts[i]);
    return true;
}

bool NetAddress::isLocalNetwork() const
{
    return isLocalNetworkHost(u32(bytes[4]) | u32(bytes[5]) << 8);
}

bool NetAddress::isLocalNetworkHost(u32 hostBytes)
{
    const u8 a = u8(hostBytes), b = u8(hostBytes >> 8);
    return a == 127 || a == 10 || (a == 172 && (b & 0xF0) == 16) || (a == 192 && b == 168) ||
           (a == 169 && b == 254);
}

NetAddress NetAddress::ipv4(u8 a, u8 b, u8 c, u8 d, u16 port)
{
    NetAddress address;
    address.bytes[0] = 2;
    address.bytes[2] = u8(port >> 8);
    address.bytes[3] = u8(port);
    address.bytes[4] = a;
    address.bytes[5] = b;
    address.bytes[6] = c;
    address.bytes[7] = d;
    return address;
}

NetAddress NetAddress::fromPlatform(const ps::Address& address)
{
    return ipv4(address.bytes[0], address.bytes[1], address.bytes[2], address.bytes[3], address.port);
}

ps::Address NetAddress::toPlatform() const
{
    return {{bytes[4], bytes[5], bytes[6], bytes[7]}, port()};
}

void NetAddress::copyFrom(const NetAddress& other)
{
    const u32 count = other.length < Size ? other.length : Size;
    std::memcpy(bytes, other.bytes, count);
    length = u8(count);
}

UdpSocket::UdpSocket()
{
    broadcastAddress.length = NetAddress::Size;
    remoteAddress.length = NetAddress::Size;
}

UdpSocket::~UdpSocket()
{
    close();
}

void UdpSocket::close()
{
    if (handle != ps::InvalidHandle) ps::close(handle);
    handle = ps::InvalidHandle;
}

bool UdpSocket::send(const u8* data, int length)
{
    if (deliveryPercent < 99.9f)
    {
        const int r = crtRand() % 100;
        if (deliveryPercent < float(r)) return true;
    }
    ++sentCount;
    if (length < 0) length = 0;
    const NetAddress& to = broadcasting ? broadcastAddress : remoteAddress;
    std::size_t sent = 0;
    const ps::Error error = ps::sendTo(handle, data, std::size_t(length), to.toPlatform(), sent);
    if (error == ps::Error::None) return true;
    noteError(error);
    reportLastError();
    return false;
}

int UdpSocket::receiveFrom(u8* buffer, int capacity)
{
    std::size_t received = 0;
    ps::Address from;
    const ps::Error error = capacity > 0
                                ? ps::receiveFrom(handle, buffer, std::size_t(capacity), received, from)
                                : ps::Error::InvalidArgument;
    if (error != ps::Error::None)
    {
        noteError(error);
        reportLastError();
        return 0;
    }
    remoteAddress = NetAddress::fromPlatform(from);
    return int(received);
}

int UdpSocket::receive(u8* buffer, int capacity)
{
    std::size_t received = 0;
    const ps::Error error = capacity > 0 ? ps::receive(handle, buffer, std::size_t(capacity), received)
                                         : ps::Error::InvalidArgument;
    if (error != ps::Error::None)
    {
        noteError(error);
        reportLastError();
        return 0;
    }
    return int(received);
}

bool UdpSocket::setBroadcast(u16 port)
{
    const ps::Error error = ps::setBroadcast(handle, port != 0);
    if (error != ps::Error::None)
    {
        noteError(error);
        broadcasting = false;
        return false;
    }
    if (port == 0)
    {
        broadcasting = false;
        return true;
    }
    broadcastAddress = NetAddress::ipv4(255, 255, 255, 255, port);
    broadcasting = true;
    return true;
}

NetAddress* UdpSocket::setRemoteAddress(const NetAddress& address)
{
    remoteAddress.copyFrom(address);
    broadcasting = false;
    return &remoteAddress;
}

u32 UdpSocket::getAddressBytes(const NetAddress& address)
{
    return u32(address.bytes[4]) | u32(address.bytes[5]) << 8 | u32(address.bytes[6]) << 16 |
           u32(address.bytes[7]) << 24;
}

bool UdpSocket::splitHostPort(const std::string& text, std::string& host, u16& port)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
    {
        host = text;
        port = 0;
        return true;
    }
    host = text.substr(0, colon);
    port = u16(std::strtol(text.c_str() + colon + 1, nullptr, 10));
    return true;
}

int UdpSocket::resolve(const std::string& text, NetAddress& result)
{
    std::string host;
    u16 port = 0;
    splitHostPort(text, host, port);
    u8 dotted[4];
    if (!host.empty() && readDottedAddress(host, dotted))
    {
        if (host.size() >= 16) return 2;
        result = NetAddress::ipv4(dotted[0], dotted[1], dotted[2], dotted[3], port);
        return 0;
    }
    std::vector<ps::Address> found;
    const ps::Error error = ps::lookupHost(host, found);
    if (error != ps::Error::None || found.empty())
    {
        noteError(error);
        result = NetAddress();
        std::memset(result.bytes, 0, sizeof result.bytes);
        return 1;
    }
    found.front().port = port;
    result = NetAddress::fromPlatform(found.front());
    return 0;
}

bool UdpSocket::addressToString(const NetAddress& address, std::string& text)
{
    char line[32];
    std::snprintf(line, sizeof line, "%d.%d.%d.%d:%d", address.bytes[4], address.bytes[5], address.bytes[6],
                  address.bytes[7], int(address.port()));
    text = line;
    return true;
}

bool UdpSocket::sameHost(const NetAddress& a, const NetAddress& b)
{
    return std::memcmp(a.bytes + 4, b.bytes + 4, 4) == 0;
}

bool UdpSocket::sameAddress(const NetAddress& a, const NetAddress& b)
{
    return sameHost(a, b) && a.port() == b.port();
}

bool UdpSocket::getLimits(SocketLimits& limits)
{
    limits = {{1, 1448, 1064, 28, 1}};
    return true;
}

bool UdpSocket::setBlocking(bool on)
{
    const ps::Error error = ps::setNonBlocking(handle, !on);
    if (error != ps::Error::None)
    {
        noteError(error);
        return false;
    }
    blocking = on;
    return true;
}

bool UdpSocket::finishOpen(const ps::Address& local, bool blockingMode)
{
    close();
    const ps::Error created = ps::createUdp(handle);
    if (created != ps::Error::None)
    {
        noteError(created);
        handle = ps::InvalidHandle;
        if (created == ps::Error::TooManySockets) KV_LOG_ERROR << "out of socket descs";
        return false;
    }
    const ps::Error error = ps::bind(handle, local);
    if (error != ps::Error::None || !setBlocking(blockingMode))
    {
        if (error != ps::Error::None) noteError(error);
        close();
        return false;
    }
    return true;
}

bool UdpSocket::openAny(bool blockingMode)
{
    remoteAddress = NetAddress::ipv4(0, 0, 0, 0, 0);
    return finishOpen(ps::Address::any(), blockingMode);
}

bool UdpSocket::openAt(const std::string& addressText, bool blockingMode)
{
    std::string host;
    u16 port = 0;
    splitHostPort(addressText, host, port);
    ps::Address local = ps::Address::any(port);
    if (!host.empty() && !readDottedAddress(host, local.bytes.data())) return false;
    // No address reuse: on UDP it would let a second server bind the port a first one holds
    // and share its datagrams; a port in use fails here instead.
    noteError(ps::Error::None);
    return finishOpen(local, blockingMode);
}

bool UdpSocket::openTo(const NetAddress& remote)
{
    const bool opened = openAny(false);
    std::memcpy(remoteAddress.bytes, remote.bytes, NetAddress::Size);
    return opened;
}

int UdpSocket::lastError()
{
    return lastSocketError;
}

void UdpSocket::reportLastError()
{
    const char* text = socketErrorText(lastSocketError);
    if (*text == '\0') return;
    platform::win32::outputDebugString(text);
    platform::win32::outputDebugString("\n");
}

float UdpSocket::getLossFraction() const
{
    return 1.0f - deliveryPercent * 0.01f;
}

void UdpSocket::setLossFraction(float fraction)
{
    if (!(fraction >= 0.0f)) fraction = 0.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    deliveryPercent = (1.0f - fraction) * 100.0f;
}

bool UdpSocket::getLocalAddress(NetAddress& out) const
{
    ps::Address local;
    if (ps::localAddress(handle, local) != ps::Error::None) return false;
    out = NetAddress::fromPlatform(local);
    return true;
}

void UdpSocket::wake() const
{
    ps::Address self;
    if (ps::localAddress(handle, self) != ps::Error::None) return;
    if (self.bytes == ps::Address::any().bytes) self.bytes = ps::Address::loopback().bytes;
    std::size_t sent = 0;
    ps::sendTo(handle, nullptr, 0, self, sent);
}
} // namespace vesk::tyr3::net
