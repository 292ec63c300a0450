/*
 * Builds planes of a view volume in camera space, derives its corners and bounding sphere, and
 * tests boxes against it. The setters here change local planes, while intersectsFrustum reads the
 * world planes, so a transform has to come between them. Corners are computed on demand from the
 * local side planes, the stored near and far distances and the current matrix.
 */
#include "ENGINE/RendPCDX8/ViewFrustum.h"

#include <cmath>

namespace vesk::tyr3::rend
{
void ViewFrustum::setOrthographic(float width, float height, float nearDistance, float farDistance)
{
    float w = width * 0.5f, h = height * 0.5f;
    localPlanes[Left] = Plane(Vec3(-1.0f, 0.0f, 0.0f), Vec3(-w, 0.0f, 0.0f));
    localPlanes[Right] = Plane(Vec3(1.0f, 0.0f, 0.0f), Vec3(w, 0.0f, 0.0f));
    localPlanes[Top] = Plane(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, h, 0.0f));
    localPlanes[Bottom] = Plane(Vec3(0.0f, -1.0f, 0.0f), Vec3(0.0f, -h, 0.0f));
    // Outside means n.p + d > 0, hence the positive near and negative far offset: with near 1, a
    // point at z 0.5 gives -0.5 + 1 = 0.5 and is outside.
    localPlanes[Near] = Plane(Vec3(0.0f, 0.0f, -1.0f), nearDistance);
    localPlanes[Far] = Plane(Vec3(0.0f, 0.0f, 1.0f), -farDistance);
}

void ViewFrustum::setNearPlane(float nearD)
{
    // Written as a negation so that NaN is rejected too.
    if (!(nearD > 0.0f)) return;
    localPlanes[Near] = Plane(Vec3(0.0f, 0.0f, -1.0f), nearD);
    nearDistance = nearD;
}

void ViewFrustum::setFarPlane(float farD)
{
    if (!(farD > 0.0f)) return;
    localPlanes[Far] = Plane(Vec3(0.0f, 0.0f, 1.0f), -farD);
    farDistance = farD;
}

void ViewFrustum::setFieldOfView(float fieldOfView, float aspect)
{
    setPerspective(fieldOfView, aspect, nearDistance, farDistance);
}

void ViewFrustum::computeCorners()
{
    // x or y of a side plane through the eye at depth z; 0 for a plane parallel to the axis.
    auto side = [](float along, float across, float z)
    { return across == 0.0f ? 0.0f : -(along / across) * z; };
    const Vec3& l = localPlanes[Left].normal;
    const Vec3& r = localPlanes[Right].normal;
    const Vec3& t = localPlanes[Top].normal;
    const Vec3& b = localPlanes[Bottom].normal;
    for (int i = 0; i < 8; ++i)
    {
        float z = i < 4 ? nearDistance : farDistance;
        // Index 6 is binary 110: far, right, bottom.
        bool right = (i & 2) != 0, top = (i & 1) != 0;
        // Solves n.x * x + n.z * z = 0 for x: a right normal of (0.8, 0, -0.6) at z 4 gives x 3.
        float x = right ? side(r.z, r.x, z) : side(l.z, l.x, z);
        float y = top ? side(t.z, t.y, z) : side(b.z, b.y, z);
        localCorners[i] = Vec3(x, y, z);
        matrix.transformPoint(localCorners[i], worldCorners[i]);
    }
}

void ViewFrustum::getBoundingSphere(Vec3& centre, float& radius)
{
    computeCorners();
    Vec3 sum;
    for (const Vec3& c : worldCorners)
        sum += c;
    // The centre is the mean of the corners, so the sphere encloses the volume but need not be the
    // smallest one.
    centre = sum * 0.125f;
    float largest = 0.0f;
    for (const Vec3& c : worldCorners)
    {
        float d = (c - centre).lengthSquared();
        if (d > largest) largest = d;
    }
    radius = std::sqrt(largest);
}

bool intersectsFrustum(const BoxCorners& box, const Frustum& frustum)
{
    u32 all = 0x3F;
    for (const Vec3& p : box.points)
    {
        u32 mask = 0;
        for (int i = 0; i < Frustum::PlaneCount; ++i)
            if (frustum.worldPlanes[i].distance(p) > 0.0f) mask |= 1u << i;
        // A bit survives only if all corners are outside that plane. A box that lies outside the
        // volume, but not wholly beyond one single plane, therefore still counts as intersecting.
        all &= mask;
    }
    return all == 0;
}
} // namespace vesk::tyr3::rend
