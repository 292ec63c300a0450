// The interface of a networkable through which a player takes and gives up its ownership
// (the game's player sets it on the networkables of the objects he drives).
//
//   if (auto* owner = queryInterfaceAs<INetworkableOwnership>(networkable))
//       owner->setOwningPlayerId(playerId);
#pragma once

#include "foundation/IBase.h"
#include "foundation/Types.h"

namespace vesk::tyr3::net
{
class INetworkableOwnership : public IBase
{
public:
    static constexpr u32 IID = 0x57f7b4d2;
    virtual i32 getOwningPlayerId() = 0;
    virtual void setOwningPlayerId(i32 id) = 0;

protected:
    ~INetworkableOwnership() override = default;
};
} // namespace vesk::tyr3::net
