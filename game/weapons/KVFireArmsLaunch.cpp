// What a shot launches: the firing frame, the projectiles of each firing position with
// their velocity, spin and spread, tracers, the server's reserve of networked
// projectiles, placed targets, and the dummies and barrels that stand on the weapon.
#include "game/weapons/KVFireArms.h"

#include "foundation/Log.h"
#include "foundation/Random.h"
#include "game/KVPlayer.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/weapons/KVProjectile.h"
#include "game/weapons/WeaponGame.h"
#include "world/GeometryContracts.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/IPlayer.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectTemplate.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/PhysicsSystem.h"

#include <cmath>
#include <strings.h>

namespace kv::game
{
using namespace vesk::tyr3;
using world::physics::physicsNodeOf;

namespace
{
// Fills the table at compile time with a linear congruential generator started at 1. Bits 16 to 30
// of each state become an entry, so entries lie in 0 to 32767. The first step gives 1 * 214013 +
// 2531011 = 2745024, and shifted right by 16 that is 41.
constexpr std::array<u32, 1024> makeSpreadSeeds()
{
    std::array<u32, 1024> table{};
    u32 x = 1;
    for (u32& entry : table)
    {
        x = x * 214013u + 2531011u;
        entry = (x >> 16) & 0x7fff;
    }
    return table;
}
constexpr std::array<u32, 1024> SpreadSeeds = makeSpreadSeeds();
// Pins the sequence: a changed constant or shift stops the build instead of silently moving every
// shot's spread.
static_assert(SpreadSeeds[0] == 41 && SpreadSeeds[1] == 18467 && SpreadSeeds[4] == 19169);

constexpr float SimulationRate = 30.0f;
constexpr float AimRayLength = 10000.0f;
constexpr float TargetRaise = 30.0f;
constexpr float DirectionEpsilon = 1.1920929e-7f;

bool namesNetworkable(IObjectTemplate* t)
{
    auto* base = t ? static_cast<world::ObjectTemplate*>(t->castTo(world::ObjectTemplate::ClassId)) : nullptr;
    return base && !base->getNetworkableInfo().empty();
}

// A unit draw from the spread state seeded for tick slot k.
float spreadDraw(i32& state, u32 k)
{
    // The state is seeded anew from the slot, so the draw depends on k alone and not on earlier
    // draws. Two shots in the same tick get the same value. The caller keeps k below 1024.
    RandomGenerator generator(i32((SpreadSeeds[k] + k) & 0x7fffffffu));
    state = generator.next();
    return RandomGenerator::unitDraw(state);
}

// Null without a player, without a camera, or when the camera is not an object, so callers need a
// fallback frame.
IObject* viewObjectOf(IPlayer* player)
{
    world::ICamera* camera = player ? player->getCamera() : nullptr;
    return camera ? queryInterfaceAs<IObject>(camera) : nullptr;
}

Mat4 placedTargetFrame(const Vec3& raised, const Vec3& hit)
{
    Mat4 frame = Mat4::identity();
    frame.rows[3] = Vec4(raised, 1.0f);
    Vec3 forward = hit - raised;
    // With the hit on top of the raised point there is no direction to normalize; the frame keeps
    // identity axes.
    if (forward.length() < DirectionEpsilon) return frame;
    forward.normalize();
    const float up = forward.y;
    // Looking straight up or down, the cross product with the world's up axis has no length and
    // cannot be normalized. Only the forward row is replaced then, and the other two keep their
    // identity values.
    if (std::fabs(up - 1.0f) <= DirectionEpsilon || std::fabs(up + 1.0f) <= DirectionEpsilon)
    {
        frame.rows[2] = Vec4(forward, 0.0f);
        return frame;
    }
    Vec3 right, upAxis;
    right.cross(Vec3(0.0f, 1.0f, 0.0f), forward);
    right.normalize();
    upAxis.cross(forward, right);
    upAxis.normalize();
    frame.setAxesAndPosition(right, upAxis, forward, raised);
    return frame;
}
} // namespace

const std::array<u32, 1024>& spreadSeedTable()
{
    return SpreadSeeds;
}

// The countdown is in projectiles, which createProjectile counts one by one. An interval draw of 4
// with 2 firing positions gives 8, and without positions it gives 4. The fraction is cut off, so 2
// positions and a draw of 1.3 give 2.
void KVFireArms::drawTracerCountdown()
{
    const FireDistribution& interval = fireArmsTemplate->tracerInterval;
    const float s = world::drawDistribution(interval);
    const i32 n = i32(fireArmsTemplate->getFirePositions().size());
    tracerCountdown = n > 0 ? i32(float(n) * s) : i32(s);
}

// ---- firing frames

Mat4 KVFireArms::shotFrame(IPlayer* player)
{
    if (!fireArmsTemplate->fireInCameraDof) return *getAbsoluteMatrix();
    if (player)
    {
        // With a player given, a missing view falls back to the weapon's own frame; the control
        // object's current camera below is tried only when no player was passed.
        IObject* view = viewObjectOf(player);
        return view ? *view->getAbsoluteMatrix() : *getAbsoluteMatrix();
    }
    if (world::IPlayerControlObject* control = world::findPlayerControlObject(this))
        if (world::ICamera* camera = control->getCurrentCamera())
            if (IObject* o = queryInterfaceAs<IObject>(camera)) return *o->getAbsoluteMatrix();
    return *getAbsoluteMatrix();
}

// Unlike shotFrame, this takes no shooter: it finds the player through the control object on each
// call, and does not try that object's current camera. placeTarget aims with it.
Mat4 KVFireArms::getFireTransformation()
{
    if (fireArmsTemplate->fireInCameraDof)
        if (world::IPlayerControlObject* control = world::findPlayerControlObject(this))
            if (IObject* view = viewObjectOf(control->getPlayer())) return *view->getAbsoluteMatrix();
    return *getAbsoluteMatrix();
}

Vec3 KVFireArms::getFirePosition()
{
    return getFireTransformation().rows[3].xyz();
}

// ---- launching

void KVFireArms::launchProjectile(IPlayer* shooter, const Mat4& base, i32 index)
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    if (!projectileTemplate) return;
    const std::vector<Vec3>& positions = T.getFirePositions();
    const std::vector<Vec3>& rotations = T.getFireRotations();
    // An index past the last position becomes -1, which everything below treats as firing from the
    // base frame without a position's offset or rotation.
    if (index >= i32(positions.size())) index = -1;

    Mat4 frame = base;
    if (index >= 0)
    {
        Mat4 turn = Mat4::identity();
        if (std::size_t(index) < rotations.size()) turn.setRotation(rotations[std::size_t(index)]);
        // The position's rotation is applied within the weapon's own axes. Only the axes may
        // change here, because the start point below is still measured from the base position in
        // row 3.
        frame.setMul3x3(turn, base);
    }
    const Vec3 right = frame.rows[0].xyz(), up = frame.rows[1].xyz(), forward = frame.rows[2].xyz();

    Vec3 velocity = forward * T.velocity;
    // Scales the forward speed only: at heat 0.5 a velocity of 200 becomes 100. The spread below
    // still uses the full template velocity, so a cooler shot scatters over a wider angle.
    if (T.velocityDependentOnHeat) velocity *= heat;
    if (deviation > 0.01f)
    {
        const float d = deviation;
        // The tick wraps into the 1024 seed slots. The second axis reads half a table further on,
        // so the two draws use different seeds: tick 1500 uses slots 476 and 988.
        const u32 k = weaponGame().getTick() & 1023u;
        const float a = -d + 2.0f * d * spreadDraw(spreadRandomState, k);
        const float b = -d + 2.0f * d * spreadDraw(spreadRandomState, (k + 512u) % 1024u);
        // Deviation acts as a percentage of the template velocity. With deviation 4, velocity 200
        // and a draw of 0.75, a is -4 + 8 * 0.75 = 2, which adds 4 units per second along up. A
        // draw of 0.5 adds nothing.
        velocity += up * (0.01f * T.velocity * a) + right * (0.01f * T.velocity * b);
    }
    const Vec3& spin = T.rotationalSpeed;
    const Vec3 angular = right * spin.x + up * spin.y + forward * spin.z;

    Vec3 offset = T.projectilePosition;
    if (index >= 0) offset += positions[std::size_t(index)];
    // The offset is laid along the turned axes, so a firing position's rotation also swings its
    // offset and the template's projectilePosition around the base point.
    const Vec3 start = frame.rows[3].xyz() + right * offset.x + up * offset.y + forward * offset.z;
    frame.rows[3] = Vec4(start, 1.0f);

    // Barrels and dummies are handled before the projectile is made, so they react even where
    // createProjectile returns null, as it does for networked projectiles away from the server.
    if (index >= 0 && std::size_t(index) < barrels.size() && barrels[std::size_t(index)])
        barrels[std::size_t(index)]->handleMessage(0, playerArgument(shooter));
    if (!dummies.empty())
    {
        // A shot without a position, or beyond the dummies made, hides the first one. That fits
        // createVisibleDummies, which makes a single dummy when the template has no positions.
        IObject* dummy = dummies[index >= 0 && std::size_t(index) < dummies.size() ? std::size_t(index) : 0];
        if (dummy) dummy->setFlags(0, world::ObjectFlags::IsVisible);
    }

    IObject* projectile = createProjectile(projectileTemplate);
    if (!projectile) return;
    projectile->setAbsoluteMatrix(frame);

    if (KVProjectile* p = KVProjectile::from(projectile); p && shooter)
    {
        p->ownerPlayerId = shooter->getPlayerId();
        p->ownerTeam = shooter->getTeam();
        p->launchPosition = start;
        IObject* control = shooter->getVehicle();
        i32 firingId = i32(T.getId());
        // A shot fired from anything but a soldier is booked under the template of the whole
        // vehicle, taken from the root parent, so a mounted gun does not count under its own id.
        // On foot the firearm's template id stays. The player's bullet count uses the same id as
        // the projectile.
        if (control && templateClassIdOf(control) != ClassIds::KVSoldier)
            if (IObjectTemplate* vehicle = control->getRootParent()->getTemplate())
                firingId = i32(vehicle->getId());
        p->weaponTemplateId = firingId;
        if (KVPlayer* player = KVPlayer::from(shooter)) player->countBulletFired(u32(firingId));
    }
    if (world::IPlayerControlObject* control = world::findPlayerControlObject(this))
        for (world::ICamera* camera : control->getCameras())
            if (camera) camera->setTraceTargetId(i32(projectile->getObjectId()));

    if (world::IPhysicsNode* node = physicsNodeOf(projectile))
    {
        if (T.addRootSpeed)
        {
            IObject* root = getRootParent();
            // A firearm that is its own root has no carrier whose speed could be added.
            if (world::IPhysicsNode* rootNode = root != this ? physicsNodeOf(root) : nullptr)
            {
                velocity += rootNode->getVelocity();
                // Takes two ticks' worth of gravity off the vertical speed: a gravity value of 15
                // would change it by 15 * 2 / 30 = 1. This happens only together with the root's
                // speed.
                velocity.y -= world::physics::physicsGravity() * 2.0f / SimulationRate;
            }
        }
        node->setVelocity(velocity);
        // A projectile from the reserve has flown before, so velocity, force and spin are all set
        // afresh.
        node->setForce(Vec3());
        node->setAngularVelocity(angular);
    }
    else
        KV_LOG_ERROR << "No physicsNodeComp!";
    weaponGame().shotFired(projectile);
    roundConsumed = false;
}

IObject* KVFireArms::createProjectile(IObjectTemplate* t)
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    if (tracerTemplate)
    {
        const u32 n = u32(T.getFirePositions().size());
        const u32 c = u32(tracerCountdown);
        // With firing positions, a countdown of 8 passes seven ordinary projectiles and makes the
        // eighth a tracer. Without positions it runs down to 0 first, so 4 gives four ordinary
        // ones and then a tracer. The count moves even when no projectile comes out below.
        if (c > n || c > 1)
            --tracerCountdown;
        else
        {
            t = tracerTemplate;
            drawTracerCountdown();
        }
    }
    if (magazines.empty() || !t) return nullptr;
    // Fast rounds other than tracers are neither drawn nor entered in the grid; taken after
    // the launch, which would enter them again.
    const bool hidden = t != tracerTemplate && T.velocity > 150.0f;
    IObject* o = nullptr;
    if (!namesNetworkable(t))
    {
        o = t->createObject();
        if (!o) return nullptr;
        o->init();
        if (KVProjectile* p = KVProjectile::from(o)) p->launch();
    }
    else
    {
        // Networked projectiles are never created here: the server hands out those made by
        // prespawnProjectiles, and elsewhere the result is null, which callers must accept.
        if (!weaponGame().isServer() || reserve.empty()) return nullptr;
        o = reserve[std::size_t(nextReserveIndex)];
        lastReserveIndex = nextReserveIndex;
        // The reserve is used as a ring, so the next one taken is the one launched longest ago:
        // with three entries the order is 0, 1, 2, 0.
        if (++nextReserveIndex >= i32(reserve.size())) nextReserveIndex = 0;
        if (KVProjectile* p = KVProjectile::from(o))
        {
            p->detonate(); // one still in flight from an earlier shot ends now
            p->launch();
        }
    }
    if (hidden) o->setFlags(0, world::ObjectFlags::IsVisible | world::ObjectFlags::IsInGrid);
    return o;
}

// Sizes and fills the reserve that createProjectile draws from; until it has run, a networked
// projectile cannot be fired. Magazine type 2 keeps a reserve of one.
void KVFireArms::prespawnProjectiles()
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    if (!namesNetworkable(projectileTemplate) || !weaponGame().isServer()) return;
    i32 count = 1;
    if (T.magType != 2)
    {
        if (strcasecmp(T.getName().c_str(), "ExpPack") == 0 ||
            strcasecmp(T.getName().c_str(), "Landmine") == 0)
            count = 2 * T.magSize + 1;
        else
        {
            auto* p = static_cast<KVProjectileTemplate*>(projectileTemplate->castTo(ClassIds::Projectile));
            // Estimates how many projectiles can be alive at once. Rate 10, reload time 2 and a
            // life of 5 seconds give 5 * 5 + 1 = 26.
            const float perSecond = T.reloadTime > 0.0f ? T.roundOfFire / T.reloadTime : T.roundOfFire;
            float life = 0.0f;
            if (p && p->timeToLive.kind == CRD_NONE)
                life = p->timeToLive.first;
            else if (p && p->timeToLive.kind == CRD_UNIFORM)
                life = p->timeToLive.second;
            else
                KV_LOG_ERROR << "Indefinitive timeToliveParam";
            count = i32(perSecond * life + 1.0f);
            const i32 most = T.numOfMag == -1 ? T.magSize : T.numOfMag * T.magSize;
            // No more are needed than the ammunition allows, plus one spare: an estimate of 26
            // against 3 magazines of 1 gives 4. A numOfMag of -1 counts as one magazine, and the
            // lower bound of 0 keeps the result at 1 or more.
            count = std::min(count, std::max(most, 0)) + 1;
        }
    }
    std::vector<IObject*> made = weaponGame().multiSpawn(projectileTemplate, count);
    if (made.empty())
    {
        KV_LOG_ERROR << "Failed to spawn projectile";
        return;
    }
    for (IObject* o : made)
    {
        if (i32(reserve.size()) >= count) break;
        // Ends the fresh projectile at once, so it waits in the reserve until createProjectile
        // launches it.
        if (KVProjectile* p = KVProjectile::from(o)) p->detonate();
        reserve.push_back(o);
        reserveIds.push_back(o->getObjectId());
    }
    nextReserveIndex = 0;
}

// Triggers the whole reserve, whether or not an entry is in flight. Projectiles created outside
// the reserve are not reached.
void KVFireArms::detonateProjectiles()
{
    if (!namesNetworkable(projectileTemplate) || !weaponGame().isServer()) return;
    for (IObject* o : reserve)
        if (KVProjectile* p = KVProjectile::from(o)) p->trigger();
}

void KVFireArms::placeTarget(IPlayer* shooter)
{
    if (weaponGame().isClient()) return;
    world::IObjectManager* manager = world::objectManager();
    // The old target is triggered before a new one is taken: with a reserve of one, both are the
    // same object, and the reverse order would trigger the new target. Only the id is kept between
    // calls, with -1 for none.
    if (placedTargetId != -1 && manager)
        if (KVProjectile* old = KVProjectile::from(manager->getObjectById(u32(placedTargetId))))
            old->trigger();
    IObject* target = createProjectile(projectileTemplate);
    if (!target) return;
    placedTargetId = i32(target->getObjectId());

    const Mat4 aim = getFireTransformation();
    const Vec3 start = aim.rows[3].xyz();
    const Vec3 ray = aim.rows[2].xyz() * AimRayLength;
    target->setAbsoluteMatrix(aim);

    // Starting at the ray's length means a hit counts only when nearer than that. Objects and
    // terrain then compete for it: an object at 120 loses to ground at 80.
    float best = AimRayLength;
    Vec3 hit;
    bool found = false;
    if (manager)
    {
        IObject* object = nullptr;
        Vec3 point, normal;
        world::ObjectFlagFilter collides(world::ObjectFlags::HasCollision);
        if (manager->findNearestHit(&object, &point, &normal, nullptr, &start, &ray, &collides) && object)
        {
            const float distance = (point - start).length();
            if (distance < best)
            {
                best = distance;
                hit = point;
                found = true;
            }
        }
    }
    if (world::IResponsePhysicsManager* responses = world::physics::responsePhysicsManager())
        if (geom::ICollisionMesh* ground = responses->getTerrainIntersect())
        {
            Vec3 normal, point;
            float facing = 0.0f, depth = 0.0f;
            if (ground->intersectSegment(false, Mat4::identity(), start, ray, normal, point, facing, depth,
                                         nullptr))
            {
                const float distance = (point - start).length();
                if (distance < best)
                {
                    best = distance;
                    hit = point;
                    found = true;
                }
            }
        }
    // Without a hit the target stays in the aim frame, gets no owner and is not registered, though
    // its id is already remembered for the next call.
    if (!found) return;
    const Vec3 raised = start + Vec3(0.0f, TargetRaise, 0.0f);
    target->setAbsoluteMatrix(placedTargetFrame(raised, hit));
    if (KVProjectile* p = KVProjectile::from(target))
    {
        // For a placed target this holds the point it looks at, not the place it was launched from
        // as in launchProjectile.
        p->launchPosition = hit;
        if (shooter)
        {
            p->ownerPlayerId = shooter->getPlayerId();
            p->ownerTeam = shooter->getTeam();
        }
    }
    weaponGame().addPlacedTarget(target);
}

// ---- dummies and barrels

void KVFireArms::createVisibleDummies()
{
    if (!visibleDummyProjectileTemplate || !dummies.empty()) return;
    const std::vector<Vec3>& positions = fireArmsTemplate->getFirePositions();
    const std::size_t count = positions.empty() ? 1 : positions.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        IObject* o = visibleDummyProjectileTemplate->createObject();
        // A failed creation is stored as null too, because launchProjectile picks dummies by
        // firing position index. Barrels below keep the same rule.
        dummies.push_back(o);
        if (!o) continue;
        addChild(o);
        Mat4 local = Mat4::identity();
        if (!positions.empty()) local.rows[3] = Vec4(positions[i], 1.0f);
        o->setLocalMatrix(local);
        o->init();
        o->setFlags(world::ObjectFlags::IsVisible, 0);
    }
}

// Without firing positions no barrel is made, unlike the dummies, which then get one at the
// origin.
void KVFireArms::createVisibleBarrels()
{
    if (!visibleBarrelTemplate || !barrels.empty()) return;
    for (const Vec3& position : fireArmsTemplate->getFirePositions())
    {
        IObject* o = visibleBarrelTemplate->createObject();
        barrels.push_back(o);
        if (!o) continue;
        addChild(o);
        Mat4 local = Mat4::identity();
        local.rows[3] = Vec4(position, 1.0f);
        o->setLocalMatrix(local);
        o->init();
    }
}
} // namespace kv::game
