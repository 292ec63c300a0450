// Single player from the root actions: LoadSinglePlayer chooses the level (the default level
// when it is installed, else the first listed) and shows its name, thumbnail and objectives on
// the single-player page, StartSinglePlayer hosts it as a local-network game with the host
// page's settings, CancelSinglePlayer leaves for the main menu. No bots join the game.
#include "ui/menuhost/KVMenu.h"

#include "gui/classes/ValueData.h"

namespace kv::ui
{
bool KVMenu::LoadSinglePlayer()
{
    const LevelMenuInfo* info = findLevelMenuInfo(defaultLevel);
    if (!info && !levelMenuInfos.empty()) info = &levelMenuInfos.front();
    chosenLevelKey = info ? info->levelName : std::string();
    skirmishMap = info ? info->displayName : std::string();
    setStringData(skirmishMapData, skirmishMap);
    levelPicture = info ? info->thumbnailPath : std::string();
    setStringData(levelPictureData, levelPicture);
    updateBriefing();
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
