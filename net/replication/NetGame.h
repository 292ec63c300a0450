// What the net messages ask of the current game object (interface 120003, answered by the
// game server and the game client): a client has created an object, a client has confirmed
// the ids after a level restart. A game that does not answer it hears nothing.
#pragma once

#include "foundation/IBase.h"
#include "foundation/Types.h"

namespace vesk::tyr3::net
{
class INetGame : public IBase
{
public:
    static constexpr u32 IID = 120003;

    // The client of the connection holds the object of netId: the server may replicate it.
    virtual void objectCreatedOnConnection(u32 connectionId, u16 netId) = 0;
    // The client of the connection has taken the server's ids after a level restart.
    virtual void resyncConfirmed(u32 connectionId) = 0;

protected:
    ~INetGame() override = default;
};

// The current game object, as the game installs it while one exists (null otherwise).
void setCurrentGameObject(IBase* game);
IBase* currentGameObject();
// The current game object's INetGame, or null.
INetGame* currentNetGame();
} // namespace vesk::tyr3::net
