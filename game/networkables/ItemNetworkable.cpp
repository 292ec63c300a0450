/*
 * Carries a held item's state from its owner to ghosts. On the sending side collectChangedMask
 * samples the bound object into the next ring record and reports which parts differ, and write
 * then sends the newest record's parts named in the mask. On the receiving side read starts a
 * record, fills in the parts present, checks it and hands it to apply. Writer and reader share the
 * part order and PartBits, so a change to one needs the same change in the other.
 */
#include "game/networkables/ItemNetworkable.h"

#include "foundation/Log.h"
#include "game/items/KVItem.h"
#include "net/BitStream.h"
#include "game/networkables/NetworkableHelpers.h"
#include "game/networkables/NetworkableMath.h"

namespace vesk::tyr3::net
{
namespace
{
constexpr u32 ItemRawBits = 32;

bool within(i32 v, i32 low, i32 high)
{
    return v >= low && v <= high;
}
} // namespace

bool CarriedItemNetworkable::init(world::IObject* bound)
{
    // When the object is no KVItem, item stays null and collecting, writing and reading return
    // early.
    item = dynamic_cast<kv::game::KVItem*>(bound);
    if (!item) return false;
    sample(ring.at(0));
    return true;
}

void CarriedItemNetworkable::sample(ItemStateRecord& r)
{
    const Mat4* m = item->getAbsoluteMatrix();
    r.position = m ? translationOf(*m) : Vec3();
    r.ownerId = item->holderPlayerId;
    // A class without an item type has a zero bit here, so its records keep -1 and the comparison
    // finds no change.
    if (bits.itemType) r.itemType = item->itemType;
    r.active = item->isEnabled() ? 1 : 0;
    r.team = item->getTeam();
}

// Advances the ring on each call, so a change is reported once and the caller has to keep its bit
// until it is sent. Bits already in out stay set.
void CarriedItemNetworkable::collectChangedMask(u32* out)
{
    if (!item || !out) return;
    const ItemStateRecord previous = ring.newest();
    ItemStateRecord& r = ring.advance();
    // Parts that sample leaves alone must start from the last record, not from what this slot held
    // sixteen steps ago.
    r = previous;
    sample(r);
    u32 mask = 0;
    if (r.position != previous.position) mask |= bits.position;
    if (r.ownerId != previous.ownerId) mask |= bits.ownerId;
    if (r.itemType != previous.itemType) mask |= bits.itemType;
    if (r.active != previous.active) mask |= bits.active;
    if (r.team != previous.team) mask |= bits.team;
    *out |= mask;
}

bool CarriedItemNetworkable::write(BitStream* stream, GhostBaseline*, u32 mask, u32)
{
    if (!stream || !item) return false;
    checkMode(stream, false);
    const ItemStateRecord& r = ring.newest();
    // The default mask 0xFFFFFFFF becomes 0x1F for an item (5 bits) and 0x0F for a kit (4 bits).
    mask &= (1u << bits.maskBits) - 1;
    stream->writeUInt(mask, bits.maskBits);
    if (mask & bits.position) stream->writeVec3(r.position);
    if (mask & bits.ownerId) writeOwnerId(stream, r.ownerId);
    if (mask & bits.itemType) stream->writeUInt(u32(r.itemType), ItemRawBits);
    if (mask & bits.active) stream->writeBool(r.active != 0);
    if (mask & bits.team) writeTeam(stream, r.team);
    return finishWrite(stream);
}

void CarriedItemNetworkable::read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline*)
{
    if (!stream || !item) return;
    checkMode(stream, true);
    const bool fresh = takeReset(reset != 0, true);
    // A reset does not clear slot 0, so the first read still finds init's sample there for parts
    // the update lacks.
    ItemStateRecord& r = ring.startRead(fresh);
    const ItemStateRecord before = r;
    r.stamp = stamp;
    const u32 mask = stream->readUInt(bits.maskBits);
    if (mask & bits.position) r.position = stream->readVec3();
    if (mask & bits.ownerId) r.ownerId = readOwnerId(stream);
    if (mask & bits.itemType) r.itemType = i32(stream->readUInt(ItemRawBits));
    if (mask & bits.active) r.active = stream->readBool() ? 1 : 0;
    if (mask & bits.team) r.team = readTeam(stream);
    if (!finishRead(stream)) return;
    // Values from a peer: an owner no player can be, a team no side has or a place that
    // is no number leave the item as it was.
    if (!isFinite(r.position) || !within(r.ownerId, -1, MaxOwnerId) || !within(r.team, -1, MaxTeam))
    {
        KV_LOG_ERROR << "error reading data: item owner " << r.ownerId << ", team " << r.team;
        // The next read copies this record forward, so refused values must not stay in it. The
        // copy holds the old stamp, hence the new one is set again.
        r = before;
        r.stamp = stamp;
        return;
    }
    if (mask != 0) apply(r, mask);
}

void CarriedItemNetworkable::apply(const ItemStateRecord& r, u32 mask)
{
    if (mask & bits.position)
    {
        // The update has a position but no rotation, and the setter replaces the whole
        // transformation, so the current rotation is put back with it.
        const Mat4* m = item->getAbsoluteMatrix();
        Quat rotation;
        rotation.fromMatrix(m ? *m : Mat4::identity());
        setObjectTransformationFromQuat(item, rotation, r.position.x, r.position.y, r.position.z);
    }
    if (mask & bits.ownerId) item->holderPlayerId = r.ownerId;
    if (mask & bits.itemType) item->itemType = r.itemType;
    if (mask & bits.active)
    {
        if (r.active)
            item->enable();
        else
            item->disable();
    }
    if (mask & bits.team) item->setTeam(r.team);
}

// Full 32 bits carry the sign: -1 goes out as 0xFFFFFFFF and the cast in readOwnerId turns it back
// into -1.
void ItemNetworkable::writeOwnerId(BitStream* stream, i32 ownerId)
{
    stream->writeUInt(u32(ownerId), ItemRawBits);
}

i32 ItemNetworkable::readOwnerId(BitStream* stream)
{
    return i32(stream->readUInt(ItemRawBits));
}

void ItemNetworkable::writeTeam(BitStream* stream, i32 team)
{
    stream->writeUInt(u32(team), ItemRawBits);
}

i32 ItemNetworkable::readTeam(BitStream* stream)
{
    return i32(stream->readUInt(ItemRawBits));
}
} // namespace vesk::tyr3::net
