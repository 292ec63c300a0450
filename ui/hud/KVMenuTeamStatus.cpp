// The team status of the HUD: both teams' tickets and rounds won, the control-point bar, and
// for the local player's team the low-ticket alarm (a one-shot warning, the heartbeat whose
// level rises over the last twentieth, the low-tickets tooltip) and the ticket blink warning.
#include "ui/menuhost/KVMenu.h"

#include "game/Game.h"
#include "game/ScoreManager.h"
#include "game/rules/ControlPoint.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundPatchGroup.h"
#include "world/IPlayer.h"

#include <algorithm>
#include <string>

namespace kv::ui
{
namespace
{
constexpr i32 BarSlots = 7;
constexpr u32 SoundTicketBlink = 2;
constexpr u32 SoundLowTickets = 3;
constexpr u32 TooltipTicketLow = 29;

// The heartbeat's level for a ratio below one twentieth.
f32 heartbeatLevel(f64 r)
{
    if (r >= 0.04) return 0.4f;
    if (r >= 0.03) return 0.6f;
    if (r >= 0.02) return 0.7f;
    if (r >= 0.01) return 0.8f;
    return 1.0f;
}
} // namespace

bool KVMenu::playHudAlert(u32 sound)
{
    vesk::tyr3::sound::ISoundPatchGroup* alerts = hudAlertSounds();
    vesk::tyr3::sound::SoundPlayerGroup* member = alerts ? alerts->member(0) : nullptr;
    if (!member || !hudInitialised) return false;
    member->start(sound);
    if (sound < hudAlertsPlayed.size()) ++hudAlertsPlayed[sound];
    return true;
}

void KVMenu::updateTeamStatus()
{
    kv::game::ScoreManager* scores = kv::game::scoreManager();
    if (!scores) return;
    const kv::game::TeamScore& blue = scores->getTeamScore(2);
    const kv::game::TeamScore& red = scores->getTeamScore(1);
    vesk::tyr3::IPlayer* local = kv::game::getLocalPlayer();
    kv::game::IGame* game = kv::game::currentGameObject();
    showControlPoints = true;
    radioGameMode = 1;

    const i32 blueLeft = std::max(blue.tickets, 0);
    blueTicket = std::to_string(blueLeft);
    setStringData(blueTicketData, blueTicket);
    if (local && local->getTeam() == 2)
        updateTicketAlarm(f32(blueLeft), f32(game ? game->getTeamStartTickets(2) : 0));
    const i32 redLeft = std::max(red.tickets, 0);
    redTicket = std::to_string(redLeft);
    setStringData(redTicketData, redTicket);
    if (local && local->getTeam() == 1)
        updateTicketAlarm(f32(redLeft), f32(game ? game->getTeamStartTickets(1) : 0));

    i32 blueHeld = 0;
    i32 redHeld = 0;
    // The table holds the level's points that can change team.
    for (vesk::tyr3::world::IObject* o : controlPointTable)
        if (const kv::game::KVControlPoint* point = kv::game::KVControlPoint::from(o))
        {
            if (point->getTeam() == 2) ++blueHeld;
            if (point->getTeam() == 1) ++redHeld;
        }
    fillControlPointBar(numberOfControlPoints, blueHeld, redHeld);

    blueRoundWon = blue.roundsWon;
    redRoundWon = red.roundsWon;
    // The map flag: the full-screen map, no corner map, or the spawn screen.
    if (fullscreenMap || !hudMap || spawnSelection)
        showControlPoints = showMapCoordinates = false;
    else
        showMapCoordinates = true;
}

void KVMenu::fillControlPointBar(i32 changeable, i32 blue, i32 red)
{
    // The bar has seven slots: more points, or a count not known yet, address none beyond them.
    const i32 n = std::clamp(changeable, 0, BarSlots);
    for (i32 slot = 0; slot < n; ++slot)
        controlPoints[std::size_t(slot)] = 0;
    for (i32 slot = 0; slot < std::min(blue, n); ++slot)
        controlPoints[std::size_t(slot)] = 2;
    for (i32 k = 0; k < std::min(red, n); ++k)
        controlPoints[std::size_t(n - 1 - k)] = 1;
}

void KVMenu::updateTicketAlarm(f32 tickets, f32 startTickets)
{
    if (showLoadingText || screenWanted == MenuScreenLoading)
    {
        if (heartbeatSound()) heartbeatSound()->release();
        return;
    }
    kv::game::IGame* game = kv::game::currentGameObject();
    if (!game || game->getGameState() != kv::game::GameState::Playing) return;

    const f32 ratio = tickets / startTickets;
    const f64 r = f64(ratio);
    // A start of 0 gives no number to compare: it counts as above one fifth.
    if (std::isnan(ratio) || r > 0.2)
    {
        lowTicketWarned = false;
        if (heartbeatSound()) heartbeatSound()->release();
    }
    else if (r > 0.05)
    {
        if (!lowTicketWarned && playHudAlert(SoundLowTickets)) lowTicketWarned = true;
        if (heartbeatSound()) heartbeatSound()->release();
    }
    else if (r > 0.0)
    {
        const f32 level = heartbeatLevel(r);
        if (vesk::tyr3::sound::ISoundPatchGroup* heart = heartbeatSound())
        {
            heart->start();
            heart->setExtern(0, level);
            heart->setExtern(1, level);
        }
    }
    else
    {
        if (heartbeatSound()) heartbeatSound()->release();
        setBlueTicketBlink(false);
        setRedTicketBlink(false);
        return;
    }
    if (toolTip && r < 0.2) openTooltip(TooltipTicketLow, "TOOLTIP_TICKETLOW", 15.0f, false, 0, 2, true);
}

void KVMenu::setBlueTicketBlink(bool on)
{
    setTicketBlink(2, on);
}

void KVMenu::setRedTicketBlink(bool on)
{
    setTicketBlink(1, on);
}

void KVMenu::setTicketBlink(i32 team, bool on)
{
    bool& blink = team == 2 ? showBlueTicketBlink : showRedTicketBlink;
    if (showLoadingText || screenWanted == MenuScreenLoading)
    {
        blink = false;
        return;
    }
    vesk::tyr3::IPlayer* local = kv::game::getLocalPlayer();
    kv::game::IGame* game = kv::game::currentGameObject();
    if (!local) return;
    const i32 mode = game ? game->getGamePlayMode() : 0;
    if (mode != kv::game::GPM_CQ && mode != kv::game::GPM_COOP) return;
    blink = on;
    if (local->getTeam() != team) return;
    if (!on)
    {
        ticketBlinkWarned = false;
        return;
    }
    if (!ticketBlinkWarned && playHudAlert(SoundTicketBlink)) ticketBlinkWarned = true;
}
} // namespace kv::ui
