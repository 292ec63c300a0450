/*
 * Implements the recording geometry, the ball, the view and the fixture that ties them together.
 * The fixture lays out the grid and installs its view process-wide, ball() places objects whose
 * collision sphere matches their radius, and queries then reach hitSphere() through the geometry's
 * collision part. The interface parts forward reference counting to their geometry, so a part
 * pointer is good only while the geometry lives.
 */
#include "GridTestSupport.h"

#include <cmath>
#include <numbers>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace worldtest
{
IBase* TestGeometry::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == geom::IGeometry::IID || iid == geom::IGeometry::IID_Alias) return this;
    if (iid == geom::ICollisionMesh::IID && collides) return &collisionPart;
    if (iid == geom::ICollisionMeshData::IID && lodCount > 0) return &lodPart;
    if (iid == geom::IScalable::IID && scalable) return &scalePart;
    if (iid == rend::IResourcePriority::IID && prioritised) return &priorityPart;
    for (u32 m : markers)
        if (m == iid) return this;
    return nullptr;
}

void TestGeometry::render(IBase* context, IBase* renderer)
{
    lastContext = context;
    lastRenderer = renderer;
    if (drawLog) drawLog->push_back(label);
}

// Solves |start + t * direction - centre| = radius for the smaller t, where direction is the whole
// segment and so t must lie in 0..1. With radius 1 at the origin, start z = -3 and direction z =
// 4: a = 16, b = -24, c = 8, disc = 64, t = 0.5, and the hit is at z = -1.
bool TestGeometry::hitSphere(const Mat4& m, const Vec3& start, const Vec3& direction, Vec3& normal,
                             Vec3& point)
{
    ++segmentTests;
    lodTested.push_back(lod);
    const Vec3 centre = m.rows[3].xyz();
    const Vec3 v = start - centre;
    const float a = direction.lengthSquared();
    if (a == 0.0f) return false;
    const float b = 2.0f * direction.dot(v);
    const float c = v.lengthSquared() - radius * radius;
    // A start inside or on the sphere counts as a hit at the start itself, since the smaller root
    // would lie behind it or at it.
    if (c <= 0.0f)
    {
        point = start;
        normal = start - centre;
        if (normal.normalize() != 0) normal = Vec3(0.0f, 1.0f, 0.0f);
        return true;
    }
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return false;
    const float t = (-b - std::sqrt(disc)) / (2.0f * a);
    if (t < 0.0f || t > 1.0f) return false;
    point = start + direction * t;
    normal = (point - centre) * (1.0f / radius);
    return true;
}

TestGeometry& GridBall::attachGeometry()
{
    auto* g = new TestGeometry;
    setComponent(ComponentId::Geometry, g);
    g->release();
    return *g;
}

TestGeometry* GridBall::geometry() const
{
    return static_cast<TestGeometry*>(interfaceCast<geom::IGeometry>(
        const_cast<GridBall*>(this)->getComponent(ComponentId::Geometry, geom::IGeometry::IID)));
}

TestRenderView::TestRenderView() : fov(std::numbers::pi_v<float> * 0.5f)
{
    camera = Mat4::identity();
}

IBase* TestRenderView::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == rend::IRenderView::IID ? this : nullptr;
}

const rend::ViewFrustum* TestRenderView::getFrustum()
{
    // Rebuilt on each call, so changes to the camera, planes or angle show at once; the returned
    // pointer sees the next rebuild too.
    frustum.setPerspective(fov, 1.0f, nearPlane, farPlane);
    frustum.transform(camera);
    return &frustum;
}

void TestRenderView::placeAt(const Vec3& eye)
{
    camera = Mat4::identity();
    camera.rows[3] = Vec4(eye, 1.0f);
}

GridFixture::GridFixture() : view(new TestRenderView)
{
    manager().initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
    setCurrentRenderView(view);
}

GridFixture::~GridFixture()
{
    // The view is uninstalled before its release, and the objects go while the environment and
    // terrain members still exist.
    setCurrentRenderView(nullptr);
    manager().removeAllObjects();
    view->release();
}

GridBall* GridFixture::ball(const Vec3& p, float r, bool collision, bool withGeometry)
{
    auto* b = new (std::nothrow) GridBall(r);
    if (withGeometry) b->attachGeometry().radius = r;
    b->setFlags(ObjectFlags::IsVisible | (collision ? ObjectFlags::HasCollision : 0u), 0);
    b->setFlags(ObjectFlags::IsInGrid, 0);
    b->setAbsolutePosition(p);
    return b;
}
} // namespace worldtest
