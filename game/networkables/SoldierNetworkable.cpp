/*
 * Carries a soldier's state through a ring of records, from the sending side to the receiving
 * side. When sending, collectChangedMask samples the soldier into a new record and reports what
 * differs from the one before, and write codes the chosen parts of the newest record. When
 * receiving, read decodes the same fields in the same order into a record, has plausible check it,
 * and passes it to apply. Motion is coded relative to a saved state taken from a baseline buffer,
 * which appendBaseline fills, so both ends must hold equal buffers. A refused read leaves the
 * soldier untouched.
 */
#include "game/networkables/SoldierNetworkable.h"

#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "game/networkables/NetworkableHelpers.h"
#include "game/networkables/NetworkableMath.h"
#include "game/soldier/KVSoldier.h"
#include "geom/animation/AnimationStateMachine.h"
#include "net/BitStream.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "world/IArmor.h"
#include "world/IObject.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk::tyr3::net
{
using kv::game::KVSoldier;

namespace
{
// write and read share these precisions and bit widths. They are part of the coding, so both ends
// have to be built with equal values.
constexpr float SoldierPositionPrecision = 0.001f;
constexpr float SoldierVelocityPrecision = 0.001f;
constexpr float SoldierAccelerationPrecision = 0.0001f;
constexpr u32 SoldierQuatBits = 32;
constexpr u32 SoldierAimBits = 16;
// Free bits each set mask bit may need, on top of the mask.
constexpr u32 SoldierSpaceEstimate[KVSoldierNetworkable::MaskBits] = {36, 96, 36, 36, 36, 16,
                                                                      16, 8,  8,  8,  32, 16};

// The part of a record kept in a state buffer, in its saved order.
struct SoldierSavedState
{
    // These fields are copied to and from the buffer as raw bytes, so their order and sizes are
    // the layout. The aim angles are saved too, though write and read code them without a
    // baseline.
    Vec3 position;
    Vec3 velocity;
    Vec3 acceleration;
    Vec3 secondaryAcceleration;
    Quat rotation;
    f32 aimAngle1 = 0.0f;
    f32 aimAngle2 = 0.0f;
};
// Four vectors of 12 bytes, a quaternion of 16 and two floats of 4 make 72. A field added here
// needs SavedSize changed with it.
static_assert(sizeof(SoldierSavedState) == KVSoldierNetworkable::SavedSize);

// Bits that may still be written. A write limit of 0 means that the capacity counts instead, and a
// position at or past the limit gives 0, where a plain unsigned subtraction would wrap to a huge
// number.
u32 writableBitsLeft(const BitStream* stream)
{
    const u32 limit =
        stream->getWriteLimitBytes() ? stream->getWriteLimitBytes() * 8 : stream->getCapacity() * 8;
    return limit > stream->getWritePosition() ? limit - stream->getWritePosition() : 0;
}

// The number of states of the animation machine; 0 (logged) without one.
u32 animationStateCount()
{
    // The count sets the range that animation states are coded in, so both ends need machines with
    // the same number of states.
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    if (machine && machine->getStateCount() > 0) return u32(machine->getStateCount());
    KV_LOG_ERROR << "No animstatemachine found";
    return 0;
}

// The upper bound for coding health, cut to a whole number. A zero or negative maximum gives 0,
// because converting a negative float to u32 is undefined.
u32 soldierMaxHealth(world::IArmor* armor)
{
    const float max = armor->getMaxHitPoints();
    return max > 0.0f ? u32(max) : 0u;
}

// The slot a selected-item word names (its low byte); false when the soldier has no such slot.
bool itemSlotOf(KVSoldier* s, u32 word, i8& slot)
{
    // The low byte is taken as signed, so the word 0xFFFFFFFF of an active index of -1 comes back
    // as -1 and is accepted. 0x80 becomes -128 and is refused. The slot is set even when the
    // result is false, which lets plausible log it.
    slot = i8(u8(word & 0xFF));
    return slot >= -1 && slot < i32(s->getItemSlots().size());
}
} // namespace

// Adds the estimates of the set bits to the 12 bits of the mask: Position and Health together give
// 12 + 36 + 8 = 56.
u32 KVSoldierNetworkable::requiredBits(u32 mask)
{
    u32 bits = MaskBits;
    for (u32 i = 0; i < MaskBits; ++i)
        if (mask & (1u << i)) bits += SoldierSpaceEstimate[i];
    return bits;
}

// Both aim angles are coded within this range, so write and read must see the same template
// limits. Limits of -60 and 45 give 60.
float KVSoldierNetworkable::aimRange() const
{
    KVSoldier* s = soldier();
    const kv::game::KVSoldierTemplate* t = s ? s->getSoldierTemplate() : nullptr;
    const float range =
        t ? std::max(std::fabs(t->pointUpDownAngle[0]), std::fabs(t->pointUpDownAngle[1])) : 0.0f;
    // A template without limits keeps its aim at 0; a unit range codes that.
    return range > 0.0f ? range : 1.0f;
}

bool KVSoldierNetworkable::init(world::IObject* bound)
{
    // The cast is done once here, and soldier() then returns its result. It is null for another
    // kind of object, and the soldier parts are then skipped wherever they are sampled or applied.
    boundSoldier = dynamic_cast<KVSoldier*>(bound);
    for (u32 i = 0; i < HistoryRing<SoldierStateRecord>::Size; ++i)
        ring.at(i) = SoldierStateRecord{};
    if (bound) sample(ring.at(0), true);
    return true;
}

// Parts without a source (no physics node, no soldier, no armor) keep what the record already
// held. The caller therefore has to fill the record with sensible values first.
void KVSoldierNetworkable::sample(SoldierStateRecord& r, bool spatial)
{
    if (spatial)
    {
        const Mat4 m = objectTransform(object);
        r.rotation.fromMatrix(m);
        r.position = Vec3(m.rows[3].x, m.rows[3].y, m.rows[3].z);
        if (world::IPhysicsNode* node = world::physics::physicsNodeOf(object))
        {
            r.velocity = node->getVelocity();
            r.acceleration = node->getForce();
            r.secondaryAcceleration = node->getFrictionForce();
        }
    }
    if (KVSoldier* s = soldier())
    {
        r.aimAngle1 = s->aimPitch;
        r.aimAngle2 = s->upperBodyTwist;
        r.animState0 = s->channel(0).getCurrentState();
        r.animState1 = s->channel(1).getCurrentState();
        r.selectedItem = u32(s->getActiveItemIndex());
        r.stateFlags = s->getNetworkStateWord();
        // This flag raises no mask bit of its own. It travels with Acceleration.
        r.specialPredict = s->specialPrediction != 0;
    }
    // Rounded up, so a soldier with 0.4 hit points left is sent as 1 and not as 0, which the
    // receiver would take for dead.
    if (world::IArmor* armor = armorOf(object)) r.health = i32(std::ceil(armor->getHitPoints()));
}

// Each call that gets past the first test adds a record and compares it with the one before, so a
// change is reported once. The bits are added to those already in the caller's mask. A caller that
// could not send a bit must keep it, as the next call does not raise it again for an unchanged
// value.
void KVSoldierNetworkable::collectChangedMask(u32* out)
{
    if (!object || !out || (object->flags & 1)) return;
    // Copied before the ring advances, since the copy both seeds the new record and serves as the
    // comparison.
    const SoldierStateRecord previous = ring.newest();
    SoldierStateRecord& r = ring.advance();
    // A seated soldier keeps the spatial parts it had.
    r = previous;
    // Having a parent is what counts as seated.
    const bool free = object->getParent() == nullptr;
    sample(r, free);

    u32 mask = 0;
    if (free)
    {
        if (!sameQuatBits(r.rotation, previous.rotation)) mask |= Rotation;
        if (r.position != previous.position) mask |= Position;
        if (world::physics::physicsNodeOf(object))
        {
            if (r.velocity != previous.velocity) mask |= Velocity;
            if (r.acceleration != previous.acceleration) mask |= Acceleration;
            if (r.secondaryAcceleration != previous.secondaryAcceleration) mask |= SecondaryAcceleration;
        }
    }
    if (r.aimAngle2 != previous.aimAngle2) mask |= AimAngle2;
    if (r.aimAngle1 != previous.aimAngle1) mask |= AimAngle1;
    if (r.animState0 != previous.animState0) mask |= AnimState0;
    if (r.animState1 != previous.animState1) mask |= AnimState1;
    if (armorOf(object) && r.health != previous.health) mask |= Health;
    if (r.selectedItem != previous.selectedItem) mask |= SelectedItem;
    if (r.stateFlags != previous.stateFlags) mask |= StateFlags;
    *out |= mask;
}

bool KVSoldierNetworkable::write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32)
{
    if (!stream) return false;
    checkMode(stream, false);
    mask &= (1u << MaskBits) - 1;
    // Checked before the stream or the baseline is touched, so a write refused here leaves both as
    // they were.
    if (writableBitsLeft(stream) < requiredBits(mask)) return false;
    const SoldierStateRecord& r = ring.newest();
    SoldierSavedState saved{};
    if (baseline)
    {
        u16* slot = baseline->reserve(SavedSize);
        if (!slot) return false;
        // Copied out because the buffer holds u16 words and may not be aligned for the struct's
        // floats.
        std::memcpy(static_cast<void*>(&saved), slot, sizeof saved);
    }

    {
        // The fields in one run.
        BitStream::Appender out(*stream);
        out.writeUInt(mask, MaskBits);
        // Written for every mask, because read takes this bit unconditionally. It is set only when
        // Acceleration is sent as well.
        out.writeBool((mask & Acceleration) && r.specialPredict);
        const Vec3 zero;
        if (mask & Position)
            writeObjectPosition(out, r.position, baseline ? &saved.position : nullptr,
                                SoldierPositionPrecision);
        // From here on the fields do not follow the order of the mask bits: rotation precedes
        // velocity, and the second aim angle precedes the first. Nothing in the stream marks a
        // field, so read has to keep exactly this order.
        if (mask & Rotation) out.writeQuat(r.rotation, SoldierQuatBits);
        if (mask & Velocity)
            out.writeRelativePosition(r.velocity, baseline ? saved.velocity : zero, SoldierVelocityPrecision);
        if (mask & Acceleration)
            out.writeRelativePosition(r.acceleration, baseline ? saved.acceleration : zero,
                                      SoldierAccelerationPrecision);
        if (mask & SecondaryAcceleration)
            out.writeRelativePosition(r.secondaryAcceleration, baseline ? saved.secondaryAcceleration : zero,
                                      SoldierAccelerationPrecision);

        const float range = aimRange();
        if (mask & AimAngle2) out.writeRangedFloat(r.aimAngle2, SoldierAimBits, range);
        if (mask & AimAngle1) out.writeRangedFloat(r.aimAngle1, SoldierAimBits, range);
        if (mask & (AnimState0 | AnimState1))
        {
            const u32 n = animationStateCount();
            if (n == 0)
                out.writeRanged(1, 0, 0); // no machine: an index out of range fails the write
            else
            {
                // An index of -1 (no valid state) is out of range and fails the write.
                if (mask & AnimState0) out.writeRanged(u32(r.animState0), 0, n - 1);
                if (mask & AnimState1) out.writeRanged(u32(r.animState1), 0, n - 1);
            }
        }
        // Health is coded only when the object has armor, and read makes the same test. Both ends
        // must agree on that and on the maximum, or the following fields are read from the wrong
        // bits.
        if (world::IArmor* armor = armorOf(object); armor && (mask & Health))
            out.writeRanged(u32(r.health), 0, soldierMaxHealth(armor));
        if (mask & SelectedItem) out.writeUInt(r.selectedItem, 32);
        if (mask & StateFlags) out.writeUInt(r.stateFlags, StateFlagBits);
    }
    if (!stream->hasFailed()) return true;
    // The error is cleared, so the false result is what tells the caller of the failure.
    stream->getAndClearError();
    return false;
}

void KVSoldierNetworkable::read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline)
{
    if (!stream) return;
    checkMode(stream, true);
    const u32 mask = stream->readUInt(MaskBits);
    const bool special = stream->readBool();
    bool wantsReset = reset != 0;
    // A header that could not be read changes neither the shared special-predict setting nor the
    // reset wish.
    if (!stream->hasFailed())
    {
        if (mask & Acceleration)
            if (NetworkableDescriptorManager* settings = networkableDescriptorManager())
                settings->specialPredictActive = special;
        // A special record is not treated as a reset, yet it is still applied at once through the
        // last argument of apply.
        if (special) wantsReset = false;
    }
    const bool fresh = takeReset(wantsReset, false);
    SoldierStateRecord& r = ring.startRead(fresh);
    // A bad read leaves the record as it started, so that predict never meets its values.
    const SoldierStateRecord before = r;
    r.stamp = stamp;
    r.specialPredict = special;
    if (stampsReceiveTimes()) r.receiveTime = f32(getTime());

    // A full state buffer or a missing animation machine refuses the read as an error does.
    bool refused = false;
    SoldierSavedState saved{};
    // Kept so that a refused read can give back the room it reserved in the state buffer.
    const u16 countBefore = baseline ? baseline->count : 0;
    if (baseline)
    {
        if (u16* slot = baseline->reserve(SavedSize))
            std::memcpy(static_cast<void*>(&saved), slot, sizeof saved);
        else
            refused = true;
    }
    const Vec3 zero;
    if (mask & Position)
        r.position =
            readObjectPosition(stream, baseline ? &saved.position : nullptr, SoldierPositionPrecision);
    if (mask & Rotation) r.rotation = stream->readQuat(SoldierQuatBits);
    if (mask & Velocity)
        r.velocity = stream->readRelativePosition(baseline ? saved.velocity : zero, SoldierVelocityPrecision);
    if (mask & Acceleration)
        r.acceleration =
            stream->readRelativePosition(baseline ? saved.acceleration : zero, SoldierAccelerationPrecision);
    if (mask & SecondaryAcceleration)
        r.secondaryAcceleration = stream->readRelativePosition(baseline ? saved.secondaryAcceleration : zero,
                                                               SoldierAccelerationPrecision);

    const float range = aimRange();
    if (mask & AimAngle2) r.aimAngle2 = readRangedFloat(stream, SoldierAimBits, range);
    if (mask & AimAngle1) r.aimAngle1 = readRangedFloat(stream, SoldierAimBits, range);
    if (mask & (AnimState0 | AnimState1))
    {
        // readRanged refuses an index past the machine's states.
        if (const u32 n = animationStateCount())
        {
            if (mask & AnimState0) r.animState0 = i32(stream->readRanged(0, n - 1));
            if (mask & AnimState1) r.animState1 = i32(stream->readRanged(0, n - 1));
        }
        else
            refused = true;
    }
    world::IArmor* armor = armorOf(object);
    if (armor && (mask & Health)) r.health = i32(stream->readRanged(0, soldierMaxHealth(armor)));
    if (mask & SelectedItem) r.selectedItem = stream->readUInt(32);
    if (mask & StateFlags) r.stateFlags = u16(stream->readUInt(StateFlagBits));

    // Decoding runs on after a refusal, and the outcome is judged once here, before anything
    // reaches the soldier.
    const bool failed = stream->hasFailed() || refused;
    if (failed || !plausible(r, mask))
    {
        if (failed) KV_LOG_ERROR << "error reading data";
        stream->getAndClearError();
        r = before;
        // The refused record stays in the ring under the new stamp with its earlier values, so the
        // stamp still moves on.
        r.stamp = stamp;
        if (baseline) baseline->count = countBefore;
        return;
    }
    apply(r, mask, fresh || r.specialPredict);
}

bool KVSoldierNetworkable::plausible(const SoldierStateRecord& r, u32 mask) const
{
    // The whole record is tested, including parts this read did not carry. One value that is not
    // finite would otherwise spread through every later interpolation.
    if (!isFinite(r.position) || !isFinite(r.velocity) || !isFinite(r.acceleration) ||
        !isFinite(r.secondaryAcceleration) || !isFinite(r.rotation))
    {
        KV_LOG_ERROR << "error reading data: a value is not finite";
        return false;
    }
    i8 slot = 0;
    KVSoldier* s = soldier();
    if (s && (mask & SelectedItem) && !itemSlotOf(s, r.selectedItem, slot))
    {
        // Widened to i32 because an i8 would be logged as a character.
        KV_LOG_ERROR << "error reading data: no item slot " << i32(slot);
        return false;
    }
    return true;
}

// With placed set, the transformation, aim angles, first animation channel and node motion are set
// at once. Otherwise those parts just stay in the record. The remaining parts do not depend on
// placed.
void KVSoldierNetworkable::apply(const SoldierStateRecord& r, u32 mask, bool placed)
{
    KVSoldier* s = soldier();
    world::IPhysicsNode* node = world::physics::physicsNodeOf(object);
    if (placed && object)
    {
        // A soldier with a parent is not moved.
        if (!object->getParent())
            setObjectTransformationFromQuat(object, r.rotation, r.position.x, r.position.y, r.position.z);
        if (s && (mask & AimAngle1)) s->aimPitch = r.aimAngle1;
        if (s && (mask & AimAngle2)) s->upperBodyTwist = r.aimAngle2;
        if (s && !authority && (mask & AnimState0)) s->setChannelStateFromNetwork(0, r.animState0);
        if (node)
        {
            if (mask & Velocity) node->setVelocity(r.velocity);
            if (mask & Acceleration) node->setForce(r.acceleration);
            if (mask & SecondaryAcceleration) node->setFrictionForce(r.secondaryAcceleration);
            // Comes after the setters, so that the motion it keeps is the one just read.
            stopNodeMotion(node, KeptMotion::VelocityAndForces);
        }
    }
    if (authority || !s) return;
    if ((mask & AnimState1) && !(mask & Acceleration)) s->setChannelStateFromNetwork(1, r.animState1);
    if (world::IArmor* armor = armorOf(object); armor && (mask & Health))
    {
        const float old = armor->getHitPoints();
        armor->setHitPoints(float(r.health));
        // A drop from 80 to 65 passes 15, and a rise from 65 to 80 passes -15. Unchanged health
        // causes no reaction.
        if (old - float(r.health) != 0.0f) s->reactToDamage(old - float(r.health));
        // Read back from the armor, so its own value decides. The flag is also cleared when health
        // rises above zero again.
        s->isDead = armor->getHitPoints() <= 0.0f;
    }
    if (mask & SelectedItem) selectItemOf(r.selectedItem);
    if (mask & StateFlags) s->setNetworkStateWord(r.stateFlags);
}

void KVSoldierNetworkable::selectItemOf(u32 word)
{
    i8 slot = 0;
    KVSoldier* s = soldier();
    // An item already held is not selected again. Of the word 0x102 only the low byte counts,
    // which names slot 2.
    if (s && itemSlotOf(s, word, slot) && slot != s->getActiveItemIndex()) s->selectItem(slot);
}

bool KVSoldierNetworkable::appendBaseline(GhostBaseline* baseline)
{
    if (!baseline) return false;
    u16* slot = baseline->reserve(SavedSize);
    if (!slot) return false;
    const SoldierStateRecord& r = ring.newest();
    // The initializers follow the member order of SoldierSavedState, so a reordered struct needs
    // this list reordered too. The full float values are saved, not the rounded ones a stream
    // would carry.
    const SoldierSavedState saved{r.position, r.velocity,  r.acceleration, r.secondaryAcceleration,
                                  r.rotation, r.aimAngle1, r.aimAngle2};
    std::memcpy(slot, &saved, sizeof saved);
    return true;
}
} // namespace vesk::tyr3::net
