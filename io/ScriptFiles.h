// Script files: the file layer's side of the console's run and include. The console hands
// a script file name to the installed ScriptFileRunner; this one reads the file through
// the file manager and executes its text in the console, ".con" files that are run in a
// new script level (with v_noArg, v_arg1 .. v_arg8 and v_result), ".inc" files included
// into the caller's level.
//
// A script file larger than MaxScriptFileBytes is refused before anything is read.
//
// It is installed when the io library is linked in; installScriptFileRunner puts it back
// after a test or tool replaced it.
//
//   std::string result;
//   io::mainConsole->run("Settings/Default.con", ScriptArguments{"a", "b"}, result);
#pragma once

#include "console/Console.h"

namespace vesk::tyr3::io
{
constexpr u32 MaxScriptFileBytes = 16u << 20;

bool runScriptFileThroughFileManager(Console& console, ScriptFileMode mode, const std::string& file,
                                     const ScriptArguments& arguments, std::string& result);

void installScriptFileRunner();

// Runs text as though it were the script file path (a run without arguments): log lines about
// its lines name that file and line. False when the console runs no scripts.
bool runScriptText(IConsole& console, const std::string& path, const std::string& text, std::string& result);
// The script file's bytes as they are; false with the message in result when it cannot be
// read or is too large.
bool readScriptText(const std::string& path, std::string& text, std::string& result);

// The line (counted from 1) of the text's first zero byte, where a run of it stops; 0 when it
// holds none.
u32 zeroByteLine(std::string_view text);

// Why the file (a path through the file manager) can be no script: empty when it can be;
// otherwise it cannot be read, is too large, or holds bytes no script text has (a control
// character other than tab, line feed and carriage return: a damaged file).
std::string findScriptTextFault(const std::string& path);
} // namespace vesk::tyr3::io
