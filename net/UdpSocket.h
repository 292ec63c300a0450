// The game's datagram sockets. NetAddress is the 16-byte IPv4 address record of the wire and
// of the transports; NetSocket is the interface a transport talks to (a plain UdpSocket or a
// secure socket on top of one); UdpSocket keeps one remote address that receiveFrom() sets to
// each datagram's source and send() sends to, so a reply goes back to whoever spoke last.
// Send and receive failures go to the debugger output as the socket error texts.
//
//   UdpSocket* s = socketLayer->createSocketTo("127.0.0.1:14567");
//   s->send(bytes, size);
//   int n = s->receiveFrom(buffer, sizeof buffer);   // 0: nothing or an error
#pragma once

#include "foundation/Types.h"

#include "platform/sockets/Sockets.h"

#include <string>

namespace vesk::tyr3::net
{
// Family 2 (two bytes, little-endian), port in network order, four address bytes, eight
// zero bytes; then the count of valid bytes (16 for every address made here).
struct NetAddress
{
    static constexpr u32 Size = 16;
    u8 bytes[Size] = {};
    u8 length = Size;

    // Family 2 with the given address and port (host order).
    static NetAddress ipv4(u8 a, u8 b, u8 c, u8 d, u16 port);
    static NetAddress fromPlatform(const platform::sockets::Address& address);
    platform::sockets::Address toPlatform() const;
    u16 port() const { return u16(bytes[2] << 8 | bytes[3]); }
    // Copies at most 16 bytes whatever the length byte says.
    void copyFrom(const NetAddress& other);
    // A loopback, private (LAN) or link-local IPv4 address.
    bool isLocalNetwork() const;
    // The same for four address bytes as one value (UdpSocket::getAddressBytes).
    static bool isLocalNetworkHost(u32 hostBytes);

    friend bool operator==(const NetAddress&, const NetAddress&) = default;
};

// Five values that getLimits() reports.
struct SocketLimits
{
    u32 values[5] = {};
};

// What a transport needs of a socket, in this order.
class NetSocket
{
public:
    virtual ~NetSocket() = default;
    virtual void close() = 0;
    virtual bool send(const u8* data, int length) = 0;
    virtual int receiveFrom(u8* buffer, int capacity) = 0;
    virtual int receive(u8* buffer, int capacity) = 0;
    virtual bool setBroadcast(u16 port) = 0;
    virtual NetAddress* setRemoteAddress(const NetAddress& address) = 0;
    virtual NetAddress* getRemoteAddress() = 0;
    virtual u32 getAddressBytes(const NetAddress& address) = 0;
    virtual bool splitHostPort(const std::string& text, std::string& host, u16& port) = 0;
    virtual int resolve(const std::string& text, NetAddress& result) = 0;
    virtual bool addressToString(const NetAddress& address, std::string& text) = 0;
    virtual bool sameHost(const NetAddress& a, const NetAddress& b) = 0;
    virtual bool sameAddress(const NetAddress& a, const NetAddress& b) = 0;
    virtual bool getLimits(SocketLimits& limits) = 0;
    virtual bool isBlocking() = 0;
    virtual bool setBlocking(bool blocking) = 0;
};

class UdpSocket : public NetSocket
{
public:
    UdpSocket();
    ~UdpSocket() override;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    void close() override;
    // False when the system refuses the datagram; a datagram dropped by the loss imitation
    // counts as sent.
    bool send(const u8* data, int length) override;
    // The datagram's length; 0 when nothing was there or after reporting an error.
    int receiveFrom(u8* buffer, int capacity) override;
    int receive(u8* buffer, int capacity) override;
    bool setBroadcast(u16 port) override;
    NetAddress* setRemoteAddress(const NetAddress& address) override;
    NetAddress* getRemoteAddress() override { return &remoteAddress; }
    u32 getAddressBytes(const NetAddress& address) override;
    bool splitHostPort(const std::string& text, std::string& host, u16& port) override;
    // 0 done; 1 the name is unknown (result all zero); 2 a numeric host of 16 or more
    // characters (result unchanged).
    int resolve(const std::string& text, NetAddress& result) override;
    bool addressToString(const NetAddress& address, std::string& text) override;
    bool sameHost(const NetAddress& a, const NetAddress& b) override;
    bool sameAddress(const NetAddress& a, const NetAddress& b) override;
    bool getLimits(SocketLimits& limits) override;
    bool isBlocking() override { return blocking; }
    bool setBlocking(bool blocking) override;

    // ---- opening
    bool openAny(bool blocking);
    bool openAt(const std::string& addressText, bool blocking);
    bool openTo(const NetAddress& remote);

    // ---- errors, loss imitation, views
    // Writes the text of the calling thread's last socket error to the debugger output.
    static void reportLastError();
    // The calling thread's last socket error (a platform::sockets::Error value), 0 for none.
    static int lastError();
    float getLossFraction() const;
    void setLossFraction(float fraction);
    u32 getSentCount() const { return sentCount; }
    bool isBroadcasting() const { return broadcasting; }
    platform::sockets::Handle getHandle() const { return handle; }
    bool isOpen() const { return handle != platform::sockets::InvalidHandle; }
    // The address the socket is bound to (the port the system chose for port 0).
    bool getLocalAddress(NetAddress& out) const;
    // Sends an empty datagram to the socket itself (through loopback when it is bound to any
    // address), so that a thread waiting on it wakes up. Touches no field: safe while another
    // thread receives.
    void wake() const;

private:
    bool finishOpen(const platform::sockets::Address& local, bool blocking);

    platform::sockets::Handle handle = platform::sockets::InvalidHandle;
    NetAddress broadcastAddress;
    bool broadcasting = false;
    NetAddress remoteAddress;
    bool blocking = false;
    float deliveryPercent = 100.0f;
    u32 sentCount = 0;
};

// The text written for a socket error number ("" for the silent ones: would-block and a
// datagram refused by the far port).
const char* socketErrorText(int code);
// Reads "a.b.c.d" with decimal parts of any length up to 255 each.
bool readDottedAddress(const std::string& text, u8 out[4]);
} // namespace vesk::tyr3::net
