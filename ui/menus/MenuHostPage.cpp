// The host page: "LevelsList" of "Host/Create" lists the level records by display name (the
// folder name in a hidden column), the selection picks the level and its thumbnail, and Host
// shows the loading menu, then hosts the level through the program's server start, which takes
// it as the map list's current entry.
#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuServices.h"

#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/ValueData.h"

namespace kv::ui
{
namespace
{
constexpr int DisplayNameColumn = 0;
constexpr int LevelNameColumn = 1;
} // namespace

const LevelMenuInfo* KVMenu::findLevelMenuInfo(const std::string& levelName) const
{
    for (const LevelMenuInfo& info : levelMenuInfos)
        if (info.levelName == levelName) return &info;
    return nullptr;
}

bool KVMenu::InitCreateGame()
{
    if (!levelsList) return false;
    const int previous = levelsList->selectedRow;
    levelsList->clearRows();
    for (const LevelMenuInfo& info : levelMenuInfos)
    {
        levelsList->addTextCell(DisplayNameColumn, info.displayName, 1.0f, 1.0f, 1.0f, 1.0f);
        levelsList->addTextCell(LevelNameColumn, info.levelName, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    // The last choice stays chosen while it is still listed.
    const int rows = levelsList->getNumRows();
    levelsList->setSelectedRow(rows == 0 ? -1 : previous >= 0 && previous < rows ? previous : 0);
    return SelectLevel();
}

bool KVMenu::SelectLevel()
{
    if (!levelsList) return false;
    const int row = levelsList->selectedRow;
    const LevelMenuInfo* info = row >= 0 && row < levelsList->getNumRows()
                                    ? findLevelMenuInfo(levelsList->getCellText(LevelNameColumn, row))
                                    : nullptr;
    chosenLevelKey = info ? info->levelName : std::string();
    levelPicture = info ? info->thumbnailPath : std::string();
    if (levelPictureData && guiSystem) levelPictureData->setString(guiSystem.get(), levelPicture.c_str());
    return info != nullptr;
}

bool KVMenu::hostLevel()
{
    const LevelMenuInfo* info = findLevelMenuInfo(chosenLevelKey);
    if (!info)
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "Host page: no level chosen";
        PlayMenuInvalid();
        return false;
    }
    loadingLevelName = widenBytes(info->displayName);
    pushText(loadingLevelNameData, loadingLevelName);
    loadPicture = info->loadPicture;
    if (loadPictureData && guiSystem) loadPictureData->setString(guiSystem.get(), loadPicture.c_str());
    loadPercent = 0.0f;
    loadState = 1;
    screenWanted = MenuScreenLoading;
    hostRequest = true;
    KV_LOG_AT(vesk::tyr3::LogLog) << "Host page: hosting " << info->levelName;
    return true;
}

void KVMenu::hostChosenLevel()
{
    loadState = 0;
    if (!theSetup) return;
    theSetup->setCurrentLevel(chosenLevelKey);
    hostPageStarting = true;
    theSetup->startServerFromSettings();
    hostPageStarting = false;
    if (theSetup->gameRunning)
    {
        // The in-game screen (its HUD comes with the HUD) over the level.
        startingGame = StartModeHost;
        screenWanted = MenuScreenInGame;
        return;
    }
    KV_LOG_AT(vesk::tyr3::LogLog) << "The level " << chosenLevelKey << " was not hosted";
    screenWanted = MenuScreenMain;
    showPopupMessage("HOST_FAILED");
}
} // namespace kv::ui
