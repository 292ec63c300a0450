// The geometry's class-registry modules.
//
//   geometryClassModule()      the template and geometry classes; its start-up makes the
//                              geometry's record pools (GeometryPools.h) and enters the
//                              template kinds' console members, its shutdown releases the pools
//   geometrySingletonModule()  the null height map and null terrain classes and the
//                              singletons "GeometryTemplateManager" and "HeightMap"; its
//                              start-up enters the GeometryTemplate console members
//   collisionModule()          CollisionMesh.Simple, CollisionMesh.Grid, PortalMesh.standard
//
// The application registers them with the class registry, creates the singletons and
// runs the start-up steps; it later puts the real height map class in the place of the
// null one (classRegistry().setSingletonClass("HeightMap", ...)).
#pragma once

#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::geom
{
ModuleClassList& geometryClasses();
ModuleClassList& geometrySingletonClasses();
ModuleClassList& collisionClasses();
ClassModule* geometryClassModule();
ClassModule* geometrySingletonModule();
ClassModule* collisionModule();

// The "HeightMap" singleton's variable.
IBase*& heightMapVariable();
} // namespace vesk::tyr3::geom
