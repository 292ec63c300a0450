// One tick of player inputs: the record a player receives each tick and hands on to the
// object it drives. A value per player input (indexed by its "c_PI" console constant), the
// inputs the control map maps and those whose value came from an analog axis.
//
//   if (input.isActive(c_PIFire)) fire();
//   input.setInput(c_PIThrottle, 0.0f);   // only a mapped input takes a value
#pragma once

#include "input/InputVocabulary.h"

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot
{
    static constexpr u32 Count = PlayerInputCount;

    f32 values[Count] = {};
    u64 mappedMask = 0;
    u64 analogMask = 0;

    // Zeroes the values; the masks stay.
    void clear();
    // Whether the input is mapped; false beyond the last input.
    bool isSet(PlayerInputId id) const { return id < Count && (mappedMask >> id) & 1u; }
    // Stores the value of a mapped input; an unmapped one keeps its value, an id out of
    // range is logged and changes nothing.
    void setInput(PlayerInputId id, f32 value);
    // Mapped with a value above one half.
    bool isActive(PlayerInputId id) const { return isSet(id) && values[id] > 0.5f; }
    // Takes in the input of a later tick, when this one runs in the place of both: the
    // mouse's turns add up, a button pressed in either counts, any other axis takes the later
    // value.
    void foldLater(const PlayerInputSnapshot& later);
};
} // namespace vesk::tyr3::io
