/*
 * Samples a projectile into a ring of records on the sending side and replays such records on the
 * receiving one. collectChangedMask adds a record and compares it with the one before; write sends
 * the newest record, so it has to run afterwards to carry fresh values. read fills a record and
 * turns changes in it into launch, detonate and trigger calls, while predict moves the object
 * between records by their stamps.
 */
#include "game/networkables/ProjectileNetworkable.h"

#include "foundation/Log.h"
#include "game/weapons/KVProjectile.h"
#include "game/weapons/WeaponGame.h"
#include "net/BitStream.h"
#include "game/networkables/NetworkableHelpers.h"
#include "game/networkables/NetworkableMath.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"

#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
constexpr u32 ProjectileQuatBits = 12;
constexpr u32 LaunchCountBits = 4;
constexpr u32 OwnerTeamBits = 8;
constexpr i32 MaxProjectileOwnerId = 255;

bool isPlacedTarget(kv::game::KVProjectile* p)
{
    return p->getProjectileTemplate()->damageType == kv::game::ProjectileDamageType::PlacedTarget;
}

} // namespace

bool ProjectileNetworkable::init(world::IObject* bound)
{
    projectile = kv::game::KVProjectile::from(bound);
    if (!projectile) return false;
    sendFilter = isPlacedTarget(projectile) ? 0xFFFFFFFFu : PlainFilter;
    ProjectileStateRecord& r = ring.at(0);
    sample(r);
    // These two are put back after sampling so that the first collectChangedMask compares against
    // no owner and no launch: a projectile bound with a count of 1 reports LaunchCount at once.
    r.ownerId = -1;
    r.launchCount = 0;
    return true;
}

void ProjectileNetworkable::sample(ProjectileStateRecord& r)
{
    const Mat4* m = projectile->getAbsoluteMatrix();
    const Mat4 world = m ? *m : Mat4::identity();
    r.rotation.fromMatrix(world);
    r.position = translationOf(world);
    r.ended = projectile->hasEnded() ? 1 : 0;
    r.impact = projectile->hasEndedWithEffect() ? 1 : 0;
    if (world::IPhysicsNode* node = world::physics::physicsNodeOf(projectile))
        r.velocity = node->getVelocity();
    // The remainder keeps the counter's sign; only its low 4 bits travel.
    r.launchCount = u8(projectile->getLaunchCount() % 16);
    r.ownerId = projectile->ownerPlayerId;
    r.ownerTeam = u8(projectile->ownerTeam);
}

void ProjectileNetworkable::collectChangedMask(u32* out)
{
    if (!projectile || !out) return;
    const ProjectileStateRecord previous = ring.newest();
    ProjectileStateRecord& r = ring.advance();
    // sample leaves some fields alone, such as the velocity when there is no physics node; copying
    // the previous record first keeps them from showing up as changes.
    r = previous;
    sample(r);
    u32 mask = 0;
    if (!sameQuatBits(r.rotation, previous.rotation)) mask |= Rotation;
    if (r.position != previous.position) mask |= Position;
    if (r.ended != previous.ended) mask |= Ended;
    if (r.impact != previous.impact) mask |= Impact;
    if (r.launchCount != previous.launchCount) mask |= LaunchCount;
    if (r.velocity != previous.velocity) mask |= Velocity;
    if (r.ownerId != previous.ownerId) mask |= OwnerId;
    if (r.ownerTeam != previous.ownerTeam) mask |= OwnerTeam;
    *out |= mask;
}

bool ProjectileNetworkable::write(BitStream* stream, GhostBaseline*, u32 mask, u32)
{
    if (!stream || !projectile) return false;
    checkMode(stream, false);
    const ProjectileStateRecord& r = ring.newest();
    // A full mask of 0xFFFFFFFF becomes 0x2F for a plain projectile. The filtered mask goes out
    // first, because read uses it to tell which fields follow.
    mask &= sendFilter & ((1u << MaskBits) - 1);
    stream->writeUInt(mask, MaskBits);
    const Vec3 base = stream->getRelativeBase();
    // The fields go out in this order, not in that of the mask bits, and read has to take them in
    // the same order and against the same base.
    if (mask & Position) stream->writeRelativePosition(r.position, base, Precision);
    if (mask & Rotation) stream->writeQuat(r.rotation, ProjectileQuatBits);
    if (mask & Ended) stream->writeBool(r.ended != 0);
    if (mask & Impact) stream->writeBool(r.impact != 0);
    if (mask & Velocity) stream->writeRelativePosition(r.velocity, base, Precision);
    if (mask & LaunchCount) stream->writeUInt(r.launchCount, LaunchCountBits);
    if (mask & OwnerId)
    {
        if (r.ownerId < -1 || r.ownerId > MaxProjectileOwnerId)
            stream->failValueRange();
        else
            stream->writeUInt(u32(r.ownerId + 1), OwnerBits);
    }
    if (mask & OwnerTeam) stream->writeUInt(r.ownerTeam, OwnerTeamBits);
    return finishWrite(stream);
}

void ProjectileNetworkable::read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline*)
{
    if (!stream || !projectile) return;
    checkMode(stream, true);
    const bool fresh = takeReset(reset != 0, true);
    ProjectileStateRecord& r = ring.startRead(fresh);
    const u8 previousLaunchCount = r.launchCount;
    r.stamp = stamp;
    const u32 mask = stream->readUInt(MaskBits);
    const Vec3 base = stream->getRelativeBase();
    if (mask & Position) r.position = stream->readRelativePosition(base, Precision);
    if (mask & Rotation) r.rotation = stream->readQuat(ProjectileQuatBits);
    if (mask & Ended) r.ended = stream->readBool() ? 1 : 0;
    if (mask & Impact) r.impact = stream->readBool() ? 1 : 0;
    if (mask & Velocity) r.velocity = stream->readRelativePosition(base, Precision);
    if (mask & LaunchCount) r.launchCount = u8(stream->readUInt(LaunchCountBits));
    if (mask & OwnerId) r.ownerId = i32(stream->readUInt(OwnerBits)) - 1;
    if (mask & OwnerTeam) r.ownerTeam = u8(stream->readUInt(OwnerTeamBits));
    if (!finishRead(stream)) return;
    if (!isFinite(r.position) || !isFinite(r.velocity))
    {
        KV_LOG_ERROR << "error reading data: a projectile state that is not finite";
        return;
    }
    // Nine bits can carry ids up to 510. Nothing of such a state reaches the projectile, and the
    // record goes back to no owner so that the bad id does not stay in the ring.
    if (r.ownerId > MaxProjectileOwnerId)
    {
        KV_LOG_ERROR << "error reading data: owner " << r.ownerId;
        r.ownerId = -1;
        return;
    }

    // Asked before detonate and launch below can change the answer. With the flight not ended, a
    // count going from 3 to 4 detonates, launches and sets launchedHere; an unchanged count on a
    // projectile already launched calls launch again but leaves launchedHere false.
    const bool wasLaunched = projectile->isLaunched();
    bool launchedHere = false;
    if (!fresh)
    {
        // A new launch count: the earlier flight is over and a new one began.
        if (r.launchCount != previousLaunchCount) projectile->detonate();
        if (!r.ended)
        {
            projectile->launch();
            launchedHere = !wasLaunched || r.launchCount != previousLaunchCount;
        }
    }
    else
    {
        place(r.rotation, r.position, true);
        if (r.ended)
            projectile->detonate();
        else
        {
            projectile->launch();
            launchedHere = true;
        }
    }
    // Has to follow place, which stops the node's motion on a reset and would wipe out a velocity
    // set earlier.
    if (world::IPhysicsNode* node = world::physics::physicsNodeOf(projectile)) node->setVelocity(r.velocity);
    // The mask bit is tested as well as the value, since the record may hold an impact from an
    // earlier read that must not trigger again. The move comes first so that trigger runs at the
    // received spot rather than the predicted one.
    if ((mask & Impact) && r.impact)
    {
        place(r.rotation, r.position, false);
        projectile->trigger();
    }
    projectile->ownerPlayerId = r.ownerId;
    projectile->ownerTeam = r.ownerTeam;
    // Runs after the owner and team are stored, and launchedHere keeps a repeated state of the
    // same flight from adding the target again.
    if (launchedHere && isPlacedTarget(projectile)) kv::game::weaponGame().addPlacedTarget(projectile);
}

void ProjectileNetworkable::place(const Quat& rotation, const Vec3& position, bool still)
{
    setObjectTransformationFromQuat(projectile, rotation, position.x, position.y, position.z);
    if (!still) return;
    stopNodeMotion(world::physics::physicsNodeOf(projectile));
}

void ProjectileNetworkable::predict(u32 now)
{
    if (!projectile || noStateYet || projectile->hasEnded()) return;
    const world::PredictionMode mode = predictionModeOf(info);
    ProjectileStateRecord& newest = ring.newest();
    if (mode == world::PredictionMode::PMNone)
    {
        place(newest.rotation, newest.position, true);
        return;
    }
    if (mode != world::PredictionMode::PMLinear) return;

    const PredictionTimes times = predictionTimes();
    const u32 render = now - times.interpolation;
    world::IPhysicsNode* node = world::physics::physicsNodeOf(projectile);
    float step = 0.0f;
    if (node)
    {
        newest.velocityEstimate = Vec3();
        if (ring.getCount() >= 2)
        {
            const ProjectileStateRecord& previous = ring.previous();
            // Stamps are in milliseconds, so a move of 2 units over a step of 100 gives 2 / 0.1 =
            // 20 units per second.
            step = stampSpan(previous.stamp, newest.stamp);
            // Two records of one stamp give no interval: no estimate then.
            if (step > 0.0f)
                newest.velocityEstimate = (newest.position - previous.position) * (1.0f / (step * 0.001f));
        }
        node->setVelocity(newest.velocityEstimate);
        stopNodeMotion(node, KeptMotion::Velocity);
    }
    Bracket<ProjectileStateRecord> pair;
    if (isAfter(render, newest.stamp))
    {
        const u32 elapsed = render - newest.stamp;
        if (elapsed <= times.extrapolation)
        {
            const float span = step > 0.0f ? step : float(times.extrapolation);
            // The span cancels out, leaving the estimate times the elapsed seconds: at 20 units
            // per second, 50 ms after the newest record with a step of 100, w is 0.5 and the
            // object moves 20 * 0.1 * 0.5 = 1 unit.
            const float w = float(elapsed) / span;
            const Vec3 position = newest.position + newest.velocityEstimate * (span * 0.001f * w);
            place(newest.rotation, position, false);
            return;
        }
    }
    else if (findBracket(ring, render, pair))
    {
        Quat rotation;
        rotation.slerp(pair.a->rotation, pair.b->rotation, pair.t);
        place(rotation, pair.a->position + (pair.b->position - pair.a->position) * pair.t, false);
        const float span = stampSpan(pair.a->stamp, pair.b->stamp);
        // Replaces the estimate set above, since the object now moves along this pair; a pair with
        // one stamp has no speed to give.
        if (node && span > 0.0f)
            node->setVelocity((pair.b->position - pair.a->position) * (1.0f / (span * 0.001f)));
        return;
    }
    // Reached past the extrapolation limit or when no pair encloses the render time.
    place(newest.rotation, newest.position, false);
}
} // namespace vesk::tyr3::net
