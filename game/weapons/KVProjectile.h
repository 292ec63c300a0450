// The projectile object: one round, shell, grenade or placed charge in flight. A weapon
// makes it from its template (or re-uses a networked one it keeps), places it at the
// muzzle, gives it velocity and launches it; from then on its point physics node carries
// it until its time to live runs out, a collision ends it, its proximity fuse fires or a
// weapon triggers it. Ending spawns the end effect and, for explosives, asks the game for
// an area blast; the server's hit handling asks it for its damage at the hit point.
//
//   IObject* o = projectileTemplate->createObject();
//   o->init();
//   auto* p = static_cast<KVProjectile*>(o);
//   p->launch();                              // time to live drawn, message 21 posted
//   p->launchPosition = muzzle;               // set by the weapon right after the launch
//
// Records come from a pool of their own (room for 1024 in its first block).
#pragma once

#include "game/weapons/KVProjectileTemplate.h"
#include "world/Bundle.h"

#include <new>

namespace vesk::tyr3
{
class MemoryPool;
}

namespace kv::game
{
using vesk::tyr3::Vec3;
using vesk::tyr3::world::IObject;

// Messages a projectile handles.
namespace ProjectileMessage
{
constexpr u32 TimeToLiveOver = 21;
constexpr u32 Detonate = 23;
} // namespace ProjectileMessage

// The projectile pool (made on first use, kept for the whole run; null when it cannot be made).
vesk::tyr3::MemoryPool* projectilePool();
constexpr u32 ProjectilePoolRoom = 1024;

class KVProjectile final : public vesk::tyr3::world::Bundle
{
public:
    // Seconds a networked projectile's detonation follows its ending.
    static constexpr float NetworkedDetonationDelay = 0.2f;
    static constexpr float ArmingUnset = -99999.0f;

    explicit KVProjectile(KVProjectileTemplate* t);

    // Records of the projectile pool.
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;

    // The object behind o when it is a projectile, else null.
    static KVProjectile* from(IObject* o);

    // A networked projectile starts dormant (ended) until its first launch.
    void init() override;
    // Ends it, then the deferred removal; a placed target leaves the game's list.
    void remove() override;
    // Tracer stretch and proximity fuse.
    void update(float dt, u32 mode) override;
    // The collision rules: water, sticking, ending.
    bool handleCollision(IObject* other, const Vec3* speed, const Vec3* second, const Vec3* relativePosition,
                         i32 ownMaterial, i32 otherMaterial) override;
    // 21 time to live over, 23 deferred detonation; everything else is ignored.
    void handleMessage(u32 message, u32 argument) override;
    void createNetworkable() override;
    // The physics skips the firer's own vehicle by it.
    i32 getFiringPlayerId() override { return ownerPlayerId; }

    // Starts a flight; nothing while one runs.
    void launch();
    // Ends with the end effect; detonation follows (0.2 s later when networked).
    void trigger();
    // Finishes a flight: parks a networked projectile, else schedules its removal.
    void detonate();
    // The damage at a point, falling off with the distance from the launch position.
    float getDamage(i32 material, const Vec3& point);
    float getForceOnExplosion() const { return projectileTemplate->forceOnExplosion; }
    // The drawn time to live minus the game time flown.
    float getRemainingTimeToLive();

    bool isLaunched() const { return launched; }
    bool hasEnded() const { return ended; }
    bool hasEndedWithEffect() const { return endedWithEffect; }
    bool isStuck() const { return stuck; }
    IObject* getStuckTo() const { return stuckTo; }
    i32 getStartEffectObjectId() const { return startEffectObjectId; }
    float getArmingHeight() const { return armingHeight; }
    i32 getLaunchCount() const { return launchCount; }
    float getTimeToLive() const { return drawnTimeToLive; }
    KVProjectileTemplate* getProjectileTemplate() const { return projectileTemplate; }

    i32 ownerPlayerId = -1;
    i32 ownerTeam = 0;
    Vec3 launchPosition;
    i32 weaponTemplateId = -1;

private:
    ~KVProjectile() override = default;

    bool hasNetworkable();
    // Ended with the effect; the detonation now or after the delay.
    void endWithEffect();
    void spawnEndEffect();
    void stretchTracer();
    void runProximityFuse();

    KVProjectileTemplate* projectileTemplate;
    bool launched = false;
    bool ended = false;
    bool endedWithEffect = false;
    bool stuck = false;
    IObject* stuckTo = nullptr;
    i32 startEffectObjectId = -1;
    float armingHeight = ArmingUnset;
    double launchTime = 0.0;
    double launchGameTime = 0.0;
    float drawnTimeToLive = 0.0f;
    i32 launchCount = 0;
    bool missingNodeReported = false;
};

static_assert(sizeof(KVProjectile) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
