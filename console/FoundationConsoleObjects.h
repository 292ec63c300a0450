// The console objects of the foundation: "Debug" (log filters, load statistics, the remote
// console switch and its idle time-out), "Memory" (memory summary and statistics), "Profiler" (the engine's
// profiler) and "ConsoleProfiler" (the scripts' own profiler). Their descriptors collect
// in the memory module's list at static initialisation; the memory module's start-up hook
// enters them into the console registry (this file installs that hook), after which
// scripts reach them:
//
//   Profiler.enable 1
//   ConsoleProfiler.startTimer myTimer        -> the timer's id
//
// The application installs the remote console switch behind Debug.remoteConsoleEnabled:
//
//   setRemoteConsoleHooks({&enableRemoteConsole, &disableRemoteConsole, &isRemoteConsoleOn});
#pragma once

#include "console/ConsoleMethod.h"

namespace vesk::tyr3::io
{
// The memory module's descriptor list, made on first use.
ConsoleMethodList& foundationConsoleMethods();
// Enters the list into the console registry, once; later calls change nothing. Always true.
bool registerFoundationConsoleMembers();

// The application's remote console switch; a member left null means "not available".
struct RemoteConsoleHooks
{
    bool (*enable)() = nullptr;
    bool (*disable)() = nullptr;
    bool (*isEnabled)() = nullptr;
};
void setRemoteConsoleHooks(const RemoteConsoleHooks& hooks);
} // namespace vesk::tyr3::io
