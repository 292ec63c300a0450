// A console line cut into words: the command word and up to Console::MaxArguments argument
// words, each a view into the line (quoted words without their quotes, their blanks turned
// into '_' in a copy of the line's own). The interpreter cuts every line once; a loop body
// is cut when its "endWhile" arrives and only resolved again on each pass.
#pragma once

#include "console/ScriptLevel.h"
#include "foundation/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::tyr3::io
{
class ConsoleMethod;

enum class ScriptKeyword : u8
{
    None,
    Rem,
    BeginRem,
    EndRem,
    BeginNoExecution,
    EndNoExecution,
    If,
    ElseIf,
    Else,
    EndIf,
    While,
    EndWhile,
    Return,
    Quit,
    Exit,
    Var,
    Const,
    Run,
    Include,
    Echo,
};

// The keyword a command word names, in any case; None for every other word.
ScriptKeyword scriptKeywordOf(std::string_view word);

struct ScriptWord
{
    std::string_view text;
    bool quoted = false;
};

// The values of a line's argument words, each text with what a reader took from it.
struct ScriptValues
{
    static constexpr i32 MaxWords = 13;
    std::string texts[MaxWords];
    ConsoleValueCache caches[MaxWords];
};

// A member call line's shape, found on its first kept run: the dot, the arrow's place (-1:
// none), and the descriptor whose checks of the line's argument count passed, with its
// access bits.
struct ScriptCallShape
{
    bool known = false;
    std::size_t dot = 0;
    i32 arrow = -1;
    const ConsoleMethod* checkedMethod = nullptr;
    u32 checkedAccess = 0;
    // The registry generation in which the first candidate was always active.
    u64 alwaysActiveGeneration = ~u64(0);
};

// What a line run again keeps from one run to the next: its words' values (the words that
// stand for themselves are filled once, with the values read from them), and where its
// variable and constant words found theirs (the command word last).
struct ScriptLineState
{
    ScriptValues values;
    ScriptWordCache words[ScriptValues::MaxWords + 1];
    bool literalsFilled = false;
    // The argument words that name variables and constants, a bit each.
    u32 namedWords = 0;
    u32 constantWords = 0;
    std::size_t literalBytes = 0; // the size of the other words' texts
    ScriptCallShape call;
};

struct ScriptLine
{
    static constexpr i32 MaxWords = ScriptValues::MaxWords;

    std::string_view text;    // the whole line
    std::string_view command; // its first word
    ScriptKeyword keyword = ScriptKeyword::None;
    // Argument words cut (at most MaxWords, or the count given to cutArguments).
    i32 count = 0;
    // Cutting stopped at a '"' without a closing one, where word `count` would start.
    bool unclosedQuote = false;
    ScriptWord words[MaxWords];
    // Quoted words that held blanks, with '_' in their place.
    std::string quotedCopies;
    // The registry's members under the command, remembered with the registry generation
    // they were found in (lines of a loop body find them once).
    mutable const std::vector<ConsoleMethod*>* methodCandidates = nullptr;
    mutable u64 methodGeneration = ~u64(0);
    // Made on the line's second run (a line of a loop body), for the runs after it.
    mutable std::unique_ptr<ScriptLineState> state;
    mutable u32 runs = 0;

    ScriptLine() = default;
    ScriptLine(const ScriptLine&) = delete; // the words point into the line and the copies
    ScriptLine& operator=(const ScriptLine&) = delete;

    // Cuts text (which must outlive this) into the command word and its arguments.
    void cut(std::string_view line);
    // Cuts up to maxCount argument words from position start of text.
    void cutArguments(std::string_view line, std::size_t start, i32 maxCount);
    // The state kept between runs: null on the line's first run.
    ScriptLineState* keptState() const
    {
        if (state) return state.get();
        if (runs++ == 0) return nullptr;
        state = std::make_unique<ScriptLineState>();
        return state.get();
    }
};
} // namespace vesk::tyr3::io
