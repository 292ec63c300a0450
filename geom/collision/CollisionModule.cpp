// The collision classes' module: CollisionMesh.Simple, CollisionMesh.Grid and
// PortalMesh.standard, in that order.
#include "geom/collision/CollisionGrid.h"
#include "geom/collision/CollisionMeshSimple.h"
#include "geom/collision/PortalMesh.h"
#include "geom/templates/GeometryModule.h"

namespace vesk::tyr3::geom
{
KV_MODULE_CLASS_LIST(collisionClasses)

namespace
{
KV_REGISTER_CLASS(collisionClasses, CollisionMeshSimple, CollisionMeshSimple::ClassId,
                  "vesk.tyr3.geom.CollisionMesh.Simple");
KV_REGISTER_CLASS(collisionClasses, CollisionGrid, CollisionGrid::ClassId,
                  "vesk.tyr3.geom.CollisionMesh.Grid");
KV_REGISTER_CLASS(collisionClasses, PortalMesh, PortalMesh::ClassId, "vesk.tyr3.geom.PortalMesh.standard");
} // namespace

// The module is made from the class list at the first call and never deleted, so a pointer to it
// stays good until the process ends. As a local static it is built once, even when two threads
// make the first call together.
ClassModule* collisionModule()
{
    static ClassModule* module = new StandardClassModule(collisionClasses());
    return module;
}
} // namespace vesk::tyr3::geom
