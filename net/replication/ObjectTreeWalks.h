// Walks over a world object and its children that take objects out of play and bring them
// back (state, physics, hidden flag, networkable mark) and drive a tree's update and
// physics. A walk visits the root, then the children in sibling order; without the all
// flag the activation family stops at player control objects (vehicles), the update family
// also at soldiers, and the update family never enters a disabled child.
//
//   deactivateObjectTree(tank, true);      // the whole tree gets state 10
//   if (isObjectDeactivated(tank)) ...
//   showObject(tank);                      // the first ghost update arrived
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::net
{
constexpr u32 SoldierClassId = 38035;

// State 0 on every object reached; their physics nodes switched on.
void activateObjectTree(world::IObject* object, bool all);
// State 10 on every object reached; their physics nodes switched off.
void deactivateObjectTree(world::IObject* object, bool all);
bool isObjectDeactivated(world::IObject* object);
// Resets the physics nodes and response physics of the objects reached.
void resetObjectTree(world::IObject* object, bool all);
void clearNetworkableMarkInTree(world::IObject* object, bool all);
// Clears (show) or sets (hide) the hidden flag of a root or a player control object.
void showObject(world::IObject* object);
void hideObject(world::IObject* object);
// The update operation of every object reached that is in the update list, and of the
// soldier a player control object carries.
void updateObjectTree(world::IObject* object, f32 value1, u32 value2, bool all);
// Children first, then the object: the node manager's step for every node it manages,
// disabled (deactivated) ones too; an object without such a node ends the walk below it.
void forEachPhysicsNodeInTree(world::IObject* object, bool all, f32 value);
// The response physics manager's pass for every object reached with a response component
// and flag bit 9.
void forEachResponsePhysicsInTree(world::IObject* object, bool all, f32 value);
} // namespace vesk::tyr3::net
