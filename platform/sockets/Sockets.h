// Sockets: a small layer over BSD sockets for the engine's TCP and UDP traffic (remote console,
// remote file system, game transport, matchmaking plug-ins). IPv4 only.
//
// Use: call startup() once per user (it is counted) and cleanup() when done; create sockets with
// createTcp() / createUdp(), drive them with the free functions below and close() them. Every
// operation answers an Error value (Error::None on success) and gives its results through out
// parameters; errorText() describes an error for the log. A socket is a plain Handle that the caller
// owns. Sends never raise SIGPIPE: a closed peer is reported as Error::ConnectionReset.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sockets
{
// A socket; the caller owns it and closes it with close().
using Handle = int;
constexpr Handle InvalidHandle = -1; // all bits set

// Error values. The numbers are the error numbers that the engine prints and compares.
enum class Error : int
{
    None = 0,
    Unknown = 1, // a system error with no entry below
    Interrupted = 10004,
    AccessDenied = 10013, // also: a broadcast send without setBroadcast()
    BadAddress = 10014,   // a null buffer with a non-zero size
    InvalidArgument = 10022,
    TooManySockets = 10024,
    WouldBlock = 10035, // also: a non-blocking connect under way (see finishConnect)
    InProgress = 10036,
    Already = 10037,
    NotSocket = 10038, // an invalid or closed handle
    DestinationRequired = 10039,
    MessageTooLong = 10040, // a datagram larger than the receive buffer (the rest is lost)
    ProtocolOption = 10042,
    ProtocolNotSupported = 10043,
    OperationNotSupported = 10045,
    AddressFamilyNotSupported = 10047,
    AddressInUse = 10048,
    AddressNotAvailable = 10049,
    NetworkDown = 10050,
    NetworkUnreachable = 10051,
    NetworkReset = 10052,
    ConnectionAborted = 10053,
    ConnectionReset = 10054, // the peer reset or closed the connection while we sent
    NoBuffers = 10055,
    IsConnected = 10056,
    NotConnected = 10057,
    Shutdown = 10058,
    TimedOut = 10060,
    ConnectionRefused = 10061,
    HostDown = 10064,
    HostUnreachable = 10065,
    VersionNotSupported = 10092,
    NotInitialised = 10093, // no startup() in force
    HostNotFound = 11001,
    TryAgain = 11002,
    NoRecovery = 11003,
    NoData = 11004, // the name exists but has no IPv4 address
};

// A short English text for the error; never null.
const char* errorText(Error error);
// The error for a system errno value (Error::Unknown for one without an entry).
Error errorFromErrno(int errnoValue);

// Interface version, as asked for and granted by startup().
struct Version
{
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
};

// Starts the layer for one user. Versions 1.1 to 2.2 are offered: a request within that range is
// granted as asked (1.x gives 1.1, 2.x up to 2.2), a higher one gets 2.2, a lower one fails with
// Error::VersionNotSupported. Creating sockets and looking up names need a startup in force.
Error startup(Version requested, Version& granted);
// Ends one startup(); Error::NotInitialised when none is in force. Open sockets stay open.
Error cleanup();

// An IPv4 address and port.
struct Address
{
    std::array<std::uint8_t, 4> bytes{}; // in text order: a.b.c.d
    std::uint16_t port = 0;              // host byte order

    static Address any(std::uint16_t port = 0) { return {{0, 0, 0, 0}, port}; }
    static Address loopback(std::uint16_t port = 0) { return {{127, 0, 0, 1}, port}; }
    static Address broadcast(std::uint16_t port = 0) { return {{255, 255, 255, 255}, port}; }

    // The four bytes as one value in network byte order (the layout of in_addr), and back.
    std::uint32_t networkValue() const;
    static Address fromNetworkValue(std::uint32_t value, std::uint16_t port = 0);

    friend bool operator==(const Address&, const Address&) = default;
};

// Byte order.
std::uint16_t hostToNetwork16(std::uint16_t value);
std::uint32_t hostToNetwork32(std::uint32_t value);
std::uint16_t networkToHost16(std::uint16_t value);
std::uint32_t networkToHost32(std::uint32_t value);

// Reads a dotted IPv4 address "a.b.c.d" (four decimal numbers 0-255, no leading zeros, nothing
// around it); the port is left as it was. False, and out unchanged, for anything else.
bool parseIpv4(std::string_view text, Address& out);
// "a.b.c.d" and "a.b.c.d:port".
std::string ipText(const Address& address);
std::string endpointText(const Address& address);

// The local host name.
Error hostName(std::string& out);
// The IPv4 addresses of a host name, in the resolver's order (the first is the one to use); the
// port of each is 0. A dotted address is answered as itself. Names of more than 253 characters,
// empty names and names with a zero byte fail with Error::InvalidArgument without a look-up.
Error lookupHost(std::string_view name, std::vector<Address>& out);
// A dotted address as it reads, otherwise the first address of a host-name look-up; the port of out
// is left as it was.
Error resolveHost(std::string_view text, Address& out);

// An IPv4 address of this machine and the mask of the network it is on.
struct LocalAddress
{
    Address address;
    Address mask;
};
// The IPv4 addresses of this machine's interfaces that are up, loopback included.
Error localAddresses(std::vector<LocalAddress>& out);

// Socket creation (IPv4; blocking; not inherited by child processes) and closing. close() sets the
// handle to InvalidHandle, also when the system reports an error.
Error createTcp(Handle& out);
Error createUdp(Handle& out);
Error close(Handle& handle);

// Options.
Error setNonBlocking(Handle handle, bool nonBlocking);
Error setReuseAddress(Handle handle, bool on);
Error setNoDelay(Handle handle, bool on); // TCP only
Error setBroadcast(Handle handle, bool on);
// Bytes that a receive would answer now: for TCP every queued byte, for UDP the size of the next
// datagram. Fails on a listening socket.
Error bytesAvailable(Handle handle, std::size_t& out);

// Addresses of a socket.
Error bind(Handle handle, const Address& local);
Error localAddress(Handle handle, Address& out);
Error peerAddress(Handle handle, Address& out);

// TCP connections. accept() gives the new socket the non-blocking mode of the listening socket and
// answers Error::WouldBlock on a non-blocking one with nobody waiting; peer may be null.
Error listen(Handle handle, int backlog);
Error accept(Handle listener, Handle& out, Address* peer = nullptr);
// On a blocking socket: waits until connected or refused. On a non-blocking one it may answer
// Error::WouldBlock while the connection is under way; finishConnect() then waits for the outcome.
Error connect(Handle handle, const Address& remote);
// Waits up to the time-out for a connection started by a non-blocking connect(): Error::None when it
// is made, Error::WouldBlock when it is still under way, else the connection's error.
Error finishConnect(Handle handle, std::chrono::microseconds timeout);

// Transfers. A send of 0 bytes sends an empty datagram on UDP and nothing on TCP; a receive needs a
// capacity above 0 (Error::InvalidArgument otherwise). A stream receive that answers Error::None with
// 0 bytes means the peer has closed the connection.
Error send(Handle handle, const void* data, std::size_t size, std::size_t& sent);
Error receive(Handle handle, void* buffer, std::size_t capacity, std::size_t& received);
Error sendTo(Handle handle, const void* data, std::size_t size, const Address& to, std::size_t& sent);
// A datagram larger than the buffer fills it and answers Error::MessageTooLong (the rest is lost);
// from is set in that case too.
Error receiveFrom(Handle handle, void* buffer, std::size_t capacity, std::size_t& received, Address& from);

// Waiting on several sockets (any number of them). Entries with InvalidHandle are skipped.
struct WaitEntry
{
    Handle handle = InvalidHandle;
    bool wantRead = true;
    bool wantWrite = false;
    // Results: readable also covers a pending accept, a closed peer and a pending error (the next
    // call answers it); writable also covers a finished or failed connect.
    bool readable = false;
    bool writable = false;
    bool invalid = false; // the handle is not an open socket or file
};
// Waits until one entry is ready or the time-out passes (zero: just looks; negative or more than a
// year: no limit). ready = number of ready entries, 0 after the time-out. Error::NotSocket when an
// entry is invalid (the others are still reported); Error::InvalidArgument when no entry has a handle.
constexpr std::chrono::microseconds WaitForever{-1};
Error wait(std::span<WaitEntry> entries, std::chrono::microseconds timeout, int& ready);
// One socket: readable within the time-out?
Error waitReadable(Handle handle, std::chrono::microseconds timeout, bool& readable);
} // namespace platform::sockets
