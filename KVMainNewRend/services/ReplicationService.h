// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by `DescriptorRegistrySlot` (net/replication/ReplicationRegistryLink.cpp).
//
// The network layer's descriptor registry as the shell makes it at start-up and lets it
// go at shut-down. The replication library registers its implementation; without it the
// start-up goes on without a registry.
//
//   if (!replicationRegistry().createDescriptorRegistry()) return false;
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

namespace kv
{
class IReplicationService
{
public:
    virtual ~IReplicationService() = default;
    // False when the registry cannot be made: the program does not start.
    virtual bool createDescriptorRegistry() = 0;
    virtual void destroyDescriptorRegistry() = 0;
};

class NullReplicationService final : public IReplicationService
{
public:
    bool createDescriptorRegistry() override { return true; }
    void destroyDescriptorRegistry() override {}
};

using ReplicationRegistrySlot = SubsystemSlot<IReplicationService, NullReplicationService>;
inline IReplicationService& replicationRegistry()
{
    return ReplicationRegistrySlot::get();
}
} // namespace kv
