// The ghost manager's setting on the console object "Game": numDeltasPerBaseLine, the
// control-object deltas sent between two full baselines.
#include "console/ConsoleBinding.h"
#include "net/replication/GhostManager.h"
#include "world/NetworkableInfoManager.h"

namespace vesk::tyr3::net
{
namespace
{
KV_CONSOLE_OBJECT(ghostGameObject, world::networkableConsoleMethods, "Game", io::ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(ghostGameObject, "numDeltasPerBaseLine", &getNumDeltasPerBaseLine,
                    &setNumDeltasPerBaseLine, {.returnType = "U32", .argumentTypes = {"U32"}});
} // namespace
} // namespace vesk::tyr3::net
