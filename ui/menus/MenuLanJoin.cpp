// The local-network join page: the servers that the "lan" join service finds by its
// broadcast, a fresh list on entry and a full update on Update, the kept selection, the join
// of the selected row, Clear and the scrolls. Rows arrive through the matchmaking front, which
// updates a listed server's row in place; the page only sends requests.
#include "ui/menuhost/KVMenu.h"

#include "ui/nodes/KvListBoxData.h"

#include "session/matchmaking/Matchmaking.h"
#include "session/matchmaking/PluginFiles.h"

namespace kv::ui
{
namespace mm = kv::matchmaking;
using vesk::matchmaking::JoinMatchmaking;

namespace
{
void startLanUpdate(JoinMatchmaking* join)
{
    if (join != nullptr) join->serverListFullUpdate(mm::LanServiceId);
}
} // namespace

// Each visit lists the servers there are now: the rows of the last one go (and with them the
// selection and counters of the other page). Update refreshes the rows in place.
bool KVMenu::StartLanJoin()
{
    loadJoinServices();
    internetPageActive = false;
    ClearLanServers();
    startLanUpdate(joinMatchmaking());
    return true;
}

bool KVMenu::UpdateLanServers()
{
    startLanUpdate(joinMatchmaking());
    return true;
}

bool KVMenu::SelectLanServer()
{
    selectedServerAddress = lanServerList ? lanServerList->getSelectedText(8) : std::string();
    selectedServerPort = lanServerList ? lanServerList->getSelectedText(9) : std::string();
    PlayMenuHighLight();
    return true;
}

bool KVMenu::JoinLanGame()
{
    joinSelectedServer(lanServerList, showLanJoinDisconnectConfirm, false);
    return true;
}

bool KVMenu::ClearLanServers()
{
    if (lanServerList) lanServerList->clearRows();
    selectedServerAddress.clear();
    selectedServerPort.clear();
    updateServerCounts();
    return true;
}

bool KVMenu::ScrollUpLanServerList()
{
    if (lanServerList) lanServerList->scrollUp();
    return true;
}

bool KVMenu::ScrollDownLanServerList()
{
    if (lanServerList) lanServerList->scrollDown();
    return true;
}

bool KVMenu::PostHideLanServers()
{
    if (JoinMatchmaking* join = joinMatchmaking()) join->stopUpdate(mm::LanServiceId);
    return true;
}
} // namespace kv::ui
