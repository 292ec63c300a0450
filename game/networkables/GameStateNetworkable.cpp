/*
 * Adapts game objects that serialise themselves to the networkable interface. One class template
 * forwards mask, write, read and init calls to its owner, and the readInto overloads even out the
 * owners' different readState signatures. Each factory function supplies the bit counts for its
 * owner type, and make creates the object and binds it.
 */
#include "game/networkables/GameStateNetworkable.h"

#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "net/BitStream.h"

namespace vesk::tyr3::net
{
namespace
{
// The owners' reads differ only in whether they take the stamp.
void readInto(kv::game::KVPlayer& p, BitStream& s, u32 stamp, bool reset)
{
    p.readState(s, stamp, reset);
}
// For a KVPlayer the plain overload wins over this template, as C++ prefers a non-template on an
// equal match. Both must be declared before the class, whose call would not find them later.
template <class Owner> void readInto(Owner& o, BitStream& s, u32, bool reset)
{
    o.readState(s, reset);
}

template <class Owner> class GameStateNetworkable final : public NetworkableBase
{
public:
    GameStateNetworkable(Owner& owner, u32 maskBits, u32 reservedBits)
        : owner(owner), maskBits(maskBits), reservedBits(reservedBits)
    {
    }

    // Free-standing: without a prediction part the registry gives it a descriptor of its own.
    IBase* queryInterface(u32 iid) override
    {
        return iid == INetworkablePrediction::IID ? nullptr : NetworkableBase::queryInterface(iid);
    }
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. A width of 4 gives 0xF.
    u32 defaultMask() override { return maskBits >= 32 ? 0xFFFFFFFFu : (1u << maskBits) - 1; }
    void collectChangedMask(u32* out) override
    {
        if (out) owner.updateStateMask(*out);
    }
    bool write(BitStream* stream, GhostBaseline*, u32 mask, u32) override
    {
        return stream && owner.writeState(*stream, mask);
    }
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline*) override
    {
        if (stream) readInto(owner, *stream, stamp, takeReset(reset != 0, false));
    }
    bool appendBaseline(GhostBaseline*) override { return true; }
    u32 maskBitCount() override { return reservedBits; }

private:
    ~GameStateNetworkable() override = default;
    // The bound object is ignored, so binding to null works; the owner decides whether it
    // succeeds.
    bool init(world::IObject*) override { return owner.initNetworkable(); }

    Owner& owner;
    u32 maskBits;
    u32 reservedBits;
};

template <class Owner> INetworkable* make(Owner* owner, u32 maskBits, u32 reservedBits)
{
    // Must come before the owner is dereferenced, because the networkable holds a reference, which
    // cannot be null.
    if (!owner) return nullptr;
    auto* n = newNetworkable<GameStateNetworkable<Owner>>(*owner, maskBits, reservedBits);
    if (n) n->bind(nullptr);
    return n;
}
} // namespace

INetworkable* makeGameStateNetworkable(kv::game::KVPlayer* player)
{
    return make(player, kv::game::KVPlayer::StateMaskBits, kv::game::KVPlayer::StateMaskBits);
}

INetworkable* makeGameStateNetworkable(kv::game::ScoreManager* scores)
{
    return make(scores, kv::game::ScoreManager::MaskBits, kv::game::ScoreManager::MaskBits);
}

// The two widths differ here: defaultMask covers just the groups, while maskBitCount also reports
// the six bits of the count.
INetworkable* makeGameStateNetworkable(kv::game::KVSpawnPointManager* spawnPoints)
{
    // The group count (6 bits) comes before the mask.
    return make(spawnPoints, kv::game::KVSpawnPointManager::MaxReplicatedGroups,
                kv::game::KVSpawnPointManager::MaxReplicatedGroups + 6);
}
} // namespace vesk::tyr3::net
