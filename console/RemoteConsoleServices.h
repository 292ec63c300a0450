// The remote console's services and the switch that the application drives.
//
// Services (each a RemoteService, see RemoteConsole.h):
//   "ConsoleMessage"  runs every request line as a command line of its console (no echo, no
//                     printing, no history); the reply holds one result text per line.
//   "ConsoleRun"      types the first character of the first request line into its console's
//                     line editor; the reply is the edit line, then the new output lines.
//   "LogService"      hands over (and empties) its line store.
//
// RemoteConsoleHost bundles the server (port 4711), the three services bound to one console
// and the on/off switch. It stays off until enabled; the listen address comes from the user
// setting RemoteConsoleAddress (HKEY_CURRENT_USER\SOFTWARE\Korvath 2031, a dotted IPv4 address)
// and is loopback when the setting is missing; the DWORD RemoteConsolePort beside it replaces
// the port. Clients that send nothing for remoteConsoleIdleSeconds() (the console setting
// Debug.remoteConsoleIdleTimeout, 60 s by default) are dropped:
//
//   RemoteConsoleHost remote(*io::remoteConsoleConsole);
//   remote.enable();      // Debug.remoteConsoleEnabled 1
//   remote.busyStep();    // from the application's busy-time step
#pragma once

#include "console/RemoteConsole.h"

#include <deque>

namespace platform::win32
{
class Registry;
}

namespace vesk::tyr3::io
{
class IConsole;

class ConsoleMessageService final : public RemoteService
{
public:
    explicit ConsoleMessageService(IConsole& console) : RemoteService("ConsoleMessage"), console(console) {}
    bool handle(const std::vector<std::string>& requestLines) override;
    bool handleWithReply(const std::vector<std::string>& requestLines,
                         std::vector<std::string>& replyLines) override;

private:
    IConsole& console;
};

class ConsoleRunService final : public RemoteService
{
public:
    explicit ConsoleRunService(IConsole& console) : RemoteService("ConsoleRun"), console(console) {}
    bool handle(const std::vector<std::string>& requestLines) override;
    bool handleWithReply(const std::vector<std::string>& requestLines,
                         std::vector<std::string>& replyLines) override;

private:
    IConsole& console;
};

// "LogService": a store of lines that a poll hands over, oldest first.
class LogStoreService final : public RemoteService
{
public:
    static constexpr std::size_t MaxLines = 1024; // the oldest go when more are queued

    LogStoreService() : RemoteService("LogService") {}
    bool handle(const std::vector<std::string>& requestLines) override;
    bool handleWithReply(const std::vector<std::string>& requestLines,
                         std::vector<std::string>& replyLines) override;
    void queue(const std::string& line);

private:
    std::deque<std::string> lines;
};

// The setting that names the remote console's listen address, "" when it is not set.
std::string readRemoteConsoleAddressSetting(platform::win32::Registry& registry);

// Seconds a remote console client may stay silent before it is dropped (at least 1).
constexpr u32 DefaultRemoteConsoleIdleSeconds = 60;
u32 remoteConsoleIdleSeconds();
void setRemoteConsoleIdleSeconds(u32 seconds);

class RemoteConsoleHost
{
public:
    // The console the services drive; the registry holds the address setting (the user's
    // registry when null).
    explicit RemoteConsoleHost(IConsole& console, u16 port = RemoteConsole::DefaultPort,
                               platform::win32::Registry* settings = nullptr);

    // Registers the three services (again on every call: each replaces itself) and, the first
    // time, applies the address setting.
    void registerServices();
    // One server step, with the idle time-out of the setting.
    bool update();

    // The switch: enable registers the services and steps the server once; disable only stops
    // the steps (sockets and connections stay).
    bool enable();
    bool disable();
    bool isOn() const { return on; }
    // The application's busy-time and frame step: a server step while the switch is on.
    void busyStep();

    RemoteConsole& getServer() { return server; }
    LogStoreService& getLogService() { return logService; }

private:
    RemoteConsole server;
    ConsoleMessageService messageService;
    ConsoleRunService runService;
    LogStoreService logService;
    platform::win32::Registry* settings;
    bool addressApplied = false;
    bool on = false;
};
} // namespace vesk::tyr3::io
