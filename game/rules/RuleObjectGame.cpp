#include "game/rules/RuleObjectGame.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"
#include "game/Game.h"
#include "game/rules/ObjectSpawner.h"
#include "world/IObjectManager.h"
#include "world/PlayerControl.h"

#include <algorithm>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
RuleObjectGame defaultRuleObjectGame;
RuleObjectGame* installedRuleObjectGame = &defaultRuleObjectGame;
} // namespace

bool RuleObjectGame::isServer()
{
    IGame* game = currentGameObject();
    return game && game->queryInterface(GameServerIID) != nullptr;
}

i32 RuleObjectGame::getState()
{
    IGame* game = currentGameObject();
    return game ? game->getGameState() : 0;
}

i32 RuleObjectGame::getPlayerCount()
{
    world::IPlayerManager* players = world::playerManager();
    return players ? i32(players->getPlayers().size()) : 0;
}

i32 RuleObjectGame::getMaxPlayers()
{
    IGame* game = currentGameObject();
    return game ? std::min(game->getMaxNrOfPlayers(), 32) : 0;
}

world::IObject* RuleObjectGame::createObject(world::IObjectTemplate* t, const Vec3& position,
                                             const Vec3& rotation)
{
    IGame* game = currentGameObject();
    return game && t ? game->createObjectAt(t, Pos3(position), rotation) : nullptr;
}

bool RuleObjectGame::removeObject(world::IObject* o)
{
    IGame* game = currentGameObject();
    return game && o && game->destroyObjects(o);
}

void RuleObjectGame::announceSpawnEffect(u32 spawnerId)
{
    // The game server tells its clients and plays it for its own player.
    if (isServer())
        if (auto* game = dynamic_cast<Game*>(currentGameObject()))
        {
            game->spawnerEvent(i32(spawnerId));
            return;
        }
    // Without a server that tells its clients, only a machine with a local player sees it.
    if (!getLocalPlayer()) return;
    world::IObjectManager* m = world::objectManager();
    if (auto* spawner = KVObjectSpawner::from(m ? m->findObjectSpawner(spawnerId) : nullptr))
        spawner->playSpawnEffect();
}

world::IObject* RuleObjectGame::createLocalObject(world::IObjectTemplate* t, const Vec3& position,
                                                  const Vec3& up)
{
    IGame* game = currentGameObject();
    return game && t ? game->createOrientedObject(Pos3(position), t, up) : nullptr;
}

void RuleObjectGame::scoreEvent(IPlayer* player, i32 kind, IPlayer* other, i32 a, i32 b)
{
    if (IGame* game = currentGameObject()) game->scoreEvent(player, kind, other, a, b);
}

void RuleObjectGame::announceControlPointCapture(i32 previousTeam, i32 newTeam, i32 controlPointId)
{
    if (kv::IMenuService* menu = theSetup ? theSetup->getMenu() : nullptr)
        menu->onControlPointCaptured(previousTeam, newTeam, controlPointId);
}

RuleObjectGame& ruleObjectGame()
{
    return *installedRuleObjectGame;
}

void setRuleObjectGame(RuleObjectGame* game)
{
    installedRuleObjectGame = game ? game : &defaultRuleObjectGame;
}
} // namespace kv::game
