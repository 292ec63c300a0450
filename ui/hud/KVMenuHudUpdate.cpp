// The per-frame in-game HUD update: which screen shows (in game, loading, debriefing), pause
// text and volume, view distance, the start and restart messages of a network game, the death
// and respawn texts with the spawn screen's timer, the chase camera line, the spawn tooltips,
// the instruments, the tooltip pump and the round clock. Also the small members of the
// in-game pages it calls: status, timer, camera and pause texts and the debriefing.
#include "ui/menuhost/KVMenu.h"

#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/IBase.h"
#include "foundation/Timer.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/SpawnGroup.h"
#include "session/client/IGameClient.h"
#include "sound/SoundVolumeGroups.h"
#include "ui/hud/HudNode.h"
#include "ui/menuhost/MenuServices.h"
#include "ui/nodes/KvListBoxData.h"
#include "world/FreeCamera.h"
#include "world/IArmor.h"
#include "world/PlayerControl.h"

#include <cstdio>

namespace kv::ui
{
namespace
{
using vesk::tyr3::IPlayer;
using vesk::tyr3::world::IObject;
namespace GameState = kv::game::GameState;

constexpr f32 StatusMessageSeconds = 6.0f;
constexpr f32 StatusMessageHideBelow = 1.0f;
constexpr f32 DeathCameraSeconds = 5.0f;
constexpr f32 DebriefingSeconds = 6.0f;
constexpr f64 MessageLineSeconds = 5.0;

// Control ids of the key texts the update names.
constexpr i32 MenuSelect1 = 18;
constexpr i32 Crouch = 24;
constexpr i32 Lie = 25;
constexpr i32 InGameMenu = 60;
constexpr i32 ToggleCameraMode = 66;
constexpr i32 Radio1 = 69;

struct SpawnTooltip
{
    u32 id;
    const char* key;
    f32 seconds;
    i32 firstControl; // of a run of consecutive controls; -1: the interface keys
    i32 count;
    i32 kit; // -1: always
};
constexpr SpawnTooltip SpawnTooltips[] = {
    {1, "TOOLTIP_INTERFACE", 20.0f, -1, 3, -1},
    {2, "TOOLTIP_SOLDIER_SCOUT", 15.0f, MenuSelect1, 5, 0},
    {3, "TOOLTIP_SOLDIER_ASSAULT", 25.0f, MenuSelect1, 4, 1},
    {4, "TOOLTIP_SOLDIER_AT", 15.0f, MenuSelect1, 4, 2},
    {5, "TOOLTIP_SOLDIER_MEDIC", 15.0f, MenuSelect1, 5, 3},
    {6, "TOOLTIP_SOLDIER_ENGINEER", 15.0f, MenuSelect1, 6, 4},
    {22, "TOOLTIP_COMMUNICATION", 35.0f, Radio1, 8, -1},
};

kv::game::IGame* currentGame()
{
    return kv::game::currentGameObject();
}

i32 gameState()
{
    kv::game::IGame* game = currentGame();
    return game ? game->getGameState() : 0;
}

// The soldier's health in percent, truncated; -1 without armour.
i32 healthPercent(IObject* soldier)
{
    vesk::tyr3::world::IArmor* armor = KVMenu::armorOf(soldier);
    if (!armor || armor->getMaxHitPoints() == 0.0f) return -1;
    return i32(armor->getHitPoints() / armor->getMaxHitPoints() * 100.0f);
}
} // namespace

const std::u16string& KVMenu::keyText(i32 controlId) const
{
    static const std::u16string none;
    return controlId >= 0 && controlId < ControlCount ? primaryKeyTexts[std::size_t(controlId)] : none;
}

void KVMenu::updateInGameHud(f32 frameTime, f32 inputTicks, const vesk::tyr3::Vec3* cameraForward)
{
    updateHud(frameTime, inputTicks, kv::game::getLocalPlayer(), cameraForward);
}

f32 KVMenu::updateHud(f32 frameTime, f32 inputTicks, IPlayer* localPlayer,
                      const vesk::tyr3::Vec3* cameraForward)
{
    if (!localPlayer) return 0.0f;
    if (!hudInitialised)
    {
        initInGameHud();
        hudInitialised = true;
    }
    updateMinimapLevel();
    isMainMenu = false;
    showDisconnect = isJoiningOrHosting() ? 1 : 2;

    if (showLoadingText && (loadState == 4 || loadState == 5 || loadState == 6))
    {
        cancelChat();
        loadState = 6;
        screenWanted = MenuScreenLoading;
        return 0.0f;
    }
    kv::game::IGame* game = currentGame();
    const i32 state = gameState();
    if (state == GameState::RoundEnded || showLoadingText)
    {
        cancelChat();
        applyMouseSettings(false, mouseSensitivity);
        updateDebriefing(frameTime, inputTicks);
        return 0.0f;
    }
    if (game && (loadState == 2 || loadState == 4 || loadState == 5))
    {
        showDebriefing = 0;
        screenWanted = MenuScreenLoading;
        cancelChat();
        const i32 mode = game->getGamePlayMode();
        if (mode >= 1 && mode <= 4) gameType = mode;
        return 0.0f;
    }

    showDebriefing = 0;
    screenWanted = MenuScreenInGame;
    // The in-game screen takes over from a join's loading screen: from now on the menus over
    // the game are the main menu's (updateMenu).
    joining = false;
    if (state == GameState::BeforeRound)
    {
        clearMessageList();
        cancelChat();
        debriefingTimer = 0.0f;
        debriefingElapsed = false;
    }
    else
    {
        disconnectPending = false;
        stopMenuSounds();
        GraphicsSide* side = graphicsSide();
        if (baseViewDistance != -1.0f && side)
        {
            const f32 target = f32(viewdistance) * 0.01f * baseViewDistance;
            if (side->settings.getViewDistance() != target)
                side->settings.setViewDistance(target,
                                               theSetup ? theSetup->localPlayers : std::vector<u32>{});
        }
        if (toolTip)
        {
            const i32 mode = game ? game->getGamePlayMode() : 0;
            if (mode == kv::game::GPM_CQ || mode == kv::game::GPM_COOP)
                openTooltip(0, "TOOLTIP_ENTER_GAME", 10.0f, false, 0, 2, true);
            setTooltipParameter(30, 0, keyText(InGameMenu));
            queueTooltip(30, "TOOLTIP_RESPAWN", 10.0f, false, 1, 2, true);
        }
    }

    if (state == GameState::Paused)
    {
        vesk::tyr3::sound::setVolumeGroup("Default", 0.0f);
        showPauseText();
    }
    else
    {
        vesk::tyr3::sound::setVolumeGroup("Default", f32(masterVolume) * 0.01f);
        hidePauseText();
    }

    updateStartMessage(localPlayer);
    if (statusMessageTimer > 0.0f)
    {
        statusMessageTimer -= frameTime;
        if (statusMessageTimer < StatusMessageHideBelow)
        {
            hideStatusMessage();
            if (spawnScreenAfterMessage)
            {
                // A player who is in play again already (his choice held over the restart)
                // keeps his view: the screen is for those still waiting.
                const auto* waiting = kv::game::KVPlayer::from(localPlayer);
                if (!waiting || !waiting->isAlive()) openSpawnScreen();
                spawnScreenAfterMessage = false;
            }
        }
    }

    auto* player = kv::game::KVPlayer::from(localPlayer);
    redFlagIcon = blueFlagIcon = false;
    if (player && player->getHasFlag() && theSetup && theSetup->gamePlayMode == kv::game::GPM_CTF)
        (localPlayer->getTeam() == 1 ? blueFlagIcon : redFlagIcon) = true;

    updateTeamStatus();
    updateInstrumentsFirstHalf(frameTime, localPlayer, cameraForward);

    if (player && player->isAlive())
        updateAliveHud(localPlayer);
    else
        updateDeadHud(frameTime, localPlayer);

    if (radioKeysChanged)
    {
        for (std::size_t n = 0; n < radioKeys.size(); ++n)
        {
            radioKeys[n] = keyText(Radio1 + i32(n));
            pushText(radioKeyData[n], radioKeys[n]);
        }
        radioKeysChanged = false;
    }

    updateInstrumentsSecondHalf(localPlayer, cameraForward);
    endExpiredArtilleryView();

    // The radio's flood counters and the level's control points.
    updateRadio(frameTime);
    if (messageList && messageList->getNumRows() > 0)
        expireMessageLines(vesk::tyr3::getTime(), MessageLineSeconds);
    pumpTooltipQueue();
    advanceTooltipTime(frameTime);
    if (guiInvalidFrames > 0)
    {
        --guiInvalidFrames;
        localeValid = false;
    }
    updateRoundClock();
    if (showChaseCamera) showCrossHair = false;
    return iconLookRotation;
}

void KVMenu::updateStartMessage(IPlayer*)
{
    kv::game::IGame* game = currentGame();
    if (!game || startMessageLatched || !isJoiningOrHosting()) return;
    vesk::tyr3::world::IPlayerManager* players = vesk::tyr3::world::playerManager();
    const i32 present = players ? players->getNumberOfPlayers() : 0;
    const i32 missing = game->getMinNrOfPlayers() - present;
    if (missing >= 1)
    {
        showStatusMessage(lexiconText("INFO_MESSAGE_GAME_NOT_STARTED") +
                          widenBytes(" " + std::to_string(missing)));
        return;
    }
    statusMessageTimer = StatusMessageSeconds;
    showStatusMessage(lexiconText("INFO_MESSAGE_GAME_IS_RESTARTING"));
    startMessageLatched = true;
}

void KVMenu::updateDeadHud(f32 frameTime, IPlayer* localPlayer)
{
    auto* player = kv::game::KVPlayer::from(localPlayer);
    isAlive = showVehicleIcon = showSoldierIcon = showWeaponIcon = false;
    scopeIndex = 0;
    const i32 state = gameState();
    const f32 untilSpawn = player ? std::max(player->getRespawnDelay(), 0.0f) : 0.0f;
    setTimerText(lexiconText(state == GameState::BeforeRound ? "TIME_TO_START" : "TIME_TO_SPAWN"),
                 i32(untilSpawn));
    applyMouseSettings(false, mouseSensitivity);
    showRadioIcons = false;
    if (wasAlive)
    {
        deathTimerRunning = true;
        deathTimer = DeathCameraSeconds;
        showRecover = 0;
        showOverHeat = false;
        fullscreenMap = false;
        if (theSetup) theSetup->selectedItemNumber = 0;
        wasAlive = false;
    }

    // A client's player does not hold his choice (only the server does): a choice on its way
    // to the server counts.
    const bool pointSelected =
        player && (player->getSpawnGroup() != 0 || (spawnChoicePending && committedSpawnGroup != 0 &&
                                                    session::gameClientOf(kv::game::currentGameObject())));
    showSpawnText = !showLostSpawnPoint;
    const std::u16string& wanted = pointSelected ? respawnSelectedText : respawnNotSelectedText;
    if (spawnText != wanted)
    {
        spawnText = wanted;
        pushText(spawnTextData, spawnText);
    }

    kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager();
    kv::game::SpawnGroup* group =
        spawns && selectedSpawnGroup > 0 ? spawns->getGroup(u32(selectedSpawnGroup)) : nullptr;
    if (group && group->team != localPlayer->getTeam() && !showLostSpawnPoint && !spawnScreenDismissed)
    {
        openSpawnScreen();
        showLostSpawnPoint = true;
    }

    if (deathTimerRunning && deathTimer < 0.0f && !pointSelected)
    {
        deathTimer = 0.0f;
        deathTimerRunning = false;
        openSpawnScreen();
    }
    else if (deathTimer >= 0.0f && currentGame() && state != GameState::Paused)
        deathTimer -= frameTime;

    vesk::tyr3::world::FreeCamera* camera = player ? player->getFreeCamera() : nullptr;
    const i32 followedId = camera ? camera->getFollowedPlayerId() : -1;
    vesk::tyr3::world::IPlayerManager* players = vesk::tyr3::world::playerManager();
    auto* followed =
        followedId != -1 && players ? kv::game::KVPlayer::from(players->getPlayer(followedId)) : nullptr;
    if (!followed)
    {
        showChaseCamera = false;
        return;
    }
    showChaseCamera = true;
    char percent[32];
    std::snprintf(percent, sizeof percent, "[%d%c]", healthPercent(followed->getSecondaryObject()), '%');
    chaseCameraPlayerName = widenBytes(followed->getName() + percent);
    pushText(chaseCameraPlayerNameData, chaseCameraPlayerName);
    chaseCameraToggle = keyText(ToggleCameraMode) + u": " + lexiconText("DEATH_CAMERA_TOGGLE");
    pushText(chaseCameraToggleData, chaseCameraToggle);
}

void KVMenu::updateAliveHud(IPlayer*)
{
    isAlive = true;
    showChaseCamera = false;
    showRadioIcons = true;
    // In play again: the loading mode of his wait ends (the spawn screen goes with it).
    if (loadingMode && loadingWhileDead) setLoadingMode(false);
    if (!wasAlive)
    {
        deathTimerRunning = false;
        redrawPrimaryAmmo = redrawSecondaryAmmo = true;
        localeValid = false;
        allowTeamChange = 0;
        timer = 0;
        showSpawnText = false;
        // The spawn screen's lost-point notice ends with the spawn, and a screen still up from
        // the wait goes with it: it would hold the new soldier's mouse.
        showLostSpawnPoint = false;
        if (spawnSelection) setSpawnSelectionMode(false);
        if (theSetup) theSetup->postSpawnCounter = 1;
        if (toolTip) queueSpawnTooltips();
    }
    spawnScreenDismissed = false;
    wasAlive = true;
}

void KVMenu::queueSpawnTooltips()
{
    static constexpr i32 InterfaceKeys[] = {Crouch, Lie, ToggleCameraMode};
    for (const SpawnTooltip& tip : SpawnTooltips)
    {
        if (tip.kit != -1 && tip.kit != gameKit) continue;
        for (i32 n = 0; n < tip.count; ++n)
        {
            const i32 control = tip.firstControl == -1 ? InterfaceKeys[n] : tip.firstControl + n;
            setTooltipParameter(tip.id, u32(n), keyText(control));
        }
        queueTooltip(tip.id, tip.key, tip.seconds, false, tip.count, 2, true);
    }
}

void KVMenu::updateRoundClock()
{
    kv::game::IGame* game = currentGame();
    if (!game) return;
    const i32 limit = i32(game->getTimeLimit());
    if (limit <= 0)
    {
        showTime = false;
        return;
    }
    showTime = true;
    const i32 left = i32(f64(limit) - kv::game::playerHooks().gameClock());
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:%.2d", left / 60, left % 60);
    time = text;
    setStringData(timeData, time);
}

// ---- the in-game pages' members

void KVMenu::initInGameHud()
{
    // The control point table and count are read with the radio's level data every frame.
    teamNations = {0, 1, 2};
    // The army data: each side's soldiers speak with the voice of its soldier template.
    if (kv::game::IGame* game = currentGame())
    {
        redVoice = armyRadioVoice(game->getTeamSkin(1), true);
        blueVoice = armyRadioVoice(game->getTeamSkin(2), false);
    }
}

void KVMenu::showStatusMessage(const std::u16string& text)
{
    statusMessageShown = true;
    statusMessage = text;
    pushText(statusMessageData, statusMessage);
}

void KVMenu::hideStatusMessage()
{
    statusMessageShown = false;
    statusMessage.clear();
    pushText(statusMessageData, statusMessage);
}

void KVMenu::setTimerText(const std::u16string& text, i32 seconds)
{
    if (timerText != text)
    {
        timerText = text;
        pushText(timerTextData, timerText);
    }
    timer = seconds;
}

void KVMenu::setCameraTimer(i32 seconds)
{
    cameraTimer = seconds;
    if (seconds != 0) return;
    // A finished countdown ends the artillery view: no target is selected or shown any more.
    if (hud::HudNode* node = getHudNode())
    {
        node->setSelectedArtilleryRequest(0);
        node->clearArtilleryTargetShown();
    }
    setArtilleryTarget(-1);
}

void KVMenu::showPauseText()
{
    showPauseMessage = true;
    pauseStatusMessage = lexiconText("GAME_PAUSE");
    pushText(pauseStatusMessageData, pauseStatusMessage);
}

void KVMenu::hidePauseText()
{
    if (!showPauseMessage) return;
    showPauseMessage = false;
    pauseStatusMessage.clear();
    pushText(pauseStatusMessageData, pauseStatusMessage);
}

void KVMenu::updateDebriefing(f32 frameTime, f32)
{
    screenWanted = MenuScreenLoading;
    showDebriefing = 1;
    if (isJoiningOrHosting() && !debriefingElapsed)
    {
        debriefingTimer += frameTime;
        if (debriefingTimer >= DebriefingSeconds) debriefingElapsed = true;
    }
    startMessageLatched = false;
    wasAlive = true;
    spawnScreenAfterMessage = true;
    showRoundOutcome();
    updateTeamStatus();
}

void KVMenu::debriefing(u8 result)
{
    debriefingResult = result;
    showDebriefing = 1;
}

void KVMenu::closeBriefing()
{
    screenWanted = MenuScreenInGame;
    loadState = 3;
    if (startingGame == 0 && theSetup) AppSettingsConsole(*theSetup).toggleGamePause(false);
    setLoadingMode(true);
}

bool KVMenu::isChangeKitOfferValid()
{
    // The offer stands while the local player lives on foot.
    auto* player = kv::game::KVPlayer::from(kv::game::getLocalPlayer());
    return player && player->isAlive() && player->getVehicle() == player->getSecondaryObject();
}
} // namespace kv::ui
