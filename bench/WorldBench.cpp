// World objects: the object manager's update step and the quad-tree culler with 10,000
// objects, each beside the plain alternative (a loop over a flat list of the same
// objects, with no index and no ordering).
#include "BenchWorld.h"
#include "foundation/Allocator.h"
#include "foundation/BoundingVolumes.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "world/CompositeObject.h"
#include "world/ObjectManager.h"
#include "world/QuadTreeCuller.h"
#include "world/WorldConsoleModule.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
constexpr int ObjectCount = 10000;
// Places are drawn between -1400 and 1400 on x and z, so the farthest corner lies about 1980 from
// the centre, just within this radius.
constexpr float WorldRadius = 2000.0f;

// Its update does next to nothing, so the update benchmarks mostly time the walk over the objects
// and the calls, not the work inside them.
class BenchBall final : public Object
{
public:
    explicit BenchBall(float r) : Object(nullptr), ballRadius(r) { flags |= ObjectFlags::IsVisible; }
    float getRadius() override { return ballRadius; }
    void update(float dt, u32) override { travelled += dt; }
    float ballRadius;
    float travelled = 0.0f;
};

// 10,000 balls spread over the level, each with its culler entry.
struct Level
{
    Level()
    {
        startBenchWorld();
        // The fixed seed gives the same places and sizes on each run, which keeps times and found
        // counts comparable.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> place(-1400.0f, 1400.0f), size(0.5f, 8.0f);
        culler = classRegistry().create<ICuller>(QuadTreeCuller::ClassId);
        const Vec3 centre;
        culler->init(&centre, 0.0f, 32.0f, WorldRadius);
        for (int i = 0; i < ObjectCount; ++i)
        {
            auto* b = new (std::nothrow) BenchBall(size(random));
            const Vec3 p(place(random), 10.0f, place(random));
            b->setAbsolutePosition(p);
            balls.push_back(b);
            // balls[i] and entries[i] belong together: BM_QuadTreeMoveAll walks both with one
            // index, so the two vectors must grow in step.
            entries.push_back(culler->addObject(&p, b->ballRadius, b));
        }
    }
    ~Level()
    {
        // The entries go back while the culler still exists, and the culler lets go of the balls
        // before the manager removes them.
        for (CullerEntry* e : entries)
            culler->removeObject(e);
        culler->release();
        objectManager()->removeAllObjects();
    }
    ICuller* culler = nullptr;
    std::vector<BenchBall*> balls;
    std::vector<CullerEntry*> entries;
};

Level& level()
{
    // Built at the first call and shared by the benchmarks after it, so whatever one of them
    // changes in the balls or entries is still changed for the next. It is not deleted at exit.
    static Level* l = new Level;
    return *l;
}

void BM_ManagerUpdate(benchmark::State& state)
{
    Level& l = level();
    // The balls carry HasUpdate only while this benchmark runs. It is set before the timed loop
    // and taken off after it, so the flag work is not timed and the later benchmarks find the
    // flags as they were.
    for (BenchBall* b : l.balls)
        b->setFlags(ObjectFlags::HasUpdate, 0);
    IObjectManager* m = objectManager();
    for (auto _ : state)
        m->update(0.01f, 0, 3);
    for (BenchBall* b : l.balls)
        b->setFlags(0, ObjectFlags::HasUpdate);
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_ManagerUpdate);

void BM_PlainUpdateLoop(benchmark::State& state)
{
    Level& l = level();
    for (auto _ : state)
        for (BenchBall* b : l.balls)
            if (!(b->flags & ObjectFlags::IsDisabled)) b->update(0.01f, 3);
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_PlainUpdateLoop);

// Every object moves 2 units and is placed again.
void BM_QuadTreeMoveAll(benchmark::State& state)
{
    Level& l = level();
    // The sign turns after each pass, so a ball at x = 5 goes to 7 and back to 5. Without that the
    // balls would drift out of the level as the iterations add up.
    float step = 2.0f;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < l.balls.size(); ++i)
        {
            BenchBall* b = l.balls[i];
            Vec3 p = *b->getAbsolutePosition();
            p.x += step;
            b->setAbsolutePosition(p);
            CullerEntry* moved = l.culler->updateObject(l.entries[i], &p, -1.0f);
            // A move can give the ball another entry. The stored one must then be replaced,
            // because the next pass hands it to updateObject again.
            if (moved != CullerEntryUnchanged) l.entries[i] = moved;
        }
        step = -step;
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_QuadTreeMoveAll);

Frustum benchView()
{
    Frustum f;
    f.setPerspective(1.2f, 0.75f, 1.0f, 600.0f);
    Mat4 m = Mat4::identity();
    m.rows[3] = Vec4(0.0f, 10.0f, -500.0f, 1.0f);
    f.transform(m);
    return f;
}

void BM_QuadTreeFrustum(benchmark::State& state)
{
    Level& l = level();
    const Frustum f = benchView();
    std::vector<IObject*> inside, partial;
    for (auto _ : state)
    {
        inside.clear();
        partial.clear();
        l.culler->queryFrustum(&f, &inside, &partial, nullptr);
        benchmark::DoNotOptimize(inside.data());
    }
    state.counters["found"] = double(inside.size() + partial.size());
}
BENCHMARK(BM_QuadTreeFrustum);

void BM_PlainFrustumLoop(benchmark::State& state)
{
    Level& l = level();
    const Frustum f = benchView();
    std::vector<IObject*> found;
    for (auto _ : state)
    {
        found.clear();
        for (BenchBall* b : l.balls)
        {
            const Vec3 p = *b->getAbsolutePosition();
            bool in = true;
            // The planes look outward: with radius 8, a centre 9 units outside a plane rejects the
            // ball and one 5 units outside keeps it. A ball near a corner can pass all planes
            // without touching the view.
            for (const Plane& plane : f.worldPlanes)
                if (plane.distance(p) > b->ballRadius) in = false;
            if (in) found.push_back(b);
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = double(found.size());
}
BENCHMARK(BM_PlainFrustumLoop);

void BM_QuadTreeSphere(benchmark::State& state)
{
    Level& l = level();
    std::vector<IObject*> out;
    const Vec3 c(100.0f, 10.0f, 100.0f);
    for (auto _ : state)
    {
        out.clear();
        l.culler->querySphere(&c, 60.0f, &out, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_QuadTreeSphere);

void BM_PlainSphereLoop(benchmark::State& state)
{
    Level& l = level();
    std::vector<IObject*> out;
    const Vec3 c(100.0f, 10.0f, 100.0f);
    for (auto _ : state)
    {
        out.clear();
        for (BenchBall* b : l.balls)
        {
            // Two spheres meet when their centres are closer than the sum of the radii. For a ball
            // of radius 4 that is 64, compared as 4096 against the squared distance, which spares
            // the square root.
            const float reach = b->ballRadius + 60.0f;
            if ((*b->getAbsolutePosition() - c).lengthSquared() < reach * reach) out.push_back(b);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainSphereLoop);
} // namespace

BENCHMARK_MAIN();
