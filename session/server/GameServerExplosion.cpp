// Blasts on the game server: every armoured object within the radius and every occupant of a
// vehicle in it takes damage by distance, material and, for soldiers, by how much of the
// body the blast sees; free objects are pushed. The damage waits in the queued hits until the
// running round applies it through the friendly-fire and hit handling.
#include "session/server/GameServer.h"

#include "foundation/Log.h"
#include "game/KVPlayer.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/VehicleEntry.h"
#include "game/soldier/KVSoldier.h"
#include "world/IArmor.h"
#include "world/IMaterialManager.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectFlagFilter.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/SimpleObject.h"
#include "world/TerrainContracts.h"
#include "world/physics/PhysicsNode.h"

#include <algorithm>
#include <cmath>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;
using kv::game::templateClassIdOf;
namespace ClassIds = kv::game::ClassIds;

namespace
{
// A fully visible standing soldier shows the blast half of his body.
constexpr f32 StandingExposureDivisor = 18.0f;
// Nine points are sampled for this pose and three for the lying one, so in full view both reach an
// exposure of 1, twice that of a standing soldier.
constexpr f32 CrouchingExposureDivisor = 9.0f;
constexpr f32 LyingExposureDivisor = 3.0f;
// Closer than this to the centre, the push follows the ground's normal.
constexpr f32 CentreDistance = 0.001f;
constexpr f32 SoldierInContactPush = 0.1f;

// The soldier's pose; objects of the soldier class that are no game soldier stand.
i32 poseOf(IObject* soldier)
{
    auto* s = dynamic_cast<kv::game::KVSoldier*>(soldier);
    return s ? s->getPose() : kv::game::SoldierPose::Standing;
}

// Objects that block a blast's view: colliding ones, but not the soldier's own tree nor the
// ignored object.
class BlastSightFilter final : public world::ObjectFlagFilter
{
public:
    BlastSightFilter(IObject* soldierRoot, IObject* ignored)
        : ObjectFlagFilter(world::ObjectFlags::HasCollision), soldierRoot(soldierRoot), ignored(ignored)
    {
    }
    bool test(IObject* o) override
    {
        if (!ObjectFlagFilter::test(o) || o == ignored) return false;
        return o->getRootParent() != soldierRoot;
    }

private:
    IObject* soldierRoot;
    IObject* ignored;
};

bool terrainBlocks(const Vec3& from, const Vec3& delta)
{
    // Without a terrain that can be intersected, nothing is blocked and only objects can hide the
    // soldier.
    auto* ground = queryInterfaceAs<geom::ITerrainIntersect>(geom::getCurrentTerrain());
    if (!ground) return false;
    Vec3 normal, point;
    f32 extra = 0.0f, depth = 0.0f;
    return ground->intersectSegment(false, Mat4::identity(), from, delta, normal, point, extra, depth, nullptr);
}

// The material a simple object was made of; 0 for other objects.
i32 materialOf(IObject* o)
{
    auto* simple = dynamic_cast<world::SimpleObject*>(o);
    return simple ? simple->getMaterial() : 0;
}

// The row of the object's transformation most in line with d (the first row wins over the
// third, the third over the second), turned towards d.
Vec3 pushDirection(const Mat4& m, const Vec3& d)
{
    Vec3 best = m.rows[0].xyz();
    f32 bestDot = best.dot(d);
    for (i32 row : {2, 1})
    {
        const Vec3 axis = m.rows[row].xyz();
        const f32 dot = axis.dot(d);
        if (std::fabs(dot) > std::fabs(bestDot))
        {
            best = axis;
            bestDot = dot;
        }
    }
    // The rows were compared by absolute value, so the winner may point away from d. Once turned
    // it can't cancel against d in the sum below.
    if (bestDot < 0.0f) best = best * -1.0f;
    Vec3 unitD = d;
    kv::game::normalizeWithinTolerance(best);
    kv::game::normalizeWithinTolerance(unitD);
    // The push lies halfway between the chosen axis and the true direction. With an unrotated
    // object and d = (1, 0, 1), the first row wins the tie and the result is about (0.92, 0,
    // 0.38).
    Vec3 sum = best + unitD;
    kv::game::normalizeWithinTolerance(sum);
    return sum;
}
} // namespace

void GameServer::handleExplosion(const Vec3& centre, f32 radius, i32 material, f32 damage, i32 attackerId,
                                 world::IArmor* excluded, i32 attackerTeam, i32 weaponTemplateId, f32 force,
                                 IObject* ignored, f32 verticalScale, bool noStatistics)
{
    if (serverGameMode != HostingGameMode) return;
    world::IObjectManager* objects = world::objectManager();
    if (!objects) return;
    const Blast blast{centre,         radius, material, damage,  attackerId,    excluded,
                      attackerTeam,   weaponTemplateId, force,   ignored,       verticalScale, noStatistics};
    std::vector<IObject*> found;
    // Only roots are gathered, so a vehicle takes one hit instead of one for each of its parts.
    // Its occupants are reached through the seats below.
    world::ObjectFlagFilter roots(world::ObjectFlags::IsRoot);
    objects->getObjectsInSphere(&centre, radius, &found, &roots);
    bool landed = false;
    for (IObject* o : found)
    {
        // The call has to stand before "|| landed": the other way round, the first success would
        // short-circuit the rest and later objects would escape the blast.
        if (kv::game::armorOnWayUp(o)) landed = applyExplosionToObject(o, blast) || landed;
        world::IPlayerControlObject* vehicle = world::findPlayerControlObject(o);
        for (IPlayer* occupant : occupantsOf(vehicle))
        {
            IObject* body = KVPlayer::from(occupant) ? KVPlayer::from(occupant)->getSecondaryObject() : nullptr;
            // A soldier on foot can be both the object found and its own occupant; the comparison
            // with o keeps him from being hit twice.
            if (!body || body == o || (body->flags & world::ObjectFlags::IsDisabled)) continue;
            if (kv::game::armorOnWayUp(body)) landed = applyExplosionToObject(body, blast) || landed;
        }
    }
    // One blast counts at most once for the attacker, however many objects it reached.
    if (!landed || noStatistics || weaponTemplateId <= 0) return;
    world::IPlayerManager* players = world::playerManager();
    if (KVPlayer* attacker = KVPlayer::from(players && attackerId >= 0 ? players->getPlayer(attackerId) : nullptr))
        attacker->countBulletGivingDamage(u32(weaponTemplateId));
}

// Pushes the object at once but only queues its damage. The result serves the statistics: it is
// true for a reached object with a control part whose team differs from the attacker's, even when
// no damage was left to queue.
bool GameServer::applyExplosionToObject(IObject* object, const Blast& blast)
{
    if (!object) return false;
    const bool soldier = templateClassIdOf(object) == ClassIds::KVSoldier;
    const f32 exposure =
        soldier ? getExplosionExposure(blast.centre, blast.radius, object, blast.ignored) : 1.0f;
    // A soldier wholly out of the blast's sight is neither hurt nor pushed.
    if (exposure == 0.0f) return false;
    world::IArmor* armor = kv::game::armorOnWayUp(object);
    if (!armor || armor == blast.excluded) return false;
    world::IMaterialManager* materials = world::materialManager();
    const f32 m = materials ? materials->getDamageMod(u32(blast.material), u32(materialOf(object))) : 1.0f;
    const Vec3 position = *object->getAbsolutePosition();
    Vec3 d = position - blast.centre;
    // A scale above 1 flattens the blast: at 2, an object 3 units above the centre counts as 6
    // away. The push direction uses the scaled vector too.
    d.y *= blast.verticalScale;
    const f32 r = d.length();
    // A radius of zero also ends here, which keeps the divisions by the radius below from dividing
    // by zero.
    if (!(r < blast.radius)) return false;
    const f32 falloff = std::clamp((blast.radius - r) / blast.radius, 0.0f, 1.0f);
    // At distance 4 in a radius of 10 the falloff is 0.6; with a material factor of 1, an exposure
    // of 0.5 and 100 damage, 30 remains.
    const f32 raw = falloff * m * exposure * blast.damage;

    // An object with a parent gets no push of its own.
    world::IPhysicsNode* node = object->getParent() ? nullptr : world::physics::physicsNodeOf(object);
    if (node)
    {
        // Unlike the damage, the push does not weaken with distance: a force of 500 over a radius
        // of 10 gives 50 anywhere inside, before exposure, the armour's factor and its upper
        // limit.
        f32 push = armor->getExplosionForceMod() * exposure * (1.0f / blast.radius) * blast.pushForce;
        // A soldier touching the ground or an object takes a tenth of the push.
        if (soldier && node->getContactFlags() != 0) push *= SoldierInContactPush;
        push = std::min(push, armor->getExplosionForceMax());
        Vec3 direction;
        if (r < CentreDistance)
            geom::currentTerrainInterface().getNormal(blast.centre.x, blast.centre.z, direction);
        else
            direction = pushDirection(*object->getAbsoluteMatrix(), d);
        node->wakeUp();
        node->addImpulse(blast.centre, direction * push);
    }

    // The splash ratios are settled now, with the teams as they stand at the blast, and not when
    // the hit is applied. Damage scaled to zero is never queued.
    const f32 dealt = scaleFriendlyFire(object, raw, blast.attackerTeam, true);
    if (dealt > 0.0f)
        queueHit(object->getObjectId(), dealt, blast.attackerId, blast.attackerTeam, blast.weaponTemplateId,
                 blast.centre);
    IObject* root = object->getRootParent();
    return world::findPlayerControlObject(root) && controlTeamOf(root) != blast.attackerTeam;
}

f32 GameServer::getExplosionExposure(const Vec3& centre, f32 radius, IObject* soldier, IObject* ignored)
{
    (void)radius;
    if (!soldier) return 0.0f;
    world::IObjectManager* objects = world::objectManager();
    BlastSightFilter filter(soldier->getRootParent(), ignored);
    auto blocked = [&](const Vec3& point)
    {
        const Vec3 delta = point - centre;
        if (objects && objects->isSegmentBlocked(&centre, &delta, &filter, nullptr, nullptr)) return true;
        return terrainBlocks(centre, delta);
    };
    return exposureOfPose(poseOf(soldier), *soldier->getAbsolutePosition(), blocked);
}

// The sample points are offset along the world's axes, whichever way the soldier faces. With six
// of nine points in view, a standing soldier gets 6/18, a third, and a crouching one 6/9, two
// thirds.
f32 GameServer::exposureOfPose(i32 pose, const Vec3& position, const std::function<bool(const Vec3&)>& blocked)
{
    static constexpr f32 BodyX[] = {0.0f, -0.2f, 0.2f};
    static constexpr f32 BodyY[] = {-0.1f, -0.3f, -0.7f};
    static constexpr f32 LyingX[] = {0.0f, -0.5f, 0.5f};
    static constexpr f32 LyingY = -0.7f;
    i32 visible = 0;
    switch (pose)
    {
    case kv::game::SoldierPose::Lying:
        for (f32 x : LyingX)
            if (!blocked(position + Vec3(x, LyingY, 0.0f))) ++visible;
        return f32(visible) / LyingExposureDivisor;
    case kv::game::SoldierPose::Crouching:
    case kv::game::SoldierPose::Standing:
        for (f32 x : BodyX)
            for (f32 y : BodyY)
                if (!blocked(position + Vec3(x, y, 0.0f))) ++visible;
        return f32(visible) /
               (pose == kv::game::SoldierPose::Standing ? StandingExposureDivisor : CrouchingExposureDivisor);
    default:
        // An exposure of 0 makes applyExplosionToObject pass over the soldier altogether.
        KV_LOG_ERROR << "Unknown pose";
        return 0.0f;
    }
}

void GameServer::processQueuedHits()
{
    // The two sets take turns. The index flips and the hits move to a local list before the first
    // one is applied, so a hit queued by a blast that applyHit sets off can't disturb the loop.
    const i32 processed = queuedHitSet;
    queuedHitSet ^= 1;
    world::IObjectManager* objects = world::objectManager();
    std::vector<QueuedHit> hits;
    hits.swap(queuedHits[processed]);
    for (const QueuedHit& hit : hits)
    {
        // Hits name their object by id, so one that has gone since the blast is skipped. They go
        // straight to applyHit, as damageObject would scale the damage a second time.
        if (IObject* o = objects ? objects->getObjectById(hit.objectId) : nullptr)
            applyHit(o, hit.damage, hit.attackerId, hit.attackerTeam, hit.weaponTemplateId, hit.position, -1, true,
                     true);
    }
}
} // namespace kv::session
