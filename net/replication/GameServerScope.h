// What the descriptor registry asks of the game server (interface 120001 of the current
// game object): put a new descriptor into the connections' ghost managers, and take a
// removed one out of all of them. Only the game server answers it; a client has none.
#pragma once

#include "foundation/IBase.h"

namespace vesk::tyr3::net
{
struct NetworkableDescriptor;

class IGameServerScope : public IBase
{
public:
    static constexpr u32 IID = 120001;

    // For every ghosting connection: the priority from the distance to its control object
    // and the base priority; added to its ghost manager when in range.
    virtual void scopeRangedDescriptor(NetworkableDescriptor* descriptor) = 0;
    // Drops the descriptor's ghost from every connection.
    virtual void removeDescriptor(NetworkableDescriptor* descriptor) = 0;
    // Adds the descriptor to every ghosting connection with priority -1.
    virtual void addGlobalDescriptor(NetworkableDescriptor* descriptor) = 0;

protected:
    ~IGameServerScope() override = default;
};

// The current game object's server side, or null (no game, or a client).
IGameServerScope* currentGameServer();
} // namespace vesk::tyr3::net
