// Impacts and collisions on the game server: a projectile striking something, and objects
// running into each other or into the ground, turned into impact effects, damage through
// the server's damage entry and, for explosive projectiles, a blast. Also the world
// objects' hooks into the server (collisions, damage, blasts).
#include "session/server/GameServer.h"

#include "game/KVPlayer.h"
#include "game/PlayerActionQueue.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/networkables/PlayerQueueSink.h"
#include "game/rules/VehicleEntry.h"
#include "game/weapons/KVProjectile.h"
#include "session/ImpactEffect.h"
#include "session/server/ServerRuleHooks.h"
#include "world/IArmor.h"
#include "world/IMaterialManager.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/SimpleObject.h"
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
// Turns the cosine of the hit angle, 0 to 1, into the argument of the sine in glancingScale.
constexpr f32 HalfPi = 1.5707964f;
// A soldier's fall or run-in below this speed does him no harm.
constexpr f32 SoldierSafeSpeed = 8.0f;
// Collision damage up to this much is not dealt (but see the ground's material 1).
constexpr f32 MinCollisionDamage = 1.0f;
// The limit is exclusive: a projectile's damage of exactly 0.01 is not dealt, and the hit then
// stays uncounted for the blast that follows.
constexpr f32 MinImpactDamage = 0.01f;
// The blast of an impact starts this far out along the contact normal.
constexpr f32 BlastLift = 0.1f;
// Also drawn when something was struck that has no armour or whose armour is already destroyed,
// not only when nothing was struck.
constexpr u32 DebugMissColour = 0xff0000;
// Drawn for a strike on living armour, even when the damage turns out too small to be dealt.
constexpr u32 DebugHitColour = 0x00ff00;
// The ground material whose contacts ask the armour whether they hurt.
constexpr i32 SpecialGroundMaterial = 1;

struct Contact
{
    // Cosine of the angle between path and surface normal without its sign: 1 is head-on, 0 is
    // along the surface.
    f32 cosA = 0.0f;
    f32 speed = 0.0f;
    Vec3 direction;
};

// The absolute value makes the result independent of which side the normal points to. The speed is
// the whole length of the velocity, not its part along the normal, so the angle has to be weighed
// in separately by the callers.
Contact contactOf(const Vec3& velocity, const Vec3& normal)
{
    Contact c;
    c.direction = unitVector(velocity);
    c.cosA = std::fabs(c.direction.dot(unitVector(normal)));
    c.speed = velocity.length();
    return c;
}

// 1 for a head-on hit down to the armour's glancing floor for a grazing one.
f32 glancingScale(world::IArmor* armor, f32 cosA)
{
    // Without armour the floor is 0 and the scale falls to nothing at a grazing hit. With a floor
    // of 0.2 and a cosine of 0.5 the result is sin(45 degrees) * 0.8 + 0.2, about 0.77.
    const f32 g = armor ? armor->getAngleMod() : 0.0f;
    return std::sin(std::clamp(cosA * HalfPi, -1000.0f, 1000.0f)) * (1.0f - g) + g;
}

f32 pairFactor(i32 first, i32 second)
{
    // Without a material manager the pair is neutral, but materialDamage gives 0 then, so
    // collisions and blasts still come out with no damage.
    world::IMaterialManager* materials = world::materialManager();
    return materials ? materials->getDamageMod(u32(first), u32(second)) : 1.0f;
}

f32 materialDamage(i32 material)
{
    world::IMaterialManager* materials = world::materialManager();
    return materials ? materials->getDamage(u32(material)) : 0.0f;
}

Vec3 positionOf(IObject* o)
{
    // A missing object, or one without a position, counts as lying at the world's origin.
    const Vec3* p = o ? o->getAbsolutePosition() : nullptr;
    return p ? *p : Vec3();
}

bool isSoldier(IObject* o)
{
    return templateClassIdOf(o) == ClassIds::KVSoldier;
}

// The node's velocity along the collision direction; 0 without a node.
f32 projectedSpeed(world::IPhysicsNode* node, const Vec3& direction)
{
    return node ? node->getVelocity().dot(direction) : 0.0f;
}

// The world objects' hooks into the server.
class ServerWorldHooks final : public world::ISimpleObjectGame
{
public:
    // Keeps a plain reference, so the server has to outlive the hooks; it owns them and
    // unregisters them in removeWorldHooks.
    explicit ServerWorldHooks(GameServer& server) : server(server) {}

    bool isServer() override { return true; }
    // The server runs the world's logic: objects join the portal manager here.
    bool isWorldLogicEnabled() override { return true; }
    void onProjectileCollision(IObject* projectile, IObject* struck, const Vec3* velocity, const Vec3* normal,
                               const Vec3* offset, i32 first, i32 second) override
    {
        // The vectors come as pointers that may be null; value() turns a null into a zero vector,
        // so the server's handlers can take references.
        server.handleProjectileImpact(projectile, struck, value(velocity), value(normal), value(offset), first,
                                      second);
        // The AI hears of the hit after the server has dealt with it, so the damage and the blast
        // have already been applied when it reacts.
        ServerRuleHooks& hooks = serverRuleHooks();
        if (hooks.aiActive()) hooks.projectileHit(projectile, struck);
    }
    void onObjectCollision(IObject* other, IObject* object, const Vec3* velocity, const Vec3* normal,
                           const Vec3* offset, i32 first, i32 second) override
    {
        server.handleCollisionDamage(other, object, value(velocity), value(normal), value(offset), first,
                                     second);
    }
    void damageObject(IObject* target, float damage, i32 attackerId, i32 attackerTeam, i32 weaponTemplateId,
                      const Vec3& position, i32 extra, bool kickBack) override
    {
        server.damageObject(target, damage, attackerId, attackerTeam, weaponTemplateId, position, extra,
                            kickBack);
    }
    void handleExplosion(const Vec3& centre, float radius, i32 material, float damage, i32 attackerId,
                         world::IArmor* excluded, i32 attackerTeam, i32 weaponTemplateId, float force,
                         IObject* ignored, float verticalScale, bool noStatistics) override
    {
        server.handleExplosion(centre, radius, material, damage, attackerId, excluded, attackerTeam,
                               weaponTemplateId, force, ignored, verticalScale, noStatistics);
    }
    void removeDestroyedObject(IObject* object) override { server.removeDestroyedObject(object); }
    void countDestroyedTemplate(i32 attackerId, u32 templateId) override
    {
        // A negative attacker id means nobody is to be credited, and an id that no longer belongs
        // to a player is passed over as well.
        if (KVPlayer* attacker = KVPlayer::from(attackerId >= 0 ? server.getPlayer(attackerId) : nullptr))
            attacker->countVehicleDestroyed(templateId);
    }

private:
    static Vec3 value(const Vec3* v) { return v ? *v : Vec3(); }

    GameServer& server;
};
} // namespace

namespace
{
// What the ghost managers send with a client's control object: the sequence of the last
// action the server applied for his player, which the client drops its older actions by.
class ServerControlHooks final : public net::IGhostControlHooks
{
public:
    i32 lastAppliedActionSequence(IPlayer* player) override
    {
        // The queue's current record is the one taken last, by the frame or while a long queue was
        // trimmed. Trimmed inputs therefore count as applied, which fits, since their content was
        // folded into the next one. Without a player or a queue the answer is -1.
        KVPlayer* p = KVPlayer::from(player);
        kv::game::PlayerActionQueue* queue = p ? p->getActionBuffer() : nullptr;
        return queue ? queue->current.sequence : -1;
    }
    bool correctControlObject(net::BitStream*, u16, i32) override { return true; }
};

// The round-trip time a client's stream set measured becomes his player's ping, which the
// host query replies, the player replication and the score board read.
class ServerPingSink final : public net::IPlayerPingSink
{
public:
    void setPlayerPing(IPlayer* player, i32 ms) override
    {
        if (KVPlayer* p = KVPlayer::from(player)) p->setPing(ms);
    }
};
} // namespace

// The world and the network layer are given plain pointers. The world and control hooks belong to
// this server, so removeWorldHooks must run before they die; the two sinks are static and hold no
// server.
void GameServer::installWorldHooks()
{
    worldHooks = std::make_unique<ServerWorldHooks>(*this);
    world::setSimpleObjectGame(worldHooks.get());
    controlHooks = std::make_unique<ServerControlHooks>();
    net::setGhostControlHooks(controlHooks.get());
    // The clients' actions go to their players' queues, which the frame takes them from.
    static net::PlayerQueueSink actionSink;
    net::setPlayerActionSink(&actionSink);
    static ServerPingSink pingSink;
    net::setPlayerPingSink(&pingSink);
}

void GameServer::removeWorldHooks()
{
    // Each hook is unregistered before it is destroyed, so no registered pointer is left dangling.
    // The comparison leaves hooks alone that someone else has registered since.
    if (world::simpleObjectGame() == worldHooks.get()) world::setSimpleObjectGame(nullptr);
    worldHooks.reset();
    if (&net::ghostControlHooks() == controlHooks.get()) net::setGhostControlHooks(nullptr);
    controlHooks.reset();
    net::setPlayerActionSink(nullptr);
    net::setPlayerPingSink(nullptr);
}

// Gives the factor f for a soldier's damage and, through h, the height that the callers square. q
// is the factor for a low fall, and f climbs from q to 1 as height or speed grows.
f32 GameServer::heightFactor(f32 recordedHeight, f32 soldierY, f32 speed, f32 q, f32& h)
{
    // The first unit of height is free. A recorded height of 12.5 with the soldier at 10 gives h =
    // 1.5, and with q = 0.4 that makes f = 0.4 + 0.6 * 0.5 = 0.7.
    h = recordedHeight - soldierY - 1.0f;
    f32 f = 1.0f;
    if (h < 1.0f)
    {
        // h never goes below 1, so squaring it cannot shrink the damage; a low or upward move is
        // softened by q alone.
        h = 1.0f;
        f = q;
    }
    else if (h < 2.0f)
        f = q + (1.0f - q) * (h - 1.0f);
    // Between 10 and 30 the speed closes the rest of the gap to 1, a twentieth for each unit, so
    // there is no jump at 30. At speed 20 an f of 0.7 becomes 0.7 + 10 * 0.05 * 0.3 = 0.85.
    if (speed > 30.0f)
        f = 1.0f;
    else if (speed > 10.0f)
        f = f + (speed - 10.0f) * 0.05f * (1.0f - f);
    return f;
}

// Ends in one of three ways: nothing struck, no living armour, or an armoured target. The first
// two show the effect and set off the blast; only the third deals direct damage as well.
void GameServer::handleProjectileImpact(IObject* projectile, IObject* struck, const Vec3& velocity,
                                        const Vec3& normal, const Vec3& contactOffset, i32 firstMaterial,
                                        i32 secondMaterial)
{
    if (!projectile) return;
    const Contact c = contactOf(velocity, normal);
    IObject* root = projectile->getRootParent();
    kv::game::KVProjectile* shot = kv::game::KVProjectile::from(root);
    // The striking object may be a part of the projectile, so its root is asked first. If neither
    // is a projectile, shot stays null: the effect still appears, but there is no damage, debug
    // line or blast.
    if (!shot) shot = kv::game::KVProjectile::from(projectile);
    kv::game::KVProjectileTemplate* t = shot ? shot->getProjectileTemplate() : nullptr;
    const Vec3 at = positionOf(projectile) + contactOffset;
    // The effect and the debug line use the part that struck; the damage lookup and the blast use
    // the root's position.
    const Vec3 rootAt = positionOf(root) + contactOffset;
    auto debugLine = [&](u32 colour)
    {
        if (drawDebug && shot) addDebugLine(shot->launchPosition, at, colour);
    };
    // Does nothing unless the template explodes and has a collision effect, so each outcome can
    // call it without checking. The excluded armour is the one found on the struck object, and the
    // projectile itself is passed as the object to ignore.
    auto blast = [&](world::IArmor* excluded, bool noStatistics)
    {
        if (!t || !shot || t->damageType != kv::game::ProjectileDamageType::Explodes ||
            !t->hasCollisionEffect)
            return;
        handleExplosion(rootAt + normal * BlastLift, f32(kv::game::wholePart(t->radius)), t->material2,
                        materialDamage(t->material2), shot->ownerPlayerId, excluded, shot->ownerTeam,
                        shot->weaponTemplateId, t->forceOnExplosion, projectile, t->YModOnExplosion,
                        noStatistics);
    };
    if (!struck)
    {
        spawnImpactEffect(at, firstMaterial, secondMaterial, 1.0f, normal, c.speed);
        debugLine(DebugMissColour);
        blast(nullptr, false);
        return;
    }
    world::IArmor* armor = kv::game::armorOnWayUp(struck);
    if (!armor || armor->hasBeenDestroyed())
    {
        spawnImpactEffect(at, firstMaterial, secondMaterial, c.cosA, normal, c.speed);
        debugLine(DebugMissColour);
        blast(armor, false);
        return;
    }
    // A projectile touching living armour in its own object tree is dropped without effect, damage
    // or blast.
    if (struck->getRootParent() == root) return;
    // Three factors are multiplied: the projectile's own damage, the material pair and the angle.
    // 40 with a pair factor of 0.5 and a scale of 0.77 gives 15.4.
    const f32 raw = (shot ? shot->getDamage(firstMaterial, rootAt) : 0.0f) *
                    pairFactor(firstMaterial, secondMaterial) * glancingScale(armor, c.cosA);
    spawnImpactEffect(at, firstMaterial, secondMaterial, c.cosA, normal, c.speed);
    debugLine(DebugHitColour);
    bool counted = false;
    // The direct damage has to come before the blast, because its result tells the blast whether
    // to leave out the statistics. It goes to the armour's owner, which may be a parent of the
    // part that was struck.
    if (raw > MinImpactDamage && shot)
        counted = damageObject(armor->getOwner(), raw, shot->ownerPlayerId, shot->ownerTeam,
                               shot->weaponTemplateId, shot->launchPosition, secondMaterial, true);
    blast(armor, counted);
}

void GameServer::handleCollisionDamage(IObject* other, IObject* object, const Vec3& velocity,
                                       const Vec3& normal, const Vec3& contactOffset, i32 firstMaterial,
                                       i32 secondMaterial)
{
    // A null other object stands for the ground.
    if (!other)
        handleGroundCollision(other, object, velocity, normal, contactOffset, firstMaterial, secondMaterial);
    else
        handleObjectCollision(other, object, velocity, normal, contactOffset, firstMaterial, secondMaterial);
}

void GameServer::handleGroundCollision(IObject*, IObject* object, const Vec3& velocity, const Vec3& normal,
                                       const Vec3& contactOffset, i32 firstMaterial, i32 secondMaterial)
{
    if (!object) return;
    const Contact c = contactOf(velocity, normal);
    f32 speed = c.speed;
    const bool soldier = isSoldier(object);
    if (soldier)
    {
        // Only the excess over the safe speed counts from here on: a soldier landing at 12 is
        // treated as moving at 4, so 16 and not 144 enters the squared term. Below the limit not
        // even the effect is shown.
        speed -= SoldierSafeSpeed;
        if (speed < 0.0f) return;
    }
    const Vec3 position = positionOf(object);
    spawnImpactEffect(position + contactOffset, firstMaterial, secondMaterial, c.cosA, normal, speed);
    world::IArmor* armor = kv::game::armorOnWayUp(object);
    if (!armor) return;
    const bool special = firstMaterial == SpecialGroundMaterial;
    if (special && !armor->getDamageFromWater()) return;
    const f32 a = pairFactor(firstMaterial, secondMaterial);
    const f32 b = armor->getSpeedMod() * speed * speed;
    const f32 m = materialDamage(firstMaterial);
    // The power decides how quickly a slanted contact loses force: at a cosine of 0.5 the special
    // material keeps 0.25, the others 0.125.
    const f32 base = special ? c.cosA * c.cosA : c.cosA * c.cosA * c.cosA;
    f32 damage = 0.0f;
    if (soldier)
    {
        f32 h = 0.0f;
        // The angle term serves as the factor for low falls, so the angle stops mattering once the
        // fall is high or fast enough. From a recorded height of 25 down to 20, h is 4 and the
        // damage is multiplied by 16.
        const f32 f = heightFactor(armor->getLastHeight(), position.y, speed, base, h);
        damage = h * h * m * b * a * f;
    }
    else
        damage = m * b * a * base;
    // Nobody is credited for ground damage, hence the -1 ids. The special material skips the
    // minimum, so that small amounts from repeated contacts are dealt too.
    IObject* root = object->getRootParent();
    if (special)
        damageObject(root, damage, -1, -1, -1, Vec3(), SpecialGroundMaterial, false);
    else if (damage > MinCollisionDamage)
        damageObject(root, damage, -1, -1, -1, position + contactOffset, firstMaterial, false);
}

// Only object is harmed here; other supplies the speed, the material and the driver who may be
// blamed.
void GameServer::handleObjectCollision(IObject* other, IObject* object, const Vec3& velocity,
                                       const Vec3& normal, const Vec3& contactOffset, i32 firstMaterial,
                                       i32 secondMaterial)
{
    if (!other || !object) return;
    const Contact c = contactOf(velocity, normal);
    const Vec3 at = positionOf(object) + contactOffset;
    world::IArmor* armor = kv::game::armorOnWayUp(object);
    if (!armor || armor->hasBeenDestroyed())
    {
        spawnImpactEffect(at, firstMaterial, secondMaterial, c.cosA, normal, c.speed);
        return;
    }
    IObject* otherRoot = other->getRootParent();
    // Parts of the same object tree do not hurt each other, and no effect is shown for them.
    if (otherRoot == object->getRootParent()) return;

    i32 attackerId = -1, attackerTeam = -1;
    world::IPlayerControlObject* otherControl = world::findPlayerControlObject(otherRoot);
    if (IPlayer* driver = otherControl ? otherControl->getPlayer() : nullptr)
    {
        attackerId = driver->getPlayerId();
        attackerTeam = driver->getTeam();
    }
    world::IPhysicsNode* otherNode = world::physics::physicsNodeOf(other);
    world::IPhysicsNode* ownNode = world::physics::physicsNodeOf(object);
    // Both speeds are taken along the same direction so that they can be compared. If the struck
    // driver does 12 and his team mate 5, the team mate is not blamed; at equal speeds he still
    // is.
    const f32 otherSpeed = projectedSpeed(otherNode, c.direction);
    const f32 ownSpeed = projectedSpeed(ownNode, c.direction);
    // A driver is not blamed for a team mate who ran into him faster.
    if (attackerId != -1 && world::findPlayerControlObject(object) &&
        controlTeamOf(object->getRootParent()) == attackerTeam && otherNode && ownNode &&
        otherSpeed < ownSpeed)
    {
        attackerId = -1;
        attackerTeam = -1;
    }
    const f32 s = glancingScale(armor, c.cosA);
    const f32 m = materialDamage(firstMaterial);
    const f32 a = pairFactor(firstMaterial, secondMaterial);
    world::IArmor* otherArmor = kv::game::armorOnWayUp(other);
    const f32 k = otherArmor ? otherArmor->getDamageMod() : 1.0f;
    f32 speed = c.speed;
    f32 damage = 0.0f;
    if (isSoldier(object))
    {
        if (speed < SoldierSafeSpeed) return;
        // The other object's speed counts in full, the soldier's own only above the safe speed: a
        // vehicle at 10 meeting a soldier at 5 gives 10, a soldier running at 11 into something
        // still gives 3. Without a physics node on the other side the contact speed stays.
        if (otherNode) speed = otherSpeed + std::max(0.0f, ownSpeed - SoldierSafeSpeed);
        const f32 b = armor->getSpeedMod() * speed * speed;
        f32 h = 0.0f;
        const f32 f = heightFactor(armor->getLastHeight(), positionOf(object).y, speed, s, h);
        damage = h * h * b * a * m * f;
    }
    else
        damage = armor->getSpeedMod() * speed * speed * k * a * m * s;
    spawnImpactEffect(at, firstMaterial, secondMaterial, c.cosA, normal, speed);
    // The attacker's weapon is -1, since the collision itself did the harm.
    if (damage > MinCollisionDamage)
        damageObject(armor->getOwner(), damage, attackerId, attackerTeam, -1, Vec3(), secondMaterial, true);
}
} // namespace kv::session
