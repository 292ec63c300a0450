// The networkable descriptor registry: the one process-wide table of network ids. It cuts
// players, game-wide networkables and world object trees into descriptors, gives them ids
// (automatic ones from 513 up, or the ids a peer sent), sorts them into the game-wide and
// the ranged scope lists, tells the game server about new and removed descriptors, and
// writes, reads and snapshots a descriptor's state by id. It also holds the replication
// settings the networkables read (interpolation and extrapolation time, prediction mode,
// the debug dump switch).
//
// The application makes the instance at start-up; the level loader resets it before the
// level's objects exist. The registry owns its descriptors, not the networkables or objects.
//
//   NetworkableDescriptorManager* r = createNetworkableDescriptorManager();
//   u16 id = r->registerObject(tank);          // 513, 514, ... after a reset
//   r->writeDescriptorById(stream, id, nullptr, 0, true);
//   r->unregister(id);
#pragma once

#include "net/replication/NetworkableDescriptor.h"
#include "world/NetworkableInfo.h"

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::world
{
class IObject;
class IPlayerControlObject;
} // namespace vesk::tyr3::world

namespace vesk::tyr3::net
{
class BitStream;
class INetworkable;
struct GhostBaseline;

class NetworkableDescriptorManager
{
public:
    static constexpr u16 FirstAutomaticId = 513;
    static constexpr u16 ResyncFloor = 512;
    static constexpr u32 DefaultInterpolationTime = 100;
    static constexpr u32 DefaultExtrapolationTime = 1200;
    // Kind handed to the leads when the caller's masks are taken as they are.
    static constexpr u32 FullStateKind = 3;
    // Template class of projectiles: a mounted one stays out of its carrier's descriptor.
    static constexpr u32 ProjectileClassId = 38037;

    using DescriptorMap = std::map<u16, NetworkableDescriptor*>;
    using ObjectMap = std::map<u16, world::IObject*>;

    NetworkableDescriptorManager();
    virtual ~NetworkableDescriptorManager();
    NetworkableDescriptorManager(const NetworkableDescriptorManager&) = delete;
    NetworkableDescriptorManager& operator=(const NetworkableDescriptorManager&) = delete;

    // ---- tables and ids
    // Empties the id tables (deleting the descriptors) and restarts ids at 513; the
    // template ids and the layout cache stay.
    virtual void reset();
    // nextId = the largest id plus 1, at least 512; answers that id, -1 when there is none.
    virtual i32 resyncNextId();
    // The player's networkable under id 2 x player id + 1; 0 when it has none.
    virtual u16 registerPlayer(IPlayer* player);
    virtual u16 registerObject(world::IObject* object, u16 requestedId);
    virtual u16 registerObject(world::IObject* object);
    // A bound networkable registers its owner's tree; a free-standing one gets a descriptor
    // of its own. Answers the networkable's id afterwards.
    virtual u16 registerNetworkable(INetworkable* networkable, u16 requestedId);
    virtual u16 registerNetworkable(INetworkable* networkable);
    virtual void unregister(u16 id);
    virtual world::IObject* getObject(u16 id);
    virtual NetworkableDescriptor* getDescriptor(u16 id);

    // ---- state of a descriptor; false for an unknown descriptor
    virtual bool writeDescriptor(BitStream* stream, NetworkableDescriptor* descriptor, const u32* masks,
                                 u32 kind, bool useDefaultMasks);
    virtual bool writeDescriptorById(BitStream* stream, u16 id, const u32* masks, u32 kind,
                                     bool useDefaultMasks);
    virtual bool readDescriptorById(BitStream* stream, u16 id, u32 a, u32 b);
    virtual bool readDescriptor(BitStream* stream, NetworkableDescriptor* descriptor, u32 a, u32 b);
    virtual bool fillBaseline(GhostBaseline* baseline, NetworkableDescriptor* descriptor);
    virtual bool fillBaselineById(GhostBaseline* baseline, u16 id);
    virtual bool writeDescriptorWithBaselineById(BitStream* stream, u16 id, GhostBaseline* baseline,
                                                 const u32* masks, u32 kind, bool useDefaultMasks);
    virtual bool writeDescriptorWithBaseline(BitStream* stream, NetworkableDescriptor* descriptor,
                                             GhostBaseline* baseline, const u32* masks, u32 kind,
                                             bool useDefaultMasks);
    virtual bool readDescriptorWithBaselineById(BitStream* stream, u16 id, GhostBaseline* baseline, u32 a,
                                                u32 b);
    virtual bool readDescriptorWithBaseline(BitStream* stream, NetworkableDescriptor* descriptor,
                                            GhostBaseline* baseline, u32 a, u32 b);
    // Each entry's lead fills out[i] (12 words); false for a null descriptor or out.
    virtual bool collectChangedMasks(NetworkableDescriptor* descriptor, u32* out);

    // ---- the tables themselves
    virtual const ObjectMap& getObjectMap() { return objectsById; }
    virtual const DescriptorMap& getDescriptorMap() { return descriptorsById; }
    virtual const DescriptorMap& getRangedDescriptorMap() { return rangedDescriptors; }
    virtual const DescriptorMap& getGlobalDescriptorMap() { return globalDescriptors; }
    virtual const std::set<i32>& getRegisteredTemplateIds() { return registeredTemplateIds; }

    // ---- registration steps
    // Cuts the tree into descriptors (one per player control object in it, or one for the
    // tree); the first takes requestedId. Answers the root networkable's id afterwards.
    virtual u16 registerObjectTree(world::IObject* root, u16 requestedId);
    // Gives the descriptor its id and enters it into the tables and one scope list.
    virtual void assignDescriptor(NetworkableDescriptor* descriptor, u16 id);

    // 0 asks for the next automatic id; a requested id in use gives 0.
    u16 assignId(u16 requestedId);
    // Removes the descriptors that registering the object made.
    void unregisterObjectTree(world::IObject* object);
    // Registers, under automatic ids, every top-level object of the object manager that has a
    // networkable without an id, in the manager's order, and answers them. Server and client
    // run the same level scripts, so both give the level's own objects the same ids this way.
    std::vector<world::IObject*> registerExistingObjects();

    // ---- replication settings (plain fields the networkables and the console read)
    u32 interpolationTime = DefaultInterpolationTime;
    u32 extrapolationTime = DefaultExtrapolationTime;
    world::PredictionMode globalPredictionMode = world::PredictionMode::PMLinear;
    bool specialPredictActive = false;
    bool dumpNetworkDebugStats = false;

    u16 getNextId() const { return nextId; }
    // The cached layout of a template id, or null.
    const DescriptorLayout* findLayout(i32 templateId) const;

private:
    // {template class id, object}
    using ObjectList = std::vector<std::pair<u32, world::IObject*>>;
    // {player control interface, its object}; a null object stands for the root.
    using ControlList = std::vector<std::pair<world::IPlayerControlObject*, world::IObject*>>;

    void collectControlObjects(world::IObject* root, ControlList& out);
    void collectObjectList(world::IObject* o, ObjectList& out);
    std::vector<std::vector<u32>> groupObjectList(const ObjectList& list, world::IObject* root);
    // The descriptor of o from one layout element; null when it has no entry.
    NetworkableDescriptor* buildDescriptor(world::IObject* o, const std::vector<std::vector<u32>>& groups);
    void enterScope(NetworkableDescriptor* descriptor, u16 id);
    // Takes the id out of every table, tells the server and deletes the descriptor.
    void removeId(u16 id);
    void dropFromScope(u16 id, NetworkableDescriptor* descriptor);
    bool hasRoom(BitStream* stream, const NetworkableDescriptor* descriptor);
    bool writeEntries(BitStream* stream, NetworkableDescriptor* descriptor, GhostBaseline* baseline,
                      const u32* masks, u32 kind, bool useDefaultMasks);
    void readEntries(BitStream* stream, NetworkableDescriptor* descriptor, GhostBaseline* baseline, u32 a,
                     u32 b);

    ObjectMap objectsById;
    u16 nextId = FirstAutomaticId;
    DescriptorMap descriptorsById;
    DescriptorMap globalDescriptors;
    DescriptorMap rangedDescriptors;
    std::set<i32> registeredTemplateIds;
    std::map<i32, DescriptorLayout> layoutCache;

    // Working lists, kept between calls (main thread only).
    ControlList controlList;
    ObjectList objectList;

    class Hooks;
    std::unique_ptr<Hooks> hooks;
    friend NetworkableDescriptorManager* createNetworkableDescriptorManager();
    friend void destroyNetworkableDescriptorManager();
};

// The application's instance, or null.
NetworkableDescriptorManager* networkableDescriptorManager();
// Makes the instance (replacing one there was) and installs it where the world, the level
// loader and the console reach it.
NetworkableDescriptorManager* createNetworkableDescriptorManager();
void destroyNetworkableDescriptorManager();
} // namespace vesk::tyr3::net
