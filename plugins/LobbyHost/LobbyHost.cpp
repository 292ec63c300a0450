// LobbyHost.so: the host service (plugins/common/HostService.h) and its exports.
#include "plugins/common/HostService.h"
#include "plugins/common/PluginExport.h"

using vesk::matchmaking::HostMatchmaking;
using vesk::matchmaking::IHostService;
using vesk::matchmaking::lobby::LobbyHost;

// Exports the two entry points through which the program makes and destroys a LobbyHost; a pointer
// from CreateHostClass is given back through ReleaseHostClass.
KV_PLUGIN_EXPORT IHostService* CreateHostClass(std::string serviceId, HostMatchmaking* owner,
                                               std::string address, unsigned basePort)
{
    return vesk::matchmaking::lobby::createService<LobbyHost>(std::move(serviceId), owner, std::move(address),
                                                              basePort);
}

KV_PLUGIN_EXPORT void ReleaseHostClass(IHostService* service)
{
    // The cast is needed because ~LobbyHost is not virtual: the delete must name the real class.
    delete static_cast<LobbyHost*>(service);
}
