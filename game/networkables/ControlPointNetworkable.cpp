/*
 * Replicates a control point's team and active flag through a ring of records. On the sending side
 * collectChangedMask samples the point into a new record and marks what differs, and write sends
 * whatever the newest record holds without sampling again. On the receiving side read decodes into
 * a record and then sets the point from it. The mask goes first, and read must take the fields in
 * write's order.
 */
#include "game/networkables/ControlPointNetworkable.h"

#include "foundation/Log.h"
#include "game/rules/ControlPoint.h"
#include "net/BitStream.h"
#include "game/networkables/NetworkableHelpers.h"

namespace vesk::tyr3::net
{
namespace
{
constexpr u32 PointTeamMagnitudeBits = 3;
} // namespace

bool ControlPointNetworkable::init(world::IObject* bound)
{
    point = kv::game::KVControlPoint::from(bound);
    if (!point) return false;
    // Seeds only the team; controlled keeps its default of 0.
    ring.at(0).team = point->getTeam();
    return true;
}

void ControlPointNetworkable::collectChangedMask(u32* out)
{
    if (!point || !out) return;
    // Copied by value before advance makes another record the newest.
    const ControlPointStateRecord previous = ring.newest();
    ControlPointStateRecord& r = ring.advance();
    r.team = point->getTeam();
    r.controlled = point->isActive() ? 1 : 0;
    if (r.team != previous.team) *out |= Team;
    if (r.controlled != previous.controlled) *out |= Controlled;
}

bool ControlPointNetworkable::write(BitStream* stream, GhostBaseline*, u32 mask, u32)
{
    if (!stream || !point) return false;
    checkMode(stream, false);
    const ControlPointStateRecord& r = ring.newest();
    // defaultMask returns 0xFFFFFFFF, which becomes 3 here, because the mask field has only two
    // bits.
    mask &= (1u << MaskBits) - 1;
    stream->writeUInt(mask, MaskBits);
    if (mask & Team)
    {
        // Only the low three bits of the magnitude travel.
        stream->writeBool(r.team < 0);
        // Negating as unsigned is defined even for the lowest i32. Team -2 goes out as true and 2,
        // and read turns that back into -2.
        stream->writeUInt(r.team < 0 ? 0u - u32(r.team) : u32(r.team), PointTeamMagnitudeBits);
    }
    if (mask & Controlled) stream->writeBool(r.controlled != 0);
    return finishWrite(stream);
}

void ControlPointNetworkable::read(BitStream* stream, u32, u32 reset, GhostBaseline*)
{
    if (!stream || !point) return;
    checkMode(stream, true);
    ControlPointStateRecord& r = ring.startRead(takeReset(reset != 0, false));
    const ControlPointStateRecord before = r;
    const u32 mask = stream->readUInt(MaskBits);
    if (mask & Team)
    {
        const bool negative = stream->readBool();
        const i32 magnitude = i32(stream->readUInt(PointTeamMagnitudeBits));
        r.team = negative ? -magnitude : magnitude;
    }
    if (mask & Controlled) r.controlled = stream->readBool() ? 1 : 0;
    if (stream->hasFailed())
    {
        // A truncated update applies nothing (its zeros are no team).
        KV_LOG_ERROR << "read error";
        stream->getAndClearError();
        r = before;
        return;
    }
    if (mask & Team) point->setTeam(r.team);
    if (mask & Controlled) point->setActiveFlag(r.controlled != 0);
}
} // namespace vesk::tyr3::net
