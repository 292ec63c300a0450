// The components a SimpleObject template builds for its objects, as the world sees them:
// the physics node (component 50210), the response physics (50220) and the armour
// (50340); their interfaces are world/PhysicsInterfaces.h. The physics
// code implements them and registers its classes under the names below; while a class
// is missing, objects are simply built without that component. The armour is
// world/Armor.h's, declared in world/IArmor.h.
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "world/IArmor.h"
#include "world/PhysicsInterfaces.h"

namespace vesk::tyr3::world
{
class IObject;
class IObjectTemplate;

// Registry names of the component classes.
namespace PartClassName
{
inline constexpr const char* StaticPhysicsNode = "vesk.tyr3.world.PhysicsNode.Static";
inline constexpr const char* PointPhysicsNode = "vesk.tyr3.world.PhysicsNode.Point";
inline constexpr const char* BasicPhysicsNode = "vesk.tyr3.world.PhysicsNode.Basic";
inline constexpr const char* PointResponsePhysics = "vesk.tyr3.world.ResponsePhysics.Point";
inline constexpr const char* MobileResponsePhysics = "vesk.tyr3.world.ResponsePhysics.Basic";
inline constexpr const char* StaticResponsePhysics = "vesk.tyr3.world.ResponsePhysics.Static";
inline constexpr const char* Armor = "vesk.tyr3.world.Armor";
} // namespace PartClassName

} // namespace vesk::tyr3::world
