#include "plugins/LobbyJoin/LobbyJoin.h"

#include "plugins/common/PluginExport.h"

KV_JOIN_PLUGIN_EXPORTS(vesk::matchmaking::lobby::LobbyJoin)
