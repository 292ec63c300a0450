/*
 * Replicates an object's transformation, physics state, hit points and team. collectChangedMask
 * samples the object into the ring and marks what differs from the record before, and write sends
 * those fields of the newest record. read parses them into a record and applies it straight away
 * on a reset. appendBaseline saves the newest state into a shared buffer; when write or read is
 * given such a buffer, it takes one saved state out of it and codes position and both velocities
 * against that.
 */
#include "game/networkables/SimpleObjectNetworkable.h"

#include "world/physics/PhysicsNode.h"

#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "game/networkables/NetworkableHelpers.h"
#include "game/networkables/NetworkableMath.h"
#include "net/BitStream.h"
#include "world/IArmor.h"
#include "world/IObject.h"
#include "world/PhysicsInterfaces.h"

#include <cmath>
#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
constexpr float PositionPrecision = 0.0005f;
constexpr float VelocityPrecision = 0.001f;
constexpr float AccelerationPrecision = 0.0001f;
constexpr u32 QuatBits = 32;
constexpr u32 TeamBits = 2;

// The part of a record kept in a state buffer, in its saved order.
struct SavedState
{
    Vec3 position;
    Vec3 velocity;
    Vec3 acceleration;
    Vec3 rotationalVelocity;
    Vec3 rotationalAcceleration;
    Vec3 secondaryRotationalAcceleration;
    Vec3 secondaryAcceleration;
    Quat rotation;
};
// States are copied to and from the buffer as raw bytes of this struct, so its order and size are
// part of the saved format.
static_assert(sizeof(SavedState) == SimpleObjectNetworkable::SavedSize);

SavedState savedOf(const SimpleObjectStateRecord& r)
{
    // Filled by position: seven neighbours share one type, so a swapped pair would still compile
    // and save the wrong values.
    return {r.position,
            r.velocity,
            r.acceleration,
            r.rotationalVelocity,
            r.rotationalAcceleration,
            r.secondaryRotationalAcceleration,
            r.secondaryAcceleration,
            r.rotation};
}

bool finite(const SimpleObjectStateRecord& r)
{
    return isFinite(r.position) && isFinite(r.velocity) && isFinite(r.acceleration) &&
           isFinite(r.rotationalVelocity) && isFinite(r.rotationalAcceleration) &&
           isFinite(r.secondaryAcceleration) && isFinite(r.secondaryRotationalAcceleration) &&
           isFinite(r.rotation);
}

// The saved state at the buffer's count, which grows by the saved size; null when full.
u16* claimSaved(GhostBaseline* baseline)
{
    // appendBaseline fills the slot, while write and read take an earlier state out of it. Slots
    // are handed out one after another, so the objects have to come in the same order on each
    // pass.
    return baseline ? baseline->reserve(SimpleObjectNetworkable::SavedSize) : nullptr;
}

u32 maxHitPointsOf(world::IArmor* armor)
{
    const float max = armor->getMaxHitPoints();
    // The test comes before the conversion because a negative float cast to unsigned is undefined;
    // a NaN fails it as well and gives 0.
    return max > 0.0f ? u32(max) : 0u;
}
} // namespace

bool SimpleObjectNetworkable::init(world::IObject* bound)
{
    for (u32 i = 0; i < HistoryRing<SimpleObjectStateRecord>::Size; ++i)
        ring.at(i) = SimpleObjectStateRecord{};
    // sample reads the object member rather than bound, so that has to be set before init runs.
    // The team is not sampled here; the first collectChangedMask reports one that differs from the
    // default.
    if (bound) sample(ring.at(0));
    return true;
}

void SimpleObjectNetworkable::sample(SimpleObjectStateRecord& r)
{
    const Mat4 m = objectTransform(object);
    r.rotation.fromMatrix(m);
    r.position = Vec3(m.rows[3].x, m.rows[3].y, m.rows[3].z);
    if (world::IPhysicsNode* node = world::physics::physicsNodeOf(object))
    {
        r.velocity = node->getVelocity();
        // The record's acceleration fields hold forces and torques, and the secondary pair holds
        // the node's friction force and torque; apply puts them back through the matching setters.
        r.acceleration = node->getForce();
        r.rotationalVelocity = node->getAngularVelocity();
        r.rotationalAcceleration = node->getTorque();
        r.secondaryAcceleration = node->getFrictionForce();
        r.secondaryRotationalAcceleration = node->getFrictionTorque();
        r.atRest = node->isAtRest() ? 1 : 0;
    }
    // Rounded up, so that 0.2 hit points travel as 1 and an armour with some left does not arrive
    // as 0.
    if (world::IArmor* armor = armorOf(object)) r.hitPoints = i32(std::ceil(armor->getHitPoints()));
}

void SimpleObjectNetworkable::collectChangedMask(u32* out)
{
    if (!object || !out) return;
    // A disabled object keeps its last state: nothing is sampled.
    if (object->flags & world::ObjectFlags::IsDisabled) return;
    const SimpleObjectStateRecord previous = ring.newest();
    SimpleObjectStateRecord& r = ring.advance();
    // Fields that sample skips, such as the motion when there is no node, carry over from the last
    // record.
    r = previous;
    sample(r);
    r.team = object->heldByTeam;
    // The object stands exactly where the sent rotation and position put it.
    setObjectTransformationFromQuat(object, r.rotation, r.position.x, r.position.y, r.position.z);

    u32 mask = 0;
    if (!sameQuatBits(r.rotation, previous.rotation)) mask |= Rotation;
    if (r.position != previous.position) mask |= Position;
    if (world::physics::physicsNodeOf(object))
    {
        if (r.velocity != previous.velocity) mask |= Velocity;
        if (r.acceleration != previous.acceleration) mask |= Acceleration;
        if (r.rotationalVelocity != previous.rotationalVelocity) mask |= RotationalVelocity;
        if (r.secondaryAcceleration != previous.secondaryAcceleration) mask |= SecondaryAcceleration;
        if (r.rotationalAcceleration != previous.rotationalAcceleration) mask |= RotationalAcceleration;
        if (r.secondaryRotationalAcceleration != previous.secondaryRotationalAcceleration)
            mask |= SecondaryRotationalAcceleration;
        if (r.atRest != previous.atRest) mask |= AtRest;
    }
    if (armorOf(object) && r.hitPoints != previous.hitPoints) mask |= HitPoints;
    if (r.team != previous.team) mask |= Team;
    *out |= mask;
}

bool SimpleObjectNetworkable::write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32)
{
    if (!stream) return false;
    checkMode(stream, false);
    const SimpleObjectStateRecord& r = ring.newest();
    SavedState saved{};
    if (baseline)
    {
        // The slot is claimed before the mask is looked at, so the buffer moves on by one state
        // per object even when no field is sent.
        u16* slot = claimSaved(baseline);
        if (!slot) return false;
        std::memcpy(static_cast<void*>(&saved), slot, sizeof saved);
    }
    mask &= (1u << MaskBits) - 1;
    {
        // The fields in one run.
        BitStream::Appender out(*stream);
        // The mask goes out before the node and armour tests below and may hold bits whose fields
        // they leave out. The reader makes the same tests on its own object, so the two ends have
        // to agree on having a node and an armour.
        out.writeUInt(mask, MaskBits);
        if (mask & Position)
            writeObjectPosition(out, r.position, baseline ? &saved.position : nullptr, PositionPrecision);
        if (mask & Rotation) out.writeQuat(r.rotation, QuatBits);
        if (world::physics::physicsNodeOf(object))
        {
            const Vec3 zero;
            if (mask & Velocity)
                out.writeRelativePosition(r.velocity, baseline ? saved.velocity : zero, VelocityPrecision);
            // Forces and torques are coded against zero with or without a baseline, although the
            // saved state holds them too.
            if (mask & Acceleration) out.writeRelativePosition(r.acceleration, zero, AccelerationPrecision);
            if (mask & RotationalVelocity)
                out.writeRelativePosition(r.rotationalVelocity, baseline ? saved.rotationalVelocity : zero,
                                          VelocityPrecision);
            if (mask & RotationalAcceleration)
                out.writeRelativePosition(r.rotationalAcceleration, zero, AccelerationPrecision);
            if (mask & SecondaryAcceleration)
                out.writeRelativePosition(r.secondaryAcceleration, zero, AccelerationPrecision);
            if (mask & SecondaryRotationalAcceleration)
                out.writeRelativePosition(r.secondaryRotationalAcceleration, zero, AccelerationPrecision);
            if (mask & AtRest) out.writeBool(r.atRest != 0);
        }
        // The upper bound comes from the local armour on each end, so the maximum hit points must
        // agree for the value to read back right.
        if (world::IArmor* armor = armorOf(object); armor && (mask & HitPoints))
            out.writeRanged(u32(r.hitPoints), 0, maxHitPointsOf(armor));
        if (mask & Team) out.writeUInt(r.team, TeamBits);
    }
    // The block above has ended, so the appender is gone before the stream's state is read. The
    // error is cleared here, and the caller learns of the failure through the false result.
    if (!stream->hasFailed()) return true;
    stream->getAndClearError();
    return false;
}

void SimpleObjectNetworkable::read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline)
{
    if (!stream) return;
    checkMode(stream, true);
    const bool fresh = takeReset(reset != 0, true);
    SimpleObjectStateRecord& r = ring.startRead(fresh);
    // A bad read leaves the record as it started, so that predict never meets its values.
    const SimpleObjectStateRecord before = r;
    r.stamp = stamp;
    if (stampsReceiveTimes()) r.receiveTime = f32(getTime());
    SavedState saved{};
    if (baseline)
    {
        u16* slot = claimSaved(baseline);
        if (!slot)
        {
            KV_LOG_ERROR << "error reading data";
            // The old state is kept but under the new stamp, so the record still stands for the
            // time of this message.
            r = before;
            r.stamp = stamp;
            return;
        }
        std::memcpy(static_cast<void*>(&saved), slot, sizeof saved);
    }
    const u32 mask = stream->readUInt(MaskBits);
    // Fields are taken in the order write put them, against the same bases and precisions; a
    // change on one side has to be made on the other.
    if (mask & Position)
        r.position = readObjectPosition(stream, baseline ? &saved.position : nullptr, PositionPrecision);
    if (mask & Rotation) r.rotation = stream->readQuat(QuatBits);
    world::IPhysicsNode* node = world::physics::physicsNodeOf(object);
    if (node)
    {
        const Vec3 zero;
        if (mask & Velocity)
            r.velocity = stream->readRelativePosition(baseline ? saved.velocity : zero, VelocityPrecision);
        if (mask & Acceleration) r.acceleration = stream->readRelativePosition(zero, AccelerationPrecision);
        if (mask & RotationalVelocity)
            r.rotationalVelocity =
                stream->readRelativePosition(baseline ? saved.rotationalVelocity : zero, VelocityPrecision);
        if (mask & RotationalAcceleration)
            r.rotationalAcceleration = stream->readRelativePosition(zero, AccelerationPrecision);
        if (mask & SecondaryAcceleration)
            r.secondaryAcceleration = stream->readRelativePosition(zero, AccelerationPrecision);
        if (mask & SecondaryRotationalAcceleration)
            r.secondaryRotationalAcceleration = stream->readRelativePosition(zero, AccelerationPrecision);
        if (mask & AtRest) r.atRest = stream->readBool() ? 1 : 0;
    }
    world::IArmor* armor = armorOf(object);
    if (armor && (mask & HitPoints)) r.hitPoints = i32(stream->readRanged(0, maxHitPointsOf(armor)));
    if (mask & Team) r.team = u8(stream->readUInt(TeamBits));
    const bool failed = stream->hasFailed();
    if (failed || !finite(r))
    {
        // Values from a peer: a state that is not finite is kept out of the world too.
        KV_LOG_ERROR << (failed ? "error reading data" : "error reading data: a value is not finite");
        // Cleared for a value that is not finite as well as for a failed stream, so the caller
        // does not find this object's error on the stream.
        stream->getAndClearError();
        r = before;
        r.stamp = stamp;
        return;
    }
    if (fresh) apply(r, mask);
    // Hit points do not wait for a reset; with authority the local armour keeps its own value.
    if (!authority && armor && (mask & HitPoints)) armor->setHitPoints(float(r.hitPoints));
    // Every read that carries the team sets it, reset or not.
    if (object && (mask & Team)) object->heldByTeam = r.team;
}

void SimpleObjectNetworkable::apply(const SimpleObjectStateRecord& r, u32 mask)
{
    if (!object) return;
    // Set whole whatever the mask says, while the motion below is set part by part.
    setObjectTransformationFromQuat(object, r.rotation, r.position.x, r.position.y, r.position.z);
    if (world::IPhysicsNode* node = world::physics::physicsNodeOf(object))
    {
        if (mask & Velocity) node->setVelocity(r.velocity);
        if (mask & Acceleration) node->setForce(r.acceleration);
        if (mask & RotationalVelocity) node->setAngularVelocity(r.rotationalVelocity);
        if (mask & RotationalAcceleration) node->setTorque(r.rotationalAcceleration);
        if (mask & SecondaryAcceleration) node->setFrictionForce(r.secondaryAcceleration);
        if (mask & SecondaryRotationalAcceleration)
            node->setFrictionTorque(r.secondaryRotationalAcceleration);
        // Comes last so that no motion setter follows it; with authority the received rest state
        // is ignored.
        if ((mask & AtRest) && !authority)
        {
            if (r.atRest == 0)
                node->wakeUp();
            else
                node->setRestCounter(-1);
        }
    }
    lastPredictionTime = getTime();
}

bool SimpleObjectNetworkable::appendBaseline(GhostBaseline* baseline)
{
    if (!baseline) return false;
    u16* slot = claimSaved(baseline);
    if (!slot) return false;
    // Hit points, rest and team are left out, as write sends them in full and needs nothing to
    // compare them with.
    const SavedState saved = savedOf(ring.newest());
    std::memcpy(slot, &saved, sizeof saved);
    return true;
}
} // namespace vesk::tyr3::net
