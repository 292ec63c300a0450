// A walk over an object's descendants with an explicit stack (no recursion along sibling
// chains): depth first, a parent before its children, children in their sibling order.
// The visitor answers whether to go below the object it was handed.
//
//   walkDescendants(root, [&](IObject* c) { draw(c); return true; });
#pragma once

#include "world/IObject.h"

#include <vector>

namespace vesk::tyr3::world
{
template <class Visit> void walkDescendants(IObject* o, Visit visit)
{
    std::vector<IObject*> walk;
    if (IObject* first = o->getFirstChild()) walk.push_back(first);
    while (!walk.empty())
    {
        IObject* c = walk.back();
        walk.pop_back();
        if (IObject* next = c->getNextSibling()) walk.push_back(next);
        if (!visit(c)) continue;
        if (IObject* first = c->getFirstChild()) walk.push_back(first);
    }
}
} // namespace vesk::tyr3::world
