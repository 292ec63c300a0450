/*
 * Starts the engine's modules once per process, then lends physics tests an object grid, simple
 * bodies and a cube that answers collision queries in place of a real mesh. The fixture's
 * constructor has to run before the template and body helpers, because the managers they call are
 * made during start-up. Those managers and the physics system outlive a single test, so the
 * destructor empties them and puts gravity, wind and air density back.
 */
#include "PhysicsTestSupport.h"

#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "world/ObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleModule.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/VehiclePhysicsModule.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace physicstest
{
void startPhysicsWorld()
{
    // The initialiser of a local static runs once, so a second fixture skips the whole block.
    // Inside, registration comes first, then the singletons, then the init calls in the order of
    // registration.
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(memoryModule());
        registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        registry.registerModule(worldModule());
        registry.registerModule(worldTemplatesModule());
        registry.registerModule(worldConsoleModule());
        registry.registerModule(physics::physicsModule());
        registry.registerModule(vehiclePhysicsModule());
        registry.createSingletons();
        worldModule()->init();
        worldTemplatesModule()->init();
        worldConsoleModule()->init();
        physics::physicsModule()->init();
        vehiclePhysicsModule()->init();
        return true;
    }();
    (void)started;
}

CubeGeometry::CubeGeometry(const Vec3& half, u32 vertexMaterial, u32 faceMaterial)
    : faceMaterial(faceMaterial)
{
    // The low three bits of i choose the signs of x, y and z, so i = 5 gives (+x, -y, +z).
    for (int i = 0; i < 8; ++i)
    {
        geom::CollisionVertex v;
        v.x = (i & 1) ? half.x : -half.x;
        v.y = (i & 2) ? half.y : -half.y;
        v.z = (i & 4) ? half.z : -half.z;
        v.material = vertexMaterial;
        vertices.push_back(v);
    }
    box.min = -half;
    box.max = half;
    box.updateRadii();
}

// No reference is added on the way out. The face and data views pass addRef and release on to the
// cube, so one count covers all three.
IBase* CubeGeometry::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case geom::IGeometry::IID:
        return static_cast<geom::IGeometry*>(this);
    case geom::ICollisionMesh::IID:
        return &faceView;
    case geom::ICollisionMeshData::IID:
        return &data;
    default:
        return nullptr;
    }
}

// Moves the segment into the box's own axes and keeps the nearest entry through a face. The dot
// products undo the rotation only when the first three rows are perpendicular unit vectors, so the
// transform must not scale.
bool CubeGeometry::intersect(const Mat4& m, const Vec3& start, const Vec3& direction, Vec3& normal,
                             Vec3& point, float& facing, float& depth, u32* material)
{
    // material is read before it is written: a caller that passes in 0 goes straight through a
    // cube whose face material is 90.
    if (material && *material == 0 && faceMaterial == 90) return false;
    const Vec3 axes[3] = {m.rows[0].xyz(), m.rows[1].xyz(), m.rows[2].xyz()};
    const Vec3 origin = m.rows[3].xyz();
    const Vec3 rel = start - origin;
    const Vec3 s(rel.dot(axes[0]), rel.dot(axes[1]), rel.dot(axes[2]));
    const Vec3 d(direction.dot(axes[0]), direction.dot(axes[1]), direction.dot(axes[2]));
    const Vec3 half = box.max;
    float best = 2.0f;
    int bestAxis = -1;
    float bestSign = 0.0f;
    for (int a = 0; a < 3; ++a)
        for (float sign : {-1.0f, 1.0f})
        {
            if (d[a] * sign >= 0.0f) continue; // only faces the segment runs into
            // With half 0.5, start 2 and direction -3 on this axis, the upper face gives t = (0.5
            // - 2) / -3 = 0.5. The check above also drops a zero component, so the divisor is
            // never zero.
            const float t = (sign * half[a] - s[a]) / d[a];
            if (t < 0.0f || t > 1.0f || t >= best) continue;
            const Vec3 p = s + d * t;
            bool inside = true;
            for (int b = 0; b < 3; ++b)
                if (b != a && std::fabs(p[b]) > half[b] + 1e-4f) inside = false;
            if (!inside) continue;
            best = t;
            bestAxis = a;
            bestSign = sign;
        }
    if (bestAxis < 0) return false;
    normal = axes[bestAxis] * bestSign;
    point = start + direction * best;
    facing = direction.dot(normal);
    // Zero or negative on a hit: a segment from 2 with direction -3 ends at -1, which is 1.5 below
    // a face at 0.5, so depth is -1.5.
    depth = (start + direction - point).dot(normal);
    if (material) *material = faceMaterial;
    return true;
}

PhysicsFixture::PhysicsFixture()
{
    startPhysicsWorld();
    objectManager()->initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
}

PhysicsFixture::~PhysicsFixture()
{
    static_cast<ObjectManager*>(objectManager())->removeAllObjects();
    objectTemplateManager()->removeAllTemplates();
    system().setGravity(physics::DefaultGravity);
    system().setWind(Vec3());
    system().setAirDensityZeroAtHeight(physics::DefaultAirDensityZeroAtHeight);
}

SimpleObjectTemplate* PhysicsFixture::makeTemplate(const std::string& name, u8 physicsFlags)
{
    IObjectTemplate* t = objectTemplateManager()->createTemplateByTypeName("SimpleObject", name);
    auto* s = static_cast<SimpleObjectTemplate*>(t->castTo(SimpleObjectTemplate::ClassId));
    s->getSettings().physicsFlags = physicsFlags;
    return s;
}

IObject* PhysicsFixture::makeBody(SimpleObjectTemplate* t, const Vec3& position, const Vec3& half)
{
    IObject* o = t->createObject();
    if (!o) return nullptr;
    if (!(half == Vec3()))
    {
        auto* cube = new CubeGeometry(half);
        o->setComponent(ComponentId::Geometry, cube);
        // Gives up the creator's own reference, leaving the cube's life to the object.
        cube->release();
    }
    o->setAbsolutePosition(position);
    o->init();
    return o;
}

IPhysicsNode* PhysicsFixture::nodeOf(IObject* o)
{
    return interfaceCast<IPhysicsNode>(o->getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID));
}

IResponsePhysics* PhysicsFixture::responseOf(IObject* o)
{
    return interfaceCast<IResponsePhysics>(
        o->getComponent(ComponentId::ResponsePhysics, IResponsePhysics::IID));
}

IPhysicsSystem& PhysicsFixture::system()
{
    return *physics::physicsSystem();
}

bool CubeGeometrySource::attachGeometry(world::IObject* o, const std::string& name)
{
    const auto it = halves.find(name);
    if (it == halves.end()) return false;
    auto* cube = new CubeGeometry(it->second);
    o->setComponent(world::ComponentId::Geometry, cube);
    cube->release();
    return true;
}
} // namespace physicstest
