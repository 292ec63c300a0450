// SecureSocket: the socket a transport talks to in secure mode, over a UdpSocket it does not
// own. This build carries the plain form only: no handshake is run, so no address ever has
// a connection record, and datagrams pass through unchanged (a listening socket hands plain
// traffic from any address to its caller; one that does not listen drops it). Handshake
// packets are not answered, and connect() and acceptPeer() say that secure links are not
// available.
//
//   SecureSocket secure;
//   secure.init(udp);
//   secure.listen();
//   int n = secure.receiveFrom(buffer, sizeof buffer);
#pragma once

#include "net/UdpSocket.h"

namespace vesk::tyr3::net
{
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
    // ---- the socket interface, forwarded to the UdpSocket underneath
    void close() override {}
    bool send(const u8* data, int length) override;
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
    // Secure links are not available in this build: false, with a debugger line.
    bool connect(const NetAddress& address);
    bool listen();
    void disconnect(const NetAddress& address);
    // Drops events the owner did not poll since the last update.
    bool update(float seconds);
    bool pollEvent(ConnectionEvent& event);
    bool acceptPeer(const NetAddress& address);
    void setTitleVersion(u16 version) { titleVersion = version; }
    bool isListening() const { return listening; }

private:
    int route(int received, const u8* buffer);

    UdpSocket* socket = nullptr;
    NetAddress remoteCopy;
    u16 titleVersion = 0;
    bool listening = false;
};
} // namespace vesk::tyr3::net
