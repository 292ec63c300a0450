// TCP on loopback: connections, transfers, non-blocking mode, closed peers and options.
#include "SocketTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <thread>

namespace sockets_test
{
namespace
{
// Runs TCP connections over loopback, with both ends in one thread. That works because the system
// completes a connect against a listening socket before accept is called, and because waits are
// bounded by waitReadable, finishConnect or a deadline. Most handles live in the fixture's deque,
// where references stay valid as more are added, and TearDown closes those a test left open. Where
// a test accepts into a fixture slot, it calls tcp() and closes that socket first, which leaves an
// invalid handle for accept to fill.
class SocketsTcp : public SocketsTest
{
};

bool isNonBlocking(ps::Handle handle)
{
    // The handle is used directly as a file descriptor. It must be open: fcntl answers -1 for a
    // closed one, and -1 has the tested bit set.
    return (::fcntl(handle, F_GETFL) & O_NONBLOCK) != 0;
}

TEST_F(SocketsTcp, EchoBetweenTwoSockets)
{
    ps::Address bound;
    ps::Handle& listen = listener(bound);
    EXPECT_EQ(bound.bytes, ps::Address::loopback().bytes);

    ps::Handle& client = tcp();
    ASSERT_EQ(ps::setNoDelay(client, true), ps::Error::None);
    ASSERT_EQ(ps::connect(client, bound), ps::Error::None);
    // This handle is not in the fixture's list, so the test closes it itself at the end.
    ps::Handle server = ps::InvalidHandle;
    ps::Address peer;
    ASSERT_EQ(ps::accept(listen, server, &peer), ps::Error::None);

    // Both ends agree on the addresses.
    ps::Address clientLocal, serverPeer, clientPeer;
    ASSERT_EQ(ps::localAddress(client, clientLocal), ps::Error::None);
    ASSERT_EQ(ps::peerAddress(server, serverPeer), ps::Error::None);
    ASSERT_EQ(ps::peerAddress(client, clientPeer), ps::Error::None);
    // The address accept reports, the server's view of its peer and the client's own local address
    // must be one and the same.
    EXPECT_EQ(peer, clientLocal);
    EXPECT_EQ(serverPeer, clientLocal);
    EXPECT_EQ(clientPeer, bound);

    sendAll(client, "hello, server");
    const std::string request = receiveBytes(server, 13);
    EXPECT_EQ(request, "hello, server");
    sendAll(server, request);
    EXPECT_EQ(receiveBytes(client, 13), "hello, server");
    EXPECT_EQ(ps::close(server), ps::Error::None);
}

TEST_F(SocketsTcp, LargeTransferWithNonBlockingSends)
{
    auto [client, server] = connectedPair();
    // One thread both sends and receives here. A blocking send of 4 MiB could wait for a reader
    // that is this same thread and never return.
    ASSERT_EQ(ps::setNonBlocking(*client, true), ps::Error::None);
    ASSERT_EQ(ps::setNonBlocking(*server, true), ps::Error::None);

    // More than the socket buffers hold: sends come back short or would-block until the other end
    // reads.
    std::string payload(4 * 1024 * 1024, '\0');
    // i * 7 alone repeats every 256 bytes, so lost or swapped blocks could go unseen. The second
    // term shifts the pattern: byte 0 is 0, while byte 256 is 1792 + 1, which is 1 after the cut
    // to eight bits.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 + i / 251);
    std::string received;
    std::size_t offset = 0;
    bool sawBackPressure = false;
    char buffer[65536];
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (received.size() < payload.size() && std::chrono::steady_clock::now() < deadline)
    {
        if (offset < payload.size())
        {
            std::size_t sent = 0;
            const ps::Error error = ps::send(*client, payload.data() + offset, payload.size() - offset, sent);
            if (error == ps::Error::WouldBlock)
                sawBackPressure = true;
            else
                ASSERT_EQ(error, ps::Error::None);
            // A short send is back-pressure as well. The offset moves only by what was taken: if
            // 1000000 of the 4194304 bytes went out, the next send starts at 1000000 with 3194304
            // left.
            if (sent < payload.size() - offset) sawBackPressure = true;
            offset += sent;
        }
        bool readable = false;
        // The short wait gives data time to arrive; if none does, the loop goes back to sending.
        ASSERT_EQ(ps::waitReadable(*server, 10ms, readable), ps::Error::None);
        if (!readable) continue;
        std::size_t got = 0;
        const ps::Error error = ps::receive(*server, buffer, sizeof buffer, got);
        if (error == ps::Error::WouldBlock) continue;
        ASSERT_EQ(error, ps::Error::None);
        // A successful receive of zero bytes would mean the end of the stream, and the client is
        // still open.
        ASSERT_GT(got, 0u);
        received.append(buffer, got);
    }
    EXPECT_TRUE(sawBackPressure);
    ASSERT_EQ(received.size(), payload.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of payload.
    EXPECT_TRUE(received == payload);
}

TEST_F(SocketsTcp, NonBlockingAcceptAndReceiveAnswerWouldBlock)
{
    ps::Address bound;
    ps::Handle& listen = listener(bound);
    ASSERT_EQ(ps::setNonBlocking(listen, true), ps::Error::None);

    // An arbitrary preset: a would-block accept must not touch the caller's handle.
    ps::Handle accepted = 55;
    EXPECT_EQ(ps::accept(listen, accepted), ps::Error::WouldBlock);
    EXPECT_EQ(accepted, 55);

    ps::Handle& client = tcp();
    ASSERT_EQ(ps::connect(client, bound), ps::Error::None);
    bool readable = false;
    // The listener does not block, so accept is called only once a connection is known to be
    // waiting.
    ASSERT_EQ(ps::waitReadable(listen, 5s, readable), ps::Error::None);
    ASSERT_TRUE(readable);
    ps::Handle& server = tcp();
    ASSERT_EQ(ps::close(server), ps::Error::None);
    ASSERT_EQ(ps::accept(listen, server), ps::Error::None);

    // The accepted socket takes the listener's mode.
    ASSERT_TRUE(isNonBlocking(server));
    char byte;
    // Preset to 99, so the 0 below must have been written by the failing receive.
    std::size_t got = 99;
    EXPECT_EQ(ps::receive(server, &byte, 1, got), ps::Error::WouldBlock);
    EXPECT_EQ(got, 0u);

    ASSERT_EQ(ps::setNonBlocking(client, true), ps::Error::None);
    EXPECT_EQ(ps::receive(client, &byte, 1, got), ps::Error::WouldBlock);
    ASSERT_EQ(ps::setNonBlocking(client, false), ps::Error::None);
    EXPECT_FALSE(isNonBlocking(client));

    // A blocking listener gives blocking sockets.
    ASSERT_EQ(ps::setNonBlocking(listen, false), ps::Error::None);
    ps::Handle& second = tcp();
    ASSERT_EQ(ps::connect(second, bound), ps::Error::None);
    ps::Handle& secondServer = tcp();
    ASSERT_EQ(ps::close(secondServer), ps::Error::None);
    // No wait is needed before this accept: the listener blocks again, and the first connection
    // was already taken, so the next one in the queue is the second client.
    ASSERT_EQ(ps::accept(listen, secondServer), ps::Error::None);
    EXPECT_FALSE(isNonBlocking(secondServer));
}

TEST_F(SocketsTcp, PeerCloseIsAZeroByteReceive)
{
    auto [client, server] = connectedPair();
    sendAll(*server, "last words");
    ASSERT_EQ(ps::close(*server), ps::Error::None);

    // The data sent before the close still arrives, then the end of the stream.
    EXPECT_EQ(receiveBytes(*client, 10), "last words");
    bool readable = false;
    // The end of the stream also makes a socket readable, so a caller learns of the close through
    // the ordinary wait.
    ASSERT_EQ(ps::waitReadable(*client, 5s, readable), ps::Error::None);
    ASSERT_TRUE(readable);
    char buffer[16];
    std::size_t got = 99;
    EXPECT_EQ(ps::receive(*client, buffer, sizeof buffer, got), ps::Error::None);
    EXPECT_EQ(got, 0u);
    // And again: the end stays.
    EXPECT_EQ(ps::receive(*client, buffer, sizeof buffer, got), ps::Error::None);
    EXPECT_EQ(got, 0u);
}

TEST_F(SocketsTcp, SendToAClosedPeerIsAnErrorNotASignal)
{
    // With the default action a SIGPIPE would end this process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    auto [client, server] = connectedPair();
    ASSERT_EQ(ps::close(*server), ps::Error::None);

    ps::Error error = ps::Error::None;
    const char data[512] = {};
    // The first send after the close usually succeeds, as the system only queues the data; the
    // peer's reset then makes a later one fail. 200 attempts of 5 ms limit the wait to about a
    // second.
    for (int attempt = 0; attempt < 200 && error == ps::Error::None; ++attempt)
    {
        std::size_t sent = 0;
        error = ps::send(*client, data, sizeof data, sent);
        if (error == ps::Error::None) std::this_thread::sleep_for(5ms); // lets the peer's reset come back
    }
    // The system may report a reset or a broken pipe depending on timing, and both map to
    // ConnectionReset.
    EXPECT_EQ(error, ps::Error::ConnectionReset) << ps::errorText(error);
    // The signal action belongs to the whole process, so it is put back for the tests that follow.
    std::signal(SIGPIPE, previous);
}

struct RefusedCase
{
    const char* name;
    bool nonBlocking;
};

TEST_F(SocketsTcp, ConnectToAPortWithoutListenerIsRefused)
{
    // A bound socket that does not listen holds the port, so nobody else answers on it.
    ps::Address target;
    ps::Handle& holder = tcp();
    ASSERT_EQ(ps::bind(holder, ps::Address::loopback()), ps::Error::None);
    ASSERT_EQ(ps::localAddress(holder, target), ps::Error::None);

    for (const RefusedCase& c : {RefusedCase{"blocking", false}, RefusedCase{"non-blocking", true}})
    {
        SCOPED_TRACE(c.name);
        // Each round takes a fresh socket, so the first refused connect cannot colour the second.
        ps::Handle& client = tcp();
        ASSERT_EQ(ps::setNonBlocking(client, c.nonBlocking), ps::Error::None);
        ps::Error error = ps::connect(client, target);
        // A non-blocking connect may be refused at once or only started; in the second case
        // finishConnect delivers the result. A blocking connect must not answer WouldBlock.
        if (error == ps::Error::WouldBlock)
        {
            EXPECT_TRUE(c.nonBlocking);
            error = ps::finishConnect(client, 5s);
        }
        EXPECT_EQ(error, ps::Error::ConnectionRefused) << ps::errorText(error);
    }
}

TEST_F(SocketsTcp, NonBlockingConnectCompletes)
{
    ps::Address bound;
    ps::Handle& listen = listener(bound);
    ps::Handle& client = tcp();
    ASSERT_EQ(ps::setNonBlocking(client, true), ps::Error::None);
    const ps::Error started = ps::connect(client, bound);
    ASSERT_TRUE(started == ps::Error::None || started == ps::Error::WouldBlock) << ps::errorText(started);
    // Must succeed in both cases, also when connect had already completed the connection by
    // itself.
    EXPECT_EQ(ps::finishConnect(client, 5s), ps::Error::None);

    ps::Handle& server = tcp();
    ASSERT_EQ(ps::close(server), ps::Error::None);
    ASSERT_EQ(ps::accept(listen, server), ps::Error::None);
    sendAll(client, "ok");
    EXPECT_EQ(receiveBytes(server, 2), "ok");
}

TEST_F(SocketsTcp, FinishConnectWithoutAConnectIsNotConnected)
{
    // A fresh socket polls writable; that alone must not read as connected.
    ps::Handle& fresh = tcp();
    EXPECT_EQ(ps::finishConnect(fresh, 0ms), ps::Error::NotConnected);
}

TEST_F(SocketsTcp, BytesAvailableCountsQueuedBytes)
{
    auto [client, server] = connectedPair();
    std::size_t available = 99;
    ASSERT_EQ(ps::bytesAvailable(*server, available), ps::Error::None);
    EXPECT_EQ(available, 0u);

    sendAll(*client, "0123456789");
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // waitReadable returns as soon as one byte is there, so the count is read again until all ten
    // have arrived or the time is up.
    while (available < 10 && std::chrono::steady_clock::now() < deadline)
    {
        bool readable = false;
        ASSERT_EQ(ps::waitReadable(*server, 50ms, readable), ps::Error::None);
        ASSERT_EQ(ps::bytesAvailable(*server, available), ps::Error::None);
    }
    EXPECT_EQ(available, 10u);
    EXPECT_EQ(receiveBytes(*server, 4), "0123");
    ASSERT_EQ(ps::bytesAvailable(*server, available), ps::Error::None);
    // Four of the ten bytes were read, which leaves six in the queue.
    EXPECT_EQ(available, 6u);
}

TEST_F(SocketsTcp, ReuseAddressRebindsAPortLeftInTimeWait)
{
    // The server end closes first, which leaves its port waiting; only a socket with the reuse option
    // may bind it again at once (the first listener had it too, as a server that restarts would).
    ps::Address bound;
    {
        // listener() cannot be used here, because the reuse option has to be set before bind.
        ps::Handle& listen = tcp();
        ASSERT_EQ(ps::setReuseAddress(listen, true), ps::Error::None);
        ASSERT_EQ(ps::bind(listen, ps::Address::loopback()), ps::Error::None);
        ASSERT_EQ(ps::listen(listen, 1), ps::Error::None);
        ASSERT_EQ(ps::localAddress(listen, bound), ps::Error::None);
        ps::Handle& client = tcp();
        ASSERT_EQ(ps::connect(client, bound), ps::Error::None);
        ps::Handle& server = tcp();
        ASSERT_EQ(ps::close(server), ps::Error::None);
        ASSERT_EQ(ps::accept(listen, server), ps::Error::None);
        // The end that closes first keeps its port in the waiting state. If the client closed
        // first, its own port would wait instead and the plain bind below would succeed.
        ASSERT_EQ(ps::close(server), ps::Error::None);
        char byte;
        std::size_t got = 1;
        bool readable = false;
        ASSERT_EQ(ps::waitReadable(client, 5s, readable), ps::Error::None);
        ASSERT_EQ(ps::receive(client, &byte, 1, got), ps::Error::None);
        // Zero bytes prove that the server's close has reached the client before the client closes
        // in turn, so the order is certain.
        ASSERT_EQ(got, 0u);
        ASSERT_EQ(ps::close(client), ps::Error::None);
        // With the listener gone, the refusal below can only come from the waiting connection.
        ASSERT_EQ(ps::close(listen), ps::Error::None);
    }
    ps::Handle& plain = tcp();
    EXPECT_EQ(ps::bind(plain, bound), ps::Error::AddressInUse);
    ps::Handle& reusing = tcp();
    ASSERT_EQ(ps::setReuseAddress(reusing, true), ps::Error::None);
    EXPECT_EQ(ps::bind(reusing, bound), ps::Error::None);
    EXPECT_EQ(ps::listen(reusing, 1), ps::Error::None);
}

TEST_F(SocketsTcp, BadHandlesAndBuffersAreErrors)
{
    // A handle that was opened and closed, and one that never was.
    ps::Handle& closed = tcp();
    // Copied before the close, because close() sets the fixture's handle to invalid. The system
    // may give the number out again, so no socket may be opened before the loop below has used it.
    const ps::Handle stale = closed;
    ASSERT_EQ(ps::close(closed), ps::Error::None);
    char buffer[8] = {};
    std::size_t count = 0;
    ps::Address address;
    bool flag = false;
    ps::Handle accepted = ps::InvalidHandle;
    // std::function gives the different lambdas one type for the table. They share the local
    // buffers by reference, which does no harm as every call is expected to fail.
    const std::pair<const char*, std::function<ps::Error(ps::Handle)>> operations[] = {
        {"send", [&](ps::Handle h) { return ps::send(h, buffer, sizeof buffer, count); }},
        {"receive", [&](ps::Handle h) { return ps::receive(h, buffer, sizeof buffer, count); }},
        {"sendTo", [&](ps::Handle h) { return ps::sendTo(h, buffer, 1, ps::Address::loopback(9), count); }},
        {"receiveFrom", [&](ps::Handle h) { return ps::receiveFrom(h, buffer, 1, count, address); }},
        {"bind", [&](ps::Handle h) { return ps::bind(h, ps::Address::loopback()); }},
        {"listen", [&](ps::Handle h) { return ps::listen(h, 1); }},
        {"accept", [&](ps::Handle h) { return ps::accept(h, accepted); }},
        {"connect", [&](ps::Handle h) { return ps::connect(h, ps::Address::loopback(9)); }},
        {"finishConnect", [&](ps::Handle h) { return ps::finishConnect(h, 0ms); }},
        {"setNonBlocking", [&](ps::Handle h) { return ps::setNonBlocking(h, true); }},
        {"setReuseAddress", [&](ps::Handle h) { return ps::setReuseAddress(h, true); }},
        {"setNoDelay", [&](ps::Handle h) { return ps::setNoDelay(h, true); }},
        {"setBroadcast", [&](ps::Handle h) { return ps::setBroadcast(h, true); }},
        {"bytesAvailable", [&](ps::Handle h) { return ps::bytesAvailable(h, count); }},
        {"localAddress", [&](ps::Handle h) { return ps::localAddress(h, address); }},
        {"peerAddress", [&](ps::Handle h) { return ps::peerAddress(h, address); }},
        {"waitReadable", [&](ps::Handle h) { return ps::waitReadable(h, 0ms, flag); }},
    };
    for (ps::Handle handle : {ps::InvalidHandle, stale})
    {
        for (const auto& [name, operation] : operations)
        {
            SCOPED_TRACE(std::string(name) + " on " + std::to_string(handle));
            EXPECT_EQ(operation(handle), ps::Error::NotSocket);
        }
    }
    ps::Handle again = ps::InvalidHandle;
    // Closing an invalid handle is an error too, and the handle stays invalid.
    EXPECT_EQ(ps::close(again), ps::Error::NotSocket);
    EXPECT_EQ(again, ps::InvalidHandle);

    auto [client, server] = connectedPair();
    // An empty buffer is refused, since an answer of zero bytes would look like the end of the
    // stream. Sending nothing is allowed, even from a null pointer, and counts 0 bytes.
    EXPECT_EQ(ps::receive(*client, buffer, 0, count), ps::Error::InvalidArgument);
    EXPECT_EQ(ps::receive(*client, nullptr, 8, count), ps::Error::BadAddress);
    EXPECT_EQ(ps::send(*client, nullptr, 8, count), ps::Error::BadAddress);
    EXPECT_EQ(ps::send(*client, nullptr, 0, count), ps::Error::None);
    EXPECT_EQ(count, 0u);
    // A socket that does not listen cannot accept; one that is not connected cannot send (the system
    // reports that like a closed peer).
    ps::Handle& idle = tcp();
    EXPECT_EQ(ps::accept(idle, accepted), ps::Error::InvalidArgument);
    EXPECT_EQ(accepted, ps::InvalidHandle);
    EXPECT_NE(ps::send(idle, buffer, 1, count), ps::Error::None);
    (void)server;
}
} // namespace
} // namespace sockets_test
