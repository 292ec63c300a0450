// The minimap's level pictures: the level's own map and the teams' flag and control-point
// pictures, handed to the HUD node when a game's level is first seen and whenever it changes;
// the HUD's other pictures are loaded then too.
#include "ui/menuhost/KVMenu.h"

#include "game/Game.h"
#include "gui/backend/Tyr3System.h"
#include "ui/hud/HudNode.h"

namespace kv::ui
{
void KVMenu::updateMinimapLevel()
{
    hud::HudNode* node = getHudNode();
    game::IGame* current = game::currentGameObject();
    if (!node || !current || !guiSystem) return;
    const std::string level = current->getGameLevelPath();
    // A game without a level (a client whose connection ended) has no map to show: the last
    // one stays rather than the picture of a missing file.
    if (level.empty() || level == minimapLevel) return;
    minimapLevel = level;
    loadHudTextures();
    loadInGameMap();
    // The game knows no nations of its own: the first team shows the northern pictures, the
    // second the western ones.
    node->setTeam1FlagPicture(guiSystem.get(), "flag_north.tga");
    node->setTeam2FlagPicture(guiSystem.get(), "flag_west.tga");
    node->setTeam1ControlPointPictures(guiSystem.get(), "conp_north.tga");
    node->setTeam2ControlPointPictures(guiSystem.get(), "conp_west.tga");
}
} // namespace kv::ui
