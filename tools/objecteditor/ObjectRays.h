// The ray and screen functions the object editor's and the object assembler's modes pick
// with: the point under the cursor in front of the camera, and a ray against a cube, a
// sphere, a geometry, the terrain, and how far an object reaches in a direction. Vectors
// are rows (p x M); a ray is origin + t x direction, t in multiples of the direction.
//
//   Vec3 p = screenToViewPoint(view, cursorX, cursorY);   // view space, +z forward
//   float t;
//   if (intersectRaySphere(origin - centre, direction, radius, &t) && t > 0) ...
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::rend
{
class IRenderView;
}
namespace vesk::tyr3::world
{
class IObject;
}
namespace vesk::tyr3::geom
{
class ICollisionMesh;
}

namespace vesk::tyr3::tool
{
// The point under the normalised cursor (x, y in -1..1, +y up) on the plane 10 units beyond
// the camera's near plane, in view space.
Vec3 screenToViewPoint(rend::IRenderView* camera, f32 x, f32 y);
// The axis-aligned cube of faces at +-halfSize: the first face in the order +X, +Y, +Z, -X,
// -Y, -Z whose crossing lies on the cube (not the nearest); *t its parameter. A face the
// ray runs parallel to is never found.
bool intersectRayCube(const Vec3& origin, const Vec3& direction, f32 halfSize, f32* t);
// The sphere at the coordinate origin (origin is relative to its centre): *t the smaller
// root, which may be negative. False for a miss or a zero direction.
bool intersectRaySphere(const Vec3& origin, const Vec3& direction, f32 radius, f32* t);
// A geometry placed by the rigid transformation: *hit the world point where the segment
// origin .. origin + direction meets it; *hit is untouched on a miss.
bool intersectRayGeometry(const Mat4& transformation, geom::ICollisionMesh* geometry, const Vec3& origin,
                          const Vec3& direction, Vec3* hit);
// The same against the current terrain; false without a terrain that answers rays.
bool intersectRayTerrain(const Vec3& origin, const Vec3& direction, Vec3* hit);
// The largest dot product of the direction (turned into the object's space) with the
// object's geometry points; 0 without vertex geometry.
f32 getObjectExtent(world::IObject* object, const Vec3& direction);
} // namespace vesk::tyr3::tool
