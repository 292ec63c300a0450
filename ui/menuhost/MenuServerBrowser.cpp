/*
 * Keeps the server pages and the matchmaking front in step with the host's state. Both refresh
 * calls put the first row's address and port into the same pair of members, so the list refreshed
 * last wins. Hosting copies the server's name, level and player limit before the front is started,
 * and later state changes are passed on while a front exists.
 */
#include "ui/menuhost/KVMenu.h"

#include "ui/menuhost/MatchmakingFront.h"

#include "KVMainNewRend/Setup.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/ValueData.h"
#include "ui/nodes/KvListBoxData.h"

namespace kv::ui
{
vesk::quil::KvListBoxData* KVMenu::activeServerList() const
{
    return internetPageActive ? internetServerList : lanServerList;
}

namespace
{
// An empty list leaves address and port as they were. Columns 8 and 9 of the row hold them.
void selectFirstRow(vesk::quil::KvListBoxData* list, std::string& address, std::string& port)
{
    if (list == nullptr || list->getNumRows() == 0) return;
    list->setSelectedRow(0);
    address = list->getCellText(8, 0);
    port = list->getCellText(9, 0);
}
} // namespace

void KVMenu::refreshInternetSelection()
{
    selectFirstRow(internetServerList, selectedServerAddress, selectedServerPort);
}

void KVMenu::refreshLanSelection()
{
    selectFirstRow(lanServerList, selectedServerAddress, selectedServerPort);
}

void KVMenu::showServerDetails(const std::string& address, const std::string& port)
{
    serverIpPort = address + ":" + port;
    if (serverIpPortData != nullptr && guiSystem)
        serverIpPortData->setString(guiSystem.get(), serverIpPort.c_str());
    showServerInfo = true;
}

void KVMenu::reportHostedGame()
{
    if (theSetup == nullptr) return;
    const ServerSettings& settings = theSetup->getServerSettings();
    hostServerName = settings.serverName;
    hostMapName = theSetup->getCurrentLevel();
    hostMaxPlayers = settings.maxPlayers;
}

void KVMenu::startServerReporting(const std::string& address, i32 /*port*/, bool internet)
{
    reportHostedGame();
    // While hostPageStarting is set, the choice kept in internetHost counts and the caller's flag
    // is ignored.
    if (matchmakingFront) matchmakingFront->startHosting(hostPageStarting ? internetHost : internet, address);
}

void KVMenu::stopHostService()
{
    if (matchmakingFront) matchmakingFront->stopHosting();
}

void KVMenu::hostStateChanged()
{
    if (matchmakingFront) matchmakingFront->reportStateChange();
}
} // namespace kv::ui
