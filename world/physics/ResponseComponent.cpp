/*
 * Gives response components their link to the object tree: it finds the collision geometry of an
 * owner and threads the collidable parts below a root object into a singly linked chain. The chain
 * is built lazily. setDirtyNextToCheck takes it apart, and the next updateNextToCheck on the root
 * gathers the parts again and relinks them. Geometry lookups are cached behind invalid flags,
 * while the collision detail level is chosen anew on each request, because it is state of the mesh
 * itself.
 */
#include "world/physics/ResponseComponent.h"

#include "foundation/Log.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/ObjectTreeSearch.h"
#include "world/physics/PhysicsMath.h"

#include <vector>

namespace vesk::tyr3::world::physics
{
namespace
{
// The parts gathered by updateNextToCheck (process-wide, not re-entrant).
std::vector<IResponsePhysics*>& chainScratch()
{
    // The list keeps its capacity between rebuilds; its pointers hold no references and are meant
    // only for the rebuild that filled it.
    static std::vector<IResponsePhysics*> list;
    return list;
}

// Visiting o: o's part, then the visit of its next sibling, then that of its first child
// (siblings before children).
void appendCollidableParts(IObject* o, std::vector<IResponsePhysics*>& out)
{
    if (!o) return;
    if (IResponsePhysics* r = responseOf(o); r && r->isCollidable()) out.push_back(r);
    // With children A and B, where A has child A1 and B has child B1, the order is A, B, B1, A1.
    appendCollidableParts(o->getNextSibling(), out);
    appendCollidableParts(o->getFirstChild(), out);
}

IBase* geometryComponent(IObject* o)
{
    return o ? o->getComponent(ComponentId::Geometry, geom::IGeometry::IID) : nullptr;
}

// The geometry of the level-of-detail object below o: through its first child's
// level-of-detail part, else the first level object below it (player control objects
// skipped). Asked with the most detailed level selected.
IBase* lodGeometryBelow(IObject* o)
{
    IObject* first = o ? o->getFirstChild() : nullptr;
    if (!first) return nullptr;
    LodPhysicsQueryScope query;
    if (queryInterfaceAs<ILodObject>(first))
        if (IBase* g = geometryComponent(first->getFirstChild())) return g;
    IObject* level = findObjectOfClass(first->getFirstChild(), PhysicsClassId::LodLevel,
                                       PhysicsClassId::PlayerControlObject);
    return geometryComponent(level);
}
} // namespace

IResponsePhysics* responseOf(IObject* o)
{
    return o ? interfaceCast<IResponsePhysics>(
                   o->getComponent(ComponentId::ResponsePhysics, IResponsePhysics::IID))
             : nullptr;
}

IObject* rootObjectOf(IObject* o)
{
    return o ? o->getRootParent() : nullptr;
}

const Vec3& ResponseComponent::zeroVector()
{
    static const Vec3 zero;
    return zero;
}

void ResponseComponent::setDirtyNextToCheck()
{
    // A dirty chain has already been taken apart, so repeated calls cost nothing.
    if (chainDirty) return;
    chainDirty = true;
    if (owner && owner->getParent()) KV_LOG_ERROR << "setDirtyNextToCheck on non root parent!";
    for (IResponsePhysics* r = nextToCheck; r;)
    {
        // The successor is read before the reset, which may clear the link the walk depends on.
        IResponsePhysics* next = r->getNextToCheck();
        r->resetNextToCheck();
        r = next;
    }
    nextToCheck = nullptr;
}

IResponsePhysics* ResponseComponent::updateNextToCheck()
{
    // Only a root without a parent builds a chain; a child returns the link its root gave it.
    if (!chainDirty || !owner || owner->getParent()) return nextToCheck;
    chainDirty = false;
    std::vector<IResponsePhysics*>& parts = chainScratch();
    parts.clear();
    {
        LodPhysicsQueryScope query;
        appendCollidableParts(owner->getFirstChild(), parts);
    }
    IResponsePhysics* previous = this;
    for (IResponsePhysics* r : parts)
    {
        if (previous == this)
            nextToCheck = r;
        else
            previous->setNextToCheck(r);
        previous = r;
    }
    // The last part is ended explicitly, as it may still hold a link from an earlier chain. Parts
    // A and B give this, A, B, null.
    if (previous == this)
        nextToCheck = nullptr;
    else
        previous->setNextToCheck(nullptr);
    return nextToCheck;
}

bool ResponseComponent::isCollidable()
{
    if (!owner || !(owner->flags & ObjectFlags::HasCollision) || !geometryComponent(owner)) return false;
    geom::ICollisionMeshData* mesh = getCollisionMesh(1);
    return mesh && mesh->getVertexCount() != 0 && getCollisionGeometry(1);
}

geom::ICollisionMeshData* ResponseComponent::getCollisionMesh(i32 level)
{
    if (meshCacheInvalid)
    {
        IBase* g = geometryComponent(owner);
        // A geometry that offers no mesh data is treated like a missing one, and the
        // level-of-detail objects below are tried.
        if (!g || !queryInterfaceAs<geom::ICollisionMeshData>(g)) g = lodGeometryBelow(owner);
        cachedMesh = queryInterfaceAs<geom::ICollisionMeshData>(g);
        meshCacheInvalid = false;
    }
    if (cachedMesh)
        if (const i32 count = cachedMesh->getCollisionLodCount(); count != 0)
            cachedMesh->setCollisionLod(level < count && level >= 0 ? level : 0);
    return cachedMesh;
}

geom::ICollisionMesh* ResponseComponent::getCollisionGeometry(i32 level)
{
    // Called for its side effect: it selects the requested detail level before the geometry is
    // handed out.
    getCollisionMesh(level);
    if (geometryCacheInvalid)
    {
        IBase* g = geometryComponent(owner);
        if (!g && owner && (owner->flags & LodGeometryFlag)) g = lodGeometryBelow(owner);
        cachedGeometry = queryInterfaceAs<geom::ICollisionMesh>(g);
        geometryCacheInvalid = false;
    }
    return cachedGeometry;
}

IResponsePhysics* ResponseComponent::getRootResponse()
{
    // A component without an owner acts as its own root; with one, the result is null if the root
    // object has no response component.
    return owner ? responseOf(owner->getRootParent()) : this;
}
} // namespace vesk::tyr3::world::physics
