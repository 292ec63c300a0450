// The physics pass with 500 bodies over flat ground: half resting on the ground, half
// thrown across it and dropped again every two seconds. Beside it the plain alternative:
// a loop that moves 500 points under gravity and holds them above the same ground.
#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "world/GeometryContracts.h"
#include "world/NullTerrain.h"
#include "world/ObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/SimpleObjectTemplate.h"
#include "world/WorldConsoleModule.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsPass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
constexpr int BodyCount = 500;
// Sixty steps of 1/30 s make the two seconds between resets. Both loops count passes, not time, so
// another step also changes how long a throw lasts.
constexpr float Step = 1.0f / 30.0f;
constexpr float Ground = geom::NullTerrain::GroundHeight;
constexpr float Spacing = 4.0f;

IObjectManager* startPhysicsBenchWorld()
{
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count. The static's initialiser runs on the first call only, so the modules are
    // set up once per process.
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(memoryModule());
        registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        registry.registerModule(worldModule());
        registry.registerModule(worldTemplatesModule());
        registry.registerModule(worldConsoleModule());
        registry.registerModule(physics::physicsModule());
        // The singletons are made after every module is registered and before the first init, so a
        // further module has to be registered above this line.
        registry.createSingletons();
        worldModule()->init();
        worldTemplatesModule()->init();
        worldConsoleModule()->init();
        physics::physicsModule()->init();
        return true;
    }();
    (void)started;
    return objectManager();
}

// A 1 m box whose collision mesh is its eight corners; its faces are never reached, the
// bodies being spaced apart.
class BenchBox final : public RefCounted<geom::IGeometry>
{
public:
    BenchBox() : data(*this)
    {
        // The three low bits of i pick the signs of x, y and z, which gives each corner once: i =
        // 5 (binary 101) is (0.5, -0.5, 0.5).
        for (int i = 0; i < 8; ++i)
            corners[i] = {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f, 0};
        box.min = Vec3(-0.5f, -0.5f, -0.5f);
        box.max = Vec3(0.5f, 0.5f, 0.5f);
        box.updateRadii();
    }
    // The mesh forwards its queries here, so either interface gives the same answers. The pointer
    // is returned without an added reference, and an unknown id gives null.
    IBase* queryInterface(u32 iid) override
    {
        if (iid == IBase::IID || iid == geom::IGeometry::IID) return static_cast<geom::IGeometry*>(this);
        return iid == geom::ICollisionMeshData::IID ? &data : nullptr;
    }
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(IBase*) override { return false; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return box.radius; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

private:
    // The mesh has no count of its own: its references are counted on the box, so holding the mesh
    // keeps alive the box that stores its corners.
    class Data final : public geom::ICollisionMeshData
    {
    public:
        explicit Data(BenchBox& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        void setCollisionLod(i32) override {}
        i32 getCollisionLod() override { return 0; }
        i32 getCollisionLodCount() override { return 0; }
        u32 getVertexCount() override { return 8; }
        const geom::CollisionVertex* getVertices() override { return owner.corners; }
        u32 getFaceCount() override { return 0; }
        const geom::CollisionFaceRecord* getFaces() override { return nullptr; }

    private:
        BenchBox& owner;
    };

    geom::CollisionVertex corners[8];
    BoundingBox box;
    Data data;
};

struct Bodies
{
    Bodies()
    {
        IObjectManager* m = startPhysicsBenchWorld();
        m->initGrid(Vec2(-500.0f, -500.0f), Vec2(500.0f, 500.0f), 0, Vec3());
        geom::currentTerrainInterface().setWaterLevel(-100.0f);
        auto* t =
            static_cast<SimpleObjectTemplate*>(objectTemplateManager()
                                                   ->createTemplateByTypeName("SimpleObject", "benchBox")
                                                   ->castTo(SimpleObjectTemplate::ClassId));
        // Set before the first createObject, so all 500 bodies come from a template that already
        // asks for mobile, collision and response physics.
        t->getSettings().physicsFlags = PhysicsFlags::IsBundable | PhysicsFlags::HasMobilePhysics |
                                        PhysicsFlags::HasCollisionPhysics | PhysicsFlags::HasResponsePhysics;
        for (int i = 0; i < BodyCount; ++i)
        {
            IObject* o = t->createObject();
            auto* g = new BenchBox;
            o->setComponent(ComponentId::Geometry, g);
            // The object has been handed the geometry, so the creator's reference is dropped here
            // and g is not used afterwards.
            g->release();
            o->init();
            objects.push_back(o);
        }
        reset();
    }
    ~Bodies()
    {
        static_cast<ObjectManager*>(objectManager())->removeAllObjects();
        objectTemplateManager()->removeAllTemplates();
    }

    static IPhysicsNode* node(IObject* o)
    {
        return interfaceCast<IPhysicsNode>(o->getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID));
    }
    // Even bodies on the ground, odd ones thrown from 5 m.
    void reset()
    {
        for (int i = 0; i < BodyCount; ++i)
        {
            // The bodies form 20 rows of 25, x from -50 to 46 and z from -40 to 36. Body 27 is
            // column 2 of row 1: x = -42, z = -36. As 25 is odd, resting and thrown bodies
            // alternate along both axes.
            const float x = float(i % 25) * Spacing - 50.0f;
            const float z = float(i / 25) * Spacing - 40.0f;
            const bool moving = i % 2 == 1;
            Mat4 m = Mat4::identity();
            // The position is the centre of the box: 0.5 puts its lower face on the ground, 5.5
            // leaves it 5 m to fall.
            m.rows[3] = Vec4(x, Ground + (moving ? 5.5f : 0.5f), z, 1.0f);
            objects[i]->setAbsoluteMatrix(m);
            // The state is reset before the new velocity is given, so the reset cannot undo the
            // throw. The resting bodies are woken as well, not just the thrown ones.
            node(objects[i])->resetState();
            node(objects[i])->wakeUp();
            if (moving) node(objects[i])->setVelocity(Vec3(1.5f, 0.0f, 0.5f));
        }
    }

    std::vector<IObject*> objects;
};

void BM_PhysicsPass500Bodies(benchmark::State& state)
{
    Bodies bodies;
    int pass = 0;
    for (auto _ : state)
    {
        physics::runPhysicsPass(Step);
        if (++pass % 60 == 0)
        {
            // Putting the bodies back is not part of the physics pass, so the clock is stopped for
            // it.
            state.PauseTiming();
            bodies.reset();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * BodyCount);
}
BENCHMARK(BM_PhysicsPass500Bodies)->Unit(benchmark::kMicrosecond);

// The plain alternative: 500 points, gravity and the ground, in a flat array.
void BM_PlainLoop500Points(benchmark::State& state)
{
    std::vector<Vec3> position(BodyCount), velocity(BodyCount);
    int pass = 0;
    auto reset = [&]
    {
        for (int i = 0; i < BodyCount; ++i)
        {
            position[i] =
                Vec3(float(i % 25) * Spacing, Ground + (i % 2 ? 5.5f : 0.5f), float(i / 25) * Spacing);
            velocity[i] = i % 2 ? Vec3(1.5f, 0.0f, 0.5f) : Vec3();
        }
    };
    reset();
    for (auto _ : state)
    {
        for (int i = 0; i < BodyCount; ++i)
        {
            // Velocity is advanced before position. A thrown point gains 0.491 m/s downwards per
            // pass and drops 0.016 m in the first; it reaches the ground in pass 25 and stays
            // there until the reset after pass 60.
            velocity[i].y += -14.73f * Step;
            position[i] += velocity[i] * Step;
            // Resting points come through here on every pass, because gravity has just moved them
            // below the limit. Clearing the whole velocity also ends the sideways drift on
            // landing.
            if (position[i].y < Ground + 0.5f)
            {
                position[i].y = Ground + 0.5f;
                velocity[i] = Vec3();
            }
        }
        benchmark::DoNotOptimize(position.data());
        if (++pass % 60 == 0) reset();
    }
    state.SetItemsProcessed(state.iterations() * BodyCount);
}
BENCHMARK(BM_PlainLoop500Points)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
