// The compact per-tick action of a player: six quantised axes and the button words of one
// tick of input, with the number the player's action queue gives it.
//
//   PlayerAction action(input);   // an all-zero input gives the neutral action
#pragma once

#include "foundation/Types.h"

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

// The action that runs in the place of an earlier and a later one, with the later one's
// number: a button pressed in either counts, the mouse's turns (axes 4 and 5) add up, the
// other axes take the later value.
PlayerAction foldActions(const PlayerAction& earlier, const PlayerAction& later);

// Turns an action back into the input record both ends apply: axes 0-5 to -16..16 in steps of
// 0.01, buttons 0-25 to inputs 8-33, bit 8 of the high word to input 48. The values are set
// and the inputs marked present; other present bits stay. True.
bool decodePlayerAction(const PlayerAction& action, io::PlayerInputSnapshot& out);
} // namespace vesk::tyr3::net
