// StateMask: which of a replicated object's state blocks (up to 12 blocks of 32 bits each)
// changed and still have to reach a client. A plain value type kept in ghost records and in
// the records of sent packets.
//
//   StateMask pending = ghost.mask;
//   pending.combine(acknowledged, StateMask::ClearBits);
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::net
{
struct StateMask
{
    static constexpr u32 WordCount = 12;

    enum CombineOp : u32
    {
        Copy = 0,      // w = o
        Merge = 1,     // w = w | o
        ClearBits = 2, // w = w & ~o
        Intersect = 3, // w = w & o
    };

    u32 words[WordCount] = {};
    u32 blockCount = 0; // state blocks the mask covers, at most WordCount

    // Applies op to the twelve mask words; the block count stays. Unknown ops change nothing.
    void combine(const StateMask& other, u32 op)
    {
        for (u32 i = 0; i < WordCount; ++i)
        {
            const u32 w = words[i], o = other.words[i];
            switch (op)
            {
            case Copy:
                words[i] = o;
                break;
            case Merge:
                words[i] = w | o;
                break;
            case ClearBits:
                words[i] = w & ~o;
                break;
            case Intersect:
                words[i] = w & o;
                break;
            default:
                return;
            }
        }
    }

    // Sets every mask word to value; the block count stays.
    void fill(u32 value)
    {
        for (u32& w : words)
            w = value;
    }

    friend bool operator==(const StateMask&, const StateMask&) = default;
};
} // namespace vesk::tyr3::net
