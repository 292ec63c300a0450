#include "plugins/LobbyLanJoin/LobbyLanJoin.h"

#include "plugins/common/PluginExport.h"

KV_JOIN_PLUGIN_EXPORTS(vesk::matchmaking::lobby::LobbyLanJoin)
