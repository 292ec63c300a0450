// The host page: "LevelsList" of "Host/Create" lists the level records by display name (the
// folder name in a hidden column), the selection picks the level, its thumbnail and the text of
// what it is for (its objectives, "Briefing/ObjectivesText"), and Host
// shows the loading menu, then hosts the level through the program's server start, which takes
// it as the map list's current entry. The page's game settings (time limit, players, tickets,
// friendly fire ...) come from the server settings script and are written back by Host; the
// levels added to "SelectedLevelsList" become the map list. With the page's Dedicated set, Host
// starts the program again as a dedicated server.
#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuServices.h"
#include "ui/menuhost/MenuSessionLink.h"

#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/ServerSettings.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/ValueData.h"
#include "ui/hud/HudNode.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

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
    // The page shows the settings the last hosted game was saved with.
    if (theSetup) fillHostPage(theSetup->loadServerSettings(), std::string());
    if (!levelsList) return false;
    // Filled for the first time in this run, the page has no choice of its own yet.
    const bool firstFill = levelsList->getNumRows() == 0;
    int previous = levelsList->selectedRow;
    levelsList->clearRows();
    for (const LevelMenuInfo& info : levelMenuInfos)
    {
        levelsList->addTextCell(DisplayNameColumn, info.displayName, 1.0f, 1.0f, 1.0f, 1.0f);
        levelsList->addTextCell(LevelNameColumn, info.levelName, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    // Then it offers the map list's current level: the one hosted last, also when the program
    // started again since. A running game's is its own level.
    if (firstFill && theSetup)
    {
        if (!theSetup->gameRunning) theSetup->loadMapList();
        const std::string current = theSetup->getCurrentLevel();
        if (!current.empty()) previous = levelsList->findRowByText(LevelNameColumn, current);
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
    fillGameTypeList();
    // The page tells what the level is for, in the level's own text.
    updateBriefing();
    return info != nullptr;
}

bool KVMenu::hostLevel()
{
    singlePlayerHost = false;
    if (findLevelMenuInfo(chosenLevelKey)) saveHostPageSettings();
    return loadChosenLevel();
}

bool KVMenu::loadChosenLevel()
{
    const LevelMenuInfo* info = findLevelMenuInfo(chosenLevelKey);
    if (!info)
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "Host page: no level chosen";
        PlayMenuInvalid();
        return false;
    }
    updateBriefing();
    loadingLevelName = widenBytes(info->displayName);
    pushText(loadingLevelNameData, loadingLevelName);
    loadPicture = info->loadPicture;
    if (loadPictureData && guiSystem) loadPictureData->setString(guiSystem.get(), loadPicture.c_str());
    loadPercent = 0.0f;
    loadState = 1;
    screenWanted = MenuScreenLoading;
    hostRequest = true;
    KV_LOG_AT(vesk::tyr3::LogLog) << (singlePlayerHost ? "Single player: " : "Host page: ") << "hosting "
                                  << info->levelName;
    return true;
}

void KVMenu::hostChosenLevel()
{
    loadState = 0;
    if (!theSetup) return;
    const bool singlePlayer = std::exchange(singlePlayerHost, false);
    if (dedicated && !singlePlayer)
    {
        // A dedicated server runs without window or menus: the program starts again as one,
        // hosting the map list with the settings Host wrote.
        startingGame = StartModeHost;
        std::vector<std::string>& maps = theSetup->mapList;
        if (std::find(maps.begin(), maps.end(), chosenLevelKey) == maps.end())
            theSetup->addLevel(chosenLevelKey);
        theSetup->saveMapList(chosenLevelKey);
        KV_LOG_AT(vesk::tyr3::LogLog)
            << "Host page: the program starts again as a dedicated server for " << chosenLevelKey;
        menuSessionLink().restartProgram("+hostServer 1");
        return;
    }
    // The player confirmed leaving the running game: it ends before the chosen level is hosted.
    if (theSetup->gameRunning) endRunningGame();
    hostPageStarting = true;
    if (singlePlayer)
        theSetup->startSinglePlayer(chosenLevelKey);
    else
        theSetup->startServerFromSettings(chosenLevelKey);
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
    showHostFailure();
}
void KVMenu::endRunningGame()
{
    KV_LOG_AT(vesk::tyr3::LogLog) << "The running game ends for the one the menus start";
    theSetup->stopGame();
    // The old level's objects are gone: no table keeps them.
    controlPointTable.clear();
    numberOfControlPoints = -1;
    // The next game's HUD starts afresh: its set-up, its messages and its spawn choice.
    hudInitialised = false;
    startMessageLatched = false;
    statusMessageTimer = 0.0f;
    spawnScreenAfterMessage = false;
    wasAlive = true;
    deathTimerRunning = false;
    spawnChoicePending = false;
    committedSpawnGroup = selectedSpawnGroup = 0;
    showLostSpawnPoint = spawnScreenDismissed = false;
    setLoadingMode(false);
    if (hud::HudNode* node = getHudNode()) node->forgetSpawnChoice();
}

// ---- the game settings of the page

namespace
{
// The game types the page offers, by the server's game play mode.
struct GameTypeRow
{
    const char* name;
    i32 mode;
};
constexpr GameTypeRow GameTypes[] = {
    {"CTF", ServerModeCtf}, {"Conquest", ServerModeCq}, {"TDM", ServerModeTdm}, {"Coop", ServerModeCoop}};

i32 gameModeOfType(const std::string& name)
{
    for (const GameTypeRow& row : GameTypes)
        if (vesk::tyr3::equalsNoCase(name, row.name)) return row.mode;
    return 0;
}

i32 clampTo(i32 value, i32 low, i32 high)
{
    return value < low ? low : value > high ? high : value;
}
} // namespace

void KVMenu::fillHostPage(const ServerSettings& s, const std::string& level)
{
    serverName = s.serverName;
    password = s.password;
    setStringData(serverNameData, serverName);
    setStringData(passwordData, password);
    dedicated = s.dedicated;
    gameType = s.gamePlayMode;
    gameTime = s.gameTime;
    maxPlayers = s.maxPlayers;
    scoreLimit = s.scoreLimit;
    nrOfRounds = s.numberOfRounds;
    spawnTime = s.spawnTime;
    gameStartDelay = s.gameStartDelay;
    friendlyFire = s.soldierFriendlyFire;
    tickets = s.ticketRatio;
    blueTeamRatio = s.blueTeamRatio;
    redTeamRatio = s.redTeamRatio;
    coopAiSkill = s.coopAiSkill;
    coopCpu = s.coopCpu;
    if (!level.empty() && findLevelMenuInfo(level)) chosenLevelKey = level;
}

ServerSettings KVMenu::hostPageSettings(ServerSettings s)
{
    readDataString(serverNameData, serverName);
    readDataString(passwordData, password);
    s.serverName = serverName;
    s.password = password;
    s.dedicated = dedicated;
    if (gameType >= ServerModeCtf && gameType <= ServerModeCoop) s.gamePlayMode = gameType;
    // Values a page may hold that no server takes are brought into range.
    s.gameTime = std::max(gameTime, 0);
    s.maxPlayers = clampTo(maxPlayers, 1, MaxServerPlayers);
    s.scoreLimit = std::max(scoreLimit, 0);
    s.numberOfRounds = std::max(nrOfRounds, 0);
    s.spawnTime = std::max(spawnTime, 0);
    s.gameStartDelay = std::max(gameStartDelay, 0);
    s.soldierFriendlyFire = s.vehicleFriendlyFire = clampTo(friendlyFire, 0, 100);
    s.ticketRatio = clampTo(tickets, 1, 1000);
    s.blueTeamRatio = std::max(blueTeamRatio, 1);
    s.redTeamRatio = std::max(redTeamRatio, 1);
    s.coopAiSkill = clampTo(coopAiSkill, 0, 100);
    s.coopCpu = clampTo(coopCpu, 0, 100);
    s.internet = internetHost;
    return s;
}

void KVMenu::saveHostPageSettings()
{
    if (!theSetup) return;
    theSetup->saveServerSettings(hostPageSettings(theSetup->loadServerSettings()));
    // The page's level rotation becomes the map list, the chosen level current; an empty
    // rotation (or one without the chosen level) gets the chosen level, so that the list
    // always names the level hosted and the next start does not host another one.
    std::vector<std::string>& maps = theSetup->mapList;
    maps.clear();
    const int rows = selectedLevelsList ? selectedLevelsList->getNumRows() : 0;
    for (int row = 0; row < rows; ++row)
        theSetup->addLevel(selectedLevelsList->getCellText(LevelNameColumn, row));
    if (std::find(maps.begin(), maps.end(), chosenLevelKey) == maps.end()) theSetup->addLevel(chosenLevelKey);
    theSetup->saveMapList(chosenLevelKey);
}

void KVMenu::fillGameTypeList()
{
    if (!gameTypeList) return;
    gameTypeList->clearRows();
    const LevelMenuInfo* info = findLevelMenuInfo(chosenLevelKey);
    if (!info) return;
    i32 selected = -1;
    for (const std::string& type : info->gameTypes)
    {
        const i32 mode = gameModeOfType(type);
        if (mode == 0) continue;
        if (mode == gameType) selected = gameTypeList->getNumRows();
        gameTypeList->addTextCell(DisplayNameColumn, type, 1.0f, 1.0f, 1.0f, 1.0f);
        gameTypeList->addTextCell(LevelNameColumn, std::to_string(mode), 1.0f, 1.0f, 1.0f, 1.0f);
    }
    gameTypeList->setSelectedRow(selected >= 0 ? selected : gameTypeList->getNumRows() > 0 ? 0 : -1);
    SelectGameType();
}

bool KVMenu::SelectGameType()
{
    if (!gameTypeList) return true;
    const int row = gameTypeList->selectedRow;
    if (row < 0 || row >= gameTypeList->getNumRows()) return true;
    const i32 mode = std::atoi(gameTypeList->getCellText(LevelNameColumn, row).c_str());
    if (mode >= ServerModeCtf && mode <= ServerModeCoop) gameType = mode;
    return true;
}

// ---- the level rotation: levels added from the list, removed and reordered

bool KVMenu::SelectSelectedLevel()
{
    if (!selectedLevelsList) return true;
    const int row = selectedLevelsList->selectedRow;
    if (row < 0 || row >= selectedLevelsList->getNumRows()) return true;
    const LevelMenuInfo* info = findLevelMenuInfo(selectedLevelsList->getCellText(LevelNameColumn, row));
    if (!info) return true;
    chosenLevelKey = info->levelName;
    levelPicture = info->thumbnailPath;
    if (levelPictureData && guiSystem) levelPictureData->setString(guiSystem.get(), levelPicture.c_str());
    fillGameTypeList();
    updateBriefing();
    return true;
}

bool KVMenu::AddLevel()
{
    if (!levelsList || !selectedLevelsList) return true;
    const int row = levelsList->selectedRow;
    if (row < 0 || row >= levelsList->getNumRows())
    {
        PlayMenuInvalid();
        return true;
    }
    const std::string level = levelsList->getCellText(LevelNameColumn, row);
    // A level is in the rotation once.
    if (selectedLevelsList->findRowByText(LevelNameColumn, level) >= 0)
    {
        PlayMenuInvalid();
        return true;
    }
    selectedLevelsList->addTextCell(DisplayNameColumn, levelsList->getCellText(DisplayNameColumn, row), 1.0f,
                                    1.0f, 1.0f, 1.0f);
    selectedLevelsList->addTextCell(LevelNameColumn, level, 1.0f, 1.0f, 1.0f, 1.0f);
    selectedLevelsList->setSelectedRow(selectedLevelsList->getNumRows() - 1);
    return true;
}

bool KVMenu::RemoveLevel()
{
    if (!selectedLevelsList) return true;
    const int row = selectedLevelsList->selectedRow;
    if (row < 0 || row >= selectedLevelsList->getNumRows()) return true;
    selectedLevelsList->removeRow(row);
    const int rows = selectedLevelsList->getNumRows();
    selectedLevelsList->setSelectedRow(rows == 0 ? -1 : std::min(row, rows - 1));
    return true;
}

bool KVMenu::moveSelectedLevel(int step)
{
    if (!selectedLevelsList) return true;
    const int row = selectedLevelsList->selectedRow;
    const int target = row + step;
    const int rows = selectedLevelsList->getNumRows();
    if (row < 0 || row >= rows || target < 0 || target >= rows) return true;
    for (int column : {DisplayNameColumn, LevelNameColumn})
    {
        const std::string moved = selectedLevelsList->getCellText(column, row);
        const std::string other = selectedLevelsList->getCellText(column, target);
        selectedLevelsList->setCellText(column, target, moved, 1.0f, 1.0f, 1.0f, 1.0f);
        selectedLevelsList->setCellText(column, row, other, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    selectedLevelsList->setSelectedRow(target);
    return true;
}

bool KVMenu::MoveUpLevelsList()
{
    return moveSelectedLevel(-1);
}

bool KVMenu::MoveDownLevelsList()
{
    return moveSelectedLevel(1);
}

bool KVMenu::ScrollUpLevelsList()
{
    return scrollList(levelsList, true);
}

bool KVMenu::ScrollDownLevelsList()
{
    return scrollList(levelsList, false);
}

bool KVMenu::ScrollUpSelectedLevelsList()
{
    return scrollList(selectedLevelsList, true);
}

bool KVMenu::ScrollDownSelectedLevelsList()
{
    return scrollList(selectedLevelsList, false);
}
} // namespace kv::ui
