// The HUD node's artillery target selection: next and previous step through the artillery
// requests of the local player's team, a show names the scout who placed the selected one,
// sets the camera timer and has the game aim at it.
#include "ui/hud/HudNode.h"

#include <vector>

namespace kv::ui::hud
{
namespace
{
const HudPlayer* localPlayerOf(IHudWorld& w)
{
    const i32 index = w.local().index;
    const auto players = w.players();
    return index >= 0 && std::size_t(index) < players.size() ? &players[std::size_t(index)] : nullptr;
}
} // namespace

void HudNode::selectNextArtilleryTarget()
{
    stepArtilleryTarget(true);
}

void HudNode::selectPreviousArtilleryTarget()
{
    stepArtilleryTarget(false);
}

void HudNode::stepArtilleryTarget(bool forward)
{
    IHudWorld* w = getWorld();
    if (!w) return;
    w->refresh();
    const auto list = w->artilleryRequests();
    const HudPlayer* local = localPlayerOf(*w);
    if (selectedArtilleryId == 0 && !list.empty() && local)
    {
        const HudArtilleryRequest& end = forward ? list.front() : list.back();
        if (end.team != local->team) return;
        selectedArtilleryId = end.id;
        showArtilleryTarget(false);
        return;
    }
    if (list.size() <= 1 || !local) return;
    // The selection is searched among the own team's requests only: a foreign one that got
    // selected leaves next and previous without effect until a show clears it.
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].id != selectedArtilleryId || list[i].team != local->team) continue;
        const std::size_t n = list.size();
        const std::size_t other = forward ? (i + 1) % n : (i + n - 1) % n;
        selectedArtilleryId = list[other].id;
        showArtilleryTarget(false);
        return;
    }
}

const HudArtilleryRequest* HudNode::findSelectedArtilleryRequest()
{
    IHudWorld* w = getWorld();
    if (!w || selectedArtilleryId == 0) return nullptr;
    for (const HudArtilleryRequest& r : w->artilleryRequests())
        if (r.id == selectedArtilleryId) return &r;
    return nullptr;
}

bool HudNode::showArtilleryTarget(bool onlyIfNotShown)
{
    IHudWorld* w = getWorld();
    if (!w) return false;
    // A copy: the aiming may change the game's list.
    const auto live = w->artilleryRequests();
    const std::vector<HudArtilleryRequest> list(live.begin(), live.end());
    const HudPlayer* local = localPlayerOf(*w);
    if (!local || list.empty()) return false;
    const i32 localTeam = local->team;

    const HudArtilleryRequest* target = nullptr;
    for (const HudArtilleryRequest& r : list)
    {
        if (selectedArtilleryId == 0 ? r.team == localTeam : r.id == selectedArtilleryId)
        {
            target = &r;
            break;
        }
    }
    if (target && selectedArtilleryId == 0) selectedArtilleryId = target->id;

    if ((onlyIfNotShown && artilleryTargetShown) || !target || target->timeLeft < 0.0f)
    {
        if (host) host->setArtilleryTarget(-1);
        selectedArtilleryId = 0;
        artilleryTargetShown = false;
        return false;
    }

    const HudPlayer* scout = nullptr;
    for (const HudPlayer& p : w->players())
        if (p.id == target->callerId) scout = &p;
    if (!scout || scout->team != localTeam) return false;

    if (host)
    {
        std::u16string text = host->lookupText("SCOUT") + u" ";
        for (char c : scout->name)
            text.push_back(char16_t(static_cast<unsigned char>(c)));
        host->setCameraMessage(text + u": ", i32(target->timeLeft));
        host->setArtilleryTarget(target->id);
    }
    artilleryTargetShown = true;
    return true;
}
} // namespace kv::ui::hud
