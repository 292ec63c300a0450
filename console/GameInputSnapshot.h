// One frame of game inputs as the input subsystem hands them to the console: a value per
// game input (indexed by its "c_GI" console constant) and a mask of the inputs that have
// a value this frame. The console treats an input as pressed when it is present and its
// value is above 0.5.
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
    u64 presentMask = 0;

    // Whether input index has a value this frame; false beyond the last input.
    bool isSet(u32 index) const { return index < Count && (presentMask >> index) & 1u; }
    // Present with a value above one half.
    bool isPressed(u32 index) const { return isSet(index) && values[index] > 0.5f; }
    void set(u32 index, f32 value)
    {
        if (index >= Count) return;
        values[index] = value;
        presentMask |= u64(1) << index;
    }
};
} // namespace vesk::tyr3::io
