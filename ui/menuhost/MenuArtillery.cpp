// The HUD's artillery camera (the scout's requests of the own team, stepped through and
// aimed at), the own artillery call's message, the control point capture announcements and
// the session's message lines and chat sound.
#include "ui/menuhost/KVMenu.h"

#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/rules/ControlPoint.h"
#include "game/rules/GameRuleTemplates.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundPatchGroup.h"
#include "ui/hud/GameHudWorld.h"
#include "ui/hud/HudNode.h"
#include "ui/menuhost/MenuGameLink.h"
#include "world/IObjectManager.h"
#include "world/PlayerControl.h"

namespace kv::ui
{
namespace
{
// Group 2 of the host's sound groups is the HUD alerts' "GamePlay.ssc".
constexpr std::size_t HudAlertGroup = 2;
// These numbers go to the HUD alert group's first member as the sound to start;
// onControlPointCaptured uses -1 beside them for no sound.
constexpr u32 CaptureSound = 0;
constexpr u32 LossSound = 1;
// The chat colours of the session are the team + 2.
constexpr i32 ChatColourBase = 2;
} // namespace

// Three things must hold: the local player is in the HUD world's list, the vehicle has artillery
// spotting, and some request was made by a listed player of the same team. A request whose caller
// is no longer listed does not count.
bool KVMenu::isArtilleryViewAvailable()
{
    hud::HudNode* node = getHudNode();
    // With no HUD node yet, the game's HUD world answers instead, so the question does not depend
    // on the node.
    hud::IHudWorld* w = node ? node->getWorld() : hud::gameHudWorld();
    if (!w) return false;
    // The refresh comes before the reads below, so that the local entry, the players and the
    // requests are all taken after it.
    w->refresh();
    const hud::HudLocal& local = w->local();
    const auto players = w->players();
    // This guards the players lookup below: with three players, indices 0 to 2 pass, while -1 and
    // 3 end the call.
    if (local.index < 0 || std::size_t(local.index) >= players.size() || !local.vehicleHasArtillerySpotting)
        return false;
    const i32 team = players[std::size_t(local.index)].team;
    for (const hud::HudArtilleryRequest& r : w->artilleryRequests())
        for (const hud::HudPlayer& p : players)
            if (p.id == r.callerId && p.team == team) return true;
    return false;
}

void KVMenu::nextArtilleryTarget()
{
    cameraFade = 1;
    if (hud::HudNode* node = getHudNode()) node->selectNextArtilleryTarget();
}

void KVMenu::previousArtilleryTarget()
{
    cameraFade = 1;
    if (hud::HudNode* node = getHudNode()) node->selectPreviousArtilleryTarget();
}

bool KVMenu::refreshArtilleryTarget()
{
    hud::HudNode* node = getHudNode();
    // The fade is set only if the node did show a target, unlike the two stepping methods, which
    // set it in any case.
    const bool shown = node && node->showArtilleryTarget(true);
    if (shown) cameraFade = 1;
    return shown;
}

void KVMenu::clearSpotFlag()
{
    if (hud::HudNode* node = getHudNode()) node->clearArtilleryTargetShown();
}

void KVMenu::setTargetViewFlag(bool on)
{
    scopeIndex = on ? 1 : 0;
}

void KVMenu::showArtilleryCallMessage()
{
    vesk::tyr3::IPlayer* local = game::getLocalPlayer();
    if (!local) return;
    addGameMessage(lexiconText("PLAYER_CALLED_FOR_ARTILLERY"), local->getTeam());
    sendRadioMessageById(hud::RMArtillerySupport);
}

void KVMenu::setCameraMessage(const std::u16string& text, i32 seconds)
{
    // The text is kept in the member first and pushed to the page from there; the timer then
    // starts at the given seconds.
    cameraTimerText = text;
    pushText(cameraTimerTextData, cameraTimerText);
    cameraTimer = seconds;
}

// Ends the view by setting the camera timer to 0. A selected request that has vanished counts as
// expired, and so does one with a negative time left; at exactly 0.0 the view still stays.
void KVMenu::endExpiredArtilleryView()
{
    hud::HudNode* node = getHudNode();
    if (!node || !node->isArtilleryTargetShown()) return;
    const hud::HudArtilleryRequest* request = node->findSelectedArtilleryRequest();
    if (request && request->timeLeft >= 0.0f) return;
    setCameraTimer(0);
}

bool KVMenu::setArtilleryTarget(i32 requestId)
{
    vesk::tyr3::IPlayer* local = game::getLocalPlayer();
    vesk::tyr3::world::IObject* control = local ? local->getVehicle() : nullptr;
    // The request goes on to the game only while the local player's vehicle has a player control
    // object; otherwise the selection is refused here.
    if (!control || !vesk::tyr3::world::findPlayerControlObject(control)) return false;
    return menuGameLink().setArtilleryTarget(requestId);
}

// Announces the capture to the message list and plays an alert for the local player. If a point
// goes from team 1 to team 2, a team 2 player hears sound 0 and a team 1 player sound 1. If team 2
// loses it to team 0, no line is written, but team 2 still hears the loss.
void KVMenu::onControlPointCaptured(i32 previousTeam, i32 newTeam, i32 controlPointId)
{
    vesk::tyr3::IPlayer* local = game::getLocalPlayer();
    vesk::tyr3::world::IObjectManager* objects = vesk::tyr3::world::objectManager();
    const std::vector<vesk::tyr3::world::IObject*>* points = objects ? objects->getControlPoints() : nullptr;
    if (!points) return;
    const game::KVControlPoint* point = nullptr;
    for (vesk::tyr3::world::IObject* o : *points)
    {
        const game::KVControlPoint* p = game::KVControlPoint::from(o);
        if (p && p->getControlPointId() == controlPointId)
        {
            point = p;
            break;
        }
    }
    // An unknown id ends the call before any line or sound.
    if (!point) return;
    const game::ControlPointTemplate* t = point->getPointTemplate();
    if (newTeam == 1 || newTeam == 2)
    {
        // Appended piece by piece: GCC 12 misreads the sizes of a chained concatenation here.
        std::u16string line = u"[";
        line += lexiconText(t ? t->controlPointName.c_str() : "");
        line += u"] ";
        line += lexiconText(newTeam == 1 ? "AXIS_CAPTURED" : "ALLIES_CAPTURED");
        line += u" ";
        addGameMessage(line, newTeam);
    }
    // The line above needs no local player, but the choice of sound does.
    if (!local) return;
    i32 sound = -1;
    if (local->getTeam() == newTeam)
        sound = i32(CaptureSound);
    else if (local->getTeam() == previousTeam)
        sound = i32(LossSound);
    // The alerts sound once the in-game HUD is set up.
    if (sound < 0 || !hudInitialised) return;
    lastAlertSound = sound;
    vesk::tyr3::sound::ISoundPatchGroup* group = soundGroups[HudAlertGroup];
    if (vesk::tyr3::sound::SoundPlayerGroup* players = group ? group->member(0) : nullptr)
        players->start(u32(sound));
}

void KVMenu::showGameMessage(const std::wstring& line, i32 colour)
{
    // Session colours 3 and 4 become teams 1 and 2; values up to 2 are passed on unchanged.
    addGameMessage(fromWide(line), colour > ChatColourBase ? colour - ChatColourBase : colour);
}
} // namespace kv::ui
