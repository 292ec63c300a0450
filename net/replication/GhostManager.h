// The ghost manager: the stream manager (stream id 2) that mirrors the server's world onto
// one client. On the server it keeps a ghost per replicated unit in the client's scope,
// with dirty state bits and a priority that grows while the ghost waits; every packet it
// writes the most urgent ghosts' changed state, sends removals, re-marks the state of lost
// packets dirty and sends the client's control object as deltas against baselines the
// client acknowledged. On the client it applies the updates and removals through the
// descriptor registry.
//
//   // server, per client and packet
//   ghosts->beginScopingPass();
//   for (NetworkableDescriptor* d : inRange) ghosts->addGhost(d, priorityOf(d), false);
//   ghosts->setControlObject(player);
//   ghosts->prepareCandidates(serverTimeMs);
//   link.transmit();                         // calls write
#pragma once

#include "net/StateMask.h"
#include "net/replication/Networkable.h"
#include "net/replication/StreamManager.h"

#include <array>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <vector>

namespace vesk::tyr3
{
class IPlayer;
class MemoryPool;
} // namespace vesk::tyr3

namespace vesk::tyr3::net
{
class BitStream;
struct NetworkableDescriptor;

struct GhostRecord
{
    u16 ghostId = 0;
    u32 state = 0;
    u16 networkId = 0;
    StateMask dirty;
    NetworkableDescriptor* descriptor = nullptr;
    bool persistent = false;
    f32 basePriority = 0.0f;
    f32 priority = 0.0f;
    bool inScope = false;
    // A changed live ghost waits this many packets between updates (1: every packet).
    u8 packetsPerUpdate = 1;
    // The manager's packet count at its last update; a new ghost goes out at once.
    u32 updatedAtPacket = 0;
};

struct GhostPacketEntry
{
    u32 kind = 0;
    u16 ghostId = 0;
    u16 networkId = 0;
    StateMask sent;
    GhostPacketEntry* next = nullptr;
};

struct GhostPacketRecord
{
    GhostPacketEntry* first = nullptr;
    GhostPacketEntry* last = nullptr;
    u16 controlObjectId = 0;
    i32 actionSequence = -1;
    i32 baselineSlot = -1;
};

// What the ghost manager asks of the game about a client's control object.
class IGhostControlHooks
{
public:
    virtual ~IGhostControlHooks() = default;
    // Server: the sequence of the last player action applied for the player; -1 none.
    virtual i32 lastAppliedActionSequence(IPlayer* player) = 0;
    // Client: corrects the local control object after its state arrived (the game then
    // replays the actions the server has not applied yet); false fails the block.
    virtual bool correctControlObject(BitStream* stream, u16 networkId, i32 actionSequence) = 0;
};
// The installed hooks; a stand-in (no actions, nothing to correct) until the game installs
// its own. Null puts the stand-in back.
IGhostControlHooks& ghostControlHooks();
void setGhostControlHooks(IGhostControlHooks* hooks);

// The console variable numDeltasPerBaseLine (5 at start).
u32 getNumDeltasPerBaseLine();
void setNumDeltasPerBaseLine(u32 count);

class GhostManager final : public StreamManager
{
public:
    static constexpr u32 GhostIdCount = 1023;
    static constexpr u32 MaxCandidatesPerPacket = 40;
    static constexpr u32 MinBytesToGoOn = 3;
    static constexpr f32 NewGhostPriority = 10000.0f;
    static constexpr f32 RemovalPriority = 10000.0f;
    static constexpr f32 PersistentPriority = 255.0f;
    static constexpr u32 DefaultDeltasPerBaseline = 5;
    // Bits 17-24 of a sent packet's section bits hold the entries written.
    static constexpr u32 EntryCountShift = 17;
    static constexpr u32 UpdateEntryKind = 2;

    struct DirtyChange
    {
        NetworkableDescriptor* descriptor = nullptr;
        StateMask mask;
    };
    struct PendingRemoval
    {
        u32 kind = 3;
        u16 networkId = 0;
    };

    GhostManager();
    ~GhostManager() override;

    // ---- stream manager
    bool read(BitStream* stream) override;
    void packetDelivered(const SentPacketRecord* record, const bool* delivered) override;
    i32 write(BitStream* stream, SentPacketRecord* record, u32 budgetBytes) override;
    void setPlayer(IPlayer* newPlayer) override { player = newPlayer; }

    // ---- server side
    // A ghost of the descriptor; a ghost of another descriptor under its id is taken over
    // as a new one. Its changes go out at most every packetsPerUpdate packets (kept with
    // keepPriority, as the priority is).
    void addGhost(NetworkableDescriptor* descriptor, f32 priority, bool keepPriority,
                  u32 packetsPerUpdate = 1);
    // Marks the descriptor's ghost for removal and forgets the descriptor, which its owner
    // is about to delete.
    void removeGhost(NetworkableDescriptor* descriptor);
    void beginScopingPass();
    // Drops every non-persistent ghost at once, without removal entries.
    void resetGhosts();
    void markDirty(const std::vector<DirtyChange>& changes);
    void addOwnedId(u16 networkId);
    void removeOwnedId(u16 networkId);
    void setControlObject(IPlayer* controllingPlayer);
    void prepareCandidates(u32 stamp);
    void purgeRemovedGhosts(bool force);

    // ---- views
    const GhostRecord* findGhost(u16 networkId) const;
    size_t getGhostCount() const { return ghostCount; }
    size_t getPendingRemovalCount() const { return pendingRemovals.size(); }
    size_t getSentPacketCount() const { return sentPackets.size(); }
    size_t getCandidateCount() const { return candidates.size(); }
    u32 getTimeStamp() const { return timeStamp; }
    u16 getControlObjectId() const { return controlObjectId; }
    i32 getAcknowledgedBaseline() const { return acknowledgedBaseline; }
    const GhostBaseline& getBaseline(u32 slot) const { return baselines[slot % 8]; }
    bool isOwned(u16 networkId) const { return ownedIds.count(networkId) != 0; }

private:
    class Reader;

    u16 takeGhostId();
    // Makes the ghost a new one of the descriptor: live, all dirty, urgent.
    void startGhost(GhostRecord* ghost, NetworkableDescriptor* descriptor, f32 priority, u8 interval);
    GhostRecord* ghostOfNetworkId(u16 networkId) const
    {
        const u16 slot = networkId < ghostSlotOfNetworkId.size() ? ghostSlotOfNetworkId[networkId] : 0;
        return slot ? ghostsById[slot - 1u] : nullptr;
    }
    void markRemoval(GhostRecord* ghost)
    {
        ghost->state = 3;
        removalsMayWait = true;
        noteCandidate(ghost);
    }
    // Every change that can make a ghost a candidate (dirty bits, a removal, coming into
    // scope) marks its id; prepareCandidates visits only marked ids, in id order, and unmarks
    // the ghosts that are no candidates.
    void noteCandidate(const GhostRecord* ghost)
    {
        maybeCandidates[ghost->ghostId >> 6] |= u64(1) << (ghost->ghostId & 63);
    }
    // Writes one entry inside its own marked write; false (rolled back) when it did not fit.
    bool writeGhostEntry(BitStream* stream, u32 kind, u16 networkId, GhostRecord* ghost);
    bool writeControlObject(BitStream* stream);
    void recordEntry(u32 kind, u16 ghostId, u16 networkId, const StateMask* sent);
    void freePacket(GhostPacketRecord* packet);
    bool cancelControlBlock(BitStream* stream);

    // Ghosts by ghost id (a slot per id, walked in id order) and the ghost id + 1 of each
    // network id (0: none), grown to the largest network id seen.
    std::vector<GhostRecord*> ghostsById;
    std::vector<u16> ghostSlotOfNetworkId;
    u32 ghostCount = 0;
    // Packets prepared so far (the clock of the ghosts' update rates).
    u32 packetCount = 0;
    // Set when a ghost may be waiting for its removal; cleared by a purge that finds none.
    bool removalsMayWait = false;
    u32 entriesWritten = 0;
    // The heap's entries carry their priority: sifting compares without visiting the records.
    struct Candidate
    {
        f32 priority;
        GhostRecord* ghost;
    };
    std::vector<Candidate> candidates;
    std::array<u64, (GhostIdCount + 63) / 64> maybeCandidates{};
    GhostPacketRecord* currentPacket = nullptr;
    std::deque<u16> freeIds;
    bool idsInitialized = false;
    u32 timeStamp = 0;
    bool controlObjectEnabled = false;
    std::list<GhostPacketRecord*> sentPackets;
    std::deque<PendingRemoval> pendingRemovals;
    std::map<u16, StateMask> lostMasks;
    u16 controlObjectId = 0;
    i32 pendingActionSequence = -1;
    i32 lastSentActionSequence = -1;
    i32 baselineSentThisPacket = -1;
    i32 acknowledgedBaseline = -1;
    GhostBaseline* baselines = nullptr;
    i32 lastBaselineSlot = 0;
    i32 deltasLeft = 0;
    IPlayer* player = nullptr;
    std::set<u16> ownedIds;
    std::vector<u16> purgeList;
};

// Ghost records, packet records and packet entries: the pools every ghost manager shares.
MemoryPool* ghostRecordPool();
MemoryPool* ghostPacketRecordPool();
MemoryPool* ghostPacketEntryPool();
} // namespace vesk::tyr3::net
