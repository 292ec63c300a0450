/*
 * Replicates a vehicle engine together with its physics node. The sender samples both into a ring
 * record in collectChangedMask, and write packs the newest record behind a mask, using limits
 * taken from the engine's template. The receiver decodes with the same limits, checks the gear and
 * passes the record to apply, which predict also calls to set the newest state again. The limits
 * are not sent, so both sides must have the same template values, or field widths and scales no
 * longer match.
 */
#include "game/networkables/EngineNetworkable.h"

#include "foundation/Log.h"
#include "net/BitStream.h"
#include "game/networkables/NetworkableHelpers.h"
#include "world/physics/Engine.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/VehicleTemplates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
constexpr u32 EngineAngleBits = 16;
constexpr u32 EngineNodeBits = 12;
constexpr float EngineNodeRange = 1.25f;
// The inverse of EngineNodeRange (1 / 1.25 = 0.8): write scales the engine speed into a unit
// float, and read scales it back by the range. A level of 1.0 goes out as 0.8.
constexpr float EngineSpeedScale = 0.8f;

world::physics::EnginePhysicsNode* engineNode(world::Engine* engine)
{
    world::physics::EnginePhysicsNode* node = world::physics::engineNodeOf(engine);
    if (!node) KV_LOG_ERROR << "An engine must hava a physics Engine";
    return node;
}

// The limits that set the field widths and scales. The defaults serve an engine without a
// template: angles must then be 0 and the gear 0 or 1.
struct EngineRanges
{
    float roll = 0.0f;
    float yaw = 0.0f;
    u32 gears = 1;
};

EngineRanges rangesOf(world::Engine* engine)
{
    EngineRanges r;
    world::EngineTemplate* t = engine->getEngineTemplate();
    if (!t) return r;
    const world::RotationalBundleSettings& s = t->getRotationSettings();
    // The larger absolute limit, with a quarter added, gives a range symmetric around 0. Limits of
    // -30 and 20 give 1.25 * 30 = 37.5, so values from -37.5 to 37.5 can be sent.
    r.roll = 1.25f * std::max(std::fabs(s.minRotation.z), std::fabs(s.maxRotation.z));
    r.yaw = 1.25f * std::max(std::fabs(s.minRotation.x), std::fabs(s.maxRotation.x));
    // A negative gear count becomes 0 before the cast, which would otherwise turn it into a huge
    // limit; only gear 0 then passes.
    r.gears = u32(std::max(t->getNumberOfGears(), 0));
    return r;
}

// v / range as a 16-bit unit float; a value beyond the range (any but 0 for range 0) fails.
void writeEngineAngle(BitStream* s, float v, float range)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // fails.
    if (!(std::fabs(v) <= range))
        s->failValueRange();
    else
        s->writeUnitFloat(range > 0.0f ? v / range : 0.0f, EngineAngleBits);
}

} // namespace

bool EngineNetworkable::init(world::IObject* bound)
{
    engine = dynamic_cast<world::Engine*>(bound);
    writeCounter = 0;
    return engine != nullptr;
}

void EngineNetworkable::collectChangedMask(u32* out)
{
    if (!engine || !out) return;
    // A disabled engine adds no record and no bits, so the newest record stays as it was.
    if (engine->flags & world::ObjectFlags::IsDisabled) return;
    const EngineStateRecord previous = ring.newest();
    EngineStateRecord& r = ring.advance();
    // Starting from the previous record keeps the node's fields unchanged when there is no node;
    // their bits then stay clear instead of reporting a drop to 0.
    r = previous;
    r.running = engine->isRunning() ? 1 : 0;
    r.damaged = engine->isDisabled() ? 1 : 0;
    const Vec3& angles = engine->getRotation();
    r.rollSpeed = engine->getRotationSpeed().z;
    r.rollAngle = angles.z;
    r.yawAngle = angles.x;
    if (world::physics::EnginePhysicsNode* node = engineNode(engine))
    {
        r.opposingInput = node->reversing ? 1 : 0;
        // A negative gear wraps to a huge unsigned value here, which the range check in write then
        // refuses.
        r.gear = u32(node->currentGear);
        r.feedbackSpeed = node->load;
        r.engineSpeed = node->engineLevel;
        r.rotationRatio = node->steeringShare;
    }
    // Exact comparisons: the smallest change in a float marks its part, even one too small to
    // survive the packing.
    u32 mask = 0;
    if (r.running != previous.running) mask |= Running;
    if (r.damaged != previous.damaged) mask |= Damaged;
    if (r.opposingInput != previous.opposingInput) mask |= OpposingInput;
    if (r.gear != previous.gear) mask |= Gear;
    if (r.rollAngle != previous.rollAngle) mask |= RollAngle;
    if (r.yawAngle != previous.yawAngle) mask |= YawAngle;
    if (r.rollSpeed != previous.rollSpeed) mask |= RollSpeed;
    if (r.engineSpeed != previous.engineSpeed) mask |= EngineSpeed;
    if (r.rotationRatio != previous.rotationRatio) mask |= RotationRatio;
    if (r.feedbackSpeed != previous.feedbackSpeed) mask |= FeedbackSpeed;
    *out |= mask;
}

bool EngineNetworkable::write(BitStream* stream, GhostBaseline*, u32 mask, u32)
{
    if (!stream || !engine) return false;
    checkMode(stream, false);
    const EngineStateRecord& r = ring.newest();
    const EngineRanges ranges = rangesOf(engine);
    mask &= (1u << MaskBits) - 1;
    stream->writeUInt(mask, MaskBits);
    if (mask & Running) stream->writeBool(r.running != 0);
    if (mask & Damaged) stream->writeBool(r.damaged != 0);
    if (mask & OpposingInput) stream->writeBool(r.opposingInput != 0);
    if (mask & Gear)
    {
        // Gears 0 to the limit are valid, hence the + 1 for the width: with 5 gears there are six
        // values to tell apart.
        if (r.gear > ranges.gears)
            stream->failValueRange();
        else
            stream->writeUInt(r.gear, BitStream::bitsNeeded(ranges.gears + 1));
    }
    const struct
    {
        u32 bit;
        float value;
        float range;
    } angles[] = {{RollAngle, r.rollAngle, ranges.roll},
                  {YawAngle, r.yawAngle, ranges.yaw},
                  {RollSpeed, r.rollSpeed, ranges.roll}};
    // The order of this table is the order on the wire, and read must take roll angle, yaw angle
    // and roll speed in the same sequence.
    for (const auto& a : angles)
    {
        if (!(mask & a.bit)) continue;
        writeEngineAngle(stream, a.value, a.range);
        if (stream->hasFailed())
        {
            // The error is cleared on the stream, so the false result is what tells the caller
            // that this write failed.
            stream->getAndClearError();
            return false;
        }
    }
    if (mask & EngineSpeed) stream->writeUnitFloat(r.engineSpeed * EngineSpeedScale, EngineNodeBits);
    if (mask & RotationRatio) stream->writeRangedFloat(r.rotationRatio, EngineNodeBits, EngineNodeRange);
    if (mask & FeedbackSpeed) stream->writeRangedFloat(r.feedbackSpeed, EngineNodeBits, EngineNodeRange);
    // Sent whatever the mask holds, so even an empty update carries it. It goes up only after a
    // write that finished, so a failed one leaves the number to the next.
    stream->writeUInt(writeCounter, 32);
    if (!finishWrite(stream)) return false;
    ++writeCounter;
    return true;
}

void EngineNetworkable::read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline*)
{
    if (!stream || !engine) return;
    checkMode(stream, true);
    const bool fresh = takeReset(reset != 0, true);
    EngineStateRecord& r = ring.startRead(fresh);
    // Kept so that a refused gear can be undone together with everything else decoded from the
    // same update.
    const EngineStateRecord before = r;
    r.stamp = stamp;
    const EngineRanges ranges = rangesOf(engine);
    const u32 mask = stream->readUInt(MaskBits);
    if (mask & Running) r.running = stream->readBool() ? 1 : 0;
    if (mask & Damaged) r.damaged = stream->readBool() ? 1 : 0;
    if (mask & OpposingInput) r.opposingInput = stream->readBool() ? 1 : 0;
    // The field can hold more than the template allows: with 5 gears it needs three bits, which
    // reach 7. The check after finishRead catches 6 and 7.
    if (mask & Gear) r.gear = stream->readUInt(BitStream::bitsNeeded(ranges.gears + 1));
    if (mask & RollAngle) r.rollAngle = readRangedFloat(stream, EngineAngleBits, ranges.roll);
    if (mask & YawAngle) r.yawAngle = readRangedFloat(stream, EngineAngleBits, ranges.yaw);
    if (mask & RollSpeed) r.rollSpeed = readRangedFloat(stream, EngineAngleBits, ranges.roll);
    if (mask & EngineSpeed) r.engineSpeed = readRangedFloat(stream, EngineNodeBits, EngineNodeRange);
    if (mask & RotationRatio) r.rotationRatio = readRangedFloat(stream, EngineNodeBits, EngineNodeRange);
    if (mask & FeedbackSpeed) r.feedbackSpeed = readRangedFloat(stream, EngineNodeBits, EngineNodeRange);
    // The sender's write counter is not used here, but its bits must be consumed so that whatever
    // follows in the stream starts at the right place.
    stream->readUInt(32);
    if (!finishRead(stream)) return;
    if (r.gear > ranges.gears)
    {
        // A gear the template does not have never reaches the node (nor a later frame).
        KV_LOG_ERROR << "error reading data: gear " << r.gear << " of " << ranges.gears;
        r = before;
        r.stamp = stamp;
        return;
    }
    apply(r, mask);
}

void EngineNetworkable::apply(const EngineStateRecord& r, u32 mask)
{
    if (mask & Running) engine->setRunning(r.running != 0);
    if (mask & Damaged) engine->setDisabled(r.damaged != 0);
    // Either bit sets the whole vector, so the angle that was not sent comes from the record, and
    // the middle component becomes 0.
    if (mask & (RollAngle | YawAngle)) engine->getRotation() = Vec3(r.yawAngle, 0.0f, r.rollAngle);
    if (mask & RollSpeed) engine->setRotationSpeed(Vec3(0.0f, 0.0f, r.rollSpeed));
    // Leaves before the node lookup when no node part is named, since engineNode logs an error for
    // an engine without one.
    if (!(mask & (OpposingInput | Gear | EngineSpeed | RotationRatio | FeedbackSpeed))) return;
    world::physics::EnginePhysicsNode* node = engineNode(engine);
    if (!node) return;
    if (mask & OpposingInput) node->reversing = r.opposingInput != 0;
    if (mask & Gear) node->currentGear = i32(r.gear);
    if (mask & EngineSpeed) node->engineLevel = r.engineSpeed;
    if (mask & RotationRatio) node->steeringShare = r.rotationRatio;
    if (mask & FeedbackSpeed) node->load = r.feedbackSpeed;
}

// Applies nothing before the first state has arrived. The mask comes to 1023 - 512 = 511, which is
// every part but FeedbackSpeed.
void EngineNetworkable::predict(u32)
{
    if (!engine || noStateYet) return;
    // Everything but the wheel feedback, which only a read applies.
    apply(ring.newest(), (1u << MaskBits) - 1 - FeedbackSpeed);
}

bool EngineNetworkable::appendBaseline(GhostBaseline* baseline)
{
    if (!baseline) return false;
    u16* slot = baseline->reserve(SavedSize);
    if (!slot) return false;
    const EngineStateRecord& r = ring.newest();
    // Four 4-byte floats fill the 16 bytes reserved. The order is the layout of the saved state,
    // so code that reads it back must use the same one.
    const float saved[4] = {r.rollSpeed, r.rollAngle, r.engineSpeed, r.rotationRatio};
    static_assert(sizeof saved == SavedSize);
    std::memcpy(slot, saved, sizeof saved);
    return true;
}
} // namespace vesk::tyr3::net
