#include "plugins/LobbyHost/LobbyHost.h"

#include "plugins/common/PluginExport.h"

#include <cstring>

namespace vesk::matchmaking::lobby
{
LobbyHost::LobbyHost(std::string serviceId, HostMatchmaking* owner, std::string address, unsigned basePort)
    : serviceId(std::move(serviceId)), owner(owner), address(std::move(address)), basePort(basePort),
      settings(readPluginSettings()), keys(std::make_unique<KeyMap>(pluginFilePath(KeyMap::FileName)))
{
}

LobbyHost::~LobbyHost()
{
    stop();
}

void LobbyHost::start()
{
    if (isActive) return;
    std::memcpy(gameKey, settings.gameKey.data(), PluginSettings::GameKeyLength);
    isActive = true;
}

void LobbyHost::stop()
{
    if (!isActive) return;
    std::memset(gameKey, 0, sizeof(gameKey));
    isActive = false;
}
} // namespace vesk::matchmaking::lobby

using vesk::matchmaking::HostMatchmaking;
using vesk::matchmaking::IHostService;
using vesk::matchmaking::lobby::LobbyHost;

KV_PLUGIN_EXPORT IHostService* CreateHostClass(std::string serviceId, HostMatchmaking* owner,
                                               std::string address, unsigned basePort)
{
    return vesk::matchmaking::lobby::createService<LobbyHost>(std::move(serviceId), owner, std::move(address),
                                                              basePort);
}

KV_PLUGIN_EXPORT void ReleaseHostClass(IHostService* service)
{
    delete static_cast<LobbyHost*>(service);
}
