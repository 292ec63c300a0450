// World queries on a level of 4,000 objects (3,000 still ones in the bin tree, 1,000
// moving ones in the quad tree): the object manager's sphere query and its nearest-hit
// ray query, each beside the plain alternative, a loop over every object with the same
// sphere and geometry tests and no index.
#include "BenchWorld.h"
#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "world/CompositeObject.h"
#include "world/GeometryContracts.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectManager.h"
#include "world/WorldConsoleModule.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
constexpr int StillCount = 3000;
constexpr int MovingCount = 1000;
constexpr float HalfSize = 1000.0f;

// A geometry whose collision mesh is a sphere around its object.
class SphereGeometry final : public RefCounted<geom::IGeometry>, public geom::ICollisionMesh
{
public:
    explicit SphereGeometry(float r) : radius(r) {}
    u32 addRef() override { return RefCounted<geom::IGeometry>::addRef(); }
    u32 release() override { return RefCounted<geom::IGeometry>::release(); }
    IBase* queryInterface(u32 iid) override
    {
        if (iid == IBase::IID || iid == geom::IGeometry::IID) return static_cast<geom::IGeometry*>(this);
        if (iid == geom::ICollisionMesh::IID) return static_cast<geom::ICollisionMesh*>(this);
        return nullptr;
    }
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 1; }
    bool acceptsRenderer(IBase*) override { return true; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return radius; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}
    bool intersectSegment(bool, const Mat4& m, const Vec3& start, const Vec3& direction, Vec3& normal,
                          Vec3& point, float&, float&, u32*) override
    {
        return hit(m.rows[3].xyz(), start, direction, normal, point);
    }
    bool hit(const Vec3& centre, const Vec3& start, const Vec3& direction, Vec3& normal, Vec3& point) const
    {
        const Vec3 v = start - centre;
        const float a = direction.lengthSquared();
        const float b = 2.0f * direction.dot(v);
        const float c = v.lengthSquared() - radius * radius;
        if (c <= 0.0f)
        {
            point = start;
            normal = Vec3(0, 1, 0);
            return true;
        }
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f || a == 0.0f) return false;
        const float t = (-b - std::sqrt(disc)) / (2.0f * a);
        if (t < 0.0f || t > 1.0f) return false;
        point = start + direction * t;
        normal = (point - centre) * (1.0f / radius);
        return true;
    }

private:
    ~SphereGeometry() override = default;
    float radius;
    BoundingBox box;
};

class QueryBall final : public PlayerObject
{
public:
    explicit QueryBall(float r) : PlayerObject(nullptr), ballRadius(r) {}
    float getRadius() override { return ballRadius; }
    float ballRadius;
};

struct QueryLevel
{
    QueryLevel() : manager(startBenchWorld())
    {
        manager->initGrid(Vec2(-HalfSize, -HalfSize), Vec2(HalfSize, HalfSize), 0, Vec3());
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(-HalfSize * 0.95f, HalfSize * 0.95f), size(0.5f, 6.0f);
        for (int i = 0; i < StillCount + MovingCount; ++i)
        {
            auto* b = new (std::nothrow) QueryBall(size(random));
            auto* g = new SphereGeometry(b->ballRadius);
            b->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(g));
            g->release();
            const bool moving = i >= StillCount;
            b->setFlags(ObjectFlags::IsVisible | ObjectFlags::HasCollision |
                            (moving ? ObjectFlags::IsDynamic : 0u),
                        0);
            b->setFlags(ObjectFlags::IsInGrid, 0);
            b->setAbsolutePosition(Vec3(place(random), 10.0f + size(random), place(random)));
            balls.push_back(b);
            geometries.push_back(g);
        }
        manager->updateGrid();
    }
    ~QueryLevel() { manager->removeAllObjects(); }

    IObjectManager* manager;
    std::vector<QueryBall*> balls;
    std::vector<SphereGeometry*> geometries;
};

QueryLevel& level()
{
    static QueryLevel* l = new QueryLevel;
    return *l;
}

std::vector<Vec3> queryCentres()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-HalfSize, HalfSize);
    std::vector<Vec3> out;
    for (int i = 0; i < 256; ++i)
        out.push_back(Vec3(place(random), 12.0f, place(random)));
    return out;
}

// Rays of 200 units at the objects' height in random directions.
std::vector<std::pair<Vec3, Vec3>> queryRays()
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> place(-HalfSize * 0.8f, HalfSize * 0.8f), turn(0.0f, 6.2831853f);
    std::vector<std::pair<Vec3, Vec3>> out;
    for (int i = 0; i < 256; ++i)
    {
        const float a = turn(random);
        out.push_back({Vec3(place(random), 13.0f, place(random)),
                       Vec3(std::cos(a) * 200.0f, 0.0f, std::sin(a) * 200.0f)});
    }
    return out;
}

void BM_SphereQuery_Grid(benchmark::State& state)
{
    QueryLevel& l = level();
    const std::vector<Vec3> centres = queryCentres();
    std::vector<IObject*> out;
    std::size_t i = 0, found = 0;
    for (auto _ : state)
    {
        l.manager->getObjectsInSphere(&centres[i++ % centres.size()], 40.0f, &out, nullptr);
        found += out.size();
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SphereQuery_Grid);

void BM_SphereQuery_LinearScan(benchmark::State& state)
{
    QueryLevel& l = level();
    const std::vector<Vec3> centres = queryCentres();
    std::vector<IObject*> out;
    std::size_t i = 0, found = 0;
    for (auto _ : state)
    {
        const Vec3& c = centres[i++ % centres.size()];
        out.clear();
        for (QueryBall* b : l.balls)
        {
            const float reach = b->getRadius() + 40.0f;
            if ((*b->getAbsolutePosition() - c).lengthSquared() < reach * reach) out.push_back(b);
        }
        found += out.size();
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SphereQuery_LinearScan);

void BM_NearestHit_Grid(benchmark::State& state)
{
    QueryLevel& l = level();
    const auto rays = queryRays();
    ObjectFlagFilter any(0);
    std::size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        const auto& [start, delta] = rays[i++ % rays.size()];
        IObject* hit = nullptr;
        Vec3 point, normal;
        hits += l.manager->findNearestHit(&hit, &point, &normal, nullptr, &start, &delta, &any);
    }
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NearestHit_Grid);

void BM_NearestHit_LinearScan(benchmark::State& state)
{
    QueryLevel& l = level();
    const auto rays = queryRays();
    std::size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        const auto& [start, delta] = rays[i++ % rays.size()];
        float best = -1.0f;
        for (std::size_t k = 0; k < l.balls.size(); ++k)
        {
            Vec3 point, normal;
            if (!l.geometries[k]->hit(*l.balls[k]->getAbsolutePosition(), start, delta, normal, point))
                continue;
            const float d2 = (point - start).lengthSquared();
            if (best < 0.0f || d2 < best) best = d2;
        }
        hits += best >= 0.0f;
    }
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NearestHit_LinearScan);
} // namespace

BENCHMARK_MAIN();
