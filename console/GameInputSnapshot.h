// One tick of game inputs as the input subsystem records them and hands them to the shell
// and the console: a value per game input (indexed by its "c_GI" console constant), a mask
// of the inputs that the control map maps and a mask of those whose value came from an
// analog axis. An input counts as pressed when it is mapped and its value is above 0.5.
//
//   GameInputSnapshot inputs;
//   inputs.set(GameInputUp, 1.0f);
//   mainConsole->handleGameInput(inputs);
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::io
{
// The game inputs the console reads, by their console constant values.
enum GameInputIndex : u32
{
    GameInputUp = 3,
    GameInputDown = 4,
    GameInputScript1 = 7, // to GameInputScript1 + 4 for the fifth script key
    GameInputPageUp = 12,
    GameInputPageDown = 13,
};

struct GameInputSnapshot
{
    static constexpr u32 Count = 39;

    f32 values[Count] = {};
    u64 mappedMask = 0;
    u64 analogMask = 0;

    // Zeroes the values; the masks stay.
    void clear()
    {
        for (f32& v : values)
            v = 0.0f;
    }
    // Whether input index is mapped; false beyond the last input.
    bool isSet(u32 index) const { return index < Count && (mappedMask >> index) & 1u; }
    // Present with a value above one half.
    bool isPressed(u32 index) const { return isSet(index) && values[index] > 0.5f; }
    void set(u32 index, f32 value)
    {
        if (index >= Count) return;
        values[index] = value;
        mappedMask |= u64(1) << index;
    }
};
} // namespace vesk::tyr3::io
