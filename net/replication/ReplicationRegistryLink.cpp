// The shell's slot for the descriptor registry: made at start-up, let go at shut-down.
#include "KVMainNewRend/services/ReplicationService.h"
#include "foundation/Log.h"
#include "net/replication/NetworkableDescriptorManager.h"

namespace vesk::tyr3::net
{
namespace
{
class DescriptorRegistrySlot final : public kv::IReplicationService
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
const kv::SubsystemLink<kv::IReplicationService, kv::NullReplicationService> registryLink(&registrySlot);
} // namespace
} // namespace vesk::tyr3::net
