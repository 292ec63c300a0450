/*
 * Builds a small world for the AI's geometry tests: boxes that answer segment and mesh queries,
 * and a fixture that starts the AI with two sides, a grid and a render view. A test places a thing
 * with object() and can then give it an AI unit with attach(). The box hands out its mesh, face
 * data and polygons through queryInterface, and these parts share its reference count.
 */
#include "AiGeometryTestSupport.h"

#include "AIInterfaces/IAISettings.h"
#include "ai/AILifecycle.h"
#include "foundation/ClassRegistry.h"
#include "world/PhysicsInterfaces.h"
#include "world/SimpleObjectParts.h"
#include "world/WorldEnvironment.h"
#include "world/physics/PhysicsModule.h"

#include <algorithm>

namespace aitest
{
BoxGeometry::BoxGeometry(const Vec3& min, const Vec3& max, u32 material) : material(material)
{
    const f32 top = max.y;
    box.min = min;
    box.max = max;
    box.updateRadii();
    // The top square as two triangles.
    vertices = {{min.x, top, min.z, material},
                {max.x, top, min.z, material},
                {max.x, top, max.z, material},
                {min.x, top, max.z, material}};
    // Both triangles share the diagonal from corner 0 to corner 2.
    faces = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
}

IBase* BoxGeometry::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == geom::IGeometry::IID) return this;
    if (withMesh && iid == geom::ICollisionMesh::IID) return &mesh;
    if (withMesh && iid == geom::ICollisionMeshData::IID) return &data;
    if (!polygons.empty() && iid == geom::IPortalPolygons::IID) return &polygonPart;
    return nullptr;
}

// Narrows the stretch of the segment that lies inside all three slabs, in fractions of d. With a
// box from x = 4 to 6, a start at x = 0 and d.x = 10, the stretch is 0.4 to 0.6, so the hit is at
// x = 4 with normal.x = -1. On a miss the outputs are not written.
bool BoxGeometry::Mesh::intersectSegment(bool, const Mat4& m, const Vec3& start, const Vec3& d, Vec3& normal,
                                         Vec3& point, float&, float&, u32* materialOut)
{
    // The box moved by the matrix's translation: the segment's entry by the slab test.
    const Vec3 at = m.rows[3].xyz();
    const Vec3 lo = at + g.box.min, hi = at + g.box.max;
    f32 enter = 0.0f, leave = 1.0f;
    i32 axisIn = -1;
    const f32 s[3] = {start.x, start.y, start.z}, v[3] = {d.x, d.y, d.z}, a[3] = {lo.x, lo.y, lo.z},
              b[3] = {hi.x, hi.y, hi.z};
    for (i32 i = 0; i < 3; ++i)
    {
        // Parallel to this slab: a division by 0 is avoided, and the segment either misses
        // outright or is not limited by this axis.
        if (v[i] == 0.0f)
        {
            if (s[i] < a[i] || s[i] > b[i]) return false;
            continue;
        }
        f32 t0 = (a[i] - s[i]) / v[i], t1 = (b[i] - s[i]) / v[i];
        if (t0 > t1) std::swap(t0, t1);
        // A segment that starts inside the box never gets here, so its hit is the start point with
        // a zero normal.
        if (t0 > enter)
        {
            enter = t0;
            axisIn = i;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    point = start + d * enter;
    normal = Vec3();
    if (axisIn == 0) normal.x = v[0] > 0.0f ? -1.0f : 1.0f;
    if (axisIn == 1) normal.y = v[1] > 0.0f ? -1.0f : 1.0f;
    if (axisIn == 2) normal.z = v[2] > 0.0f ? -1.0f : 1.0f;
    if (materialOut) *materialOut = g.material;
    return true;
}

AiGeometryFixture::AiGeometryFixture() : view(new worldtest::TestRenderView)
{
    getAISettingsSetup()->setNSides(2);
    initAI(0);
    manager().initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
    world::setCurrentRenderView(view);
}

AiGeometryFixture::~AiGeometryFixture()
{
    // The view is taken out of use before its reference is released below.
    world::setCurrentRenderView(nullptr);
    manager().removeAllObjects();
    view->release();
}

worldtest::GridBall* AiGeometryFixture::object(const Vec3& p, const Vec3& size, u32 material)
{
    auto* b = new (std::nothrow) worldtest::GridBall(std::max({size.x, size.y, size.z, 1.0f}));
    if (size != Vec3())
    {
        auto* g = new BoxGeometry(size * -0.5f, size * 0.5f, material);
        b->setComponent(world::ComponentId::Geometry, g);
        g->release();
    }
    b->setFlags(world::ObjectFlags::IsVisible | world::ObjectFlags::HasCollision, 0);
    b->setFlags(world::ObjectFlags::IsInGrid, 0);
    b->setAbsolutePosition(p);
    return b;
}

BoxGeometry* AiGeometryFixture::geometryOf(world::IObject* o)
{
    // The cast is valid only for geometries that are a BoxGeometry, as object() makes them.
    return static_cast<BoxGeometry*>(
        interfaceCast<geom::IGeometry>(o->getComponent(world::ComponentId::Geometry, geom::IGeometry::IID)));
}

AiUnit* AiGeometryFixture::attach(AITemplate& t, world::IObject* o, i32 side)
{
    AiUnit* unit = AiUnitFactory::create(&t, 0, o);
    o->setComponent(world::ComponentId::AiUnitPart, unit);
    unit->release();
    unit->initialize();
    if (side != 0) unit->setSide(side);
    return unit;
}
} // namespace aitest
