/*
 * Builds and tests the volumes used for culling: boxes, transformed box corners and a view
 * frustum. Box corners come from getCorner, which updateRadii and BoxCorners share, so its bit
 * order fixes the layout of both. Editing a box and refreshing its radii are separate steps. A
 * frustum also works in two stages: setPerspective fills the local planes, then transform derives
 * the world planes that contains reads, so a new perspective has no effect on contains until
 * transform runs again.
 */
#include "foundation/BoundingVolumes.h"

#include "foundation/Log.h"

#include <cmath>

namespace vesk::tyr3
{
Vec3 BoundingBox::getCorner(int i) const
{
    if (i < 0 || i > 7)
    {
        KV_LOG_ERROR << "Invalid corner index";
        return min;
    }
    // Index 5 is binary 101, so it gives max.x, min.y, max.z.
    return {(i & 4) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 1) ? max.z : min.z};
}

// Compares squared lengths and takes one root per radius. A box from (0,0,0) to (2,4,4) gets
// radius 6 from the origin and centreRadius 3 from its centre (1,2,2).
void BoundingBox::updateRadii()
{
    float far = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        float l = getCorner(i).lengthSquared();
        if (l > far) far = l;
    }
    radius = std::sqrt(far);
    Vec3 centre = getCenter();
    far = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        float l = (getCorner(i) - centre).lengthSquared();
        if (l > far) far = l;
    }
    centreRadius = std::sqrt(far);
    dirty = false;
}

void BoundingBox::extend(const Vec3& p)
{
    for (int a = 0; a < 3; ++a)
    {
        // Both bounds are tested independently, so on a box that starts with min above max, one
        // point can set both.
        if (p[a] > max[a]) max[a] = p[a];
        if (p[a] < min[a]) min[a] = p[a];
    }
    dirty = true;
}

Vec3 BoundingBox::getCenter() const
{
    return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
}

bool AABB::fromBytes(const u8 (&bytes)[24], u32 bytesRead, BoundingBox& box)
{
    if (bytesRead != 24)
    {
        KV_LOG_ERROR << "AABB::read: " << bytesRead << " of 24 bytes read";
        return false;
    }
    float v[6];
    for (int i = 0; i < 6; ++i)
    {
        // Assembling by shifts gives the same bits on any host byte order: 00 00 80 3F becomes
        // 0x3F800000, which is 1.0f.
        u32 bits = u32(bytes[4 * i]) | u32(bytes[4 * i + 1]) << 8 | u32(bytes[4 * i + 2]) << 16 |
                   u32(bytes[4 * i + 3]) << 24;
        std::memcpy(&v[i], &bits, 4);
    }
    box.min.set(v[0], v[1], v[2]);
    box.max.set(v[3], v[4], v[5]);
    box.updateRadii();
    return true;
}

void BoxCorners::setFromAABB(const BoundingBox& box)
{
    for (int i = 0; i < 8; ++i)
        points[i] = box.getCorner(i);
}

void BoxCorners::transform(const Mat4& m)
{
    for (auto& p : points)
        m.transformPoint(p, p);
}

// After transform an index no longer tells which corner is smallest, so every axis is searched
// over all eight points.
Vec3 BoxCorners::getMin() const
{
    Vec3 r = points[0];
    for (int i = 1; i < 8; ++i)
        for (int a = 0; a < 3; ++a)
            if (points[i][a] < r[a]) r[a] = points[i][a];
    return r;
}

Vec3 BoxCorners::getMax() const
{
    Vec3 r = points[0];
    for (int i = 1; i < 8; ++i)
        for (int a = 0; a < 3; ++a)
            if (points[i][a] > r[a]) r[a] = points[i][a];
    return r;
}

void Frustum::setPerspective(float fieldOfView, float aspect, float nearD, float farD)
{
    float h = fieldOfView * 0.5f;
    float a = h / aspect;
    float sa, ca, sh, ch;
    Math::sinCosClamped(a, sa, ca);
    Math::sinCosClamped(h, sh, ch);
    // The side planes pass through the origin, hence d = 0. The right edge direction (sa, 0, ca)
    // dotted with (ca, 0, -sa) is 0, so it lies in the plane.
    localPlanes[Left] = Plane(Vec3(-ca, 0.0f, -sa), 0.0f);
    localPlanes[Right] = Plane(Vec3(ca, 0.0f, -sa), 0.0f);
    localPlanes[Top] = Plane(Vec3(0.0f, ch, -sh), 0.0f);
    localPlanes[Bottom] = Plane(Vec3(0.0f, -ch, -sh), 0.0f);
    localPlanes[Near] = Plane(Vec3(0.0f, 0.0f, -1.0f), nearD);
    localPlanes[Far] = Plane(Vec3(0.0f, 0.0f, 1.0f), -farD);
    nearDistance = nearD;
    farDistance = farD;
}

void Frustum::transform(const Mat4& m)
{
    for (int i = 0; i < PlaneCount; ++i)
    {
        const Plane& local = localPlanes[i];
        // With a unit normal this is the plane's point nearest the origin; the near plane gives
        // (0, 0, nearD). Moving a point and the normal separately lets d be recomputed after
        // translation.
        Vec3 q = local.normal * -local.d;
        Vec3 normal, point;
        m.rotateVector(local.normal, normal);
        m.transformPoint(q, point);
        worldPlanes[i] = Plane(normal, -point.dot(normal));
    }
    matrix = m;
    position = m[3].xyz();
}

bool Frustum::contains(const Vec3& p) const
{
    // A point exactly on a plane has distance 0 and counts as inside.
    for (const Plane& plane : worldPlanes)
        if (plane.distance(p) > 0.0f) return false;
    return true;
}
} // namespace vesk::tyr3
