// The byte pipe of the remote file system: a SocketConnection (one TCP connection, opened
// towards a host or listening for one peer) and the SocketStream that reads and writes exact
// byte counts over it.
//
// Every transfer waits at most the time-out for progress. A transfer that ends part-way
// (peer closed, reset, time-out) closes the data socket, because the message stream is out of
// step from then on; a listening connection accepts a new peer at the next transfer.
//
//   SocketConnection connection;
//   if (connection.open("127.0.0.1", 4712, "127.0.0.1", 10000)) {
//       auto* stream = new SocketStream(&connection); stream->write(bytes, n); stream->release(); }
#pragma once

#include "io/Stream.h"

#include <string>

namespace vesk::tyr3::io
{
class SocketConnection
{
public:
    SocketConnection() = default;
    ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // host empty: listen on listenAddress:port; else connect to host:port. False (and nothing
    // left open) on failure.
    bool open(const std::string& host, u32 port, const std::string& listenAddress, u32 timeoutMs);
    void close();

    // Exactly size bytes, or 0 (the data socket is then closed when the failure broke the stream).
    u32 receive(void* buffer, u32 size);
    u32 send(const void* buffer, u32 size);
    // Bytes waiting on the data socket; 0 when there is none.
    u32 pending();
    // Ends the data socket; a connection towards a host is then over.
    void dropData();

    bool isOpen() const { return listenSocket >= 0; }
    // The local port (the listening port in listen mode); 0 when closed.
    u16 getLocalPort() const { return localPort; }
    void setTimeout(u32 milliseconds) { timeoutMs = milliseconds; }

private:
    bool fail(const char* step, int error);
    bool acceptPeer();

    int listenSocket = -1;
    int dataSocket = -1;
    bool towardsHost = false;
    bool socketsStarted = false;
    u16 localPort = 0;
    u32 timeoutMs = 10000;
};

// BasicStream over a connection (not owned). skip answers false, clone null, bytesLeft the
// bytes waiting on the data socket.
class SocketStream final : public RefCounted<BasicStream>
{
public:
    explicit SocketStream(SocketConnection* connection) : connection(connection) {}

    IBase* queryInterface(u32 id) override;
    u32 read(void* buffer, u32 size) override;
    u32 write(const void* buffer, u32 size) override;
    bool skip(u32) override { return false; }
    u32 bytesLeft() override;
    BasicStream* clone() override { return nullptr; }
    bool canRead() override { return true; }
    bool canWrite() override { return true; }

    SocketConnection* getConnection() const { return connection; }

private:
    SocketConnection* connection;
};
} // namespace vesk::tyr3::io
