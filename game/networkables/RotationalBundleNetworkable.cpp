/*
 * Carries a turning part's angles and speeds from the side that samples it to the side that shows
 * it. init works out from the template which parts may travel, and write filters its mask with
 * that. collectChangedMask adds a record and has to run before write, which sends the newest one.
 * read stores what arrives and touches the bundle just on a reset; otherwise predict blends the
 * stored records for the render time and hands the result to applyAngles.
 */
#include "game/networkables/RotationalBundleNetworkable.h"

#include "net/BitStream.h"
#include "game/networkables/NetworkableHelpers.h"
#include "world/IObject.h"
#include "world/RotationalBundle.h"
#include "world/RotationalBundleTemplate.h"

#include <cmath>
#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
constexpr u32 BundleValueBits = 16;
constexpr float BundleAngleRange = 180.0f;
constexpr float ExcessInputRange = 41.0f;
constexpr float DeadZone = 0.001f;
constexpr u32 AnglePartBits[3] = {RotationalBundleNetworkable::YawAngle,
                                  RotationalBundleNetworkable::PitchAngle,
                                  RotationalBundleNetworkable::RollAngle};
constexpr u32 SpeedPartBits[3] = {RotationalBundleNetworkable::YawSpeed,
                                  RotationalBundleNetworkable::PitchSpeed,
                                  RotationalBundleNetworkable::RollSpeed};

// Whole turns added or taken away until the angle lies within [-180, 180].
float wrapAngle(float a)
{
    if (!std::isfinite(a)) return a;
    if (a > 180.0f || a < -180.0f)
    {
        // fmod keeps the sign and leaves less than one turn, so a single turn more is enough: 190
        // becomes -170, 540 becomes 180 and -725 becomes -5.
        a = std::fmod(a, 360.0f);
        if (a > 180.0f) a -= 360.0f;
        if (a < -180.0f) a += 360.0f;
    }
    return a;
}

void writeRanged16(BitStream* s, float v, float range)
{
    // A range of 0 holds only 0 (the division would give no number).
    if (range == 0.0f)
    {
        // The middle of the range still takes the 16 bits, which keeps the reader in step; a speed
        // other than 0 on such an axis fails the write.
        if (v == 0.0f)
            s->writeUnitFraction(0.5f, BundleValueBits);
        else
            s->failValueRange();
        return;
    }
    s->writeRangedFloat(v, BundleValueBits, range);
}

float deadZone(float v)
{
    return std::fabs(v) < DeadZone ? 0.0f : v;
}

// a + t (b - a) for the interpolated pair, on the shorter way round for angles.
float lerpAngle(float a, float b, float t)
{
    float a2 = a;
    float b2 = b;
    // A gap above 180 means the angles have opposite signs, and lifting the negative one by a turn
    // shortens it. From 170 to -170 at t 0.5, b2 is 190 and the result 180; at t 0.75 it is 185,
    // outside the wrapped range.
    if (std::fabs(b - a) > 180.0f)
    {
        if (a2 < 0.0f) a2 += 360.0f;
        if (b2 < 0.0f) b2 += 360.0f;
    }
    return a + t * (b2 - a2);
}
} // namespace

bool RotationalBundleNetworkable::init(world::IObject* bound)
{
    bundle = dynamic_cast<world::RotationalBundle*>(bound);
    if (!bundle) return false;
    axisMask = 0;
    if (world::RotationalBundleTemplate* t = bundle->getRotationalTemplate())
    {
        const world::RotationalBundleSettings& s = t->getRotationSettings();
        for (int axis = 0; axis < 3; ++axis)
        {
            // An axis that no input drives sends neither angle nor speed. Yaw alone gives 0x1 |
            // 0x8 = 0x9, or 0x1 with automatic reset. Without a template the mask stays 0 and
            // write sends no fields.
            if (s.inputOfAxis(axis) == world::NoPlayerInput) continue;
            axisMask |= AnglePartBits[axis];
            if (!s.automaticReset) axisMask |= SpeedPartBits[axis];
        }
        if (s.rememberExcessInput) axisMask |= PitchExcessInput;
    }
    RotationStateRecord& r = ring.at(0);
    r.rotationSpeeds = bundle->getRotationSpeed();
    r.angles = bundle->getRotation();
    r.excessInput = bundle->getExcessInput().y;
    return true;
}

float RotationalBundleNetworkable::speedRange(int axis) const
{
    world::RotationalBundleTemplate* t = bundle ? bundle->getRotationalTemplate() : nullptr;
    // Both ends take this from their own template, so maxSpeed must agree for a speed to come back
    // unchanged: 2 gives a range of 32 either way.
    return t ? std::fabs(t->getRotationSettings().maxSpeed[axis]) * 16.0f : 0.0f;
}

void RotationalBundleNetworkable::collectChangedMask(u32* out)
{
    if (!bundle || !out) return;
    // Returns before advance, so a disabled bundle adds no record and its last state stays the
    // newest.
    if (bundle->flags & world::ObjectFlags::IsDisabled) return;
    const RotationStateRecord previous = ring.newest();
    RotationStateRecord& r = ring.advance();
    r.stamp = previous.stamp;
    // Parts outside axisMask may be set here too; write drops them.
    u32 mask = 0;
    const Vec3& angles = bundle->getRotation();
    const Vec3& speeds = bundle->getRotationSpeed();
    for (int axis = 0; axis < 3; ++axis)
    {
        // The wrapped values are compared, so a held angle beyond 180 is not resent.
        r.angles[axis] = wrapAngle(angles[axis]);
        if (r.angles[axis] != previous.angles[axis]) mask |= AnglePartBits[axis];
        r.rotationSpeeds[axis] = speeds[axis];
        if (r.rotationSpeeds[axis] != previous.rotationSpeeds[axis]) mask |= SpeedPartBits[axis];
    }
    r.excessInput = bundle->getExcessInput().y;
    if (r.excessInput != previous.excessInput) mask |= PitchExcessInput;
    *out |= mask;
}

bool RotationalBundleNetworkable::write(BitStream* stream, GhostBaseline*, u32 mask, u32)
{
    if (!stream || !bundle) return false;
    checkMode(stream, false);
    const RotationStateRecord& r = ring.newest();
    mask &= axisMask & ((1u << MaskBits) - 1);
    stream->writeUInt(mask, MaskBits);
    for (int axis = 0; axis < 3 && !stream->hasFailed(); ++axis)
    {
        if (!(mask & AnglePartBits[axis])) continue;
        // Yaw and pitch go out as a fraction of 180, so 90 is sent as 0.5, and roll as a ranged
        // value; read decodes all three with one call, so the two forms have to stay equivalent.
        const float a = r.angles[axis];
        // Written as a negated test so that NaN, which fails both comparisons, is refused too.
        if (!(a >= -BundleAngleRange && a <= BundleAngleRange))
            stream->failValueRange();
        else if (axis == 2)
            stream->writeRangedFloat(a, BundleValueBits, BundleAngleRange);
        else
            stream->writeUnitFloat(a * (1.0f / BundleAngleRange), BundleValueBits);
    }
    for (int axis = 0; axis < 3 && !stream->hasFailed(); ++axis)
        if (mask & SpeedPartBits[axis]) writeRanged16(stream, r.rotationSpeeds[axis], speedRange(axis));
    if ((mask & PitchExcessInput) && !stream->hasFailed())
        stream->writeRangedFloat(r.excessInput, BundleValueBits, ExcessInputRange);
    return finishWrite(stream);
}

void RotationalBundleNetworkable::read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline*)
{
    if (!stream || !bundle) return;
    checkMode(stream, true);
    const bool fresh = takeReset(reset != 0, true);
    RotationStateRecord& r = ring.startRead(fresh);
    r.stamp = stamp;
    const u32 mask = stream->readUInt(MaskBits);
    for (int axis = 0; axis < 3; ++axis)
        if (mask & AnglePartBits[axis])
            r.angles[axis] = readRangedFloat(stream, BundleValueBits, BundleAngleRange);
    for (int axis = 0; axis < 3; ++axis)
        if (mask & SpeedPartBits[axis])
            r.rotationSpeeds[axis] = readRangedFloat(stream, BundleValueBits, speedRange(axis));
    if (mask & PitchExcessInput) r.excessInput = readRangedFloat(stream, BundleValueBits, ExcessInputRange);
    for (int axis = 0; axis < 3; ++axis)
    {
        // Values nearer to 0 than the dead zone become exactly 0: 0.0005 is dropped while 0.001
        // stays.
        r.angles[axis] = deadZone(r.angles[axis]);
        r.rotationSpeeds[axis] = deadZone(r.rotationSpeeds[axis]);
    }
    r.excessInput = deadZone(r.excessInput);
    if (!finishRead(stream) || !fresh) return;
    if (mask & PitchExcessInput)
    {
        // Pitch is the y component; the bundle's own x and z are read back and kept.
        Vec3 excess = bundle->getExcessInput();
        excess.y = r.excessInput;
        bundle->setExcessInput(excess);
    }
    applyAngles(r.rotationSpeeds, r.angles);
}

void RotationalBundleNetworkable::applyAngles(const Vec3& speeds, const Vec3& angles)
{
    bundle->setRotationSpeed(speeds);
    // getRotation returns a reference, so this writes the bundle's own angles in place;
    // applyRotation has to follow for the transformation to match them.
    bundle->getRotation() = angles;
    bundle->applyRotation();
}

void RotationalBundleNetworkable::predict(u32 now)
{
    if (!bundle || noStateYet) return;
    const world::PredictionMode mode = predictionModeOf(info);
    const RotationStateRecord& newest = ring.newest();
    if (mode == world::PredictionMode::PMNone)
    {
        applyAngles(newest.rotationSpeeds, newest.angles);
        return;
    }
    if (mode != world::PredictionMode::PMLinear) return;

    const PredictionTimes times = predictionTimes();
    const u32 render = now - times.interpolation;
    // These stay as they are when no pair is found or the extrapolation limit has passed, so the
    // newest state is shown.
    Vec3 speeds = newest.rotationSpeeds;
    Vec3 angles = newest.angles;
    Bracket<RotationStateRecord> pair;
    if (!isAfter(render, newest.stamp))
    {
        if (findBracket(ring, render, pair))
            for (int axis = 0; axis < 3; ++axis)
            {
                const float sa = pair.a->rotationSpeeds[axis];
                speeds[axis] = sa + pair.t * (pair.b->rotationSpeeds[axis] - sa);
                angles[axis] = lerpAngle(pair.a->angles[axis], pair.b->angles[axis], pair.t);
            }
    }
    else if (render - newest.stamp <= times.extrapolation)
    {
        // w is the share of the extrapolation window used up, not of the interval between records:
        // 50 ms into a window of 200 gives 0.25.
        const float w = float(render - newest.stamp) / float(times.extrapolation);
        if (ring.getCount() < 2)
            angles = newest.angles + newest.rotationSpeeds * w;
        else
        {
            const RotationStateRecord& previous = ring.previous();
            speeds = newest.rotationSpeeds + (newest.rotationSpeeds - previous.rotationSpeeds) * w;
            angles = newest.angles + (newest.angles - previous.angles) * w;
        }
    }
    applyAngles(speeds, angles);
}

bool RotationalBundleNetworkable::appendBaseline(GhostBaseline* baseline)
{
    if (!baseline) return false;
    u16* slot = baseline->reserve(SavedSize);
    if (!slot) return false;
    const RotationStateRecord& r = ring.newest();
    // Speeds come before angles, six floats of 4 bytes making 24; the excess input is not saved.
    const float saved[6] = {r.rotationSpeeds.x, r.rotationSpeeds.y, r.rotationSpeeds.z,
                            r.angles.x,         r.angles.y,         r.angles.z};
    static_assert(sizeof saved == SavedSize);
    std::memcpy(slot, saved, sizeof saved);
    return true;
}
} // namespace vesk::tyr3::net
