// The geometry's record pools: the module's start-up makes the five pools at their sizes and
// its shutdown releases them; mesh instances, skeleton collision geometries, particle-system
// geometries and particles come from their own pool and go back to it; a full pool chains
// another; without its pool a record is refused with "mem err"; a pool still in use at
// shutdown is kept.
#include "GeometryTestSupport.h"

#include "foundation/MemoryPool.h"
#include "geom/collision/SkeletonCollisionMesh.h"
#include "geom/mesh/AnimatedMeshGeometry.h"
#include "geom/mesh/AnimatedMeshTemplate.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/GeometryPools.h"
#include "geom/templates/ParticleSystem.h"

#include <functional>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
constexpr GeometryPool AllPools[] = {GeometryPool::StandardMeshInstances, GeometryPool::AnimatedMeshInstances,
                                     GeometryPool::SkeletonCollision, GeometryPool::ParticleRecords,
                                     GeometryPool::ParticleSystems};

class GeometryPoolsTest : public geomtest::GeometryFixture
{
protected:
    void TearDown() override
    {
        // Whatever a test released, the next one finds the pools made.
        createGeometryPools();
    }

    static u32 inUseEverywhere()
    {
        u32 n = 0;
        for (GeometryPool p : AllPools)
            n += geometryPoolRecordsInUse(p);
        return n;
    }

    // One geometry of each pooled kind (a particle system made straight from its template,
    // which would want a texture).
    struct Kind
    {
        GeometryPool pool;
        std::function<IGeometry*()> make;
    };
    std::vector<Kind> kinds()
    {
        return {
            {GeometryPool::StandardMeshInstances, [this] { return standard->createGeometryInstance(); }},
            {GeometryPool::AnimatedMeshInstances, [this] { return animated->createGeometryInstance(); }},
            {GeometryPool::SkeletonCollision, [this] { return hull->createGeometry(); }},
            {GeometryPool::ParticleSystems, [this]
             { return static_cast<IGeometry*>(new (std::nothrow) ParticleSystemGeometry(*particles)); }},
        };
    }

    RefPtr<StandardMeshTemplate> standard{new StandardMeshTemplate};
    RefPtr<AnimatedMeshTemplate> animated{new AnimatedMeshTemplate};
    RefPtr<SkeletonCollisionMesh> hull{new SkeletonCollisionMesh};
    RefPtr<ParticleSystemTemplate> particles{new ParticleSystemTemplate};
};

// A StandardMesh geometry of a class of its own, larger than the pooled records.
class LargerMeshGeometry final : public StandardMeshGeometry
{
public:
    using StandardMeshGeometry::StandardMeshGeometry;
    char extra[64] = {};
};
} // namespace

TEST_F(GeometryPoolsTest, StartUpMakesTheFivePoolsAtTheirSizesAndShutdownReleasesThem)
{
    const struct
    {
        GeometryPool pool;
        u32 records;
        std::size_t recordSize;
    } sizes[] = {
        {GeometryPool::StandardMeshInstances, 4096, sizeof(StandardMeshGeometry)},
        {GeometryPool::AnimatedMeshInstances, 1024, sizeof(AnimatedMeshGeometry)},
        {GeometryPool::SkeletonCollision, 256, skeletonCollisionGeometrySize()},
        {GeometryPool::ParticleRecords, 1024, sizeof(ParticleRecord)},
        {GeometryPool::ParticleSystems, 1024, sizeof(ParticleSystemGeometry)},
    };
    for (const auto& s : sizes)
    {
        SCOPED_TRACE(geometryPoolRecordSize(s.pool));
        EXPECT_EQ(geometryPoolCapacity(s.pool), s.records);
        EXPECT_EQ(geometryPoolRecordSize(s.pool), s.recordSize);
        MemoryPool* pool = geometryPool(s.pool);
        ASSERT_NE(pool, nullptr) << "made by the start-up";
#ifndef KV_SANITIZE
        // Under the sanitizers the pools keep nothing: every record is a heap block.
        auto* chunk = static_cast<StandardMemoryPool*>(pool);
        EXPECT_EQ(chunk->getElementCount(), s.records);
        EXPECT_EQ(chunk->getElementSize(), (s.recordSize + 3) & ~std::size_t(3));
#endif
    }

    ASSERT_EQ(inUseEverywhere(), 0u);
    EXPECT_TRUE(geometryClassModule()->shutdown());
    for (GeometryPool p : AllPools)
        EXPECT_EQ(geometryPool(p), nullptr) << "released";
    EXPECT_TRUE(geometryClassModule()->init());
    for (GeometryPool p : AllPools)
        EXPECT_NE(geometryPool(p), nullptr) << "made again";
}

TEST_F(GeometryPoolsTest, EachKindOfGeometryComesFromItsOwnPoolAndGoesBackToIt)
{
    for (const Kind& k : kinds())
    {
        SCOPED_TRACE(geometryPoolRecordSize(k.pool));
        const u32 before = geometryPoolRecordsInUse(k.pool);
        const u32 everywhere = inUseEverywhere();
        IGeometry* g = k.make();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(geometryPoolRecordsInUse(k.pool), before + 1);
        EXPECT_EQ(inUseEverywhere(), everywhere + 1) << "from that pool only";
#ifndef KV_SANITIZE
        EXPECT_TRUE(static_cast<StandardMemoryPool*>(geometryPool(k.pool))->ownsAddress(g));
#endif
        g->release();
        EXPECT_EQ(geometryPoolRecordsInUse(k.pool), before);
    }

    // Particles come from theirs while they live.
    RefPtr<ParticleSystemGeometry> system(new ParticleSystemGeometry(*particles));
    const u32 records = geometryPoolRecordsInUse(GeometryPool::ParticleRecords);
    for (int i = 0; i < 5; ++i)
        system->spawn(Vec3(), Vec3(), 0.0f);
    EXPECT_EQ(geometryPoolRecordsInUse(GeometryPool::ParticleRecords), records + 5);
    system->update(100.0f); // past their life
    EXPECT_EQ(geometryPoolRecordsInUse(GeometryPool::ParticleRecords), records);

    // A class derived with more fields does not fit the records: it is a heap block.
    const u32 meshes = geometryPoolRecordsInUse(GeometryPool::StandardMeshInstances);
    RefPtr<IGeometry> larger(new LargerMeshGeometry(standard.get()));
    EXPECT_EQ(geometryPoolRecordsInUse(GeometryPool::StandardMeshInstances), meshes);
    larger.reset();
    EXPECT_EQ(geometryPoolRecordsInUse(GeometryPool::StandardMeshInstances), meshes);
}

TEST_F(GeometryPoolsTest, AFullPoolChainsAnotherOfTheSameSize)
{
    const u32 records = geometryPoolCapacity(GeometryPool::SkeletonCollision) + 1;
    std::vector<RefPtr<IGeometry>> made;
    for (u32 i = 0; i < records; ++i)
    {
        made.emplace_back(hull->createGeometry());
        ASSERT_TRUE(made.back()) << i;
    }
    EXPECT_GE(geometryPoolRecordsInUse(GeometryPool::SkeletonCollision), records);
#ifndef KV_SANITIZE
    EXPECT_EQ(
        static_cast<StandardMemoryPool*>(geometryPool(GeometryPool::SkeletonCollision))->getChunkCount(), 2u);
#endif
    made.clear();
    EXPECT_EQ(geometryPoolRecordsInUse(GeometryPool::SkeletonCollision), 0u);
}

TEST_F(GeometryPoolsTest, WithoutItsPoolAGeometryIsRefusedWithMemErr)
{
    ASSERT_EQ(inUseEverywhere(), 0u);
    RefPtr<ParticleSystemGeometry> system(new ParticleSystemGeometry(*particles));
    // The particle records' pool goes; the systems' pool stays while the system lives.
    releaseGeometryPools();
    ASSERT_EQ(geometryPool(GeometryPool::ParticleRecords), nullptr);
    ASSERT_NE(geometryPool(GeometryPool::ParticleSystems), nullptr);
    {
        testsupport::LogCapture log;
        const u32 live = getLiveParticleCount();
        EXPECT_EQ(system->spawn(Vec3(), Vec3(), 0.0f), live);
        EXPECT_EQ(system->getParticleCount(), 0u);
        EXPECT_TRUE(log.contains("mem err"));
    }
    system.reset();
    releaseGeometryPools();
    for (const Kind& k : kinds())
    {
        SCOPED_TRACE(geometryPoolRecordSize(k.pool));
        ASSERT_EQ(geometryPool(k.pool), nullptr);
        testsupport::LogCapture log;
        EXPECT_EQ(k.make(), nullptr);
        EXPECT_TRUE(log.contains("mem err"));
    }
}

TEST_F(GeometryPoolsTest, APoolWhoseRecordsAreInUseIsKeptAtShutdownUntilTheyAreBack)
{
    ASSERT_EQ(inUseEverywhere(), 0u);
    RefPtr<IGeometry> mesh(standard->createGeometryInstance());
    ASSERT_TRUE(mesh);
    {
        testsupport::LogCapture log;
        EXPECT_TRUE(geometryClassModule()->shutdown());
        EXPECT_TRUE(
            log.contains("Geometry pool of StandardMesh geometries: 1 records still in use at shutdown"));
    }
    EXPECT_NE(geometryPool(GeometryPool::StandardMeshInstances), nullptr) << "kept";
    EXPECT_EQ(geometryPool(GeometryPool::AnimatedMeshInstances), nullptr);
    {
        testsupport::LogCapture log;
        mesh.reset();
        EXPECT_FALSE(log.contains("mem err")) << "given back to the kept pool";
    }
    EXPECT_EQ(geometryPoolRecordsInUse(GeometryPool::StandardMeshInstances), 0u);
    EXPECT_TRUE(geometryClassModule()->shutdown());
    EXPECT_EQ(geometryPool(GeometryPool::StandardMeshInstances), nullptr);
}
