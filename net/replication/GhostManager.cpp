#include "net/replication/GhostManager.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "net/BitStream.h"
#include "net/replication/GhostSection.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/ObjectTreeWalks.h"
#include "world/IObject.h"
#include "world/IPlayer.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <bit>
#include <new>

namespace vesk::tyr3::net
{
namespace
{
constexpr u32 GhostRecordsPerBlock = 65536;
constexpr u32 PacketRecordsPerBlock = 2048;
constexpr u32 PacketEntriesPerBlock = 65536;
// The networkable's mark while the client has its ghost.
constexpr u8 GhostedMark = 1;

template <class T> MemoryPool* makePool(u32 perBlock)
{
    auto* pool = new (std::nothrow) StandardMemoryPool;
    if (pool) pool->init(sizeof(T), u32(sizeof(T)) * perBlock, false);
    return pool;
}

template <class T> T* poolNew(MemoryPool* pool)
{
    if (!pool)
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    void* p = pool->allocate(sizeof(T));
    return p ? new (p) T : nullptr;
}

template <class T> void poolDelete(MemoryPool* pool, T* p)
{
    if (!p) return;
    p->~T();
    if (pool)
        pool->free(p);
    else
        KV_LOG_ERROR << "mem err";
}

class StandInControlHooks final : public IGhostControlHooks
{
public:
    i32 lastAppliedActionSequence(IPlayer*) override { return -1; }
    bool correctControlObject(BitStream*, u16, i32) override { return true; }
};

IGhostControlHooks*& installedControlHooks()
{
    static IGhostControlHooks* hooks = nullptr;
    return hooks;
}

u32& deltasPerBaseline()
{
    static u32 count = GhostManager::DefaultDeltasPerBaseline;
    return count;
}

bool anyDirty(const StateMask& mask)
{
    return std::any_of(std::begin(mask.words), std::end(mask.words), [](u32 w) { return w != 0; });
}

NetworkableDescriptorManager* registry()
{
    return networkableDescriptorManager();
}

INetworkablePrediction* bindingOf(INetworkable* networkable)
{
    return networkable ? queryInterfaceAs<INetworkablePrediction>(networkable) : nullptr;
}

// The network id of the object a player controls; 0 without one.
u16 controlledId(IPlayer* player)
{
    world::IObject* object = player ? player->getVehicle() : nullptr;
    INetworkable* n = object ? networkableOf(object) : nullptr;
    return n ? n->getNetworkId() : 0;
}
} // namespace

IGhostControlHooks& ghostControlHooks()
{
    static StandInControlHooks standIn;
    IGhostControlHooks* hooks = installedControlHooks();
    return hooks ? *hooks : standIn;
}

void setGhostControlHooks(IGhostControlHooks* hooks)
{
    installedControlHooks() = hooks;
}

u32 getNumDeltasPerBaseLine()
{
    return deltasPerBaseline();
}

void setNumDeltasPerBaseLine(u32 count)
{
    deltasPerBaseline() = count;
}

MemoryPool* ghostRecordPool()
{
    static MemoryPool* pool = makePool<GhostRecord>(GhostRecordsPerBlock);
    return pool;
}

MemoryPool* ghostPacketRecordPool()
{
    static MemoryPool* pool = makePool<GhostPacketRecord>(PacketRecordsPerBlock);
    return pool;
}

MemoryPool* ghostPacketEntryPool()
{
    static MemoryPool* pool = makePool<GhostPacketEntry>(PacketEntriesPerBlock);
    return pool;
}

// ---------------------------------------------------------------------------------------
// The client's side of a section: applies updates, removals and the control object through
// the descriptor registry.
class GhostManager::Reader final : public IGhostSectionSink
{
public:
    explicit Reader(GhostManager& owner) : owner(owner) {}

    bool knowsGhost(u16 networkId) override
    {
        NetworkableDescriptorManager* r = registry();
        return r && r->getDescriptor(networkId);
    }

    bool readUpdate(BitStream& stream, u16 networkId, bool firstUpdate, u32 stamp) override
    {
        NetworkableDescriptorManager* r = registry();
        NetworkableDescriptor* descriptor = r->getDescriptor(networkId);
        INetworkable* lead = descriptor->lead();
        if (lead && !(lead->getMark() & GhostedMark))
        {
            if (world::IObject* object = r->getObject(networkId)) showObject(object);
            firstUpdate = true;
            lead->setMark(u8(lead->getMark() | GhostedMark));
        }
        return r->readDescriptor(&stream, descriptor, stamp, firstUpdate ? 1u : 0u);
    }

    void removeGhost(u16 networkId) override
    {
        NetworkableDescriptorManager* r = registry();
        NetworkableDescriptor* descriptor = r ? r->getDescriptor(networkId) : nullptr;
        world::IObject* object = descriptor ? r->getObject(networkId) : nullptr;
        if (!object) return;
        INetworkable* lead = descriptor->lead();
        INetworkablePrediction* binding = bindingOf(lead);
        const i32 owningPlayer = binding ? binding->getOwningPlayerId() : -1;
        if (!object->getParent())
        {
            if (owningPlayer >= 0)
            {
                world::IPlayerManager* players = world::playerManager();
                IPlayer* p = players ? players->getPlayer(owningPlayer) : nullptr;
                if (p && p->testFlags(PlayerFlags::isNetwork)) hideObject(object);
            }
            else
            {
                world::IObject* current = owner.player ? owner.player->getVehicle() : nullptr;
                if (current && current->getRootParent() != object) hideObject(object);
            }
        }
        if (lead) lead->setMark(u8(lead->getMark() & ~GhostedMark));
    }

    ControlResult readControlObject(BitStream& stream, const ControlObjectHeader& header, u32 stamp) override
    {
        NetworkableDescriptorManager* r = registry();
        const u16 id = header.networkId;
        if (!r || !r->getObject(id))
        {
            KV_LOG_ERROR << "Control object not found!!! id " << id;
            return ControlResult::Unknown;
        }
        const bool isDelta = stream.readBool();
        const u32 slot = stream.readUInt(GhostWire::SlotBits);
        if (stream.hasFailed()) return ControlResult::Failed;
        GhostBaseline& baseline = owner.baselines[slot];
        // The server's state is read into the object, also into the player's own one: the
        // replay of his unacknowledged actions then starts from it, so his copy cannot drift.
        if (isDelta)
            r->readDescriptorWithBaselineById(&stream, id, &baseline, stamp, 1u);
        else
        {
            r->readDescriptorById(&stream, id, stamp, 1u);
            if (!r->fillBaselineById(&baseline, id))
            {
                KV_LOG_ERROR << "Failed to get baseLine";
                return ControlResult::Failed;
            }
        }
        if (stream.hasFailed()) return ControlResult::Failed;
        return ghostControlHooks().correctControlObject(&stream, id, header.actionSequence)
                   ? ControlResult::Read
                   : ControlResult::Failed;
    }

private:
    GhostManager& owner;
};

// ---------------------------------------------------------------------------------------

static_assert(GhostWire::KindRemoval == 3, "markRemoval writes the removal kind");

GhostManager::GhostManager() : ghostsById(GhostIdCount, nullptr)
{
    baselines = new (std::nothrow) GhostBaseline[GhostWire::BaselineSlots];
    if (!baselines) KV_LOG_ERROR << "Failed to allocate baseLine date";
}

GhostManager::~GhostManager()
{
    beginScopingPass();
    // Persistent ghosts go with the manager too.
    for (GhostRecord* ghost : ghostsById)
        if (ghost) markRemoval(ghost);
    purgeRemovedGhosts(true);
    delete[] baselines;
    for (GhostPacketRecord* packet : sentPackets)
        freePacket(packet);
    freePacket(currentPacket);
}

u16 GhostManager::takeGhostId()
{
    const u16 id = freeIds.front();
    freeIds.pop_front();
    return id;
}

void GhostManager::addGhost(NetworkableDescriptor* descriptor, f32 priority, bool keepPriority,
                            u32 packetsPerUpdate)
{
    const u8 interval = u8(std::clamp<u32>(packetsPerUpdate, 1, 0xFF));
    INetworkable* lead = descriptor ? descriptor->lead() : nullptr;
    if (!lead) return;
    const u16 networkId = lead->getNetworkId();
    const size_t entryCount = descriptor->entries.size();
    if (entryCount > StateMask::WordCount)
    {
        // The mask covers twelve entries: such a unit cannot be kept in step.
        KV_LOG_ERROR << "To many statemasks";
        return;
    }
    if (GhostRecord* known = ghostOfNetworkId(networkId))
    {
        if (known->descriptor != descriptor)
        {
            // The id names another unit now (a player id taken again before the removal of
            // the last one's ghost went out): the ghost speaks for the new unit, whole.
            startGhost(known, descriptor, priority, interval);
            return;
        }
        known->state = GhostWire::KindUpdate;
        if (!keepPriority)
        {
            known->basePriority = priority;
            known->packetsPerUpdate = interval;
        }
        return;
    }
    if (!idsInitialized)
    {
        for (u32 i = 0; i < GhostIdCount; ++i)
            freeIds.push_back(u16(i));
        idsInitialized = true;
    }
    if (freeIds.empty())
    {
        KV_LOG_ERROR << "Out of ghost ids";
        return;
    }
    GhostRecord* ghost = poolNew<GhostRecord>(ghostRecordPool());
    if (!ghost) return;
    ghost->ghostId = takeGhostId();
    ghost->networkId = networkId;
    ghost->priority = 0.0f;
    startGhost(ghost, descriptor, priority, interval);
    ghostsById[ghost->ghostId] = ghost;
    if (networkId >= ghostSlotOfNetworkId.size()) ghostSlotOfNetworkId.resize(size_t(networkId) + 1, 0);
    ghostSlotOfNetworkId[networkId] = u16(ghost->ghostId + 1);
    ++ghostCount;
}

void GhostManager::startGhost(GhostRecord* ghost, NetworkableDescriptor* descriptor, f32 priority, u8 interval)
{
    ghost->state = GhostWire::KindUpdate;
    ghost->basePriority = NewGhostPriority;
    ghost->descriptor = descriptor;
    ghost->dirty.fill(0xFFFFFFFFu);
    ghost->dirty.blockCount = u32(descriptor->entries.size());
    ghost->updatedAtPacket = packetCount - 0x100;
    ghost->persistent = priority < 0.0f;
    ghost->packetsPerUpdate = interval;
    // Also a unit another player controls: every client in range sees other players' and
    // bots' soldiers and vehicles move, whether the player took the unit before or after
    // this ghost was made (a ghost made after it used to stay out of scope for good).
    ghost->inScope = true;
    noteCandidate(ghost);
}

void GhostManager::removeGhost(NetworkableDescriptor* descriptor)
{
    if (!descriptor) return;
    // The ghost of this very descriptor: under its id, or under its lead's id when that
    // changed since.
    GhostRecord* ghost = ghostOfNetworkId(descriptor->id);
    INetworkable* lead = descriptor->lead();
    if ((!ghost || ghost->descriptor != descriptor) && lead) ghost = ghostOfNetworkId(lead->getNetworkId());
    if (!ghost || ghost->descriptor != descriptor) return;
    markRemoval(ghost);
    ghost->basePriority = RemovalPriority;
    // The registry deletes the descriptor next: nothing may reach it through the ghost.
    ghost->descriptor = nullptr;
}

void GhostManager::beginScopingPass()
{
    for (GhostRecord* ghost : ghostsById)
    {
        if (!ghost) continue;
        if (ghost->persistent)
            ghost->basePriority = PersistentPriority;
        else
        {
            markRemoval(ghost);
            ghost->basePriority = RemovalPriority;
        }
    }
}

void GhostManager::resetGhosts()
{
    candidates.clear();
    beginScopingPass();
    purgeRemovedGhosts(true);
}

void GhostManager::markDirty(const std::vector<DirtyChange>& changes)
{
    for (const DirtyChange& change : changes)
    {
        INetworkable* lead = change.descriptor ? change.descriptor->lead() : nullptr;
        if (!lead) continue;
        GhostRecord* ghost = ghostOfNetworkId(lead->getNetworkId());
        if (!ghost) continue;
        const u32 blocks = ghost->dirty.blockCount;
        ghost->dirty.combine(change.mask, StateMask::Merge);
        ghost->dirty.blockCount = blocks;
        noteCandidate(ghost);
    }
}

void GhostManager::addOwnedId(u16 networkId)
{
    ownedIds.insert(networkId);
    if (GhostRecord* ghost = ghostOfNetworkId(networkId))
    {
        ghost->inScope = true;
        noteCandidate(ghost);
    }
}

void GhostManager::removeOwnedId(u16 networkId)
{
    ownedIds.erase(networkId);
}

void GhostManager::setControlObject(IPlayer* controllingPlayer)
{
    controlObjectEnabled = true;
    pendingActionSequence = ghostControlHooks().lastAppliedActionSequence(controllingPlayer);
    const u16 id = controlledId(controllingPlayer);
    if (id != controlObjectId) acknowledgedBaseline = -1;
    controlObjectId = id;
    if (lastSentActionSequence != -1 && pendingActionSequence == lastSentActionSequence)
        pendingActionSequence = -1;
}

void GhostManager::prepareCandidates(u32 stamp)
{
    candidates.clear();
    timeStamp = stamp;
    ++packetCount;
    const auto lower = [](const Candidate& a, const Candidate& b) { return a.priority < b.priority; };
    for (u32 w = 0; w < maybeCandidates.size(); ++w)
        for (u64 bits = maybeCandidates[w]; bits != 0; bits &= bits - 1)
        {
            const u32 id = w * 64 + u32(std::countr_zero(bits));
            GhostRecord* ghost = ghostsById[id];
            if (!ghost || !ghost->inScope ||
                (ghost->state == GhostWire::KindUpdate && !anyDirty(ghost->dirty)))
            {
                maybeCandidates[w] &= ~(u64(1) << (id & 63));
                continue;
            }
            // A live ghost sent at a lower rate waits for its packet.
            if (ghost->state == GhostWire::KindUpdate &&
                packetCount - ghost->updatedAtPacket < ghost->packetsPerUpdate)
                continue;
            ghost->priority += ghost->basePriority;
            candidates.push_back({ghost->priority, ghost});
            std::push_heap(candidates.begin(), candidates.end(), lower);
        }
}

void GhostManager::purgeRemovedGhosts(bool force)
{
    if (!removalsMayWait) return;
    purgeList.clear();
    bool waiting = false;
    for (GhostRecord* ghost : ghostsById)
        if (ghost && ghost->state == GhostWire::KindRemoval)
        {
            if (force || ghost->priority <= 0.0f)
                purgeList.push_back(ghost->ghostId);
            else
                waiting = true;
        }
    removalsMayWait = waiting;
    for (u16 id : purgeList)
    {
        GhostRecord* ghost = ghostsById[id];
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [ghost](const Candidate& c) { return c.ghost == ghost; }),
                         candidates.end());
        freeIds.push_back(id);
        ghostsById[id] = nullptr;
        ghostSlotOfNetworkId[ghost->networkId] = 0;
        --ghostCount;
        poolDelete(ghostRecordPool(), ghost);
    }
    purgeList.clear();
}

const GhostRecord* GhostManager::findGhost(u16 networkId) const
{
    return ghostOfNetworkId(networkId);
}

void GhostManager::freePacket(GhostPacketRecord* packet)
{
    if (!packet) return;
    for (GhostPacketEntry* e = packet->first; e;)
    {
        GhostPacketEntry* next = e->next;
        poolDelete(ghostPacketEntryPool(), e);
        e = next;
    }
    poolDelete(ghostPacketRecordPool(), packet);
}

void GhostManager::recordEntry(u32 kind, u16 ghostId, u16 networkId, const StateMask* sent)
{
    ++entriesWritten;
    if (!currentPacket) return;
    GhostPacketEntry* entry = poolNew<GhostPacketEntry>(ghostPacketEntryPool());
    if (!entry) return;
    entry->kind = kind;
    entry->ghostId = ghostId;
    entry->networkId = networkId;
    if (sent) entry->sent = *sent;
    if (currentPacket->last)
        currentPacket->last->next = entry;
    else
        currentPacket->first = entry;
    currentPacket->last = entry;
}

bool GhostManager::writeGhostEntry(BitStream* stream, u32 kind, u16 networkId, GhostRecord* ghost)
{
    stream->beginMarkedWrite();
    stream->writeUInt(kind, GhostWire::KindBits);
    stream->writeUInt(networkId, GhostWire::NetworkIdBits);
    if (kind == GhostWire::KindUpdate)
    {
        stream->writeBool(false);
        BitStreamPosition sizeField;
        stream->getPosition(sizeField);
        stream->writeUInt(0, GhostWire::UpdateSizeBits);
        const u32 start = stream->getWritePosition();
        NetworkableDescriptorManager* r = registry();
        const bool written =
            !stream->hasFailed() && r &&
            r->writeDescriptor(stream, ghost->descriptor, ghost->dirty.words, UpdateEntryKind, true);
        const u32 size = stream->getWritePosition() - start;
        if (!written || size > GhostWire::MaxUpdateBits)
        {
            stream->cancelMarkedWrite();
            return false;
        }
        stream->setWritePosition(sizeField);
        stream->writeUInt(size, GhostWire::UpdateSizeBits);
        stream->resetWritePosition();
    }
    if (stream->hasFailed())
    {
        stream->cancelMarkedWrite();
        return false;
    }
    stream->endMarkedWrite();
    return true;
}

bool GhostManager::cancelControlBlock(BitStream* stream)
{
    stream->cancelMarkedWrite();
    stream->clearRelativeBase();
    return false;
}

bool GhostManager::writeControlObject(BitStream* stream)
{
    if (!ownedIds.count(controlObjectId) || !baselines) return false;
    NetworkableDescriptorManager* r = registry();
    NetworkableDescriptor* descriptor = r ? r->getDescriptor(controlObjectId) : nullptr;
    world::IObject* owner = descriptor ? ownerObjectOf(descriptor->lead()) : nullptr;
    if (!owner)
    {
        // Without the object there is no position to write.
        KV_LOG_ERROR << "Control object not found";
        return false;
    }
    stream->beginMarkedWrite();
    BitStreamPosition sizeField;
    stream->getPosition(sizeField);
    stream->writeUInt(0, GhostWire::ControlSizeBits);
    const u32 start = stream->getWritePosition();
    stream->writeSigned(pendingActionSequence, GhostWire::ActionSequenceBits);
    world::IObject* root = owner->getRootParent();
    const Vec3* position = root ? root->getAbsolutePosition() : nullptr;
    const Vec3 at = position ? *position : Vec3();
    stream->writeUInt(0, 2);
    stream->writeVec3(at);
    stream->setRelativeBase(at);
    stream->writeUInt(controlObjectId, GhostWire::NetworkIdBits);
    if (acknowledgedBaseline == -1 || deltasLeft < 1)
    {
        const i32 slot = (lastBaselineSlot + 1) % i32(GhostWire::BaselineSlots);
        if (!r->fillBaselineById(&baselines[slot], controlObjectId))
        {
            KV_LOG_ERROR << "Failed to get baseLine";
            return cancelControlBlock(stream);
        }
        stream->writeBool(false);
        stream->writeUInt(u32(slot), GhostWire::SlotBits);
        if (!r->writeDescriptorById(stream, controlObjectId, nullptr,
                                    NetworkableDescriptorManager::FullStateKind, false))
            return cancelControlBlock(stream);
        lastBaselineSlot = slot;
        baselineSentThisPacket = slot;
        deltasLeft = i32(getNumDeltasPerBaseLine());
    }
    else
    {
        stream->writeBool(true);
        stream->writeUInt(u32(acknowledgedBaseline), GhostWire::SlotBits);
        GhostBaseline scratch = baselines[acknowledgedBaseline];
        if (!r->writeDescriptorWithBaselineById(stream, controlObjectId, &scratch, nullptr,
                                                NetworkableDescriptorManager::FullStateKind, false))
            return cancelControlBlock(stream);
        --deltasLeft;
    }
    const u32 size = stream->getWritePosition() - start;
    if (size > GhostWire::MaxControlBits) KV_LOG_ERROR << "control object size is to big!!! " << size;
    stream->setWritePosition(sizeField);
    stream->writeUInt(size & GhostWire::MaxControlBits, GhostWire::ControlSizeBits);
    stream->resetWritePosition();
    if (stream->hasFailed())
    {
        stream->getAndClearError();
        return cancelControlBlock(stream);
    }
    stream->endMarkedWrite();
    return true;
}

i32 GhostManager::write(BitStream* stream, SentPacketRecord* record, u32 budgetBytes)
{
    if (!stream) return 0;
    StreamBudget limit(*stream, budgetBytes);
    const u32 before = stream->getByteSize();
    const u32 sectionStart = stream->getWritePosition();

    stream->beginMarkedWrite();
    BitStreamPosition header;
    stream->getPosition(header);
    stream->writeUInt(0, GhostWire::TimeStampBits);
    stream->writeUInt(0, GhostWire::EntryCountBits);
    stream->writeBool(false);
    if (stream->hasFailed())
    {
        stream->cancelMarkedWrite();
        return 0;
    }
    stream->endMarkedWrite();

    entriesWritten = 0;
    freePacket(currentPacket);
    currentPacket = poolNew<GhostPacketRecord>(ghostPacketRecordPool());
    baselineSentThisPacket = -1;

    bool controlWritten = false;
    if (controlObjectEnabled && pendingActionSequence != -1)
    {
        stream->clearRelativeBase();
        controlWritten = writeControlObject(stream);
        if (controlWritten && currentPacket)
        {
            currentPacket->controlObjectId = controlObjectId;
            currentPacket->actionSequence = pendingActionSequence;
            currentPacket->baselineSlot = baselineSentThisPacket;
        }
        lastSentActionSequence = pendingActionSequence;
        pendingActionSequence = -1;
    }

    // The entry count is 8 bits: what does not fit waits for the next packet.
    while (!pendingRemovals.empty() && entriesWritten < GhostWire::MaxEntries)
    {
        const PendingRemoval removal = pendingRemovals.front();
        if (!writeGhostEntry(stream, GhostWire::KindRemoval, removal.networkId, nullptr)) break;
        pendingRemovals.pop_front();
        recordEntry(GhostWire::KindRemoval, 0, removal.networkId, nullptr);
    }

    const u32 tries = std::min<u32>(u32(candidates.size()), MaxCandidatesPerPacket);
    for (u32 i = 0; i < tries && entriesWritten < GhostWire::MaxEntries; ++i)
    {
        GhostRecord* ghost = candidates[i].ghost;
        const StateMask sent = ghost->dirty;
        if (writeGhostEntry(stream, ghost->state, ghost->networkId, ghost))
        {
            if (ghost->state == GhostWire::KindUpdate)
            {
                recordEntry(GhostWire::KindUpdate, ghost->ghostId, ghost->networkId, &sent);
                ghost->dirty.fill(0);
                ghost->updatedAtPacket = packetCount;
            }
            else
                recordEntry(GhostWire::KindRemoval, ghost->ghostId, ghost->networkId, nullptr);
            ghost->priority = 0.0f;
            continue;
        }
        const u32 limitBytes =
            stream->getWriteLimitBytes() ? stream->getWriteLimitBytes() : stream->getCapacity();
        const u32 usedBytes = (stream->getWritePosition() + 7) / 8;
        if (usedBytes + MinBytesToGoOn > limitBytes) break;
    }
    candidates.clear();

    if (!controlWritten && entriesWritten == 0)
    {
        stream->rewindWrite(sectionStart);
        freePacket(currentPacket);
        currentPacket = nullptr;
        purgeRemovedGhosts(false);
        stream->clearRelativeBase();
        return 0;
    }

    if (currentPacket) sentPackets.push_back(currentPacket);
    currentPacket = nullptr;
    stream->setWritePosition(header);
    stream->writeUInt(timeStamp, GhostWire::TimeStampBits);
    stream->writeUInt(entriesWritten, GhostWire::EntryCountBits);
    stream->writeBool(controlWritten);
    stream->resetWritePosition();
    if (record)
    {
        record->sectionBits &= ~(0xFFu << EntryCountShift);
        record->sectionBits |= (entriesWritten & 0xFFu) << EntryCountShift;
    }
    purgeRemovedGhosts(false);
    stream->clearRelativeBase();
    return grownBytes(*stream, before);
}

void GhostManager::packetDelivered(const SentPacketRecord*, const bool* delivered)
{
    if (sentPackets.empty() || !delivered) return;
    GhostPacketRecord* packet = sentPackets.front();
    sentPackets.pop_front();
    if (*delivered)
    {
        if (packet->baselineSlot != -1 && packet->controlObjectId == controlObjectId)
            acknowledgedBaseline = packet->baselineSlot;
    }
    else
    {
        lostMasks.clear();
        for (GhostPacketEntry* e = packet->first; e; e = e->next)
        {
            if (e->kind == GhostWire::KindUpdate)
                lostMasks[e->ghostId] = e->sent;
            else
                pendingRemovals.push_back({GhostWire::KindRemoval, e->networkId});
        }
        // Bits already on their way again in newer packets need no resend.
        for (GhostPacketRecord* later : sentPackets)
            for (GhostPacketEntry* e = later->first; e; e = e->next)
                if (e->kind == GhostWire::KindUpdate)
                    if (auto it = lostMasks.find(e->ghostId); it != lostMasks.end())
                        it->second.combine(e->sent, StateMask::ClearBits);
        for (auto& [ghostId, mask] : lostMasks)
            if (GhostRecord* ghost = ghostId < ghostsById.size() ? ghostsById[ghostId] : nullptr)
            {
                const u32 blocks = ghost->dirty.blockCount;
                ghost->dirty.combine(mask, StateMask::Merge);
                ghost->dirty.blockCount = blocks;
                noteCandidate(ghost);
            }
        lostMasks.clear();
    }
    freePacket(packet);
}

bool GhostManager::read(BitStream* stream)
{
    if (!stream) return false;
    Reader reader(*this);
    if (readGhostSection(*stream, reader, timeStamp)) return true;
    errorState = 2;
    return false;
}
} // namespace vesk::tyr3::net
