// Searches and walks over object trees (children through getFirstChild, then along the
// sibling chain), the world matrix of an object as its parent sees it, and the text
// forms of object references that the console reads and writes ("NoObject", a name, or
// "id" and the id).
//
//   IObject* turret = findObjectOfClass(tank->getFirstChild(), TurretClassId, 0);
//   setObjectFlagsRecursive(tank, ObjectFlags::IsVisible, 0);
//
// Sibling chains are walked in loops; only the depth of the tree recurses.
#pragma once

#include "world/IObject.h"
#include "world/LodInterfaces.h"

#include <string>
#include <vector>

namespace vesk::tyr3::world
{
class ObjectFlagFilter;

// The class id of the object's template; 0 without a template.
u32 objectClassId(IObject* o);

// Siblings before children: the first enabled object of classId from start along its
// sibling chain and below; an enabled object of stopClassId ends the search with null.
// A disabled object is neither matched nor entered; its later siblings are searched.
IObject* findObjectOfClass(IObject* start, u32 classId, u32 stopClassId);
// Children before siblings, disabled objects included: the first object of classId
// whose level-of-detail key equals value; an object of stopClassId hides its subtree
// and its later siblings.
IObject* findObjectInTree(IObject* start, u32 classId, u32 value, u32 stopClassId);
// Parent-relative matrix of a child, absolute matrix of a root.
const Mat4& getObjectWorldMatrix(IObject* o);
// Appends root and its subtree (depth first, children along their sibling chain) to out:
// a subtree whose root the stop filter passes is skipped, and only objects the accept
// filter passes (all without one) are appended. Under a level-of-detail object the walk
// goes on with that object's first child.
void collectObjectTree(IObject* root, std::vector<IObject*>& out, ObjectFlagFilter* stop,
                       ObjectFlagFilter* accept);
// setFlags on o, then on every descendant, depth first.
void setObjectFlagsRecursive(IObject* o, u32 set, u32 clear);

// "NoObject", the object's name, or "id" and its id.
std::string objectRefText(IObject* o);
// A word starting with "id" (any case) names an object by the number after it (0 when
// none), of the collision grid first, then of the rest; any other word an object by name.
// Null when none answers.
IObject* readObjectRef(const std::string& word);
} // namespace vesk::tyr3::world
