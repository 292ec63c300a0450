// Player inputs for the control tests: every input mapped and preset to Unset, so that each
// write shows.
#pragma once

#include "input/PlayerInputSnapshot.h"

namespace inputtest
{
constexpr vesk::tyr3::f32 Unset = 0.7f;

inline vesk::tyr3::io::PlayerInputSnapshot presetInputs()
{
    vesk::tyr3::io::PlayerInputSnapshot inputs;
    inputs.mappedMask = ~vesk::tyr3::u64(0) >> (64 - vesk::tyr3::io::PlayerInputCount);
    for (vesk::tyr3::f32& v : inputs.values)
        v = Unset;
    return inputs;
}
} // namespace inputtest
