// Attaching geometry to world objects by geometry template name. The geometry subsystem
// sits above the world: it installs its source here at start-up, and world code
// (SimpleObject construction) attaches geometry through setObjectGeometry.
//
//   world::setObjectGeometrySource(&geometrySource);   // the geometry module's start-up
//   world::setObjectGeometry(object, "crate_m");       // false while there is no source
#pragma once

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
} // namespace vesk::tyr3::world
