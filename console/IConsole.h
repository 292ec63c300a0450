// The console interface: one complete command console that runs console text line by
// line through the script interpreter, keeps its output lines and command history, and
// holds the stack of script levels with their variables and constants.
//
// Two consoles live for the whole run: io::mainConsole (start-up and settings scripts,
// the console window, nearly every subsystem's scripts) and io::remoteConsoleConsole
// (the remote console's). io::currentConsole names the console whose interpreter last
// called a console member.
//
// The application feeds the main console the keys typed while its window is open
// (handleKey), the frame's game inputs (handleGameInput, handleScriptKeys) and draws
// getDisplayLines; the remote console drives its console through handleRemoteKey.
//
//   std::string out;
//   io::mainConsole->execute("renderer.fieldOfView 60\n", out, false, false, false, false, false);
//   std::string result;
//   io::runScript(*io::mainConsole, "Settings/Default.con", result);
#pragma once

#include "foundation/Types.h"

#include <array>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
struct GameInputSnapshot;

// The eight script arguments of run and include (v_arg1 .. v_arg8).
using ScriptArguments = std::array<std::string, 8>;
using QuitCallback = void (*)();

// A line of a script file that failed or was not run: the file as the console names it, the
// line (counted from 1) and what failed.
struct ScriptFault
{
    std::string file;
    u32 line = 0;
    std::string what;
};

// The faults of the script lines run while a caller keeps the record (RecordScriptFaults): the
// first MaxKept of them, and how many there were.
struct ScriptFaultRecord
{
    static constexpr std::size_t MaxKept = 8;
    std::vector<ScriptFault> faults;
    u32 count = 0;

    void add(const std::string& file, u32 line, const std::string& what)
    {
        if (faults.size() < MaxKept) faults.push_back({file, line, what});
        ++count;
    }
};

class IConsole
{
public:
    virtual ~IConsole() = default;

    // Runs every complete line ('\n'-terminated) of the text; out receives all results.
    virtual void execute(const std::string& text, std::string& out, bool echoCommand, bool printResults,
                         bool addToHistory, bool quiet, bool countLines) = 0;
    // Runs the program's own command text (an editor's object scripts) with full rights
    // within those of the script now running: no echo, no history, no line counting.
    virtual void executeProgramText(const std::string& text, std::string& out) = 0;
    // Executes each string as one line and collects the result texts.
    virtual void executeLines(const std::vector<std::string>& lines, std::vector<std::string>& results,
                              bool echoCommand, bool printResults, bool addToHistory) = 0;
    // Appends text to the output lines, cut at the line width.
    virtual void print(const std::string& text) = 0;
    // Applies one line-editor key: Enter 0x0D, Backspace 0x08, clear 0x7F, Tab 0x09,
    // previous / next command 0x10 / 0x0E, page back / forward 0x02 / 0x06; other bytes type.
    virtual void handleKey(u8 key) = 0;
    // Turns the first pressed cursor or page game input into its editor key.
    virtual void handleGameInput(const GameInputSnapshot& inputs) = 0;
    // Runs the file bound to the first pressed script key.
    virtual void handleScriptKeys(const GameInputSnapshot& inputs) = 0;
    // Appends the window text: up to lineCount - 1 output lines, then the prompt line.
    virtual void getDisplayLines(i32 lineCount, std::vector<std::string>& lines) = 0;
    // Runs a script file in a new level; false with the message in result on failure.
    virtual bool run(const std::string& file, const ScriptArguments& arguments, std::string& result) = 0;
    // Runs a script file in the current level.
    virtual bool include(const std::string& file, const ScriptArguments& arguments, std::string& result) = 0;
    // Binds script key 1 to 5 to a script file (empty: unbound); false for other indexes.
    virtual bool bindKeyToConsoleScript(i32 index, const std::string& file) = 0;
    virtual void setQuitCallback(QuitCallback callback) = 0;
    // The remote console's key path: applies the key (0xE0 prefixes a cursor scan code),
    // then hands back the edit line and the output lines added since the last call.
    virtual void handleRemoteKey(u8 key, std::string& editLine, std::vector<std::string>& newLines) = 0;
    // Defines a variable or constant in the current level; true when it was new.
    virtual bool setVariable(const std::string& name, const std::string& value) = 0;
    virtual bool setConstant(const std::string& name, const std::string& value) = 0;
    // One line per name beginning with the prefix: name, blank, value, level when not 0.
    virtual std::string listVariables(const std::string& prefix) = 0;
    virtual std::string listConstants(const std::string& prefix) = 0;
    virtual void setEchoErrors(bool on) = 0;
    virtual bool getEchoErrors() const = 0;
    // A script line's fault is logged once; after this call (a new level loads) each faulty
    // line is logged again the first time it runs.
    virtual void forgetLoggedFaults() = 0;
    // While a record is set, every fault of a script line (a line that fails, a line too long
    // to run) goes into it as well, each time the line runs; null: none kept. Answers the
    // record set before.
    virtual ScriptFaultRecord* setFaultRecord(ScriptFaultRecord* record) = 0;
    virtual void setEcho(bool on) = 0;
    virtual bool getEcho() const = 0;
    virtual void setMaxLineSize(i32 size) = 0;
    virtual i32 getMaxLineSize() const = 0;
    virtual void setMaxHistorySize(u32 size) = 0;
    virtual u32 getMaxHistorySize() const = 0;
    virtual void setMaxCommandHistorySize(u32 size) = 0;
    virtual u32 getMaxCommandHistorySize() const = 0;
    virtual void setUseRelativePaths(bool on) = 0;
    virtual bool getUseRelativePaths() const = 0;
    virtual const std::string& getWorkingPath() const = 0;
    virtual void setWorkingPath(const std::string& path) = 0;
    // The script file being run or included; empty between scripts.
    virtual const std::string& getCurrentScriptFile() const = 0;
    // The line of the current script now running, counted from 1 with blank lines.
    virtual u32 getFileLineNumber() const = 0;
    virtual void setAccessLevel(u32 access) = 0;
    virtual u32 getAccessLevel() const = 0;
};

// Keeps the faults of the script lines the console runs in the record while it lives.
//
//   ScriptFaultRecord faults;
//   {
//       RecordScriptFaults recording(*io::mainConsole, faults);
//       io::runScript(*io::mainConsole, "Settings/ServerSettings.con", result);
//   }
class RecordScriptFaults
{
public:
    RecordScriptFaults(IConsole& console, ScriptFaultRecord& record)
        : console(console), previous(console.setFaultRecord(&record))
    {
    }
    ~RecordScriptFaults() { console.setFaultRecord(previous); }
    RecordScriptFaults(const RecordScriptFaults&) = delete;
    RecordScriptFaults& operator=(const RecordScriptFaults&) = delete;

private:
    IConsole& console;
    ScriptFaultRecord* previous;
};

// The process's consoles; they exist before any other static initialiser runs.
extern IConsole* mainConsole;
extern IConsole* remoteConsoleConsole;
extern IConsole* currentConsole;

// " in FILE line N" while the console runs a line of a script file (N counted from 1), else
// empty: for log lines about a script's line.
std::string scriptPositionText(const IConsole* console);

// run and include without script arguments.
bool runScript(IConsole& console, const std::string& file, std::string& result);
bool includeScript(IConsole& console, const std::string& file, std::string& result);
} // namespace vesk::tyr3::io
