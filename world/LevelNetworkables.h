// The network layer's descriptor registry as the level loader resets it: the registry installs
// itself while it exists; a stand-in does nothing until then.
//
//   levelNetworkables().reset();          // a new level: no descriptors, ids from the start
#pragma once

#include "foundation/Types.h"

#include <set>

namespace vesk::tyr3::world
{
class ILevelNetworkables
{
public:
    virtual ~ILevelNetworkables() = default;
    // Empties the descriptor tables and restarts the id counters.
    virtual void reset() = 0;
    // The template ids of every networked object registered so far, ascending.
    virtual std::set<u32> getRecordedTemplateIds() { return {}; }
};

ILevelNetworkables& levelNetworkables();
// Installs the registry (null: the stand-in again).
void setLevelNetworkables(ILevelNetworkables* networkables);
} // namespace vesk::tyr3::world
