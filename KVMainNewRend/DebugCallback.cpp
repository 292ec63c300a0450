/*
 * Receives log messages as the sink for every level and routes them by level to the debugger
 * output, the log file, the main console and stderr. installDebugCallback registers the sink;
 * openLogFile then picks a log name, opens the file and writes its header through that same sink.
 * Text meant for the file is dropped while the file is not open. One recursive mutex serialises
 * the sink and the file writes, while the queue of LogService has a mutex of its own.
 */
#include "KVMainNewRend/DebugCallback.h"

#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"

#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "io/FileManager.h"
#include "io/FlatArchive.h"
#include "io/Win32FileSystem.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Files.h"
#include "platform/win32/SystemInfo.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>

namespace kv
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{
// The platform's debugger output (stderr while traced or with KV2031_DEBUG_OUTPUT set).
void defaultDebuggerOutput(const std::string& line)
{
    platform::win32::outputDebugString(line);
}

// The sink calls this without a null check, which holds because setDebuggerOutput swaps null for
// the default.
DebuggerOutput debuggerOutput = &defaultDebuggerOutput;

// Log messages may come from several threads, and a sink may log again (the console
// prints): one recursive lock, and nested messages only reach stderr.
std::recursive_mutex sinkMutex;
// Counts the sink calls running on this thread, so a message logged from inside the sink is told
// apart from one of another thread, which waits at the lock.
thread_local int sinkDepth = 0;
} // namespace

void setDebuggerOutput(DebuggerOutput output)
{
    debuggerOutput = output ? output : &defaultDebuggerOutput;
}

std::string formatLogLine(i32 level, const std::string& module, i32 line, const std::string& expression,
                          const std::string& text, const std::string& path)
{
    std::string out = path + "(" + std::to_string(line) + "): " + logLevelName(level) + ": " + module + ": ";
    if (level == LogAssert) out += "(" + expression + ") ";
    return out + text + "\n";
}

// An empty expression or text leaves its line out, and the closing blank line separates one report
// from the next in the log.
std::string formatErrorReport(const std::string& module, i32 line, const std::string& expression,
                              const std::string& text, const std::string& path)
{
    std::string report = "Debug asertion failed!\n\n";
    report += "Module: " + module + "\n";
    report += "File: " + path + "\n";
    report += "Line: " + std::to_string(line) + "\n\n";
    if (!expression.empty()) report += "Expression: " + expression + "\n";
    if (!text.empty()) report += "Text: " + text + "\n";
    return report + "\n";
}

void debugCallback(i32 level, const std::string& module, const std::string& /*fileName*/, i32 line,
                   const std::string& expression, const std::string& text, const std::string& path)
{
    Setup* setup = theSetup;
    // Error and Assert pass even with the callback disabled. The check comes before formatting and
    // locking, so a dropped message costs neither.
    if (setup && setup->debugCallbackDisabled &&
        (level == LogDebug || level == LogInfo || level == LogWarning || level == LogLog))
        return;

    const std::string formatted = formatLogLine(level, module, line, expression, text, path);
    std::unique_lock lock(sinkMutex);
    // A nested call gets this far because the recursive lock lets its own thread in again. It must
    // return before the outputs below: if one of them logs whenever it is called, the two would
    // call each other without end.
    if (sinkDepth > 0)
    {
        std::cerr << formatted << std::flush;
        return;
    }
    ++sinkDepth;
    // Lowers the depth on every way out below; a missed decrement would leave this thread's later
    // messages on stderr alone. Declared after the lock, it is destroyed before the mutex is
    // released.
    struct DepthGuard
    {
        ~DepthGuard() { --sinkDepth; }
    } guard;

    if (!setup || !setup->noDebuggerOutput) debuggerOutput(formatted);

    switch (level)
    {
    case LogLog:
        if (setup) setup->writeLog(text + "\n");
        return;
    case LogInfo:
        if (io::mainConsole) io::mainConsole->print(text + "\n");
        return;
    case LogWarning:
        if (io::mainConsole) io::mainConsole->print("Warning[" + module + "] : " + text + "\n");
        return;
    case LogError:
        if (!currentContentFile().empty())
        {
            // A damaged content file: its user goes on without it (or what could be read of
            // it), and so does the game. One line names it.
            if (!takeFirstContentFileError()) return;
            const std::string line = "Damaged file " + currentContentFile() + " skipped: " + text;
            if (setup) setup->writeLog(line + "\n");
            if (io::mainConsole) io::mainConsole->print("Warning[" + module + "] : " + line + "\n");
            return;
        }
        break;
    case LogAssert:
        break;
    // Debug has no case of its own: its line goes to the debugger output above and nowhere else.
    default:
        return;
    }

    // An error or a failed check is logged and the program goes on: only the failures of
    // FatalFailure.h end a run.
    if (setup) setup->writeLog(formatErrorReport(module, line, expression, text, path));
    if (io::mainConsole) io::mainConsole->print("Error[" + module + "] : " + text + "\n");
    std::cerr << formatted << std::flush;
}

void Setup::writeLog(const std::string& text)
{
    // The sink calls this with the mutex already held, which works only because the mutex is
    // recursive.
    std::lock_guard lock(sinkMutex);
    if (logFile.isOpen()) logFile.writeString(text);
}

bool Setup::installDebugCallback()
{
    for (i32 level = 0; level < LogLevelCount; ++level)
        setLogSink(level, &debugCallback);
    return true;
}

bool Setup::openLogFile()
{
    if (io::FileManager* files = io::fileManager())
    {
        RefPtr<io::Win32FileSystem> disk(
            classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
        if (disk)
        {
            disk->setUserDirectory(userSettingsFolder());
            files->setRoot(disk.get());
        }
        RefPtr<io::ArchiveHandler> flat(
            classRegistry().create<io::ArchiveHandler>(io::FlatArchiveHandlerClassId));
        if (flat) files->addArchiveHandler(flat.get());
    }
    else
    {
        KV_LOG_ERROR << "No file manager: the log file cannot be written";
    }

    std::string name;
    if (!pw::getComputerName(name, 15))
    {
        KV_LOG_ERROR << "Unable to retrive computername";
        // The name becomes part of the file name, so a failed query still gives a usable one,
        // KvLog_Unknown.log.
        name = "Unknown";
    }
    computerName = name;
    // A log another run holds stays its own: this run takes the next free number.
    const std::string base = "KvLog_" + name;
    logFileName = base + ".log";
    std::string path = logWritePath("Logs/" + logFileName);
    std::string otherLog;
    if (!logLock) logLock = std::make_unique<pw::FileLock>();
    // The lock is tried before the file is opened. Only EWOULDBLOCK counts as held by another run;
    // any other result, a failure included, settles on the name. For a computer named PC the
    // search goes KvLog_PC.log, KvLog_PC_2.log, up to KvLog_PC_99.log.
    if (logLock->acquire(machinePath(path)) == EWOULDBLOCK)
    {
        otherLog = path;
        for (int n = 2; n <= 99; ++n)
        {
            logFileName = base + "_" + std::to_string(n) + ".log";
            path = logWritePath("Logs/" + logFileName);
            if (logLock->acquire(machinePath(path)) != EWOULDBLOCK) break;
        }
    }
    logFile.open(path, io::CreateAlways, io::Write, 0);
    logFilePath = path;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The header goes through the sink, so it reaches the file only once the callback is installed
    // and the file is open.
    KV_LOG_AT(LogLog) << "Version " << versionText;
    // std::tm counts years from 1900 and months from 0, so a year of 126 and a month of 0 print as
    // 2026/01.
    KV_LOG_AT(LogLog) << formatString("Log created %04d/%02d/%02d:%02d.%02d", local.tm_year + 1900,
                                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    // The sink adds a newline of its own, so this one leaves a blank line under the header.
    KV_LOG_AT(LogLog) << "--------------------------\n";
    if (!otherLog.empty())
    {
        const std::string note = "Another KV2031 is running on these folders and writes " +
                                 machinePath(otherLog) + "; this one logs to " + machinePath(path);
        KV_LOG_AT(LogLog) << note;
        std::cerr << "KV2031: " << note << std::endl;
    }
    return true;
}

bool LogService::request(const std::string&)
{
    return true;
}

bool LogService::poll(std::vector<std::string>& out)
{
    std::lock_guard lock(mutex);
    for (std::string& line : lines)
        out.push_back(std::move(line));
    // The strings moved out above still sit in the queue as elements; without the clear the next
    // poll would hand them over again. The caller's vector is appended to, not emptied.
    lines.clear();
    return true;
}

void LogService::queue(const std::string& line)
{
    std::lock_guard lock(mutex);
    lines.push_back(line);
}

LogService& logService()
{
    // Allocated once and not deleted, so the reference stays valid even while static objects are
    // destroyed at exit.
    static LogService* service = new LogService;
    return *service;
}
} // namespace kv
