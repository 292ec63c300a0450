/*
 * Replicates the rounds in a firearm's first magazine and the number of its magazines. Both counts
 * may be -1, so they travel one higher, in widths that limitsOf derives from the template on each
 * side. The sender goes through sample and write; the receiver decodes, caps the counts and has
 * apply change the magazine list. Both peers need the same template limits, or the fields are read
 * at the wrong width.
 */
#include "game/networkables/FireArmsNetworkable.h"

#include "foundation/Log.h"
#include "game/weapons/KVFireArms.h"
#include "net/BitStream.h"
#include "game/networkables/NetworkableHelpers.h"

#include <algorithm>

namespace vesk::tyr3::net
{
namespace
{
struct MagazineLimits
{
    i32 magSize = -1;
    i32 numOfMag = -1;
    u32 ammoBits = 1;
    u32 magazineBits = 1;
};

// The + 2 counts the values from -1 to the limit. A magazine size of 30 gives 32 of them, with -1
// sent as 0 and 30 as 31; a limit of -1 leaves one value.
MagazineLimits limitsOf(kv::game::KVFireArms* f)
{
    MagazineLimits l;
    if (kv::game::KVFireArmsTemplate* t = f->getFireArmsTemplate())
    {
        // A template value below -1 counts as none.
        l.magSize = std::max(t->magSize, -1);
        l.numOfMag = std::max(t->numOfMag, -1);
    }
    l.ammoBits = BitStream::bitsNeeded(u32(l.magSize + 2));
    l.magazineBits = BitStream::bitsNeeded(u32(l.numOfMag + 2));
    return l;
}
} // namespace

bool FireArmsNetworkable::init(world::IObject* bound)
{
    firearm = dynamic_cast<kv::game::KVFireArms*>(bound);
    if (!firearm) return false;
    // sample reads through firearm, so the pointer must be set and checked first.
    sample(ring.at(0));
    return true;
}

void FireArmsNetworkable::sample(FireArmsStateRecord& r)
{
    const std::vector<i32>& list = firearm->getMagazineList();
    r.ammo = list.empty() ? 0 : list.front();
    r.magazines = limitsOf(firearm).numOfMag == -1 ? -1 : i32(list.size());
}

void FireArmsNetworkable::collectChangedMask(u32* out)
{
    if (!firearm || !out) return;
    if (firearm->flags & world::ObjectFlags::IsDisabled) return;
    const FireArmsStateRecord previous = ring.newest();
    FireArmsStateRecord& r = ring.advance();
    sample(r);
    if (r.ammo != previous.ammo) *out |= Ammo;
    if (r.magazines != previous.magazines) *out |= Magazines;
}

bool FireArmsNetworkable::write(BitStream* stream, GhostBaseline*, u32 mask, u32)
{
    if (!stream || !firearm) return false;
    checkMode(stream, false);
    const FireArmsStateRecord& r = ring.newest();
    const MagazineLimits l = limitsOf(firearm);
    mask &= (1u << MaskBits) - 1;
    stream->writeUInt(mask, MaskBits);
    if (mask & Ammo)
    {
        // Checked before the cast, where anything below -1 would wrap to a huge number.
        if (r.ammo < -1 || r.ammo > l.magSize)
            stream->failValueRange();
        else
            stream->writeUInt(u32(r.ammo + 1), l.ammoBits);
    }
    if (mask & Magazines)
    {
        if (r.magazines < -1)
            stream->failValueRange();
        else
            stream->writeRanged(u32(r.magazines + 1), 0, u32(l.numOfMag + 1));
    }
    return finishWrite(stream);
}

void FireArmsNetworkable::read(BitStream* stream, u32, u32 reset, GhostBaseline*)
{
    if (!stream || !firearm) return;
    checkMode(stream, true);
    FireArmsStateRecord& r = ring.startRead(takeReset(reset != 0, false));
    const MagazineLimits l = limitsOf(firearm);
    const u32 mask = stream->readUInt(MaskBits);
    if (mask & Ammo) r.ammo = i32(stream->readUInt(l.ammoBits)) - 1;
    if (mask & Magazines) r.magazines = i32(stream->readUInt(l.magazineBits)) - 1;
    if (!finishRead(stream)) return;
    // Counts from a peer stay within what the template holds before the list grows.
    r.ammo = std::min(r.ammo, l.magSize);
    // The field can hold more than the limit: with 4 magazines the codes are 0 to 5, but three
    // bits reach 7, which decodes to 6 and is cut to 4 here.
    r.magazines = std::min(r.magazines, std::max(l.numOfMag, 1));
    if (mask != 0) apply(r, mask);
}

// The resize comes first, so a list that was empty has a front for the ammo. It adds full
// magazines at the back and also removes from there: {12, 30} with a count of 3 and 7 rounds
// becomes {12, 30, 30} and then {7, 30, 30}.
void FireArmsNetworkable::apply(const FireArmsStateRecord& r, u32 mask)
{
    std::vector<i32>& list = firearm->getMagazineList();
    const MagazineLimits l = limitsOf(firearm);
    // A count of -1 (no count) never resizes a list whose template keeps one.
    if ((mask & Magazines) && l.numOfMag != -1 && r.magazines >= 0 && i32(list.size()) != r.magazines)
        list.resize(std::size_t(r.magazines), l.magSize);
    if ((mask & Ammo) && l.magSize != -1 && r.magazines > 0 && !list.empty()) list.front() = r.ammo;
}
} // namespace vesk::tyr3::net
