/*
 * Runs the host side of server discovery: start() opens a query reporter, update() drives it, and
 * the reporter calls back for the text of a reply. Each callback goes through requestTrampoline to
 * a request function, which has the program fill its data groups and then writes them as key and
 * value pairs. A reply may take several calls, so replyContinuing, replyDone and resumeIndex carry
 * its progress. These are shared by the four request functions, so one part must be finished
 * before another begins.
 */
#include "plugins/common/HostService.h"

#include "platform/win32/MessageBox.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace vesk::matchmaking::lobby
{
namespace
{
// Adapts a member function to the reporter's plain callback. userData must be the LobbyHost
// pointer that start() passed to qr_init.
template <void (LobbyHost::*Request)(char*, int)>
void requestTrampoline(char* buffer, int length, void* userData)
{
    (static_cast<LobbyHost*>(userData)->*Request)(buffer, length);
}

bool isLanService(const std::string& serviceId)
{
    return ::strcasecmp(serviceId.c_str(), "lan") == 0;
}

const char* textOf(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

LobbyHost::LobbyHost(std::string serviceId, HostMatchmaking* owner, std::string address, unsigned basePort)
    : serviceId(std::move(serviceId)), owner(owner), address(std::move(address)), basePort(basePort),
      settings(readPluginSettings()), keys(std::make_unique<KeyMap>(pluginFilePath(KeyMap::FileName)))
{
}

LobbyHost::~LobbyHost()
{
    // stop() does nothing on an inactive service, so an earlier explicit stop() does no harm here.
    stop();
}

void LobbyHost::start()
{
    if (isActive) return;
    const ReporterOptions options{settings.masterHost, settings.masterHeartbeatPort,
                                  settings.queryRepliesPerSecond, settings.queryReplyBudget};
    // A LAN host binds where the LAN listing of these settings asks.
    const unsigned firstPort =
        isLanService(serviceId) && settings.lanFirstPortGiven ? settings.lanFirstPort : basePort;
    // The server is reported under the engine name, the second of the record's two names.
    const ReporterResult result =
        qr_init(reporter, address, firstPort, owner != nullptr ? owner->engineName : std::string(),
                settings.gameKey, &requestTrampoline<&LobbyHost::basicRequest>,
                &requestTrampoline<&LobbyHost::infoRequest>, &requestTrampoline<&LobbyHost::rulesRequest>,
                &requestTrampoline<&LobbyHost::playersRequest>, this, options);
    if (result != ReporterStarted)
    {
        platform::win32::messageBox("LobbyHost.dll Error: Failed to execute qr_init!", "LobbyHost.dll Error",
                                    platform::win32::MB_OK);
        // isActive stays false, so update() and stop() leave the reporter alone and start() can be
        // tried again.
        return;
    }
    isActive = true;
    // Clears the progress of a reply cut short by an earlier stop(), so that the first request
    // starts a new part.
    replyDone = false;
    replyContinuing = false;
    resumeIndex = 0;
    std::fprintf(stderr, "LobbyHost: the \"%s\" host service answers queries on port %u\n", serviceId.c_str(),
                 unsigned(reporter.queryPort));
}

void LobbyHost::stop()
{
    if (!isActive) return;
    // The last heartbeat has to go out before the reporter is shut down.
    sendHeartbeat(reporter, 2);
    shutdownReporter(reporter);
    isActive = false;
}

void LobbyHost::stateChange()
{
    if (isActive) sendHeartbeat(reporter, 1);
}

void LobbyHost::update()
{
    // The flag is false for the LAN service, which sends no periodic heartbeats.
    if (isActive) processQueries(reporter, !isLanService(serviceId));
}

// ---- the request functions
bool LobbyHost::startsPart()
{
    return !replyContinuing && !replyDone;
}

bool LobbyHost::beginCall(std::initializer_list<Fill> fills, char* buffer, int length)
{
    if (buffer == nullptr || length <= 0) return false;
    if (!isActive || owner == nullptr)
    {
        buffer[0] = '\0';
        return false;
    }
    // Filling only on a part's first call keeps the pairs and their indices unchanged while later
    // calls resume by index.
    if (startsPart())
    {
        resumeIndex = 0;
        for (Fill fill : fills)
            (owner->*fill)(0);
    }
    return true;
}

void LobbyHost::basicRequest(char* buffer, int length)
{
    if (beginCall({&HostMatchmaking::callBasic}, buffer, length))
        createLobbyNetOutput(owner->hostData.basic, buffer, length);
}

void LobbyHost::infoRequest(char* buffer, int length)
{
    if (beginCall({&HostMatchmaking::callInfo}, buffer, length))
        createLobbyNetOutput(owner->hostData.info, buffer, length);
}

void LobbyHost::rulesRequest(char* buffer, int length)
{
    if (beginCall({&HostMatchmaking::callRules}, buffer, length))
        createLobbyNetOutput(owner->hostData.rules, buffer, length);
}

void LobbyHost::playersRequest(char* buffer, int length)
{
    if (beginCall({&HostMatchmaking::callPlayers, &HostMatchmaking::callTeams}, buffer, length))
        createLobbyNetPlayersOutput(owner->hostData.players, owner->hostData.teams, buffer, length);
}

bool LobbyHost::putPair(std::size_t index, char* buffer, std::size_t& used, int length)
{
    replyContinuing = false;
    // The >= keeps a byte for the terminator: with length 100 and 90 used, a pair of 9 characters
    // fits and one of 10 does not.
    if (pairText.size() + used >= std::size_t(length))
    {
        // Even an empty buffer is too small for this pair, so retrying would never end; returning
        // true lets the loop go on to the next one.
        if (used == 0)
        {
            std::fprintf(stderr,
                         "LobbyHost: a reply pair of %zu characters does not fit a reply and is skipped\n",
                         pairText.size());
            return true;
        }
        resumeIndex = index;
        replyContinuing = true;
        return false;
    }
    std::memcpy(buffer + used, pairText.data(), pairText.size());
    used += pairText.size();
    buffer[used] = '\0';
    return true;
}

void LobbyHost::createLobbyNetOutput(const DataStorage& storage, char* buffer, int length)
{
    writePairs({&storage}, false, buffer, length);
}

// Players, then teams, under one index: team pairs that do not fit go on in the next call.
void LobbyHost::createLobbyNetPlayersOutput(const DataStorage& players, const DataStorage& teams,
                                            char* buffer, int length)
{
    writePairs({&players, &teams}, true, buffer, length);
}

void LobbyHost::writePairs(std::initializer_list<const DataStorage*> storages, bool indexed, char* buffer,
                           int length)
{
    // Everything was written by the previous call, so this one returns an empty buffer to mark the
    // end and clears the flag for the next part.
    if (replyDone)
    {
        buffer[0] = '\0';
        replyDone = false;
        return;
    }
    // Text already in the buffer is kept and the pairs go after it; the limit leaves room for the
    // terminator.
    std::size_t used = ::strnlen(buffer, std::size_t(length) - 1);
    buffer[used] = '\0';
    const std::size_t before = used;
    std::size_t index = 0;
    for (const DataStorage* storage : storages)
        for (const DataStorageEntry* entry = storage->head; entry != nullptr; entry = entry->next, ++index)
        {
            // If the third pair does not fit, the first call writes pairs 0 and 1 and stores index
            // 2. The second call skips to 2 and writes the rest, and the third returns an empty
            // buffer.
            if (index < resumeIndex) continue;
            pairText.clear();
            pairText.push_back('\\');
            pairText.append(keys->find(textOf(entry->key)));
            if (indexed) pairText.append("_").append(textOf(entry->index));
            pairText.append("\\").append(textOf(entry->value));
            if (!putPair(index, buffer, used, length)) return;
        }
    resumeIndex = 0;
    // A call that wrote nothing ends the part by itself.
    replyDone = used > before;
}
} // namespace vesk::matchmaking::lobby
