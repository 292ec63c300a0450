// world::Armor: the armour component of world objects (see world/IArmor.h). Records
// come from the armour pool, which the world module makes at start-up (room for 128 per
// chunk) and releases at shutdown; the object template makes one per armoured object
// with Armor::create.
//
//   IArmor* armor = Armor::create(&tmpl->getArmorEffects());   // count 1
//   armor->attach(object);
//   armor->applySettings(settings);
//   object->setComponent(ComponentId::Armor, armor);
//   armor->release();
#pragma once

#include "world/IArmor.h"

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::world
{
class IPhysicsNode;

bool createArmorPool();
void releaseArmorPool();
MemoryPool* armorPool();

class Armor final : public IArmor
{
public:
    static constexpr u32 ClassId = 50341;
    static constexpr u32 PoolRecordCount = 128;
    // Most effect objects one damage level shows.
    static constexpr i32 MaxSpawnedEffects = 32;
    // A hit-point value at or below this is dead.
    static constexpr float DeadHitPoints = 0.001f;
    // The id the terrain (a null collider) is remembered by.
    static constexpr u32 TerrainColliderId = 0xFFFFFFFFu;
    // Messages to the owner.
    static constexpr u32 LeftCriticalMessage = 18;
    static constexpr u32 CriticalMessage = 19;
    static constexpr u32 DestroyedMessage = 20;

    // A record from the pool over the template's effects (not owned); null and "mem err"
    // without the pool.
    static Armor* create(const ArmorEffectMap* effects);
    // The registry's creator: "Not in use any more!", an armour over an empty effect map.
    static IBase* createFromRegistry(u32 interfaceId, IBase* outer);

    u32 addRef() override { return ++refCount; }
    u32 release() override;
    IBase* queryInterface(u32 iid) override;

    void setEffects(const ArmorEffectMap* map) override { effects = map; }
    void attach(IObject* o) override { owner = o; }
    void applySettings(const ArmorSettings& s) override;

    void setMaxHitPoints(float value) override { maxHitPoints = value > 128.0f ? 128.0f : value; }
    float getMaxHitPoints() override { return maxHitPoints; }
    void setHitPoints(float value) override;
    float getHitPoints() override { return hitPoints; }
    void damage(float amount) override;
    void repair(float amount) override;
    void setCriticalDamage(float value) override { criticalDamage = value; }
    float getCriticalDamage() override { return criticalDamage; }
    void setUserValue(i32 value) override { userValue = value; }
    i32 getUserValue() override { return userValue; }
    void setDamageMod(float value) override { damageMod = value; }
    float getDamageMod() override { return damageMod; }
    void setAngleMod(float value) override { angleMod = value; }
    float getAngleMod() override { return angleMod; }
    void setSpeedMod(float value) override { speedMod = value; }
    float getSpeedMod() override { return speedMod; }

    void setDamageFromWater(bool on) override { damageFromWater = on; }
    bool getDamageFromWater() override { return damageFromWater; }
    void setWaterDamageDelay(float seconds) override { waterDamageTimer = waterDamageDelay = seconds; }
    float getWaterDamageTimer() override { return waterDamageTimer; }

    void setHitMaterial(i32 material) override;
    i32 getHitMaterial() override { return contactMaterial; }
    i32 getLowHitMaterial() override { return lowContactMaterial; }
    void setStoredVector(float x, float y, float z) override { storedVector = Vec3(x, y, z); }
    const Vec3* getStoredVector() override { return &storedVector; }
    void setAttacker(i32 playerId) override;
    i32 getAttacker() override { return attacker; }
    void setStoredWord(u32 value) override { storedWord = value; }
    u32 getStoredWord() override { return storedWord; }
    IObject* getOwner() override { return owner; }

    bool update(float dt) override;
    bool isUpdatingHitPoints() override { return changingHitPoints; }

    void setExplosionRadius(float value) override { explosionRadius = value; }
    float getExplosionRadius() override { return explosionRadius; }
    void setExplosionMaterial(i32 material) override { explosionMaterial = material; }
    i32 getExplosionMaterial() override { return explosionMaterial; }
    void setExplosionForce(float value) override { explosionForce = value; }
    float getExplosionForce() override { return explosionForce; }
    void setExplosionForceMod(float value) override { explosionForceMod = value; }
    float getExplosionForceMod() override { return explosionForceMod; }
    void setExplosionForceMax(float value) override { explosionForceMax = value; }
    float getExplosionForceMax() override { return explosionForceMax; }
    void setSecondSpareValue(float value) override { secondSpareValue = value; }
    float getSecondSpareValue() override { return secondSpareValue; }

    bool hasBeenDestroyed() override { return destroyed; }
    bool isCritical() override { return critical; }
    void setHpLostWhileCriticalDamage(float perSecond) override;
    float getHpLostWhileCriticalDamage() override { return hpLostWhileCriticalDamage; }
    void setHpLostWhileUpSideDown(float perSecond) override { hpLostWhileUpSideDown = perSecond; }
    float getHpLostWhileUpSideDown() override { return hpLostWhileUpSideDown; }
    void setHpLostWhileDamageFromWater(float perTick) override { hpLostWhileDamageFromWater = perTick; }
    float getHpLostWhileDamageFromWater() override { return hpLostWhileDamageFromWater; }
    void markHit() override { collidedThisUpdate = true; }
    void setCanBeRepairedAndDestroyed(bool on) override { canBeRepairedAndDestroyed = on; }
    bool getCanBeRepairedAndDestroyed() override { return canBeRepairedAndDestroyed; }
    bool isInWater() override;
    void setLastHeight(float y) override { highestHeight = y; }
    float getLastHeight() override { return highestHeight; }
    void setDeepWaterLevel(float offset) override { deepWaterLevel = offset; }
    float getDeepWaterLevel() override { return deepWaterLevel; }
    void setHpLostWhileDamageFromDeepWater(float perTick) override
    {
        hpLostWhileDamageFromDeepWater = perTick;
    }
    float getHpLostWhileDamageFromDeepWater() override { return hpLostWhileDamageFromDeepWater; }
    void setDamageFromDeepWater(bool on) override { damageFromDeepWater = on; }
    bool getDamageFromDeepWater() override { return damageFromDeepWater; }
    void setDeepWaterDamageDelay(float seconds) override
    {
        deepWaterDamageTimer = deepWaterDamageDelay = seconds;
    }
    float getDeepWaterDamageTimer() override { return deepWaterDamageTimer; }

    void recordRecentHit(u32 id) override;
    const RecentHitRing* getRecentHits() override { return &recentHits; }
    void clearRecentHits() override { recentHits.head = recentHits.tail = 0; }
    bool wasRecentlyHit(u32 id) override;
    void rememberCollider(IObject* other) override;
    bool isRecentCollider(IObject* other) override;

    void setFirstSpareValue(float value) override { firstSpareValue = value; }
    float getFirstSpareValue() override { return firstSpareValue; }
    void setExplosionDamage(float value) override { explosionDamage = value; }
    float getExplosionDamage() override { return explosionDamage; }

    // The damage-level entry now shown (null: none) and the ids of its effect objects.
    const ArmorEffectList* getCurrentEffectLevel() const { return currentEffectLevel; }
    i32 getSpawnedEffectCount() const { return spawnedEffectCount; }
    const u32* getSpawnedEffects() const { return spawnedEffects; }
    // The effects of a damage level: a positive level takes the smallest key at or above
    // it (none above the largest key); 0 and below take their own key, else key 0.
    const ArmorEffectList* getDamageLevelEntry(i32 level) const;

private:
    explicit Armor(const ArmorEffectMap* effects);
    ~Armor() = default;

    // The shared step of setHitPoints, damage and repair towards newHitPoints.
    void changeHitPoints(float newHitPoints);
    void enterDestroyedState();
    // Shows the owner's destroyed level-of-detail look, or the normal one.
    void setLodDestroyed(bool destroyedLook);
    void sendToOwner(u32 message);
    // The environment's damage through the server's damage entry.
    void giveDamage(float amount);
    bool ownerIsSoldier();
    IPhysicsNode* ownerPhysicsNode();
    void applyEnvironmentDamage(float dt, IPhysicsNode* node, bool nodeAtRest);
    void updateDamageEffects();
    void removeSpawnedEffects();
    void ageRecentHits(float dt);

    u32 refCount = 1;
    i32 contactMaterial = -1;
    i32 lowContactMaterial = -1;
    bool inWater = false;
    bool waterContact = false;
    i32 attacker = -1;
    u32 storedWord = 0;
    Vec3 storedVector;
    float highestHeight = -1.0f;
    float attackerTime = 0.0f;
    IObject* owner = nullptr;
    float hitPoints = 10.0f;
    float maxHitPoints = 10.0f;
    i32 userValue = 0;
    float damageMod = 1.0f;
    float angleMod = 0.0f;
    float speedMod = 0.05f;
    const ArmorEffectList* currentEffectLevel = nullptr;
    RecentHitRing recentHits;
    float firstSpareValue = -1.0f;
    bool damageFromWater = false;
    float waterDamageTimer = 0.0f;
    float damageTick = 0.0f;
    float waterDamageDelay = 0.0f;
    float criticalDamage = 0.0f;
    bool changingHitPoints = false;
    float explosionRadius = 0.0f;
    i32 explosionMaterial = 0;
    float explosionDamage = 0.0f;
    float explosionForce = 0.0f;
    float explosionForceMod = 0.0f;
    float explosionForceMax = 0.0f;
    bool destroyed = false;
    bool critical = false;
    float secondSpareValue = 0.0f;
    float hpLostWhileCriticalDamage = 1.0f;
    float hpLostWhileUpSideDown = 1.0f;
    float hpLostWhileDamageFromWater = 1.0f;
    bool effectsFrozen = false;
    bool collidedThisUpdate = false;
    bool canBeRepairedAndDestroyed = false;
    bool inDeepWater = false;
    float hpLostWhileDamageFromDeepWater = 1.0f;
    bool damageFromDeepWater = false;
    float deepWaterDamageTimer = 0.0f;
    float deepWaterDamageDelay = 0.0f;
    float deepWaterLevel = 0.0f;
    const ArmorEffectMap* effects;
    u32 spawnedEffects[MaxSpawnedEffects] = {};
    i32 spawnedEffectCount = 0;
};
} // namespace vesk::tyr3::world
