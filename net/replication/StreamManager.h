// Stream managers: the five producers and consumers of a replication packet's sections
// (player actions, net messages, ghosts, chat lines, events). Each writes its section into
// the packet being built, reads its section of a received packet and learns, per packet
// it wrote into, whether that packet arrived. The per-connection stream set
// (NetStreamConnection) owns them and calls them in their fixed order.
//
//   i32 MyManager::write(BitStream* s, SentPacketRecord* r, u32 budget)
//   {
//       StreamBudget limit(*s, budget);      // lowered for this write, restored after
//       const u32 before = s->getByteSize();
//       ... s->writeUInt(...) ...
//       return StreamManager::grownBytes(*s, before);
//   }
#pragma once

#include "foundation/IBase.h"
#include "net/replication/LinkSide.h"

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::net
{
class BitStream;

// What the stream set keeps of every packet sent until the transport reports its fate.
struct SentPacketRecord
{
    static constexpr u32 StreamMaskShift = 25;
    static constexpr u32 StreamMaskBits = 6;
    static constexpr u32 ManagerDataBytes = 33;

    u32 packetNumber = 0;
    f64 sendTime = 0.0;
    // Bits 25-30 the stream mask; bits 4-16 the net messages', 17-24 the ghosts'.
    u32 sectionBits = 0;
    // Room for the managers' notes; the first word is the event manager's.
    u8 managerData[ManagerDataBytes] = {};

    u32 streamMask() const { return (sectionBits >> StreamMaskShift) & ((1u << StreamMaskBits) - 1); }
    bool hasStream(u32 streamId) const
    {
        return streamId < StreamMaskBits && (streamMask() >> streamId & 1u);
    }
    void markStream(u32 streamId)
    {
        if (streamId < StreamMaskBits) sectionBits |= 1u << (StreamMaskShift + streamId);
    }
};

// The stream ids of the five managers, in the order they write and read.
enum class StreamKind : u32
{
    PlayerActions = 0,
    NetMessages = 1,
    Ghosts = 2,
    Chat = 3,
    Events = 4,
};
constexpr u32 StreamKindCount = 5;

// Whether a section of the kind may arrive at that end: player actions come only from a
// client, ghosts and events only from the server, net messages and chat lines both ways.
constexpr bool sectionMayArriveAt(StreamKind kind, LinkSide side)
{
    switch (kind)
    {
    case StreamKind::PlayerActions:
        return side == LinkSide::Server;
    case StreamKind::Ghosts:
    case StreamKind::Events:
        return side == LinkSide::Client;
    case StreamKind::NetMessages:
    case StreamKind::Chat:
        return true;
    }
    return false;
}

class StreamManager : public IBase
{
public:
    static constexpr u32 IID = 120004;
    static constexpr u32 UnassignedStreamId = 0xFFFFFFFFu;

    StreamManager() = default;
    ~StreamManager() override = default;
    StreamManager(const StreamManager&) = delete;
    StreamManager& operator=(const StreamManager&) = delete;

    u32 addRef() override { return ++refCount; }
    // At 0 the manager destroys itself.
    u32 release() override;
    // Itself for IBase and the stream manager interface.
    IBase* queryInterface(u32 iid) override;
    virtual u32 getStreamId() { return streamId; }
    // Takes the id only while none is assigned.
    virtual void setStreamId(u32 id)
    {
        if (streamId == UnassignedStreamId) streamId = id;
    }
    // Reads this manager's section of a received packet; false on a malformed section.
    virtual bool read(BitStream* stream) = 0;
    // Oldest packet first: whether a packet this manager wrote into arrived.
    virtual void packetDelivered(const SentPacketRecord* record, const bool* delivered) = 0;
    // Appends the section; answers the bytes the stream grew by, 0 (stream unchanged) when
    // it wrote nothing. budgetBytes (0: none) caps the section on top of the packet limit.
    virtual i32 write(BitStream* stream, SentPacketRecord* record, u32 budgetBytes) = 0;
    virtual void setConnection(u32 id) { connection = id; }
    // Non-zero after a failure that must end the connection.
    virtual u32 getErrorState() { return errorState; }
    // The player of the connection, for the managers that act for it.
    virtual void setPlayer(IPlayer* player) { (void)player; }
    // The end of the link the manager reads for: it refuses what only this end sends.
    void setLinkSide(LinkSide side) { linkSide = side; }
    LinkSide getLinkSide() const { return linkSide; }

    // The bytes the stream grew by since it held `before` bytes.
    static i32 grownBytes(const BitStream& stream, u32 before);

protected:
    u32 connection = 0;
    u32 errorState = 0;
    LinkSide linkSide = LinkSide::Server;

private:
    u32 refCount = 1;
    u32 streamId = UnassignedStreamId;
};

// Lowers a stream's packet limit to what it holds plus a budget for one write and puts the
// previous limit back when it goes. A budget of 0 leaves the limit alone.
class StreamBudget
{
public:
    StreamBudget(BitStream& stream, u32 budgetBytes);
    ~StreamBudget();
    StreamBudget(const StreamBudget&) = delete;
    StreamBudget& operator=(const StreamBudget&) = delete;

private:
    BitStream& stream;
    u32 previousLimit = 0;
    bool lowered = false;
};

// The stand-in for a manager that is not there: it writes nothing and refuses any section a
// peer claims to have written for it.
class NullStreamManager final : public StreamManager
{
public:
    bool read(BitStream* stream) override;
    void packetDelivered(const SentPacketRecord*, const bool*) override {}
    i32 write(BitStream*, SentPacketRecord*, u32) override { return 0; }
};

// Makes the managers of a new stream set.
class IStreamManagerFactory
{
public:
    virtual ~IStreamManagerFactory() = default;
    // A new manager (count 1) for the kind; null when it cannot be made.
    virtual StreamManager* createStreamManager(StreamKind kind) = 0;
};
// The installed factory; until one is installed, each kind gets a NullStreamManager.
IStreamManagerFactory& streamManagerFactory();
// Installs a factory (null: the stand-ins again).
void setStreamManagerFactory(IStreamManagerFactory* factory);
// The installed factory, or null while the stand-ins answer.
IStreamManagerFactory* installedStreamManagerFactory();
} // namespace vesk::tyr3::net
