// What firearms and projectiles ask of the running game: its simulation tick and clock,
// which side it runs on, explosions, effects, the server's pre-made networked objects, the
// placed targets and the player notifications. The default forwards to the current game
// object (and the world's game hooks for the blast); the server and tests install their
// own. A second hook set reaches the soldier that holds or is hit by a weapon.
//
//   WeaponGame& game = weaponGame();
//   const u32 tick = game.getTick();                // the same for everything in one tick
//   game.explode({position, 10.0f, material, damage, ownerId, 0, team, weaponId, 150.0f,
//                 projectile, 1.0f, 0});
#pragma once

#include "foundation/MathTypes.h"

#include <vector>

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::world
{
class INetworkable;
class IObject;
class IObjectTemplate;
} // namespace vesk::tyr3::world

namespace kv::game
{
class KVFireArms;

// The arguments of an area explosion, in the game's order.
struct ExplosionRequest
{
    vesk::tyr3::Vec3 position;
    float radius = 0.0f;
    vesk::tyr3::i32 material = 0;
    float damage = 0.0f;
    vesk::tyr3::i32 ownerPlayerId = -1;
    vesk::tyr3::i32 excluded = 0;
    vesk::tyr3::i32 ownerTeam = 0;
    vesk::tyr3::i32 weaponTemplateId = -1;
    float force = 0.0f;
    vesk::tyr3::world::IObject* source = nullptr;
    float verticalModifier = 1.0f;
    vesk::tyr3::i32 last = 0;
};

class WeaponGame
{
public:
    virtual ~WeaponGame() = default;
    // The simulation tick counter (0 without a game).
    virtual vesk::tyr3::u32 getTick();
    // Seconds of game time.
    virtual double gameClock();
    // Whether the current game answers the server (120001) or client (120002) interface.
    virtual bool isServer();
    virtual bool isClient();
    // An area explosion (the server's blast).
    virtual void explode(const ExplosionRequest& request);
    // An effect object of the template at the position, turned to up.
    virtual void spawnEffect(const vesk::tyr3::Vec3& position, vesk::tyr3::world::IObjectTemplate* effect,
                             const vesk::tyr3::Vec3& up);
    // On a server count networked objects of the template; empty elsewhere.
    virtual std::vector<vesk::tyr3::world::IObject*> multiSpawn(vesk::tyr3::world::IObjectTemplate* t,
                                                                vesk::tyr3::i32 count);
    // Takes one object of multiSpawn (or an expired kit) out of the game again; on a server its
    // clients are told.
    virtual void releaseSpawned(vesk::tyr3::world::IObject* o);
    // The replication takes a networkable in or lets it go (a kit's firearms): the descriptor
    // manager registers one that no registered descriptor carries yet, and unregisters the
    // descriptor it leads.
    virtual void registerNetworkable(vesk::tyr3::world::INetworkable* n);
    virtual void unregisterNetworkable(vesk::tyr3::world::INetworkable* n);
    // A placed target joins or leaves the current game's projectile list (its artillery requests).
    virtual void addPlacedTarget(vesk::tyr3::world::IObject* target);
    virtual void removePlacedTarget(vesk::tyr3::world::IObject* target);
    // The server tells the player of something (kind 0: an ammunition resupply).
    virtual void notifyPlayer(vesk::tyr3::i32 kind, vesk::tyr3::IPlayer* player);
    // The AI's world events: a shot left a weapon, a projectile ended.
    virtual void shotFired(vesk::tyr3::world::IObject*) {}
    virtual void projectileEnded(vesk::tyr3::world::IObject*) {}
};

// The installed hooks (the default until someone installs others; null puts it back).
WeaponGame& weaponGame();
void setWeaponGame(WeaponGame* game);

// What weapons ask of a soldier (template class 38035); the soldier code installs its own.
class SoldierWeaponHooks
{
public:
    virtual ~SoldierWeaponHooks() = default;
    // The aim kick of a shot of the weapon the soldier holds.
    virtual void recoil(vesk::tyr3::world::IObject*, KVFireArms&) {}
    // The upper-body fire animation of a charged weapon's release.
    virtual void playFireAnimation(vesk::tyr3::world::IObject*) {}
    // A projectile of that team hit the soldier.
    virtual void onFriendlyHit(vesk::tyr3::world::IObject*, vesk::tyr3::i32) {}
    // The soldier changes to an item that still has ammunition.
    virtual void selectUsableItem(vesk::tyr3::world::IObject* soldier);
};
SoldierWeaponHooks& soldierWeaponHooks();
void setSoldierWeaponHooks(SoldierWeaponHooks* hooks);
} // namespace kv::game
