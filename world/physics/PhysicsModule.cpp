/*
 * Links the physics classes into one class module and owns the pools that node and response
 * records live in. Start-up fills the pool table, publishes the grip constants and installs the
 * statistics source; shutdown removes that source but leaves the pools, which releasePhysicsPools
 * gives back separately. The pooled classes are created through createPooledPhysicsClass, so a
 * record can be made only once start-up has filled its slot. Allocation and freeing both find the
 * pool through the same table, indexed by PhysicsPool.
 */
#include "world/physics/PhysicsModule.h"

#include "KVMainNewRend/StatisticsOverlay.h"
#include "console/ConsoleConstants.h"
#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "world/Object.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/FloatingBundle.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/PhysicsNodeManager.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/PointPhysicsNode.h"
#include "world/physics/PointResponsePhysics.h"
#include "world/physics/ResponsePhysics.h"
#include "world/physics/ResponsePhysicsManager.h"
#include "world/physics/Spring.h"
#include "world/physics/StaticPhysicsNode.h"
#include "world/physics/StaticResponsePhysics.h"
#include "world/physics/Wing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace vesk::tyr3::world::physics
{
KV_MODULE_CLASS_LIST(physicsClasses)

namespace
{
// A null slot means the pool is not made or was given back; allocation and freeing both test for
// that.
std::array<MemoryPool*, std::size_t(PhysicsPool::Count)> gPhysicsPools{};

KV_REGISTER_CLASS(physicsClasses, PhysicsSystem, PhysicsClass::PhysicsSystem,
                  "vesk.tyr3.world.PhysicsSystem.Basic");
KV_REGISTER_CLASS(physicsClasses, PhysicsNodeManager, PhysicsClass::PhysicsNodeManager,
                  "vesk.tyr3.world.PhysicsNodeManager.Basic");
KV_REGISTER_CLASS(physicsClasses, ResponsePhysicsManager, PhysicsClass::ResponsePhysicsManager,
                  "vesk.tyr3.world.ResponsePhysicsManager.Basic");
// The record kinds name their creator explicitly so that they go through T::create. That creator
// refuses an outer object and releases the new record when it does not answer the requested
// interface.
const ClassLink physicsNodeLink(physicsClasses(), PhysicsClass::PhysicsNode,
                                "vesk.tyr3.world.PhysicsNode.Basic", &createPooledPhysicsClass<PhysicsNode>);
const ClassLink pointNodeLink(physicsClasses(), PhysicsClass::PointPhysicsNode,
                              "vesk.tyr3.world.PhysicsNode.Point",
                              &createPooledPhysicsClass<PointPhysicsNode>);
const ClassLink staticNodeLink(physicsClasses(), PhysicsClass::StaticPhysicsNode,
                               "vesk.tyr3.world.PhysicsNode.Static",
                               &createPooledPhysicsClass<StaticPhysicsNode>);
const ClassLink responseLink(physicsClasses(), PhysicsClass::ResponsePhysics,
                             "vesk.tyr3.world.ResponsePhysics.Basic",
                             &createPooledPhysicsClass<ResponsePhysics>);
const ClassLink pointResponseLink(physicsClasses(), PhysicsClass::PointResponsePhysics,
                                  "vesk.tyr3.world.ResponsePhysics.Point",
                                  &createPooledPhysicsClass<PointResponsePhysics>);
const ClassLink staticResponseLink(physicsClasses(), PhysicsClass::StaticResponsePhysics,
                                   "vesk.tyr3.world.ResponsePhysics.Static",
                                   &createPooledPhysicsClass<StaticResponsePhysics>);

// The element size of each pool: its largest record. Vehicle nodes derived from the
// basic node share the Nodes pool.
constexpr u32 LargestNodeRecord =
    u32(std::max({sizeof(PhysicsNode), sizeof(EnginePhysicsNode), sizeof(SpringPhysicsNode),
                  sizeof(FloatingPhysicsNode), sizeof(WingPhysicsNode)}));
// Indexed by PhysicsPool, so the sizes must stay in the order of the enum. A swapped pair would
// size two pools for the wrong records.
constexpr std::array<u32, std::size_t(PhysicsPool::Count)> PhysicsRecordSizes = {
    u32(sizeof(PointPhysicsNode)), u32(sizeof(PointResponsePhysics)), LargestNodeRecord,
    u32(sizeof(ResponsePhysics)),  u32(sizeof(StaticPhysicsNode)),    u32(sizeof(StaticResponsePhysics)),
};

bool physicsModuleShutdown()
{
    // Detaches takeStatistics, so the overlay no longer reads through this module. Records still
    // out can go back to their pools after this, until releasePhysicsPools runs.
    kv::setPhysicsStatisticsSource(nullptr);
    return true;
}

// The statistics page's physics figures, each counter cleared as it is read.
kv::PhysicsStatistics takeStatistics()
{
    kv::PhysicsStatistics s;
    // The counters are unsigned and the fields signed, so large counts stop at the top of the
    // range: 3,000,000,000 is reported as 2,147,483,647 instead of turning negative.
    s.checkedObjects = i32(std::min<u32>(std::exchange(candidateCounter(), 0u), u32(INT32_MAX)));
    s.checkedVectors = i32(std::min<u32>(std::exchange(collisionVertexCounter(), 0u), u32(INT32_MAX)));
    s.sleeping = takePhysicsNodeStatisticsText();
    return s;
}
} // namespace

MemoryPool* physicsPool(PhysicsPool pool)
{
    return gPhysicsPools[std::size_t(pool)];
}

bool startPhysicsModule()
{
    bool ok = true;
    for (std::size_t i = 0; i < gPhysicsPools.size(); ++i)
    {
        // Existing pools are kept, so a second start neither leaks them nor strands their records,
        // and it retries just those that failed before.
        if (gPhysicsPools[i]) continue;
        const u32 size = PhysicsRecordSizes[i];
        // The second argument is room for PhysicsPoolRecords elements: a 200-byte record asks for
        // 200 * 4096 = 819,200 bytes.
        gPhysicsPools[i] = createMemoryPool(size, size * PhysicsPoolRecords, false, worldRecordPoolClassId());
        if (!gPhysicsPools[i])
        {
            KV_LOG_ERROR << "mem err";
            // One failure does not end the loop. The other pools, the constants and the statistics
            // source are still set up, and the caller learns of it from the result.
            ok = false;
        }
    }
    // StaticFriction is the one named flag that gets no console constant.
    for (const GripName& g : GripNames)
        if (g.value != GripFlags::StaticFriction) io::defineConsoleConstant(g.name, g.value);
    kv::setPhysicsStatisticsSource(&takeStatistics);
    return ok;
}

void releasePhysicsPools()
{
    for (MemoryPool*& pool : gPhysicsPools)
    {
        if (pool) pool->release();
        pool = nullptr;
    }
}

void* allocatePhysicsRecord(PhysicsPool pool, u32 size)
{
    MemoryPool* p = physicsPool(pool);
    // A class that outgrew its pool's element size is refused here instead of overrunning the next
    // record. A new node type sharing the Nodes pool must therefore be added to LargestNodeRecord.
    void* memory = p && size <= PhysicsRecordSizes[std::size_t(pool)] ? p->allocate(size) : nullptr;
    if (!memory) KV_LOG_ERROR << "mem err";
    return memory;
}

void freePhysicsRecord(PhysicsPool pool, void* record)
{
    if (MemoryPool* p = physicsPool(pool))
        p->free(record);
    else
        KV_LOG_ERROR << "mem err"; // the record's pool is gone: its memory went with it
}

ClassModule* physicsModule()
{
    // Made on the first call and never deleted, so each caller gets the same module for the life
    // of the process.
    static ClassModule* module =
        new StandardClassModule(physicsClasses(), &startPhysicsModule, &physicsModuleShutdown);
    return module;
}
} // namespace vesk::tyr3::world::physics
