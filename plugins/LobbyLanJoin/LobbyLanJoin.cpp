/*
 * Answers each of the three listing requests with the same LAN broadcast, ignoring filter, query
 * type, address and port. Full and info requests empty the list first, while an auxiliary one
 * keeps it.
 */
#include "plugins/LobbyLanJoin/LobbyLanJoin.h"

#include "plugins/common/PluginExport.h"

namespace vesk::matchmaking::lobby
{
void LobbyLanJoin::listLan(bool clear)
{
    updating = true;
    if (clear) list->clear();
    const auto first = std::uint16_t(settings.lanFirstPort);
    // The last port is inclusive: a first port of 22000 gives 22000 to 22010.
    list->lanUpdate(true, first, std::uint16_t(first + ListedPorts - 1), 1);
}

void LobbyLanJoin::serverListFullUpdate()
{
    listLan(true);
}

void LobbyLanJoin::serverListInfoUpdate(const std::string&, QueryType)
{
    listLan(true);
}

void LobbyLanJoin::serverListAuxUpdate(const std::string&, unsigned, QueryType)
{
    listLan(false);
}
} // namespace vesk::matchmaking::lobby

KV_JOIN_PLUGIN_EXPORTS(vesk::matchmaking::lobby::LobbyLanJoin)
