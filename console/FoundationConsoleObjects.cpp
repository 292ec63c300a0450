#include "console/FoundationConsoleObjects.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "console/RemoteConsoleServices.h"
#include "foundation/Allocator.h"
#include "foundation/LoadCounter.h"
#include "foundation/Log.h"
#include "foundation/MemoryStatistics.h"
#include "foundation/PathRules.h"
#include "foundation/Profiler.h"

namespace vesk::tyr3::io
{
KV_CONSOLE_METHOD_LIST(foundationConsoleMethods)

namespace
{
RemoteConsoleHooks remoteHooks;

// Levels come from scripts: refuse what the filter tables do not hold, with a line.
bool checkLevel(const char* member, i32 level)
{
    if (level >= 0 && level < LogLevelCount) return true;
    KV_LOG_AT(LogWarning) << "Debug." << member << ": log level " << level << " is out of range (0-"
                          << LogLevelCount - 1 << ")";
    return false;
}

bool isRemoteConsoleOn()
{
    return remoteHooks.isEnabled && remoteHooks.isEnabled();
}

void switchRemoteConsole(bool on)
{
    bool (*hook)() = on ? remoteHooks.enable : remoteHooks.disable;
    if (!hook)
    {
        KV_LOG_AT(LogWarning) << "Debug.remoteConsoleEnabled: there is no remote console to switch";
        return;
    }
    hook();
}

// A report file name from a script stays in the working folder: no absolute path, no
// drive, no "..", no control characters.
bool isSafeReportFileName(const std::string& name)
{
    return findRelativePathFault(name) == PathFault::None;
}

// Trailing arguments left out take the defaults threshold 0, depth 16, per frame.
struct ReportArguments
{
    f32 threshold = 0.0f;
    i32 depth = 16;
    bool perFrame = true;
};

ReportArguments reportArguments(i32 given, f32 threshold, i32 depth, bool perFrame)
{
    ReportArguments a;
    if (given > 0) a.threshold = threshold;
    if (given > 1) a.depth = depth;
    if (given > 2) a.perFrame = perFrame;
    return a;
}

// ---- Debug

KV_CONSOLE_OBJECT(debugObject, foundationConsoleMethods, "Debug", ConsoleAccess::Full);
KV_CONSOLE_METHOD(debugObject, "turnOnAllDebug",
                  [](i32 level)
                  {
                      if (checkLevel("turnOnAllDebug", level)) turnOnAll(level);
                  });
KV_CONSOLE_METHOD(debugObject, "turnOffAllDebug",
                  [](i32 level)
                  {
                      if (checkLevel("turnOffAllDebug", level)) turnOffAll(level);
                  });
KV_CONSOLE_METHOD(debugObject, "turnOnDebug",
                  [](i32 level, const std::string& module)
                  {
                      if (checkLevel("turnOnDebug", level)) turnOn(level, module);
                  });
KV_CONSOLE_METHOD(debugObject, "turnOffDebug",
                  [](i32 level, const std::string& module)
                  {
                      if (checkLevel("turnOffDebug", level)) turnOff(level, module);
                  });
KV_CONSOLE_PROPERTY(
    debugObject, "outputLoadStats", [] { return LoadCounter::instance().outputFlag; },
    [](bool on) { LoadCounter::instance().outputFlag = on; });
KV_CONSOLE_METHOD(debugObject, "resetLoadStats", [] { LoadCounter::reset(); });
// Seconds a silent remote console client keeps its connection.
KV_CONSOLE_PROPERTY(
    debugObject, "remoteConsoleIdleTimeout", [] { return remoteConsoleIdleSeconds(); },
    [](u32 seconds) { setRemoteConsoleIdleSeconds(seconds); });
// A remote console runs the lines it receives: only full rights switch it.
KV_CONSOLE_PROPERTY(debugObject, "remoteConsoleEnabled", &isRemoteConsoleOn, &switchRemoteConsole);

// ---- Memory

KV_CONSOLE_OBJECT(memoryObject, foundationConsoleMethods, "Memory", ConsoleAccess::Full);
KV_CONSOLE_METHOD(memoryObject, "info", [] { return systemMemoryInfo(); });
KV_CONSOLE_METHOD(memoryObject, "listAllocations", [](i32) { return std::string("No allocations."); });
KV_CONSOLE_METHOD(memoryObject, "listDiffAllocations", [](i32) { return std::string("No allocations."); });
KV_CONSOLE_METHOD(memoryObject, "resetDiffAllocations", [] { return std::string(); });
KV_CONSOLE_METHOD(memoryObject, "systemMemoryReport", [] { return MemoryStatistics::report(10001); });
KV_CONSOLE_METHOD(memoryObject, "systemMemoryReportById",
                  [](i32 filter) { return MemoryStatistics::report(filter); });
KV_CONSOLE_METHOD(memoryObject, "traceAllocations",
                  [](i32 id, bool on) { memoryDebugSwitches().setTrace(id, on); });
KV_CONSOLE_METHOD(memoryObject, "startTrace", [](u32) {});
KV_CONSOLE_METHOD(memoryObject, "stopTrace", [](u32) {});
KV_CONSOLE_PROPERTY(
    memoryObject, "newEnableBounderyChecking", [] { return memoryDebugSwitches().newBoundaryChecking; },
    [](bool on) { memoryDebugSwitches().newBoundaryChecking = on; });
KV_CONSOLE_PROPERTY(
    memoryObject, "veskNewEnableBounderyChecking",
    [] { return memoryDebugSwitches().veskNewBoundaryChecking; },
    [](bool on) { memoryDebugSwitches().veskNewBoundaryChecking = on; });

// ---- Profiler: the engine's profiler

KV_CONSOLE_OBJECT(profilerObject, foundationConsoleMethods, "Profiler", ConsoleAccess::EndUser);
KV_CONSOLE_PROPERTY(
    profilerObject, "enable", [] { return mainProfiler().isEnabled(); },
    [](bool on) { mainProfiler().enable(on); });
KV_CONSOLE_METHOD(profilerObject, "report",
                  [](ConsoleArgCount n, f32 threshold, i32 depth, bool perFrame)
                  {
                      ReportArguments a = reportArguments(n.count, threshold, depth, perFrame);
                      return mainProfiler().report(a.threshold, a.depth, a.perFrame);
                  },
                  {.minArguments = 0});
KV_CONSOLE_METHOD(profilerObject, "reportFile",
                  [](ConsoleArgCount n, f32 threshold, i32 depth, bool perFrame)
                  {
                      ReportArguments a = reportArguments(n.count, threshold, depth, perFrame);
                      return mainProfiler().reportFile(a.threshold, a.depth, a.perFrame);
                  },
                  {.minArguments = 0});
// Found only by walking the registry's list: a lookup by name answers the one above.
KV_CONSOLE_METHOD(profilerObject, "reportFile",
                  [](ConsoleArgCount n, const std::string& fileName, f32 threshold, i32 depth, bool perFrame)
                  {
                      if (!isSafeReportFileName(fileName))
                      {
                          KV_LOG_AT(LogWarning)
                              << "Profiler.reportFile: refused file name \"" << fileName << "\"";
                          return false;
                      }
                      ReportArguments a = reportArguments(n.count - 1, threshold, depth, perFrame);
                      return mainProfiler().reportFile(fileName, a.threshold, a.depth, a.perFrame);
                  },
                  {.minArguments = 1});
KV_CONSOLE_METHOD(profilerObject, "reset", [] { mainProfiler().reset(); });
KV_CONSOLE_PROPERTY(
    profilerObject, "enableVTune", [] { return mainProfiler().isVTuneEnabled(); },
    [](bool on) { mainProfiler().enableVTune(on); });
KV_CONSOLE_METHOD(profilerObject, "enableAllTimers", [] { mainProfiler().enableAllTimers(); });
KV_CONSOLE_METHOD(profilerObject, "disableAllTimers", [] { mainProfiler().disableAllTimers(); });
KV_CONSOLE_METHOD(profilerObject, "enableTimer", [](i32 id) { mainProfiler().enableTimer(u32(id)); });
KV_CONSOLE_METHOD(profilerObject, "disableTimer", [](i32 id) { mainProfiler().disableTimer(u32(id)); });
KV_CONSOLE_METHOD(profilerObject, "enableVTuneForTimer",
                  [](i32 id) { mainProfiler().enableVTuneForTimer(u32(id)); });
KV_CONSOLE_METHOD(profilerObject, "disableVTuneForTimer",
                  [](i32 id) { mainProfiler().disableVTuneForTimer(u32(id)); });
KV_CONSOLE_METHOD(profilerObject, "enableTimerFromName",
                  [](const std::string& text) { mainProfiler().enableTimerFromName(text); });
KV_CONSOLE_METHOD(profilerObject, "disableTimerFromName",
                  [](const std::string& text) { mainProfiler().disableTimerFromName(text); });
KV_CONSOLE_METHOD(profilerObject, "enableVTuneForTimerFromName",
                  [](const std::string& text) { mainProfiler().enableVTuneForTimerFromName(text); });
KV_CONSOLE_METHOD(profilerObject, "disableVTuneForTimerFromName",
                  [](const std::string& text) { mainProfiler().disableVTuneForTimerFromName(text); });
KV_CONSOLE_METHOD(profilerObject, "listTimers", [] { return mainProfiler().listTimers(); });
KV_CONSOLE_METHOD(profilerObject, "reportPerTimer", [] { return mainProfiler().reportPerTimer(); });

// ---- ConsoleProfiler: the scripts' profiler

KV_CONSOLE_OBJECT_AS_NAMED(consoleProfilerObject, foundationConsoleMethods, "ConsoleProfiler",
                           ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(
    consoleProfilerObject, "enable", [] { return consoleProfiler().isEnabled(); },
    [](bool on) { consoleProfiler().enable(on); });
KV_CONSOLE_METHOD(consoleProfilerObject, "report",
                  [](ConsoleArgCount n, f32 threshold, i32 depth)
                  {
                      ReportArguments a = reportArguments(n.count, threshold, depth, true);
                      return consoleProfiler().report(a.threshold, a.depth, true);
                  },
                  {.minArguments = 0});
KV_CONSOLE_METHOD(consoleProfilerObject, "startGlobalTimer", [] { consoleProfiler().startGlobalTimer(); });
KV_CONSOLE_METHOD(consoleProfilerObject, "stopGlobalTimer", [] { consoleProfiler().stopGlobalTimer(); });
KV_CONSOLE_METHOD(consoleProfilerObject, "startTimer",
                  [](const std::string& name)
                  {
                      u32 id = Profiler::NoTimerId;
                      consoleProfiler().startTimer(id, name.c_str());
                      return id;
                  });
KV_CONSOLE_METHOD(consoleProfilerObject, "stopTimer", [](u32 id) { consoleProfiler().stopTimer(id); });

bool unregisterFoundationConsoleMembers()
{
    consoleRegistry().unregisterMethods(foundationConsoleMethods());
    return true;
}

// The memory module enters the list at its start-up.
[[maybe_unused]] const bool hooksInstalled =
    (setMemoryModuleConsoleHooks(&registerFoundationConsoleMembers, &unregisterFoundationConsoleMembers),
     true);
} // namespace

bool registerFoundationConsoleMembers()
{
    static const bool registered = consoleRegistry().registerMethods(foundationConsoleMethods());
    (void)registered;
    return true;
}

void setRemoteConsoleHooks(const RemoteConsoleHooks& hooks)
{
    remoteHooks = hooks;
}
} // namespace vesk::tyr3::io
