/*
 * Forwards geometry attachment to the installed source and searches an object's surroundings for
 * the geometry that represents it. The three public searches share findGeometryAs and differ in
 * the interface they ask for and in whether the HasChildren flag is required.
 */
#include "world/ObjectGeometry.h"

#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/LodSwitches.h"
#include "world/ObjectTreeSearch.h"
#include "world/SimpleObject.h"

namespace vesk::tyr3::world
{
namespace
{
IGeometrySource* gGeometrySource = nullptr;

// The geometry of the LOD object's most detailed level as interface iid, or null.
IBase* levelZeroGeometry(IObject* lodObject, u32 iid)
{
    IObject* level = nullptr;
    {
        // The inner block limits the switch to the getFirstChild call; it has ended before the
        // component is asked for.
        ScopedLodFirstLevel detailed;
        level = lodObject->getFirstChild();
    }
    return level ? level->getComponent(ComponentId::Geometry, iid) : nullptr;
}

// Writes owner only when o's own geometry matches. For a hit further down, or none, the caller's
// variable keeps its value, so it needs initialising beforehand.
IBase* findGeometryAs(IObject* o, IObject** owner, u32 iid, bool needChildren)
{
    if (!o) return nullptr;
    if (IBase* g = o->getComponent(ComponentId::Geometry, iid))
    {
        if (owner) *owner = o;
        return g;
    }
    if (needChildren && !(o->flags & ObjectFlags::HasChildren)) return nullptr;
    IObject* first = o->getFirstChild();
    // A LOD object without a matching level-zero geometry does not end the search; it goes on
    // below.
    if (first && queryInterfaceAs<ILodObject>(first))
        if (IBase* g = levelZeroGeometry(first, iid)) return g;
    if (!first || objectClassId(first) == SimpleObject::PlayerControlTemplateClassId) return nullptr;
    IObject* candidate = nullptr;
    // A first child that is itself a distance-compare LOD object becomes the candidate, and
    // nothing below or beside it is searched.
    if (objectClassId(first) == TemplateClassId::LodObject &&
        lodSelectorKey(queryInterfaceAs<ILodObject>(first)) == LodSelectorClassId::DistCompare)
        candidate = first;
    else
    {
        candidate =
            findObjectInTree(first->getFirstChild(), TemplateClassId::LodObject,
                             LodSelectorClassId::DistCompare, SimpleObject::PlayerControlTemplateClassId);
        if (!candidate)
            candidate =
                findObjectInTree(first->getNextSibling(), TemplateClassId::LodObject,
                                 LodSelectorClassId::DistCompare, SimpleObject::PlayerControlTemplateClassId);
    }
    return candidate ? levelZeroGeometry(candidate, iid) : nullptr;
}
} // namespace

void setObjectGeometrySource(IGeometrySource* source)
{
    gGeometrySource = source;
}

IGeometrySource* objectGeometrySource()
{
    return gGeometrySource;
}

bool setObjectGeometry(IObject* o, const std::string& geometryTemplateName)
{
    return o && gGeometrySource && gGeometrySource->attachGeometry(o, geometryTemplateName);
}

IBase* findObjectGeometry(IObject* o, IObject** owner)
{
    return findGeometryAs(o, owner, geom::IGeometry::IID, true);
}

IBase* findObjectGeometryInterfaceA(IObject* o)
{
    // Passing false lets this search look at the first child even when o lacks the HasChildren
    // flag.
    return findGeometryAs(o, nullptr, geom::IPortalPolygons::IID, false);
}

IBase* findObjectGeometryInterfaceB(IObject* o)
{
    return findGeometryAs(o, nullptr, geom::ICollisionMeshData::IID, false);
}
} // namespace vesk::tyr3::world
