// The per-connection stream set: one per client on the server, one on the client. It owns
// the link's two 1024-byte bit streams and its five stream managers, builds each outgoing
// packet (a 6-bit stream mask, then the managers' sections in their fixed order within the
// packet limit), reads the header of a received packet, keeps a record of every packet
// sent until the transport reports it delivered or lost, measures the round-trip time from
// those reports and, on a client, tunes the interpolation time to it. It does no socket
// work: its owner hands the streams to and from the transport.
//
//   NetStreamConnection link(LinkSide::Server);
//   link.setConnection(id);
//   if (!link.transmit()) disconnect(28);
//   if (link.writeStream->getByteSize()) server->sendBitStream(id, link.writeStream, 0);
//   ...
//   link.readStream->load(bytes, size);
//   link.readPacketHeader();
//   if (!link.readSections()) disconnect(29);
//   while (server->popDelivery(id, delivered)) link.notifyPacketDelivery(&delivered);
#pragma once

#include "net/replication/StreamManager.h"

#include <deque>
#include <vector>

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::net
{
class BitStream;

// One row of the connection-type table.
struct ConnectionTypeRow
{
    u32 clientValue = 0;
    u32 serverPacketsPerSecond = 0;
    u32 clientPacketBytes = 0;
    u32 serverPacketBytes = 0;
    u32 interpolationMs = 0;
    u32 extrapolationMs = 0;
};

enum ConnectionType : i32
{
    CTConnecting = 0,
    CTModem28Kbps = 1,
    CTModem56Kbps = 2,
    CTCable128Kbps = 3,
    CTCable256Kbps = 4,
    CTLanT1 = 5,
    CTNumTypes = 6,
};

// The row of a type (CTNumTypes and beyond answer row 0).
const ConnectionTypeRow& connectionTypeRow(i32 type);
// The game session fills the rows at start-up; types outside 0..5 are refused.
bool setConnectionTypeRow(i32 type, const ConnectionTypeRow& row);

// Told the ping the stream set measured for a remote player.
class IPlayerPingSink
{
public:
    virtual ~IPlayerPingSink() = default;
    virtual void setPlayerPing(IPlayer* player, i32 ms) = 0;
};
// The installed sink; a stand-in drops the value until the game installs its own.
IPlayerPingSink& playerPingSink();
void setPlayerPingSink(IPlayerPingSink* sink);

// The console switch useAutoPingAdjust (on at start).
bool getUseAutoPingAdjust();
void setUseAutoPingAdjust(bool on);

// Called after each manager's read of a received packet.
class ISectionListener
{
public:
    virtual ~ISectionListener() = default;
    virtual void sectionRead(StreamManager& manager, bool ok) = 0;
};

class NetStreamConnection
{
public:
    static constexpr u32 StreamCapacityBytes = 1024;
    static constexpr u32 MaxManagers = 6;
    static constexpr u32 NetMessageBudgetBytes = 250;
    static constexpr i32 DefaultPacketRate = 20;
    static constexpr i32 DefaultPacketSizeBytes = 1400;
    static constexpr i32 RttWindowSamples = 32;
    static constexpr i32 RttWindowsPerAdjustment = 8;
    static constexpr f64 RttSampleCeiling = 1.5;
    static constexpr i32 MaxPlayerPing = 1023;
    static constexpr u32 FallbackInterpolationMs = 500;

    // The stream set of one end: it reads only the sections and messages the other end
    // sends.
    explicit NetStreamConnection(LinkSide side);
    ~NetStreamConnection();
    NetStreamConnection(const NetStreamConnection&) = delete;
    NetStreamConnection& operator=(const NetStreamConnection&) = delete;

    // At most six; a null manager uses no id.
    void addStreamManager(StreamManager* manager);
    void setConnection(u32 id);
    void setPlayer(IPlayer* newPlayer);
    IPlayer* getPlayer() const { return player; }
    // Types 0..5; others are refused (false).
    bool setConnectionType(i32 type);
    i32 getConnectionType() const { return connectionType; }
    bool isConnectionTypeSet() const { return connectionType != CTConnecting; }
    // Nine random lowercase letters.
    const char* createConnectionName();

    // Builds the next packet into writeStream; false when a manager or the stream failed.
    bool transmit();
    // Reads the 6-bit stream mask of the packet in readStream; false (and no mask) on an
    // underrun.
    bool readPacketHeader();
    // Reads the sections the header announced, in stream-id order; false (logged) at the
    // first manager whose read fails. The listener hears of every read. A packet that
    // announces a section this end does not take (one only this end sends, or of no
    // manager) is refused whole before any section is read: false, logged.
    bool readSections(ISectionListener* listener = nullptr);
    LinkSide getLinkSide() const { return linkSide; }
    // The last packet read announced a section this end does not take.
    bool wasLastPacketRefused() const { return lastPacketRefused; }
    // The stream-id bits of the sections this end takes.
    u32 getAcceptedMask() const { return acceptedMask; }
    // The fate of the oldest packet not yet reported; false when none is outstanding or the
    // round-trip time went wrong.
    bool notifyPacketDelivery(const bool* delivered);

    u32 getReceivedMask() const { return (receivedMask >> SentPacketRecord::StreamMaskShift) & 0x3Fu; }
    u32 getPacketCounter() const { return packetCounter; }
    size_t getOutstandingPackets() const { return sentPackets.size(); }
    const std::deque<SentPacketRecord>& getSentPackets() const { return sentPackets; }
    const std::vector<StreamManager*>& getManagers() const { return managers; }
    f64 getMeanRtt() const { return meanRtt; }
    u32 getConnection() const { return connection; }
    const char* getConnectionName() const { return connectionName; }

    // ---- what the owner reads and writes directly
    f32 creationTime = 0.0f;
    u8 sessionFlags[3] = {0, 0, 1};
    i32 packetRate = DefaultPacketRate;
    i32 packetSizeBytes = DefaultPacketSizeBytes;
    f32 sendTimer = 0.0f;
    f32 scopeTimer = 0.0f;
    StreamManager* playerActionManager = nullptr;
    StreamManager* netMessageManager = nullptr;
    StreamManager* ghostManager = nullptr;
    StreamManager* chatManager = nullptr;
    StreamManager* eventManager = nullptr;
    bool sendBlocked = false;
    BitStream* writeStream = nullptr;
    BitStream* readStream = nullptr;
    i32 pingMs = 0;

private:
    // Averages a full window of samples into meanRtt; false when it is not finite.
    bool closeRttWindow();
    // False when the tuning found a negative round-trip time.
    bool adjustTimes();
    void resetWriteStream();

    IPlayer* player = nullptr;
    LinkSide linkSide;
    u32 acceptedMask = 0;
    bool lastPacketRefused = false;
    std::deque<SentPacketRecord> sentPackets;
    std::vector<StreamManager*> managers;
    u32 packetCounter = 0;
    u32 receivedMask = 0;
    u32 connection = 0;
    f32 rttSamples[RttWindowSamples] = {};
    i32 rttSampleCount = 0;
    i32 rttWindowCount = 0;
    f64 meanRtt = 0.0;
    i32 connectionType = CTConnecting;
    char connectionName[10] = {};
    f64 lastAdjustTime = 0.0;
    i32 packetsReceived = 0;
};

// The interpolation time for a target in ms: the first table value above it, else 500.
u32 interpolationTimeFor(i32 targetMs);
} // namespace vesk::tyr3::net
