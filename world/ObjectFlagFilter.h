// The flag-mask filter that object queries of the object manager and the cullers take:
// an object passes when its flag word holds every bit of the mask. Derived filters keep
// test and getMask and add their own testMore.
//
//   ObjectFlagFilter visible(ObjectFlags::IsVisible | ObjectFlags::IsInGrid);
//   culler->querySphere(&centre, 50.0f, &out, &visible);
#pragma once

#include "world/IObject.h"

namespace vesk::tyr3::world
{
class ObjectFlagFilter
{
public:
    explicit ObjectFlagFilter(u32 mask = 0) : mask(mask) {}
    virtual ~ObjectFlagFilter() = default;

    // True when every bit of the mask is set in o's flag word.
    virtual bool test(IObject* o) { return o && (o->flags & mask) == mask; }
    virtual u32 getMask() { return mask; }
    // Further test of derived filters; true here.
    virtual bool testMore(IObject*) { return true; }

    u32 mask;
};
} // namespace vesk::tyr3::world
