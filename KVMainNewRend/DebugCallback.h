// The application's log sink. Every log message of the program passes debugCallback,
// which the start-up installs for all six levels: the formatted line goes to the debugger
// output, level Log text to the log file ("Logs/KvLog_<computer>.log" of the per-user
// folder), Info and Warning texts to the main console. An Error or Assert is logged and the
// program goes on: its "Debug asertion failed!" report goes to the log file, its text to the
// main console and its line to stderr (an error while a content file is read names the file
// as damaged instead).
// Only the failures of FatalFailure.h end a run.
//
//   setup.installDebugCallback();
//   KV_LOG_AT(LogLog) << "Renderer:";   // "Renderer:\n" in the log file
//
// LogService is the remote-console service "LogService" that hands queued log lines to a
// remote client.
#pragma once

#include "foundation/Types.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace kv
{
using vesk::tyr3::i32;

void debugCallback(i32 level, const std::string& module, const std::string& fileName, i32 line,
                   const std::string& expression, const std::string& text, const std::string& path);

// The line written to the debugger: path(line): Level: module: [(expression) ]text\n
std::string formatLogLine(i32 level, const std::string& module, i32 line, const std::string& expression,
                          const std::string& text, const std::string& path);
// The "Debug asertion failed!" report of an Assert or Error.
std::string formatErrorReport(const std::string& module, i32 line, const std::string& expression,
                              const std::string& text, const std::string& path);

// Where the debugger output goes; the default writes to stderr while a debugger is attached
// or KV2031_DEBUG_OUTPUT is set. Null restores the default.
using DebuggerOutput = void (*)(const std::string& line);
void setDebuggerOutput(DebuggerOutput output);

// "LogService": accepts every request; a poll hands over the queued lines.
class LogService
{
public:
    const std::string& getName() const { return name; }
    bool request(const std::string& text);
    bool poll(std::vector<std::string>& lines);
    void queue(const std::string& line);

private:
    std::string name = "LogService";
    std::mutex mutex;
    std::deque<std::string> lines;
};
LogService& logService();
} // namespace kv
