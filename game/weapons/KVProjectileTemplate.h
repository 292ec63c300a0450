// The projectile template (type "Projectile", class 38037): the rounds, shells, grenades
// and placed charges that weapons fire. It says how long a projectile flies, how it ends
// (collisions, a proximity fuse, its time running out), the effect it leaves and, for
// explosives, the blast; the damage of a direct hit falls off with the distance flown.
// Weapon scripts fill it through the "ObjectTemplate" console.
//
//   ObjectTemplate.create Projectile shell
//   ObjectTemplate.timeToLive CRD_NONE/5/0/0
//   ObjectTemplate.damageType 1                 rem explodes when it ends
//   ObjectTemplate.radius 8
//   ObjectTemplate.material2 70
#pragma once

#include "game/classes/GameClassIds.h"
#include "game/effects/EffectDistributions.h"
#include "world/BundleTemplate.h"

#include <string>

namespace vesk::tyr3::world
{
struct Material;
}

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

// What a projectile does when it ends (damageType).
namespace ProjectileDamageType
{
constexpr i32 Explodes = 1;
constexpr i32 PlacedTarget = 3;
} // namespace ProjectileDamageType

class KVProjectileTemplate final : public vesk::tyr3::world::BundleTemplate
{
public:
    static constexpr u32 ClassId = ClassIds::Projectile;

    KVProjectileTemplate();

    u32 getClassId() override { return ClassId; }
    bool soundStartsWithObject() const override { return false; }
    vesk::tyr3::world::IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : BundleTemplate::castTo(classId);
    }
    // A projectile from the projectile pool; null ("mem err") without one.
    vesk::tyr3::world::IObject* createObject() override;
    // Stores the name and loads the geometry now, so that it is loaded with the template.
    void setGeometryName(const std::string& name) override;
    // The bundle lines, then the projectile lines of the settings that differ from their
    // initial values (time to live, material and material2 always).
    void appendScript(std::string& text) override;

    // The cached references, filled by the first object made (never refreshed).
    vesk::tyr3::world::IObjectTemplate* getEndEffect() const { return endEffect; }
    vesk::tyr3::world::IObjectTemplate* getStartEffect() const { return startEffect; }
    vesk::tyr3::world::Material* getMaterialRecord() const { return materialRecord; }
    // Resolves the references a new object needs (see the fields).
    void resolveReferences();

    bool fadeOnDist = false;
    bool useMMOnEndEffect = false;
    bool noFFSound = false;
    f32 minDist = 2.0f;
    f32 maxDist = 10.0f;
    f32 minDistAlpha = 1.0f;
    f32 maxDistAlpha = 0.2f;
    i32 damageType = 0;
    f32 gravityModifier = 1.0f;
    f32 explodeNearEnemyDistance = -1.0f;
    std::string endEffectTemplate;
    std::string startEffectTemplate;
    vesk::tyr3::world::RandomDistribution timeToLive{vesk::tyr3::CRD_UNIFORM, 3.0f, 0.0f, false};
    f32 radius = 10.0f;
    f32 minDamage = 1.0f;
    f32 distToStartLoseDamage = 0.0f;
    f32 distToMinDamage = 0.0f;
    bool hasCollisionEffect = false;
    bool hasOnTimeEffect = false;
    bool invisibleAtEndEffect = false;
    bool dieAfterColl = true;
    bool dieAtObjectHit = false;
    bool stopAtEndEffect = false;
    bool invisible = false;
    bool isSticky = false;
    bool detonateOnWaterCollision = true;
    f32 forceOnExplosion = 150.0f;
    f32 YModOnExplosion = 1.0f;
    i32 material2 = -1;
    bool damageOwner = false;
    f32 tracerScaler = 0.0f;

private:
    ~KVProjectileTemplate() override = default;

    vesk::tyr3::world::IObjectTemplate* endEffect = nullptr;
    vesk::tyr3::world::IObjectTemplate* startEffect = nullptr;
    vesk::tyr3::world::Material* materialRecord = nullptr;
};
} // namespace kv::game
