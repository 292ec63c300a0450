// The physics module: its registry classes (the physics system, the node and response
// component kinds, the two managers), the six record pools its start-up makes, and the
// grip-flag console constants it publishes. The application (or a test) registers it
// after the world modules; the world's singleton list then finds the three singletons.
//
//   classRegistry().registerModule(physicsModule());
//   classRegistry().createSingletons();
//   physicsModule()->init();          // pools, then the c_PGF constants
#pragma once

#include "foundation/ClassRegistry.h"

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::world::physics
{
// Class ids of the physics classes.
namespace PhysicsClass
{
constexpr u32 PhysicsSystem = 50131;
constexpr u32 PhysicsNode = 50211;
constexpr u32 PointPhysicsNode = 50212;
constexpr u32 StaticPhysicsNode = 50213;
constexpr u32 PhysicsNodeManager = 50241;
constexpr u32 ResponsePhysics = 50221;
constexpr u32 PointResponsePhysics = 50222;
constexpr u32 StaticResponsePhysics = 50223;
constexpr u32 ResponsePhysicsManager = 50271;
} // namespace PhysicsClass

// Records per pool.
inline constexpr u32 PhysicsPoolRecords = 4096;

enum class PhysicsPool
{
    PointNodes,
    PointResponses,
    Nodes,
    Responses,
    StaticNodes,
    StaticResponses,
    Count,
};

ModuleClassList& physicsClasses();
ClassModule* physicsModule();

// The pool of a record kind (null outside the module's life).
MemoryPool* physicsPool(PhysicsPool pool);
// Makes the six pools (those missing) and publishes the grip constants.
bool startPhysicsModule();
// Gives the pools back; records still out then log "mem err" when released.
void releasePhysicsPools();

// Memory for a record of the kind; null ("mem err") without a pool or room.
void* allocatePhysicsRecord(PhysicsPool pool, u32 size);
// Returns an ended record to its pool ("mem err" when the pool is gone).
void freePhysicsRecord(PhysicsPool pool, void* record);

// The registry creator of a pooled record class.
template <class T> IBase* createPooledPhysicsClass(u32 interfaceId, IBase* outer)
{
    if (outer) return nullptr;
    T* record = T::create();
    if (!record) return nullptr;
    IBase* answer = record->queryInterface(interfaceId);
    if (!answer) record->release();
    return answer;
}
} // namespace vesk::tyr3::world::physics
