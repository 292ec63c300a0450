// The geometry's record pools: StandardMesh and AnimatedMesh instances, skeleton collision
// geometries, particle records and particle-system geometries each come from a pool of
// their own, which the geometry class module's start-up makes and its shutdown releases.
// A full pool chains a further one of the same size; without its pool (before start-up or
// after shutdown) a record is refused with "mem err". Under the sanitizers every record is
// a heap block of its own, so that they see each one.
//
//   class Thing : public IGeometry
//   {
//   public:
//       KV_POOLED_GEOMETRY_RECORD(Thing, GeometryPool::ParticleSystems)
//       ...
//   };
//   auto* t = new (std::nothrow) Thing;   // from the pool; delete gives it back
#pragma once

#include "foundation/Types.h"

#include <cstddef>
#include <new>

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::geom
{
// In the order the pools are made and released.
enum class GeometryPool : u32
{
    StandardMeshInstances,
    AnimatedMeshInstances,
    SkeletonCollision,
    ParticleRecords,
    ParticleSystems,
    Count
};

// How many records a pool's first chunk holds.
u32 geometryPoolCapacity(GeometryPool pool);
// The record size a pool was made for.
std::size_t geometryPoolRecordSize(GeometryPool pool);

// Makes the pools that are missing; false ("mem err") when one cannot be made.
bool createGeometryPools();
// Releases the pools in the order they were made. A pool whose records are still in use is
// kept (with a log line), so that they can still be given back.
void releaseGeometryPools();
// The pool, or null when it is not made.
MemoryPool* geometryPool(GeometryPool pool);
// Records taken from the pool and not given back.
u32 geometryPoolRecordsInUse(GeometryPool pool);

// A record of `size` bytes for a class whose own size is `ownSize`: the pool's record for the
// class itself, a heap block for a larger class derived from it. Null with "mem err" when
// the pool is not made or memory runs out.
void* takeGeometryRecord(GeometryPool pool, std::size_t size, std::size_t ownSize, std::size_t alignment);
// Gives a record of takeGeometryRecord back; without its pool "mem err" is logged and the
// record kept.
void giveGeometryRecord(GeometryPool pool, void* record, std::size_t size, std::size_t ownSize,
                        std::size_t alignment);
} // namespace vesk::tyr3::geom

// Class-scope allocation from a geometry pool, for the public part of the class:
// `new (std::nothrow) Class` takes a record, deleting it gives the record back.
#define KV_POOLED_GEOMETRY_RECORD(Class, Pool)                                                               \
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept                              \
    {                                                                                                        \
        return ::vesk::tyr3::geom::takeGeometryRecord(Pool, size, sizeof(Class), alignof(Class));            \
    }                                                                                                        \
    static void* operator new(std::size_t size)                                                              \
    {                                                                                                        \
        void* record = operator new(size, std::nothrow);                                                     \
        if (!record) throw std::bad_alloc();                                                                 \
        return record;                                                                                       \
    }                                                                                                        \
    static void operator delete(void* record, std::size_t size) noexcept                                     \
    {                                                                                                        \
        ::vesk::tyr3::geom::giveGeometryRecord(Pool, record, size, sizeof(Class), alignof(Class));           \
    }
