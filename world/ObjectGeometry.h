// Attaching geometry to world objects by geometry template name, and finding the geometry
// that stands for an object. The geometry subsystem sits above the world: it installs its
// source here at start-up, and world code (SimpleObject construction) attaches geometry
// through setObjectGeometry.
//
//   world::setObjectGeometrySource(&geometrySource);   // the geometry module's start-up
//   world::setObjectGeometry(object, "crate_m");       // false while there is no source
//   auto* portals = interfaceCast<geom::IPortalPolygons>(world::findObjectGeometryInterfaceA(o));
#pragma once

#include "foundation/IBase.h"

#include <string>

namespace vesk::tyr3::world
{
class IObject;

class IGeometrySource
{
public:
    virtual ~IGeometrySource() = default;
    // Makes an instance of the named geometry template and sets it as o's geometry
    // component; false when there is no such template or no instance.
    virtual bool attachGeometry(IObject* o, const std::string& geometryTemplateName) = 0;
};

// The source geometry is attached through (null: none); the caller keeps it alive.
void setObjectGeometrySource(IGeometrySource* source);
IGeometrySource* objectGeometrySource();

// Attaches the named geometry to o; false without a source, an object or a template.
bool setObjectGeometry(IObject* o, const std::string& geometryTemplateName);

// The geometry that stands for o (as IGeometry): its own, else that of its first child's
// level-of-detail object (at level 0), else that of the nearest LOD object whose selector
// is a distance-compare one (38065) below or beside its first child. owner receives o when
// the geometry is o's own. Null when there is none.
vesk::tyr3::IBase* findObjectGeometry(IObject* o, IObject** owner);
// The same search for a geometry that answers the portal polygons (A) or the collision
// mesh data (B): a geometry without that interface does not count.
vesk::tyr3::IBase* findObjectGeometryInterfaceA(IObject* o);
vesk::tyr3::IBase* findObjectGeometryInterfaceB(IObject* o);
} // namespace vesk::tyr3::world
