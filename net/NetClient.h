// NetClient: the client end of the game transport. One UDP socket aimed at the server, one
// channel, the connect handshake (at most three requests, a third of the time-out apart),
// keep-alives, time-out detection, a clock that follows the server's, and an optional
// receive thread. Only datagrams from the server are taken.
//
//   RefPtr<INetClient> client(new NetClient);
//   client->init(true);
//   if (client->connect("127.0.0.1", 14567, true, "secret", 15000) != NetDone) return;
//   client->send(bytes, size, 0); client->flush();
//   u32 size; while (client->receive(buffer, sizeof buffer, size) != NetNothingToReceive) ...
//   client->disconnect(13); client->shutdown();
#pragma once

#include "foundation/IBase.h"
#include "net/NetChannel.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vesk::tyr3::net
{
class BitStream;
class NetSocket;
class SecureSocket;
class UdpSocket;
struct RsaPrivateKey;

class INetClient : public IBase
{
public:
    static constexpr u32 IID = 1237317374;

    // ---- life
    virtual u32 init(bool threaded) = 0;
    virtual u32 connect(const std::string& host, i32 port, bool wait, const std::string& password,
                        u32 timeoutMs) = 0;
    virtual void shutdown() = 0;
    virtual u32 disconnect(u32 reason) = 0;
    // ---- traffic
    virtual u32 sendBitStream(BitStream* stream, u32 unused) = 0;
    virtual u32 send(const u8* data, u32 size, u32 unused) = 0;
    virtual u32 flush() = 0;
    virtual bool popDelivery(bool& delivered) = 0;
    virtual u32 receiveBitStream(BitStream& out) = 0;
    // The next payload or event; buffer holds capacity bytes.
    virtual u32 receive(u8* buffer, u32 capacity, u32& size) = 0;
    // Takes what the socket holds, for a client without a receive thread.
    virtual u32 pump() = 0;
    // ---- settings and views
    virtual void setTimeout(u32 ms) = 0;
    virtual u32 getTimeout() const = 0;
    virtual void setTitleVersion(u32 version) = 0;
    virtual u32 getTitleVersion() const = 0;
    // The clock with its offset: an estimate of the server's clock.
    virtual u32 getTime() const = 0;
    virtual u32 getMaxPacketSize() const = 0;
    virtual float getLossFraction() = 0;
    virtual void setLossFraction(float fraction) = 0;
    virtual void setStatisticsEnabled(bool on) = 0;
    virtual bool isStatisticsEnabled() = 0;
    virtual bool isConnected() = 0;
    virtual bool getLastRtt(u32& ms) = 0;
    virtual bool getStatistics(ConnectionStatistics& out) = 0;
};

class NetClient final : public RefCounted<INetClient>
{
public:
    static constexpr u32 ClassId = 1132576254;
    static constexpr u32 KeepAliveIntervalMs = 3000;
    static constexpr u32 SyncSampleCount = 32;

    NetClient();
    ~NetClient() override;

    IBase* queryInterface(u32 interfaceId) override;

    u32 init(bool threaded) override;
    u32 connect(const std::string& host, i32 port, bool wait, const std::string& password,
                u32 timeoutMs) override;
    void shutdown() override;
    u32 disconnect(u32 reason) override;
    u32 sendBitStream(BitStream* stream, u32 unused) override;
    u32 send(const u8* data, u32 size, u32 unused) override;
    u32 flush() override;
    bool popDelivery(bool& delivered) override;
    u32 receiveBitStream(BitStream& out) override;
    u32 receive(u8* buffer, u32 capacity, u32& size) override;
    u32 pump() override;
    void setTimeout(u32 ms) override { timeoutMs = ms; }
    u32 getTimeout() const override { return timeoutMs; }
    void setTitleVersion(u32 version) override { titleVersion = version; }
    u32 getTitleVersion() const override { return titleVersion; }
    u32 getTime() const override { return clock.now(); }
    u32 getMaxPacketSize() const override { return MaxDatagramSize; }
    float getLossFraction() override;
    void setLossFraction(float fraction) override;
    void setStatisticsEnabled(bool on) override;
    bool isStatisticsEnabled() override;
    bool isConnected() override;
    bool getLastRtt(u32& ms) override;
    bool getStatistics(ConnectionStatistics& out) override;

    // ---- not in the interface
    // Secure mode: the handshake of a SecureSocket runs before the connect request, and every
    // datagram after it is enciphered. Off unless switched on; a server in secure mode takes
    // only clients in secure mode.
    void setSecureMode(bool on) { secure = on; }
    bool isSecureMode() const { return secure; }
    // The key of the secure link; without one the setting's (or the built-in) key serves.
    void setSecureKey(const RsaPrivateKey& key);
    i32 getConnectionId() const { return connectionId; }

private:
    u32 connectStep(const std::string& host, i32 port, bool wait, const std::string& password);
    u32 acceptReply(u32 length, const NetAddress& from);
    u32 pumpLocked();
    void clockSample(u32 rtt, u32 serverClock, u32 localClock);
    bool sendToServer(u8* packet, u32 length);
    bool sendConfirm();
    // The connect request, with the server's cookie once a challenge brought one.
    bool sendRequest(const std::string& password);
    void dropSocket();
    // The socket the transport talks to: the UdpSocket, or a SecureSocket over it in secure mode.
    bool openEndpoint();
    // The secure handshake with the server: NetDone once linked.
    u32 secureLinkStep(bool wait);
    void updateSecureLink();
    void sendDisconnect(u32 reason);
    void threadMain();
    u32 startThread();

    u32 syncMinCorrection = 5;
    u32 syncInterval = 200;
    bool syncActive = false;
    bool syncFilled = false;
    u32 rttSamples[SyncSampleCount] = {};
    u32 rttSampleCount = 0;
    u32 syncLimit = 0;
    u8 connectionId = 0;
    u32 requestTime = 0;
    u32 titleVersion = 0;
    u32 timeoutMs = 30000;
    bool requestDue = false;
    i32 attemptsLeft = 0;
    bool haveCookie = false;
    u32 cookie = 0;
    std::unique_ptr<NetChannel> channel;
    u8 receiveBuffer[MaxDatagramSize + 1] = {};
    UdpSocket* socket = nullptr;
    SecureSocket* secureSocket = nullptr;
    NetSocket* endpoint = nullptr;
    NetAddress serverAddress;
    bool secure = false;
    bool secureLinked = true;
    u32 lastSecureUpdate = 0;
    std::unique_ptr<RsaPrivateKey> secureKey;
    MillisecondClock clock;
    u8 receiveArea[MaxDatagramSize + 1] = {};
    bool initialised = false;
    bool threaded = true;
    bool layerStarted = false;
    std::mutex lock;
    std::thread thread;
    std::atomic<bool> stopRequested{false};
};
} // namespace vesk::tyr3::net
