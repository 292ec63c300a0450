// What the spawn screen will do, done without it: a local player who waits to spawn asks
// the game for a team (the one chosen for the game, else team 1) and then for his team's
// first spawn group. On a client the answers come back from the server, so a request is
// repeated at most once a second.
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "ui/menuhost/KVMenu.h"

namespace kv::ui
{
namespace
{
constexpr f32 RequestInterval = 1.0f;
} // namespace

void KVMenu::chooseSpawnStandIn(f32 frameTime)
{
    spawnStandInClock += frameTime;
    if (spawnStandInClock < RequestInterval) return;
    auto* game = dynamic_cast<kv::game::Game*>(kv::game::currentGameObject());
    kv::game::KVPlayer* player = kv::game::KVPlayer::from(kv::game::getLocalPlayer());
    if (!game || !player || player->isAlive()) return;
    if (player->getTeam() == 0)
    {
        const i32 team = getSkirmishTeam();
        game->setPlayerTeam(player, team == 1 || team == 2 ? team : 1);
        spawnStandInClock = 0.0f;
        return;
    }
    if (player->getSpawnGroup() != 0) return;
    kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager();
    if (!spawns) return;
    const std::vector<u32>& groups = spawns->getGroupsOfTeam(player->getTeam());
    if (groups.empty()) return;
    game->setPlayerSpawnGroup(player, i32(groups.front()));
    spawnStandInClock = 0.0f;
}
} // namespace kv::ui
