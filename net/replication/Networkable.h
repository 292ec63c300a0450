// The networkable: the replication part of one world object, of a player or of a game-wide
// manager. It writes its state into packets, reads the peer's state back, appends it to a
// baseline record and says which of its state bits changed. The network id the descriptor
// registry gives it names the replicated unit on every machine.
//
// A networkable of a world object also answers its prediction interface (INetworkablePrediction),
// which names its owner object and the player who controls it and predicts its ghost; one
// without it is free-standing (a player's, the spawn-point and score managers').
//
//   INetworkable* n = queryInterfaceAs<INetworkable>(object->getComponent(
//       world::ComponentId::Networkable, world::ComponentId::Networkable));
//   if (n) n->write(stream, nullptr, n->defaultMask(), 0);
#pragma once

#include "net/replication/NetworkableOwnership.h"
#include "world/NetworkableInfoManager.h"

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::net
{
class BitStream;

// The ghost manager's baseline record: 512 16-bit words and their fill count. A networkable
// appends at word count and raises it by the words it reserves.
struct GhostBaseline
{
    static constexpr u32 CapacityWords = 512;

    u16 words[CapacityWords] = {};
    u16 count = 0;

    // The next n words, or null (nothing reserved) when they would pass the capacity.
    u16* reserve(u32 n)
    {
        if (n > CapacityWords - count) return nullptr;
        u16* at = words + count;
        count = u16(count + n);
        return at;
    }
};

// The networkable as the replication sees it (the world binds it through the base).
class INetworkable : public world::INetworkable
{
public:
    static constexpr u32 IID = world::INetworkable::IID;

    // ---- state
    // The state bits written when the caller asks for the defaults.
    virtual u32 defaultMask() = 0;
    // The state bits changed since the last call.
    virtual void collectChangedMask(u32* out) = 0;
    virtual bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) = 0;
    virtual void read(BitStream* stream, u32 a, u32 b, GhostBaseline* baseline) = 0;
    // False when the state does not fit into the baseline.
    virtual bool appendBaseline(GhostBaseline* baseline) = 0;
    // The bits of its state mask: the least room a stream needs for its state.
    virtual u32 maskBitCount() = 0;

    // ---- what the registry and the ghosts keep on it
    virtual u16 getNetworkId() = 0;
    virtual void setNetworkId(u16 id) = 0;
    // Null when it has none.
    virtual world::NetworkableInfo* getNetworkableInfo() = 0;
    virtual float getBasePriority() = 0;
    virtual u8 getMark() = 0;
    virtual void setMark(u8 mark) = 0;

protected:
    ~INetworkable() override = default;
};

// The second interface of a world object's networkable: the owner player and object it
// is bound to, and a client's per-frame prediction of the ghost between received states.
class INetworkablePrediction : public INetworkableOwnership
{
public:
    static constexpr u32 IID = INetworkableOwnership::IID;

    // The object the networkable belongs to; null while it names none.
    virtual world::IObject* getOwnerObject() = 0;
    // Set by the client before predict: a far ghost is put to rest.
    virtual void setFar(bool far) = 0;
    // now: the client's time stamp, in the milliseconds of the stamps read.
    virtual void predict(u32 now) = 0;

protected:
    ~INetworkablePrediction() override = default;
};

// The networkable of a world object (null when it has none).
INetworkable* networkableOf(world::IObject* object);
// The owner object of a bound networkable; null for a free-standing one.
world::IObject* ownerObjectOf(INetworkable* networkable);
} // namespace vesk::tyr3::net
