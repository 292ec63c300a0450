// Test helpers: console members registered for the tests, an in-memory script file
// runner (run opens a level, include does not; v_noArg, v_arg1..8 and v_result), and a
// console with that runner.
#pragma once

#include "console/Console.h"

#include <map>
#include <string>
#include <vector>

namespace consoletest
{
// Registers the test members with the process registry (once).
void registerTestMembers();

// Texts the void member "testObj.record" received.
std::vector<std::string>& recorded();
// Whether the member "testObj.toggled" is active.
bool& toggledActive();

// In-memory script files by exact name.
std::map<std::string, std::string>& scriptFiles();
bool memoryScriptRunner(vesk::tyr3::io::Console& console, vesk::tyr3::io::ScriptFileMode mode,
                        const std::string& file, const vesk::tyr3::io::ScriptArguments& arguments,
                        std::string& result);

// A console with the memory runner installed and the test members registered.
class ConsoleFixtureBase
{
public:
    ConsoleFixtureBase();
    ~ConsoleFixtureBase();

    // Runs text as the script file "test.con" (its own level, total access). The memory
    // runner answers true for every file it holds, so there is no answer to check: callers
    // check what the script did.
    void runScript(const std::string& text, std::string& result);
    // Output lines printed since the last call.
    std::vector<std::string> takeOutput();

    vesk::tyr3::io::Console console;

private:
    std::size_t seen = 0;
};
} // namespace consoletest
