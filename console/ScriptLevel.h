// One execution level of a console: its variables ("v_" names) and constants ("c_"
// names), and the block state of the script lines that run in it (rem and no-execution
// blocks, the open "if", a "while" body being recorded, "return"). A console keeps ten
// of them as a stack; "if" blocks, loop passes and run scripts open deeper levels.
#pragma once

#include "foundation/Types.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::tyr3::io
{
// Orders names without regard to case, comparing lower-case letters ("_" before letters).
struct ConsoleNameLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const
    {
        const std::size_t n = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            if (a[i] == b[i]) continue;
            const unsigned char ca = lowerLetter(a[i]), cb = lowerLetter(b[i]);
            if (ca != cb) return ca < cb;
        }
        return a.size() < b.size();
    }
    static unsigned char lowerLetter(char c)
    {
        return (unsigned char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
};

struct ScriptLevel
{
    using Values = std::map<std::string, std::string, ConsoleNameLess>;

    Values variables;
    Values constants;
    bool recordingLoop = false;
    std::vector<std::string> loopLines;
    i32 nestedLoopCount = 0;
    std::string loopCondition[3];
    i32 remDepth = 0;
    i32 noExecutionDepth = 0;
    i32 skippedIfDepth = 0;
    bool branchActive = false;
    bool branchTaken = false;
    bool insideIf = false;
    bool elseSeen = false;
    bool returned = false;
    // "if" blocks refused because the level stack was full: their lines are skipped up
    // to the matching "endIf".
    i32 refusedIfDepth = 0;

    void reset();
};
} // namespace vesk::tyr3::io
