// What the terrain and its water take from a render view each frame: the reach of the view
// (the far distance stretched to the frustum's corner) and the sphere test against the
// frustum's world planes.
//
//   float reach = terrainViewReach(view);
//   if (sphereOutsideFrustum(*view->getFrustum(), centre, radius)) continue;
#pragma once

#include "foundation/BoundingVolumes.h"

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace vesk::tyr3::geom
{
// far * |(tan(f / 2), tan(f * a / 2), 1)|, each angle held to -1000 .. 1000.
float terrainViewReach(rend::IRenderView* view);

// True when the sphere lies wholly outside one of the frustum's world planes.
inline bool sphereOutsideFrustum(const Frustum& frustum, const Vec3& centre, float radius)
{
    for (const Plane& p : frustum.worldPlanes)
        if (p.normal.dot(centre) + p.d > radius) return true;
    return false;
}
} // namespace vesk::tyr3::geom
