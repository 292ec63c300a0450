/*
 * Packs a kit's owner and team into few bits by shifting both up by one, so that -1 travels as 0.
 */
#include "game/networkables/KitNetworkable.h"

#include "net/BitStream.h"

namespace vesk::tyr3::net
{
namespace
{
// bitsNeeded(257): owner ids -1 to 255 shifted by one.
constexpr u32 KitOwnerBits = 9;
} // namespace

void KitNetworkable::writeOwnerId(BitStream* stream, i32 ownerId)
{
    if (ownerId < -1 || ownerId > MaxOwnerId)
        stream->failValueRange();
    else
        stream->writeUInt(u32(ownerId + 1), KitOwnerBits);
}

// Nine bits can hold up to 511, which gives 510 here; the base class's read refuses results above
// MaxOwnerId.
i32 KitNetworkable::readOwnerId(BitStream* stream)
{
    return i32(stream->readUInt(KitOwnerBits)) - 1;
}

void KitNetworkable::writeTeam(BitStream* stream, i32 team)
{
    // The shifted team runs from 0 to 8, and both sides must pass the same bounds to the stream.
    if (team < -1 || team > MaxTeam)
        stream->failValueRange();
    else
        stream->writeRanged(u32(team + 1), 0, MaxTeam + 1);
}

i32 KitNetworkable::readTeam(BitStream* stream)
{
    return i32(stream->readRanged(0, MaxTeam + 1)) - 1;
}
} // namespace vesk::tyr3::net
