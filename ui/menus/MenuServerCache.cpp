// The server list cache: the internet list kept between runs in the profile's
// "ServerList.con", one block of fifteen "game." lines per row. The values are texts that
// servers sent, so each is escaped when written ("%69" for '%', "%99" for DEL, and "%NN"
// with the byte's decimal code for blanks, quotes, backslashes and control bytes) and the
// file is read back by the parser below, never run as a console script. The "game." members
// of the file are console members too; both roads end in the same three members of the host.
#include "ui/menuhost/KVMenu.h"

#include "ui/menuhost/MatchmakingFront.h"
#include "ui/menuhost/MenuServices.h"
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
// The record's fields in the order of the cache script's setters.
enum CachedField : i32
{
    CachedHostName,
    CachedAddress,
    CachedHostPort,
    CachedQueryPort,
    CachedMapName,
    CachedPlayers,
    CachedMaxPlayers,
    CachedGameType,
    CachedPing,
    CachedPassword,
    CachedDedicated,
    CachedVersion,
    CachedStatus,
    CachedFieldCount
};

struct CacheLine
{
    const char* member;
    CachedField field;
    bool quoted;
};
// The lines between "game.begin" and "game.end", in file order.
constexpr CacheLine CacheLines[] = {
    {"hostname", CachedHostName, true},
    {"hostip", CachedAddress, false},
    {"hostport", CachedHostPort, false},
    {"queryport", CachedQueryPort, false},
    {"mapname", CachedMapName, true},
    {"numPlayers", CachedPlayers, false},
    {"maxPlayers", CachedMaxPlayers, false},
    {"gameType", CachedGameType, true},
    {"ping", CachedPing, false},
    {"password", CachedPassword, false},
    {"dedicated", CachedDedicated, false},
    {"version", CachedVersion, true},
    {"status", CachedStatus, false},
};

// The codes of '%' and DEL; every other escaped byte is written as its decimal value.
constexpr int PercentCode = 69;
constexpr int DeleteCode = 99;

bool needsEscape(unsigned char c)
{
    return c < 32 || c == 127 || c == '%' || c == ' ' || c == '"' || c == '\\';
}

std::string escapeValue(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
    {
        unsigned char c = static_cast<unsigned char>(ch);
        if (!needsEscape(c))
        {
            out += ch;
            continue;
        }
        int code = c == '%' ? PercentCode : c == 127 ? DeleteCode : c;
        out += '%';
        out += char('0' + code / 10);
        out += char('0' + code % 10);
    }
    return out;
}

// The byte of a two-digit code; -1 for a code that escapeValue never writes.
int escapedByte(int code)
{
    if (code == PercentCode) return '%';
    if (code == DeleteCode) return 127;
    if (code <= ' ' || code == '"' || code == '\\') return code;
    return -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Each escape decoded once; a '%' that starts no known code stays as it is.
std::string unescapeValue(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        bool digits = text[i] == '%' && i + 2 < text.size() && isDigit(text[i + 1]) && isDigit(text[i + 2]);
        int byte = digits ? escapedByte((text[i + 1] - '0') * 10 + (text[i + 2] - '0')) : -1;
        if (byte < 0)
        {
            out += text[i];
            continue;
        }
        out += char(byte);
        i += 2;
    }
    return out;
}

std::string replaceAll(std::string text, char from, char to)
{
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

// The players cell split at its first "/"; both empty without one or with it first.
void splitPlayers(const std::string& cell, std::string& players, std::string& maxPlayers)
{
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

// A cache line's member name and value: "game.<member>" alone, or followed by one blank and
// a bare or double-quoted value. False for any other line.
bool splitCacheLine(const std::string& line, std::string& member, std::string& value)
{
    static constexpr char Prefix[] = "game.";
    if (!vesk::tyr3::equalsNoCaseN(line, Prefix, 5)) return false;
    std::size_t blank = line.find(' ');
    member = line.substr(5, blank == std::string::npos ? std::string::npos : blank - 5);
    value.clear();
    if (blank == std::string::npos) return !member.empty();
    std::string rest = line.substr(blank + 1);
    bool quoted = !rest.empty() && rest.front() == '"';
    if (quoted)
    {
        if (rest.size() < 2 || rest.back() != '"') return false;
        rest = rest.substr(1, rest.size() - 2);
    }
    // Blanks only inside quotes (the map name's), quotes only around the value.
    if (rest.find_first_of(quoted ? "\"" : " \"") != std::string::npos) return false;
    value = rest;
    return !member.empty();
}
} // namespace

std::string KVMenu::serverListPath() const
{
    std::string path;
    vesk::tyr3::appendFormat(path, "%s/%s/%s", "Settings/Profiles", currentProfile.c_str(), "ServerList.con");
    return path;
}

std::string KVMenu::serverListText() const
{
    std::string out;
    JoinMatchmaking* join = joinMatchmaking();
    quil::KvListBoxData* list = internetServerList;
    if (list == nullptr) return out;
    for (i32 row = 0; row < list->getNumRows(); ++row)
    {
        std::array<std::string, CachedFieldCount> values;
        std::string name = list->getCellText(2, row);
        values[CachedHostName] = name.size() >= 2 ? name.substr(2) : std::string();
        values[CachedAddress] = list->getCellText(8, row);
        values[CachedHostPort] = list->getCellText(9, row);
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

        out += "game.begin\n";
        for (const CacheLine& line : CacheLines)
        {
            std::string value = escapeValue(values[line.field]);
            // The map name's underscores are written as blanks, as the file has always had them.
            if (line.field == CachedMapName) value = replaceAll(value, '_', ' ');
            const char* quote = line.quoted ? "\"" : "";
            vesk::tyr3::appendFormat(out, "game.%s %s%s%s\n", line.member, quote, value.c_str(), quote);
        }
        out += "game.end\n\n";
    }
    return out;
}

void KVMenu::saveServerList()
{
    if (joinMatchmaking() == nullptr) return;
    if (!isSafeProfileName(currentProfile))
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "No server list is kept for that profile name";
        return;
    }
    createSettingsFolder(resolveWritePath("Settings/Profiles/" + currentProfile));
    const std::string path = resolveWritePath(serverListPath());
    if (!replaceSettingsFile(path, serverListText()))
        KV_LOG_AT(vesk::tyr3::LogLog) << "The server list was not written to " << path;
}

i32 KVMenu::readServerList(const std::string& text)
{
    i32 added = 0;
    i32 lineNumber = 0;
    for (const std::string& line : splitLines(text))
    {
        ++lineNumber;
        if (line.empty()) continue;
        std::string member, value;
        if (!splitCacheLine(line, member, value))
        {
            KV_LOG_AT(vesk::tyr3::LogLog) << "ServerList.con line " << lineNumber << " was skipped";
            continue;
        }
        if (vesk::tyr3::equalsNoCase(member, "begin"))
        {
            beginCachedServer();
            continue;
        }
        if (vesk::tyr3::equalsNoCase(member, "end"))
        {
            i32 rows = internetServerList ? internetServerList->getNumRows() : 0;
            endCachedServer();
            if (internetServerList && internetServerList->getNumRows() > rows) ++added;
            continue;
        }
        const CacheLine* known = nullptr;
        for (const CacheLine& cacheLine : CacheLines)
            if (vesk::tyr3::equalsNoCase(member, cacheLine.member)) known = &cacheLine;
        if (known == nullptr)
        {
            KV_LOG_AT(vesk::tyr3::LogLog) << "ServerList.con line " << lineNumber << " was skipped";
            continue;
        }
        std::string decoded = known->field == CachedMapName ? replaceAll(value, ' ', '_') : value;
        setCachedServerValue(known->field, unescapeValue(decoded));
    }
    return added;
}

void KVMenu::beginCachedServer()
{
    for (std::string& value : cachedServer)
        value.clear();
}

void KVMenu::setCachedServerValue(i32 field, const std::string& value)
{
    if (field >= 0 && field < CachedFieldCount) cachedServer[std::size_t(field)] = value;
}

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
    unsigned id = unsigned(std::atoi(s[CachedQueryPort].c_str()));
    if (join->findServer(s[CachedAddress], id) != nullptr) return;
    // Known by its query port, as the service knows it.
    if (ServerData* data = join->addServerData(mm::InternetServiceId, id, s[CachedAddress], id, nullptr))
        data->setValue("info", "hostport", s[CachedHostPort].c_str());
}

bool KVMenu::LoadInternetServers()
{
    std::string text;
    if (!isSafeProfileName(currentProfile) || !readWholeFile(resolveReadPath(serverListPath()), text))
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "Server list: no " << serverListPath() << ", asking for a new list";
        return UpdateInternetServers();
    }
    i32 added = readServerList(text);
    KV_LOG_AT(vesk::tyr3::LogLog) << "Server list: " << added << " servers from " << serverListPath();
    JoinMatchmaking* join = joinMatchmaking();
    quil::KvListBoxData* list = internetServerList;
    if (join == nullptr || list == nullptr) return true;
    // Every server goes back to the service, to be queried, sorted and joined as a browsed one.
    // The values are texts a server sent: as in a host's own reply, none carries a backslash
    // that would start another key of the info text.
    using kv::matchmaking::replyText;
    for (i32 row = 0; row < list->getNumRows(); ++row)
    {
        std::string name = list->getCellText(2, row);
        std::string address = list->getCellText(8, row);
        std::string hostPort = list->getCellText(9, row);
        std::string ping = list->getCellText(4, row);
        std::string players, maxPlayers;
        splitPlayers(list->getCellText(3, row), players, maxPlayers);
        std::string info;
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

const bool serverCacheConsoleRegistered =
    vesk::tyr3::io::consoleRegistry().registerMethods(serverCacheConsoleMethods());
} // namespace
} // namespace kv::ui
