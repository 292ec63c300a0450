// The view volume of a camera as six planes, in camera space and in world space, with its
// eight corner points and a bounding sphere on demand; and the box-against-frustum test.
//
//   ViewFrustum f;
//   f.setPerspective(fov, 0.75f, 0.1f, 1000.0f); f.transform(cameraToWorld);
//   BoxCorners box; box.setFromAABB(bounds); box.transform(objectToWorld);
//   if (intersectsFrustum(box, f)) draw();
//
// Plane normals point out of the volume (n.p + d > 0 is outside). Corner order: left-bottom-
// near, left-top-near, right-bottom-near, right-top-near, then the same four at the far plane.
#pragma once

#include "foundation/BoundingVolumes.h"

namespace vesk::tyr3::rend
{
struct ViewFrustum : Frustum
{
    Vec3 localCorners[8];
    Vec3 worldCorners[8];

    // A box of width x height along +z; near and far are not stored.
    void setOrthographic(float width, float height, float nearDistance, float farDistance);
    // Values <= 0 change nothing. The world planes need a transform afterwards.
    void setNearPlane(float nearDistance);
    void setFarPlane(float farDistance);
    // setPerspective with the stored near and far.
    void setFieldOfView(float fieldOfView, float aspect);
    // The corners from the side planes (which must pass through the eye), local and world.
    void computeCorners();
    void getBoundingSphere(Vec3& centre, float& radius);
};

// False when all eight corners lie outside one world plane (a conservative test).
bool intersectsFrustum(const BoxCorners& box, const Frustum& frustum);
} // namespace vesk::tyr3::rend
