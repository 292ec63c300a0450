// Single player from the root actions: LoadSinglePlayer chooses the level (the default level
// when it is installed, else the first listed), StartSinglePlayer hosts it as a local-network
// game with the host page's settings, CancelSinglePlayer leaves for the main menu. No bots join
// the game.
#include "ui/menuhost/KVMenu.h"

namespace kv::ui
{
bool KVMenu::LoadSinglePlayer()
{
    const LevelMenuInfo* info = findLevelMenuInfo(defaultLevel);
    if (!info && !levelMenuInfos.empty()) info = &levelMenuInfos.front();
    chosenLevelKey = info ? info->levelName : std::string();
    return true;
}

bool KVMenu::StartSinglePlayer()
{
    if (findLevelMenuInfo(chosenLevelKey) == nullptr) LoadSinglePlayer();
    internetHost = false;
    hostLevel();
    return true;
}

bool KVMenu::CancelSinglePlayer()
{
    hostRequest = false;
    loadState = 0;
    screenWanted = MenuScreenMain;
    return PlayMenuCancel();
}
} // namespace kv::ui
