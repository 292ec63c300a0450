// The shell's slot for the descriptor registry: made at start-up, let go at shut-down.
#include "KVMainNewRend/ReplicationRegistry.h"
#include "foundation/Log.h"
#include "net/replication/NetworkableDescriptorManager.h"

namespace vesk::tyr3::net
{
namespace
{
class DescriptorRegistrySlot final : public kv::ReplicationRegistry
{
public:
    bool createDescriptorRegistry() override
    {
        if (createNetworkableDescriptorManager()) return true;
        KV_LOG_ERROR << "Failed to create the networkable descriptor manager";
        return false;
    }
    void destroyDescriptorRegistry() override { destroyNetworkableDescriptorManager(); }
};

DescriptorRegistrySlot registrySlot;
const kv::SubsystemLink<kv::ReplicationRegistry, kv::NullReplicationRegistry> registryLink(&registrySlot);
} // namespace
} // namespace vesk::tyr3::net
