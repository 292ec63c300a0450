// Picking world objects with the mouse: the ray from the camera through the cursor, the
// objects a camera sees, the object a ray hits first and the root objects inside a screen
// box. The object editor's modes and the object assembler pick with these.
//
//   const MouseRay ray = mouseRay(camera, cursorX, cursorY);
//   if (world::IObject* hit = pickObjectOnRay(ray.origin, ray.point, camera)) ...
//
// Every function needs the camera; without one nothing is picked.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <list>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
}
namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::tool
{
struct MouseRay
{
    // The camera position.
    Vec3 origin;
    // The world point under the cursor 10 units beyond the near plane.
    Vec3 point;
};

// The camera's world matrix: the rigid inverse of its view matrix.
Mat4 cameraWorldMatrix(rend::IRenderView* camera);
// The cursor in normalised screen coordinates (-1..1, +y up, not clamped).
MouseRay mouseRay(rend::IRenderView* camera, f32 x, f32 y);

// The candidates of a pick and a box, in this order: the visible objects with collision (the
// still ones, then the moving ones, each root followed by its parts), then those without.
// Objects placed after the level loaded are among the moving ones' cullers, so they are
// found too. The soldier of the player who looks through the camera, and his parts, are
// never among them.
void getObjectsInView(rend::IRenderView* camera, std::vector<world::IObject*>& out);

// How a pick treats an object whose geometry answers rays but is missed.
enum class MissedGeometry
{
    Skip,
    // Tested like an object without such geometry: within 3 units of its position.
    NearPosition,
};

// Which of the hits along a ray a pick takes.
enum class PartHits
{
    // The nearest.
    Nearest,
    // The nearest, except that an object hit only within 3 units of its position yields to an
    // object of its own tree whose geometry is hit (the wheels and the body round a car's
    // engine can be picked).
    OwnGeometryFirst,
};

// The object nearest along the ray from origin through point; the first in the candidate list
// wins a tie. An object whose bounding sphere holds the camera is never picked. Null for no
// hit or no camera.
world::IObject* pickObjectOnRay(const Vec3& origin, const Vec3& point, rend::IRenderView* camera,
                                MissedGeometry missed = MissedGeometry::Skip,
                                PartHits parts = PartHits::Nearest);

// The object at the top of o's parent chain (o itself for a root).
world::IObject* topLevelObject(world::IObject* o);
// The objects of the list that an edit changes by themselves, in list order: each object
// once, and none whose ancestor is in the list too (it goes along with that one).
std::vector<world::IObject*> independentObjects(const std::list<world::IObject*>& objects);

// The root objects inside the screen box between the two corners (normalised screen
// coordinates, any order) or less than 2 units outside its sides, and more than 2 units from
// the camera, in candidate order. Empty without a camera.
std::vector<world::IObject*> rootObjectsInBox(rend::IRenderView* camera, f32 x0, f32 y0, f32 x1, f32 y1);
} // namespace vesk::tyr3::tool
