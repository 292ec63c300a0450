// Player actions: the client condenses a tick of player input into a 24-byte numbered action
// and its PlayerActionManager sends the newest three in every packet; the server's manager
// for that connection hands every action it has not seen yet to the player's action queue.
// Nothing is acknowledged: each action rides in up to three consecutive packets.
//
//   PlayerAction action(input);
//   action.sequence = queue.nextNumber();
//   actions->pushAction(action);
#pragma once

#include "net/replication/StreamManager.h"

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::net
{
struct PlayerAction
{
    static constexpr u32 AxisCount = 6;
    static constexpr u32 AxisBits = 12;
    static constexpr u32 AxisMax = 4095;
    static constexpr u32 FirstButtonInput = 8;
    static constexpr u32 LastButtonInput = 33;
    static constexpr u32 CommunicationInput = 48;
    static constexpr u32 CommunicationBit = 40;
    static constexpr u32 WireBits = AxisCount * AxisBits + 32;

    // The action of an all-zero input: axes at the middle, no buttons, sequence 0.
    PlayerAction();
    // Axes 0-5 quantised to 0-4095 over -16..16, inputs 8-33 as button bits 0-25, input 48
    // as bit 40. The sequence is the caller's.
    explicit PlayerAction(const io::PlayerInputSnapshot& input);

    bool isPressed(u32 bit) const
    {
        return bit < 32 ? (buttons >> bit & 1u) : bit < 64 && (buttonsHigh >> (bit - 32) & 1u);
    }
    bool operator==(const PlayerAction&) const = default;

    u16 axes[AxisCount];
    u32 buttons = 0;
    // Bits 32-63; never sent.
    u32 buttonsHigh = 0;
    i32 sequence = 0;
};
static_assert(sizeof(PlayerAction) == 24);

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

    // The client's newest numbered action; the oldest of three leaves the history. True.
    bool pushAction(const PlayerAction& action);
    u32 getHistoryCount() const { return historyCount; }
    i32 getLastReceivedSequence() const { return lastReceivedSequence; }

private:
    PlayerAction history[HistorySize];
    u32 historyCount = 0;
    i32 lastReceivedSequence = -1;
    IPlayer* player = nullptr;
    PlayerAction receiveBuffer[ReceiveBufferSize];
};
} // namespace vesk::tyr3::net
