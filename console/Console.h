// The console object: runs console text through the script interpreter (executeLine),
// keeps output lines and command history, the ten script levels with their variables and
// constants, and the file context of the script being run (working path, current script
// file, line number), and the interactive side: the edit line, command recall, scrolling,
// the window text, the script keys and Tab completion of member names.
//
// Script files are read by the file layer: it installs a ScriptFileRunner, which run and
// include hand the file name to; the runner reads the file and executes its text with
// the level and file-context operations below (openLevel, setCurrentScriptFile, ...).
#pragma once

#include "console/GameInputSnapshot.h"
#include "console/IConsole.h"
#include "console/ScriptLevel.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vesk::tyr3::io
{
class Console;
class ConsoleMethod;
struct ScriptLine;
struct ScriptLineState;
struct ScriptValues;

enum class LineResult : i32
{
    Done = 0,   // executed; the result text holds a value to show (may be empty)
    Quiet = 1,  // nothing to show
    Failed = 2, // the result text holds the message
    Echo = 3,   // the result text holds the text of an "echo" line
};

enum class ScriptFileMode
{
    Run,
    Include,
};

// Runs or includes a script file into the console; false with the message in result.
using ScriptFileRunner = bool (*)(Console& console, ScriptFileMode mode, const std::string& file,
                                  const ScriptArguments& arguments, std::string& result);
// Installed by the file layer at start-up; null: no script file can be opened.
void setScriptFileRunner(ScriptFileRunner runner);
ScriptFileRunner getScriptFileRunner();

class Console final : public IConsole
{
public:
    static constexpr i32 LevelCount = 10;
    static constexpr std::size_t MaxLineLength = 1022;
    static constexpr i32 MaxArguments = 13;
    static constexpr i32 MaxLoopPasses = 1000;
    static constexpr i32 MaxBlockDepth = 10;
    // Script files run or included from script lines, one inside the other.
    static constexpr i32 MaxScriptNesting = 64;
    // The work of one call from outside the interpreter (a line typed or sent, a script file
    // the program runs) is bounded, so that a few kilobytes of script cannot keep it busy for
    // long whatever they hold. Script files run or included from its lines: a file that runs
    // itself twice would otherwise double its work at every level.
    static constexpr u32 MaxScriptFilesPerCall = 65536;
    // Passes of all while loops together: loops inside loops would otherwise multiply them.
    static constexpr u32 MaxLoopPassesPerCall = 100000;
    // Lines run again (loop bodies, and the lines of files run from script lines), each KiB
    // of values their words stand for counting as one more: a loop would otherwise run its
    // whole body (of garbage, say) on every pass up to the pass limit.
    static constexpr u32 MaxRepeatedLinesPerCall = 100000;
    // The longest value a line's result may give a variable: a value doubled on each pass of
    // a loop would otherwise grow without bound.
    static constexpr std::size_t MaxValueLength = 4096;
    // Typing stops at maxLineSize characters, and never goes beyond this.
    static constexpr i32 MaxEditLength = 255;
    static constexpr i32 ScriptKeyCount = 5;

    Console();
    ~Console() override;

    // IConsole
    void execute(const std::string& text, std::string& out, bool echoCommand, bool printResults,
                 bool addToHistory, bool quiet, bool countLines) override;
    void executeProgramText(const std::string& text, std::string& out) override;
    void executeLines(const std::vector<std::string>& lines, std::vector<std::string>& results,
                      bool echoCommand, bool printResults, bool addToHistory) override;
    void print(const std::string& text) override;
    void handleKey(u8 key) override;
    void handleGameInput(const GameInputSnapshot& inputs) override;
    void handleScriptKeys(const GameInputSnapshot& inputs) override;
    void getDisplayLines(i32 lineCount, std::vector<std::string>& lines) override;
    bool run(const std::string& file, const ScriptArguments& arguments, std::string& result) override;
    bool include(const std::string& file, const ScriptArguments& arguments, std::string& result) override;
    bool bindKeyToConsoleScript(i32 index, const std::string& file) override;
    void setQuitCallback(QuitCallback callback) override { quitCallback = callback; }
    void handleRemoteKey(u8 key, std::string& editLine, std::vector<std::string>& newLines) override;
    bool setVariable(const std::string& name, const std::string& value) override;
    bool setConstant(const std::string& name, const std::string& value) override;
    std::string listVariables(const std::string& prefix) override;
    std::string listConstants(const std::string& prefix) override;
    void setEchoErrors(bool on) override { echoErrors = on; }
    bool getEchoErrors() const override { return echoErrors; }
    void forgetLoggedFaults() override { loggedFaultLines.clear(); }
    ScriptFaultRecord* setFaultRecord(ScriptFaultRecord* record) override
    {
        ScriptFaultRecord* previous = faultRecord;
        faultRecord = record;
        return previous;
    }
    void setEcho(bool on) override { echo = on; }
    bool getEcho() const override { return echo; }
    void setMaxLineSize(i32 size) override { maxLineSize = size; }
    i32 getMaxLineSize() const override { return maxLineSize; }
    void setMaxHistorySize(u32 size) override;
    u32 getMaxHistorySize() const override { return maxHistorySize; }
    void setMaxCommandHistorySize(u32 size) override;
    u32 getMaxCommandHistorySize() const override { return maxCommandHistorySize; }
    void setUseRelativePaths(bool on) override { useRelativePaths = on; }
    bool getUseRelativePaths() const override { return useRelativePaths; }
    const std::string& getWorkingPath() const override { return workingPath; }
    void setWorkingPath(const std::string& path) override { workingPath = path; }
    const std::string& getCurrentScriptFile() const override { return currentScriptFile; }
    void setAccessLevel(u32 access) override { accessLevel = access; }
    u32 getAccessLevel() const override { return accessLevel; }

    // While set, the refusal of a call on a line run outside a script file goes here in place
    // of the log: a caller that runs lines from outside reports them at a rate of its own.
    using RefusalReporter = std::function<void(const std::string& refusal)>;
    void setRefusalReporter(RefusalReporter reporter) { refusalReporter = std::move(reporter); }

    // The interpreter: runs one line with the caller's access bits.
    LineResult executeLine(const std::string& line, std::string& result, u32 accessMask);
    // Runs the lines of a script file's text as execute does with lines counted, without
    // keeping what they answer: a file of millions of lines costs no more than its text.
    void executeScript(std::string_view text);

    // Cuts the argument texts out of text from position start: raw as written, resolved
    // with variables and constants replaced from index firstResolved on. Answers the
    // count, or -1 with the message in error.
    i32 splitArguments(const std::string& text, std::size_t start, std::vector<std::string>& raw,
                       std::vector<std::string>& resolved, i32 maxCount, std::string& error,
                       i32 firstResolved);
    // The value of a "v_" or "c_" name from the current level down; other words stand for
    // themselves.
    bool resolveValue(std::string_view name, std::string& value, std::string& error) const;
    bool getConstant(std::string_view name, std::string& value) const;
    // Gives the nearest level that has the variable the value; false when none has it.
    bool assignVariable(std::string_view name, const std::string& value);
    bool findVariable(std::string_view name, std::string& value) const;

    // Levels: openLevel adds a reset level (false at the deepest level, nothing opened);
    // closeLevel resets and leaves the current level (nothing at level 0).
    i32 getDepth() const { return depth; }
    bool openLevel();
    void closeLevel();
    // Closes levels until the depth is at most the given one.
    void closeLevelsTo(i32 targetDepth);
    ScriptLevel& getCurrentLevel() { return levels[depth]; }

    // File context of the script being run, saved and restored by the script runner.
    void setCurrentScriptFile(const std::string& path) { currentScriptFile = path; }
    // The lines run of the current script (blank and comment lines not counted), as error
    // messages number them.
    u32 getLineNumber() const { return lineNumber; }
    void setLineNumber(u32 number) { lineNumber = number; }
    u32 getFileLineNumber() const override { return fileLineNumber; }
    void setFileLineNumber(u32 number) { fileLineNumber = number; }

    const std::deque<std::string>& getOutputLines() const { return outputLines; }
    const std::deque<std::string>& getCommandHistory() const { return commandHistory; }
    u32 getNewLineCount() const { return newLineCount; }
    void setNewLineCount(u32 count) { newLineCount = count; }
    const std::string& getPrompt() const { return prompt; }

    // Line editor state.
    const std::string& getEditLine() const { return editLine; }
    i32 getScrollPages() const { return scrollPages; }
    i32 getHistoryIndex() const { return historyIndex; }
    // The file bound to script key index (1 to 5); empty for other indexes.
    const std::string& getScriptKeyBinding(i32 index) const;

private:
    bool runScriptFile(ScriptFileMode mode, const std::string& file, const ScriptArguments& arguments,
                       std::string& result);
    // answerWanted false: the caller drops a Done line's result (a loop body's lines), so an
    // int result that a variable takes need not be written as text.
    LineResult runLine(const ScriptLine& line, std::string& result, u32 accessMask, bool answerWanted = true);
    LineResult runLoop(ScriptLevel& level, std::string& result);
    // The lines of the block keywords (while to const) once their words are resolved.
    LineResult runBlockLine(const ScriptLine& line, ScriptLevel& level, ScriptValues& values, i32 n,
                            std::string& result);
    LineResult runCommand(const ScriptLine& line, ScriptValues& values, ScriptLineState* kept, i32 n,
                          std::string& result, u32 accessMask, bool answerWanted);
    // Resolves the argument words of line into values (from index firstResolved on; the
    // words before stand as written). kept (or null): the state of a line run again, whose
    // values are then resolved in place. Answers the count, or -1 with the message in error
    // and the index of the word that failed in failedWord (-1: an unclosed quote); bytes (or
    // null) receives the size of the values' texts.
    i32 resolveWords(const ScriptLine& line, i32 firstResolved, ScriptValues& values, ScriptLineState* kept,
                     std::string& error, i32* failedWord = nullptr, std::size_t* bytes = nullptr);
    // The entry of variable or constant name, from the current level down, or null; cache (or
    // null) remembers where it was found, to find it again without a search while the levels
    // above it and its own have no new name.
    const ScriptValue* findValue(std::string_view name, bool constant, ScriptWordCache* cache) const;
    // findValue through a word's cache, without a call when the level it found the value in
    // is unchanged and the levels above it lack the name's bit.
    const ScriptValue* findCached(std::string_view name, bool constant, ScriptWordCache& cache) const
    {
        const ScriptLevel* found = cache.level;
        const ScriptLevel* level = &levels[depth];
        if (found && found <= level && (constant ? found->constantsMark : found->variablesMark) == cache.mark)
        {
            while (level != found &&
                   !((constant ? level->constantNames : level->variableNames) & cache.nameBit))
                --level;
            if (level == found) return cache.value;
        }
        return findValue(name, constant, &cache);
    }
    ScriptValue* findValue(std::string_view name, bool constant, ScriptWordCache* cache)
    {
        return const_cast<ScriptValue*>(std::as_const(*this).findValue(name, constant, cache));
    }
    // resolveValue into an entry: null with the message in error.
    const ScriptValue* resolveEntry(std::string_view name, std::string& error, ScriptWordCache* cache) const;
    // assignVariable with the value's cache (or null), found through wordCache (or null).
    bool assignValue(std::string_view name, const std::string& value, const ConsoleValueCache* cache,
                     ScriptWordCache* wordCache);
    // The access bits of a line run by execute.
    u32 lineAccess(bool countLines) const
    {
        return ((countLines || (accessLevel & 2)) ? 3u : 1u) & accessCap;
    }
    // execute, executeScript and executeProgramText: out (when given) collects what the lines
    // answer; access 0: each line's access from lineAccess(countLines).
    void executeText(std::string_view text, std::string* out, bool echoCommand, bool printResults,
                     bool addToHistory, bool quiet, bool countLines, u32 access);
    // Prints what a line run by execute answered, as its flags ask.
    void finishLine(LineResult lineResult, std::string_view line, const std::string& result,
                    bool printResults, bool quiet);
    std::string listValues(bool constants, const std::string& prefix) const;
    // Logs a fault of the script file's current line, the first time that line has one: a
    // line run again (a script run every frame or for every bot) is not logged again. The
    // fault record (when set) takes what failed every time.
    void logScriptFault(const std::string& text, const std::string& what);
    // Adds a line to the output; when the output is full the oldest line's room is reused.
    void appendOutputLine(std::string_view line);
    void recallCommand(bool previous);
    void scrollOutput(bool back);
    void completeEditLine();
    std::string signatureLine(ConsoleMethod& method, const std::string& candidate) const;

    std::deque<std::string> outputLines;
    // Room reused for the error lines and the continuations print makes.
    std::string errorLine;
    std::string printLine;
    u32 maxHistorySize = 1024;
    u32 newLineCount = 0;
    std::deque<std::string> commandHistory;
    u32 maxCommandHistorySize = 10;
    std::string editLine;
    i32 maxLineSize = 77;
    std::string prompt = "> ";
    u32 pageStep = 8;
    i32 scrollPages = 0;
    i32 historyIndex = 0;
    bool useRelativePaths = false;
    std::string workingPath;
    std::string currentScriptFile;
    u32 accessLevel = 1; // end-user access
    std::string scriptKeyBindings[ScriptKeyCount];
    QuitCallback quitCallback = nullptr;
    // Tab completion: the edit length the last Tab left, whether it completed an object
    // name, and how many Tabs in a row met the same length.
    i32 lastCompletionLength = 10000;
    bool completionObjectMode = false;
    i32 completionTabCount = 0;
    bool extendedKeyPending = false; // remote key path: 0xE0 seen
    bool echoErrors = true;
    bool echo = true;
    RefusalReporter refusalReporter;
    u32 lineNumber = 0;
    u32 fileLineNumber = 0;
    // The script lines ("<file>:<line>") whose fault has been logged.
    std::unordered_set<std::string> loggedFaultLines;
    ScriptFaultRecord* faultRecord = nullptr;
    ScriptLevel levels[LevelCount];
    i32 depth = 0;
    // Argument values of the lines being run, one frame per line running inside another;
    // kept, so that their room is reused.
    std::vector<std::unique_ptr<ScriptValues>> valueFrames;
    i32 valueFramesInUse = 0;
    friend class ScriptValueFrame;
    // Access bits that lines of the script files started from script lines may use: an
    // included file runs with no more access than the line that included it.
    u32 accessCap = 3;
    i32 scriptNesting = 0;
    i32 loopNesting = 0;
    // The work of the current call from outside (see MaxScriptFilesPerCall): counted from the
    // outermost execute, run or include on.
    i32 callDepth = 0;
    u32 scriptFilesThisCall = 0;
    u32 loopPassesThisCall = 0;
    u32 repeatedLinesThisCall = 0;
    bool nestingToldThisCall = false;
    bool callBudgetSpent() const
    {
        return scriptFilesThisCall > MaxScriptFilesPerCall || loopPassesThisCall > MaxLoopPassesPerCall ||
               repeatedLinesThisCall >= MaxRepeatedLinesPerCall;
    }
    // Marks a call into the interpreter; the outermost one starts the work budget afresh.
    class CallScope
    {
    public:
        explicit CallScope(Console& console) : console(console)
        {
            if (console.callDepth++ == 0)
            {
                console.scriptFilesThisCall = console.loopPassesThisCall = console.repeatedLinesThisCall = 0;
                console.nestingToldThisCall = false;
            }
        }
        ~CallScope() { --console.callDepth; }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        Console& console;
    };
    // Counts work of lines run again (a line, a KiB of its values); false when the call's
    // budget is spent: with the message in result the first time, with it empty afterwards.
    bool chargeRepeatedWork(std::size_t units, std::string& result)
    {
        if (repeatedLinesThisCall < MaxRepeatedLinesPerCall && units < MaxRepeatedLinesPerCall - repeatedLinesThisCall)
        {
            repeatedLinesThisCall += u32(units);
            return true;
        }
        return budgetSpent(units, result);
    }
    // chargeRepeatedWork once the units do not fit in what is left.
    bool budgetSpent(std::size_t units, std::string& result);
};
} // namespace vesk::tyr3::io
