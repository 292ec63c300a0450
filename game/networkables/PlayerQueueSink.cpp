/*
 * Finds the game player behind the given player and appends the action, under its own sequence
 * number, to that player's queue.
 */
#include "game/networkables/PlayerQueueSink.h"

#include "game/KVPlayer.h"

namespace vesk::tyr3::net
{
void PlayerQueueSink::appendPlayerAction(IPlayer* player, const PlayerAction& action)
{
    kv::game::KVPlayer* gamePlayer = kv::game::KVPlayer::from(player);
    kv::game::PlayerActionQueue* queue = gamePlayer ? gamePlayer->getActionBuffer() : nullptr;
    if (queue) queue->appendKeepingSequence({action, action.sequence});
}
} // namespace vesk::tyr3::net
