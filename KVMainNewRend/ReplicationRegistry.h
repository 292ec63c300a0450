// The network layer's descriptor registry as the shell makes it at start-up and lets it
// go at shut-down. The replication library registers its implementation; without it the
// start-up goes on without a registry.
//
//   if (!replicationRegistry().createDescriptorRegistry()) return false;
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

namespace kv
{
class ReplicationRegistry
{
public:
    virtual ~ReplicationRegistry() = default;
    // False when the registry cannot be made: the program does not start.
    virtual bool createDescriptorRegistry() = 0;
    virtual void destroyDescriptorRegistry() = 0;
};

class NullReplicationRegistry final : public ReplicationRegistry
{
public:
    bool createDescriptorRegistry() override { return true; }
    void destroyDescriptorRegistry() override {}
};

using ReplicationRegistrySlot = SubsystemSlot<ReplicationRegistry, NullReplicationRegistry>;
inline ReplicationRegistry& replicationRegistry()
{
    return ReplicationRegistrySlot::get();
}
} // namespace kv
