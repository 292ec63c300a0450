/*
 * Turns the program's listing requests into calls on the server list and remembers one request
 * that found it busy. Such a request sets retry, halts the list and returns; update() then repeats
 * it each frame until the list accepts it. A later request replaces the remembered one.
 */
#include "plugins/LobbyJoin/LobbyJoin.h"

#include "plugins/common/PluginExport.h"

#include <utility>
#include <vector>

namespace vesk::matchmaking::lobby
{
void LobbyJoin::update()
{
    // The retry runs before JoinService::update(), since the request sets updating again and the
    // list only thinks while that is set.
    if (retry == 1)
        serverListFullUpdate();
    else if (retry == 2)
        serverListInfoUpdate(retryData.filter, retryData.type);
    JoinService::update();
}

void LobbyJoin::serverListFullUpdate()
{
    updating = true;
    list->clear();
    if (list->update(true, nullptr, ListQueryStatus) == ListErrorBusy)
    {
        retry = 1;
        list->halt();
        return;
    }
    retry = 0;
}

void LobbyJoin::serverListInfoUpdate(const std::string& filter, QueryType type)
{
    updating = true;
    if (list->state != ListIdle)
    {
        retry = 2;
        retryData.filter = filter;
        retryData.type = type;
        list->halt();
        return;
    }
    retry = 0;
    if (filter.empty())
    {
        // The servers as listed now: each queue moves a record within the list.
        std::vector<std::pair<std::string, unsigned>> servers;
        for (int i = 0; i < list->count(); ++i)
            servers.emplace_back(list->nth(i)->addressText(), list->nth(i)->port);
        for (const auto& [address, port] : servers)
            serverListAuxUpdate(address, port, type);
        return;
    }
    list->clear();
    if (list->update(true, filter.c_str(), listQueryOf(type)) == ListErrorBusy)
    {
        retry = 2;
        retryData.filter = filter;
        retryData.type = type;
        list->halt();
    }
}

void LobbyJoin::serverListAuxUpdate(const std::string& address, unsigned port, QueryType type)
{
    updating = true;
    // The placeholder ping stays until the server answers and serverAnswered writes the measured
    // one.
    if (ServerData* entry = owner->findServer(address, port)) entry->setValue("info", "ping", "9999");
    // A larger port would wrap in the 16-bit cast, 65536 becoming 0, so it is not queried.
    if (port <= 65535) list->auxUpdate(address, std::uint16_t(port), true, listQueryOf(type));
    retry = 0;
}

void LobbyJoin::stopUpdate()
{
    // Without this, the next update() would start the halted request again.
    retry = 0;
    JoinService::stopUpdate();
}
} // namespace vesk::matchmaking::lobby

KV_JOIN_PLUGIN_EXPORTS(vesk::matchmaking::lobby::LobbyJoin)
