// The internet join page: the list of servers that the internet join service browses, its
// full update, the refresh of every row, the selection with its one-server query, the
// heading sorts and the shown server's information. Rows arrive through the matchmaking
// front; the page only sends requests.
#include "ui/menuhost/KVMenu.h"

#include "ui/menuhost/MatchmakingFront.h"
#include "ui/nodes/KvListBoxData.h"

#include "gui/backend/Tyr3System.h"
#include "gui/classes/ValueData.h"
#include "session/matchmaking/Matchmaking.h"
#include "session/matchmaking/PluginFiles.h"

#include <cstdlib>

namespace kv::ui
{
namespace quil = vesk::quil;
namespace mm = kv::matchmaking;
using vesk::matchmaking::CompareMode;
using vesk::matchmaking::CompareNumeric;
using vesk::matchmaking::CompareText;
using vesk::matchmaking::CompareTextNoCase;
using vesk::matchmaking::JoinMatchmaking;
using vesk::matchmaking::QuerySingleServer;
using vesk::matchmaking::ServerData;

namespace
{
// The ping column shows this while a server's query is outstanding.
constexpr const char* PendingPing = "9999";

// Puts the pending text into column 4 of one row. The cell's colour is read first and written back
// with the text, so that marking a row doesn't change how it is tinted.
void markPingPending(quil::KvListBoxData* list, i32 row)
{
    // Opaque white applies if the list leaves these values untouched.
    f32 r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    list->getCellColor(4, row, &r, &g, &b, &a);
    list->setCellText(4, row, PendingPing, r, g, b, a);
}

// The players before the "/" of a players cell; nothing without a "/".
i32 playersOfCell(const std::string& cell)
{
    std::size_t slash = cell.find('/');
    // "12/32" has its slash at index 2, so "12" is converted and 12 returned. Text that doesn't
    // start with a number counts as 0.
    return slash == std::string::npos ? 0 : std::atoi(cell.substr(0, slash).c_str());
}
} // namespace

void KVMenu::loadJoinServices()
{
    if (matchmakingFront) matchmakingFront->loadJoinServices();
}

// Null while there is no front or the front holds no join service, so callers test the result
// before each use.
JoinMatchmaking* KVMenu::joinMatchmaking() const
{
    return matchmakingFront ? matchmakingFront->join : nullptr;
}

// Recounts from the rows of the active list instead of adjusting running totals, so repeated calls
// can't drift. Without a list all three counts become 0. Rows "3/16" and "5/8" give 2 servers and
// 8 players.
void KVMenu::updateServerCounts()
{
    quil::KvListBoxData* list = activeServerList();
    i32 rows = list ? list->getNumRows() : 0;
    i32 players = 0;
    for (i32 row = 0; row < rows; ++row)
        players += playersOfCell(list->getCellText(3, row));
    numServers = rows;
    totServers = rows;
    numPlayers = players;
}

// The counts are reset together with the rows, so the page doesn't show totals for an empty list.
void KVMenu::clearInternetServers()
{
    numPlayers = 0;
    numServers = 0;
    totServers = 0;
    if (internetServerList) internetServerList->clearRows();
}

// Finds the row by address (column 8) and port (column 9) together, since one address can run
// several servers. With an empty address or an unlisted server the row is -1, and name, address
// and ping are all blanked.
void KVMenu::updateServerInfo(const std::string& address, const std::string& port)
{
    quil::KvListBoxData* list = activeServerList();
    i32 row = list && !address.empty() ? list->findRow(8, address, 9, port) : -1;
    std::string name = row >= 0 ? list->getCellText(2, row) : std::string();
    // One leading marker is cut from the shown name: "> Alpha" becomes "Alpha". The list cell
    // keeps it.
    if (name.starts_with("> ")) name.erase(0, 2);
    serverInfoName = name;
    serverIpPort = row >= 0 ? address + ":" + port : std::string();
    serverPing =
        row >= 0 ? widenBytes(list->getCellText(4, row)) + lexiconText("RIDEZUREZIR_MS") : std::u16string();
    setStringData(serverInfoNameData, serverInfoName);
    setStringData(serverIpPortData, serverIpPort);
    pushText(serverPingData, serverPing);
    JoinMatchmaking* join = joinMatchmaking();
    // A non-null join also proves that matchmakingFront exists, which the call below relies on.
    if (row < 0 || join == nullptr || !detailListsEnabled) return;
    if (ServerData* data = join->findServer(address, join->findServerId(address, port)))
        matchmakingFront->fillDetailLists(data);
}

// ---- menu actions

bool KVMenu::StartInternetJoin()
{
    // The services are loaded before the selection runs, because SelectInternetServer sends its
    // query through them.
    loadJoinServices();
    internetPageActive = true;
    return SelectInternetServer();
}

// Empties the list and the shown server's information before requesting the update. Without a join
// service the page just stays empty.
bool KVMenu::UpdateInternetServers()
{
    clearInternetServers();
    serverInfoName.clear();
    serverPing.clear();
    serverIpPort.clear();
    setStringData(serverInfoNameData, serverInfoName);
    pushText(serverPingData, serverPing);
    setStringData(serverIpPortData, serverIpPort);
    if (JoinMatchmaking* join = joinMatchmaking()) join->serverListFullUpdate(mm::InternetServiceId);
    return true;
}

// Unlike the full update this keeps the rows: each is marked pending and gets its own one-server
// query.
bool KVMenu::RefreshInternetServers()
{
    JoinMatchmaking* join = joinMatchmaking();
    if (join == nullptr || internetServerList == nullptr) return true;
    for (i32 row = 0; row < internetServerList->getNumRows(); ++row)
    {
        std::string address = internetServerList->getCellText(8, row);
        std::string port = internetServerList->getCellText(9, row);
        markPingPending(internetServerList, row);
        join->serverListAuxUpdate(mm::InternetServiceId, address, join->findServerId(address, port),
                                  QuerySingleServer);
    }
    return true;
}

bool KVMenu::SelectInternetServer()
{
    std::string address, port;
    if (internetServerList)
    {
        address = internetServerList->getSelectedText(8);
        port = internetServerList->getSelectedText(9);
    }
    JoinMatchmaking* join = joinMatchmaking();
    // A different port on the same address counts as another server. Selecting the same server
    // again sends no new query.
    bool changed = address != selectedServerAddress || port != selectedServerPort;
    if (join != nullptr && changed && !(address.empty() && port.empty()))
    {
        selectedServerAddress = address;
        selectedServerPort = port;
        // The previous server's players and rules go before the query, so they don't appear under
        // the new selection.
        if (playerInfoList) playerInfoList->clearRows();
        if (rulesList) rulesList->clearRows();
        // The list can't be null here: address or port is non-empty only if it was read from the
        // list above.
        markPingPending(internetServerList, internetServerList->selectedRow);
        join->serverListAuxUpdate(mm::InternetServiceId, address, join->findServerId(address, port),
                                  QuerySingleServer);
    }
    PlayMenuHighLight();
    // Runs after the row is marked, so a newly selected server shows the pending ping. With
    // nothing selected it blanks the information.
    updateServerInfo(address, port);
    return true;
}

// The running update is stopped before the list is saved; the save happens without a join service
// too.
bool KVMenu::PostHideInternetServers()
{
    if (JoinMatchmaking* join = joinMatchmaking()) join->stopUpdate(mm::InternetServiceId);
    saveServerList();
    return true;
}

bool KVMenu::ScrollUpInternetServerList()
{
    if (internetServerList) internetServerList->scrollUp();
    return true;
}

bool KVMenu::ScrollDownInternetServerList()
{
    if (internetServerList) internetServerList->scrollDown();
    return true;
}

// ---- heading sorts: the service reports its servers again in the new order

bool KVMenu::sortInternetServers(const char* key, bool ascending, CompareMode compareMode)
{
    // Sorting has no effect until StartInternetJoin has set this flag.
    if (!internetPageActive) return true;
    // The rows are dropped first because the sorted servers are reported anew.
    clearInternetServers();
    if (JoinMatchmaking* join = joinMatchmaking())
        join->sortServers(mm::InternetServiceId, ascending, key, compareMode);
    return true;
}

bool KVMenu::SortServerAsc()
{
    return sortInternetServers("hostname", true, CompareText);
}

bool KVMenu::SortServerDesc()
{
    return sortInternetServers("hostname", false, CompareText);
}

bool KVMenu::SortPlayersAsc()
{
    // Compared as numbers, 9 comes before 10; as text "10" would come first.
    return sortInternetServers("numplayers", true, CompareNumeric);
}

bool KVMenu::SortPlayersDesc()
{
    return sortInternetServers("numplayers", false, CompareNumeric);
}

bool KVMenu::SortPingAsc()
{
    return sortInternetServers("ping", true, CompareNumeric);
}

bool KVMenu::SortPingDesc()
{
    return sortInternetServers("ping", false, CompareNumeric);
}

bool KVMenu::SortGameAsc()
{
    // Game type and map name ignore case, unlike the server name sort.
    return sortInternetServers("gametype", true, CompareTextNoCase);
}

bool KVMenu::SortGameDesc()
{
    return sortInternetServers("gametype", false, CompareTextNoCase);
}

bool KVMenu::SortMapAsc()
{
    return sortInternetServers("mapname", true, CompareTextNoCase);
}

bool KVMenu::SortMapDesc()
{
    return sortInternetServers("mapname", false, CompareTextNoCase);
}
} // namespace kv::ui
