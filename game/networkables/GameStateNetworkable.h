// The networkable of a game-side replicated state that writes and reads itself: a player
// (KVPlayer), the score manager and the spawn-point manager's groups. It forwards the
// replication's calls to the owner's own updateStateMask, writeState and readState; it
// keeps no state of its own and saves none. The owner must outlive it.
//
//   RefPtr<INetworkable> n(makeGameStateNetworkable(player));
//   descriptors->registerNetworkable(n.get(), u16(2 * player->getPlayerId() + 1));
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace kv::game
{
class KVPlayer;
class ScoreManager;
class KVSpawnPointManager;
} // namespace kv::game

namespace vesk::tyr3::net
{
// Free-standing (no world object); null without an owner.
INetworkable* makeGameStateNetworkable(kv::game::KVPlayer* player);
INetworkable* makeGameStateNetworkable(kv::game::ScoreManager* scores);
INetworkable* makeGameStateNetworkable(kv::game::KVSpawnPointManager* spawnPoints);
} // namespace vesk::tyr3::net
