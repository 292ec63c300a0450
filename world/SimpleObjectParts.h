// The components a SimpleObject template builds for its objects, as the world sees them:
// the physics node (component 50210), the response physics (50220) and the armour
// (50340), with the two managers nodes and response physics register with. The physics
// and armour code implement them and register their classes under the names below;
// while a class is missing, objects are simply built without that component.
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <map>
#include <vector>

namespace vesk::tyr3::world
{
class IObject;
class IObjectTemplate;

// Registry names of the component classes.
namespace PartClassName
{
inline constexpr const char* StaticPhysicsNode = "vesk.tyr3.world.PhysicsNode.Static";
inline constexpr const char* PointPhysicsNode = "vesk.tyr3.world.PhysicsNode.Point";
inline constexpr const char* BasicPhysicsNode = "vesk.tyr3.world.PhysicsNode.Basic";
inline constexpr const char* PointResponsePhysics = "vesk.tyr3.world.ResponsePhysics.Point";
inline constexpr const char* MobileResponsePhysics = "vesk.tyr3.world.ResponsePhysics.Mobile";
inline constexpr const char* StaticResponsePhysics = "vesk.tyr3.world.ResponsePhysics.Static";
inline constexpr const char* Armor = "vesk.tyr3.world.Armor";
} // namespace PartClassName

class IPhysicsNode : public IBase
{
public:
    static constexpr u32 IID = 50210;
    virtual void attach(IObject* o) = 0;
    virtual void setDrag(float drag) = 0;
    virtual void setDragOffset(const Vec3& offset) = 0;
    virtual void setMass(float mass) = 0;
    // Basic nodes only.
    virtual void setCenterOfMassOffset(const Vec3& offset) = 0;
    virtual void setInertiaModifier(const Vec3& modifier) = 0;
    virtual Vec3 getVelocity() = 0;
    virtual void setVelocity(const Vec3& velocity) = 0;
    virtual void setAngularVelocity(const Vec3& velocity) = 0;

protected:
    ~IPhysicsNode() override = default;
};

class IPhysicsNodeManager : public IBase
{
public:
    static constexpr u32 IID = 50240;
    virtual void registerNode(IPhysicsNode* node) = 0;
    virtual void unregisterNode(IPhysicsNode* node) = 0;

protected:
    ~IPhysicsNodeManager() override = default;
};

class IResponsePhysics : public IBase
{
public:
    static constexpr u32 IID = 50220;
    virtual void attach(IObject* o) = 0;
    virtual void setGrip(u8 grip) = 0;
    virtual void setCollisionGroups(u32 groups) = 0;

protected:
    ~IResponsePhysics() override = default;
};

class IResponsePhysicsManager : public IBase
{
public:
    static constexpr u32 IID = 50270;
    virtual void addObject(IObject* o) = 0;
    virtual void removeObject(IObject* o) = 0;

protected:
    ~IResponsePhysicsManager() override = default;
};

// The effect templates of one armour-effect key, with their offsets in step.
struct ArmorEffectList
{
    std::vector<IObjectTemplate*> templates;
    std::vector<Vec3> offsets;
};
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

class IArmor : public IBase
{
public:
    static constexpr u32 IID = 50340;
    // The template's effect map (kept by the template) and the object guarded.
    virtual void setEffects(const ArmorEffectMap* effects) = 0;
    virtual void attach(IObject* o) = 0;
    virtual void applySettings(const ArmorSettings& settings) = 0;
    // The armour's step; false stops the owner's update.
    virtual bool update(float dt) = 0;
    virtual bool isUpdatingHitPoints() = 0;
    virtual float getMaxHitPoints() = 0;
    virtual void setHitPoints(float hitPoints) = 0;
    virtual void repair(float amount) = 0;
    virtual void damage(float amount) = 0;
    virtual bool hasBeenDestroyed() = 0;
    virtual void setHitMaterial(i32 material) = 0;
    virtual void markHit() = 0;
    virtual void setLastHeight(float y) = 0;
    // The last 16 colliders, kept by object id.
    virtual void rememberCollider(IObject* other) = 0;
    virtual bool isRecentCollider(IObject* other) = 0;

protected:
    ~IArmor() override = default;
};
} // namespace vesk::tyr3::world
