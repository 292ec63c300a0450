// The vehicle physics module: the five vehicle part templates (Engine, FloatingBundle,
// Spring, Wing, LandingGear) as registry classes, and a start-up that registers their
// "ObjectTemplate" console members, publishes the engine type constants (c_ETPlane ...)
// and enters the template type names.
//
//   classRegistry().registerModule(vehiclePhysicsModule());
//   vehiclePhysicsModule()->init();
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::world
{
ModuleClassList& vehiclePhysicsClasses();
ClassModule* vehiclePhysicsModule();
// The console members of the vehicle part templates and "Sound.startEngines".
io::ConsoleMethodList& vehiclePhysicsConsoleMethods();
} // namespace vesk::tyr3::world
