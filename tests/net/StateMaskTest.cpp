/*
 * Combines, assigns and refills masks whose block counts differ on purpose, so a count carried
 * across by the wrong operation shows up. Operands and expected masks come from the same helper
 * and are compared whole.
 */
#include "net/StateMask.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
StateMask mask(u32 first, u32 last, u32 blocks)
{
    StateMask m;
    m.fill(first);
    m.words[StateMask::WordCount - 1] = last;
    m.blockCount = blocks;
    return m;
}
} // namespace

TEST(StateMask, combineAppliesItsOpToTheMaskWordsOnly)
{
    struct Case
    {
        u32 op;
        u32 first, last; // expected words 0..10 and 11
    };
    // this: 0b1100 / 0xF0000000, other: 0b1010 / 0x30000000
    const Case cases[] = {
        {StateMask::Copy, 0b1010, 0x30000000},
        {StateMask::Merge, 0b1110, 0xF0000000},
        {StateMask::ClearBits, 0b0100, 0xC0000000},
        {StateMask::Intersect, 0b1000, 0x30000000},
        {7, 0b1100, 0xF0000000},
        {4, 0b1100, 0xF0000000},
    };
    // ClearBits removes the other mask's bits: 0b1100 & ~0b1010 = 0b0100, and 0xF0000000 &
    // ~0x30000000 = 0xC0000000. The codes 7 and 4 leave the mask as it was.
    for (const Case& c : cases)
    {
        StateMask m = mask(0b1100, 0xF0000000, 3);
        m.combine(mask(0b1010, 0x30000000, 9), c.op);
        EXPECT_EQ(m, mask(c.first, c.last, 3)) << "op " << c.op;
    }
}

TEST(StateMask, assignmentCopiesTheBlockCountFillKeepsIt)
{
    const StateMask other = mask(0x1234, 0x5678, 5);
    StateMask m = mask(0, 0, 2);
    m = other;
    EXPECT_EQ(m.blockCount, 5u);

    StateMask cleared = mask(0xFFFFFFFF, 0xFFFFFFFF, 12);
    cleared.fill(0);
    cleared.combine(other, StateMask::Merge);
    EXPECT_EQ(cleared, mask(0x1234, 0x5678, 12));
}
