/*
 * Wraps the system's IPv4 socket calls and translates their errno values into Error. Startup only
 * keeps a count, which socket creation and name look-up test; calls on an existing handle do not
 * look at it. Addresses pass to and from the system's form through one pair of helpers, both
 * receive calls share one message routine, and the waits share one poll loop that resumes after
 * signals with the time that is left. A non-blocking connection starts in connect() and gets its
 * outcome from finishConnect().
 */
#include "platform/sockets/Sockets.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::sockets
{
namespace
{
// Startups less cleanups. It is atomic because several users of the layer may start and stop it
// from different threads.
std::atomic<int> startupCount{0};

bool started()
{
    return startupCount.load() > 0;
}

// Call this straight after the failed system call, since another library call in between may
// overwrite errno.
Error lastError()
{
    return errorFromErrno(errno);
}

// Only the port is swapped here; networkValue() already has the address bytes in network order.
sockaddr_in toSockaddr(const Address& address)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(address.port);
    sa.sin_addr.s_addr = address.networkValue();
    return sa;
}

Address fromSockaddr(const sockaddr_in& sa)
{
    return Address::fromNetworkValue(sa.sin_addr.s_addr, ntohs(sa.sin_port));
}

// The options set through here are read by the system as an int, so a bool from the callers
// arrives as 0 or 1 in a full int.
Error setIntOption(Handle handle, int level, int option, int value)
{
    if (::setsockopt(handle, level, option, &value, sizeof value) != 0) return lastError();
    return Error::None;
}

Error createSocket(int type, Handle& out)
{
    if (!started()) return Error::NotInitialised;
    // Asking for close-on-exec in the same call leaves no moment in which another thread could
    // start a program that inherits the descriptor. out is written only on success.
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return lastError();
    out = fd;
    return Error::None;
}

// Remaining time of a wait, for restarts after a signal; negative means no limit.
struct Deadline
{
    // Time-outs beyond a year count as no limit (and keep the clock arithmetic in range).
    explicit Deadline(std::chrono::microseconds timeout)
        : forever(timeout.count() < 0 || timeout > std::chrono::hours(24 * 365)),
          end(std::chrono::steady_clock::now() + (forever ? std::chrono::microseconds{0} : timeout))
    {
    }
    // A null result tells ppoll to wait without limit. Time already past is raised to 0, because
    // ppoll refuses a negative time. With 1.5 s left, 1,500,000,000 ns splits into 1 s and
    // 500,000,000 ns.
    timespec* remaining(timespec& ts) const
    {
        if (forever) return nullptr;
        const auto left = std::max(
            std::chrono::duration_cast<std::chrono::nanoseconds>(end - std::chrono::steady_clock::now()),
            std::chrono::nanoseconds{0});
        ts.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
        return &ts;
    }
    // Must stay declared before end: members are initialised in this order, and the initialiser of
    // end reads forever.
    bool forever;
    std::chrono::steady_clock::time_point end;
};

// ppoll with restarts after signals; answers the ready count or -1 with errno set.
int pollFor(pollfd* fds, nfds_t count, std::chrono::microseconds timeout)
{
    // Fixed once, outside the loop, so that repeated signals cannot stretch the wait beyond the
    // time-out.
    const Deadline deadline(timeout);
    for (;;)
    {
        timespec ts{};
        const int n = ::ppoll(fds, count, deadline.remaining(ts), nullptr);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Common body of receive() and receiveFrom(). It uses recvmsg because the flags that come back
// tell whether a datagram was cut off, which a plain byte count cannot show.
Error receiveMessage(Handle handle, void* buffer, std::size_t capacity, std::size_t& received, Address* from)
{
    received = 0;
    // A capacity of 0 would yield 0 bytes, which on a stream reads as a closed peer, so it is
    // refused.
    if (capacity == 0) return Error::InvalidArgument;
    if (buffer == nullptr) return Error::BadAddress;
    iovec io{buffer, capacity};
    sockaddr_in sa{};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    if (from != nullptr)
    {
        msg.msg_name = &sa;
        msg.msg_namelen = sizeof sa;
    }
    ssize_t n;
    do
        n = ::recvmsg(handle, &msg, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) return lastError();
    received = static_cast<std::size_t>(n);
    if (from != nullptr)
        *from = (msg.msg_namelen >= sizeof sa && sa.sin_family == AF_INET) ? fromSockaddr(sa) : Address{};
    // received is already set at this point, so the kept part stays usable. A 1500-byte datagram
    // read into a 1000-byte buffer gives received = 1000 together with MessageTooLong.
    return (msg.msg_flags & MSG_TRUNC) != 0 ? Error::MessageTooLong : Error::None;
}
} // namespace

const char* errorText(Error error)
{
    // There is no default label, so a compiler can warn when a new Error value lacks a text. A
    // number cast to Error without an entry falls through to the last return.
    switch (error)
    {
    case Error::None:
        return "no error";
    case Error::Unknown:
        return "unexpected system error";
    case Error::Interrupted:
        return "interrupted by a signal";
    case Error::AccessDenied:
        return "permission denied";
    case Error::BadAddress:
        return "bad buffer address";
    case Error::InvalidArgument:
        return "invalid argument";
    case Error::TooManySockets:
        return "too many open sockets";
    case Error::WouldBlock:
        return "operation would block";
    case Error::InProgress:
        return "operation in progress";
    case Error::Already:
        return "operation already in progress";
    case Error::NotSocket:
        return "not a valid socket";
    case Error::DestinationRequired:
        return "destination address required";
    case Error::MessageTooLong:
        return "message too long";
    case Error::ProtocolOption:
        return "option not supported by the protocol";
    case Error::ProtocolNotSupported:
        return "protocol not supported";
    case Error::OperationNotSupported:
        return "operation not supported";
    case Error::AddressFamilyNotSupported:
        return "address family not supported";
    case Error::AddressInUse:
        return "address already in use";
    case Error::AddressNotAvailable:
        return "address not available";
    case Error::NetworkDown:
        return "network is down";
    case Error::NetworkUnreachable:
        return "network is unreachable";
    case Error::NetworkReset:
        return "connection dropped by a network reset";
    case Error::ConnectionAborted:
        return "connection aborted";
    case Error::ConnectionReset:
        return "connection reset by the peer";
    case Error::NoBuffers:
        return "no buffer space available";
    case Error::IsConnected:
        return "socket is already connected";
    case Error::NotConnected:
        return "socket is not connected";
    case Error::Shutdown:
        return "socket has been shut down";
    case Error::TimedOut:
        return "connection timed out";
    case Error::ConnectionRefused:
        return "connection refused";
    case Error::HostDown:
        return "host is down";
    case Error::HostUnreachable:
        return "host is unreachable";
    case Error::VersionNotSupported:
        return "interface version not supported";
    case Error::NotInitialised:
        return "sockets not started";
    case Error::HostNotFound:
        return "host not found";
    case Error::TryAgain:
        return "host name look-up failed for now; try again";
    case Error::NoRecovery:
        return "host name look-up failed";
    case Error::NoData:
        return "host has no IPv4 address";
    }
    return "unknown error";
}

// Several errno values share one Error, so the mapping cannot be reversed. Add new values here and
// in errorText() together.
Error errorFromErrno(int errnoValue)
{
    switch (errnoValue)
    {
    case 0:
        return Error::None;
    case EINTR:
        return Error::Interrupted;
    case EACCES:
    case EPERM:
        return Error::AccessDenied;
    case EFAULT:
        return Error::BadAddress;
    case EINVAL:
        return Error::InvalidArgument;
    case EMFILE:
    case ENFILE:
        return Error::TooManySockets;
    // On platforms where EWOULDBLOCK equals EAGAIN a second label would be a duplicate case and
    // fail to compile, hence the condition.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return Error::WouldBlock;
    case EINPROGRESS:
        return Error::InProgress;
    case EALREADY:
        return Error::Already;
    case ENOTSOCK:
    case EBADF:
        return Error::NotSocket;
    case EDESTADDRREQ:
        return Error::DestinationRequired;
    case EMSGSIZE:
        return Error::MessageTooLong;
    case ENOPROTOOPT:
        return Error::ProtocolOption;
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
    case EPROTOTYPE:
        return Error::ProtocolNotSupported;
    case EOPNOTSUPP:
        return Error::OperationNotSupported;
    case EAFNOSUPPORT:
    case EPFNOSUPPORT:
        return Error::AddressFamilyNotSupported;
    case EADDRINUSE:
        return Error::AddressInUse;
    case EADDRNOTAVAIL:
        return Error::AddressNotAvailable;
    case ENETDOWN:
        return Error::NetworkDown;
    case ENETUNREACH:
        return Error::NetworkUnreachable;
    case ENETRESET:
        return Error::NetworkReset;
    case ECONNABORTED:
        return Error::ConnectionAborted;
    case ECONNRESET:
    // The send calls suppress SIGPIPE, so a closed peer shows up as EPIPE and is reported like a
    // reset.
    case EPIPE:
        return Error::ConnectionReset;
    case ENOBUFS:
    case ENOMEM:
        return Error::NoBuffers;
    case EISCONN:
        return Error::IsConnected;
    case ENOTCONN:
        return Error::NotConnected;
    case ESHUTDOWN:
        return Error::Shutdown;
    case ETIMEDOUT:
        return Error::TimedOut;
    case ECONNREFUSED:
        return Error::ConnectionRefused;
    case EHOSTDOWN:
        return Error::HostDown;
    case EHOSTUNREACH:
        return Error::HostUnreachable;
    default:
        return Error::Unknown;
    }
}

Error startup(Version requested, Version& granted)
{
    if (requested.major < 1 || (requested.major == 1 && requested.minor < 1))
        return Error::VersionNotSupported;
    if (requested.major == 1)
        granted = {1, 1};
    else if (requested.major == 2)
        granted = {2, std::min<std::uint8_t>(requested.minor, 2)};
    else
        granted = {2, 2};
    ++startupCount;
    return Error::None;
}

// Lowers the count without ever taking it below zero. A separate test and decrement would let two
// threads both see 1 and leave -1, after which the next startup would have no effect.
Error cleanup()
{
    int count = startupCount.load();
    while (count > 0)
    {
        // On failure the exchange loads the current value into count, so the loop condition tests
        // fresh data.
        if (startupCount.compare_exchange_weak(count, count - 1)) return Error::None;
    }
    return Error::NotInitialised;
}

std::uint32_t Address::networkValue() const
{
    std::uint32_t value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// The port is expected in host order, unlike value; fromSockaddr() converts it first.
Address Address::fromNetworkValue(std::uint32_t value, std::uint16_t port)
{
    Address address;
    std::memcpy(address.bytes.data(), &value, sizeof value);
    address.port = port;
    return address;
}

// On a little-endian host 80 (0x0050) becomes 0x5000; on a big-endian one the value is unchanged.
// The same holds for the other three functions.
std::uint16_t hostToNetwork16(std::uint16_t value)
{
    return htons(value);
}
std::uint32_t hostToNetwork32(std::uint32_t value)
{
    return htonl(value);
}
std::uint16_t networkToHost16(std::uint16_t value)
{
    return ntohs(value);
}
std::uint32_t networkToHost32(std::uint32_t value)
{
    return ntohl(value);
}

bool parseIpv4(std::string_view text, Address& out)
{
    // Collected apart from out, so that a text failing at its last number has not changed the
    // caller's address.
    std::array<std::uint8_t, 4> bytes{};
    std::size_t pos = 0;
    for (std::size_t part = 0; part < 4; ++part)
    {
        if (part > 0)
        {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        const std::size_t start = pos;
        unsigned value = 0;
        // Stopping after three digits keeps value at 999 or less, so it cannot overflow. In
        // "1234.0.0.1" the 4 is left over and fails the test for the dot.
        while (pos < text.size() && pos - start < 3 && text[pos] >= '0' && text[pos] <= '9')
            value = value * 10 + static_cast<unsigned>(text[pos++] - '0');
        const std::size_t digits = pos - start;
        // "0" passes but "010" does not: some address readers take a leading zero as octal, which
        // would make the same text mean 8.
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
        bytes[part] = static_cast<std::uint8_t>(value);
    }
    // Anything left after the fourth number, such as a port or a blank, is refused here.
    if (pos != text.size()) return false;
    out.bytes = bytes;
    return true;
}

std::string ipText(const Address& address)
{
    return std::to_string(address.bytes[0]) + '.' + std::to_string(address.bytes[1]) + '.' +
           std::to_string(address.bytes[2]) + '.' + std::to_string(address.bytes[3]);
}

std::string endpointText(const Address& address)
{
    return ipText(address) + ':' + std::to_string(address.port);
}

Error hostName(std::string& out)
{
    // Zero-filled, with the last byte held back from the call, so the text ends in a zero even if
    // the system cuts a long name without adding one.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return lastError();
    out.assign(buffer);
    return Error::None;
}

// The list is emptied first, so a failure leaves no addresses from an earlier look-up. The call
// blocks while the resolver works.
Error lookupHost(std::string_view name, std::vector<Address>& out)
{
    out.clear();
    if (!started()) return Error::NotInitialised;
    // A zero byte would end the name early at c_str(), and a different, shorter host name would be
    // looked up.
    if (name.empty() || name.size() > 253 || name.find('\0') != std::string_view::npos)
        return Error::InvalidArgument;
    Address numeric;
    if (parseIpv4(name, numeric))
    {
        out.push_back(numeric);
        return Error::None;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address
    addrinfo* list = nullptr;
    // A string_view need not end in a zero byte, which getaddrinfo requires, hence the copy.
    const std::string host(name);
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    // The error cases return without freeing anything, because getaddrinfo hands over a list only
    // when it answers 0.
    switch (rc)
    {
    case 0:
        break;
    case EAI_NONAME:
        return Error::HostNotFound;
    case EAI_AGAIN:
        return Error::TryAgain;
    case EAI_FAIL:
        return Error::NoRecovery;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return Error::NoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
        return Error::NoData;
#endif
    case EAI_MEMORY:
        return Error::NoBuffers;
    // Only with this code does errno carry the reason.
    case EAI_SYSTEM:
        return lastError();
    default:
        return Error::NoRecovery;
    }
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next)
    {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr ||
            entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        // The entry is copied out, not read through a cast pointer, which avoids any question of
        // alignment or aliasing.
        sockaddr_in sa;
        std::memcpy(&sa, entry->ai_addr, sizeof sa);
        Address address = Address::fromNetworkValue(sa.sin_addr.s_addr);
        // Duplicates are dropped while the resolver's order is kept. The ports are all 0 here, so
        // the comparison rests on the four address bytes.
        if (std::find(out.begin(), out.end(), address) == out.end()) out.push_back(address);
    }
    ::freeaddrinfo(list);
    return out.empty() ? Error::NoData : Error::None;
}

// The dotted form is tried first, so it works without a startup in force; a host name needs one.
// front() is valid because lookupHost() answers None only with at least one entry.
Error resolveHost(std::string_view text, Address& out)
{
    if (parseIpv4(text, out)) return Error::None;
    std::vector<Address> found;
    if (const Error error = lookupHost(text, found); error != Error::None) return error;
    out.bytes = found.front().bytes;
    return Error::None;
}

// Gives one entry per address, so an interface with two IPv4 addresses appears twice. An interface
// may have no address at all, which is why ifa_addr is tested before its family is read.
Error localAddresses(std::vector<LocalAddress>& out)
{
    out.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return lastError();
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0)
            continue;
        sockaddr_in address, mask{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        // Without a netmask the zeroed value stays, and the entry's mask reads 0.0.0.0.
        if (entry->ifa_netmask != nullptr) std::memcpy(&mask, entry->ifa_netmask, sizeof mask);
        out.push_back({Address::fromNetworkValue(address.sin_addr.s_addr),
                       Address::fromNetworkValue(mask.sin_addr.s_addr)});
    }
    ::freeifaddrs(list);
    return Error::None;
}

Error createTcp(Handle& out)
{
    return createSocket(SOCK_STREAM, out);
}
Error createUdp(Handle& out)
{
    return createSocket(SOCK_DGRAM, out);
}

Error close(Handle& handle)
{
    // The caller's handle is cleared before the system call, so no path leaves a stale number that
    // could later belong to another socket. Closing an already cleared handle answers NotSocket.
    const Handle fd = handle;
    handle = InvalidHandle;
    // Not retried after EINTR: the descriptor is released either way on this platform.
    if (::close(fd) != 0 && errno != EINTR) return lastError();
    return Error::None;
}

Error setNonBlocking(Handle handle, bool nonBlocking)
{
    // FIONBIO sets the mode in one step, without first reading and rewriting the descriptor's
    // other flags.
    int on = nonBlocking ? 1 : 0;
    if (::ioctl(handle, FIONBIO, &on) != 0) return lastError();
    return Error::None;
}

Error setReuseAddress(Handle handle, bool on)
{
    return setIntOption(handle, SOL_SOCKET, SO_REUSEADDR, on);
}
Error setNoDelay(Handle handle, bool on)
{
    return setIntOption(handle, IPPROTO_TCP, TCP_NODELAY, on);
}
Error setBroadcast(Handle handle, bool on)
{
    return setIntOption(handle, SOL_SOCKET, SO_BROADCAST, on);
}

Error bytesAvailable(Handle handle, std::size_t& out)
{
    out = 0;
    int count = 0;
    if (::ioctl(handle, FIONREAD, &count) != 0) return lastError();
    // A negative count would turn into a huge unsigned size, so it is taken as 0.
    out = count > 0 ? static_cast<std::size_t>(count) : 0;
    return Error::None;
}

// With port 0 the system picks a free port; localAddress() tells which one.
Error bind(Handle handle, const Address& local)
{
    const sockaddr_in sa = toSockaddr(local);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return lastError();
    return Error::None;
}

Error localAddress(Handle handle, Address& out)
{
    sockaddr_in sa{};
    // The length goes in as the room available and comes back as the size of the address, which is
    // how another address family is noticed below.
    socklen_t length = sizeof sa;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return lastError();
    if (length < sizeof sa || sa.sin_family != AF_INET) return Error::AddressFamilyNotSupported;
    out = fromSockaddr(sa);
    return Error::None;
}

// Fails with NotConnected when the socket has no peer; finishConnect() relies on that.
Error peerAddress(Handle handle, Address& out)
{
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return lastError();
    if (length < sizeof sa || sa.sin_family != AF_INET) return Error::AddressFamilyNotSupported;
    out = fromSockaddr(sa);
    return Error::None;
}

Error listen(Handle handle, int backlog)
{
    // The leading :: matters: without it this function would match the two int arguments and call
    // itself without end. A negative backlog counts as 0.
    if (::listen(handle, std::max(backlog, 0)) != 0) return lastError();
    return Error::None;
}

Error accept(Handle listener, Handle& out, Address* peer)
{
    // Linux does not pass the listener's non-blocking mode on to accepted sockets, so it is read
    // here and requested through accept4. An invalid listener already fails at this call.
    const int flags = ::fcntl(listener, F_GETFL);
    if (flags < 0) return lastError();
    const int acceptFlags = SOCK_CLOEXEC | ((flags & O_NONBLOCK) != 0 ? SOCK_NONBLOCK : 0);
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    int fd;
    do
    {
        // The call overwrites length, so it is set again for each attempt.
        length = sizeof sa;
        fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&sa), &length, acceptFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return lastError();
    out = fd;
    if (peer != nullptr)
        *peer = (length >= sizeof sa && sa.sin_family == AF_INET) ? fromSockaddr(sa) : Address{};
    return Error::None;
}

Error connect(Handle handle, const Address& remote)
{
    const sockaddr_in sa = toSockaddr(remote);
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return Error::None;
    // The system's "in progress" becomes WouldBlock, so callers test the same value here and in
    // finishConnect().
    if (errno == EINPROGRESS) return Error::WouldBlock;
    if (errno != EINTR) return lastError();
    // A blocking connect interrupted by a signal goes on in the background: wait for its outcome.
    return finishConnect(handle, WaitForever);
}

// May be called repeatedly while it answers WouldBlock; a time-out of zero just looks, a negative
// one waits without limit.
Error finishConnect(Handle handle, std::chrono::microseconds timeout)
{
    // poll ignores negative descriptors, so without this test an invalid handle would sit out the
    // whole time-out and then look like a connection under way.
    if (handle < 0) return Error::NotSocket;
    pollfd fd{handle, POLLOUT, 0};
    const int n = pollFor(&fd, 1, timeout);
    if (n < 0) return lastError();
    if (n == 0) return Error::WouldBlock;
    if ((fd.revents & POLLNVAL) != 0) return Error::NotSocket;
    int pending = 0;
    socklen_t length = sizeof pending;
    // Becoming writable only says that the attempt has ended; SO_ERROR says how. Reading it also
    // clears it, so the cause of a failure is answered once and the caller must keep it.
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) return lastError();
    if (pending != 0) return errorFromErrno(pending);
    // Writable without an error also happens on a socket that was never connected.
    Address peer;
    return peerAddress(handle, peer);
}

// sent may be less than size, above all on a non-blocking stream, so the caller must go on from
// data + sent. A null pointer is accepted only with size 0.
Error send(Handle handle, const void* data, std::size_t size, std::size_t& sent)
{
    sent = 0;
    if (data == nullptr && size > 0) return Error::BadAddress;
    ssize_t n;
    do
        n = ::send(handle, data, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0) return lastError();
    sent = static_cast<std::size_t>(n);
    return Error::None;
}

Error receive(Handle handle, void* buffer, std::size_t capacity, std::size_t& received)
{
    return receiveMessage(handle, buffer, capacity, received, nullptr);
}

// The destination applies to this datagram alone. Retrying after a signal does not send it twice,
// since an interrupted call has sent nothing.
Error sendTo(Handle handle, const void* data, std::size_t size, const Address& to, std::size_t& sent)
{
    sent = 0;
    if (data == nullptr && size > 0) return Error::BadAddress;
    const sockaddr_in sa = toSockaddr(to);
    ssize_t n;
    do
        n = ::sendto(handle, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    while (n < 0 && errno == EINTR);
    if (n < 0) return lastError();
    sent = static_cast<std::size_t>(n);
    return Error::None;
}

Error receiveFrom(Handle handle, void* buffer, std::size_t capacity, std::size_t& received, Address& from)
{
    return receiveMessage(handle, buffer, capacity, received, &from);
}

Error wait(std::span<WaitEntry> entries, std::chrono::microseconds timeout, int& ready)
{
    ready = 0;
    // With nothing to watch, a wait without limit would never return, so a list that is empty or
    // has only skipped entries is refused.
    if (std::none_of(entries.begin(), entries.end(), [](const WaitEntry& e) { return e.handle >= 0; }))
        return Error::InvalidArgument;
    std::vector<pollfd> fds(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        WaitEntry& entry = entries[i];
        // Cleared before the wait, so a failure or time-out leaves no results from an earlier
        // call.
        entry.readable = entry.writable = entry.invalid = false;
        // A negative descriptor is skipped by poll.
        fds[i].fd = entry.handle < 0 ? -1 : entry.handle;
        fds[i].events = static_cast<short>((entry.wantRead ? POLLIN : 0) | (entry.wantWrite ? POLLOUT : 0));
    }
    if (pollFor(fds.data(), fds.size(), timeout) < 0) return lastError();
    bool anyInvalid = false;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        WaitEntry& entry = entries[i];
        const short revents = fds[i].revents;
        // poll returns at once when it meets such a descriptor, so the other entries may simply
        // not be ready yet. An invalid entry is not counted in ready.
        if ((revents & POLLNVAL) != 0)
        {
            entry.invalid = anyInvalid = true;
            continue;
        }
        // poll reports errors and hang-ups without being asked. They are passed on as readiness in
        // the wanted directions, so the caller's next receive or send meets the cause; an entry
        // that wants neither direction gets no flag.
        const bool failed = (revents & (POLLERR | POLLHUP)) != 0;
        entry.readable = entry.wantRead && ((revents & POLLIN) != 0 || failed);
        entry.writable = entry.wantWrite && ((revents & POLLOUT) != 0 || failed);
        // Counted here because poll's own result includes invalid entries. With one socket both
        // readable and writable and one invalid, poll answers 2 while ready is 1.
        if (entry.readable || entry.writable) ++ready;
    }
    return anyInvalid ? Error::NotSocket : Error::None;
}

Error waitReadable(Handle handle, std::chrono::microseconds timeout, bool& readable)
{
    readable = false;
    // Tested here so that an invalid handle answers NotSocket; wait() would call it
    // InvalidArgument.
    if (handle < 0) return Error::NotSocket;
    // A fresh entry asks for reading only, so just the handle has to be set.
    WaitEntry entry;
    entry.handle = handle;
    int ready = 0;
    const Error error = wait({&entry, 1}, timeout, ready);
    // Copied even after an error: wait() has cleared the flag by then, so it reads false.
    readable = entry.readable;
    return error;
}
} // namespace platform::sockets
