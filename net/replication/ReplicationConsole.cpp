// The replication settings on the console object "Game": interpolationTime,
// extrapolationTime and dumpNetworkDebugStats (while the descriptor registry exists) and
// the switch useAutoPingAdjust of the client's interpolation tuning.
#include "console/ConsoleBinding.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "world/NetworkableInfoManager.h"

namespace vesk::tyr3::net
{
namespace
{
bool hasRegistry()
{
    return networkableDescriptorManager() != nullptr;
}

u32 readInterpolationTime()
{
    NetworkableDescriptorManager* r = networkableDescriptorManager();
    return r ? r->interpolationTime : 0;
}
void writeInterpolationTime(u32 ms)
{
    if (NetworkableDescriptorManager* r = networkableDescriptorManager()) r->interpolationTime = ms;
}
u32 readExtrapolationTime()
{
    NetworkableDescriptorManager* r = networkableDescriptorManager();
    return r ? r->extrapolationTime : 0;
}
void writeExtrapolationTime(u32 ms)
{
    if (NetworkableDescriptorManager* r = networkableDescriptorManager()) r->extrapolationTime = ms;
}
bool readDumpStats()
{
    NetworkableDescriptorManager* r = networkableDescriptorManager();
    return r && r->dumpNetworkDebugStats;
}
void writeDumpStats(bool on)
{
    if (NetworkableDescriptorManager* r = networkableDescriptorManager()) r->dumpNetworkDebugStats = on;
}

KV_CONSOLE_OBJECT(replicationGameObject, world::networkableConsoleMethods, "Game", io::ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(replicationGameObject, "interpolationTime", &readInterpolationTime,
                    &writeInterpolationTime,
                    {.active = &hasRegistry, .returnType = "U32", .argumentTypes = {"U32"}});
KV_CONSOLE_PROPERTY(replicationGameObject, "extrapolationTime", &readExtrapolationTime,
                    &writeExtrapolationTime,
                    {.active = &hasRegistry, .returnType = "U32", .argumentTypes = {"U32"}});
KV_CONSOLE_PROPERTY(replicationGameObject, "dumpNetworkDebugStats", &readDumpStats, &writeDumpStats,
                    {.active = &hasRegistry});
KV_CONSOLE_PROPERTY(replicationGameObject, "useAutoPingAdjust", &getUseAutoPingAdjust, &setUseAutoPingAdjust);
} // namespace
} // namespace vesk::tyr3::net
