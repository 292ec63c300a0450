// The armour component (component and interface id 50340) of world objects whose
// template has armour: hit points with their intact, critical and destroyed states, the
// environment's damage (water, deep water, critical bleeding, lying upside down), the
// effect objects of the current damage level, the attacker to credit and a one-second
// memory of recent colliders. The object template builds one per object and feeds it
// the template's settings; other subsystems damage and repair it.
//
//   IArmor* armor = interfaceCast<IArmor>(o->getComponent(ComponentId::Armor, IArmor::IID));
//   if (armor && !armor->hasBeenDestroyed()) armor->damage(25.0f);   // the server only
//
// Messages to the owner while hit points change: 18 left the critical state, 19 became
// critical, 20 destroyed (isUpdatingHitPoints answers true meanwhile).
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <map>
#include <vector>

namespace vesk::tyr3::world
{
class IObject;
class IObjectTemplate;

// The effect templates of one damage level, with their offsets in step.
struct ArmorEffectList
{
    std::vector<IObjectTemplate*> templates;
    std::vector<Vec3> offsets;
};
// Damage level -> effects. Positive keys are hit-point levels; 0 and negative keys are
// wrecks (-1 in water, -m after a last contact with material m, 0 otherwise). A key may
// hold no list: that level shows nothing.
using ArmorEffectMap = std::map<i32, ArmorEffectList*>;

// The armour settings a template hands over, in the order it hands them.
struct ArmorSettings
{
    float maxHitPoints, hitPoints, damageMod;
    bool damageFromWater;
    float speedMod, criticalDamage, angleMod, explosionRadius;
    i32 explosionMaterial;
    float explosionDamage, explosionForce, explosionForceMod, explosionForceMax;
    float hpLostWhileCriticalDamage, hpLostWhileUpSideDown, hpLostWhileDamageFromWater;
    bool canBeRepairedAndDestroyed;
    float waterDamageDelay, hpLostWhileDamageFromDeepWater;
    bool damageFromDeepWater;
    float deepWaterLevel, deepWaterDamageDelay;
};

// The timed ring of recently seen ids: each id outlives the one before it by its time.
struct RecentHitRing
{
    static constexpr u32 Size = 16;
    u32 ids[Size] = {};
    float times[Size] = {};
    u32 head = 0;
    u32 tail = 0;
};

class IArmor : public IBase
{
public:
    static constexpr u32 IID = 50340;

    // ---- set-up by the template
    // The template's effect map (kept by the template, not owned).
    virtual void setEffects(const ArmorEffectMap* effects) = 0;
    // The object guarded (not counted).
    virtual void attach(IObject* o) = 0;
    // The template's settings through the setters below, maximum before current.
    virtual void applySettings(const ArmorSettings& settings) = 0;

    // ---- hit points
    // Stores at most 128.
    virtual void setMaxHitPoints(float value) = 0;
    virtual float getMaxHitPoints() = 0;
    // Also raises the maximum (without the 128 limit); a destroyed armour accepts it only
    // with canBeRepairedAndDestroyed.
    virtual void setHitPoints(float hitPoints) = 0;
    virtual float getHitPoints() = 0;
    // Server only; ignored once destroyed.
    virtual void damage(float amount) = 0;
    // Server only; up to the maximum.
    virtual void repair(float amount) = 0;
    virtual void setCriticalDamage(float value) = 0;
    virtual float getCriticalDamage() = 0;
    virtual void setUserValue(i32 value) = 0;
    virtual i32 getUserValue() = 0;
    // Stored for the damage rules.
    virtual void setDamageMod(float value) = 0;
    virtual float getDamageMod() = 0;
    virtual void setAngleMod(float value) = 0;
    virtual float getAngleMod() = 0;
    virtual void setSpeedMod(float value) = 0;
    virtual float getSpeedMod() = 0;

    // ---- water
    virtual void setDamageFromWater(bool on) = 0;
    virtual bool getDamageFromWater() = 0;
    // Sets the delay and the water damage timer.
    virtual void setWaterDamageDelay(float seconds) = 0;
    virtual float getWaterDamageTimer() = 0;

    // ---- contacts, attacker, stored values
    // The material of the last contact; ignored once destroyed. Material 1 is water.
    virtual void setHitMaterial(i32 material) = 0;
    virtual i32 getHitMaterial() = 0;
    // The last contact material below 16.
    virtual i32 getLowHitMaterial() = 0;
    virtual void setStoredVector(float x, float y, float z) = 0;
    virtual const Vec3* getStoredVector() = 0;
    // The player to credit for two seconds; -1 and a destroyed armour ignore it.
    virtual void setAttacker(i32 playerId) = 0;
    virtual i32 getAttacker() = 0;
    virtual void setStoredWord(u32 value) = 0;
    virtual u32 getStoredWord() = 0;
    virtual IObject* getOwner() = 0;

    // ---- the frame step
    // Environment damage, damage-level effects, recent hits, attacker time; always true.
    virtual bool update(float dt) = 0;
    // True while a hit-point change runs (its messages to the owner are on the way).
    virtual bool isUpdatingHitPoints() = 0;

    // ---- explosion on destruction
    virtual void setExplosionRadius(float value) = 0;
    virtual float getExplosionRadius() = 0;
    virtual void setExplosionMaterial(i32 material) = 0;
    virtual i32 getExplosionMaterial() = 0;
    virtual void setExplosionForce(float value) = 0;
    virtual float getExplosionForce() = 0;
    virtual void setExplosionForceMod(float value) = 0;
    virtual float getExplosionForceMod() = 0;
    virtual void setExplosionForceMax(float value) = 0;
    virtual float getExplosionForceMax() = 0;
    virtual void setSecondSpareValue(float value) = 0;
    virtual float getSecondSpareValue() = 0;

    // ---- states and losses
    virtual bool hasBeenDestroyed() = 0;
    virtual bool isCritical() = 0;
    // Ignored once destroyed.
    virtual void setHpLostWhileCriticalDamage(float perSecond) = 0;
    virtual float getHpLostWhileCriticalDamage() = 0;
    virtual void setHpLostWhileUpSideDown(float perSecond) = 0;
    virtual float getHpLostWhileUpSideDown() = 0;
    virtual void setHpLostWhileDamageFromWater(float perTick) = 0;
    virtual float getHpLostWhileDamageFromWater() = 0;
    // A collision happened during this frame.
    virtual void markHit() = 0;
    virtual void setCanBeRepairedAndDestroyed(bool on) = 0;
    virtual bool getCanBeRepairedAndDestroyed() = 0;
    // In water this frame, or the water at the owner's place is above it (latched).
    virtual bool isInWater() = 0;
    // The highest height since the last reset (collisions reset it to the current one).
    virtual void setLastHeight(float y) = 0;
    virtual float getLastHeight() = 0;
    virtual void setDeepWaterLevel(float offset) = 0;
    virtual float getDeepWaterLevel() = 0;
    virtual void setHpLostWhileDamageFromDeepWater(float perTick) = 0;
    virtual float getHpLostWhileDamageFromDeepWater() = 0;
    virtual void setDamageFromDeepWater(bool on) = 0;
    virtual bool getDamageFromDeepWater() = 0;
    // Sets the delay and the deep water damage timer.
    virtual void setDeepWaterDamageDelay(float seconds) = 0;
    virtual float getDeepWaterDamageTimer() = 0;

    // ---- recent hits: ids seen within the last second
    virtual void recordRecentHit(u32 id) = 0;
    virtual const RecentHitRing* getRecentHits() = 0;
    virtual void clearRecentHits() = 0;
    virtual bool wasRecentlyHit(u32 id) = 0;
    // The same by object, kept by its id (the terrain, null, has an id of its own).
    virtual void rememberCollider(IObject* other) = 0;
    virtual bool isRecentCollider(IObject* other) = 0;

    virtual void setFirstSpareValue(float value) = 0;
    virtual float getFirstSpareValue() = 0;
    // No explosion on destruction unless above 0.001.
    virtual void setExplosionDamage(float value) = 0;
    virtual float getExplosionDamage() = 0;

protected:
    ~IArmor() override = default;
};
} // namespace vesk::tyr3::world
