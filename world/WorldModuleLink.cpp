// Puts the world library into the program's module list: the object classes, the templates,
// the world singletons with their console front, then the physics and the vehicle parts;
// the networkable infos and classes (console object "NetworkableInfo") in the network slot.
#include "KVMainNewRend/ModuleList.h"
#include "world/NetworkableInfoManager.h"
#include "world/WorldConsoleModule.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/VehiclePhysicsModule.h"

namespace vesk::tyr3::world
{
namespace
{
const bool worldModulesInstalled = []
{
    kv::installModule(kv::ModuleSlot::World, worldModule(), kv::WorldPlace::Objects);
    kv::installModule(kv::ModuleSlot::World, worldTemplatesModule(), kv::WorldPlace::Objects + 1);
    kv::installModule(kv::ModuleSlot::World, worldConsoleModule(), kv::WorldPlace::Objects + 2);
    kv::installModule(kv::ModuleSlot::World, physics::physicsModule(), kv::WorldPlace::Physics);
    kv::installModule(kv::ModuleSlot::World, vehiclePhysicsModule(), kv::WorldPlace::Physics + 1);
    kv::installModule(kv::ModuleSlot::Network, networkableModule());
    return true;
}();
} // namespace
} // namespace vesk::tyr3::world
