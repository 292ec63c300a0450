// NetServer: the server end of the game transport. One UDP socket on the host's game port,
// up to 256 client connections named by a one-byte id, the connect handshake (password,
// version and ban checks), keep-alives and time-outs, and an optional receive thread that
// empties the socket into the connections' queues while the frame loop sends and fetches.
// Connection events (1 connected, 10 time-out, 13 disconnected, or the client's own
// reason) come out of receive() like data.
//
//   RefPtr<INetServer> server(new NetServer);
//   server->setPassword("secret");
//   if (server->start("0.0.0.0", 14567, true) != NetDone) return;
//   i32 id; u32 size;
//   while (server->receive(id, buffer, sizeof buffer, size) != NetNothingToReceive) ...
//   server->stop();
#pragma once

#include "foundation/IBase.h"
#include "net/NetChannel.h"
#include "net/UnconfirmedHistory.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk::tyr3::net
{
class BitStream;
class SecureSocket;
class UdpSocket;
struct RsaPrivateKey;

class INetServer : public IBase
{
public:
    static constexpr u32 IID = 731005951;

    // ---- life
    virtual u32 start(const std::string& bindAddress, i32 port, bool threaded) = 0;
    virtual void stop() = 0;
    // ---- traffic
    virtual u32 sendBitStream(i32 connectionId, BitStream* stream, u32 unused) = 0;
    virtual u32 send(i32 connectionId, const u8* data, u32 size, u32 unused) = 0;
    virtual u32 flush(i32 connectionId) = 0;
    virtual u32 flushAll() = 0;
    // The next payload or event of any connection; buffer holds capacity bytes.
    virtual u32 receive(i32& connectionId, u8* buffer, u32 capacity, u32& size) = 0;
    // Time-outs and the socket, for a server without a receive thread.
    virtual u32 update(i32& connectionId) = 0;
    // ---- settings
    virtual void setTimeout(u32 ms) = 0;
    virtual u32 getTimeout() const = 0;
    virtual void setTitleVersion(u32 version) = 0;
    virtual u32 getTitleVersion() const = 0;
    virtual bool setPassword(const std::string& password) = 0;
    virtual const std::string& getPassword() const = 0;
    virtual void setMaxConnections(u32 count) = 0;
    virtual u32 getMaxConnections() const = 0;
    // ---- bans
    virtual bool ban(const std::string& addressText) = 0;
    virtual bool unban(const std::string& addressText) = 0;
    virtual void clearBans() = 0;
    virtual bool getBans(std::vector<std::string>& out) = 0;
    virtual void setBanValue(float value) = 0;
    virtual float getBanValue() const = 0;
    // ---- connections
    virtual bool popDelivery(i32 connectionId, bool& delivered) = 0;
    virtual u32 disconnect(i32 connectionId, u32 reason) = 0;
    virtual u32 getConnectionCount() = 0;
    virtual u32 getTime() const = 0;
    virtual u32 getMaxPacketSize() const = 0;
    virtual float getLossFraction() = 0;
    virtual void setLossFraction(float fraction) = 0;
    virtual void setStatisticsEnabled(i32 connectionId, bool on) = 0;
    virtual bool isStatisticsEnabled(i32 connectionId) = 0;
    virtual bool getStatistics(i32 connectionId, ConnectionStatistics& out) = 0;
    virtual bool getLastRtt(i32 connectionId, u32& ms) = 0;
    virtual bool getAddressText(i32 connectionId, std::string& out) = 0;
    virtual u32 getIp(i32 connectionId) = 0;
    virtual std::string getLocalHost() = 0;
};

class NetServer final : public RefCounted<INetServer>
{
public:
    static constexpr u32 ClassId = 1760332030;
    static constexpr u32 DefaultPort = 14567;
    static constexpr u32 MaxConnectionLimit = 256;
    static constexpr u32 KeepAliveIntervalMs = 3000;
    // Unconfirmed connections last a short while from their accept, whatever they send, one
    // host holds only a few of them, and they are bounded on their own: they never hold the
    // places of connected clients.
    static constexpr u32 PendingTimeoutMs = 5000;
    static constexpr u32 MaxPendingPerHost = 4;
    static constexpr u32 MaxPendingConnections = 32;
    // When every unconfirmed place is taken, a newcomer still gets one: the place of the host
    // whose places have gone on ending unconfirmed the longest without a break gives way,
    // else that of the host holding the most, else the oldest. A place that gives way bars
    // nobody; a host whose places lapse again (time out) gets none for a while that doubles
    // with each lapse. What a host did is forgotten a while after the last.
    static constexpr u32 FirstLapseBarMs = UnconfirmedHistory::FirstBarMs;
    static constexpr u32 LongestLapseBarMs = UnconfirmedHistory::LongestBarMs;
    static constexpr u32 LapseMemoryMs = UnconfirmedHistory::MemoryMs;
    // Hosts remembered: a crowd of many thousand addresses that keep coming back is told from
    // a newcomer by its history (about 48 bytes a host, 0.8 MB in all).
    static constexpr std::size_t MaxHostRecords = 16384;
    // A connect request takes a place only with the cookie of a challenge sent to its
    // address within the last one or two of these periods.
    static constexpr u32 CookiePeriodMs = 10000;
    // Probe replies per source host and second.
    static constexpr u32 ProbeRepliesPerSecond = 4;

    NetServer();
    ~NetServer() override;

    IBase* queryInterface(u32 interfaceId) override;

    u32 start(const std::string& bindAddress, i32 port, bool threaded) override;
    void stop() override;
    u32 sendBitStream(i32 connectionId, BitStream* stream, u32 unused) override;
    u32 send(i32 connectionId, const u8* data, u32 size, u32 unused) override;
    u32 flush(i32 connectionId) override;
    u32 flushAll() override;
    u32 receive(i32& connectionId, u8* buffer, u32 capacity, u32& size) override;
    u32 update(i32& connectionId) override;
    void setTimeout(u32 ms) override { timeoutMs = ms; }
    u32 getTimeout() const override { return timeoutMs; }
    void setTitleVersion(u32 version) override { titleVersion = version; }
    u32 getTitleVersion() const override { return titleVersion; }
    bool setPassword(const std::string& text) override;
    const std::string& getPassword() const override { return password; }
    void setMaxConnections(u32 count) override;
    u32 getMaxConnections() const override { return maxConnections; }
    bool ban(const std::string& addressText) override;
    bool unban(const std::string& addressText) override;
    void clearBans() override;
    bool getBans(std::vector<std::string>& out) override;
    void setBanValue(float value) override { banValue = value; }
    float getBanValue() const override { return banValue; }
    bool popDelivery(i32 connectionId, bool& delivered) override;
    u32 disconnect(i32 connectionId, u32 reason) override;
    u32 getConnectionCount() override;
    // Connections given a place and not yet confirmed (those leaving not counted).
    u32 getUnconfirmedCount();
    // Channels kept from closed connections for the next ones.
    size_t getSpareChannelCount() const { return spareChannels.size(); }
    u32 getTime() const override { return clock.now(); }
    u32 getMaxPacketSize() const override { return MaxDatagramSize; }
    // The last start failed because another program holds the address and port.
    bool wasPortInUse() const { return portInUse; }
    float getLossFraction() override;
    void setLossFraction(float fraction) override;
    void setStatisticsEnabled(i32 connectionId, bool on) override;
    bool isStatisticsEnabled(i32 connectionId) override;
    bool getStatistics(i32 connectionId, ConnectionStatistics& out) override;
    bool getLastRtt(i32 connectionId, u32& ms) override;
    bool getAddressText(i32 connectionId, std::string& out) override;
    u32 getIp(i32 connectionId) override;
    std::string getLocalHost() override;

    // ---- not in the interface
    // Text of the probe reply (at most 127 characters go out).
    void setInfoText(const std::string& text) { infoText = text; }
    // Secure mode (set before start): clients connect only after the handshake of the
    // SecureSocket, and every datagram to and from them is enciphered; probes stay plain.
    void setSecureMode(bool on) { secure = on; }
    bool isSecureMode() const { return secure; }
    // The key of the secure links; without one the setting's (or the built-in) key serves.
    void setSecureKey(const RsaPrivateKey& key);
    // The port the socket is bound to (the one the system chose for port 0).
    u16 getBoundPort();
    // Connections one host may hold (0: no bound); loopback and LAN hosts are bounded too
    // unless exemptLocal is set.
    void setMaxConnectionsPerHost(u32 count, bool exemptLocal);
    // The cookie a connect request from the address must carry now.
    u32 cookieFor(const NetAddress& address) const
    {
        return makeCookie(address, clock.now() / CookiePeriodMs);
    }
    bool isStarted() const { return started; }

private:
    struct Ban
    {
        NetAddress address;
        float value = 0;
    };
    struct ProbeWindow
    {
        u32 start = 0;
        u32 replies = 0;
    };
    NetChannel* find(i32 connectionId);
    void threadMain();
    void timeoutPass(i32& connectionId);
    void receivePass();
    void handleDatagram(u32 length);
    void handleConnect(const NetAddress& from, u32 length);
    void answerProbe(u32 length);
    void confirm(i32 id, NetChannel& channel);
    u32 makeCookie(const NetAddress& address, u32 period) const;
    bool cookieMatches(const NetAddress& address, u32 cookie) const;
    // A place for a new connection from the host; a reject reason (0: none).
    u32 admissionReason(const NetAddress& from);
    // Makes an unconfirmed place give way to a newcomer from the address; false when none can.
    bool makeRoomFor(const NetAddress& from);
    bool isLeaving(i32 connectionId) const;
    void handleConnected(NetChannel& channel, const PacketHeader& header, u32 length);
    bool probeAllowed(const NetAddress& from);
    u32 disconnectLocked(i32 connectionId, u32 reason);
    // Destroys the channel (kept as a spare) and frees its id.
    void removeChannel(i32 connectionId);
    void sendControl(u32 type, u8* packet, u32 length);
    void sendReject(u32 reason);
    void sendAccept(const NetChannel& channel);
    void raise(NetChannel& channel, u32 event);
    void closeSocket();
    bool prepareSecureSocket();
    // The handshake's timers and the connection requests it brought.
    void securePass();

    std::map<i32, std::unique_ptr<NetChannel>> connections;
    // Channels of closed connections, kept for the next ones: their rings are large, and made
    // and freed by the receive thread connection after connection they scattered its heap.
    // At most as many as were open at once.
    std::vector<std::unique_ptr<NetChannel>> spareChannels;
    i32 scanId = 0;
    std::vector<i32> pendingRemoval;
    std::deque<i32> freeIds;
    u32 maxConnections = 64;
    u8 receiveBuffer[MaxDatagramSize + 1] = {};
    u32 port = DefaultPort;
    NetSocket* endpoint = nullptr;
    UdpSocket* socket = nullptr;
    SecureSocket* secureSocket = nullptr;
    bool secure = false;
    u32 lastSecureUpdate = 0;
    std::unique_ptr<RsaPrivateKey> secureKey;
    u8 controlByte = 0;
    bool started = false;
    bool portInUse = false;
    std::atomic<bool> stopRequested{false};
    std::string infoText;
    u32 titleVersion = 0;
    u32 timeoutMs = 30000;
    std::string password;
    MillisecondClock clock;
    bool threaded = false;
    std::vector<Ban> bans;
    float banValue = 0;
    std::map<u32, ProbeWindow> probeWindows;
    // When each unconfirmed connection got its place.
    std::map<i32, u32> pendingSince;
    UnconfirmedHistory unconfirmedHistory{MaxHostRecords};
    u8 cookieSecret[16] = {};
    u32 maxConnectionsPerHost = 0;
    bool exemptLocalHosts = false;
    std::mutex dataLock;
    std::mutex runLock;
    std::thread thread;
    std::string bindAddress;
    bool layerStarted = false;
};
} // namespace vesk::tyr3::net
