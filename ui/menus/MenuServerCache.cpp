// The server list cache of the internet page: its rows written to and read from the
// profile's "ServerList.con" (ServerCacheFile.h). The "game." members of the file are console
// members too; both roads end in the same three members of the host.
#include "ui/menuhost/KVMenu.h"

#include "ui/menuhost/MatchmakingFront.h"
#include "ui/menuhost/MenuServices.h"
#include "ui/menus/ServerCacheFile.h"
#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/SettingsPaths.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "session/matchmaking/HostReplies.h"
#include "session/matchmaking/Matchmaking.h"
#include "session/matchmaking/PluginFiles.h"

#include <cstdlib>

namespace kv::ui
{
namespace mm = kv::matchmaking;
namespace quil = vesk::quil;
using vesk::matchmaking::JoinMatchmaking;
using vesk::matchmaking::ServerData;

namespace
{
// The players cell split at its first "/"; both empty without one or with it first.
void splitPlayers(const std::string& cell, std::string& players, std::string& maxPlayers)
{
    // "12/32" gives "12" and "32", and "12/" gives "12" and an empty maximum. "/32" leaves both
    // empty, so a maximum is not kept without a player count.
    std::size_t slash = cell.find('/');
    if (slash == std::string::npos || slash == 0)
    {
        players.clear();
        maxPlayers.clear();
        return;
    }
    players = cell.substr(0, slash);
    maxPlayers = cell.substr(slash + 1);
}

} // namespace

// A relative path that the callers resolve for reading or writing. The profile name goes in
// unchecked, so saveServerList and LoadInternetServers call isSafeProfileName before they open
// anything.
std::string KVMenu::serverListPath() const
{
    std::string path;
    vesk::tyr3::appendFormat(path, "%s/%s/%s", "Settings/Profiles", currentProfile.c_str(), "ServerList.con");
    return path;
}

// Turns each row of the internet list into one block of text, which readServerList can take apart
// again. The column numbers must agree with those in LoadInternetServers. Without a list the text
// is empty.
std::string KVMenu::serverListText() const
{
    std::string out;
    JoinMatchmaking* join = joinMatchmaking();
    quil::KvListBoxData* list = internetServerList;
    if (list == nullptr) return out;
    for (i32 row = 0; row < list->getNumRows(); ++row)
    {
        CachedServer values;
        std::string name = list->getCellText(2, row);
        // The cell has two characters in front of the host name, which are not saved. A cell
        // shorter than that gives an empty name.
        values[CachedHostName] = name.size() >= 2 ? name.substr(2) : std::string();
        values[CachedAddress] = list->getCellText(8, row);
        values[CachedHostPort] = list->getCellText(9, row);
        // The list has no column for the query port, so the service is asked for its id of this
        // address and host port. Without the service "0" is written.
        unsigned id = join ? join->findServerId(values[CachedAddress], values[CachedHostPort]) : 0;
        values[CachedQueryPort] = std::to_string(id);
        values[CachedMapName] = list->getCellText(6, row);
        splitPlayers(list->getCellText(3, row), values[CachedPlayers], values[CachedMaxPlayers]);
        values[CachedGameType] = list->getCellText(5, row);
        values[CachedPing] = list->getCellText(4, row);
        values[CachedPassword] = list->getCellText(10, row);
        values[CachedDedicated] = list->getCellText(11, row);
        values[CachedVersion] = list->getCellText(12, row);
        values[CachedStatus] = list->getCellText(13, row);

        out += cachedServerBlock(values);
    }
    return out;
}

void KVMenu::saveServerList()
{
    // Without the service the ids would all be written as 0, so the file is left alone.
    if (joinMatchmaking() == nullptr) return;
    if (!isSafeProfileName(currentProfile))
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "No server list is kept for that profile name";
        return;
    }
    // The folder comes first, as the profile may not have one in the place that is written to. A
    // list without rows is still handed on, as an empty text.
    createSettingsFolder(resolveWritePath("Settings/Profiles/" + currentProfile));
    const std::string path = resolveWritePath(serverListPath());
    if (!replaceSettingsFile(path, serverListText()))
        KV_LOG_AT(vesk::tyr3::LogLog) << "The server list was not written to " << path;
}

// The reader calls the same three members as the console methods below: begin, one call for each
// value, end. The rows appear as a side effect of endCachedServer; the result is how many servers
// gave one.
i32 KVMenu::readServerList(const std::string& text)
{
    i32 added = 0;
    readServerCacheLines(
        splitLines(text), [this] { beginCachedServer(); },
        [this](CachedField field, const std::string& value) { setCachedServerValue(field, value); },
        [this, &added]
        {
            // Counted before and after, because endCachedServer does not report whether a row came
            // of it. With 5 rows before and 5 after, the server is not counted.
            const i32 rows = internetServerList ? internetServerList->getNumRows() : 0;
            endCachedServer();
            if (internetServerList && internetServerList->getNumRows() > rows) ++added;
        });
    return added;
}

void KVMenu::beginCachedServer()
{
    // Without this a server that lacks a value would take over the one of the server before it.
    for (std::string& value : cachedServer)
        value.clear();
}

void KVMenu::setCachedServerValue(i32 field, const std::string& value)
{
    // A field number outside the array is ignored, as it would otherwise write past its end.
    if (field >= 0 && field < CachedFieldCount) cachedServer[std::size_t(field)] = value;
}

// Takes the collected values to two places: a row for the page, and an entry in the service if it
// has none yet. The values are not cleared here, so a second end without a begin would hand over
// the same server again.
void KVMenu::endCachedServer()
{
    const auto& s = cachedServer;
    if (matchmakingFront)
        matchmakingFront->addServerRow(
            false, ServerRow{s[CachedHostName], s[CachedAddress], s[CachedHostPort], s[CachedMapName],
                             s[CachedPlayers], s[CachedMaxPlayers], s[CachedGameType], s[CachedPing],
                             s[CachedPassword], s[CachedDedicated], s[CachedStatus], s[CachedVersion]});
    updateServerCounts();
    JoinMatchmaking* join = joinMatchmaking();
    if (join == nullptr) return;
    // A missing or non-numeric value becomes 0.
    unsigned id = unsigned(std::atoi(s[CachedQueryPort].c_str()));
    // A server the service already has keeps its entry, so loading the list again does not add it
    // twice.
    if (join->findServer(s[CachedAddress], id) != nullptr) return;
    // Known by its query port, as the service knows it.
    if (ServerData* data = join->addServerData(mm::InternetServiceId, id, s[CachedAddress], id, nullptr))
        data->setValue("info", "hostport", s[CachedHostPort].c_str());
}

bool KVMenu::LoadInternetServers()
{
    std::string text;
    // The name is tested first, so no path made from an unsafe name is opened. In either case the
    // page falls back to asking for a new list.
    if (!isSafeProfileName(currentProfile) || !readWholeFile(resolveReadPath(serverListPath()), text))
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "Server list: no " << serverListPath() << ", asking for a new list";
        return UpdateInternetServers();
    }
    // This already fills the list box; the loop below reads its rows back rather than the file's
    // text.
    i32 added = readServerList(text);
    KV_LOG_AT(vesk::tyr3::LogLog) << "Server list: " << added << " servers from " << serverListPath();
    JoinMatchmaking* join = joinMatchmaking();
    quil::KvListBoxData* list = internetServerList;
    // The rows stay visible without the service, but they cannot be handed back to it.
    if (join == nullptr || list == nullptr) return true;
    // Every server goes back to the service, to be queried, sorted and joined as a browsed one.
    // The values are texts a server sent: as in a host's own reply, none carries a backslash
    // that would start another key of the info text.
    using kv::matchmaking::replyText;
    // Covers the whole list, including rows that were there before the file was read.
    for (i32 row = 0; row < list->getNumRows(); ++row)
    {
        std::string name = list->getCellText(2, row);
        std::string address = list->getCellText(8, row);
        std::string hostPort = list->getCellText(9, row);
        std::string ping = list->getCellText(4, row);
        std::string players, maxPlayers;
        splitPlayers(list->getCellText(3, row), players, maxPlayers);
        std::string info;
        // Builds the info text as pairs of key and value. A players cell of "12/32" gives
        // maxplayers 32 and then numplayers 12. The temporary strings behind c_str() live until
        // the call ends, which is long enough for the formatting.
        vesk::tyr3::appendFormat(
            info, "\\status\\%s\\version\\%s\\dedicated\\%s\\password\\%s\\maxplayers\\%s\\numplayers\\%s",
            replyText(list->getCellText(13, row)).c_str(), replyText(list->getCellText(12, row)).c_str(),
            replyText(list->getCellText(11, row)).c_str(), replyText(list->getCellText(10, row)).c_str(),
            replyText(maxPlayers).c_str(), replyText(players).c_str());
        vesk::tyr3::appendFormat(info, "\\gametype\\%s\\mapname\\%s\\hostport\\%s\\hostname\\%s\\ping\\%s",
                                 replyText(list->getCellText(5, row)).c_str(),
                                 replyText(list->getCellText(6, row)).c_str(), replyText(hostPort).c_str(),
                                 replyText(name.size() >= 2 ? name.substr(2) : std::string()).c_str(),
                                 replyText(ping).c_str());
        // The id is looked up from address and host port, the pair endCachedServer stored. The
        // ping goes along twice, as a number and in the info text; an empty one counts as 0.
        join->addServer(mm::InternetServiceId, address, join->findServerId(address, hostPort),
                        unsigned(std::atoi(ping.c_str())), info);
    }
    return true;
}

namespace
{
namespace consoleio = vesk::tyr3::io;

KV_CONSOLE_METHOD_LIST(serverCacheConsoleMethods)
KV_CONSOLE_OBJECT(serverCacheGameObject, serverCacheConsoleMethods, "Game", consoleio::ConsoleAccess::Full);
// A script calls begin, then the setters, then end. The methods are tied to hasProgramMenuHost,
// and each still tests the pointer it gets.
KV_CONSOLE_METHOD(serverCacheGameObject, "begin",
                  []
                  {
                      if (KVMenu* menu = programMenuHost()) menu->beginCachedServer();
                  },
                  {.active = &hasProgramMenuHost});
KV_CONSOLE_METHOD(serverCacheGameObject, "end",
                  []
                  {
                      if (KVMenu* menu = programMenuHost()) menu->endCachedServer();
                  },
                  {.active = &hasProgramMenuHost});
// A macro, because the lambda captures nothing: the field has to be a constant written into its
// body.
#define KV_CACHED_SETTER(name, field)                                                                        \
    KV_CONSOLE_METHOD(serverCacheGameObject, name,                                                           \
                      [](const std::string& value)                                                           \
                      {                                                                                      \
                          if (KVMenu* menu = programMenuHost()) menu->setCachedServerValue(field, value);    \
                      },                                                                                     \
                      {.active = &hasProgramMenuHost});
KV_CACHED_SETTER("hostname", CachedHostName)
KV_CACHED_SETTER("hostip", CachedAddress)
KV_CACHED_SETTER("hostport", CachedHostPort)
KV_CACHED_SETTER("queryport", CachedQueryPort)
KV_CACHED_SETTER("mapname", CachedMapName)
KV_CACHED_SETTER("numPlayers", CachedPlayers)
KV_CACHED_SETTER("maxPlayers", CachedMaxPlayers)
KV_CACHED_SETTER("gameType", CachedGameType)
KV_CACHED_SETTER("ping", CachedPing)
KV_CACHED_SETTER("password", CachedPassword)
KV_CACHED_SETTER("dedicated", CachedDedicated)
KV_CACHED_SETTER("version", CachedVersion)
KV_CACHED_SETTER("status", CachedStatus)
#undef KV_CACHED_SETTER
KV_CONSOLE_METHOD(serverCacheGameObject, "setDefaultIp",
                  [](const std::string& address, i32 portNumber)
                  {
                      if (KVMenu* menu = programMenuHost()) menu->setDefaultIp(address, portNumber);
                  },
                  {.active = &hasProgramMenuHost});

// The initialiser does the registering when the program starts; the value itself is not read here.
// It stands last because initialisers in one file run from top to bottom, after whatever the
// macros above set up.
const bool serverCacheConsoleRegistered =
    vesk::tyr3::io::consoleRegistry().registerMethods(serverCacheConsoleMethods());
} // namespace
} // namespace kv::ui
