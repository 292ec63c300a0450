// A console line cut into words: the command word and up to Console::MaxArguments argument
// words, each a view into the line (quoted words without their quotes, their blanks turned
// into '_' in a copy of the line's own). The interpreter cuts every line once; a loop body
// is cut when its "endWhile" arrives and only resolved again on each pass.
#pragma once

#include "foundation/Types.h"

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

struct ScriptLine
{
    static constexpr i32 MaxWords = 13;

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

    ScriptLine() = default;
    ScriptLine(const ScriptLine&) = delete; // the words point into the line and the copies
    ScriptLine& operator=(const ScriptLine&) = delete;

    // Cuts text (which must outlive this) into the command word and its arguments.
    void cut(std::string_view line);
    // Cuts up to maxCount argument words from position start of text.
    void cutArguments(std::string_view line, std::size_t start, i32 maxCount);
};
} // namespace vesk::tyr3::io
