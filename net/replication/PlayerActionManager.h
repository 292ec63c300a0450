// Player actions: the client condenses a tick of player input into a 24-byte numbered action
// and its PlayerActionManager sends the newest three in every packet; the server's manager
// for that connection hands every action it has not seen yet to the player's action queue.
// Nothing is acknowledged: each action rides in up to three consecutive packets.
//
//   PlayerAction action(input);
//   action.sequence = queue.append({action})->sequence;
//   actions->pushAction(action);
#pragma once

#include "net/PlayerAction.h"
#include "net/replication/StreamManager.h"

namespace vesk::tyr3::net
{
// Takes the actions the server receives for a player (the player's action queue).
class IPlayerActionSink
{
public:
    virtual ~IPlayerActionSink() = default;
    virtual void appendPlayerAction(IPlayer* player, const PlayerAction& action) = 0;
};
// The installed sink; a stand-in drops the actions until the game installs its own.
IPlayerActionSink& playerActionSink();
void setPlayerActionSink(IPlayerActionSink* sink);

class PlayerActionManager final : public StreamManager
{
public:
    static constexpr u32 HistorySize = 3;
    static constexpr u32 CountBits = 4;
    static constexpr u32 ReceiveBufferSize = 6;

    PlayerActionManager();

    bool read(BitStream* stream) override;
    void packetDelivered(const SentPacketRecord*, const bool*) override {}
    i32 write(BitStream* stream, SentPacketRecord* record, u32 budgetBytes) override;
    // Without a player nothing is written.
    void setPlayer(IPlayer* newPlayer) override { player = newPlayer; }
    IPlayer* getPlayer() const { return player; }

    // The client's newest numbered action; the oldest of three leaves the history, folded
    // into the next one when no section carried it yet. True.
    bool pushAction(const PlayerAction& action);
    u32 getHistoryCount() const { return historyCount; }
    i32 getLastReceivedSequence() const { return lastReceivedSequence; }

private:
    PlayerAction history[HistorySize];
    u32 historyCount = 0;
    // The newest actions of the history that no written section carried yet.
    u32 unwritten = 0;
    i32 lastReceivedSequence = -1;
    IPlayer* player = nullptr;
    PlayerAction receiveBuffer[ReceiveBufferSize];
};
} // namespace vesk::tyr3::net
