/*
 * Builds and reads the packets of one connection and measures its round-trip time. transmit lets
 * the stream managers write their sections behind a mask that says which are present, and queues a
 * record of the packet. For a received packet, readPacketHeader must run before readSections,
 * which hands the stream to the managers the mask names. notifyPacketDelivery settles the oldest
 * record, so it must be called once per sent packet and in sending order. Its delivered reports
 * supply the samples for meanRtt, from which the interpolation time is tuned or a remote player's
 * ping is reported.
 */
#include "net/replication/NetStreamConnection.h"

#include "foundation/Log.h"
#include "foundation/Random.h"
#include "foundation/RateLimiter.h"
#include "foundation/Timer.h"
#include "net/BitStream.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "world/IPlayer.h"

#include <cmath>
#include <new>

namespace vesk::tyr3::net
{
namespace
{
constexpr u32 HeaderBits = 6;
// Budgets of the managers in their writing order (0: only the packet limit).
constexpr u32 SectionBudgets[StreamKindCount] = {0, NetStreamConnection::NetMessageBudgetBytes, 0, 0, 0};
constexpr u32 InterpolationTimes[] = {20, 30, 40, 50, 60, 80, 100, 120, 150, 180, 200, 250, 300};

ConnectionTypeRow (&connectionTypeTable())[CTNumTypes]
{
    static ConnectionTypeRow table[CTNumTypes] = {
        {10, 4, 160, 260, 200, 200},  {10, 4, 160, 260, 200, 200},  {30, 10, 160, 350, 200, 200},
        {30, 20, 320, 400, 200, 200}, {30, 20, 320, 512, 200, 200}, {30, 20, 320, 640, 200, 200},
    };
    return table;
}

class DroppedPing final : public IPlayerPingSink
{
public:
    void setPlayerPing(IPlayer*, i32) override {}
};

IPlayerPingSink*& installedPingSink()
{
    static IPlayerPingSink* sink = nullptr;
    return sink;
}

bool& useAutoPingAdjust()
{
    static bool on = true;
    return on;
}
} // namespace

// The reference is to the live row, so a later setConnectionTypeRow shows through it.
const ConnectionTypeRow& connectionTypeRow(i32 type)
{
    return connectionTypeTable()[type >= 0 && type < CTNumTypes ? type : 0];
}

bool setConnectionTypeRow(i32 type, const ConnectionTypeRow& row)
{
    if (type < 0 || type >= CTNumTypes) return false;
    connectionTypeTable()[type] = row;
    return true;
}

IPlayerPingSink& playerPingSink()
{
    static DroppedPing standIn;
    IPlayerPingSink* sink = installedPingSink();
    return sink ? *sink : standIn;
}

void setPlayerPingSink(IPlayerPingSink* sink)
{
    installedPingSink() = sink;
}

bool getUseAutoPingAdjust()
{
    return useAutoPingAdjust();
}

void setUseAutoPingAdjust(bool on)
{
    useAutoPingAdjust() = on;
}

u32 interpolationTimeFor(i32 targetMs)
{
    // The compare is strict: a target of 100 gives 120, and one of 300 or more gives the fallback,
    // 500. Done in signed 64 bits, it keeps a negative target below the whole table, which gives
    // 20.
    for (u32 ms : InterpolationTimes)
        if (i64(ms) > targetMs) return ms;
    return NetStreamConnection::FallbackInterpolationMs;
}

NetStreamConnection::NetStreamConnection(LinkSide side) : linkSide(side)
{
    writeStream = new (std::nothrow) BitStream(StreamCapacityBytes);
    readStream = new (std::nothrow) BitStream(StreamCapacityBytes);
    if (!writeStream || !readStream) KV_LOG_ERROR << "failed to create bitstream";

    // The slots stand in the order of StreamKind, as the loop below fills them by kind. Ids are
    // handed out in the same order, and transmit writes in it, so readSections meets the sections
    // in id order.
    StreamManager** slots[StreamKindCount] = {&playerActionManager, &netMessageManager, &ghostManager,
                                              &chatManager, &eventManager};
    for (u32 kind = 0; kind < StreamKindCount; ++kind)
    {
        *slots[kind] = streamManagerFactory().createStreamManager(StreamKind(kind));
        if (!*slots[kind]) KV_LOG_ERROR << "Failed to create netmessagehandler";
    }
    for (u32 kind = 0; kind < StreamKindCount; ++kind)
    {
        StreamManager* m = *slots[kind];
        addStreamManager(m);
        if (!m) continue;
        m->setLinkSide(side);
        // Needs the id that addStreamManager has just given, since the id is the manager's bit in
        // the mask.
        if (sectionMayArriveAt(StreamKind(kind), side) && m->getStreamId() < SentPacketRecord::StreamMaskBits)
            acceptedMask |= 1u << m->getStreamId();
    }
    creationTime = f32(getTime());
    connectionType = CTConnecting;
}

NetStreamConnection::~NetStreamConnection()
{
    delete readStream;
    readStream = nullptr;
    delete writeStream;
    writeStream = nullptr;
    // The managers are deleted through their slots; the vector lists the same pointers and is only
    // cleared, so none is deleted twice.
    for (StreamManager** slot :
         {&playerActionManager, &netMessageManager, &ghostManager, &chatManager, &eventManager})
    {
        delete *slot;
        *slot = nullptr;
    }
    managers.clear();
    sentPackets.clear();
}

void NetStreamConnection::addStreamManager(StreamManager* manager)
{
    if (managers.size() >= MaxManagers)
    {
        KV_LOG_ERROR << "Too many streamManagers";
        return;
    }
    if (!manager) return;
    // The id is the manager's place in the vector and its bit in the packet mask, whose 6 bits
    // match MaxManagers.
    manager->setStreamId(u32(managers.size()));
    managers.push_back(manager);
}

void NetStreamConnection::setConnection(u32 id)
{
    connection = id;
    for (StreamManager* m : managers)
        m->setConnection(id);
}

void NetStreamConnection::setPlayer(IPlayer* newPlayer)
{
    player = newPlayer;
    if (playerActionManager) playerActionManager->setPlayer(newPlayer);
    if (ghostManager) ghostManager->setPlayer(newPlayer);
}

bool NetStreamConnection::setConnectionType(i32 type)
{
    if (type < 0 || type >= CTNumTypes)
    {
        KV_LOG_ERROR << "Unknown connection type " << type;
        return false;
    }
    connectionType = type;
    return true;
}

const char* NetStreamConnection::createConnectionName()
{
    for (char& c : connectionName)
        c = char('a' + crtRand() % 26);
    connectionName[sizeof connectionName - 1] = 0;
    return connectionName;
}

void NetStreamConnection::resetWriteStream()
{
    writeStream->clear();
    writeStream->setMode(BitStream::WriteMode);
    // The owner may change packetSizeBytes between packets; the new limit takes hold here.
    if (u32(packetSizeBytes) != writeStream->getWriteLimitBytes())
        writeStream->setWriteLimit(u32(packetSizeBytes));
}

bool NetStreamConnection::transmit()
{
    if (sendBlocked) return true;
    // Every manager expects both streams.
    if (!writeStream || !readStream) return false;

    SentPacketRecord record;
    record.packetNumber = packetCounter;
    resetWriteStream();

    writeStream->beginMarkedWrite();
    BitStreamPosition header;
    writeStream->getPosition(header);
    // The mask is known only after the managers have written, so its 6 bits are skipped now and
    // filled in below.
    writeStream->skipBits(HeaderBits);
    writeStream->endMarkedWrite();

    StreamManager* const ordered[StreamKindCount] = {playerActionManager, netMessageManager, ghostManager,
                                                     chatManager, eventManager};
    for (u32 i = 0; i < StreamKindCount; ++i)
    {
        StreamManager* m = ordered[i];
        if (!m) continue;
        if (m->write(writeStream, &record, SectionBudgets[i]) > 0) record.markStream(m->getStreamId());
        if (m->getErrorState() != 0) return false;
    }

    writeStream->setWritePosition(header);
    writeStream->writeUInt(record.streamMask(), HeaderBits);
    writeStream->resetWritePosition();

    if (writeStream->hasFailed())
    {
        writeStream->getAndClearError();
        return false;
    }
    if (record.streamMask() == 0)
    {
        // The cleared stream tells the owner that there is nothing to send. No record is queued,
        // because no report would come for it and later reports would settle the wrong packet.
        resetWriteStream();
        return true;
    }
    record.sendTime = getTime();
    sentPackets.push_back(record);
    ++packetCounter;
    return true;
}

bool NetStreamConnection::readPacketHeader()
{
    receivedMask = 0;
    if (!readStream) return false;
    const u32 mask = readStream->readUInt(HeaderBits);
    if (readStream->hasFailed())
    {
        readStream->getAndClearError();
        return false;
    }
    receivedMask = mask << SentPacketRecord::StreamMaskShift;
    ++packetsReceived;
    return true;
}

bool NetStreamConnection::readSections(ISectionListener* listener)
{
    if (!readStream) return false;
    const u32 mask = getReceivedMask();
    // Checked before any section is read. If ids 1 and 2 are accepted (mask 6), a packet with mask
    // 5 leaves 5 & ~6 = 1, so its section 2 is not read either.
    lastPacketRefused = (mask & ~acceptedMask) != 0;
    if (const u32 refused = mask & ~acceptedMask)
    {
        static LogRateLimit refusedSections("refused stream sections");
        if (refusedSections.allow())
            KV_LOG_AT(LogLog) << "Packet of connection " << connection
                              << " refused: it carries sections (mask " << refused << ") that only "
                              << (linkSide == LinkSide::Server ? "a server" : "a client") << " sends";
        return false;
    }
    for (StreamManager* m : managers)
    {
        const u32 id = m->getStreamId();
        if (id >= SentPacketRecord::StreamMaskBits || !(mask >> id & 1u)) continue;
        const bool ok = m->read(readStream);
        if (listener) listener->sectionRead(*m, ok);
        if (!ok)
        {
            static LogRateLimit brokenSections("broken stream sections");
            if (brokenSections.allow())
                KV_LOG_ERROR << "Broken section of stream " << id << " on connection " << connection;
            // The mask gives no section lengths, so after a broken section the start of the next
            // one is unknown.
            return false;
        }
    }
    return true;
}

bool NetStreamConnection::closeRttWindow()
{
    f64 sum = 0.0;
    i32 counted = 0;
    for (f32 sample : rttSamples)
        if (sample < RttSampleCeiling)
        {
            sum += sample;
            ++counted;
        }
    // The window's mean and the old value weigh the same: samples averaging 0.1 s turn a meanRtt
    // of 0.2 into 0.15. When all samples are at or above the ceiling, meanRtt stays as it was, but
    // the window still counts.
    if (counted > 0) meanRtt = (sum / counted + meanRtt) * 0.5;
    rttSampleCount = 0;
    if (!std::isfinite(meanRtt)) return false;
    ++rttWindowCount;
    return true;
}

bool NetStreamConnection::adjustTimes()
{
    if (!player->testFlags(PlayerFlags::isNetwork))
    {
        // Switched off, the tuning leaves lastAdjustTime and packetsReceived alone, so both still
        // cover the same span when it is switched on again.
        if (!getUseAutoPingAdjust()) return true;
        const f64 now = getTime();
        const i32 received = packetsReceived;
        const f64 interval = now - lastAdjustTime;
        lastAdjustTime = now;
        packetsReceived = 0;
        if (meanRtt < 0.0) return false;
        // Nothing arrived since the last tuning: no interval to tune by.
        if (received <= 0) return true;
        const f64 perPacket = interval / received;
        // Half the round trip plus 1.75 packet intervals, in ms. With meanRtt 0.1 and 200 packets
        // in 10 s this is 50 + 87 = 137, for which the table gives 150.
        const i32 target = i32(meanRtt * 500.0 + f64(i32(perPacket * 1750.0)));
        const u32 ms = interpolationTimeFor(target);
        if (NetworkableDescriptorManager* registry = networkableDescriptorManager())
        {
            registry->interpolationTime = ms;
            registry->extrapolationTime = ms;
        }
        return true;
    }
    const f64 ms = meanRtt * 1000.0;
    // The cap is tested before the cast, so a huge value cannot overflow i32.
    playerPingSink().setPlayerPing(player, ms >= MaxPlayerPing ? MaxPlayerPing : i32(ms));
    return true;
}

bool NetStreamConnection::notifyPacketDelivery(const bool* delivered)
{
    if (sentPackets.empty() || !delivered) return false;
    const SentPacketRecord& record = sentPackets.front();
    // Only managers with a section in this packet hear of it: the net message manager matches
    // windows by order, so an extra call would settle the wrong one.
    for (StreamManager* m : managers)
        if (record.hasStream(m->getStreamId())) m->packetDelivered(&record, delivered);

    if (*delivered)
    {
        // Samples are in seconds and come from delivered packets only; the owner keeps pingMs
        // current. closeRttWindow sets the count back at 32, which keeps the index inside the
        // array.
        rttSamples[rttSampleCount++] = f32(pingMs * 0.001);
        if (rttSampleCount >= RttWindowSamples)
        {
            if (!closeRttWindow()) return false;
            // With 32 samples a window, the times are adjusted once in 256 delivered packets.
            if (rttWindowCount >= RttWindowsPerAdjustment)
            {
                if (player && !adjustTimes()) return false;
                rttWindowCount = 0;
            }
        }
    }
    sentPackets.pop_front();
    return true;
}
} // namespace vesk::tyr3::net
