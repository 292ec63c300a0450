// Where simple objects of decal-emitter templates get their decal set. The effects library
// keeps the decal manager and installs it here when it is made; the world, below it, only
// asks. A set is the object's component 50500 and knows its object through
// IObjectComponent::setOwner; the object clears the owner when it goes.
//
//   if (IDecalSetSource* source = decalSetSource())
//       if (IObjectComponent* set = source->createDecalSetComponent()) { ...; set->release(); }
#pragma once

#include "world/IObject.h"

namespace vesk::tyr3::world
{
class IDecalSetSource
{
public:
    virtual ~IDecalSetSource() = default;
    // A new, empty decal set with one reference for the caller; null when none is made.
    virtual IObjectComponent* createDecalSetComponent() = 0;
};

// The source sets come from (null: none; the caller keeps it alive).
void setDecalSetSource(IDecalSetSource* source);
IDecalSetSource* decalSetSource();
} // namespace vesk::tyr3::world
