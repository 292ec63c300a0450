/*
 * Connects weapon code to the running game through two replaceable hook objects, one for the game
 * and one for the soldier. weaponGame() and soldierWeaponHooks() hand out whichever object the
 * matching setter installed last, or a default that lives here. Where the default needs the game
 * object, it looks it up anew on each call and treats a missing one as a normal case rather than
 * an error. Calls that need the concrete Game reach it by dynamic_cast, so another kind of IGame
 * counts as missing there.
 */
#include "game/weapons/WeaponGame.h"

#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/soldier/KVSoldier.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptor.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "world/IObject.h"
#include "world/SimpleObject.h"

#include <algorithm>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
WeaponGame gDefaultWeaponGame;
WeaponGame* gWeaponGame = &gDefaultWeaponGame;
SoldierWeaponHooks gDefaultSoldierHooks;
SoldierWeaponHooks* gSoldierHooks = &gDefaultSoldierHooks;

// Without a current game the answer is false for any interface, so isServer and isClient can both
// be false at once.
bool gameAnswers(u32 iid)
{
    IGame* game = currentGameObject();
    return game && game->queryInterface(iid);
}
// Whether a registered descriptor already carries n (a firearm that rides in its kit's).
bool isCarried(net::NetworkableDescriptorManager& descriptors, net::INetworkable* n)
{
    // Looks through the entries of each descriptor and not just its lead, because a firearm inside
    // its kit's descriptor is not the lead there.
    for (const auto& [id, descriptor] : descriptors.getDescriptorMap())
        if (descriptor)
            for (const auto& entry : descriptor->entries)
                if (std::find(entry.begin(), entry.end(), n) != entry.end()) return true;
    return false;
}
} // namespace

void WeaponGame::registerNetworkable(world::INetworkable* n)
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    auto* networkable = n ? queryInterfaceAs<net::INetworkable>(n) : nullptr;
    // The isCarried test makes a repeated call harmless: a networkable already in some descriptor
    // is not registered again.
    if (!descriptors || !networkable || isCarried(*descriptors, networkable)) return;
    descriptors->registerNetworkable(networkable);
}

void WeaponGame::unregisterNetworkable(world::INetworkable* n)
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    auto* networkable = n ? queryInterfaceAs<net::INetworkable>(n) : nullptr;
    if (!descriptors || !networkable) return;
    const u16 id = networkable->getNetworkId();
    net::NetworkableDescriptor* descriptor = id ? descriptors->getDescriptor(id) : nullptr;
    // Only the lead takes the descriptor down. Letting go of a firearm that rides in its kit's
    // descriptor changes nothing, so the kit stays registered.
    if (descriptor && descriptor->lead() == networkable) descriptors->unregister(id);
}

u32 WeaponGame::getTick()
{
    IGame* game = currentGameObject();
    return game ? u32(game->getTickStamp()) : 0u;
}

double WeaponGame::gameClock()
{
    return playerHooks().gameClock();
}

bool WeaponGame::isServer()
{
    return gameAnswers(GameServerIID);
}

bool WeaponGame::isClient()
{
    return gameAnswers(GameClientIID);
}

void WeaponGame::explode(const ExplosionRequest& r)
{
    // The same entry the armour's blast takes.
    if (world::ISimpleObjectGame* game = world::simpleObjectGame())
        game->handleExplosion(r.position, r.radius, r.material, r.damage, r.ownerPlayerId, nullptr,
                              r.ownerTeam, r.weaponTemplateId, r.force, r.source, r.verticalModifier,
                              r.last != 0);
}

void WeaponGame::spawnEffect(const Vec3& position, world::IObjectTemplate* effect, const Vec3& up)
{
    if (IGame* game = currentGameObject(); game && effect) game->createOrientedObject(position, effect, up);
}

std::vector<world::IObject*> WeaponGame::multiSpawn(world::IObjectTemplate* t, i32 count)
{
    auto* game = dynamic_cast<Game*>(currentGameObject());
    // Checked before spawning, so a client gets an empty list and creates nothing.
    if (!game || !t || !isServer()) return {};
    game->multiSpawnObjects(t, count);
    return game->getMultiSpawnedObjects();
}

void WeaponGame::notifyPlayer(i32 kind, IPlayer* player)
{
    if (auto* game = dynamic_cast<Game*>(currentGameObject())) game->weaponFeedback(kind, player);
}

void WeaponGame::releaseSpawned(world::IObject* o)
{
    if (!o) return;
    // The server's objects are replicated: they leave the registry and every client with it.
    auto* game = dynamic_cast<Game*>(currentGameObject());
    if (game && isServer() && game->destroyObjects(o)) return;
    // Reached off the server, without a Game, or when destroyObjects refuses the object. The
    // isRemoved test avoids removing it a second time.
    if (!o->isRemoved()) o->remove();
}

void WeaponGame::addPlacedTarget(world::IObject* target)
{
    if (IGame* game = currentGameObject(); game && target) game->addProjectile(target);
}

void WeaponGame::removePlacedTarget(world::IObject* target)
{
    if (IGame* game = currentGameObject(); game && target) game->removeProjectile(target);
}

WeaponGame& weaponGame()
{
    return *gWeaponGame;
}

void setWeaponGame(WeaponGame* game)
{
    // Null falls back to the default, so gWeaponGame is never null and weaponGame() can
    // dereference it unchecked. The pointer is not owned: an installed object must outlive its use
    // here.
    gWeaponGame = game ? game : &gDefaultWeaponGame;
}

void SoldierWeaponHooks::selectUsableItem(world::IObject* soldier)
{
    if (auto* s = dynamic_cast<KVSoldier*>(soldier)) s->selectUsableItem();
}

SoldierWeaponHooks& soldierWeaponHooks()
{
    return *gSoldierHooks;
}

void setSoldierWeaponHooks(SoldierWeaponHooks* hooks)
{
    gSoldierHooks = hooks ? hooks : &gDefaultSoldierHooks;
}
} // namespace kv::game
