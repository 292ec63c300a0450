/*
 * Keeps an object's hit points and turns their changes into messages, explosions, a wrecked look
 * and attached effects. setHitPoints, damage and repair lead to changeHitPoints, which detects a
 * crossing between healthy, critical and destroyed. Material, water contact and attacker are
 * stored between frames; update uses them for the water state, damage over time on the server and
 * effects by damage level, and ages the recent hits. Environment damage goes out through the game
 * object, not straight to the hit points. Records live in one shared pool, which must exist before
 * create is called.
 */
#include "world/Armor.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "world/IObject.h"
#include "world/IPlayer.h"
#include "world/IObjectTemplate.h"
#include "world/NullTerrain.h"
#include "world/Object.h"
#include "world/ObjectTreeSearch.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectParts.h"
#include "world/WorldConsoleModule.h"

#include <cmath>
#include <limits>
#include <new>

namespace vesk::tyr3::world
{
namespace
{
MemoryPool* gArmorPool = nullptr;

const ClassLink armorClassLink(worldClasses(), Armor::ClassId, PartClassName::Armor,
                               &Armor::createFromRegistry);

// The effect map of armours the registry makes.
const ArmorEffectMap& emptyArmorEffects()
{
    // Static because an armour keeps the pointer it is given, so the map has to outlive it.
    static const ArmorEffectMap empty;
    return empty;
}

// The damage level of hit points above the dead line: their ceiling, kept in range.
i32 hitPointLevel(float hitPoints)
{
    const double level = std::ceil(double(hitPoints));
    // Compared as double before the cast: converting a value beyond the i32 range is undefined,
    // and the largest i32 has no exact float. 37.2 gives 38, 0.2 gives 1.
    return level >= double(std::numeric_limits<i32>::max()) ? std::numeric_limits<i32>::max() : i32(level);
}
} // namespace

bool createArmorPool()
{
    if (!gArmorPool)
        gArmorPool = createMemoryPool(sizeof(Armor), u32(sizeof(Armor)) * Armor::PoolRecordCount, false,
                                      worldRecordPoolClassId());
    if (!gArmorPool) KV_LOG_ERROR << "mem err";
    return gArmorPool != nullptr;
}

void releaseArmorPool()
{
    if (gArmorPool) gArmorPool->release();
    gArmorPool = nullptr;
}

MemoryPool* armorPool()
{
    return gArmorPool;
}

// ---- life ----

Armor::Armor(const ArmorEffectMap* effects) : effects(effects) {}

Armor* Armor::create(const ArmorEffectMap* effects)
{
    void* memory = gArmorPool ? gArmorPool->allocate(u32(sizeof(Armor))) : nullptr;
    if (!memory)
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    return new (memory) Armor(effects);
}

IBase* Armor::createFromRegistry(u32 interfaceId, IBase* outer)
{
    if (outer) return nullptr;
    KV_LOG_ERROR << "Not in use any more!";
    Armor* armor = create(&emptyArmorEffects());
    if (!armor) return nullptr;
    IBase* answer = armor->queryInterface(interfaceId);
    if (!answer) armor->release();
    return answer;
}

u32 Armor::release()
{
    const u32 count = --refCount;
    if (count != 0) return count;
    // The record was built by placement new in pool memory, so the destructor is called by hand
    // and the memory then goes back to the pool; delete would not fit it.
    this->~Armor();
    if (gArmorPool)
        gArmorPool->free(this);
    else
        KV_LOG_ERROR << "mem err"; // the record's pool is gone: its memory went with it
    return 0;
}

IBase* Armor::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == IArmor::IID ? this : nullptr;
}

void Armor::applySettings(const ArmorSettings& s)
{
    // The maximum goes in first because setHitPoints raises a maximum that is too low: 100 with
    // hit points of 120 ends as 120.
    setMaxHitPoints(s.maxHitPoints);
    setHitPoints(s.hitPoints);
    setDamageMod(s.damageMod);
    setDamageFromWater(s.damageFromWater);
    setSpeedMod(s.speedMod);
    setCriticalDamage(s.criticalDamage);
    setAngleMod(s.angleMod);
    setExplosionRadius(s.explosionRadius);
    setExplosionMaterial(s.explosionMaterial);
    setExplosionDamage(s.explosionDamage);
    setExplosionForce(s.explosionForce);
    setExplosionForceMod(s.explosionForceMod);
    setExplosionForceMax(s.explosionForceMax);
    setHpLostWhileCriticalDamage(s.hpLostWhileCriticalDamage);
    setHpLostWhileUpSideDown(s.hpLostWhileUpSideDown);
    setHpLostWhileDamageFromWater(s.hpLostWhileDamageFromWater);
    setCanBeRepairedAndDestroyed(s.canBeRepairedAndDestroyed);
    setWaterDamageDelay(s.waterDamageDelay);
    setHpLostWhileDamageFromDeepWater(s.hpLostWhileDamageFromDeepWater);
    setDamageFromDeepWater(s.damageFromDeepWater);
    setDeepWaterLevel(s.deepWaterLevel);
    setDeepWaterDamageDelay(s.deepWaterDamageDelay);
}

// ---- hit points ----

void Armor::setHitPoints(float value)
{
    if (destroyed && !canBeRepairedAndDestroyed) return;
    const float n = value <= DeadHitPoints ? 0.0f : value;
    changeHitPoints(n);
    if (n > maxHitPoints) maxHitPoints = n;
}

void Armor::damage(float amount)
{
    if (destroyed) return;
    ISimpleObjectGame* game = simpleObjectGame();
    if (!game || !game->isServer()) return;
    const float n = hitPoints - amount;
    changeHitPoints(n <= DeadHitPoints ? 0.0f : n);
}

void Armor::repair(float amount)
{
    if (destroyed && !canBeRepairedAndDestroyed) return;
    ISimpleObjectGame* game = simpleObjectGame();
    if (!game || !game->isServer()) return;
    changeHitPoints(std::min(hitPoints + amount, maxHitPoints));
}

// Compares old and new values with the dead line and the critical threshold, and acts only on a
// crossing. With a threshold of 20 and a dead line near 0, going from 50 to 30 sends nothing, 30
// to 15 sends the critical message and 15 to 40 the left-critical one. From dead to 15 also
// restores the look and clears destroyed.
void Armor::changeHitPoints(float n)
{
    const float h = hitPoints;
    const float c = criticalDamage;
    const bool wasDead = h <= DeadHitPoints;
    changingHitPoints = true;
    if (n <= DeadHitPoints)
    {
        // A wreck set to nothing again stays the wreck it is: no second explosion or credit.
        if (!destroyed) enterDestroyedState();
    }
    else if ((!wasDead && h > c && n > c) || (!wasDead && h <= c && n <= c))
    {
        // same state
    }
    else
    {
        if (wasDead) setLodDestroyed(false);
        if (n <= c)
        {
            sendToOwner(CriticalMessage);
            critical = true;
        }
        else
        {
            sendToOwner(LeftCriticalMessage);
            critical = false;
        }
        destroyed = false;
        effectsFrozen = false;
    }
    changingHitPoints = false;
    // Stored last: message handlers and the explosion started above still read the old hit points.
    hitPoints = n;
}

void Armor::enterDestroyedState()
{
    // Set before the messages and the explosion: if the blast reaches this armour, damage returns
    // at once and no second destruction starts.
    destroyed = true;
    critical = true;
    ISimpleObjectGame* game = simpleObjectGame();
    if (game && attacker != -1 && owner && owner->getTemplate() && !ownerIsSoldier())
        game->countDestroyedTemplate(attacker, owner->getTemplate()->getId());
    setLodDestroyed(true);
    sendToOwner(DestroyedMessage);
    if (explosionDamage > DeadHitPoints && game && owner)
        game->handleExplosion(*owner->getAbsolutePosition(), explosionRadius, explosionMaterial,
                              explosionDamage, attacker, nullptr, -1, -1, explosionForce, owner, 1.0f, false);
}

void Armor::setLodDestroyed(bool destroyedLook)
{
    if (!owner) return;
    IObject* lod = findObjectOfClass(owner->getFirstChild(), TemplateClassId::LodObject,
                                     SimpleObject::PlayerControlTemplateClassId);
    auto* lodObject = queryInterfaceAs<ILodObject>(lod);
    ILodSelector* selector = lodObject ? lodObject->getLodSelector() : nullptr;
    if (selector && selector->getClassId() == ILodSelector::DestroyableClassId)
        selector->setDestroyed(destroyedLook);
}

void Armor::sendToOwner(u32 message)
{
    if (owner) owner->handleMessage(message, NoPlayerArgument);
}

void Armor::setHpLostWhileCriticalDamage(float perSecond)
{
    if (!destroyed) hpLostWhileCriticalDamage = perSecond;
}

// ---- contacts and attacker ----

bool Armor::ownerIsSoldier()
{
    return owner && objectClassId(owner) == SimpleObject::SoldierTemplateClassId;
}

void Armor::setHitMaterial(i32 material)
{
    // A wreck keeps the material of its last contact, from which updateDamageEffects picks the
    // effects.
    if (destroyed) return;
    contactMaterial = material;
    if (material < 16) lowContactMaterial = material;
    if (material != 1) return;
    // Material 1 marks water contact, held until update copies it to inWater. For a soldier it
    // counts only while the game reports the animation flag.
    waterContact = true;
    if (ownerIsSoldier())
    {
        ISimpleObjectGame* game = simpleObjectGame();
        waterContact = game && game->hasSoldierAnimationFlag(owner, 0x8);
    }
}

void Armor::setAttacker(i32 playerId)
{
    if (playerId == -1 || destroyed) return;
    attacker = playerId;
    // The attacker is remembered for two seconds from the latest hit; update counts them down and
    // then sets attacker back to -1.
    attackerTime = 2.0f;
}

// ---- recent hits ----

void Armor::recordRecentHit(u32 id)
{
    // Each time is stored as the wait after the entry before it, so only the head has to be
    // counted down. The new entry gets what is missing to one second: with 0.6 and 0.3 queued it
    // gets 0.1, and so runs out one second from now.
    RecentHitRing& r = recentHits;
    float live = 0.0f;
    for (u32 i = r.head; i != r.tail; i = (i + 1) % RecentHitRing::Size)
        live += r.times[i];
    r.ids[r.tail] = id;
    r.times[r.tail] = std::max(1.0f - live, 0.0f);
    r.tail = (r.tail + 1) % RecentHitRing::Size;
    // Equal head and tail mean empty, so a full ring gives up its oldest entry and holds at most
    // Size - 1.
    if (r.tail == r.head) r.head = (r.head + 1) % RecentHitRing::Size;
}

bool Armor::wasRecentlyHit(u32 id)
{
    const RecentHitRing& r = recentHits;
    for (u32 i = r.head; i != r.tail; i = (i + 1) % RecentHitRing::Size)
        if (r.ids[i] == id) return true;
    return false;
}

void Armor::rememberCollider(IObject* other)
{
    recordRecentHit(other ? other->getObjectId() : TerrainColliderId);
}

bool Armor::isRecentCollider(IObject* other)
{
    return wasRecentlyHit(other ? other->getObjectId() : TerrainColliderId);
}

void Armor::ageRecentHits(float dt)
{
    RecentHitRing& r = recentHits;
    if (r.head == r.tail) return;
    r.times[r.head] -= dt;
    // Time left over after an entry expires is taken from the next: with 0.1 and 0.3 queued, a
    // step of 0.2 drops the first and leaves 0.2.
    while (r.head != r.tail && r.times[r.head] < 0.0f)
    {
        const float excess = -r.times[r.head];
        r.head = (r.head + 1) % RecentHitRing::Size;
        if (r.head != r.tail) r.times[r.head] -= excess;
    }
}

// ---- the frame step ----

IPhysicsNode* Armor::ownerPhysicsNode()
{
    return owner
               ? interfaceCast<IPhysicsNode>(owner->getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID))
               : nullptr;
}

void Armor::giveDamage(float amount)
{
    if (ISimpleObjectGame* game = simpleObjectGame())
        game->damageObject(owner, amount, -1, -1, -1, Vec3(), -1, false);
}

bool Armor::isInWater()
{
    if (inWater) return true;
    if (!owner) return false;
    const Vec3 p = *owner->getAbsolutePosition();
    if (geom::currentTerrainInterface().getWaterLevel(p.x, p.z) <= p.y) return false;
    // Remembered until the next update works the water state out again, so later calls skip the
    // terrain.
    inWater = true;
    return true;
}

bool Armor::update(float dt)
{
    inWater = waterContact;
    IPhysicsNode* node = ownerPhysicsNode();
    const bool nodeAtRest = node && node->isAtRest();
    // A body at rest keeps its water contact from one update to the next; otherwise setHitMaterial
    // has to report it again.
    if (!nodeAtRest) waterContact = false;
    const Vec3 p = owner ? *owner->getAbsolutePosition() : Vec3();
    if (owner)
    {
        const float water = geom::currentTerrainInterface().getWaterLevel(p.x, p.z);
        // With water at 10 and deepWaterLevel at -2, positions below 8 are deep. Deep water also
        // sets inWater, so both kinds of water damage can run together.
        inDeepWater = p.y - deepWaterLevel < water;
        if (inDeepWater) inWater = true;
    }
    ISimpleObjectGame* game = simpleObjectGame();
    if (owner && !destroyed && game && game->isServer()) applyEnvironmentDamage(dt, node, nodeAtRest);
    if (!effectsFrozen) updateDamageEffects();
    ageRecentHits(dt);
    if (owner && !collidedThisUpdate && highestHeight < p.y) highestHeight = p.y;
    attackerTime -= dt;
    collidedThisUpdate = false;
    if (attackerTime < 0.0f)
    {
        attackerTime = 0.0f;
        attacker = -1;
    }
    return true;
}

void Armor::applyEnvironmentDamage(float dt, IPhysicsNode* node, bool nodeAtRest)
{
    // Time is gathered to at least one second and the damage scaled by it, so the overrun is not
    // lost: four steps of 0.3 give 1.2 times the loss per second.
    damageTick += dt;
    if (damageTick >= 1.0f)
    {
        if (!ownerIsSoldier())
        {
            if (hitPoints <= criticalDamage && hpLostWhileCriticalDamage != 0.0f)
                giveDamage(damageTick * hpLostWhileCriticalDamage);
            if (hpLostWhileUpSideDown > 0.01f)
            {
                if (!node) KV_LOG_ERROR << "No physicsNodeComp!";
                if (collidedThisUpdate || nodeAtRest)
                {
                    const Mat4& m = *owner->getAbsoluteMatrix();
                    Vec3 normal;
                    const float ground =
                        geom::currentTerrainInterface().getHeightAndNormal(m[3].x, m[3].z, normal);
                    const float radius = owner->getRadius();
                    // Row 1 of the matrix is the owner's up axis. On level ground a value under
                    // 0.3 means a tilt of more than about 73 degrees; the origin must also be less
                    // than two radii above the ground.
                    const float upDotNormal = m[1].x * normal.x + m[1].y * normal.y + m[1].z * normal.z;
                    if (m[3].y - 2.0f * radius < ground && upDotNormal < 0.3f)
                        giveDamage(damageTick * hpLostWhileUpSideDown);
                }
            }
        }
        damageTick = 0.0f;
    }
    if (inWater && damageFromWater)
    {
        // The first loss comes when the delay has run out, later ones about every second; leaving
        // the water sets the delay anew. The deep-water timer works the same way.
        waterDamageTimer -= dt;
        if (waterDamageTimer < 0.0f)
        {
            giveDamage(hpLostWhileDamageFromWater);
            waterDamageTimer = 1.0f;
        }
    }
    else
        waterDamageTimer = waterDamageDelay;
    if (inDeepWater && damageFromDeepWater)
    {
        deepWaterDamageTimer -= dt;
        if (deepWaterDamageTimer < 0.0f)
        {
            giveDamage(hpLostWhileDamageFromDeepWater);
            deepWaterDamageTimer = 1.0f;
        }
    }
    else
        deepWaterDamageTimer = deepWaterDamageDelay;
}

// ---- damage-level effects ----

const ArmorEffectList* Armor::getDamageLevelEntry(i32 level) const
{
    if (!effects || effects->empty()) return nullptr;
    if (level > 0)
    {
        // The first key at or above the level: with keys 10, 50 and 100, level 38 gives the entry
        // of 50 and level 120 gives none.
        auto it = effects->lower_bound(level);
        return it == effects->end() ? nullptr : it->second;
    }
    // Levels of zero and below need an exact key and otherwise share the entry of level 0.
    auto it = effects->find(level);
    if (it == effects->end()) it = effects->find(0);
    return it == effects->end() ? nullptr : it->second;
}

void Armor::removeSpawnedEffects()
{
    // Effects are looked up by id among the owner's children, so one that has already gone is
    // skipped. The inner loop breaks after remove because the removed child's sibling link can no
    // longer be relied on.
    for (i32 i = 0; i < spawnedEffectCount && owner; ++i)
        for (IObject* child = owner->getFirstChild(); child; child = child->getNextSibling())
            if (child->getObjectId() == spawnedEffects[i])
            {
                child->remove();
                break;
            }
    spawnedEffectCount = 0;
}

void Armor::updateDamageEffects()
{
    if (!effects || effects->empty()) return;
    i32 level = 0;
    if (hitPoints > DeadHitPoints)
        level = hitPointLevel(hitPoints);
    else
    {
        // A wreck chooses its effects once; changeHitPoints lifts the freeze when it comes back to
        // life.
        effectsFrozen = true;
        // Without a contact the level is 0, in water -1, otherwise the negated material, such as
        // -7 for material 7. Negating the smallest i32 would overflow, so it is replaced.
        if (contactMaterial == -1)
            level = 0;
        else if (inWater)
            level = -1;
        else
            level = contactMaterial == std::numeric_limits<i32>::min() ? std::numeric_limits<i32>::max()
                                                                       : -contactMaterial;
    }
    const ArmorEffectList* entry = getDamageLevelEntry(level);
    // Entries are compared by pointer, so falling from 45 to 30 hit points between keys 10 and 50
    // leaves the running effects alone.
    if (entry == currentEffectLevel) return;
    if (currentEffectLevel) removeSpawnedEffects();
    currentEffectLevel = entry;
    spawnedEffectCount = 0;
    if (!entry || !owner) return;
    const std::size_t count = std::min(entry->templates.size(), entry->offsets.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        if (spawnedEffectCount >= MaxSpawnedEffects)
        {
            // Not made at all: an effect the armour cannot record could never be removed.
            KV_LOG_ERROR << "can't have more then 32 damage Effects on the same damage level";
            continue;
        }
        IObjectTemplate* t = entry->templates[i];
        IObject* effect = t ? t->createObject() : nullptr;
        if (!effect) continue;
        spawnedEffects[spawnedEffectCount++] = effect->getObjectId();
        // The effect gets its parent and offset before init and the message, so both already find
        // it in place.
        owner->addChild(effect);
        Mat4 local = Mat4::identity();
        local[3] = Vec4(entry->offsets[i].x, entry->offsets[i].y, entry->offsets[i].z, 1.0f);
        effect->setLocalMatrix(local);
        effect->init();
        effect->handleMessage(0, 0);
    }
}
} // namespace vesk::tyr3::world
