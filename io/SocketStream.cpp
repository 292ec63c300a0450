/*
 * Moves exact byte counts for the remote file system over one TCP connection.
 * SocketConnection::open() either connects, after which both socket fields hold the same handle,
 * or binds and listens, leaving the peer to be accepted by the first receive() or send(). Sockets
 * are non-blocking, so a transfer loops over partial results, waits in waitFor() when the socket
 * has nothing to give or take, and returns the full size or 0. Setup errors end in fail(), broken
 * transfers in dropData(). SocketStream only forwards to its connection.
 */
#include "io/SocketStream.h"

#include "foundation/Log.h"

#include "platform/sockets/Sockets.h"

namespace vesk::tyr3::io
{
namespace ps = platform::sockets;

namespace
{
int errorNumber(ps::Error error)
{
    return static_cast<int>(error);
}

// Waits until the socket can be read (or written); false after the time-out or on an error.
bool waitFor(int socket, bool write, u32 timeoutMs)
{
    ps::WaitEntry entry;
    entry.handle = socket;
    entry.wantRead = !write;
    entry.wantWrite = write;
    int ready = 0;
    const ps::Error error = ps::wait({&entry, 1}, std::chrono::milliseconds(timeoutMs), ready);
    // A wait that ends without an error but with nothing ready is the time-out, so both tests are
    // needed.
    return error == ps::Error::None && ready > 0;
}
} // namespace

SocketConnection::~SocketConnection()
{
    close();
}

// Logs the step and undoes whatever open() had done so far, and returns false so that each check
// in open() can leave in one statement. Checks that have no socket error to report pass 0.
bool SocketConnection::fail(const char* step, int error)
{
    KV_LOG_AT(LogWarning) << "Remote file system: " << step << " failed (" << error << ")";
    close();
    return false;
}

bool SocketConnection::open(const std::string& host, u32 port, const std::string& listenAddress,
                            u32 timeoutMs)
{
    // Reopening first ends an earlier connection; from here the fields hold their closed values.
    close();
    this->timeoutMs = timeoutMs;
    // Checked before the casts to u16 below, which would wrap: 70000 would quietly become port
    // 4464.
    if (port > 0xffff) return fail("the port number check", 0);
    ps::Version granted;
    ps::Error error = ps::startup({2, 2}, granted);
    if (error != ps::Error::None) return fail("starting the sockets", errorNumber(error));
    // Set before the version check, so that a refusal there still reaches the cleanup in close().
    socketsStarted = true;
    if (granted.major != 2 || granted.minor != 2) return fail("the sockets version check", 0);

    if ((error = ps::createTcp(listenSocket)) != ps::Error::None)
        return fail("creating a socket", errorNumber(error));
    // Address reuse has an effect only when it is set before bind.
    if ((error = ps::setReuseAddress(listenSocket, true)) != ps::Error::None)
        return fail("setting address reuse", errorNumber(error));
    ps::Address local = ps::Address::any();
    if (host.empty())
    {
        if (!ps::parseIpv4(listenAddress, local)) return fail("reading the listen address", 0);
        local.port = u16(port);
    }
    if ((error = ps::bind(listenSocket, local)) != ps::Error::None) return fail("bind", errorNumber(error));
    if ((error = ps::setNoDelay(listenSocket, true)) != ps::Error::None)
        return fail("switching off the send delay", errorNumber(error));
    // Must come before connect: a blocking connect would wait for as long as the system likes, not
    // for timeoutMs.
    if ((error = ps::setNonBlocking(listenSocket, true)) != ps::Error::None)
        return fail("switching to non-blocking", errorNumber(error));

    if (host.empty())
    {
        if ((error = ps::listen(listenSocket, 1)) != ps::Error::None)
            return fail("listen", errorNumber(error));
        // Port 0 lets the system choose, so the real port is read back. If that fails the
        // connection still listens and localPort stays 0.
        if (ps::localAddress(listenSocket, local) == ps::Error::None) localPort = local.port;
        towardsHost = false;
        KV_LOG_AT(LogLog) << "Remote file system: listening on " << listenAddress << ":" << localPort;
        return true;
    }

    ps::Address target;
    if ((error = ps::resolveHost(host, target)) != ps::Error::None)
        return fail("looking up the file server's host", errorNumber(error));
    target.port = u16(port);
    error = ps::connect(listenSocket, target);
    // A connect still under way is the normal case on a non-blocking socket; the result is then
    // awaited for at most the time-out.
    if (error == ps::Error::WouldBlock)
        error = ps::finishConnect(listenSocket, std::chrono::milliseconds(timeoutMs));
    if (error != ps::Error::None) return fail("connecting to the file server", errorNumber(error));
    if ((error = ps::localAddress(listenSocket, local)) != ps::Error::None)
        return fail("reading the local address", errorNumber(error));
    localPort = local.port;
    // Set only once connected. From here both fields name one socket, which close() and dropData()
    // must not close twice.
    dataSocket = listenSocket;
    towardsHost = true;
    return true;
}

// Works from any state, including a half-finished open() and a second call, because each step
// tests its own field.
void SocketConnection::close()
{
    if (dataSocket >= 0 && dataSocket != listenSocket) ps::close(dataSocket);
    dataSocket = -1;
    if (listenSocket >= 0) ps::close(listenSocket);
    listenSocket = -1;
    localPort = 0;
    // Comes after the sockets are closed and runs once for each successful startup, which the flag
    // keeps in balance.
    if (socketsStarted) ps::cleanup();
    socketsStarted = false;
}

// With a connection towards a host, isOpen() turns false here, yet the sockets library stays
// started until close() or the destructor runs.
void SocketConnection::dropData()
{
    if (dataSocket < 0) return;
    if (towardsHost)
    {
        // Both fields name the one connected socket: the connection is over.
        ps::close(dataSocket);
        dataSocket = -1;
        listenSocket = -1;
        return;
    }
    ps::close(dataSocket);
}

// Waits for a peer and takes it as the data socket. receive() and send() call it when there is no
// data socket, so the first transfer in listen mode can block for up to the time-out.
bool SocketConnection::acceptPeer()
{
    if (!waitFor(listenSocket, false, timeoutMs))
    {
        KV_LOG_AT(LogWarning) << "Remote file system: no file server connected within " << timeoutMs << " ms";
        return false;
    }
    ps::Address peer;
    const ps::Error error = ps::accept(listenSocket, dataSocket, &peer);
    // The waiting peer can vanish between the wait and the accept; the listening socket is kept
    // and only this transfer fails.
    if (error == ps::Error::WouldBlock) return false;
    if (error != ps::Error::None)
    {
        KV_LOG_AT(LogWarning) << "Remote file system: accept failed (" << errorNumber(error)
                              << "); connection closed";
        dataSocket = -1;
        ps::close(listenSocket);
        return false;
    }
    // The transfer loops count on WouldBlock to apply the time-out; a blocking socket would hang
    // in the call instead.
    ps::setNonBlocking(dataSocket, true);
    ps::setNoDelay(dataSocket, true);
    KV_LOG_AT(LogLog) << "Remote file system: file server " << ps::endpointText(peer) << " connected";
    return true;
}

// Collects partial reads until size is reached: for 10 bytes arriving as 4 and 6, done goes 4, 10
// and 10 is returned. If the peer closes after the 4, the result is 0, although the buffer has
// already been partly written.
u32 SocketConnection::receive(void* buffer, u32 size)
{
    if (listenSocket < 0) return 0;
    if (dataSocket < 0 && !acceptPeer()) return 0;
    // An empty request answers 0, the same value as a failure, and in listen mode it may first
    // have waited for a peer.
    if (size == 0) return 0;
    u8* bytes = static_cast<u8*>(buffer);
    u32 done = 0;
    while (done < size)
    {
        std::size_t got = 0;
        const ps::Error error = ps::receive(dataSocket, bytes + done, size - done, got);
        if (error == ps::Error::WouldBlock)
        {
            // The time-out starts anew with each wait: it limits the silence between two pieces,
            // not the whole transfer.
            if (waitFor(dataSocket, false, timeoutMs)) continue;
            KV_LOG_AT(LogWarning) << "Remote file system: no reply from the file server within " << timeoutMs
                                  << " ms; connection closed";
            dropData();
            return 0;
        }
        // No error and no bytes means that the peer has closed its side, since at least one byte
        // was asked for.
        if (error != ps::Error::None || got == 0)
        {
            KV_LOG_AT(LogWarning) << "Remote file system: "
                                  << (got == 0 && error == ps::Error::None
                                          ? std::string("the file server closed the connection")
                                          : "receive failed (" + std::to_string(errorNumber(error)) + ")")
                                  << (done > 0 ? " in the middle of a reply" : "");
            dropData();
            return 0;
        }
        done += u32(got);
    }
    return size;
}

// Mirrors receive(). A full count means that the local socket took the bytes, not that the peer
// has read them.
u32 SocketConnection::send(const void* buffer, u32 size)
{
    if (listenSocket < 0) return 0;
    if (dataSocket < 0 && !acceptPeer()) return 0;
    if (size == 0) return 0;
    const u8* bytes = static_cast<const u8*>(buffer);
    u32 done = 0;
    while (done < size)
    {
        std::size_t n = 0;
        const ps::Error error = ps::send(dataSocket, bytes + done, size - done, n);
        if (error == ps::Error::WouldBlock)
        {
            if (waitFor(dataSocket, true, timeoutMs)) continue;
            KV_LOG_AT(LogWarning) << "Remote file system: the file server took no data within " << timeoutMs
                                  << " ms; connection closed";
            dropData();
            return 0;
        }
        if (error != ps::Error::None)
        {
            KV_LOG_AT(LogWarning) << "Remote file system: send failed (" << errorNumber(error)
                                  << "); connection closed";
            dropData();
            return 0;
        }
        done += u32(n);
    }
    return size;
}

// Does not accept a peer, so in listen mode it answers 0 until a transfer has done so. Larger
// counts are capped at the u32 maximum.
u32 SocketConnection::pending()
{
    if (dataSocket < 0) return 0;
    std::size_t count = 0;
    if (ps::bytesAvailable(dataSocket, count) != ps::Error::None) return 0;
    return count > 0xffffffffu ? 0xffffffffu : u32(count);
}

// Adds no reference; the caller gets a plain view of this object.
IBase* SocketStream::queryInterface(u32 id)
{
    if (id == IBase::IID || id == BasicStream::IID) return static_cast<BasicStream*>(this);
    return nullptr;
}

u32 SocketStream::read(void* buffer, u32 size)
{
    // A stream without a connection behaves like a failed transfer and answers 0, as write() and
    // bytesLeft() do.
    return connection ? connection->receive(buffer, size) : 0;
}

u32 SocketStream::write(const void* buffer, u32 size)
{
    return connection ? connection->send(buffer, size) : 0;
}

u32 SocketStream::bytesLeft()
{
    return connection ? connection->pending() : 0;
}
} // namespace vesk::tyr3::io
