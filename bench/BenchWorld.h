// The world of the world benchmarks: memory and world modules registered, singletons made
// and start-up steps run, once per process.
//
//   IObjectManager* manager = startBenchWorld();
#pragma once

#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "world/IObjectManager.h"
#include "world/WorldConsoleModule.h"

inline vesk::tyr3::world::IObjectManager* startBenchWorld()
{
    using namespace vesk::tyr3;
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(memoryModule());
        registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        registry.registerModule(world::worldModule());
        registry.registerModule(world::worldTemplatesModule());
        registry.registerModule(world::worldConsoleModule());
        registry.createSingletons();
        world::worldModule()->init();
        world::worldTemplatesModule()->init();
        world::worldConsoleModule()->init();
        return true;
    }();
    (void)started;
    return world::objectManager();
}
