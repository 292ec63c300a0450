// Single player from the root actions: LoadSinglePlayer chooses the level (the default level
// when it is installed, else the first listed) and shows its name, thumbnail and objectives on
// the single-player page, StartSinglePlayer hosts it as a single-player game with its own
// settings (Setup::singlePlayerSettings; the host page's saved ones stay untouched) once the
// player confirmed leaving a running game, CancelSinglePlayer leaves for the main menu. The
// player plays on team 1, whose share of the places those settings leave the smaller: the
// bots of an AI level take the free places, one more against him than beside him.
#include "ui/menuhost/KVMenu.h"

#include "KVMainNewRend/Setup.h"
#include "gui/classes/ValueData.h"

namespace kv::ui
{
namespace
{
constexpr i32 SinglePlayerTeam = 1;
} // namespace

i32 KVMenu::getSkirmishTeam()
{
    // Asked as a game starts: a join asks before its game runs, a host once it runs.
    return theSetup && theSetup->gameRunning && theSetup->gameMode == GMSingle ? SinglePlayerTeam : 0;
}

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
    // As the host page does: leaving a running game is confirmed first.
    if (askToLeaveRunningGame(showSkirmishDisconnectConfirm)) return true;
    if (findLevelMenuInfo(chosenLevelKey) == nullptr) LoadSinglePlayer();
    internetHost = false;
    singlePlayerHost = true;
    if (!loadChosenLevel()) singlePlayerHost = false;
    return true;
}

bool KVMenu::CancelSinglePlayer()
{
    hostRequest = false;
    singlePlayerHost = false;
    loadState = 0;
    screenWanted = MenuScreenMain;
    return PlayMenuCancel();
}
} // namespace kv::ui
