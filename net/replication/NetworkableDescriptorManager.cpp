// The descriptor registry: ids, the tables and scope lists, removal and the state
// operations. The cutting of object trees is in ObjectTreeDescriptors.cpp.
#include "net/replication/NetworkableDescriptorManager.h"

#include "foundation/Log.h"
#include "net/replication/NetGame.h"
#include "net/BitStream.h"
#include "net/replication/GameServerScope.h"
#include "net/replication/Networkable.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/IPlayer.h"
#include "world/LevelNetworkables.h"
#include "world/PlayerControl.h"

namespace vesk::tyr3::net
{
namespace
{
// The instance lives in a function-local static, so it starts as null and is built on first use
// whatever the order of static initialisation. Returning a reference to the pointer lets create
// and destroy change it through the same accessor that reads it.
NetworkableDescriptorManager*& instanceSlot()
{
    static NetworkableDescriptorManager* instance = nullptr;
    return instance;
}

const std::string& templateNameOf(world::IObject* o)
{
    // The result is a reference, so the fallback has to outlive the call; a local string would
    // leave the caller with a dangling one.
    static const std::string none;
    world::IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t ? t->getName() : none;
}
} // namespace

// ---- the world's and the level loader's views of the registry

class NetworkableDescriptorManager::Hooks final : public world::IGlobalPredictionMode,
                                                  public world::ILevelNetworkables
{
public:
    // The registry owns this object through its hooks pointer, so the reference held here stays
    // valid for as long as the adapter exists.
    explicit Hooks(NetworkableDescriptorManager& registry) : registry(registry) {}
    world::PredictionMode getGlobalPredictionMode() override { return registry.globalPredictionMode; }
    void setGlobalPredictionMode(world::PredictionMode mode) override
    {
        // The mode is compared as an integer, because an enum variable can carry a number outside
        // its named values. Anything below zero or above PMUsePhysics is stored as PMNone.
        const i32 value = i32(mode);
        registry.globalPredictionMode = value >= 0 && value <= i32(world::PredictionMode::PMUsePhysics)
                                            ? mode
                                            : world::PredictionMode::PMNone;
    }
    void reset() override { registry.reset(); }

private:
    NetworkableDescriptorManager& registry;
};

INetworkable* networkableOf(world::IObject* object)
{
    if (!object) return nullptr;
    return queryInterfaceAs<INetworkable>(
        object->getComponent(world::ComponentId::Networkable, world::ComponentId::Networkable));
}

// Null has two meanings here: the networkable has no prediction binding, or its binding currently
// names no owner. unregister() has to tell them apart and therefore queries the binding itself
// first.
world::IObject* ownerObjectOf(INetworkable* networkable)
{
    INetworkablePrediction* binding = queryInterfaceAs<INetworkablePrediction>(networkable);
    return binding ? binding->getOwnerObject() : nullptr;
}

// Null when the current game object does not offer the scope interface. Callers then still keep
// the tables up to date and only leave out the calls to the server.
IGameServerScope* currentGameServer()
{
    return queryInterfaceAs<IGameServerScope>(currentGameObject());
}

NetworkableDescriptorManager::NetworkableDescriptorManager() : hooks(std::make_unique<Hooks>(*this)) {}

NetworkableDescriptorManager::~NetworkableDescriptorManager()
{
    // Only this map is walked because the global and ranged maps hold the same pointers; deleting
    // through them as well would free a descriptor twice.
    for (auto& [id, d] : descriptorsById)
        delete d;
}

NetworkableDescriptorManager* networkableDescriptorManager()
{
    return instanceSlot();
}

NetworkableDescriptorManager* createNetworkableDescriptorManager()
{
    // The old instance goes first, which also deletes its descriptors. Pointers to that registry
    // or its descriptors must not be used after this call.
    destroyNetworkableDescriptorManager();
    auto* registry = new NetworkableDescriptorManager;
    instanceSlot() = registry;
    world::setGlobalPredictionModeHolder(registry->hooks.get());
    world::setLevelNetworkables(registry->hooks.get());
    return registry;
}

void destroyNetworkableDescriptorManager()
{
    NetworkableDescriptorManager* registry = instanceSlot();
    if (!registry) return;
    // The world and the level loader hold raw pointers to the hooks, which die with the registry,
    // so both are cleared before the delete. With no instance the function returns early, so
    // calling it twice does no harm.
    world::setGlobalPredictionModeHolder(nullptr);
    world::setLevelNetworkables(nullptr);
    instanceSlot() = nullptr;
    delete registry;
}

// ---- tables and ids

void NetworkableDescriptorManager::reset()
{
    // Ghost managers must not keep what is deleted here.
    IGameServerScope* server = currentGameServer();
    for (auto& [id, d] : descriptorsById)
    {
        // The server is told while the descriptor still exists, since it receives the pointer
        // itself. The map keeps dangling pointers until the clears below, so nothing in this loop
        // may look a descriptor up by id.
        if (server) server->removeDescriptor(d);
        delete d;
    }
    objectsById.clear();
    descriptorsById.clear();
    globalDescriptors.clear();
    rangedDescriptors.clear();
    nextId = FirstAutomaticId;
}

i32 NetworkableDescriptorManager::resyncNextId()
{
    // The map is ordered by id, so its last key is the largest. With 600 as the largest, nextId
    // becomes 601; with 40, or with an empty table, it becomes 512, one below the value a reset
    // gives.
    const i32 largest = descriptorsById.empty() ? -1 : descriptorsById.rbegin()->first;
    nextId = largest + 1 > ResyncFloor ? u16(largest + 1) : ResyncFloor;
    return largest;
}

// Requested ids push the automatic counter ahead of them. From nextId 513, a request for 600
// returns 600 and moves nextId to 601; a later request for 520 returns 520 and leaves nextId at
// 601. The id counts as taken only once assignDescriptor() has entered it in the table.
u16 NetworkableDescriptorManager::assignId(u16 requestedId)
{
    if (requestedId == 0) return nextId++;
    if (descriptorsById.count(requestedId))
    {
        KV_LOG_ERROR << "Duplicate descriptor detected error " << requestedId;
        return 0;
    }
    if (requestedId >= nextId) nextId = u16(requestedId + 1);
    return requestedId;
}

u16 NetworkableDescriptorManager::registerPlayer(IPlayer* player)
{
    INetworkable* networkable = queryInterfaceAs<INetworkable>(player);
    if (!networkable) return 0;
    // Players get odd ids computed from the player id: 0 gives 1, 3 gives 7 and 255 gives 511. Up
    // to that player id they stay below 513, where automatic numbering starts after a reset.
    return registerNetworkable(networkable, u16(2 * player->getPlayerId() + 1));
}

u16 NetworkableDescriptorManager::registerObject(world::IObject* object, u16 requestedId)
{
    if (!object) return 0;
    // The template id is recorded before the tree is cut, so it stays in the set even when the
    // registration itself yields no id.
    if (world::IObjectTemplate* t = object->getTemplate()) registeredTemplateIds.insert(i32(t->getId()));
    return registerObjectTree(object, requestedId);
}

u16 NetworkableDescriptorManager::registerObject(world::IObject* object)
{
    return registerObject(object, 0);
}

// Works in two passes: the first only selects, the second registers. The selection therefore rests
// on the ids as they were at the start, and registering cannot disturb the walk over the manager's
// container. Automatic ids are handed out in the order of the list, so that order decides which
// object gets which id.
std::vector<world::IObject*> NetworkableDescriptorManager::registerExistingObjects()
{
    std::vector<world::IObject*> roots;
    world::IObjectManager* objects = world::objectManager();
    const auto* all = objects ? objects->getObjects() : nullptr;
    if (!all) return roots;
    // Roots only: registering a root cuts its whole tree into descriptors.
    for (const auto& [id, o] : *all)
    {
        INetworkable* n = networkableOf(o);
        // A network id of 0 means not yet registered, so a second call passes over the objects
        // that the first one gave ids.
        if (!o->getParent() && !o->isRemoved() && n && n->getNetworkId() == 0) roots.push_back(o);
    }
    for (world::IObject* o : roots)
        registerObject(o);
    return roots;
}

u16 NetworkableDescriptorManager::registerNetworkable(INetworkable* networkable, u16 requestedId)
{
    if (!networkable) return 0;
    if (queryInterfaceAs<INetworkablePrediction>(networkable))
    {
        // The whole tree of the owner is registered, and the requested id goes to the tree's first
        // descriptor, which need not be the one holding this networkable. That is why the answer
        // is read back from the networkable instead of taken from this call.
        registerObject(ownerObjectOf(networkable), requestedId);
        return networkable->getNetworkId();
    }
    auto* descriptor = new NetworkableDescriptor;
    descriptor->entries.push_back({networkable});
    const u16 id = assignId(requestedId);
    if (id == 0) KV_LOG_ERROR << "Failed to assign networkID";
    assignDescriptor(descriptor, id);
    // Has to follow assignDescriptor(), which sets isRoot to false.
    descriptor->isRoot = true;
    return networkable->getNetworkId();
}

u16 NetworkableDescriptorManager::registerNetworkable(INetworkable* networkable)
{
    return registerNetworkable(networkable, 0);
}

// Fills in the descriptor's derived fields, resolves a clash over the id and then publishes it.
// After a successful call the registry owns the descriptor; without a lead it returns before
// touching any table, and ownership stays with the caller.
void NetworkableDescriptorManager::assignDescriptor(NetworkableDescriptor* descriptor, u16 id)
{
    INetworkable* lead = descriptor ? descriptor->lead() : nullptr;
    if (!lead) return;
    lead->setNetworkId(id);
    descriptor->id = id;
    descriptor->isRoot = false;
    descriptor->maskBits = 0;
    descriptor->pcoValue = -1;

    if (world::IObject* owner = ownerObjectOf(lead))
    {
        objectsById[id] = owner;
        // A player control object may sit anywhere in a tree. Any other owner is expected to be
        // the root, unless its networkable info forces an id of its own. A breach is only logged,
        // and the registration goes on.
        if (auto* pco = queryInterfaceAs<world::IPlayerControlObject>(owner))
            descriptor->pcoValue = pco->getVehicleId();
        else
        {
            world::NetworkableInfo* info = lead->getNetworkableInfo();
            world::IObject* root = owner->getRootParent();
            if (!(info && info->getForceNetworkableId()) && root != owner)
                KV_LOG_ERROR << "Descriptors can only be assigned to PCO:s or RootObjects. RootObject = "
                             << templateNameOf(root) << " Object = " << templateNameOf(owner);
        }
    }

    if (auto found = descriptorsById.find(id); found != descriptorsById.end())
    {
        KV_LOG_ERROR << "Duplicate descriptor " << id << " detected error";
        // The newer descriptor replaces the older one everywhere, so no scope list or
        // ghost manager keeps a descriptor that is gone.
        NetworkableDescriptor* older = found->second;
        // Assigning the same descriptor again under its id also lands here, and then it must not
        // be deleted. The older one is dropped from both scope lists because the newer may enter
        // the other list, which would leave the old pointer behind under the same id.
        if (older != descriptor)
        {
            dropFromScope(id, older);
            delete older;
        }
        descriptorsById.erase(found);
        // If the new lead has an owner, objectsById was already overwritten above. Without one,
        // the entry still names the older descriptor's object and has to go.
        if (!ownerObjectOf(lead)) objectsById.erase(id);
    }
    descriptorsById[id] = descriptor;
    enterScope(descriptor, id);

    // Only leads count, because only they write. Two entries whose leads need 12 and 20 bits give
    // 32, the figure hasRoom() compares with the free space.
    for (const auto& entry : descriptor->entries)
        if (!entry.empty()) descriptor->maskBits += entry[0]->maskBitCount();
}

// Picks exactly one list. An owned lead with priority 0 or more is ranged, and the server is told
// to scope it only above 0; at exactly 0 it is merely listed. A negative priority, or a lead
// without an owner, makes the descriptor global.
void NetworkableDescriptorManager::enterScope(NetworkableDescriptor* descriptor, u16 id)
{
    INetworkable* lead = descriptor->lead();
    const float priority = lead->getBasePriority();
    IGameServerScope* server = currentGameServer();
    if (ownerObjectOf(lead) && priority >= 0.0f)
    {
        rangedDescriptors[id] = descriptor;
        if (priority > 0.0f && server) server->scopeRangedDescriptor(descriptor);
        return;
    }
    globalDescriptors[id] = descriptor;
    if (server) server->addGlobalDescriptor(descriptor);
}

void NetworkableDescriptorManager::dropFromScope(u16 id, NetworkableDescriptor* descriptor)
{
    // The pointer is compared as well as the id, so an entry that already belongs to another
    // descriptor under this id is left alone.
    if (auto g = globalDescriptors.find(id); g != globalDescriptors.end() && g->second == descriptor)
        globalDescriptors.erase(g);
    if (auto r = rangedDescriptors.find(id); r != rangedDescriptors.end() && r->second == descriptor)
        rangedDescriptors.erase(r);
    if (IGameServerScope* server = currentGameServer()) server->removeDescriptor(descriptor);
}

void NetworkableDescriptorManager::removeId(u16 id)
{
    objectsById.erase(id);
    auto found = descriptorsById.find(id);
    if (found == descriptorsById.end()) return;
    NetworkableDescriptor* descriptor = found->second;
    // The table entry goes before the server is called, so a lookup of this id during that call
    // finds nothing. The delete comes last because dropFromScope() still passes the pointer on.
    descriptorsById.erase(found);
    dropFromScope(id, descriptor);
    delete descriptor;
}

void NetworkableDescriptorManager::unregister(u16 id)
{
    NetworkableDescriptor* descriptor = getDescriptor(id);
    if (!descriptor) return;
    INetworkable* lead = descriptor->lead();
    // An object's tree may have been cut into several descriptors, so a bound lead takes out all
    // of them through its owner, not just the one with this id. A free-standing networkable has a
    // single descriptor.
    if (queryInterfaceAs<INetworkablePrediction>(lead))
    {
        // A binding that names no owner any more: only this id can be taken out.
        if (world::IObject* owner = ownerObjectOf(lead))
            unregisterObjectTree(owner);
        else
            removeId(id);
        return;
    }
    removeId(id);
}

world::IObject* NetworkableDescriptorManager::getObject(u16 id)
{
    auto found = objectsById.find(id);
    return found == objectsById.end() ? nullptr : found->second;
}

NetworkableDescriptor* NetworkableDescriptorManager::getDescriptor(u16 id)
{
    auto found = descriptorsById.find(id);
    return found == descriptorsById.end() ? nullptr : found->second;
}

// ---- state operations

bool NetworkableDescriptorManager::hasRoom(BitStream* stream, const NetworkableDescriptor* descriptor)
{
    u32 freeBits = 0;
    if (stream->getMode() == BitStream::ReadMode)
        freeBits = stream->getEndOfData() - stream->getReadPosition();
    else
    {
        // A write limit of 0 means none is set, and the capacity counts instead. With a limit of
        // 100 bytes and the position at bit 780, 20 bits are free, so a descriptor with maskBits
        // 24 is refused. The comparison below keeps the unsigned subtraction from wrapping when
        // the position is past the limit.
        const u32 limit =
            stream->getWriteLimitBytes() ? stream->getWriteLimitBytes() * 8 : stream->getCapacity() * 8;
        freeBits = limit > stream->getWritePosition() ? limit - stream->getWritePosition() : 0;
    }
    return descriptor->maskBits <= freeBits;
}

// Writes one state per entry, in entry order, and stops at the first lead that fails. Bits written
// before that stay in the stream, so the caller has to rewind if it wants none of them. When masks
// is given it needs a word for every entry, empty ones included, since it is indexed by entry
// position.
bool NetworkableDescriptorManager::writeEntries(BitStream* stream, NetworkableDescriptor* descriptor,
                                                GhostBaseline* baseline, const u32* masks, u32 kind,
                                                bool useDefaultMasks)
{
    for (size_t i = 0; i < descriptor->entries.size(); ++i)
    {
        if (descriptor->entries[i].empty()) continue;
        INetworkable* lead = descriptor->entries[i][0];
        u32 mask = 0xFFFFFFFFu;
        u32 entryKind = FullStateKind;
        if (useDefaultMasks)
        {
            // The caller's mask can only narrow the default one: a default of 0x0F with a mask of
            // 0x3C leaves 0x0C. Without useDefaultMasks the caller's kind is ignored,
            // FullStateKind is passed, and a missing masks array means all 32 bits.
            mask = lead->defaultMask() & (masks ? masks[i] : 0xFFFFFFFFu);
            entryKind = kind;
        }
        else if (masks)
            mask = masks[i];
        if (!lead->write(stream, baseline, mask, entryKind)) return false;
    }
    return true;
}

bool NetworkableDescriptorManager::writeDescriptor(BitStream* stream, NetworkableDescriptor* descriptor,
                                                   const u32* masks, u32 kind, bool useDefaultMasks)
{
    // The room test covers the mask bits alone, so passing it does not promise that the state
    // behind them fits; a lead can still fail later.
    if (!stream || !descriptor || !hasRoom(stream, descriptor)) return false;
    return writeEntries(stream, descriptor, nullptr, masks, kind, useDefaultMasks);
}

bool NetworkableDescriptorManager::writeDescriptorById(BitStream* stream, u16 id, const u32* masks, u32 kind,
                                                       bool useDefaultMasks)
{
    return writeDescriptor(stream, getDescriptor(id), masks, kind, useDefaultMasks);
}

bool NetworkableDescriptorManager::writeDescriptorWithBaseline(BitStream* stream,
                                                               NetworkableDescriptor* descriptor,
                                                               GhostBaseline* baseline, const u32* masks,
                                                               u32 kind, bool useDefaultMasks)
{
    if (!stream || !descriptor || !hasRoom(stream, descriptor)) return false;
    // Reset only after the checks, so a write refused for lack of room leaves the caller's
    // baseline as it was. The leads then share this one baseline in entry order.
    if (baseline) baseline->count = 0;
    return writeEntries(stream, descriptor, baseline, masks, kind, useDefaultMasks);
}

bool NetworkableDescriptorManager::writeDescriptorWithBaselineById(BitStream* stream, u16 id,
                                                                   GhostBaseline* baseline, const u32* masks,
                                                                   u32 kind, bool useDefaultMasks)
{
    return writeDescriptorWithBaseline(stream, getDescriptor(id), baseline, masks, kind, useDefaultMasks);
}

void NetworkableDescriptorManager::readEntries(BitStream* stream, NetworkableDescriptor* descriptor,
                                               GhostBaseline* baseline, u32 a, u32 b)
{
    for (const auto& entry : descriptor->entries)
    {
        // Every member reads the bits its lead wrote.
        BitStreamPosition start;
        stream->getPosition(start);
        for (INetworkable* member : entry)
        {
            // Rewinding before each member leaves the stream where the last member stopped.
            // Members of an entry must therefore consume the same number of bits, or the next
            // entry starts in the wrong place.
            stream->setPosition(start);
            member->read(stream, a, b, baseline);
        }
    }
}

bool NetworkableDescriptorManager::readDescriptor(BitStream* stream, NetworkableDescriptor* descriptor, u32 a,
                                                  u32 b)
{
    if (!stream || !descriptor) return false;
    readEntries(stream, descriptor, nullptr, a, b);
    return true;
}

bool NetworkableDescriptorManager::readDescriptorById(BitStream* stream, u16 id, u32 a, u32 b)
{
    return readDescriptor(stream, getDescriptor(id), a, b);
}

bool NetworkableDescriptorManager::readDescriptorWithBaseline(BitStream* stream,
                                                              NetworkableDescriptor* descriptor,
                                                              GhostBaseline* baseline, u32 a, u32 b)
{
    if (!stream || !descriptor) return false;
    if (baseline) baseline->count = 0;
    readEntries(stream, descriptor, baseline, a, b);
    return true;
}

bool NetworkableDescriptorManager::readDescriptorWithBaselineById(BitStream* stream, u16 id,
                                                                  GhostBaseline* baseline, u32 a, u32 b)
{
    return readDescriptorWithBaseline(stream, getDescriptor(id), baseline, a, b);
}

// Takes a snapshot without a stream by letting each lead append in entry order, so two baselines
// are comparable only for the same entry layout. On failure the baseline keeps what the earlier
// leads appended.
bool NetworkableDescriptorManager::fillBaseline(GhostBaseline* baseline, NetworkableDescriptor* descriptor)
{
    if (!baseline || !descriptor) return false;
    baseline->count = 0;
    for (const auto& entry : descriptor->entries)
        if (!entry.empty() && !entry[0]->appendBaseline(baseline)) return false;
    return true;
}

bool NetworkableDescriptorManager::fillBaselineById(GhostBaseline* baseline, u16 id)
{
    return fillBaseline(baseline, getDescriptor(id));
}

// An empty entry, and any word past the last entry, leaves out[i] untouched, so the caller should
// clear the array first.
bool NetworkableDescriptorManager::collectChangedMasks(NetworkableDescriptor* descriptor, u32* out)
{
    if (!descriptor || !out) return false;
    // Registration keeps descriptors within the twelve mask words.
    const size_t count = std::min<size_t>(descriptor->entries.size(), NetworkableDescriptor::MaxEntries);
    for (size_t i = 0; i < count; ++i)
        if (!descriptor->entries[i].empty()) descriptor->entries[i][0]->collectChangedMask(&out[i]);
    return true;
}
} // namespace vesk::tyr3::net
