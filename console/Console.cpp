/*
 * Runs console and script text line by line, and keeps the output lines, the command history and
 * the levels in which script variables and constants live. Text is split at line ends, each line
 * is cut and run, and its outcome is then printed, echoed or logged as a fault. New names go into
 * the current level, while lookups go from there down to level 0, so an inner name hides an outer
 * one. Callers may cache a lookup; a mark, renewed when a level gains a name or loses its names,
 * tells whether the cached value still holds. Closing a level empties it, and opening the next one
 * relies on that.
 */
#include "console/Console.h"

#include "console/ConsoleMethod.h"
#include "console/ScriptLine.h"

#include "foundation/Log.h"
#include "foundation/RateLimiter.h"
#include "foundation/StringHelpers.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <charconv>

namespace vesk::tyr3::io
{
// Null constants are set before any constructor of a static object runs, so these lines cannot
// overwrite the consoles that ProcessConsoles stores here.
IConsole* mainConsole = nullptr;
IConsole* remoteConsoleConsole = nullptr;
IConsole* currentConsole = nullptr;

namespace
{
ScriptFileRunner scriptFileRunner = nullptr;

// Both consoles exist before the default-priority static initialisers, so that any of
// them may run console lines or define constants.
struct ProcessConsoles
{
    ProcessConsoles()
    {
        mainConsole = new Console; // live until the process ends
        remoteConsoleConsole = new Console;
        currentConsole = mainConsole;
    }
};
ProcessConsoles processConsoles __attribute__((init_priority(1000)));

// Marks of the levels' names, unique among the levels of every console.
std::atomic<u64> levelMarks{0};
// Marks start at 1 and are not handed out twice. Relaxed order is enough because only their being
// different matters, not what other memory a thread sees.
u64 newLevelMark()
{
    return levelMarks.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

void ScriptLevel::reset()
{
    // A loop pass or an "if" block opens and closes a level each time: only what was used is
    // emptied.
    if (liveVariables != 0)
    {
        // Cached lookups hold pointers to values of this level. The new mark makes them miss from
        // here on, though the entries may stay in the map.
        variablesMark = newLevelMark();
        // A small map keeps its entries, switched off, so that the next pass of a loop making the
        // same names allocates nothing. A larger one is emptied: its nodes go to the spare list
        // until that is full and the rest are freed.
        if (variables.size() <= MaxDormantVariables)
            for (auto& entry : variables)
                entry.second.live = false;
        else
        {
            while (!variables.empty() && spareVariables.size() < MaxSpareVariables)
                spareVariables.push_back(variables.extract(variables.begin()));
            variables.clear();
        }
    }
    // With no name bits set a lookup passes over the level at once, so the entries that are
    // switched off are not even searched.
    variableNames = constantNames = 0;
    liveVariables = 0;
    if (!constants.empty())
    {
        constantsMark = newLevelMark();
        constants.clear();
    }
    recordingLoop = false;
    if (!loopLines.empty()) loopLines.clear();
    nestedLoopCount = 0;
    for (auto& c : loopCondition)
        if (!c.empty()) c.clear();
    remDepth = 0;
    noExecutionDepth = 0;
    skippedIfDepth = 0;
    branchActive = false;
    branchTaken = false;
    insideIf = false;
    elseSeen = false;
    returned = false;
    refusedIfDepth = 0;
}

void setScriptFileRunner(ScriptFileRunner runner)
{
    scriptFileRunner = runner;
}
ScriptFileRunner getScriptFileRunner()
{
    return scriptFileRunner;
}

std::string scriptPositionText(const IConsole* console)
{
    if (!console || console->getCurrentScriptFile().empty()) return {};
    return " in " + console->getCurrentScriptFile() + " line " + std::to_string(console->getFileLineNumber());
}

bool runScript(IConsole& console, const std::string& file, std::string& result)
{
    return console.run(file, ScriptArguments{}, result);
}

bool includeScript(IConsole& console, const std::string& file, std::string& result)
{
    return console.include(file, ScriptArguments{}, result);
}

Console::Console() = default;
Console::~Console() = default;

void Console::execute(const std::string& text, std::string& out, bool echoCommand, bool printResults,
                      bool addToHistory, bool quiet, bool countLines)
{
    executeText(text, &out, echoCommand, printResults, addToHistory, quiet, countLines, 0);
}

void Console::executeScript(std::string_view text)
{
    executeText(text, nullptr, false, false, false, false, true, 0);
}

// Asks for total access, yet executeText still masks it with accessCap, so a capped console stays
// capped. The other entry points pass 0, which lets lineAccess decide for each line.
void Console::executeProgramText(const std::string& text, std::string& out)
{
    executeText(text, &out, false, false, false, false, false, ConsoleAccess::Total);
}

void Console::executeText(std::string_view text, std::string* out, bool echoCommand, bool printResults,
                          bool addToHistory, bool quiet, bool countLines, u32 access)
{
    CallScope call(*this);
    std::size_t pos = 0;
    std::string result;
    for (;;)
    {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) break; // an unterminated last line is not run
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        // Whatever follows a zero character in the line is dropped, and the next line starts after
        // the line end as usual.
        std::size_t nul = line.find('\0');
        if (nul != std::string_view::npos) line = line.substr(0, nul);
        // Counted before any line is skipped, so blank and refused lines count too and the number
        // matches the position in the file. lineNumber below counts only the lines that were run.
        if (countLines) ++fileLineNumber;
        if (line.size() > MaxLineLength)
        {
            // A script's line is not run cut short: a cut number or name would act in its place.
            if (!currentScriptFile.empty())
            {
                const std::string what = "a line of " + std::to_string(line.size()) +
                                         " characters (at most " + std::to_string(MaxLineLength) +
                                         ") is not run";
                logScriptFault("script line of " + std::to_string(line.size()) + " characters (at most " +
                                   std::to_string(MaxLineLength) + ") not run" + scriptPositionText(this),
                               what);
                continue;
            }
            KV_LOG_AT(LogWarning) << "console line of " << line.size() << " characters cut to "
                                  << MaxLineLength;
            line = line.substr(0, MaxLineLength);
        }

        if (echoCommand) print(std::string(prompt).append(line));
        if (line.empty()) continue;
        // Only a repeat of the line just before is left out: a, a, b, a is kept as a, b, a.
        if (addToHistory && (commandHistory.empty() || commandHistory.back() != line))
        {
            // The oldest command makes room first, so the history stays within its limit. With a
            // limit of 0 nothing is stored.
            if (!commandHistory.empty() && commandHistory.size() >= maxCommandHistorySize)
                commandHistory.pop_front();
            if (maxCommandHistorySize > 0) commandHistory.emplace_back(line);
        }

        ScriptLine cut;
        cut.cut(line);
        result.clear();
        finishLine(runLine(cut, result, access ? access & accessCap : lineAccess(countLines)), line, result,
                   printResults, quiet);
        if (countLines) ++lineNumber;
        // Results are appended, so the caller gets those of all lines together, after whatever out
        // already held.
        if (out) *out += result;
    }
}

void Console::finishLine(LineResult lineResult, std::string_view line, const std::string& result,
                         bool printResults, bool quiet)
{
    switch (lineResult)
    {
    case LineResult::Done:
        if (printResults) print(result);
        break;
    case LineResult::Quiet:
        break;
    case LineResult::Failed:
        // A failing line of a script file is logged too: damaged data files show in the log.
        // Once the call's work budget is spent (logged once), the lines it stops are not.
        if (!currentScriptFile.empty() && !callBudgetSpent())
            logScriptFault("script error" + scriptPositionText(this) + ": " + result, result);
        else if (faultRecord && !currentScriptFile.empty())
            faultRecord->add(currentScriptFile, fileLineNumber, result);
        // Console errors show the failing line and then the reason. When they are switched off or
        // the call is quiet, printResults still gets the reason alone.
        if (!quiet && echoErrors)
        {
            char number[16];
            char* numberEnd = std::to_chars(number, number + sizeof number, lineNumber).ptr;
            errorLine.assign("Error ").append(currentScriptFile).append(" (").append(number, numberEnd);
            print(errorLine.append("): ").append(line));
            errorLine.assign("Error ").append(currentScriptFile).append(": ").append(result);
            print(errorLine);
        }
        else if (printResults)
            print(errorLine.assign("Error: ").append(result));
        break;
    case LineResult::Echo:
        if ((!quiet && echo) || printResults) print("Echo: " + result);
        break;
    }
}

void Console::logScriptFault(const std::string& text, const std::string& what)
{
    // The record takes every fault, ahead of the checks below that keep repeats out of the log.
    if (faultRecord) faultRecord->add(currentScriptFile, fileLineNumber, what);
    // Bounded: past this many faulty lines the rest go out at a limited rate.
    constexpr std::size_t MaxLoggedFaultLines = 4096;
    static LogRateLimit manyFaults("faults of script lines");
    const std::string where = currentScriptFile + ":" + std::to_string(fileLineNumber);
    // While there is room, each file and line is logged once, so a faulty line in a loop does not
    // fill the log. When the set is full, known places stay silent and new ones must pass the rate
    // limit; those are not stored and may be logged again.
    if (loggedFaultLines.size() < MaxLoggedFaultLines)
    {
        if (!loggedFaultLines.insert(where).second) return;
    }
    else if (loggedFaultLines.contains(where) || !manyFaults.allow())
        return;
    // The level the log file takes: a damaged script shows there, not only on the console.
    KV_LOG_AT(LogLog) << text;
}

void Console::executeLines(const std::vector<std::string>& lines, std::vector<std::string>& results,
                           bool echoCommand, bool printResults, bool addToHistory)
{
    for (const std::string& line : lines)
    {
        std::string result;
        // The line end is needed, since executeText does not run a last line without one.
        execute(line + "\n", result, echoCommand, printResults, addToHistory, false, false);
        results.push_back(result);
    }
}

void Console::appendOutputLine(std::string_view line)
{
    std::string room;
    // Drops lines until one more fits, and reuses the last dropped string so that a full history
    // need not allocate for a line of similar length. With a limit of 0 this empties the history
    // and nothing is added.
    while (!outputLines.empty() && outputLines.size() >= maxHistorySize)
    {
        room = std::move(outputLines.front());
        outputLines.pop_front();
    }
    if (maxHistorySize == 0) return;
    room.assign(line);
    outputLines.push_back(std::move(room));
    ++newLineCount;
}

void Console::print(const std::string& text)
{
    // A line is cut as soon as it holds maxLineSize + 1 characters; its continuation
    // starts with one blank (a cut at the very end leaves a line of one blank).
    const i64 limit = i64(maxLineSize) + 1;
    // At least one character is taken each time, or a maxLineSize of 0 would keep the loop below
    // from moving on.
    const std::size_t firstPart = limit > 1 ? std::size_t(limit) : 1;
    const std::size_t nextPart = limit > 2 ? std::size_t(limit - 1) : 1;
    std::string_view all(text);
    all = all.substr(0, all.find('\0'));
    std::size_t pos = 0;
    while (pos < all.size())
    {
        std::size_t pieceEnd = all.find('\n', pos);
        if (pieceEnd == std::string_view::npos) pieceEnd = all.size();
        std::string_view piece = all.substr(pos, pieceEnd - pos);
        pos = pieceEnd + 1;
        // Blank lines within the text are not stored.
        if (piece.empty()) continue;
        std::size_t take = std::min(firstPart, piece.size());
        bool cut = take == firstPart;
        appendOutputLine(piece.substr(0, take));
        piece.remove_prefix(take);
        while (cut)
        {
            take = std::min(nextPart, piece.size());
            cut = take == nextPart;
            printLine.assign(1, ' ').append(piece.substr(0, take));
            appendOutputLine(printLine);
            piece.remove_prefix(take);
        }
    }
}

void Console::setMaxHistorySize(u32 size)
{
    maxHistorySize = size;
    while (outputLines.size() > size)
        outputLines.pop_front();
}

void Console::setMaxCommandHistorySize(u32 size)
{
    maxCommandHistorySize = size;
    while (commandHistory.size() > size)
        commandHistory.pop_front();
}

bool Console::run(const std::string& file, const ScriptArguments& arguments, std::string& result)
{
    return runScriptFile(ScriptFileMode::Run, file, arguments, result);
}

bool Console::include(const std::string& file, const ScriptArguments& arguments, std::string& result)
{
    return runScriptFile(ScriptFileMode::Include, file, arguments, result);
}

bool Console::runScriptFile(ScriptFileMode mode, const std::string& file, const ScriptArguments& arguments,
                            std::string& result)
{
    CallScope call(*this);
    if (!scriptFileRunner)
    {
        result = "Could not open file: " + file + "!";
        KV_LOG_AT(LogWarning) << "no script file runner installed; " << file << " not run";
        return false;
    }
    return scriptFileRunner(*this, mode, file, arguments, result);
}

bool Console::openLevel()
{
    // Depth runs from 0 to LevelCount - 1. On false nothing was opened, so the caller must not
    // close a level for it.
    if (depth >= LevelCount - 1) return false;
    ++depth;
    // Every level above the current one is reset already: the console starts with all reset,
    // and only closeLevel, which resets first, leaves one.
    assert(levels[depth].isReset());
    return true;
}

void Console::closeLevel()
{
    // Level 0 stays open, which lets its variables and constants outlast the scripts that run
    // above it.
    if (depth <= 0) return;
    levels[depth].reset();
    --depth;
}

void Console::closeLevelsTo(i32 targetDepth)
{
    // Levels close from the innermost outward. A target at or above the current depth closes
    // nothing, and a negative one counts as 0.
    if (targetDepth < 0) targetDepth = 0;
    while (depth > targetDepth)
        closeLevel();
}

// Returns true when the name is new to this level and false when a live variable was just given a
// new value. Names are matched without regard to case.
bool ScriptLevel::makeVariable(std::string_view name, const std::string& value,
                               const ConsoleValueCache* cache)
{
    // A few entries are walked (as findVariable does), the tree searched beyond them.
    Values::iterator at = variables.end();
    bool held = false;
    if (variables.size() <= MaxWalkedVariables)
    {
        for (auto it = variables.begin(); it != variables.end(); ++it)
            if (it->first.size() == name.size() && equalsNoCase(it->first, name))
            {
                at = it;
                held = true;
                break;
            }
        // The walk gives no place for a name it did not find, and the insertions below need one as
        // their hint.
        if (!held) at = variables.lower_bound(name);
    }
    else
    {
        at = variables.lower_bound(name);
        // lower_bound gives the first key not less than the name, so the two are equal when the
        // name is not less than the key either.
        held = at != variables.end() && !variables.key_comp()(name, at->first);
    }
    // The entry stays where it is and the mark is kept: cached pointers to it remain good and see
    // the new value.
    if (held && at->second.live)
    {
        at->second.assign(value, cache);
        return false;
    }
    variablesMark = newLevelMark();
    variableNames |= nameBit(name);
    ++liveVariables;
    if (held)
    {
        // An entry of an earlier use of the level: the name made again, as now written.
        if (at->first != name)
        {
            // The name matches but is spelled differently, such as Speed for speed. A key cannot
            // be changed inside the map, so the node is taken out, renamed and put back. Stepping
            // past it first keeps a valid hint for the insertion.
            Values::node_type entry = variables.extract(at++);
            entry.key() = name;
            at = variables.insert(at, std::move(entry));
        }
        at->second.assign(value, cache);
        at->second.live = true;
        return true;
    }
    if (spareVariables.empty())
    {
        variables.emplace_hint(at, std::string(name), ScriptValue())->second.assign(value, cache);
        return true;
    }
    // A spare node brings its old key and value along, so name, value and the live mark must all
    // be set before it goes into the map.
    Values::node_type entry = std::move(spareVariables.back());
    spareVariables.pop_back();
    entry.key() = name;
    entry.mapped().assign(value, cache);
    entry.mapped().live = true;
    variables.insert(at, std::move(entry));
    return true;
}

bool Console::setVariable(const std::string& name, const std::string& value)
{
    // Acts on the current level only: a variable of the same name further out is hidden, not
    // changed. assignVariable is the one that changes the nearest existing variable.
    return levels[depth].makeVariable(name, value, nullptr);
}

bool Console::setConstant(const std::string& name, const std::string& value)
{
    ScriptLevel& level = levels[depth];
    const auto [entry, made] = level.constants.try_emplace(name);
    // The first definition in a level stands, and a second one fails even with the same value.
    // Outer levels are not looked at, so an inner level may define the name anew.
    if (!made) return false;
    entry->second.assign(value, nullptr);
    level.constantsMark = newLevelMark();
    level.constantNames |= nameBit(name);
    return true;
}

namespace
{
template <bool Constant>
const ScriptValue* findInLevels(const ScriptLevel* top, const ScriptLevel* bottom, std::string_view name,
                                ScriptWordCache* cache)
{
    u64 bit;
    const ScriptLevel* cachedLevel = nullptr;
    if (cache)
    {
        // Zero means the bit of this name has not been worked out yet; it is then kept for later
        // lookups.
        if (!cache->nameBit) cache->nameBit = nameBit(name);
        bit = cache->nameBit;
        cachedLevel = cache->level;
    }
    else
        bit = nameBit(name);
    for (const ScriptLevel* level = top; level >= bottom; --level)
    {
        const u64 mark = Constant ? level->constantsMark : level->variablesMark;
        // The search still starts at the current level, so a name made further in since the last
        // lookup wins over the cached one. A cached level that has been closed is not reached, and
        // one that was reset carries another mark.
        if (level == cachedLevel && cache->mark == mark) return cache->value;
        // A clear bit proves that the level lacks the name. A set bit may come from another name,
        // so the real search has to follow.
        if (!((Constant ? level->constantNames : level->variableNames) & bit)) continue;
        const ScriptValue* found = nullptr;
        if constexpr (Constant)
        {
            const auto it = level->constants.find(name);
            if (it != level->constants.end()) found = &it->second;
        }
        else
            found = level->findVariable(name);
        if (found)
        {
            if (cache)
            {
                // Stored only on success; a miss leaves the cache as it was.
                cache->level = level;
                cache->mark = mark;
                cache->value = found;
            }
            return found;
        }
    }
    return nullptr;
}
} // namespace

const ScriptValue* Console::findValue(std::string_view name, bool constant, ScriptWordCache* cache) const
{
    return constant ? findInLevels<true>(&levels[depth], levels, name, cache)
                    : findInLevels<false>(&levels[depth], levels, name, cache);
}

bool Console::getConstant(std::string_view name, std::string& value) const
{
    if (const ScriptValue* found = findValue(name, true, nullptr))
    {
        value = found->text();
        return true;
    }
    return false;
}

bool Console::findVariable(std::string_view name, std::string& value) const
{
    if (const ScriptValue* found = findValue(name, false, nullptr))
    {
        value = found->text();
        return true;
    }
    return false;
}

bool Console::assignValue(std::string_view name, const std::string& value, const ConsoleValueCache* cache,
                          ScriptWordCache* wordCache)
{
    // The lookup is const because reading shares it. Casting that away is sound here, as the
    // values belong to this console, which is not const in this method.
    ScriptValue* found = const_cast<ScriptValue*>(wordCache ? findCached(name, false, *wordCache)
                                                            : findValue(name, false, nullptr));
    // Assigning does not create: without a variable of that name in any open level nothing changes
    // and the caller is told.
    if (!found) return false;
    found->assign(value, cache);
    return true;
}

bool Console::assignVariable(std::string_view name, const std::string& value)
{
    return assignValue(name, value, nullptr, nullptr);
}

std::string Console::listValues(bool constants, const std::string& prefix) const
{
    std::string text;
    for (i32 d = 0; d <= depth; ++d)
    {
        const ScriptLevel::Values& values = constants ? levels[d].constants : levels[d].variables;
        for (const auto& [name, value] : values)
        {
            // Entries switched off by a reset are still in the map and must not be listed.
            if (!value.live || !equalsNoCaseN(name, prefix, u32(prefix.size()))) continue;
            text += name + " " + value.text();
            // Names above level 0 show their level: a Speed of 5 in level 2 is listed as "Speed 5
            // (2)". Hidden outer values are listed too, so one name can appear several times.
            if (d != 0) text += " (" + std::to_string(d) + ")";
            text += "\n";
        }
    }
    return text;
}

std::string Console::listVariables(const std::string& prefix)
{
    return listValues(false, prefix);
}
std::string Console::listConstants(const std::string& prefix)
{
    return listValues(true, prefix);
}
} // namespace vesk::tyr3::io
