/*
 * Links the menu's server browser and the hosting side to the join and host matchmaking objects,
 * which are created on the first load call and report back through static callbacks that carry
 * this object as user data. On the joining side, incoming server data is flattened into a
 * ServerRow, matched to a list row by address and host port, filtered by ping and written cell by
 * cell. On the hosting side, the callbacks hand this object to the reply builders, and the value
 * methods gather what the menu, the running game, its server and the setup know at that moment.
 * The menu holds the shared state: the lists, the active page, the counts, the filter and the
 * selection. One of the load calls has to come first, since update and the hosting calls do
 * nothing for an object that does not exist yet.
 */
#include "ui/menuhost/MatchmakingFront.h"

#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuServices.h"
#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/CpuInfo.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Language.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "game/Game.h"
#include "game/GameTexts.h"
#include "game/KVPlayer.h"
#include "gui/backend/Tyr3System.h"
#include "platform/win32/SystemInfo.h"
#include "session/matchmaking/Matchmaking.h"
#include "session/matchmaking/PluginFiles.h"
#include "session/server/IGameServer.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <cstdlib>

namespace kv::ui
{
using vesk::matchmaking::DataStorageEntry;
using vesk::matchmaking::HostMatchmaking;
using vesk::matchmaking::JoinMatchmaking;
using vesk::matchmaking::ServerData;
using vesk::quil::KvListBoxData;
using vesk::quil::Picture;
namespace mm = kv::matchmaking;

namespace
{
const std::array<f32, 4> White{1.0f, 1.0f, 1.0f, 1.0f};

std::string upper(const std::string& text)
{
    return vesk::tyr3::toUpper(text.c_str());
}

// Every column shorter than the list's row count gets empty cells, so that a row added
// column by column stays one row.
void padRow(KvListBoxData* list)
{
    // The longest column sets the row count, so one column may be filled before the call and the
    // rest catch up. With columns of 4, 3 and 3 cells, the last two get one empty cell each.
    std::size_t rows = 0;
    for (const vesk::quil::ListBoxColumn& column : list->columns)
        rows = std::max(rows, column.cells.size());
    for (i32 c = 0; c < list->getColumnCount(); ++c)
        while (list->getColumn(c)->cells.size() < rows)
            list->addTextCell(c, "", 1.0f, 1.0f, 1.0f, 1.0f);
}

void setText(KvListBoxData* list, i32 column, i32 row, const std::string& text,
             const std::array<f32, 4>& colour)
{
    list->setCellText(column, row, text, colour[0], colour[1], colour[2], colour[3]);
}

// A count from a browsed server's text, within 0 and the cap.
i32 cappedCount(const std::string& text, i32 cap)
{
    // Text without a leading number reads as 0, a negative number is raised to 0 and a number too
    // large for a long still ends at the cap. With a cap of 64, "200" gives 64 and "-3" gives 0.
    long value = std::strtol(text.c_str(), nullptr, 10);
    return i32(std::clamp<long>(value, 0, cap));
}

game::IGame* runningGame()
{
    return game::currentGameObject();
}

session::IGameServer* runningServer()
{
    return session::gameServerOf(runningGame());
}
} // namespace

// Only the folder is looked up here; the join and host objects wait for loadJoinServices and
// loadHostServices.
MatchmakingFront::MatchmakingFront(KVMenu* menu) : menu(menu), pluginFolder(mm::pluginFolder()) {}

MatchmakingFront::~MatchmakingFront()
{
    // Both objects were given this object as callback data, so they must not outlive it. Deleting
    // a null pointer does nothing, so a side that was not loaded needs no check.
    delete join;
    delete host;
}

// ---- loading
// A plug-in that does not load is a log line, not an error: the program goes on without it
// (the beacon library is never delivered).
void MatchmakingFront::loadJoinServices()
{
    // A second call returns at once, so the services are loaded one time and lineSpeed is not read
    // again while the object exists.
    if (join != nullptr) return;
    // This value stays for a line speed outside 1 to 4: speed 4 gives 25, speed 7 gives 10.
    unsigned concurrent = 10;
    switch (menu->lineSpeed)
    {
    case 1:
        concurrent = 5;
        break;
    case 2:
        concurrent = 10;
        break;
    case 3:
        concurrent = 15;
        break;
    case 4:
        concurrent = 25;
        break;
    default:
        break;
    }
    // Passing this as the user data is what lets the static callbacks find their way back to the
    // object; they cast it to MatchmakingFront without a check.
    join = new JoinMatchmaking(onNewServerData, onServerStateChanged, this, concurrent,
                               mm::MatchmakingGameName, mm::MatchmakingGameName);
    for (auto [library, serviceId] : {std::pair{mm::InternetJoinLibrary, mm::InternetServiceId},
                                      std::pair{mm::LanJoinLibrary, mm::LanServiceId}})
    {
        // The two parts are joined with nothing between them, so the separator has to be part of
        // one of them already.
        std::string path = pluginFolder + library;
        if (!join->loadJoinService(path, serviceId))
            KV_LOG_AT(vesk::tyr3::LogLog) << "Failed to load " << path;
    }
}

void MatchmakingFront::loadHostServices(const std::string& address)
{
    // The address reaches the services only on the call that creates the host object; later calls
    // return before using it.
    if (host != nullptr) return;
    host = new HostMatchmaking(fillBasicReply, fillInfoReply, fillPlayersReply, fillTeamsReply,
                               fillRulesReply, this, mm::MatchmakingGameName, mm::MatchmakingGameName);
    // The same host library is loaded twice, under the internet id and the local network id, each
    // with its own query port.
    struct Service
    {
        const char* library;
        const char* serviceId;
        unsigned port;
    };
    // The beacon reporting library is not built here: it is not asked for.
    for (const Service& service : {Service{mm::HostLibrary, mm::InternetServiceId, mm::InternetQueryPort},
                                   Service{mm::HostLibrary, mm::LanServiceId, mm::LanQueryPort}})
    {
        std::string path = pluginFolder + service.library;
        if (!host->loadHostService(service.serviceId, path, address, service.port))
            KV_LOG_AT(vesk::tyr3::LogLog) << "Failed to load " << path;
    }
}

void MatchmakingFront::update()
{
    // Either side may be missing, as a program can browse without hosting or host without
    // browsing, so each is tested on its own.
    if (join != nullptr) join->updateServices();
    if (host != nullptr) host->updateServices();
}

void MatchmakingFront::startHosting(bool internet, const std::string& address)
{
    // Makes sure the host object exists, which is why host is used below without a null check.
    loadHostServices(address);
    // An internet game is found on the local network too.
    std::vector<const char*> services{mm::LanServiceId};
    if (internet) services.push_back(mm::InternetServiceId);
    for (const char* serviceId : services)
    {
        host->startService(serviceId);
        // The start call's outcome is taken from the service itself: the list is walked and one
        // active entry with this id is enough. A service that did not start is only logged, and
        // the loop goes on to the next one.
        bool started = false;
        for (vesk::matchmaking::ServiceEntry* entry = host->serviceHead; entry != nullptr;
             entry = entry->next)
            if (entry->serviceId == serviceId)
                started = started || static_cast<vesk::matchmaking::IHostService*>(entry->service)->active();
        if (started)
            KV_LOG_AT(vesk::tyr3::LogLog) << "The \"" << serviceId << "\" host service started";
        else
            KV_LOG_AT(vesk::tyr3::LogLog) << "The \"" << serviceId << "\" host service did not start";
    }
}

void MatchmakingFront::stopHosting()
{
    // Without a host object no service was loaded, so there is nothing to stop.
    if (host != nullptr) host->stopService({});
}

void MatchmakingFront::reportStateChange()
{
    if (host != nullptr) host->stateChangeService({});
}

// ---- the server browser
ServerRow MatchmakingFront::readRow(ServerData* data) const
{
    auto info = [&](const char* key) { return data->info.get(key); };
    // The values are matched to ServerRow's fields by position, so the order here has to follow
    // the declaration. The address comes from the data object itself, the rest from its info keys;
    // map and game type are upper-cased for display.
    return ServerRow{info("hostname"),   data->address,      info("hostport"),        upper(info("mapname")),
                     info("numplayers"), info("maxplayers"), upper(info("gametype")), info("ping"),
                     info("password"),   info("dedicated"),  info("status"),          info("version")};
}

KvListBoxData* MatchmakingFront::activeServerList() const
{
    return menu->activeServerList();
}

// Handles one server's data, on one of two paths. A new internet server seen while the internet
// page is active is added straight away and the expected total is estimated from the progress.
// Everything else goes through refreshServer, which decides between ignoring, updating and adding.
void MatchmakingFront::onNewServerData(ServerData* data, unsigned percent, bool isNew, void* userData)
{
    auto* front = static_cast<MatchmakingFront*>(userData);
    if (front == nullptr || data == nullptr) return;
    KVMenu* menu = front->menu;
    if (isNew && menu->internetPageActive && data->serviceId != mm::LanServiceId)
    {
        // No search for an existing row is needed before this call, because addServerRow itself
        // turns away an address and port already listed.
        front->addServerRow(false, front->readRow(data));
        if (menu->numServers == 0) menu->refreshInternetSelection();
        menu->updateServerCounts();
        // Nothing is known of the whole yet at 0%: the rows so far are the estimate.
        menu->totServers =
            percent == 0 ? menu->numServers : i32(f32(menu->numServers) / (f32(percent) * 0.01f));
        return;
    }
    // Taken before refreshServer runs, because the selection refresh below depends on the count as
    // it stood when the data arrived.
    bool wasEmpty = menu->numServers == 0;
    front->refreshServer(data);
    if (wasEmpty)
    {
        if (menu->internetPageActive)
            menu->refreshInternetSelection();
        else
            menu->refreshLanSelection();
    }
    menu->updateServerCounts();
}

void MatchmakingFront::onServerStateChanged(unsigned state, void* userData)
{
    auto* front = static_cast<MatchmakingFront*>(userData);
    // Only state 1 on the active internet page matters here. It replaces the estimate made from
    // the percentage with the number of servers actually counted.
    if (front == nullptr || state != 1 || !front->menu->internetPageActive) return;
    front->menu->totServers = front->menu->numServers;
}

// Brings the lists in line with fresh data for one server. The selected server also gets its
// detail lists and details refreshed; another known server has its row rewritten and an unknown
// one is added.
void MatchmakingFront::refreshServer(ServerData* data)
{
    bool isLan = data->serviceId == mm::LanServiceId;
    if (menu->internetPageActive && isLan) return;
    KvListBoxData* list = activeServerList();
    if (list == nullptr) return;
    // Columns 8 and 9 hold the address and host port that writeServerRow stores, and together they
    // identify a row. Two servers on one address stay apart by their ports.
    std::string selectedAddress = list->getSelectedText(8);
    std::string selectedPort = list->getSelectedText(9);
    ServerRow row = readRow(data);
    i32 found = list->findRow(8, row.address, 9, row.hostport);
    // Data without a host name is dropped before a row or a detail list is touched.
    if (row.hostname.empty()) return;
    // The ping filter reads empty text as 0 anyway, so this changes only what the cell shows.
    if (row.ping.empty()) row.ping = "0";

    bool selected = selectedAddress == row.address && selectedPort == row.hostport;
    if (selected)
    {
        if (menu->detailListsEnabled) fillDetailLists(data);
        menu->updateServerCounts();
        if (found >= 0) updateServerRow(found, isLan, row);
        menu->showServerDetails(row.address, row.hostport);
        return;
    }
    menu->updateServerCounts();
    if (found >= 0)
        updateServerRow(found, isLan, row);
    else
        addServerRow(isLan, row);
}

void MatchmakingFront::fillDetailLists(ServerData* data)
{
    // The active page picks the lists, so the details land beside the server list being looked at.
    bool internet = menu->internetPageActive;
    // The player count is text supplied by the remote server, so it is capped before it decides
    // how many rows are written.
    fillPlayerList(internet ? menu->playerInfoList : menu->lanPlayerInfoList, data,
                   cappedCount(data->info.get("numplayers"), MaxPlayerRows));
    fillRulesList(internet ? menu->rulesList : menu->lanRulesList, data);
}

// Rewrites the player rows in place instead of clearing the list, which lets the selected row be
// put back at the end. Rows are marked stale, the current players clear their marks, and what is
// still marked is removed.
void MatchmakingFront::fillPlayerList(KvListBoxData* list, ServerData* data, i32 playerCount)
{
    // Columns 0 to 4 carry the player values and the last column carries the mark, so with fewer
    // than six the mark would overwrite a value.
    if (list == nullptr || list->getColumnCount() < 6) return;
    // The refresh mark lives in the list's last (hidden) column.
    const i32 MarkColumn = list->getColumnCount() - 1;
    std::array<f32, 4> colour{rowColour[0], rowColour[1], rowColour[2], 1.0f};
    i32 selected = list->selectedRow;
    // Every existing row starts as stale with "1"; the loop below sets "0" on each row it fills.
    for (i32 r = 0; r < list->getNumRows(); ++r)
        setText(list, MarkColumn, r, "1", White);
    for (i32 i = 0; i < playerCount; ++i)
    {
        std::array<std::string, 5> values;
        // The order of the keys is the order of the columns: the name goes to column 0 and the
        // others to columns 1 to 4, using the same index.
        const char* keys[] = {"playername", "kills", "deaths", "score", "ping"};
        for (std::size_t k = 0; k < values.size(); ++k)
        {
            values[k] = data->players.getIndexed(i, keys[k]);
            if (values[k].empty()) values[k] = "-";
        }
        char number[24];
        // The prefix counts from 1, so the player at index 2 named "Ann" is shown as "3  Ann". The
        // buffer has room for any int plus the two spaces.
        std::snprintf(number, sizeof(number), "%d  ", i + 1);
        std::u16string name = widenBytes(number) + widenBytes(values[0]);
        // The index grows by one per pass, so when it reaches the row count the appended row gets
        // exactly index i. This relies on padRow filling the other columns before they are set by
        // row below.
        if (i >= list->getNumRows())
        {
            list->addWideTextCell(0, name, colour[0], colour[1], colour[2], colour[3]);
            padRow(list);
        }
        else
        {
            list->setCellWideText(0, i, name, colour[0], colour[1], colour[2], colour[3]);
        }
        for (i32 c = 1; c <= 4; ++c)
            setText(list, c, i, values[std::size_t(c)], colour);
        setText(list, MarkColumn, i, "0", White);
    }
    // Going from the bottom up keeps the indexes still to be visited valid after a removal. With 5
    // old rows and 3 players, rows 4 and 3 still hold "1" and go.
    for (i32 r = list->getNumRows() - 1; r >= 0; --r)
        if (list->getCellText(MarkColumn, r) != "0") list->removeRow(r);
    list->setSelectedRow(selected);
}

// Shows the rules as name and value pairs, reusing rows already there and cutting off the surplus
// at the end.
void MatchmakingFront::fillRulesList(KvListBoxData* list, ServerData* data)
{
    if (list == nullptr) return;
    std::array<f32, 4> colour{rowColour[0], rowColour[1], rowColour[2], 1.0f};
    i32 row = 0;
    for (DataStorageEntry* entry = data->rules.head; entry != nullptr && row < MaxRuleRows;
         entry = entry->next)
    {
        // A skipped rule does not advance the row, so it leaves no gap and does not count towards
        // MaxRuleRows.
        if (std::string(entry->value) == "(NONE)") continue;
        if (row >= list->getNumRows())
        {
            list->addTextCell(0, "", 1.0f, 1.0f, 1.0f, 1.0f);
            padRow(list);
        }
        setText(list, 0, row, std::string(entry->key) + ":", White);
        setText(list, 1, row, entry->value, colour);
        ++row;
    }
    // Rules of a server shown before stay no longer.
    while (list->getNumRows() > row)
        list->removeRow(list->getNumRows() - 1);
    list->setSelectedRow(0);
}

void MatchmakingFront::rowLook(const ServerRow& row, Picture*& passwordIcon, Picture*& kindIcon,
                               std::array<f32, 4>& colour) const
{
    colour = rowColour;
    // A server running another version is greyed out but still listed; only the alpha is kept from
    // the normal row colour.
    if (row.version != game::getVersionString()) colour = {0.5f, 0.5f, 0.5f, rowColour[3]};
    vesk::quil::System* system = menu->getGuiSystem();
    // A server without a password gets an empty picture, so the icon cell is set the same way in
    // both cases and an old lock icon is replaced on update.
    passwordIcon = vesk::quil::getMenuTexture(system, row.password == "1"
                                                          ? "Menu/serverinfo/menu_icon_password_16x16.tga"
                                                          : "Debriefing/medals/empty_8x8.tga");
    const char* kind = "Menu/serverinfo/menu_icon_player_16x16.dds";
    // Both spellings count as dedicated. The status chooses an icon only for these servers, for
    // example "3" gives the green one; all others keep the player icon.
    if (row.dedicated == "yes" || row.dedicated == "1")
    {
        if (row.status == "1")
            kind = "Menu/serverinfo/menu_icon_dedicated_red_16x16.tga";
        else if (row.status == "2")
            kind = "Menu/serverinfo/menu_icon_dedicated_yellow_16x16.tga";
        else if (row.status == "3" || row.status == "4")
            kind = "Menu/serverinfo/menu_icon_dedicated_green_16x16.tga";
        else
            kind = "Menu/serverinfo/menu_icon_dedicated_16x16.tga";
    }
    kindIcon = vesk::quil::getMenuTexture(system, kind);
}

void MatchmakingFront::addServerRow(bool isLan, const ServerRow& row)
{
    KvListBoxData* list = isLan ? menu->lanServerList : menu->internetServerList;
    // The address and port pair must stay unique in the list, since later updates find their row
    // by it.
    if (list == nullptr || list->findRow(8, row.address, 9, row.hostport) >= 0) return;
    if (!writeServerRow(list, -1, isLan, row)) return;
    // The server the add-server page asked for has arrived: it becomes the selection.
    if (!isLan && menu->addServerWaiting && row.address == menu->addServerAddress &&
        row.hostport == menu->addServerPort)
    {
        // writeServerRow appends at the end, so the new row is the last one. The waiting flag is
        // cleared only here, so a server the filter turned away leaves it set.
        i32 added = list->getNumRows() - 1;
        list->setSelectedRow(added);
        list->scrollToRow(added);
        menu->addServerWaiting = false;
    }
}

void MatchmakingFront::updateServerRow(i32 row, bool isLan, const ServerRow& values)
{
    KvListBoxData* list = isLan ? menu->lanServerList : menu->internetServerList;
    // The row index was found by the caller, so it is checked again against the list that is
    // really written to.
    if (list == nullptr || row < 0 || row >= list->getNumRows()) return;
    if (!writeServerRow(list, row, isLan, values)) return;
    // On the local network list the remembered selection is set again after its row is rewritten,
    // and scrolled into view.
    if (isLan && values.address == menu->selectedServerAddress && values.hostport == menu->selectedServerPort)
    {
        list->setSelectedRow(row);
        list->scrollToRow(row);
    }
}

// Row -1 appends a row. False when the server gets no row (ping filter, no name).
bool MatchmakingFront::writeServerRow(KvListBoxData* list, i32 row, bool isLan, const ServerRow& values)
{
    // Both refusals come before the first cell is written, so a false result leaves the list as it
    // was.
    if (!passesPingFilter(values.ping)) return false;
    if (!isLan && (values.hostname == "(NONE)" || values.hostname.empty())) return false;
    Picture* passwordIcon = nullptr;
    Picture* kindIcon = nullptr;
    std::array<f32, 4> colour;
    rowLook(values, passwordIcon, kindIcon, colour);
    const bool adding = row < 0;
    if (adding)
    {
        // Adding the two icons makes columns 0 and 1 one cell longer than the rest. padRow then
        // evens out the others, which has to happen before the text is set, because setText
        // addresses a cell by its row.
        list->addIconCell(0, passwordIcon, 16.0f, 16.0f, -7.0f, 11.0f);
        list->addIconCell(1, kindIcon, 16.0f, 16.0f, 4.0f, 11.0f);
        padRow(list);
        row = list->getNumRows() - 1;
    }
    else
    {
        list->setIconCell(0, row, passwordIcon, 16.0f, 16.0f, -7.0f, 11.0f);
        list->setIconCell(1, row, kindIcon, 16.0f, 16.0f, 4.0f, 11.0f);
    }
    setText(list, 2, row, "> " + values.hostname, colour);
    // Joined as text, so 12 players of 64 show as "12/64".
    setText(list, 3, row, values.numplayers + "/" + values.maxplayers, colour);
    setText(list, 4, row, values.ping, colour);
    setText(list, 5, row, values.gametype, colour);
    setText(list, 6, row, values.mapname, colour);
    // These two cells are the row's key: refreshServer and addServerRow search them, so they hold
    // the plain values with no prefix or decoration.
    setText(list, 8, row, values.address, White);
    setText(list, 9, row, values.hostport, White);
    KV_LOG_AT(vesk::tyr3::LogInfo) << (isLan ? "LAN" : "Internet") << " server row "
                                   << (adding ? "added" : "updated") << ": \"" << values.hostname << "\" "
                                   << values.address << " host port " << values.hostport << ", "
                                   << values.numplayers << "/" << values.maxplayers << " players, ping "
                                   << values.ping << ", map " << values.mapname << ", game "
                                   << values.gametype;
    // Column 10 has two meanings: a fixed "Found" on the local network list and the password flag
    // on the internet list. Columns 11 to 13 are written only for internet servers.
    if (isLan)
    {
        setText(list, 10, row, "Found", White);
        return true;
    }
    setText(list, 10, row, values.password, White);
    setText(list, 11, row, values.dedicated, White);
    setText(list, 12, row, values.version, White);
    setText(list, 13, row, values.status, White);
    return true;
}

bool MatchmakingFront::passesPingFilter(const std::string& ping) const
{
    // Text that is not a number counts as a ping of 0. With a limit of 100, mode 1 lets "80"
    // through but not "100", while mode 4 accepts both.
    i32 value = std::atoi(ping.c_str());
    i32 limit = menu->pingFilterValue;
    switch (menu->pingFilterMode)
    {
    case 0:
        return true;
    case 1:
        return value < limit;
    case 2:
        return value > limit;
    case 3:
        return value >= limit;
    case 4:
        return value <= limit;
    case 5:
        return value == limit;
    default:
        // An unknown mode rejects every server, so a new mode needs its own case here before the
        // menu can use it.
        return false;
    }
}

// ---- the host's replies
void MatchmakingFront::fillBasicReply(void* userData, int)
{
    // This callback and the four after it only turn the user data back into the object given to
    // HostMatchmaking and pass it to the builder of the same name; the int is not used.
    mm::fillBasicReply(static_cast<MatchmakingFront*>(userData));
}

void MatchmakingFront::fillInfoReply(void* userData, int)
{
    mm::fillInfoReply(static_cast<MatchmakingFront*>(userData));
}

void MatchmakingFront::fillPlayersReply(void* userData, int)
{
    mm::fillPlayersReply(static_cast<MatchmakingFront*>(userData));
}

void MatchmakingFront::fillTeamsReply(void* userData, int)
{
    mm::fillTeamsReply(static_cast<MatchmakingFront*>(userData));
}

void MatchmakingFront::fillRulesReply(void* userData, int)
{
    mm::fillRulesReply(static_cast<MatchmakingFront*>(userData));
}

bool MatchmakingFront::hasGame()
{
    return runningGame() != nullptr;
}

bool MatchmakingFront::hasGameServer()
{
    return runningServer() != nullptr;
}

mm::BasicReplyValues MatchmakingFront::basicReplyValues()
{
    return {game::getVersionString(), platform::win32::getSystemDefaultLcid(), getInstalledLanguageName()};
}

// Collects the values from several sources that may each be absent. A missing server, game or
// setup leaves the fields it would have filled at their defaults, or at false for the flags.
mm::InfoReplyValues MatchmakingFront::infoReplyValues()
{
    mm::InfoReplyValues values;
    values.hostName = menu->hostServerName;
    if (session::IGameServer* server = runningServer()) values.hostPort = server->getServerPort();
    values.mapName = menu->hostMapName;
    if (game::IGame* game = runningGame())
    {
        values.gameType = game->getGamePlayMode();
        values.gameState = game->getGameState();
    }
    values.maxPlayers = menu->hostMaxPlayers;
    // Only whether a password is set goes into the reply values, not its text.
    values.passworded = theSetup != nullptr && !theSetup->getServerSettings().password.empty();
    values.dedicated = theSetup != nullptr && theSetup->dedicated;
    // A dedicated server keeps a graphics side for its resources but draws nothing: it has
    // no graphics, and no frame rate to grade.
    GraphicsSide* graphics = graphicsSide();
    values.hasGraphics = graphics != nullptr && theSetup != nullptr && theSetup->graphicsEnabled;
    // The flag is true only when the graphics pointer is not null, so it also guards this access.
    if (values.hasGraphics) values.frameRate = graphics->overlay.getAverageFrameRate();
    values.version = game::getVersionString();
    return values;
}

// Builds one entry for each player the manager holds, bots included and marked as such. Without a
// player manager the result is empty.
std::vector<mm::ReplyPlayer> MatchmakingFront::replyPlayers()
{
    std::vector<mm::ReplyPlayer> players;
    vesk::tyr3::world::IPlayerManager* manager = vesk::tyr3::world::playerManager();
    if (manager == nullptr) return players;
    for (vesk::tyr3::IPlayer* player : manager->getPlayers())
    {
        if (player == nullptr) continue;
        mm::ReplyPlayer reply;
        reply.name = player->getName();
        reply.team = player->getTeam();
        reply.bot = player->isBot();
        // A player that is not a KVPlayer is still reported with name, team and bot flag; its
        // counters and ping keep their defaults.
        if (game::KVPlayer* kvPlayer = game::KVPlayer::from(player))
        {
            reply.kills = kvPlayer->roundCounters().kills;
            reply.deaths = kvPlayer->roundCounters().deaths;
            reply.score = kvPlayer->roundCounters().score;
            reply.ping = kvPlayer->getPing();
        }
        players.push_back(std::move(reply));
    }
    return players;
}

// Mostly copies the server settings into the reply. The game type comes from these settings,
// whereas infoReplyValues asks the running game for it.
mm::RuleReplyValues MatchmakingFront::ruleReplyValues()
{
    mm::RuleReplyValues values;
    values.version = game::getVersionString();
    if (session::IGameServer* server = runningServer()) values.spawnDelay = server->getSpawnDelay();
    values.cpuClockMHz = cpuInfo().clock;
    // Without a setup the reply still carries the version, the processor clock and, if a server
    // runs, the spawn delay. Values that do not depend on the settings therefore belong above this
    // line.
    if (theSetup == nullptr) return values;
    const ServerSettings& settings = theSetup->getServerSettings();
    values.gameType = settings.gamePlayMode;
    values.timeLimit = settings.gameTime;
    values.scoreLimit = settings.scoreLimit;
    // As in the info reply, the password is reduced to a yes or no.
    values.passworded = !settings.password.empty();
    values.dedicated = theSetup->dedicated;
    values.numberOfRounds = settings.numberOfRounds;
    values.spawnWaveTime = settings.spawnTime;
    values.soldierFriendlyFire = settings.soldierFriendlyFire;
    values.vehicleFriendlyFire = settings.vehicleFriendlyFire;
    values.gameStartDelay = settings.gameStartDelay;
    values.ticketRatio = settings.ticketRatio;
    values.allowNoseCam = settings.allowNoseCam;
    values.externalView = settings.externalViews;
    values.blueTeamRatio = settings.blueTeamRatio;
    values.redTeamRatio = settings.redTeamRatio;
    values.bandwidthChokeLimit = settings.bandwidthChokeLimit;
    values.freeCamera = settings.freeCamera;
    values.autoBalanceTeams = settings.autoBalanceTeams;
    values.nameTagDistance = settings.nameTagDistance;
    values.nameTagDistanceScope = settings.nameTagDistanceScope;
    values.kickback = settings.kickBack;
    values.kickbackOnSplash = settings.kickBackOnSplash;
    values.soldierFriendlyFireOnSplash = settings.soldierFriendlyFireOnSplash;
    values.vehicleFriendlyFireOnSplash = settings.vehicleFriendlyFireOnSplash;
    // The two bot values are taken from the cooperative settings, whose names differ from the
    // reply fields.
    values.botSkill = settings.coopAiSkill;
    values.aiCpu = settings.coopCpu;
    return values;
}
} // namespace kv::ui
