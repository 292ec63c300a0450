// The server's sink for received actions: each goes to the game player's action queue with
// the number the client gave it. Actions for anything but a game player with a queue are
// dropped.
//
//   static PlayerQueueSink sink;
//   setPlayerActionSink(&sink);
#pragma once

#include "net/replication/PlayerActionManager.h"

namespace vesk::tyr3::net
{
class PlayerQueueSink final : public IPlayerActionSink
{
public:
    void appendPlayerAction(IPlayer* player, const PlayerAction& action) override;
};
} // namespace vesk::tyr3::net
