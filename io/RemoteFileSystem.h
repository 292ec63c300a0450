// The remote file system ("vesk.tyr3.io.FileSystem.Remote"): a FileSystem whose files live
// behind a file server reached over one TCP connection. Every file-system, stream and
// directory-watch operation becomes one request message on that connection (ids 10000 to
// 10024, little-endian fields), answered synchronously by the server. Only the client side
// lives here; nothing in the program makes one by itself.
//
// connect("host", port) connects to a server and checks its protocol version (4.x);
// connect("", port) listens on the port instead (loopback unless setListenAddress names
// another address) and accepts the server at the first transfer. Transfers wait at most the
// transfer time-out; a connection that fails, times out or breaks the protocol is closed, and
// the operations then answer false, 0 or null. Counts and sizes in replies are checked before
// they size anything.
//
//   auto* fs = classRegistry().create<RemoteFileSystem>(RemoteFileSystem::ClassId);
//   if (fs->connect("127.0.0.1", 4712)) fileManager()->setRoot(fs);
//   fs->release();
#pragma once

#include "io/FileSystem.h"

namespace vesk::tyr3::io
{
class RemoteFileSystem : public FileSystem
{
public:
    static constexpr u32 IID = 0x76f042fd;
    static constexpr u32 ClassId = 0x5dcaf0fe;
    static constexpr u32 ProtocolMajor = 4;
    static constexpr u32 ProtocolMinor = 0;
    static constexpr u32 DefaultTimeoutMs = 10000;

    // Opens the connection (towards host, or listening when host is empty) and performs the
    // version handshake. A refused server leaves no connection.
    virtual bool connect(const std::string& host, u32 port) = 0;
    // A connection exists and can still carry requests.
    virtual bool isConnected() = 0;
    // The address a listening connect binds ("a.b.c.d", loopback by default); false for text
    // that is not a dotted IPv4 address.
    virtual bool setListenAddress(const std::string& address) = 0;
    // Longest wait for a peer, a connect or a transfer that makes no progress.
    virtual void setTransferTimeout(u32 milliseconds) = 0;
};
} // namespace vesk::tyr3::io
