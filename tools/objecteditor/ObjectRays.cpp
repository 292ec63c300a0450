/*
 * Does the ray arithmetic behind mouse picking: direct formulas for the cursor point, the cube and
 * the sphere, and a change into the object's own space for meshes. The cube and sphere tests
 * expect a ray already shifted so that the shape sits at the coordinate origin. The terrain test
 * is the geometry test with an identity placement.
 */
#include "tools/objecteditor/ObjectRays.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::tool
{
Vec3 screenToViewPoint(rend::IRenderView* camera, f32 x, f32 y)
{
    const f32 fov = camera->getFieldOfView();
    const f32 depth = camera->getNearPlane() + 10.0f;
    const f32 aspect = camera->getAspect();
    // The angle is in radians, and k is half the view's height at depth 1, so only x needs the
    // aspect. With a near plane of 0.5, a 90 degree angle and the cursor at (0, 1) the point is
    // (0, 10.5, 10.5).
    const f32 k = std::tan(std::clamp(fov * 0.5f, -1000.0f, 1000.0f));
    return Vec3(k * (x / aspect) * depth, k * y * depth, depth);
}

bool intersectRayCube(const Vec3& origin, const Vec3& direction, f32 s, f32* t)
{
    static const Vec3 normals[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    // From (0, 0, -5) along (0, 0, 1) with s = 1 the +Z face is tried before -Z, so *t becomes 6,
    // not 4.
    for (i32 i = 0; i < 6; ++i)
    {
        const f32 facing = normals[i].dot(direction);
        if (facing == 0.0f) continue;
        *t = -(normals[i].dot(origin) - s) / facing;
        const Vec3 p = origin + direction * *t;
        bool inside = true;
        // Face i is left out because rounding can put p slightly outside the very plane it was
        // computed on.
        for (i32 j = 0; j < 6 && inside; ++j)
            if (j != i && normals[j].dot(p) - s > 0.0f) inside = false;
        if (inside) return true;
    }
    return false;
}

bool intersectRaySphere(const Vec3& o, const Vec3& d, f32 r, f32* t)
{
    const f32 a = d.dot(d);
    if (a == 0.0f) return false;
    const f32 b = 2.0f * o.dot(d);
    const f32 c = o.dot(o) - r * r;
    // The quadratic's discriminant over 4a^2, so its root is half the gap between the two
    // crossings. For o = (0, 0, -5), d = (0, 0, 2), r = 1 it is 6.25 - 6 = 0.25 and *t = 2.5 - 0.5
    // = 2.
    const f32 q = b * b / (4.0f * a * a) - c / a;
    if (q < 0.0f) return false;
    *t = -b / (2.0f * a) - std::sqrt(q);
    return true;
}

bool intersectRayGeometry(const Mat4& m, geom::ICollisionMesh* geometry, const Vec3& origin,
                          const Vec3& direction, Vec3* hit)
{
    if (!geometry) return false;
    Mat4 inverse;
    // This inverse holds for rotation and translation only; a scale in m would bend the local ray.
    inverse.setInverseOrthonormal(m);
    Vec3 localOrigin, localDirection;
    inverse.transformPoint(origin, localOrigin);
    inverse.rotateVector(direction, localDirection);
    Vec3 normal, point;
    f32 extra = 0.0f, depth = 0.0f;
    if (!geometry->intersectSegment(false, Mat4::identity(), localOrigin, localDirection, normal, point,
                                    extra, depth, nullptr))
        return false;
    m.transformPoint(point, *hit);
    return true;
}

bool intersectRayTerrain(const Vec3& origin, const Vec3& direction, Vec3* hit)
{
    // Asked every time: the level's next terrain replaces the current one.
    auto* terrain = queryInterfaceAs<geom::ICollisionMesh>(geom::getCurrentTerrain());
    return terrain && intersectRayGeometry(Mat4::identity(), terrain, origin, direction, hit);
}

f32 getObjectExtent(world::IObject* object, const Vec3& direction)
{
    Mat4 inverse;
    inverse.setInverseOrthonormal(*object->getAbsoluteMatrix());
    Vec3 local;
    inverse.rotateVector(direction, local);
    auto* mesh = queryInterfaceAs<geom::ICollisionMeshData>(
        object->getComponent(world::ComponentId::Geometry, geom::ICollisionMeshData::IID));
    if (!mesh || mesh->getVertexCount() == 0 || !mesh->getVertices()) return 0.0f;
    const geom::CollisionVertex* points = mesh->getVertices();
    // Starting from a real point instead of 0 lets the extent be negative when every point lies
    // behind the object's origin.
    f32 extent = local.dot(points[0].position());
    for (u32 i = 1; i < mesh->getVertexCount(); ++i)
        extent = std::max(extent, local.dot(points[i].position()));
    return extent;
}
} // namespace vesk::tyr3::tool
