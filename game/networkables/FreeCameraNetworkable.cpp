/*
 * Replicates a spectator camera's pose and the id of the player it follows. The sender samples the
 * camera into a ring record and writes the marked parts. The receiver stores each update with its
 * stamp; only a reset read places the camera directly, while predict otherwise computes the pose
 * from the stored records for a time slightly in the past. The followed id skips this smoothing
 * and is set as soon as it is read.
 */
#include "game/networkables/FreeCameraNetworkable.h"

#include "foundation/Log.h"
#include "net/BitStream.h"
#include "game/networkables/NetworkableHelpers.h"
#include "game/networkables/NetworkableMath.h"
#include "world/FreeCamera.h"

#include <cstdlib>
#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
constexpr float CameraPositionPrecision = 0.0005f;
constexpr u32 CameraQuatBits = 32;
constexpr u32 FollowedIdMagnitudeBits = 7;

} // namespace

bool FreeCameraNetworkable::init(world::IObject* bound)
{
    camera = dynamic_cast<world::FreeCamera*>(bound);
    if (!camera) return false;
    // Needs camera to be set. It fills the first record with the real pose, so later comparisons
    // do not start from the defaults.
    sample(ring.at(0));
    return true;
}

void FreeCameraNetworkable::sample(CameraStateRecord& r)
{
    const Mat4 m = objectTransform(camera);
    r.rotation.fromMatrix(m);
    r.position = translationOf(m);
    r.followedPlayerId = camera->getFollowedPlayerId();
}

void FreeCameraNetworkable::collectChangedMask(u32* out)
{
    if (!camera || !out) return;
    if (camera->flags & world::ObjectFlags::IsDisabled) return;
    const CameraStateRecord previous = ring.newest();
    CameraStateRecord& r = ring.advance();
    // Carries over the fields that sample does not set, the stamp and the velocity.
    r = previous;
    sample(r);
    u32 mask = 0;
    if (!sameQuatBits(r.rotation, previous.rotation)) mask |= Rotation;
    if (r.position != previous.position) mask |= Position;
    if (r.followedPlayerId != previous.followedPlayerId) mask |= FollowedPlayer;
    *out |= mask;
}

bool FreeCameraNetworkable::write(BitStream* stream, GhostBaseline*, u32 mask, u32)
{
    if (!stream || !camera) return false;
    checkMode(stream, false);
    const CameraStateRecord& r = ring.newest();
    mask &= (1u << MaskBits) - 1;
    stream->writeUInt(mask, MaskBits);
    // Position goes before rotation although its mask bit is the higher one; read relies on this
    // order.
    if (mask & Position) writeObjectPosition(*stream, r.position, nullptr, CameraPositionPrecision);
    if (mask & Rotation) stream->writeQuat(r.rotation, CameraQuatBits);
    if (mask & FollowedPlayer)
    {
        // An id the field cannot hold is refused rather than cut to its low bits.
        if (r.followedPlayerId < -MaxFollowedId || r.followedPlayerId > MaxFollowedId)
            stream->failValueRange();
        else
            stream->writeSigned(r.followedPlayerId, FollowedIdMagnitudeBits + 1);
    }
    return finishWrite(stream);
}

void FreeCameraNetworkable::read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline*)
{
    if (!stream || !camera) return;
    checkMode(stream, true);
    const bool fresh = takeReset(reset != 0, false);
    CameraStateRecord& r = ring.startRead(fresh);
    r.stamp = stamp;
    const u32 mask = stream->readUInt(MaskBits);
    if (mask & Position) r.position = readObjectPosition(stream, nullptr, CameraPositionPrecision);
    if (mask & Rotation) r.rotation = stream->readQuat(CameraQuatBits);
    if (mask & FollowedPlayer) r.followedPlayerId = stream->readSigned(FollowedIdMagnitudeBits + 1);
    if (!finishRead(stream)) return;
    if (!isFinite(r.position))
    {
        KV_LOG_ERROR << "error reading data: a position that is not finite";
        return;
    }
    // Uses the whole record, not just the parts in the mask, so the camera jumps to the new state
    // without blending from an old one.
    if (fresh) place(r.rotation, r.position);
    if (mask & FollowedPlayer) camera->setFollowedPlayerId(r.followedPlayerId);
}

void FreeCameraNetworkable::place(const Quat& rotation, const Vec3& position)
{
    setObjectTransformationFromQuat(camera, rotation, position.x, position.y, position.z);
}

void FreeCameraNetworkable::predict(u32 now)
{
    if (!camera || noStateYet) return;
    const PredictionTimes times = predictionTimes();
    // Rendering runs behind the clock by the interpolation time, so that there is usually a newer
    // record to blend towards.
    const u32 render = now - times.interpolation;
    CameraStateRecord& newest = ring.newest();
    // Two records of one stamp give no interval: no velocity then.
    newest.velocity = Vec3();
    // A velocity needs two records; with one it stays zero and the camera holds its position.
    if (ring.getCount() >= 2)
    {
        const CameraStateRecord& previous = ring.previous();
        const float step = stampSpan(previous.stamp, newest.stamp);
        // The factor 0.001 turns stamp units into seconds. Moving 0.1 in a step of 50 gives a
        // velocity of 2 per second.
        if (step > 0.0f) newest.velocity = (newest.position - previous.position) * (1.0f / (step * 0.001f));
    }
    Quat rotation = newest.rotation;
    Vec3 position = newest.position;
    Bracket<CameraStateRecord> pair;
    if (isAfter(render, newest.stamp))
    {
        const u32 elapsed = render - newest.stamp;
        // Carries the position on for a limited time only: at velocity 2, an elapsed time of 20
        // adds 0.04. Past the limit the newest position is used as received, and the rotation is
        // never carried on.
        if (elapsed <= times.extrapolation)
            position = newest.position + newest.velocity * (float(elapsed) * 0.001f);
    }
    else if (findBracket(ring, render, pair))
    {
        // Blends by the pair's fraction: from 10 to 14 with t = 0.25 gives 11. Without a pair the
        // newest pose set above is used.
        rotation.slerp(pair.a->rotation, pair.b->rotation, pair.t);
        position = pair.a->position + (pair.b->position - pair.a->position) * pair.t;
    }
    place(rotation, position);
}
} // namespace vesk::tyr3::net
