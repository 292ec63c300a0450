// One execution level of a console: its variables ("v_" names) and constants ("c_"
// names), and the block state of the script lines that run in it (rem and no-execution
// blocks, the open "if", a "while" body being recorded, "return"). A console keeps ten
// of them as a stack; "if" blocks, loop passes and run scripts open deeper levels.
#pragma once

#include "foundation/StringHelpers.h"
#include "foundation/Types.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::tyr3::io
{
struct ScriptLevel
{
    using Values = std::map<std::string, std::string, NoCaseLess>;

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
    // Variable entries of earlier uses of the level, kept with their texts' storage for the
    // next variables made here (a loop pass makes the same ones again).
    std::vector<Values::node_type> spareVariables;
    static constexpr std::size_t MaxSpareVariables = 16;

    void reset();
    // The value of variable name (in any case), or null.
    std::string* findVariable(std::string_view name)
    {
        return const_cast<std::string*>(std::as_const(*this).findVariable(name));
    }
    const std::string* findVariable(std::string_view name) const
    {
        // A level holds a few variables: a walk that passes names of other lengths at once
        // beats the tree's ordered compares.
        if (variables.size() > MaxWalkedVariables)
        {
            const auto it = variables.find(name);
            return it != variables.end() ? &it->second : nullptr;
        }
        for (auto& [key, value] : variables)
            if (key.size() == name.size() && equalsNoCase(key, name)) return &value;
        return nullptr;
    }
    static constexpr std::size_t MaxWalkedVariables = 8;
    // Makes variable name (kept when it exists, in any case); answers whether it was made.
    bool makeVariable(const std::string& name, const std::string& value);
};
} // namespace vesk::tyr3::io
