// One execution level of a console: its variables ("v_" names) and constants ("c_"
// names), and the block state of the script lines that run in it (rem and no-execution
// blocks, the open "if", a "while" body being recorded, "return"). A console keeps ten
// of them as a stack; "if" blocks, loop passes and run scripts open deeper levels.
#pragma once

#include "console/ConsoleTypes.h"
#include "foundation/StringHelpers.h"
#include "foundation/Types.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::tyr3::io
{
// A variable's or constant's value: its text, and the value a reader last took from it (with
// an int whose text is not written yet, text() writes it).
struct ScriptValue
{
    mutable std::string storedText;
    mutable ConsoleValueCache cache;
    // False for a variable of an earlier use of its level, kept (with its text's room) to be
    // made again: no look-up finds it.
    bool live = true;

    const std::string& text() const
    {
        cache.writePendingText(storedText);
        return storedText;
    }
    std::size_t textSize() const { return cache.textSize(storedText); }
    // The value text with its cache (or null); a pending text stays pending.
    void assign(const std::string& value, const ConsoleValueCache* valueCache)
    {
        if (valueCache)
        {
            if (!valueCache->textPending) storedText = value;
            cache = *valueCache;
        }
        else
        {
            storedText = value;
            cache.clear();
        }
    }
};

// One of 64 bits picked by a name in any case.
inline u64 nameBit(std::string_view name)
{
    u64 h = name.size();
    for (char c : name)
        h = h * 31 + u8(toLowerAscii(c));
    return u64(1) << ((h * 0x9E3779B97F4A7C15ull) >> 58);
}

struct ScriptLevel
{
    using Values = std::map<std::string, ScriptValue, NoCaseLess>;

    Values variables;
    Values constants;
    // Changed whenever a name is added to the variables or constants, or they are emptied
    // (never to an earlier value): a word that found its value here with the same mark finds
    // the same entry again.
    u64 variablesMark = 0;
    u64 constantsMark = 0;
    // The name bits (nameBit) of the variables and of the constants here, or-ed: a level
    // without a name's bit has no such name.
    u64 variableNames = 0;
    u64 constantNames = 0;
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
    // The variables not dormant. A reset leaves the entries of a level with a few of them in
    // place, dormant, for the same names made again (a loop pass makes the same ones); a level
    // with more keeps their entries as spares, with their texts' storage, for the next names.
    std::size_t liveVariables = 0;
    static constexpr std::size_t MaxDormantVariables = 8;
    std::vector<Values::node_type> spareVariables;
    static constexpr std::size_t MaxSpareVariables = 16;

    void reset();
    // Whether the level is as reset leaves it.
    bool isReset() const
    {
        return liveVariables == 0 && constants.empty() && !recordingLoop && loopLines.empty() &&
               nestedLoopCount == 0 && loopCondition[0].empty() && loopCondition[1].empty() &&
               loopCondition[2].empty() && remDepth == 0 && noExecutionDepth == 0 && skippedIfDepth == 0 &&
               !branchActive && !branchTaken && !insideIf && !elseSeen && !returned && refusedIfDepth == 0 &&
               variableNames == 0 && constantNames == 0;
    }
    // The value of variable name (in any case), or null.
    ScriptValue* findVariable(std::string_view name)
    {
        return const_cast<ScriptValue*>(std::as_const(*this).findVariable(name));
    }
    const ScriptValue* findVariable(std::string_view name) const
    {
        // A level holds a few variables: a walk that passes names of other lengths at once
        // beats the tree's ordered compares.
        if (variables.size() > MaxWalkedVariables)
        {
            const auto it = variables.find(name);
            return it != variables.end() && it->second.live ? &it->second : nullptr;
        }
        for (auto& [key, value] : variables)
            if (key.size() == name.size() && equalsNoCase(key, name)) return value.live ? &value : nullptr;
        return nullptr;
    }
    static constexpr std::size_t MaxWalkedVariables = 8;
    // Makes variable name (kept when it exists, in any case) with the value; answers whether
    // it was made.
    bool makeVariable(std::string_view name, const std::string& value, const ConsoleValueCache* cache);
};

// Where a word of a line run again found its value last time: the level, its mark then and
// the entry; and the word's name bit.
struct ScriptWordCache
{
    const ScriptLevel* level = nullptr;
    u64 mark = 0;
    const ScriptValue* value = nullptr;
    u64 nameBit = 0; // 0: not taken yet
};
} // namespace vesk::tyr3::io
