// The application's one remote console server (port 4711), which drives the remote
// console's own console.
#include "KVMainNewRend/Setup.h"

#include "console/IConsole.h"
#include "console/RemoteConsoleServices.h"

namespace kv
{
vesk::tyr3::io::RemoteConsoleHost& remoteConsoleHost()
{
    // Made on first use, after the consoles exist; lives until the process ends.
    static auto* host = new vesk::tyr3::io::RemoteConsoleHost(*vesk::tyr3::io::remoteConsoleConsole);
    return *host;
}
} // namespace kv
