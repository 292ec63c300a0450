/*
 * Joins a ServerList to the program's JoinMatchmaking. The constructor builds the list from the
 * settings and the owner's names, update() lets it work while updating is set, and its messages
 * come back through onListMessage. State changes are passed on as numbers, and an answering server
 * is copied through the key map into a ServerData entry before the owner is told of it. The owner
 * is used without a null check, so it must exist and outlive the service.
 */
#include "plugins/common/JoinService.h"

#include <algorithm>
#include <cstring>

namespace vesk::matchmaking::lobby
{
int listQueryOf(QueryType type)
{
    // The unsigned cast turns a negative value into a large one, so it falls through to the status
    // query rather than being passed on.
    if (unsigned(type) <= 4) return int(type);
    if (type == QueryType6) return ListQueryMasterInfo;
    return ListQueryStatus;
}

int listCompareOf(CompareMode mode)
{
    switch (mode)
    {
    case CompareNumeric:
        return SortInteger;
    case CompareMode1:
        return SortFloat;
    case CompareTextNoCase:
        return SortTextNoCase;
    default:
        return SortTextCase;
    }
}

JoinService::JoinService(std::string serviceId, JoinMatchmaking* owner)
    : serviceId(std::move(serviceId)), owner(owner), settings(readPluginSettings()),
      keys(std::make_unique<KeyMap>(pluginFilePath(KeyMap::FileName)))
{
    // Copies a fixed number of bytes, so settings.gameKey must hold at least GameKeyLength of
    // them.
    std::memcpy(gameKey, settings.gameKey.data(), PluginSettings::GameKeyLength);
    ListNetwork net;
    net.listGameName = owner->gameName;
    net.ownGameName = owner->engineName;
    net.gameKey = settings.gameKey;
    // Keeps the number of queries between 1 and 64: 0 becomes 1 and 200 becomes 64.
    net.maxQueries = int(std::clamp(owner->maxConcurrentUpdates, 1u, 64u));
    net.masterHost = settings.masterHost;
    net.masterPort = settings.masterListPort;
    net.masterTimeoutMs = settings.masterTimeoutMs;
    net.broadcastAddress = settings.lanBroadcastAddress;
    net.lanListingMs = settings.lanListingMs;
    net.queryTimeoutMs = settings.queryTimeoutMs;
    list = std::make_unique<ServerList>(
        ListLimits{settings.maxRecords, settings.maxPairs, settings.maxTextLength, settings.maxPlayers}, net,
        onListMessage, this);
}

JoinService::~JoinService() = default;

void JoinService::update()
{
    if (updating) list->think();
}

void JoinService::stopUpdate()
{
    // From here update() no longer drives the list, until a new request sets updating again.
    updating = false;
    list->halt();
}

void JoinService::onListMessage(ServerList& list, int message, void* instance, ServerRecord* record, int progress)
{
    auto* self = static_cast<JoinService*>(instance);
    if (message == ListMessageState)
        self->listStateChanged(list.state);
    else if (message == ListMessageServer && record != nullptr)
        self->serverAnswered(*record, progress);
}

void JoinService::listStateChanged(ListState state)
{
    switch (state)
    {
    case ListIdle:
        // Cleared before the owner is told: a new request made from inside that call sets updating
        // to true, and clearing it afterwards would stall that request.
        updating = false;
        serverStateChanged(1);
        break;
    case ListRequesting:
        serverStateChanged(2);
        break;
    case ListQuerying:
        serverStateChanged(4);
        break;
    default:
        break;
    }
}

void JoinService::serverAnswered(ServerRecord& record, int progress)
{
    // A broadcast can be answered by servers of other games. A reply without a gamename is
    // accepted, because the expected name is also the default.
    if (lan && record.getString("gamename", owner->gameName) != owner->gameName) return;
    bool isNew = false;
    ServerData* entry = entryFor(record, isNew, !lan);
    if (entry == nullptr) return;
    fillEntry(*entry, record);
    // Written after fillEntry(), which could otherwise replace the measured ping with a mapped
    // value from the reply.
    entry->setValue("info", "ping", std::to_string(record.ping).c_str());
    // A negative progress would become a huge unsigned number, so it is raised to 0.
    newServerData(entry, unsigned(std::max(progress, 0)), isNew);
}

void JoinService::clearServers()
{
    list->clear();
}

ServerData* JoinService::entryFor(ServerRecord& record, bool& isNew, bool number)
{
    const std::string address = record.addressText();
    ServerData* entry = owner->findServer(address, record.port);
    isNew = entry == nullptr;
    if (entry == nullptr) return owner->addServerData(serviceId, record.port, address, record.port, &record);
    // An entry the owner already had with id 0 is tied to this record here; LAN answers pass false
    // for number and leave such an entry as it is.
    if (number && entry->id == 0)
    {
        entry->id = record.port;
        entry->handle = &record;
    }
    return entry;
}

void JoinService::fillEntry(ServerData& entry, const ServerRecord& record) const
{
    for (const KeyMapEntry& mapped : keys->entries())
    {
        // The program's key is translated to the service's key for reading, while the entry is
        // stored under the program's own key.
        const std::string serviceKey = keys->lookup(mapped.key);
        // Player keys hold one value per player, so they are written once for each index; with no
        // players nothing is written.
        if (mapped.group == "players")
        {
            const int players = record.playerCount();
            for (int i = 0; i < players; ++i)
                entry.setValue(mapped.group.c_str(), i, mapped.key.c_str(),
                               record.getPlayerString(i, serviceKey, MissingValue).c_str());
            continue;
        }
        entry.setValue(mapped.group.c_str(), mapped.key.c_str(),
                       record.getString(serviceKey, MissingValue).c_str());
    }
}

void JoinService::addServer(const std::string& address, unsigned port, unsigned ping,
                            const std::string& keyValues)
{
    // Rejected before the 16-bit cast, which would turn 65537 into port 1.
    if (port > 65535) return;
    ServerRecord* record = list->addServer(address, std::uint16_t(port), ping, keyValues);
    if (record == nullptr) return;
    bool isNew = false;
    ServerData* entry = entryFor(*record, isNew);
    if (entry == nullptr) return;
    fillEntry(*entry, *record);
    entry->setValue("info", "ping", std::to_string(ping).c_str());
}

void JoinService::sortServers(bool ascending, const std::string& key, CompareMode mode)
{
    // The list knows only the service's keys, so the program's key is looked up first.
    list->sort(ascending, keys->lookup(key), listCompareOf(mode));
    // Goes through the list after the sort, so the owner gets its refresh calls in the new order.
    for (int i = 0; i < list->count(); ++i)
    {
        ServerRecord* record = list->nth(i);
        owner->refresh(record->addressText(), record->port);
    }
}

void JoinService::newServerData(ServerData* data, unsigned progress, bool isNew)
{
    owner->newServerData(data, progress, isNew);
}

void JoinService::serverStateChanged(unsigned state)
{
    owner->serverStateChanged(state);
}
} // namespace vesk::matchmaking::lobby
