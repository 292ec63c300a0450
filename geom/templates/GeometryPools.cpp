#include "geom/templates/GeometryPools.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "geom/collision/SkeletonCollisionMesh.h"
#include "geom/mesh/AnimatedMeshGeometry.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "geom/templates/ParticleSystem.h"

#include <array>

namespace vesk::tyr3::geom
{
namespace
{
// Under the sanitizers the pools are of the class that keeps nothing, and every record is
// a heap block of its own.
#ifdef KV_SANITIZE
constexpr u32 GeometryPoolClassId = NullMemoryPool::ClassId;
constexpr bool RecordsFromHeap = true;
#else
constexpr u32 GeometryPoolClassId = 0;
constexpr bool RecordsFromHeap = false;
#endif

struct PoolSlot
{
    const char* what;
    u32 capacity;
    MemoryPool* pool = nullptr;
    // The pool when it is of the standard class, called without a virtual call.
    StandardMemoryPool* chunks = nullptr;
    u32 inUse = 0;
};

// Constant-initialised: no guard on the way to a record.
std::array<PoolSlot, std::size_t(GeometryPool::Count)> poolSlots{{
    {"StandardMesh geometries", 4096},
    {"AnimatedMesh geometries", 1024},
    {"skeleton collision geometries", 256},
    {"particles", 1024},
    {"particle systems", 1024},
}};

std::array<PoolSlot, std::size_t(GeometryPool::Count)>& slots()
{
    return poolSlots;
}

PoolSlot& slotOf(GeometryPool pool)
{
    return slots()[std::size_t(pool)];
}
} // namespace

u32 geometryPoolCapacity(GeometryPool pool)
{
    return slotOf(pool).capacity;
}

std::size_t geometryPoolRecordSize(GeometryPool pool)
{
    switch (pool)
    {
    case GeometryPool::StandardMeshInstances:
        return sizeof(StandardMeshGeometry);
    case GeometryPool::AnimatedMeshInstances:
        return sizeof(AnimatedMeshGeometry);
    case GeometryPool::SkeletonCollision:
        return skeletonCollisionGeometrySize();
    case GeometryPool::ParticleRecords:
        return sizeof(ParticleRecord);
    case GeometryPool::ParticleSystems:
        return sizeof(ParticleSystemGeometry);
    case GeometryPool::Count:
        break;
    }
    return 0;
}

bool createGeometryPools()
{
    bool ok = true;
    for (std::size_t i = 0; i < slots().size(); ++i)
    {
        PoolSlot& slot = slots()[i];
        if (slot.pool) continue;
        const u32 size = u32(geometryPoolRecordSize(GeometryPool(i)));
        slot.pool = createMemoryPool(size, size * slot.capacity, false, GeometryPoolClassId);
        slot.chunks = dynamic_cast<StandardMemoryPool*>(slot.pool);
        if (!slot.pool)
        {
            KV_LOG_ERROR << "mem err";
            ok = false;
        }
    }
    return ok;
}

void releaseGeometryPools()
{
    for (PoolSlot& slot : slots())
    {
        if (!slot.pool) continue;
        if (slot.inUse != 0)
        {
            // Releasing it would free records that are still in use.
            KV_LOG_AT(LogWarning) << "Geometry pool of " << slot.what << ": " << slot.inUse
                                  << " records still in use at shutdown; the pool is kept";
            continue;
        }
        slot.pool->release();
        slot.pool = nullptr;
        slot.chunks = nullptr;
    }
}

MemoryPool* geometryPool(GeometryPool pool)
{
    return slotOf(pool).pool;
}

u32 geometryPoolRecordsInUse(GeometryPool pool)
{
    return slotOf(pool).inUse;
}

void* takeGeometryRecord(GeometryPool pool, std::size_t size, std::size_t ownSize, std::size_t alignment)
{
    // A class derived from the pooled one (tests make such) does not fit the records.
    if (size != ownSize) return ::operator new(size, std::align_val_t(alignment), std::nothrow);
    PoolSlot& slot = slotOf(pool);
    void* record = nullptr;
    if (RecordsFromHeap)
        record = slot.pool ? ::operator new(size, std::align_val_t(alignment), std::nothrow) : nullptr;
    else if (slot.chunks)
        record = slot.chunks->allocate(u32(size)); // of a final class: no virtual call
    else if (slot.pool)
        record = slot.pool->allocate(u32(size));
    if (!record)
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    ++slot.inUse;
    return record;
}

void giveGeometryRecord(GeometryPool pool, void* record, std::size_t size, std::size_t ownSize,
                        std::size_t alignment)
{
    if (!record) return;
    if (size != ownSize)
    {
        ::operator delete(record, std::align_val_t(alignment));
        return;
    }
    PoolSlot& slot = slotOf(pool);
    if (!slot.pool)
    {
        KV_LOG_ERROR << "mem err"; // the record is kept
        return;
    }
    --slot.inUse;
    if (RecordsFromHeap)
        ::operator delete(record, std::align_val_t(alignment));
    else if (slot.chunks)
        slot.chunks->free(record);
    else
        slot.pool->free(record);
}
} // namespace vesk::tyr3::geom
