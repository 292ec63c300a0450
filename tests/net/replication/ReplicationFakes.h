// Stand-ins of the replication tests: world objects with a plain child list (some of them
// player control objects), templates of a chosen class, networkables that write one 16-bit
// value and record how they were called, and a fixture that owns all of them and installs
// a fresh descriptor registry.
#pragma once

#include "game/Game.h"
#include "net/BitStream.h"
#include "net/replication/GameServerScope.h"
#include "net/replication/NetGame.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "support/PlayerControlStub.h"
#include "world/IObject.h"
#include "world/ObjectTemplate.h"
#include "world/PlayerControl.h"
#include "world/RotationalBundleTemplate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace reptest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::net;
namespace world = vesk::tyr3::world;

// A template that reports whatever class id the test chose and answers castTo for that id. It
// creates no objects itself; tests build them through the fixture.
class FakeTemplate final : public world::ObjectTemplate
{
public:
    explicit FakeTemplate(u32 classId) : classId(classId) {}
    u32 getClassId() override { return classId; }
    world::IObjectTemplate* castTo(u32 id) override
    {
        // The chosen id is matched before the base class is asked. The pointer handed back is
        // still a FakeTemplate, so code that goes on to use members of the real class behind that
        // id needs a real template instead, as makeRotationalTemplate supplies.
        return id == classId ? this : ObjectTemplate::castTo(id);
    }
    world::IObject* createObject() override { return nullptr; }

private:
    u32 classId;
};

// A world object with a child list; nothing but the tree and the template is real.
class FakeObject : public RefCounted<world::IObject>
{
public:
    explicit FakeObject(world::IObjectTemplate* t) : objectTemplate(t) {}

    IBase* queryInterface(u32 iid) override
    {
        // No reference is added for the caller here, so the result must not outlive the references
        // already held.
        return iid == IBase::IID || iid == world::IObject::IID ? static_cast<world::IObject*>(this) : nullptr;
    }
    void init() override {}
    void remove() override {}
    void destroy() override {}
    bool isRemoved() override { return false; }
    // There is one component slot, for the networkable; other ids are refused with false. The
    // pointer is stored without addRef, so something else has to keep the component alive, which
    // RegistryFixture does through its owned list.
    bool setComponent(u32 id, IBase* component) override
    {
        if (id != world::ComponentId::Networkable) return false;
        networkable = component;
        return true;
    }
    IBase* getComponent(u32 id, u32 iid) override
    {
        // The answer comes from the networkable itself, so an interface it declines gives null
        // just as a missing networkable does.
        return id == world::ComponentId::Networkable && networkable ? networkable->queryInterface(iid)
                                                                    : nullptr;
    }
    // Bits are set first and cleared afterwards, so a bit named in both masks ends up clear: flags
    // 1 with set 6 and clear 2 gives 7, then 5.
    void setFlags(u32 set, u32 clear) override { flags = (flags | set) & ~clear; }
    const std::string& getName() override { return name; }
    void setName(const std::string& n) override { name = n; }
    const Vec3* getAbsolutePosition() override { return &position; }
    void setAbsolutePosition(const Vec3& p) override { position = p; }
    const Mat4* getAbsoluteMatrix() override { return &matrix; }
    void setAbsoluteMatrix(const Mat4& m) override { matrix = m; }
    float getRadius() override { return 0.0f; }
    void prepareDraw(float, float) override {}
    void frameUpdate(float) override {}
    void update(float, u32) override {}
    bool handleCollision(world::IObject*, const Vec3*, const Vec3*, const Vec3*, i32, i32) override
    {
        return false;
    }
    void updateGeometryTransform() override {}
    i32 getPhysicsFrequency() override { return 0; }
    i32 getUpdateGroup() override { return 0; }
    i32 setUpdateGroup(i32) override { return 0; }
    // Local and absolute position share one field, and so do the two matrices. A child's position
    // is therefore not relative to its parent, and setting either form changes both.
    const Vec3* getLocalPosition() override { return &position; }
    void setLocalPosition(const Vec3& p) override { position = p; }
    const Mat4* getLocalMatrix() override { return &matrix; }
    void setLocalMatrix(const Mat4& m) override { matrix = m; }
    world::IObject* getFirstChild() override { return children.empty() ? nullptr : children.front(); }
    void addChild(world::IObject* child) override
    {
        // The casts are unchecked, so a child must be a FakeObject. Both directions of the link
        // are set here: getNextSibling needs the parent pointer as well as the entry in the
        // parent's list. The list holds plain pointers and owns nothing.
        children.push_back(static_cast<FakeObject*>(child));
        static_cast<FakeObject*>(child)->parent = this;
    }
    void removeChild(world::IObject*) override {}
    void addSibling(world::IObject*) override {}
    void removeSibling(world::IObject*) override {}
    // This sets the upward link alone. An object attached this way is missing from the parent's
    // children, so it has a root parent but getNextSibling finds no entry for it and returns null.
    void setParent(world::IObject* p) override { parent = static_cast<FakeObject*>(p); }
    void clearRootCache() override {}
    void handleInput(IPlayer*, const io::PlayerInputSnapshot*, float) override {}
    void handleMessage(u32, u32) override {}
    i8 getInputId() override { return -1; }
    void setInputId(i8) override {}
    i8 getChildIndex() override { return -1; }
    void setChildIndex(i8) override {}
    world::IObject* getParent() override { return parent; }
    world::IObject* getNextSibling() override
    {
        if (!parent) return nullptr;
        auto& s = parent->children;
        // Siblings are not stored but looked up by position in the parent's list. Writing the
        // bound as i + 1 < size keeps an empty list from wrapping around and leaves the last child
        // without a successor: of children a, b, c, asking b gives c and asking c gives null.
        for (size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] == this) return s[i + 1];
        return nullptr;
    }
    world::IObjectTemplate* getTemplate() override { return objectTemplate; }
    u32 getObjectId() override { return 0; }
    world::IObject* getRootParent() override
    {
        // An object without a parent is its own root. The walk ends at the first null parent, so
        // the parent links must not form a cycle.
        FakeObject* o = this;
        while (o->parent)
            o = o->parent;
        return o;
    }

    std::vector<FakeObject*> children;
    FakeObject* parent = nullptr;

protected:
    // Being protected, the destructor cannot be reached by a plain delete from a test; objects go
    // away through release.
    ~FakeObject() override = default;

private:
    world::IObjectTemplate* objectTemplate;
    IBase* networkable = nullptr;
    std::string name;
    Vec3 position;
    Mat4 matrix = Mat4::identity();
};

// A vehicle, seat or soldier: a world object that answers the player-control interface;
// its vehicle id is its PCO value.
class FakeControlObject final : public FakeObject, public testsupport::PlayerControlStub
{
public:
    FakeControlObject(world::IObjectTemplate* t, i32 pcoValue) : FakeObject(t) { vehicleId = pcoValue; }

    // The object counterparts of both base classes are overridden here and sent to FakeObject, so
    // there is one reference count whichever interface a caller holds.
    u32 addRef() override { return FakeObject::addRef(); }
    u32 release() override { return FakeObject::release(); }
    IBase* queryInterface(u32 iid) override
    {
        // The cast moves the pointer to the player-control base, which lies at another address
        // than the FakeObject part. Other interface ids go to FakeObject.
        if (iid == world::IPlayerControlObject::IID) return static_cast<world::IPlayerControlObject*>(this);
        return FakeObject::queryInterface(iid);
    }

private:
    ~FakeControlObject() override = default;
};

// A networkable whose state is one 16-bit value; bound to an owner object unless it is
// free-standing. It records the mask and kind of its last write and the bit position at
// which each read began.
class FakeNetworkable final : public RefCounted<INetworkable, INetworkablePrediction>
{
public:
    // The base priority is copied from info once, or is 1 without one. A later setNetworkableInfo
    // replaces the info but leaves the priority as it was.
    explicit FakeNetworkable(world::IObject* owner, world::NetworkableInfo* info = nullptr)
        : owner(owner), info(info), basePriority(info ? info->getBasePriority() : 1.0f)
    {
    }

    IBase* queryInterface(u32 iid) override
    {
        if (iid == IBase::IID || iid == INetworkable::IID) return static_cast<INetworkable*>(this);
        // Prediction is answered only while there is an owner, so a free-standing networkable
        // looks to callers like one that cannot predict. Calling bind later changes the answer.
        if (iid == INetworkablePrediction::IID && owner) return static_cast<INetworkablePrediction*>(this);
        return nullptr;
    }
    // world side
    void bind(world::IObject* o) override { owner = o; }
    void setNetworkableInfo(world::NetworkableInfo* i) override { info = i; }
    void setBasePriority(float p) override { basePriority = p; }
    // binding
    i32 getOwningPlayerId() override { return owningPlayer; }
    void setOwningPlayerId(i32 id) override { owningPlayer = id; }
    world::IObject* getOwnerObject() override { return owner; }
    void setFar(bool) override {}
    void predict(u32) override {}
    // state
    u32 defaultMask() override { return defaultBits; }
    // Reading the changed bits does not clear them. They are reported again on the next call until
    // the test sets the field to something else.
    void collectChangedMask(u32* out) override { *out = changed; }
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override
    {
        // The call is recorded before failWrite is looked at, so a write that is told to fail
        // still counts in writes and leaves its mask and kind, but puts nothing into the stream.
        writtenMask = mask;
        writtenKind = kind;
        ++writes;
        if (failWrite) return false;
        stream->writeUInt(value, 16);
        if (baseline)
        {
            // When reserve gives no room the value is left out of the baseline, yet the write
            // still succeeds if the stream took its 16 bits. The count is noted after the
            // reservation, so it includes the word just added.
            if (u16* at = baseline->reserve(1)) *at = value;
            baselineCountSeen = baseline->count;
        }
        return !stream->hasFailed();
    }
    void read(BitStream* stream, u32, u32 b, GhostBaseline* baseline) override
    {
        lastReadB = b;
        // The position is taken before the value is consumed, so it marks where this networkable's
        // data starts in the packet and not where it ends.
        readStarts.push_back(stream->getBitPosition());
        received = u16(stream->readUInt(16));
        if (baseline) baselineCountSeen = baseline->count;
    }
    bool appendBaseline(GhostBaseline* baseline) override
    {
        // All words are asked for in one reservation. If it is refused, false is returned before
        // anything is stored; otherwise each word gets the same value, so baselineWords sets the
        // size and value the content.
        u16* at = baseline->reserve(baselineWords);
        if (!at) return false;
        for (u32 i = 0; i < baselineWords; ++i)
            at[i] = value;
        return true;
    }
    u32 maskBitCount() override { return maskBits; }
    u16 getNetworkId() override { return id; }
    void setNetworkId(u16 n) override { id = n; }
    world::NetworkableInfo* getNetworkableInfo() override { return info; }
    float getBasePriority() override { return basePriority; }
    u8 getMark() override { return mark; }
    void setMark(u8 m) override { mark = m; }

    world::IObject* owner;
    world::NetworkableInfo* info;
    float basePriority;
    i32 owningPlayer = -1;
    u16 id = 0;
    u8 mark = 0;
    u16 value = 0;
    u16 received = 0;
    // This is merely what maskBitCount reports. The value travels as 16 bits whatever the mask or
    // this count says.
    u32 maskBits = 16;
    u32 defaultBits = 0xFFFFFFFFu;
    u32 changed = 0;
    u32 baselineWords = 1;
    bool failWrite = false;
    u32 writtenMask = 0;
    u32 writtenKind = 0;
    u32 writes = 0;
    u16 baselineCountSeen = 0;
    u32 lastReadB = 0;
    std::vector<u32> readStarts;

private:
    ~FakeNetworkable() override = default;
};

// A player that answers the networkable interface with a free-standing networkable; a
// network player (remote on the server) when `network` is set.
class FakeNetPlayer final : public RefCounted<IPlayer>
{
public:
    FakeNetPlayer(i32 id, INetworkable* networkable) : id(id), networkable(networkable) {}
    ~FakeNetPlayer() override = default;
    IBase* queryInterface(u32 iid) override
    {
        // A player without a networkable answers null here, since the pointer is handed on as it
        // is.
        if (iid == INetworkable::IID) return networkable;
        return iid == IBase::IID || iid == IPlayer::IID ? this : nullptr;
    }
    u32 getClassId() override { return 0; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    void setFlags(const PlayerFlagPair&) override {}
    bool testFlags(const PlayerFlagPair& pair) override
    {
        // The network flag is the one flag this player can have. A test passes when the bits in
        // pair.set are all present and those in pair.clear all absent, so a local player, with
        // flags 0, passes a pair that sets nothing.
        const u32 flags = network ? PlayerFlags::isNetwork.set : 0u;
        return (flags & pair.set) == pair.set && (flags & pair.clear) == 0;
    }
    void notify(i32, i32) override {}
    u32 getUserValue() override { return 0; }
    void setUserValue(u32) override {}
    void handleInput(const io::PlayerInputSnapshot&, float) override {}
    world::ICamera* getCamera() override { return nullptr; }
    world::IObject* getVehicle() override { return vehicle; }
    // Refusing leaves the vehicle untouched; a test that wants one assigns the vehicle field
    // directly.
    bool setVehicle(world::IObject*, i32) override { return false; }
    i32 getInputId() override { return 0; }
    i32 getPlayerId() override { return id; }
    void setPlayerId(i32 n) override { id = n; }
    // Remoteness and the network flag are one field, so this also changes what testFlags answers.
    void setRemote(bool r) override { network = r; }
    bool isRemote() override { return network; }
    void setBot(bool) override {}
    bool isBot() override { return false; }
    i32 getTeam() override { return 1; }
    bool isSpawned() override { return true; }
    world::FreeCamera* getFreeCamera() override { return nullptr; }
    PlayerRanking getRanking() override { return {}; }

    i32 id;
    INetworkable* networkable;
    bool network = false;
    world::IObject* vehicle = nullptr;
    std::string name = "player";
};

// A game object that is a game server: it records what the registry tells it.
class RecordingServerGame final : public kv::game::Game, public IGameServerScope, public INetGame
{
public:
    static constexpr u32 ClassId = 99741;

    // This one pair of overrides serves the game base and both net interfaces, so references taken
    // through any of them share refCount.
    u32 addRef() override { return ++refCount; }
    u32 release() override
    {
        const u32 count = --refCount;
        if (count == 0) delete this;
        return count;
    }
    IBase* queryInterface(u32 iid) override
    {
        // With several bases the interfaces sit at different addresses, so each id needs the cast
        // to its own base before the pointer becomes an IBase.
        if (iid == IGameServerScope::IID) return static_cast<IGameServerScope*>(this);
        if (iid == INetGame::IID) return static_cast<INetGame*>(this);
        return iid == IBase::IID || iid == kv::game::IGame::IID ? static_cast<kv::game::IGame*>(this)
                                                                : nullptr;
    }
    void reportDamage(const Pos3&, const kv::game::DamageReport&) override {}
    std::string getGameLevelPath() override { return {}; }
    bool changePlayerName(const std::string&) override { return false; }
    void setPlayerTeam(IPlayer*, i32) override {}

    void scopeRangedDescriptor(NetworkableDescriptor* d) override
    {
        // The call is noted before it is passed on, so entries stay in order of arrival even if
        // the relay causes further calls. Descriptor 7 gives the text "ranged 7".
        calls.push_back("ranged " + idOf(d));
        if (relay) relay->scopeRangedDescriptor(d);
    }
    void removeDescriptor(NetworkableDescriptor* d) override
    {
        calls.push_back("remove " + idOf(d));
        if (relay) relay->removeDescriptor(d);
    }
    void addGlobalDescriptor(NetworkableDescriptor* d) override
    {
        calls.push_back("global " + idOf(d));
        if (relay) relay->addGlobalDescriptor(d);
    }
    void objectCreatedOnConnection(u32 connection, u16 netId) override
    {
        calls.push_back("created " + std::to_string(connection) + " " + std::to_string(netId));
    }
    void resyncConfirmed(u32 connection) override { calls.push_back("resync " + std::to_string(connection)); }

    std::vector<std::string> calls;
    // Also told every scope call, as the game server's connections are; null: none.
    IGameServerScope* relay = nullptr;

private:
    ~RecordingServerGame() override = default;
    static std::string idOf(NetworkableDescriptor* d) { return std::to_string(d->id); }
    // The count starts at one for whoever created the game; the release that brings it to zero
    // deletes it.
    u32 refCount = 1;
};

// Makes a RecordingServerGame the current game object (null when it cannot).
RecordingServerGame* startRecordingServer();

// Owns the templates, objects and networkables a test makes and installs a fresh registry
// (removing it again afterwards).
class RegistryFixture : public ::testing::Test
{
protected:
    RegistryFixture() { registry = createNetworkableDescriptorManager(); }
    ~RegistryFixture() override
    {
        // The registry goes first, while the networkables that were registered with it still
        // exist. The infos go last, because networkables keep plain pointers to them.
        destroyNetworkableDescriptorManager();
        for (IBase* o : owned)
            o->release();
        for (world::NetworkableInfo* i : infos)
            i->release();
    }

    FakeTemplate* makeTemplate(u32 classId, const std::string& name)
    {
        auto* t = new FakeTemplate(classId);
        t->setName(name);
        // Both template makers draw from the same counter, so ids run 100, 101, 102 and so on
        // without repeating within a test.
        t->setId(nextTemplateId++);
        owned.push_back(t);
        return t;
    }
    world::RotationalBundleTemplate* makeRotationalTemplate(const std::string& name)
    {
        auto* t = new world::RotationalBundleTemplate;
        t->setName(name);
        t->setId(nextTemplateId++);
        owned.push_back(t);
        return t;
    }
    world::NetworkableInfo* makeInfo(bool unique, bool forceId, float priority = 1.0f)
    {
        auto* i = new world::NetworkableInfo;
        i->setIsUnique(unique);
        i->setForceNetworkableId(forceId);
        i->setBasePriority(priority);
        infos.push_back(i);
        return i;
    }
    // An object (a player control object when pcoValue >= 0) under parent, with a
    // networkable unless withNetworkable is false.
    FakeObject* make(world::IObjectTemplate* t, FakeObject* parent = nullptr, i32 pcoValue = -1,
                     world::NetworkableInfo* info = nullptr, bool withNetworkable = true)
    {
        // A value of 0 already makes a control object; the default of -1 makes a plain one.
        FakeObject* o =
            pcoValue >= 0 ? static_cast<FakeObject*>(new FakeControlObject(t, pcoValue)) : new FakeObject(t);
        owned.push_back(static_cast<world::IObject*>(o));
        if (parent) parent->addChild(o);
        if (withNetworkable) attach(o, info);
        return o;
    }
    // Attaching a second networkable replaces the first on the object, while the earlier one stays
    // in owned and is released at teardown.
    FakeNetworkable* attach(FakeObject* o, world::NetworkableInfo* info = nullptr)
    {
        auto* n = new FakeNetworkable(o, info);
        // FakeNetworkable reaches IBase through two interfaces, so the cast names the one to go
        // through.
        owned.push_back(static_cast<INetworkable*>(n));
        o->setComponent(world::ComponentId::Networkable, static_cast<INetworkable*>(n));
        return n;
    }
    FakeNetworkable* freeStanding(float priority)
    {
        auto* n = new FakeNetworkable(nullptr);
        n->basePriority = priority;
        owned.push_back(static_cast<INetworkable*>(n));
        return n;
    }
    // The downcast is unchecked; use it for objects whose networkable came from attach.
    static FakeNetworkable* net(world::IObject* o) { return static_cast<FakeNetworkable*>(networkableOf(o)); }

    NetworkableDescriptorManager* registry = nullptr;
    std::vector<IBase*> owned;
    std::vector<world::NetworkableInfo*> infos;
    u32 nextTemplateId = 100;
};
} // namespace reptest
