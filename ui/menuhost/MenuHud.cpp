// The menu host's side of the in-game HUD: the minimap node it makes and links behind
// "MapPath", the flags, warnings and messages the node's world scan raises, and the kit and
// spawn-group choices of the spawn screen.
#include "ui/menuhost/KVMenu.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/Timer.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "sound/SoundSource.h"
#include "ui/hud/HudNode.h"
#include "ui/nodes/KvListBoxData.h"

namespace kv::ui
{
namespace
{
game::KVPlayer* localGamePlayer()
{
    return game::KVPlayer::from(game::getLocalPlayer());
}
} // namespace

hud::HudNode* KVMenu::getHudNode() const
{
    return dynamic_cast<hud::HudNode*>(hudNode);
}

std::u16string KVMenu::firstInputName()
{
    return primaryKeyTexts[0];
}

void KVMenu::feedHudNode(f32 dt)
{
    feedHudMap(dt);
    pumpTooltipQueue();
    advanceTooltipTime(dt);
    updateRadio(dt);
}

void KVMenu::feedHudMap(f32 dt)
{
    if (hud::HudNode* node = getHudNode())
    {
        game::KVPlayer* player = localGamePlayer();
        vesk::tyr3::rend::IRenderView* view = player ? player->getRenderView() : nullptr;
        hud::IHudWorld* world = node->getWorld();
        if (player) node->setLocalPlayerId(player->getPlayerId());
        if (view && view->getCameraMatrix() && world)
        {
            const vesk::tyr3::Mat4& camera = *view->getCameraMatrix();
            f32 u = 0.0f, v = 0.0f;
            node->toMap(*world, camera[3].x, camera[3].z, u, v);
            node->setViewPosition(u, v, hud::headingFromVector(camera[2].x, camera[2].z));
        }
        node->setZoomLevel(f32(mapZoomLevel));
        node->setSpawnSelectionMode(spawnSelection);
        node->setFadeTarget(hudMap || fullscreenMap || spawnSelection ? 1.0f : 0.0f);
        node->setExpanded(fullscreenMap || !hudMap || spawnSelection);
        node->setHidden(showScoreBoard);
        node->animate(dt);
        showMap = node->isShown();
    }
}

void KVMenu::enableMedicIcon(bool on)
{
    if (!on)
        medicNeeded = 0;
    else if (medicNeeded == 0)
        medicNeeded = 1;
}

void KVMenu::enableEngineerIcon(bool on)
{
    if (!on)
        engineerNeeded = 0;
    else if (engineerNeeded == 0)
        engineerNeeded = 1;
}

void KVMenu::setArtilleryRequestsActive(bool on)
{
    if (!on)
        artilleryRequestsActive = false;
    else if (!artilleryRequestsActive)
        artilleryRequestsActive = true;
}

// The warning's text and the seconds left are the "Outside" page's data; the text is pushed
// only when it changes.
void KVMenu::showDesertionWarning(const std::u16string& text, i32 seconds)
{
    if (outsideText != text)
    {
        outsideText = text;
        pushText(outsideTextData, outsideText);
    }
    outsideTime = seconds;
}

void KVMenu::setDesertionSeconds(i32 seconds)
{
    outsideTime = seconds;
}

void KVMenu::playDesertionSound()
{
    if (!menuSoundsMuted) playHudAlert(SoundDesertion);
}

void KVMenu::swapKitsOnClickOutside()
{
    game::KVPlayer* player = localGamePlayer();
    if (!player) return;
    gameKit = player->getKit();
    selectedKit = gameKit;
}

void KVMenu::swapKitsOnPick()
{
    game::KVPlayer* player = localGamePlayer();
    if (!player) return;
    player->setKit(selectedKit);
    gameKit = selectedKit;
}

void KVMenu::swapKitsOnCommit()
{
    game::KVPlayer* player = localGamePlayer();
    if (!player) return;
    gameKit = selectedKit;
    player->setKit(gameKit);
}

void KVMenu::clearMessageList()
{
    if (messageList)
    {
        messageList->clearRows();
        // The cleared lines' text images go too: the list would replay them, and their cache
        // would fill.
        messageList->discardTextImages();
    }
    messageTimes.clear();
}

void KVMenu::expireMessageLines(f64 now, f64 seconds)
{
    if (!messageList) return;
    while (!messageTimes.empty() && now - messageTimes.front() > seconds && messageList->getNumRows() > 0)
    {
        messageList->removeRow(0);
        messageTimes.erase(messageTimes.begin());
    }
}
} // namespace kv::ui
