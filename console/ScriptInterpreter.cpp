// The script interpreter of Console: one line at a time, with the block state kept in
// the current script level so that a script runs correctly when its lines arrive one by
// one. Lines are cut into word views once (ScriptLine); a loop body is cut when its
// "endWhile" arrives and only its variables are resolved again on each pass.
#include "console/Console.h"
#include "console/ConsoleExpression.h"
#include "console/ConsoleRegistry.h"
#include "console/ScriptLine.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "platform/win32/StopSignals.h"

#include <bit>

namespace vesk::tyr3::io
{
namespace
{
// A variable's value into argument slot i of values; a pending text stays pending.
void copyValue(const ScriptValue& value, ScriptValues& values, i32 i)
{
    // A pending text is one the cache has yet to write. Skipping the copy leaves the slot's old
    // text in place, so texts[i] may be read only through slotText or together with its cache.
    if (!value.cache.textPending) values.texts[i] = value.storedText;
    values.caches[i] = value.cache;
}

// Slot i's text, written first when it is pending.
const std::string& slotText(ScriptValues& values, i32 i)
{
    values.caches[i].writePendingText(values.texts[i]);
    return values.texts[i];
}

// "v_" or "c_" in any case.
bool hasPrefix(std::string_view word, char letter)
{
    return word.size() >= 2 && toLowerAscii(word[0]) == letter && word[1] == '_';
}

// Puts the message in result and yields the value to return, so a refusal is a single statement.
LineResult fail(std::string& result, std::string message)
{
    result = std::move(message);
    return LineResult::Failed;
}

// Length, first and last letter: no two keywords share them.
constexpr u32 keywordKey(std::size_t size, char first, char last)
{
    // The size sits above the two letters: "if" gives 0x026966. Other words can share a key, as
    // "rxm" does with "rem", so a hit must still be compared in full.
    return u32(size) << 16 | u32(u8(first)) << 8 | u32(u8(last));
}
constexpr u32 keywordKey(std::string_view lowerName)
{
    return keywordKey(lowerName.size(), lowerName.front(), lowerName.back());
}

bool equalsLowerName(std::string_view word, std::string_view lowerName)
{
    // Only word is folded to lower case; lowerName must be lower case already.
    if (word.size() != lowerName.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (toLowerAscii(word[i]) != lowerName[i]) return false;
    return true;
}

std::size_t skipBlanksFrom(std::string_view text, std::size_t p)
{
    while (p < text.size() && isAsciiBlank(text[p]))
        ++p;
    return p;
}
} // namespace

// The argument values of one line: those the line keeps when it runs again, else a frame
// taken from the console's kept frames.
class ScriptValueFrame
{
public:
    // take gets the parameter console, not the member: values is declared first and is therefore
    // set before the members console and taken.
    ScriptValueFrame(Console& console, ScriptLineState* kept)
        : values(kept ? &kept->values : take(console)), console(console), taken(!kept)
    {
    }
    ~ScriptValueFrame()
    {
        if (taken) --console.valueFramesInUse;
    }
    ScriptValueFrame(const ScriptValueFrame&) = delete;
    ScriptValueFrame& operator=(const ScriptValueFrame&) = delete;

    ScriptValues* values;

private:
    static ScriptValues* take(Console& console)
    {
        // The frames work as a stack: a line that runs other lines keeps its frame while they take
        // the ones after it. The unique_ptrs keep an outer line's values in place when the vector
        // grows. A reused frame still holds the texts of its last line.
        auto& frames = console.valueFrames;
        if (std::size_t(console.valueFramesInUse) == frames.size())
            frames.push_back(std::make_unique<ScriptValues>());
        return frames[std::size_t(console.valueFramesInUse++)].get();
    }

    Console& console;
    bool taken;
};

ScriptKeyword scriptKeywordOf(std::string_view word)
{
    // front and back need a character to read, and no keyword is shorter than two.
    if (word.size() < 2) return ScriptKeyword::None;
    auto match = [word](std::string_view name, ScriptKeyword keyword)
    { return equalsLowerName(word, name) ? keyword : ScriptKeyword::None; };
    // The key selects at most one keyword, which match then compares letter by letter. Two
    // keywords with the same key would be equal case labels, which do not compile.
    switch (keywordKey(word.size(), toLowerAscii(word.front()), toLowerAscii(word.back())))
    {
    case keywordKey("rem"):
        return match("rem", ScriptKeyword::Rem);
    case keywordKey("beginrem"):
        return match("beginrem", ScriptKeyword::BeginRem);
    case keywordKey("endrem"):
        return match("endrem", ScriptKeyword::EndRem);
    case keywordKey("beginnoexecution"):
        return match("beginnoexecution", ScriptKeyword::BeginNoExecution);
    case keywordKey("endnoexecution"):
        return match("endnoexecution", ScriptKeyword::EndNoExecution);
    case keywordKey("if"):
        return match("if", ScriptKeyword::If);
    case keywordKey("elseif"):
        return match("elseif", ScriptKeyword::ElseIf);
    case keywordKey("else"):
        return match("else", ScriptKeyword::Else);
    case keywordKey("endif"):
        return match("endif", ScriptKeyword::EndIf);
    case keywordKey("while"):
        return match("while", ScriptKeyword::While);
    case keywordKey("endwhile"):
        return match("endwhile", ScriptKeyword::EndWhile);
    case keywordKey("return"):
        return match("return", ScriptKeyword::Return);
    case keywordKey("quit"):
        return match("quit", ScriptKeyword::Quit);
    case keywordKey("exit"):
        return match("exit", ScriptKeyword::Exit);
    case keywordKey("var"):
        return match("var", ScriptKeyword::Var);
    case keywordKey("const"):
        return match("const", ScriptKeyword::Const);
    case keywordKey("run"):
        return match("run", ScriptKeyword::Run);
    case keywordKey("include"):
        return match("include", ScriptKeyword::Include);
    case keywordKey("echo"):
        return match("echo", ScriptKeyword::Echo);
    default:
        return ScriptKeyword::None;
    }
}

// Cuts the command word and up to MaxWords argument words, and forgets what an earlier text left
// behind. The words are views into line, so its characters must stay in place as long as this
// object is used.
void ScriptLine::cut(std::string_view line)
{
    state.reset();
    runs = 0;
    methodCandidates = nullptr;
    // Set to a generation the registry is not at, so the first member call looks up its
    // candidates.
    methodGeneration = ~u64(0);
    std::size_t p = skipBlanksFrom(line, 0);
    std::size_t q = p;
    while (q < line.size() && !isAsciiBlank(line[q]))
        ++q;
    command = line.substr(p, q - p);
    keyword = scriptKeywordOf(command);
    cutArguments(line, q, MaxWords);
}

// A quote opens a word only as its first character, and no blank is needed after the closing one:
// "a"b gives the words a and b, while a"b stays one word. Words past maxCount are left uncut,
// without an error.
void ScriptLine::cutArguments(std::string_view line, std::size_t start, i32 maxCount)
{
    text = line;
    count = 0;
    unclosedQuote = false;
    quotedCopies.clear();
    if (maxCount > MaxWords) maxCount = MaxWords;
    std::size_t p = start;
    const std::size_t end = line.size();
    while (count < maxCount)
    {
        p = skipBlanksFrom(line, p);
        if (p >= end) break;
        ScriptWord& word = words[count];
        if (line[p] == '"')
        {
            const std::size_t close = line.find('"', p + 1);
            if (close == std::string_view::npos)
            {
                // The words before the open quote stay counted; resolveWords turns the flag into
                // the error.
                unclosedQuote = true;
                return;
            }
            word.text = line.substr(p + 1, close - p - 1);
            word.quoted = true;
            // Spaces become underscores in a copy, since the line itself is only viewed. For "a b"
            // "c d" the copies read a_bc_d, and the second word starts at 3.
            if (word.text.find(' ') != std::string_view::npos)
            {
                // Room for every copy of the line at once, so the views stay put.
                if (quotedCopies.capacity() < line.size()) quotedCopies.reserve(line.size());
                const std::size_t at = quotedCopies.size();
                for (char c : word.text)
                    quotedCopies += c == ' ' ? '_' : c;
                word.text = std::string_view(quotedCopies).substr(at, close - p - 1);
            }
            p = close + 1;
        }
        else
        {
            std::size_t q = p;
            while (q < end && !isAsciiBlank(line[q]))
                ++q;
            word.text = line.substr(p, q - p);
            word.quoted = false;
            p = q;
        }
        ++count;
    }
}

// Fills one slot for each word and returns their number, or -1 with the message in error.
// failedWord gets the word at fault and stays -1 for an open quote; bytes is written on success
// only. With kept, values must be the line's own kept ones, because later runs count on the
// literal texts still being there.
i32 Console::resolveWords(const ScriptLine& line, i32 firstResolved, ScriptValues& values,
                          ScriptLineState* kept, std::string& error, i32* failedWord, std::size_t* bytes)
{
    if (failedWord) *failedWord = -1;
    std::size_t size = 0;
    // The words that stand for themselves hold their texts from the line's first kept run on:
    // only its variables and constants are found again.
    if (kept && kept->literalsFilled)
    {
        size = kept->literalBytes;
        // Each step clears the lowest set bit: the mask 101 in binary visits words 0 and 2.
        for (u32 named = kept->namedWords; named; named &= named - 1)
        {
            const i32 i = std::countr_zero(named);
            const std::string_view name = line.words[i].text;
            const ScriptValue* found = findCached(name, (kept->constantWords >> i) & 1, kept->words[i]);
            if (!found)
            {
                error = (kept->constantWords >> i) & 1 ? "Unknown constant " : "Unknown variable ";
                error.append(name).append("!");
                if (failedWord) *failedWord = i;
                return -1;
            }
            copyValue(*found, values, i);
            size += found->textSize();
        }
        // Tested after the words, as on the first run, so an unknown variable is reported before
        // an open quote.
        if (line.unclosedQuote)
        {
            error = "no closing '\"'!";
            return -1;
        }
        if (bytes) *bytes = size;
        return line.count;
    }
    // An earlier run may have failed halfway and left bits set; they are collected anew.
    if (kept) kept->namedWords = kept->constantWords = 0;
    std::size_t literalBytes = 0;
    for (i32 i = 0; i < line.count; ++i)
    {
        const ScriptWord& word = line.words[i];
        // Words before firstResolved are taken as written, such as the name after "var", and may
        // not be quoted.
        if (word.quoted && i < firstResolved)
        {
            error = "'\"' not allowed in arg " + std::to_string(i) + "!";
            if (failedWord) *failedWord = i;
            return -1;
        }
        // A quoted "v_x" is plain text; only the bare word is looked up.
        if (!word.quoted && i >= firstResolved && (hasPrefix(word.text, 'v') || hasPrefix(word.text, 'c')))
        {
            const ScriptValue* found = resolveEntry(word.text, error, kept ? &kept->words[i] : nullptr);
            if (!found)
            {
                if (failedWord) *failedWord = i;
                return -1;
            }
            copyValue(*found, values, i);
            size += found->textSize();
            if (kept)
            {
                kept->namedWords |= 1u << i;
                if (!hasPrefix(word.text, 'v')) kept->constantWords |= 1u << i;
            }
        }
        else
        {
            values.texts[i].assign(word.text);
            cacheDecimalInt(values.texts[i], values.caches[i]);
            literalBytes += word.text.size();
        }
    }
    if (kept)
    {
        // Reached only when no word failed. After a failure the flag stays off and the next run
        // takes this long way again.
        kept->literalsFilled = true;
        kept->literalBytes = literalBytes;
    }
    if (line.unclosedQuote)
    {
        error = "no closing '\"'!";
        return -1;
    }
    if (bytes) *bytes = size + literalBytes;
    return line.count;
}

// Gives the words both as written and resolved, in two lists of equal length. On failure it
// returns -1, but the lists still hold the words up to and including the one that failed, or all
// cut words when a quote was left open.
i32 Console::splitArguments(const std::string& text, std::size_t start, std::vector<std::string>& raw,
                            std::vector<std::string>& resolved, i32 maxCount, std::string& error,
                            i32 firstResolved)
{
    raw.clear();
    resolved.clear();
    ScriptLine line;
    line.cutArguments(text, start, maxCount);
    ScriptValues values;
    i32 failed = -1;
    const i32 n = resolveWords(line, firstResolved, values, nullptr, error, &failed);
    const i32 taken = failed >= 0 ? failed + 1 : line.count;
    for (i32 i = 0; i < taken; ++i)
    {
        raw.emplace_back(line.words[i].text);
        // A word that failed to resolve stands as written.
        resolved.push_back(i == failed ? raw.back() : slotText(values, i));
    }
    return n;
}

const ScriptValue* Console::resolveEntry(std::string_view name, std::string& error,
                                         ScriptWordCache* cache) const
{
    // The caller has already seen a "v_" or "c_" prefix, so whatever is not a variable is a
    // constant.
    const bool constant = !hasPrefix(name, 'v');
    if (const ScriptValue* found = findValue(name, constant, cache)) return found;
    error = constant ? "Unknown constant " : "Unknown variable ";
    error.append(name).append("!");
    return nullptr;
}

bool Console::resolveValue(std::string_view name, std::string& value, std::string& error) const
{
    if (hasPrefix(name, 'v') || hasPrefix(name, 'c'))
    {
        const ScriptValue* found = resolveEntry(name, error, nullptr);
        if (!found) return false;
        value = found->text();
        return true;
    }
    // A name without either prefix stands for itself and cannot fail.
    value.assign(name);
    return true;
}

LineResult Console::executeLine(const std::string& line, std::string& result, u32 accessMask)
{
    CallScope call(*this);
    // The cut line views the caller's text, which stays alive until runLine returns.
    ScriptLine cut;
    cut.cut(line);
    return runLine(cut, result, accessMask);
}

// Takes a cut line through gates in a fixed order: stop, budget, return, comment blocks,
// no-execution blocks, refused and skipped ifs, loop recording. Each gate may swallow the line, so
// a later one sees only what the earlier ones let by. What is left has its words resolved and goes
// to runBlockLine, to the variable and constant forms here, or to runCommand. Quiet asks for no
// answer, even where result holds text, as after an assignment.
LineResult Console::runLine(const ScriptLine& line, std::string& result, u32 accessMask, bool answerWanted)
{
    using K = ScriptKeyword;
    if (line.command.empty()) return LineResult::Quiet;
    // A stop asked for by a signal: the rest of the script is not run.
    if (platform::win32::isStopRequested()) return LineResult::Quiet;
    const K keyword = line.keyword;
    ScriptLevel& level = levels[depth];

    // Lines run again count against the call's budget; once it is spent they do nothing.
    const bool repeated = loopNesting > 0 || scriptNesting > 0;
    // A refused charge with an empty result means the overrun was already told; the line is then
    // dropped silently instead of repeating the message.
    if (repeated && !chargeRepeatedWork(1, result))
        return result.empty() ? LineResult::Quiet : LineResult::Failed;
    // Not even "endIf" gets past this. After a "return" inside an if block, the block's level
    // therefore stays the current one and skips the lines that follow too.
    if (level.returned) return LineResult::Quiet;
    // The rem and no-execution words come first in the keywords: most lines pass them at once.
    static_assert(u8(K::Rem) == 1 && u8(K::BeginRem) == 2 && u8(K::EndRem) == 3 &&
                  u8(K::BeginNoExecution) == 4 && u8(K::EndNoExecution) == 5);
    // The subtraction maps the five words to 0 to 4. A keyword value of 0 wraps to 255 and fails
    // the test like the larger ones, so one comparison is enough.
    const bool blockWord = u8(u8(keyword) - 1) < 5;
    if (blockWord && keyword == K::Rem) return LineResult::Quiet;
    if (blockWord && keyword == K::BeginRem)
    {
        if (depth == 0) return fail(result, "\"beginRem\" not allowed on the highest level!");
        if (level.remDepth >= MaxBlockDepth) return fail(result, "\"beginRem\" max depth has been reached!");
        ++level.remDepth;
        return LineResult::Quiet;
    }
    if (blockWord && keyword == K::EndRem)
    {
        if (level.remDepth == 0) return fail(result, "Can not have a \"endRem\" without a \"beginRem\"!");
        --level.remDepth;
        return LineResult::Quiet;
    }
    // Inside a comment block only its own nesting words count; they were handled above, so
    // everything else ends here.
    if (level.remDepth > 0) return LineResult::Quiet;
    if (blockWord && keyword == K::BeginNoExecution)
    {
        if (depth == 0) return fail(result, "\"beginNoExecution\" not allowed on the highest level!");
        if (level.noExecutionDepth >= MaxBlockDepth)
            return fail(result, "\"beginNoExecution\" max depth has been reached!");
        ++level.noExecutionDepth;
        return LineResult::Quiet;
    }
    if (blockWord && keyword == K::EndNoExecution)
    {
        if (level.noExecutionDepth == 0)
            return fail(result, "Can not have a \"endNoExecution\" without a \"beginNoExecution\"!");
        --level.noExecutionDepth;
        return LineResult::Quiet;
    }
    // Follows an "if" that found no free level. The count starts at 1; an inner "if" makes it 2,
    // its "endIf" 1 again, and the refused block's own "endIf" 0, after which lines run again.
    if (level.refusedIfDepth > 0)
    {
        if (keyword == K::If)
            ++level.refusedIfDepth;
        else if (keyword == K::EndIf)
            --level.refusedIfDepth;
        return LineResult::Quiet;
    }
    // In a branch not taken, inner ifs are only counted, so that their "else" and "endIf" are not
    // mistaken for this block's. With the count at 0, this block's own "elseIf", "else" and
    // "endIf" fall through to be handled.
    if (level.insideIf && !level.branchActive)
    {
        bool isEndIf = keyword == K::EndIf, isElse = keyword == K::Else || keyword == K::ElseIf;
        if (keyword == K::If)
        {
            ++level.skippedIfDepth;
            return LineResult::Quiet;
        }
        if (isEndIf && level.skippedIfDepth > 0)
        {
            --level.skippedIfDepth;
            return LineResult::Quiet;
        }
        if (isElse && level.skippedIfDepth > 0) return LineResult::Quiet;
        if (!isEndIf && !isElse) return LineResult::Quiet;
    }
    if (level.recordingLoop)
    {
        // The text is copied because the view ends with the caller's line. The closing "endWhile"
        // is recorded too and taken off again in runBlockLine. Comment lines were swallowed above
        // and never enter the loop.
        level.loopLines.emplace_back(line.text);
        if (keyword == K::While)
        {
            ++level.nestedLoopCount;
            return LineResult::Quiet;
        }
        if (keyword != K::EndWhile) return LineResult::Quiet;
        // An inner loop's "endWhile" is just another body line; the inner loop is recorded in its
        // turn when the body runs.
        if (level.nestedLoopCount > 0)
        {
            --level.nestedLoopCount;
            return LineResult::Quiet;
        }
    }
    if (keyword == K::Return)
    {
        if (depth == 0) return fail(result, "\"return\" not allowed on the highest level!");
        // Marks the level rather than unwinding it: the caller goes on delivering lines, and each
        // is dropped at the check above.
        level.returned = true;
        return LineResult::Quiet;
    }
    // Handled before the words are resolved, so arguments are ignored and cannot stop the exit.
    if (keyword == K::Quit || keyword == K::Exit)
    {
        if (quitCallback) quitCallback();
        result = "*** Game will exit! ***";
        return LineResult::Done;
    }

    // The word after "var" or "const" is a name to be made, not a value to find: in "var v_a =
    // v_b" only v_b is looked up. Under recording the start is moved past the words, so "endWhile"
    // looks up nothing.
    const i32 firstResolved =
        (keyword == K::Var || keyword == K::Const ? 1 : 0) + (level.recordingLoop ? 10 : 0);
    // The line that ends a recorded loop resolves nothing: it keeps no state.
    ScriptLineState* const kept = level.recordingLoop ? nullptr : line.keptState();
    ScriptValueFrame frame(*this, kept);
    ScriptValues& values = *frame.values;
    // A word that does not resolve fails the line with its message in result.
    std::size_t bytes = 0;
    const i32 n = resolveWords(line, firstResolved, values, kept, result, nullptr, &bytes);
    if (n < 0) return LineResult::Failed;
    // Long arguments cost extra, one unit for each full 1024 bytes: 1000 bytes add nothing, 4096
    // add 4.
    if (repeated && !chargeRepeatedWork(bytes / 1024, result))
        return result.empty() ? LineResult::Quiet : LineResult::Failed;
    // Relies on the order of the enum: the block words come before Run, and Run, Include and Echo
    // go on to runCommand.
    if (keyword != K::None && keyword < K::Run) return runBlockLine(line, level, values, n, result);

    const std::string_view word = line.command;
    // The slot after the last argument word belongs to the command word itself, so it does not
    // clash with an argument's cache.
    ScriptWordCache* const commandCache = kept ? &kept->words[ScriptLine::MaxWords] : nullptr;
    if (hasPrefix(word, 'v'))
    {
        const ScriptValue* found = resolveEntry(word, result, commandCache);
        if (!found) return LineResult::Failed;
        result = found->text();
        // A variable alone answers its value. slotText also writes a pending text into slot 0,
        // which lets the next test read texts[0] directly.
        if (n == 0 || slotText(values, 0).empty()) return LineResult::Done;
        if (n == 2 && values.texts[0] == "=")
        {
            // The new value was copied into the frame beforehand, so assigning a variable to
            // itself reads no changed entry.
            assignValue(word, values.texts[1], &values.caches[1], commandCache);
            return LineResult::Quiet;
        }
        return fail(result, "Wrong syntax!");
    }
    if (hasPrefix(word, 'c'))
    {
        // Constants can only be read here; any word after the name is refused before the lookup.
        if (n > 0) return fail(result, "Wrong syntax!");
        const ScriptValue* found = resolveEntry(word, result, commandCache);
        if (!found) return LineResult::Failed;
        result = found->text();
        return LineResult::Done;
    }
    return runCommand(line, values, kept, n, result, accessMask, answerWanted);
}

// Handles the words that steer blocks and declare names. The "if" family changes the flags that
// runLine tests on the following lines: branchActive says whether the current branch runs,
// branchTaken whether one has run already. "while" only starts the recording; the loop itself runs
// from "endWhile".
LineResult Console::runBlockLine(const ScriptLine& line, ScriptLevel& level, ScriptValues& values, i32 n,
                                 std::string& result)
{
    using K = ScriptKeyword;
    const K keyword = line.keyword;
    static const std::string none;
    std::string error;
    // Words past n read as empty. The slots there must not be touched, since a reused frame holds
    // texts of an earlier line.
    auto rawAt = [&](i32 i) -> std::string_view { return i < n ? line.words[i].text : std::string_view(); };
    auto valueAt = [&](i32 i) -> const std::string& { return i < n ? values.texts[i] : none; };
    auto operandAt = [&](i32 i) -> ExpressionOperand {
        return i < n ? ExpressionOperand{values.texts[i], &values.caches[i]} : ExpressionOperand{none};
    };

    if (keyword == K::While)
    {
        if (depth == 0) return fail(result, "\"while\" not allowed on the highest level!");
        if (n == 0) return fail(result, "\"while\" requires a expression!");
        if (n > 3) return fail(result, "Syntax error in boolean expression!");
        // The raw words are kept and resolved before each pass; here only their syntax is checked.
        std::string condition[3] = {std::string(rawAt(0)), std::string(rawAt(1)), std::string(rawAt(2))};
        // The outcome is ignored; only error matters. Missing words are empty strings.
        evaluateExpression(condition[0], condition[1], condition[2], error);
        if (!error.empty()) return fail(result, error);
        for (i32 i = 0; i < 3; ++i)
            level.loopCondition[i] = std::move(condition[i]);
        level.loopLines.clear();
        level.nestedLoopCount = 0;
        level.recordingLoop = true;
        return LineResult::Quiet;
    }
    if (keyword == K::EndWhile)
    {
        if (n > 0) return fail(result, "\"endWhile\" takes no arguments!");
        if (!level.recordingLoop) return fail(result, "Can not have a \"endWhile\" without a \"while\"!");
        // Cleared before the loop runs, so that the lines after it are executed again instead of
        // recorded. The pop_back removes the "endWhile" itself, which would otherwise become part
        // of the body.
        level.recordingLoop = false;
        level.loopLines.pop_back();
        return runLoop(level, result);
    }
    if (keyword == K::Var)
    {
        if (!(n == 1 || (n == 3 && rawAt(1) == "=")))
            return fail(result, "\"var\" syntax: (variableName [= initValue])!");
        if (!hasPrefix(rawAt(0), 'v')) return fail(result, "The variable name must begin with \"v_\"!");
        // Without "= value" the variable starts as an empty text with no cache. The name in slot 0
        // is as written, because resolving began at word 1.
        if (!levels[depth].makeVariable(values.texts[0], valueAt(2), n == 3 ? &values.caches[2] : nullptr))
            return fail(result, "Variable redefinition \"" + values.texts[0] + "\"!");
        return LineResult::Quiet;
    }
    if (keyword == K::Const)
    {
        if (!(n == 3 && rawAt(1) == "=")) return fail(result, "\"const\" syntax: (constName = value)!");
        if (!hasPrefix(rawAt(0), 'c')) return fail(result, "The constant name must begin with \"c_\"!");
        // The value may still be pending, so its text is fetched through slotText.
        if (!setConstant(values.texts[0], slotText(values, 2)))
            return fail(result, "Constant redefinition \"" + values.texts[0] + "\"!");
        return LineResult::Quiet;
    }
    if (keyword == K::If)
    {
        if (depth == 0) return fail(result, "\"if\" not allowed on the highest level!");
        if (n == 0) return fail(result, "\"if\" requires a expression!");
        if (n > 3) return fail(result, "Syntax error in boolean expression!");
        if (depth >= LevelCount - 1)
        {
            // No level left for the block: refuse it whole, up to its "endIf".
            level.refusedIfDepth = 1;
            return fail(result, "\"if\" max depth has been reached!");
        }
        // Evaluated before the level is opened: a faulty expression then leaves no level behind.
        bool r = evaluateExpression(operandAt(0), operandAt(1), operandAt(2), error);
        if (!error.empty()) return fail(result, error);
        openLevel();
        // openLevel has moved depth, while level still refers to the surrounding one; the flags
        // belong to the new block.
        ScriptLevel& block = levels[depth];
        block.branchActive = r;
        block.insideIf = true;
        block.branchTaken = r;
        return LineResult::Quiet;
    }
    if (keyword == K::EndIf)
    {
        if (n > 0) return fail(result, "\"endIf\" takes no arguments!");
        if (!level.insideIf) return fail(result, "Can not have an \"endIf\" without an \"if\"!");
        closeLevel();
        return LineResult::Quiet;
    }
    if (keyword == K::Else)
    {
        if (n > 0) return fail(result, "\"else\" takes no arguments!");
        if (!level.insideIf) return fail(result, "Can not have an \"else\" without an \"if\"!");
        if (level.elseSeen) return fail(result, "Can not have an \"else\" after an \"else\"!");
        // Runs only if nothing ran before. After "if" false and "elseIf" true, branchTaken is true
        // and the "else" part is skipped.
        level.branchActive = !level.branchTaken;
        level.elseSeen = true;
        return LineResult::Quiet;
    }
    // elseIf: the keywords before "run" that the line may still be are handled above.
    if (!level.insideIf) return fail(result, "Can not have an \"elseIf\" without an \"if\"!");
    if (level.elseSeen) return fail(result, "Can not have an \"elseIf\" after an \"else\"!");
    if (n == 0) return fail(result, "\"elseIf\" requires a expression!");
    if (n > 3) return fail(result, "Syntax error in boolean expression!");
    // An earlier branch has run, so this one is switched off without evaluating its expression.
    if (level.branchTaken)
    {
        level.branchActive = false;
        return LineResult::Quiet;
    }
    bool r = evaluateExpression(operandAt(0), operandAt(1), operandAt(2), error);
    if (!error.empty()) return fail(result, error);
    // Both flags are set together: a true result runs this branch and shuts out the later ones, a
    // false one leaves them their chance.
    level.branchActive = r;
    level.branchTaken = r;
    return LineResult::Quiet;
}

// Runs a member call, "run", "include" or "echo", and stores the answer when the line ends in "->
// v_name". What depends on the line's text alone is kept in its call shape, while access and the
// no-execution state are tested on each run.
LineResult Console::runCommand(const ScriptLine& line, ScriptValues& values, ScriptLineState* kept, i32 n,
                               std::string& result, u32 accessMask, bool answerWanted)
{
    const ScriptKeyword keyword = line.keyword;
    const bool isRun = keyword == ScriptKeyword::Run, isInclude = keyword == ScriptKeyword::Include,
               isEcho = keyword == ScriptKeyword::Echo;
    // A file run starts with total access, so a line without full rights may not run one; it
    // is told so, as a privileged member is (outside a skipped block).
    if (isRun && !(accessMask & 2))
        return levels[depth].noExecutionDepth > 0 ? LineResult::Quiet : fail(result, "Unauthorised method!");

    // The dot and the arrow depend on the words alone: a line run again finds them once.
    ScriptCallShape* const shape = kept ? &kept->call : nullptr;
    std::string_view object, member;
    if (!isRun && !isInclude && !isEcho)
    {
        // Cut at the first dot: "a.b.c" is the member "b.c" of the object "a".
        const std::size_t dot = shape && shape->known ? shape->dot : line.command.find('.');
        if (dot == std::string_view::npos) return fail(result, "Wrong syntax!");
        object = line.command.substr(0, dot);
        member = line.command.substr(dot + 1);
        if (shape) shape->dot = dot;
    }

    // For "obj.get 1 -> v_x" the three words put the arrow at 1, and exactly one word has to
    // follow it. A kept position of -1 means the line has no arrow.
    i32 arrow = shape && shape->known ? shape->arrow : -1;
    if (!shape || !shape->known)
        for (i32 i = 0; i < n; ++i)
        {
            if (line.words[i].text != "->") continue;
            if (n < i + 2) return fail(result, "A variable is required after \"->\"!");
            if (n > i + 2) return fail(result, "There can only be one variable after \"->\"!");
            if (!hasPrefix(line.words[i + 1].text, 'v'))
                return fail(result, "The variable after \"->\" must have a name that begins with \"v_\"!");
            arrow = i;
            break;
        }
    // Marked known only after the arrow passed its checks, so a line with a faulty one is checked,
    // and refused, on each run.
    if (shape)
    {
        shape->arrow = arrow;
        shape->known = true;
    }
    std::string_view resultVariable;
    ScriptWordCache* resultVariableCache = nullptr;
    if (arrow >= 0)
    {
        resultVariable = line.words[arrow + 1].text;
        if (kept) resultVariableCache = &kept->words[arrow + 1]; // where the word found its variable
        // The arrow and the variable are not arguments; from here on n counts only what stands
        // before them.
        n = arrow;
    }
    ConsoleValueCache resultCache;

    const ScriptLevel& level = levels[depth];
    if (!isRun && !isInclude && !isEcho)
    {
        ConsoleRegistry& registry = consoleRegistry();
        // The candidate list stays with the line and is fetched again only when the registry's
        // generation has moved on.
        if (line.methodGeneration != registry.getGeneration())
        {
            line.methodCandidates = registry.findCandidates(object, member);
            line.methodGeneration = registry.getGeneration();
        }
        // The first candidate found always active stays the member until the registry changes.
        ConsoleMethod* method = shape && shape->alwaysActiveGeneration == line.methodGeneration
                                    ? line.methodCandidates->front()
                                : line.methodCandidates ? ConsoleRegistry::firstActive(*line.methodCandidates)
                                                        : nullptr;
        // A method found at this point came out of the candidate list, so the list is not null.
        // The search below may find one without a list, which is why it has to come afterwards.
        if (shape && method && method == line.methodCandidates->front() && method->isAlwaysActive())
            shape->alwaysActiveGeneration = line.methodGeneration;
        if (!method) method = registry.findMethod(object, member);
        if (!method) return fail(result, "Unknown object or method!");
        // A descriptor's access, kind and argument limits never change: a line run again
        // checks them once for its argument count.
        if (!shape || shape->checkedMethod != method)
        {
            if (!(method->getAccess() & accessMask)) return fail(result, "Unauthorised method!");
            ConsoleMethodKind kind = method->getKind();
            if (kind == ConsoleMethodKind::ReadOnlyProperty && n > 0)
                return fail(result, "Property is only readable!");
            if (kind == ConsoleMethodKind::WriteOnlyProperty && n == 0)
                return fail(result, "Property is only setable!");
            if ((kind == ConsoleMethodKind::Property || kind == ConsoleMethodKind::WriteOnlyProperty) &&
                n > 1)
                return fail(result, "Properties only takes one argument!");
            if (n < method->getMinArguments())
                return fail(result, "Too few arguments, the min no of arguments is " +
                                        std::to_string(method->getMinArguments()) + "!");
            if (n > method->getMaxArguments())
                return fail(result, "Too many arguments, the max no of arguments is " +
                                        std::to_string(method->getMaxArguments()) + "!");
            if (shape)
            {
                // Stored after the last check, so a refused call is checked in full again. The
                // method identifies the check: n is fixed by the line's words and arrow.
                shape->checkedMethod = method;
                // Kept because the caller's accessMask may differ between runs and is tested
                // against this each time.
                shape->checkedAccess = method->getAccess();
            }
        }
        else if (!(shape->checkedAccess & accessMask))
            return fail(result, "Unauthorised method!");
        // Comes after the checks, so a wrong name, missing rights or a bad argument count is
        // reported even where nothing is executed.
        if (level.noExecutionDepth > 0) return LineResult::Quiet;
        currentConsole = this;
        method->invokeInto(values.texts, values.caches, n, result, &resultCache, answerWanted);
        // On a refusal, result holds the member's message, and the arrow's variable is left as it
        // was.
        if (method->wasRefused())
        {
            // The refusal answers the line; a script's failed line is logged with its position.
            if (currentScriptFile.empty())
            {
                if (refusalReporter)
                    refusalReporter(result);
                else
                    KV_LOG_AT(LogLog) << result;
            }
            return LineResult::Failed;
        }
        // What a member answers on a line run again is work as well.
        if ((loopNesting > 0 || scriptNesting > 0) && result.size() >= 1024)
        {
            // A separate string keeps the answer in result intact when the charge succeeds. The
            // member has already run by now; a refused charge only replaces its answer.
            std::string spent;
            if (!chargeRepeatedWork(result.size() / 1024, spent)) return fail(result, spent);
        }
    }
    else if (level.noExecutionDepth > 0)
        return LineResult::Quiet;
    else if (isEcho)
    {
        // The words are joined without a separator: echo a "b c" gives ab_c, the underscore coming
        // from the cutting of quoted words.
        result.clear();
        for (i32 i = 0; i < n; ++i)
            result += slotText(values, i);
    }
    else
    {
        // Writes all pending texts first, since the code below reads values.texts directly.
        for (i32 i = 0; i < n; ++i)
            slotText(values, i);
        if (n < 1)
            return fail(result,
                        "\"run/include\" requires atleast 1 argument (filename [arg1 arg2 arg3 arg4])!");
        // One file name and up to eight arguments pass; a longer line fails without a message.
        if (n > 9) return fail(result, "");
        if (scriptNesting >= MaxScriptNesting)
        {
            if (!nestingToldThisCall)
                KV_LOG_AT(LogWarning) << "script files nested deeper than " << MaxScriptNesting << "; "
                                      << values.texts[0] << " not run (told once a call)";
            nestingToldThisCall = true;
            return fail(result, "Script files nested too deep!");
        }
        // Counts refused files as well. Only the first one over the limit is logged, while each
        // later one still fails.
        if (++scriptFilesThisCall > MaxScriptFilesPerCall)
        {
            if (scriptFilesThisCall == MaxScriptFilesPerCall + 1)
                KV_LOG_AT(LogWarning)
                    << "more than " << MaxScriptFilesPerCall << " script files run for one call; "
                    << values.texts[0] << " and later ones not run";
            return fail(result, "Too many script files run for one call!");
        }
        ScriptArguments arguments;
        // Word 0 is the file name, so word 1 becomes argument 0.
        for (i32 i = 1; i < n; ++i)
            arguments[std::size_t(i - 1)] = values.texts[i];
        // The file's lines get no more access than the line that started it.
        u32 savedCap = accessCap;
        // Masking can only take rights away: a cap of 3 under a mask of 1 becomes 1, and files run
        // from this one cannot win the lost bit back. The old cap returns after the file.
        accessCap &= accessMask;
        // While this is above 0, runLine charges the file's lines to the budget for repeated work,
        // as it does for loop bodies.
        ++scriptNesting;
        std::string fileResult;
        // A frame taken by this line stays counted as in use during the call, so the file's lines
        // work in later frames and the name passed here stays valid.
        bool ok = isRun ? run(values.texts[0], arguments, fileResult)
                        : include(values.texts[0], arguments, fileResult);
        --scriptNesting;
        accessCap = savedCap;
        result = fileResult;
        if (!ok) return LineResult::Failed;
    }

    if (!resultVariable.empty())
    {
        // Checked before anything is stored, so an overlong answer leaves the variable unchanged.
        if (result.size() > MaxValueLength)
            return fail(result, "A value of " + std::to_string(result.size()) +
                                    " characters is too long for " + std::string(resultVariable) +
                                    " (at most " + std::to_string(MaxValueLength) + ")!");
        // resultCache carries what a member call left beside the text; for "echo" and files it is
        // still empty. If assignValue stores nothing, the variable is made on the current level.
        if (!assignValue(resultVariable, result, &resultCache, resultVariableCache))
            levels[depth].makeVariable(resultVariable, result, &resultCache);
        // An "echo" into a variable ends here as Done, so its text is stored and not echoed.
        return LineResult::Done;
    }
    return isEcho ? LineResult::Echo : LineResult::Done;
}

// Charges units to the budget for repeated work. True means they were charged and the work may go
// on. False with a message is the first overrun of a call; false with an empty result is each
// later one.
bool Console::budgetSpent(std::size_t units, std::string& result)
{
    if (repeatedLinesThisCall >= MaxRepeatedLinesPerCall)
    {
        result.clear();
        return false;
    }
    // The comparison is strict, so the counter reaches the limit only through an overrun: with 5
    // units left, a charge of 4 passes and one of 5 is refused. The subtraction cannot wrap,
    // because the case above has returned.
    if (units < MaxRepeatedLinesPerCall - repeatedLinesThisCall)
    {
        repeatedLinesThisCall += u32(units);
        return true;
    }
    // Set to the limit itself, so that later charges take the silent way out and the warning is
    // logged once.
    repeatedLinesThisCall = MaxRepeatedLinesPerCall;
    KV_LOG_AT(LogWarning) << "more than " << MaxRepeatedLinesPerCall
                          << " script lines run again for one call; the rest are not run";
    result = "Too many lines run again for one call!";
    return false;
}

// Runs the recorded body while the condition holds, each pass on a level of its own. It ends Quiet
// on a false condition or a stop request, and Failed on an unresolved or faulty condition, a spent
// limit or a missing level. A body line that fails is reported but does not end the loop.
LineResult Console::runLoop(ScriptLevel& level, std::string& result)
{
    // Owned here: the body runs lines that may touch any level. Cut once, resolved per pass.
    const std::vector<std::string> lines = std::move(level.loopLines);
    // A moved-from vector has no promised content; clearing it makes the level ready for the next
    // recording.
    level.loopLines.clear();
    // The condition's words: those that stand for themselves hold their text (and the int it
    // is the digits of) once, variables and constants are found again before each pass.
    struct ConditionWord
    {
        std::string word;
        bool named = false;
        std::string literal;
        ConsoleValueCache literalCache;
        ScriptWordCache found;
    } condition[3];
    for (i32 i = 0; i < 3; ++i)
    {
        ConditionWord& c = condition[i];
        c.word = level.loopCondition[i];
        // Decided once from the raw word: in "v_i < 10" only v_i is looked up again on each pass.
        c.named = hasPrefix(c.word, 'v') || hasPrefix(c.word, 'c');
        if (!c.named)
        {
            c.literal = c.word;
            cacheDecimalInt(c.literal, c.literalCache);
        }
    }
    // Sized once and cut in place. The words point into lines and into each ScriptLine's own
    // quotedCopies, so neither vector may be changed while the loop runs.
    std::vector<ScriptLine> body(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        body[i].cut(lines[i]);
    std::string error, lineResult;
    // The destructor lowers the count on each way out, including the early returns. While it is
    // above 0, runLine charges body lines to the budget.
    struct Nesting
    {
        i32& count;
        ~Nesting() { --count; }
    } nesting{++loopNesting};
    for (i32 passes = MaxLoopPasses;;)
    {
        // Tested on each pass too, because runLine merely skips lines after a stop and the
        // condition might never turn false.
        if (platform::win32::isStopRequested()) return LineResult::Quiet;
        // This count is shared by all loops of a call, nested ones included: an outer loop of 10
        // passes around an inner one of 20 uses 210. The local passes counter limits a single
        // loop.
        if (++loopPassesThisCall > MaxLoopPassesPerCall)
            return fail(result, "Number of loops in nested while loops exceeded " +
                                    std::to_string(MaxLoopPassesPerCall) + ", breaking!!");
        if (repeatedLinesThisCall >= MaxRepeatedLinesPerCall)
            return fail(result, "Lines run again for one call exceeded " +
                                    std::to_string(MaxRepeatedLinesPerCall) + ", breaking!!");
        // The entries stay put while the condition is evaluated: nothing runs meanwhile.
        const ScriptValue* values[3] = {};
        for (i32 i = 0; i < 3; ++i)
            if (condition[i].named &&
                !(values[i] =
                      findCached(condition[i].word, !hasPrefix(condition[i].word, 'v'), condition[i].found)))
            {
                // The quick search gives no message, so the name is looked up once more to have
                // the error written.
                resolveEntry(condition[i].word, error, nullptr); // its message
                return fail(result, error);
            }
        auto operand = [&](i32 i)
        {
            // The stored text may still be pending, so the cache always goes along with it.
            return values[i] ? ExpressionOperand{values[i]->storedText, &values[i]->cache}
                             : ExpressionOperand{condition[i].literal, &condition[i].literalCache};
        };
        bool r = evaluateExpression(operand(0), operand(1), operand(2), error);
        if (!error.empty()) return fail(result, error);
        if (!r) return LineResult::Quiet;

        const i32 savedDepth = depth;
        // A new level for each pass lets a "var" line in the body make its variable again instead
        // of meeting last pass's one. The condition was evaluated outside it, so it sees only
        // names that exist around the loop.
        if (!openLevel()) return fail(result, "\"while\" max depth has been reached!");
        for (const ScriptLine& bodyLine : body)
        {
            // The string is reused, and an answer left by the previous line would otherwise look
            // like this line's.
            lineResult.clear();
            // Neither printed nor kept: what a body line answers shows only when it fails or echoes.
            const LineResult answer = runLine(bodyLine, lineResult, lineAccess(false), false);
            if (answer == LineResult::Failed || answer == LineResult::Echo)
                finishLine(answer, bodyLine.text, lineResult, false, false);
        }
        closeLevelsTo(savedDepth); // also blocks the body left open
        // Counted after the body: a loop that completes MaxLoopPasses passes fails here without
        // its condition being tested again. The levels are already closed by then.
        if (--passes == 0) return fail(result, "Number of loops in while loop exceeded 1000, breaking!!");
    }
}
} // namespace vesk::tyr3::io
