// The spawn screen: the HUD's spawn-selection mode (the expanded map with its spawn groups,
// the kit choice and the pointer), the page of the menu host's loading mode, and its actions:
// choose a kit (a living soldier gets it at once), take the chosen spawn group, close the
// screen, change team and take one's own life, through the current game. While the local
// player waits to spawn, the committed choice (with the kit last chosen) is asked for again once
// a second; a choice the other team took ends.
#include "ui/menuhost/KVMenu.h"

#include "KVMainNewRend/Setup.h"

#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/SpawnGroup.h"
#include "session/client/IGameClient.h"
#include "session/server/GameServer.h"
#include "ui/hud/HudNode.h"
#include "ui/menuhost/MenuGameLink.h"

namespace kv::ui
{
namespace
{
constexpr i32 SpawnKitCount = 5;
constexpr f32 SpawnChoiceRepeatSeconds = 1.0f;

kv::game::Game* spawnScreenGame()
{
    return dynamic_cast<kv::game::Game*>(kv::game::currentGameObject());
}
} // namespace

void KVMenu::setSpawnSelectionMode(bool on)
{
    if (on == spawnSelection) return;
    spawnSelection = on;
    inGameView = on;
    if (on)
    {
        savedShowVehicleIcon = showVehicleIcon;
        showVehicleIcon = false;
        savedShowRadioIcons = showRadioIcons;
        showRadioToolTip = false;
    }
    else
    {
        showVehicleIcon = savedShowVehicleIcon;
        showRadioIcons = savedShowRadioIcons;
    }
    if (hud::HudNode* node = getHudNode()) node->setSpawnSelectionMode(on);
}

void KVMenu::setLoadingMode(bool on)
{
    if (!on)
    {
        if (loadingMode)
        {
            fullscreenMap = savedFullscreenMap;
            showScoreBoard = savedShowScoreBoard;
            scopeIndex = savedScopeIndex;
        }
        loadingMode = false;
        setSpawnSelectionMode(false);
        return;
    }
    // A death the HUD has not seen yet (or a game whose player has not joined it) shows the
    // death camera first: the HUD opens the page when the camera's time is up.
    kv::game::KVPlayer* local = kv::game::KVPlayer::from(kv::game::getLocalPlayer());
    if (!local || (!local->isAlive() && wasAlive)) return;
    openSpawnScreen();
}

void KVMenu::openSpawnScreen()
{
    kv::game::KVPlayer* local = kv::game::KVPlayer::from(kv::game::getLocalPlayer());
    if (!loadingMode)
    {
        // The page takes the screen: what would cover it makes way until it goes.
        savedFullscreenMap = fullscreenMap;
        savedShowScoreBoard = showScoreBoard;
        savedScopeIndex = scopeIndex;
        fullscreenMap = showScoreBoard = false;
        scopeIndex = 0;
    }
    loadingMode = true;
    // Entered for a player out of play, it ends when he is in play again.
    loadingWhileDead = !(local && local->isAlive());
    setSpawnSelectionMode(true);
}

bool KVMenu::OnKitSelect()
{
    if (selectedKit < 0 || selectedKit >= SpawnKitCount) return true;
    swapKitsOnPick();
    // The kit last chosen is the one the next spawn takes, on the point committed before too:
    // the choice asked for again while he waits carries it.
    committedKit = selectedKit;
    // A living soldier takes the kit at once: the hosting server gives it, a client asks its
    // server for it; a waiting player's kit is the one he spawns with.
    if (vesk::tyr3::IPlayer* local = kv::game::getLocalPlayer())
        menuGameLink().requestKit(local, selectedKit);
    return true;
}

bool KVMenu::DoneSpawnInterface()
{
    kv::game::Game* game = spawnScreenGame();
    vesk::tyr3::IPlayer* local = kv::game::getLocalPlayer();
    hud::HudNode* node = getHudNode();
    const i32 group =
        node && node->getChosenSpawnGroup() != 0 ? node->getChosenSpawnGroup() : selectedSpawnGroup;
    // Spawn with no point chosen keeps the screen up: closed, a player who has never spawned
    // had no way back to it and waited for ever.
    if (group == 0) return true;
    if (game && local)
    {
        game->setSpawnSelection(local, group, selectedKit);
        committedSpawnGroup = group;
        committedKit = selectedKit;
        committedSpawnLevel = game->getGameLevelPath();
        spawnChoicePending = true;
        spawnChoiceClock = 0.0f;
        // A new pick ends the notice that the old spawn point was lost.
        showLostSpawnPoint = false;
    }
    spawnScreenDismissed = true;
    setSpawnSelectionMode(false);
    leaveLoadingMode();
    return true;
}

void KVMenu::leaveLoadingMode()
{
    setLoadingMode(false);
    // A waiting player's HUD is drawn afresh (the death and spawn texts over the world).
    kv::game::KVPlayer* local = kv::game::KVPlayer::from(kv::game::getLocalPlayer());
    if (local && !local->isAlive()) localeValid = false;
    if (theSetup) theSetup->armAfterMenuGuard();
}

void KVMenu::repeatSpawnChoice(f32 tickLength)
{
    if (!spawnChoicePending) return;
    kv::game::Game* game = spawnScreenGame();
    kv::game::KVPlayer* player = kv::game::KVPlayer::from(kv::game::getLocalPlayer());
    if (!game || !player) return;
    // A choice made on another level (or in another game of it) is not carried over.
    if (game->getGameLevelPath() != committedSpawnLevel)
    {
        spawnChoicePending = false;
        return;
    }
    // The choice holds over deaths and round resets until another one is made.
    if (player->isAlive()) return;
    kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager();
    kv::game::SpawnGroup* group = spawns ? spawns->getGroup(u32(committedSpawnGroup)) : nullptr;
    if (group && group->team != player->getTeam())
    {
        // A group the other team took (or that went neutral) is no longer his choice: the
        // server forgets it too, the HUD asks him to choose and the spawn screen comes back.
        spawnChoicePending = false;
        game->setSpawnSelection(player, 0, committedKit);
        return;
    }
    spawnChoiceClock += tickLength;
    if (spawnChoiceClock < SpawnChoiceRepeatSeconds) return;
    spawnChoiceClock = 0.0f;
    // A server keeps the choice until a round reset clears it; a client never holds it.
    if (player->getSpawnGroup() != 0 || !group) return;
    game->setSpawnSelection(player, committedSpawnGroup, committedKit);
}

bool KVMenu::CloseSpawnInterface()
{
    spawnScreenDismissed = true;
    setSpawnSelectionMode(false);
    leaveLoadingMode();
    return true;
}

bool KVMenu::ChangeTeam()
{
    // The spawn screen's Change team asks first (AllowTeamChange 1); its Yes lands here.
    allowTeamChange = 0;
    kv::game::Game* game = spawnScreenGame();
    vesk::tyr3::IPlayer* local = kv::game::getLocalPlayer();
    if (!game || !local) return true;
    // The team the page chose, else the other one.
    const i32 team = newTeam == 1 || newTeam == 2 ? newTeam : local->getTeam() == 1 ? 2 : 1;
    if (team != local->getTeam()) game->setPlayerTeam(local, team);
    selectedSpawnGroup = 0;
    spawnChoicePending = false;
    return true;
}

bool KVMenu::Suicide()
{
    kv::game::IGame* game = kv::game::currentGameObject();
    if (session::IGameClient* client = session::gameClientOf(game))
        client->suicide();
    else if (auto* server = dynamic_cast<session::GameServer*>(game))
        server->suicide(-1);
    setLoadingMode(false);
    return true;
}
} // namespace kv::ui
