/*
 * Carries a projectile through repeated or single flights, with the launched and ended flags
 * deciding which calls still act. launch() clears the last flight's state and posts the time-out
 * message. The proximity fuse, trigger() and, if the template asks for it, the time-out go through
 * endWithEffect() to spawn the effect and blast, while collisions go straight to detonate(). There
 * a networked projectile is parked so that launch() can use it again, and one without a
 * networkable is removed. Template data is read throughout, so the cached references must be
 * resolved before a flight.
 */
#include "game/weapons/KVProjectile.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "foundation/Timer.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/weapons/WeaponGame.h"
#include "world/GeometryContracts.h"
#include "world/IArmor.h"
#include "world/IMaterialManager.h"
#include "world/IObjectManager.h"
#include "world/IPlayer.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectSound.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/physics/PhysicsNode.h"

#include <cmath>
#include <vector>

namespace kv::game
{
using namespace vesk::tyr3;
using world::ObjectFlags::HasUpdate;
using world::ObjectFlags::IsDisabled;
using world::ObjectFlags::IsInGrid;
using world::ObjectFlags::IsVisible;
using world::physics::physicsNodeOf;

namespace
{
float materialDamage(i32 material)
{
    world::IMaterialManager* m = world::materialManager();
    return m ? m->getDamage(u32(material)) : 0.0f;
}

// Without a setup object this answers false, so launch() goes on to create the start effect.
bool runsDedicated()
{
    return theSetup && theSetup->dedicated;
}
} // namespace

MemoryPool* projectilePool()
{
    // The static is initialised once, so a failed creation is remembered as null and no later call
    // tries again.
    static MemoryPool* pool =
        createMemoryPool(u32(sizeof(KVProjectile)), u32(sizeof(KVProjectile)) * ProjectilePoolRoom, false,
                         world::worldRecordPoolClassId());
    return pool;
}

// Being noexcept, a null result makes the new expression skip the constructor and yield null,
// which is how createObject() reports a full or absent pool.
void* KVProjectile::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    MemoryPool* pool = projectilePool();
    if (!pool)
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    return pool->allocate(u32(size));
}

void* KVProjectile::operator new(std::size_t size)
{
    void* p = operator new(size, std::nothrow);
    // A throwing operator new must not return null, since the constructor would then run on a null
    // address.
    if (!p) throw std::bad_alloc();
    return p;
}

void KVProjectile::operator delete(void* p) noexcept
{
    if (!p) return;
    MemoryPool* pool = projectilePool();
    if (!pool)
    {
        KV_LOG_ERROR << "mem err"; // the record is kept
        return;
    }
    pool->free(p);
}

// The language calls this form by itself when a constructor throws during a nothrow new, so the
// record still goes back to the pool.
void KVProjectile::operator delete(void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

KVProjectile::KVProjectile(KVProjectileTemplate* t) : Bundle(t), projectileTemplate(t)
{
    // A new projectile neither updates nor collides nor shows until it is launched.
    setFlags(IsDisabled, IsInGrid);
    // Fills the template's cached effect and material pointers before launch(), spawnEndEffect()
    // or getDamage() can read them; t must not be null.
    t->resolveReferences();
    if (world::IPhysicsNode* node = physicsNodeOf(this)) node->setGravityModifier(t->gravityModifier);
}

KVProjectile* KVProjectile::from(IObject* o)
{
    return templateClassIdOf(o) == ClassIds::Projectile ? static_cast<KVProjectile*>(o) : nullptr;
}

bool KVProjectile::hasNetworkable()
{
    return getComponent(world::ComponentId::Networkable, world::ComponentId::Networkable) != nullptr;
}

void KVProjectile::init()
{
    Bundle::init();
    // With ended set, update(), handleCollision() and trigger() all return early until launch()
    // clears the flag.
    if (hasNetworkable()) ended = true;
}

void KVProjectile::remove()
{
    ended = true;
    Bundle::remove();
    // Members are still read after Bundle::remove(), so this relies on that call deferring the
    // deletion.
    if (projectileTemplate->damageType == ProjectileDamageType::PlacedTarget)
        weaponGame().removePlacedTarget(this);
}

void KVProjectile::createNetworkable()
{
    // A template with empty networkable info adds no component here, and without one detonate()
    // removes the projectile instead of parking it.
    if (!projectileTemplate->getNetworkableInfo().empty())
        world::createObjectNetworkable(this, world::NetworkableClassId::Projectile);
}

// The reset covers state left by an earlier flight of a parked projectile. ownerTeam,
// weaponTemplateId and launchPosition are not touched, so they keep their old values until the
// weapon writes them again.
void KVProjectile::launch()
{
    if (launched) return;
    launched = true;
    launchTime = getTime();
    // Two clocks are kept: launchTime drives the tracer's growth, launchGameTime the remaining
    // time to live.
    launchGameTime = weaponGame().gameClock();
    ended = endedWithEffect = stuck = false;
    stuckTo = nullptr;
    // An owner set before launch() is lost here, so the weapon must assign ownerPlayerId
    // afterwards.
    ownerPlayerId = -1;
    startEffectObjectId = -1;

    KVProjectileTemplate& t = *projectileTemplate;
    if (t.invisible)
        setFlags(0, IsVisible | IsInGrid);
    else
        setFlags(IsInGrid, 0);
    setFlags(0, IsDisabled);
    if (world::IPhysicsNode* node = physicsNodeOf(this)) node->resetState();
    // The flight's sound: made from the template's script at the first launch.
    if (world::IObjectSound* flight = getSound())
        flight->play();
    else
        setUpSound();

    if (!runsDedicated() && t.getStartEffect())
        if (IObject* effect = t.getStartEffect()->createObject())
        {
            // The id is stored rather than the pointer, so detonate() can look for the effect
            // among the children and simply find nothing if it has already gone. On a dedicated
            // server the id stays -1 and that search is skipped.
            startEffectObjectId = i32(effect->getObjectId());
            addChild(effect);
            effect->init();
            effect->handleMessage(0, 0);
        }

    // Drawn once and stored, so that the posted delay and getRemainingTimeToLive() speak of the
    // same life.
    drawnTimeToLive = world::drawDistribution(t.timeToLive);
    if (world::IObjectManager* m = world::objectManager())
        m->postMessage(this, ProjectileMessage::TimeToLiveOver, drawnTimeToLive);

    // A re-used projectile may still have the stretched scale of its last flight, so the scale
    // goes back to 1 first. HasUpdate is requested just for a tracer or a fuse, the two jobs
    // update() does.
    if (t.tracerScaler > 0.0f)
        if (IBase* geometry = getComponent(world::ComponentId::Geometry, 1))
        {
            if (auto* scalable = queryInterfaceAs<geom::IScalable>(geometry))
                scalable->setScale(Vec3(1.0f, 1.0f, 1.0f));
            setFlags(HasUpdate, 0);
        }
    if (t.explodeNearEnemyDistance > 0.0f)
    {
        // Makes the first fuse check take the arming height from this flight's position, not from
        // the previous one.
        armingHeight = ArmingUnset;
        setFlags(HasUpdate, 0);
    }
    ++launchCount;
}

void KVProjectile::handleMessage(u32 message, u32)
{
    // Handled before the ended test on purpose: endWithEffect() has already set ended when it
    // posts this message, so testing first would drop the delayed detonation.
    if (message == ProjectileMessage::Detonate)
    {
        detonate();
        return;
    }
    if (ended || message != ProjectileMessage::TimeToLiveOver) return;
    if (projectileTemplate->hasOnTimeEffect)
        endWithEffect();
    else
        detonate();
    // detonate() does nothing when no flight is running, and ended may then still be false, in
    // which case the game is not told.
    if (ended) weaponGame().projectileEnded(this);
}

void KVProjectile::trigger()
{
    if (ended) return;
    endWithEffect();
}

void KVProjectile::endWithEffect()
{
    // Set before the effect and the blast, so that a call coming back into this projectile from
    // either finds it ended. While a networked projectile waits for its delayed message, launched
    // stays true and launch() is refused.
    ended = endedWithEffect = true;
    spawnEndEffect();
    if (hasNetworkable())
    {
        if (world::IObjectManager* m = world::objectManager())
            m->postMessage(this, ProjectileMessage::Detonate, NetworkedDetonationDelay);
    }
    else
        detonate();
}

void KVProjectile::spawnEndEffect()
{
    KVProjectileTemplate& t = *projectileTemplate;
    world::IArmor* armor = findArmor();
    world::IObjectTemplate* effect = t.getEndEffect();
    // Here the effect depends on a pair of materials. In water the second is 1, so material2 70
    // looks up the pair 70 and 1; otherwise it is the armor owner's material, or -1 if the owner
    // is no SimpleObject.
    if (t.useMMOnEndEffect && armor)
    {
        i32 second = 1;
        if (!armor->isInWater())
        {
            auto* owner = dynamic_cast<world::SimpleObject*>(armor->getOwner());
            second = owner ? owner->getMaterial() : -1;
        }
        world::IMaterialManager* m = world::materialManager();
        // Replaces the template's end effect outright: if the lookup gives null, no effect is
        // spawned and endEffect is not used instead.
        effect = m ? m->getEffectTemplate(u32(t.material2), u32(second), 1.0f) : nullptr;
    }
    const Vec3 position = *getAbsolutePosition();
    if (effect) weaponGame().spawnEffect(position, effect, Vec3(0.0f, 1.0f, 0.0f));
    // The blast does not depend on an effect having been found.
    if (t.damageType == ProjectileDamageType::Explodes)
        weaponGame().explode({position, t.radius, t.material2, materialDamage(t.material2), ownerPlayerId, 0,
                              ownerTeam, weaponTemplateId, t.forceOnExplosion, this, t.YModOnExplosion, 0});
}

void KVProjectile::detonate()
{
    // A second call on a parked projectile stops here, so the cleanup below runs once per flight.
    if (!launched) return;
    setFlags(IsDisabled, IsInGrid | HasUpdate);
    ended = true;
    if (!hasNetworkable())
    {
        remove();
        return;
    }
    // Otherwise an old time-out could end the next flight. With a life of 5 s, a hit at 1 s and a
    // new launch at 2 s, the stale message would arrive 3 s into the new flight.
    if (world::IObjectManager* m = world::objectManager()) m->cancelMessages(this);
    // A parked projectile does not pass through remove(), so it has to leave the placed target
    // list here.
    if (projectileTemplate->damageType == ProjectileDamageType::PlacedTarget)
        weaponGame().removePlacedTarget(this);
    if (startEffectObjectId != -1)
        for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
            if (i32(c->getObjectId()) == startEffectObjectId)
            {
                // The loop ends right after the removal, so it never steps on from a child that
                // has just been removed.
                c->remove();
                break;
            }
    if (world::IObjectSound* flight = getSound()) flight->stop();
    // Opens the way for the next launch(), which returns at once while this is true.
    launched = false;
    if (world::IArmor* armor = findArmor()) armor->clearRecentHits();
}

void KVProjectile::update(float, u32 mode)
{
    if ((mode & 4) || ended) return;
    if (projectileTemplate->tracerScaler > 0.0f) stretchTracer();
    if (projectileTemplate->explodeNearEnemyDistance > 0.0f) runProximityFuse();
}

// The length grows with time and speed up to speed / tracerScaler. At speed 100 and scaler 2 the
// limit is 50: after 0.01 s the length is 20, and 0.025 s reaches the limit. The caller has
// checked that tracerScaler is above 0, so the division is defined.
void KVProjectile::stretchTracer()
{
    auto* scalable = queryInterfaceAs<geom::IScalable>(getComponent(world::ComponentId::Geometry, 1));
    if (!scalable) return;
    world::IPhysicsNode* node = physicsNodeOf(this);
    const float v = node ? node->getVelocity().length() : 0.0f;
    float length = float(getTime() - launchTime) * v * 20.0f;
    const float most = v / projectileTemplate->tracerScaler;
    if (length > most)
    {
        length = most;
        setFlags(0, HasUpdate); // fully stretched
    }
    scalable->setScale(Vec3(10.0f, 10.0f, length));
}

// Ends the flight at the first armored root object that passes one of two rule sets, chosen by
// whether the projectile is submerged.
void KVProjectile::runProximityFuse()
{
    const float r = projectileTemplate->explodeNearEnemyDistance;
    const Vec3 own = *getAbsolutePosition();
    // Fixed at the first check of a flight, 10 above the projectile. Starting at height 20 gives
    // 30, so a projectile of mass 1 ignores a target at 25.
    if (armingHeight == ArmingUnset) armingHeight = own.y + 10.0f;
    world::IPhysicsNode* ownNode = physicsNodeOf(this);
    const float m = ownNode ? ownNode->getMass() : 0.0f;
    world::IObjectManager* manager = world::objectManager();
    if (!manager) return;
    std::vector<IObject*> found;
    world::ObjectFlagFilter roots(world::ObjectFlags::IsRoot);
    manager->getObjectsInSphere(&own, r, &found, &roots);

    // Stays null if the owner or a vehicle is not found; only the submerged rules use it.
    IObject* shooterRoot = nullptr;
    if (world::IPlayerManager* players = world::playerManager())
        if (IPlayer* p = players->getPlayer(ownerPlayerId))
            if (IObject* controlled = p->getVehicle()) shooterRoot = controlled->getRootParent();

    const float depth = ownNode ? ownNode->getSubmergedDepth() : 0.0f;
    for (IObject* o : found)
    {
        if (!armorOf(o)) continue;
        world::IPhysicsNode* node = physicsNodeOf(o);
        if (!node)
        {
            // Said once per projectile, not at every update the target stays near.
            if (!missingNodeReported) KV_LOG_ERROR << "No physicsNodeComp!";
            missingNodeReported = true;
            continue;
        }
        const float mass = node->getMass();
        const Vec3 p = *o->getAbsolutePosition();
        const Vec3 d = p - own;
        if (depth == 0.0f)
        {
            // The target must be heavier than the projectile, weigh at most 100000 and have its
            // position within r.
            if (!(mass > m && mass <= 100000.0f && d.lengthSquared() <= r * r)) continue;
            if (m == 1.0f && p.y < armingHeight) continue;
            const Vec3& velocity = node->getVelocity();
            // Compares squares, so targets slower than 5 are ignored.
            if (velocity.lengthSquared() < 25.0f) continue;
            // d points from the projectile to the target, so a positive product means the target
            // is moving away. With d (10, 0, 0), velocity (-20, 0, 0) gives -200 and passes, while
            // (20, 0, 0) gives 200 and is skipped.
            if (d.dot(velocity) > 0.5f) continue;
        }
        else
        {
            // Submerged, the target must weigh at least 50000 and not belong to the firer's
            // vehicle; its speed does not matter.
            if (o->getRootParent() == shooterRoot || mass < 50000.0f) continue;
            if (std::fabs(own.y - p.y) > r) continue;
        }
        if (ended) return;
        // The projectile may be removed by this call, so the loop must not go on to other targets.
        endWithEffect();
        return;
    }
}

bool KVProjectile::handleCollision(IObject* other, const Vec3* speed, const Vec3* second,
                                   const Vec3* relativePosition, i32 ownMaterial, i32 surfaceKind)
{
    if (ended) return true;
    KVProjectileTemplate& t = *projectileTemplate;
    // Water is recognised by a collision without an object and surface kind 1. If the template
    // does not detonate on water, nothing below runs, not even the bundle's handling.
    const bool water = !other && surfaceKind == 1;
    if (water && !t.detonateOnWaterCollision) return false;
    // A material set on the template wins over the one reported by the collision; -1 means none is
    // set.
    const i32 material = t.getSettings().material != -1 ? t.getSettings().material : ownMaterial;
    Bundle::handleCollision(other, speed, second, relativePosition, material, surfaceKind);

    // Sticking comes before the ending rules, so the first object hit holds the projectile even if
    // dieAtObjectHit or dieAfterColl is set. Once stuck, a later collision falls through to those
    // rules.
    if (other && t.isSticky && !stuck)
    {
        const Vec3 offset = relativePosition ? *relativePosition : Vec3();
        // Taken in world space before addChild(), because the new parent changes what the absolute
        // position is based on.
        const Vec3 contact = *getAbsolutePosition() + offset;
        setChildIndex(0);
        other->addChild(this);
        Mat4 inverse;
        inverse.setInverseOrthonormal(*other->getAbsoluteMatrix());
        Vec3 local;
        // Turns the contact point into the other object's frame. For an unrotated object at (100,
        // 0, 0) and a contact at (102, 0, 0), local is (2, 0, 0). The rotation part of the placed
        // matrix stays identity, so the projectile takes on its parent's orientation.
        inverse.rotateVector(contact - *other->getAbsolutePosition(), local);
        Mat4 placed = Mat4::identity();
        placed.rows[3] = Vec4(local, 1.0f);
        setLocalMatrix(placed);
        if (other->state == IObject::ObjectStateDeactivated) state = IObject::ObjectStateDeactivated;
        stuck = true;
        stuckTo = other;
    }
    else if (other && t.dieAtObjectHit)
    {
        // The bundle's handling above may already have ended the flight, hence the test here and
        // in the next branch.
        if (!ended) detonate();
    }
    else if (t.dieAfterColl || t.hasCollisionEffect)
    {
        if (!ended) detonate();
    }

    if (other && templateClassIdOf(other) == ClassIds::KVSoldier)
    {
        if (!t.noFFSound) soldierWeaponHooks().onFriendlyHit(other, ownerTeam);
        return false;
    }
    if (water && !ended) return false;
    return true;
}

// Full damage up to d0, then a straight line down to base * minDamage at d1. With base 100,
// minDamage 0.4, d0 100 and d1 300, a hit at 200 gives 100 * (0.4 + 0.6 * 100 / 200) = 70, and one
// beyond 300 gives 40. launchPosition must have been set for this flight.
float KVProjectile::getDamage(i32 material, const Vec3& point)
{
    KVProjectileTemplate& t = *projectileTemplate;
    // The material argument counts only while the template has no material record of its own.
    const float base = t.getMaterialRecord() ? t.getMaterialRecord()->damage : materialDamage(material);
    const float f = t.minDamage;
    const float d0 = t.distToStartLoseDamage;
    const float d1 = t.distToMinDamage;
    if (!(f < 1.0f) || !(d0 > 0.0f)) return base;
    const float d = (point - launchPosition).length();
    if (d <= d0) return base;
    // Also protects the division below: if d1 is not above d0, a distance past d0 is past d1 too
    // and returns here.
    if (d > d1) return base * f;
    return base * (f + (1.0f - f) * (d1 - d) / (d1 - d0));
}

float KVProjectile::getRemainingTimeToLive()
{
    // The life drawn at launch: a fresh draw would both differ and move the shared generator.
    return drawnTimeToLive - float(weaponGame().gameClock() - launchGameTime);
}
} // namespace kv::game
