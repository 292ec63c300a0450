// The weapon tests' fixture: the game object fixture with flat ground at height 0, a game
// stand-in that records explosions and effects and answers a tick, clock and side chosen
// by the test, the global random generator and material 70's damage restored afterwards,
// and helpers that make firearms and projectiles from console lines and step the world.
#pragma once

#include "GameObjectTestSupport.h"

#include "CollisionTestSupport.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/KVProjectile.h"
#include "game/weapons/WeaponGame.h"
#include "world/SimpleObject.h"
#include "world/physics/PhysicsNode.h"

#include <vector>

namespace weapontest
{
using namespace vesk::tyr3;
using kv::game::KVFireArms;
using kv::game::KVProjectile;

// Records what firearms and projectiles ask of the game.
class RecordingGame final : public kv::game::WeaponGame
{
public:
    u32 getTick() override { return tick; }
    double gameClock() override { return clock; }
    bool isServer() override { return server; }
    bool isClient() override { return client; }
    void explode(const kv::game::ExplosionRequest& r) override { explosions.push_back(r); }
    void spawnEffect(const Vec3& position, world::IObjectTemplate* effect, const Vec3&) override
    {
        effects.push_back({position, effect});
    }
    std::vector<world::IObject*> multiSpawn(world::IObjectTemplate* t, i32 count) override;
    void releaseSpawned(world::IObject* o) override { released.push_back(o); }
    void addPlacedTarget(world::IObject* o) override { placedTargets.push_back(o); }
    void removePlacedTarget(world::IObject* o) override { removedTargets.push_back(o); }
    void notifyPlayer(i32 kind, IPlayer*) override { notifications.push_back(kind); }

    struct Effect
    {
        Vec3 position;
        world::IObjectTemplate* effect;
    };

    u32 tick = 0;
    double clock = 0.0;
    bool server = false;
    bool client = false;
    std::vector<kv::game::ExplosionRequest> explosions;
    std::vector<Effect> effects;
    std::vector<i32> multiSpawnCounts;
    std::vector<world::IObject*> released;
    std::vector<world::IObject*> placedTargets;
    std::vector<world::IObject*> removedTargets;
    std::vector<i32> notifications;
};

// Records the projectile impacts the world's collision handling reports to the game.
class RecordingImpacts final : public world::ISimpleObjectGame
{
public:
    void onProjectileCollision(world::IObject* projectile, world::IObject* other, const Vec3*, const Vec3*,
                               const Vec3*, i32, i32 otherMaterial) override
    {
        impacts.push_back({projectile, other, otherMaterial});
    }
    struct Impact
    {
        world::IObject* projectile;
        world::IObject* other;
        i32 material;
    };
    std::vector<Impact> impacts;
};

class WeaponFixture : public gameobjecttest::GameObjectFixture
{
protected:
    static constexpr float Dt = 1.0f / 30.0f;
    // The material of the test shells; its damage is ShellDamage while a test runs.
    static constexpr u32 ShellMaterial = 70;
    static constexpr float ShellDamage = 40.0f;

    WeaponFixture();
    ~WeaponFixture() override;

    // A firearm object of the template (made by the lines run before), initialised, at the
    // position with the identity rotation (firing along +z).
    KVFireArms* makeFireArms(const std::string& templateName, const Vec3& position = Vec3(0.0f, 10.0f, 0.0f));
    // A projectile object of the template, initialised, at the position.
    KVProjectile* makeProjectile(const std::string& templateName, const Vec3& position = Vec3());
    // Every live projectile object of the world, in id order.
    std::vector<KVProjectile*> projectiles();
    std::vector<KVProjectile*> launchedProjectiles();
    // One fixed physics pass: the updates of flagged objects (firearms among them), the
    // nodes, the collisions and the messages that came due.
    void pass();

    RecordingGame game;
    RecordingImpacts impacts;
    physicstest::FlatTerrain* terrain;
    geom::ScopedCurrentTerrain scopedTerrain;

private:
    i32 savedRandomState;
    float savedShellDamage = 0.0f;
    bool ownsMaterials = false;
};
} // namespace weapontest
