// A packed array of flags, 32 to a word: bit i is the bit of value 1 << (i % 32) of word
// i / 32. The search-map grids mark cells with it (cell x, y of a grid w wide is bit w*y + x).
#pragma once

#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3::ai
{
class BitArray
{
public:
    // bitCount bits, all clear.
    explicit BitArray(u32 bitCount = 0) : bitCount(bitCount), words((bitCount + 31) / 32, 0u) {}

    // Sets the bit; an index at or past the end is refused.
    bool set(u32 index)
    {
        if (index >= bitCount) return false;
        words[index / 32] |= 1u << (index % 32);
        return true;
    }
    bool test(u32 index) const { return index < bitCount && (words[index / 32] >> (index % 32) & 1u) != 0; }

    u32 getBitCount() const { return bitCount; }
    // The words, for owners that test and clear bits of the same layout themselves.
    const std::vector<u32>& getWords() const { return words; }
    std::vector<u32>& getWords() { return words; }

private:
    u32 bitCount;
    std::vector<u32> words;
};
} // namespace vesk::tyr3::ai
