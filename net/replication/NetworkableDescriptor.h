// A networkable descriptor: the networkables of one replicated unit (a player, a game-wide
// manager, or a world object with the sub-objects that travel with it), known on the wire
// by one network id. Entry i owns word i of the unit's state mask; the first networkable of
// an entry (its lead) writes the entry's state and every member reads it.
#pragma once

#include "foundation/Types.h"
#include "net/StateMask.h"

#include <vector>

namespace vesk::tyr3::net
{
class INetworkable;

struct NetworkableDescriptor
{
    static constexpr u32 MaxEntries = StateMask::WordCount;

    // The PCO value of the player control object it stands for; -1 for any other.
    i32 pcoValue = -1;
    u16 id = 0;
    std::vector<std::vector<INetworkable*>> entries;
    // A whole registered unit (not a player control object inside another's tree).
    bool isRoot = false;
    // The sum of the leads' state-mask bits: the least free room a stream must have.
    u32 maskBits = 0;

    // The lead of the first entry; null for a descriptor without entries.
    INetworkable* lead() const { return entries.empty() || entries[0].empty() ? nullptr : entries[0][0]; }
};

// How the objects of one template split into descriptors: per descriptor, its groups (the
// later entries), each a list of positions into the descriptor's object list.
using DescriptorLayout = std::vector<std::vector<std::vector<u32>>>;
} // namespace vesk::tyr3::net
