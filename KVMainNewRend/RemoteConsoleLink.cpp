// Connects the application's remote-console hooks to the one remote console server
// (port 4711), which drives the remote console's own console.
#include "KVMainNewRend/AppHooks.h"
#include "console/IConsole.h"
#include "console/RemoteConsoleServices.h"

namespace kv
{
namespace
{
vesk::tyr3::io::RemoteConsoleHost& remoteConsoleHost()
{
    // Made on first use, after the consoles exist; lives until the process ends.
    static auto* host = new vesk::tyr3::io::RemoteConsoleHost(*vesk::tyr3::io::remoteConsoleConsole);
    return *host;
}

void registerRemoteServices()
{
    remoteConsoleHost().registerServices();
}
void updateRemoteConsole()
{
    remoteConsoleHost().update();
}

struct RemoteConsoleLink
{
    RemoteConsoleLink()
    {
        appHooks().remoteConsole.registerServices = &registerRemoteServices;
        appHooks().remoteConsole.update = &updateRemoteConsole;
    }
} remoteConsoleLink;
} // namespace
} // namespace kv
