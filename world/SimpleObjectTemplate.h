// The SimpleObject template (type "SimpleObject", class 38014,
// "vesk.tyr3.world.ObjectTemplate.SimpleObject"): the template of the plain game object
// and the base of every game template. Level scripts fill its settings through the
// "ObjectTemplate" console; objects made from it (SimpleObject) get their physics node,
// response physics and armour from the create operations below.
//
//   ObjectTemplate.create SimpleObject crate
//   ObjectTemplate.geometry crate_m
//   ObjectTemplate.hasArmor 1
//   ObjectTemplate.hitPoints 250
#pragma once

#include "world/ObjectTemplate.h"
#include "world/SimpleObjectParts.h"
#include "world/TemplateSoundScript.h"

#include <string>
#include <vector>

namespace vesk::tyr3::world
{
// Bits of SimpleObjectSettings::physicsFlags.
namespace PhysicsFlags
{
constexpr u8 HasMobilePhysics = 0x01;
constexpr u8 HasCollisionPhysics = 0x02;
constexpr u8 HasResponsePhysics = 0x04;
constexpr u8 HasPointPhysics = 0x08;
constexpr u8 IsBundable = 0x10;
constexpr u8 HasDynamicShadow = 0x20;
constexpr u8 HasDecalEmitter = 0x40;
} // namespace PhysicsFlags

// What level scripts set; the console reaches every field by name.
struct SimpleObjectSettings
{
    std::string meshName;
    std::string geometryName;
    std::string aiTemplate;
    float drag = 0.0f;
    Vec3 dragOffset;
    float mass = 1.0f;
    Vec3 centerOfMassOffset;
    Vec3 inertiaModifier{1.0f, 1.0f, 1.0f};
    u8 physicsFlags = PhysicsFlags::IsBundable;
    u8 grip = 1;
    i32 physicsFrequency = 0;
    u32 collisionGroups = 0;
    bool hasArmor = false;
    u32 hitPoints = 10;
    u32 maxHitPoints = 10;
    i32 material = -1;
    float damageMod = 1.0f;
    float angleMod = 0.0f;
    float speedMod = 0.05f;
    std::vector<std::string> armorEffectNames;
    std::vector<Vec3> armorEffectOffsets;
    std::vector<i32> armorEffectKeys;
    bool damageFromWater = false;
    float waterDamageDelay = 0.0f;
    float timeToLiveAfterDeath = 10.0f;
    bool fadeAtTimeToLiveAfterDeath = true;
    float timeToStartFadeAfterDeath = 8.0f;
    bool resetWhenRemoved = false;
    float criticalDamage = 0.0f;
    float sinkInToLandAfterDeathSpeed = 0.0f;
    float explosionRadius = 15.0f;
    float explosionDamage = 10.0f;
    i32 explosionMaterial = 204;
    float explosionForce = 150.0f;
    float explosionForceMod = 1.0f;
    float explosionForceMax = 300.0f;
    float hpLostWhileCriticalDamage = 1.0f;
    float hpLostWhileUpSideDown = 1.0f;
    float hpLostWhileDamageFromWater = 1.0f;
    bool noCollisionAsDestroyed = false;
    bool destroyed = false;
    bool canBeRepairedAndDestroyed = false;
    bool stayAsDestroyed = false;
    bool isPortalPassing = false;
    Vec3 portalPassingPosition;
    float hpLostWhileDamageFromDeepWater = 1.0f;
    bool damageFromDeepWater = false;
    float deepWaterLevel = 0.0f;
    float deepWaterDamageDelay = 1.0f;

    bool hasPhysicsFlag(u8 bit) const { return (physicsFlags & bit) != 0; }
};

// The "Game" switch EnableFreeCamera (the server start writes it too).
bool getEnableFreeCamera();
void setEnableFreeCamera(bool on);

class SimpleObjectTemplate : public ObjectTemplate
{
public:
    static constexpr u32 ClassId = 38014;

    SimpleObjectTemplate() = default;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : ObjectTemplate::castTo(classId);
    }
    // A SimpleObject of this template; null when the world object pool gives no block.
    IObject* createObject() override;
    // The header, then the sound lines and every setting that differs from its default.
    void appendScript(std::string& text) override;

    // False where the object's own class plays its script's sound itself (when it fires, per
    // state, at launch): its object then starts none as it is made.
    virtual bool soundStartsWithObject() const { return true; }
    virtual void setGeometryName(const std::string& name) { settings.geometryName = name; }
    // Only logged: objects get physics nodes, never the older physics component.
    virtual void createPhysicsComponent(IObject* o);
    virtual void removePhysicsComponent(IObject* o);
    virtual void createPhysicsNode(IObject* o);
    virtual void removePhysicsNode(IObject* o);
    virtual void createResponsePhysics(IObject* o);
    virtual void removeResponsePhysics(IObject* o);
    virtual void createArmor(IObject* o);
    virtual void removeArmor(IObject* o);

    SimpleObjectSettings& getSettings() { return settings; }
    TemplateSoundScript& getSoundScript() { return soundScript; }
    void setGrip(u8 grip) { settings.grip = grip; }
    u8 getGrip() const { return settings.grip; }
    // Appends one armour effect (key, effect template name, offset).
    void addArmorEffect(i32 key, const std::string& name, const Vec3& offset);
    // Restores the after-death timings (10, 8, fading) and keeps the speed given.
    void setSinkInToLandAfterDeathSpeed(float speed);
    // The armour-effect map, built from the effect lists on the first armour.
    const ArmorEffectMap& getArmorEffects() const { return armorEffects; }

protected:
    ~SimpleObjectTemplate() override;

private:
    void buildArmorEffects();

    TemplateSoundScript soundScript;
    SimpleObjectSettings settings;
    ArmorEffectMap armorEffects;
    bool armorEffectsPending = true;
};
} // namespace vesk::tyr3::world
