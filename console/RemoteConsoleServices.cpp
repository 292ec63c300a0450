/*
 * Serves remote requests through three services bound to one console, and steps the server that
 * carries them. RemoteConsoleHost::enable registers the services, applies the port and address
 * settings, then steps the server; that order matters, since a listening server takes neither.
 * Later steps come from busyStep while the switch is on, and each step first copies the idle
 * time-out, one value shared by all hosts, into the server's limits. The services hold the console
 * by reference, so it must outlive the host.
 */
#include "console/RemoteConsoleServices.h"

#include "console/IConsole.h"
#include "foundation/Log.h"

#include "platform/win32/Registry.h"

#include <algorithm>

namespace vesk::tyr3::io
{
namespace pw = platform::win32;

bool ConsoleMessageService::handle(const std::vector<std::string>& requestLines)
{
    // The results have no reader here; executeLines still needs somewhere to put them.
    std::vector<std::string> results;
    console.executeLines(requestLines, results, false, false, false);
    return true;
}

bool ConsoleMessageService::handleWithReply(const std::vector<std::string>& requestLines,
                                            std::vector<std::string>& replyLines)
{
    console.executeLines(requestLines, replyLines, false, false, false);
    return true;
}

bool ConsoleRunService::handle(const std::vector<std::string>&)
{
    // Nothing is typed for a client that wants no reply; the request counts as not handled.
    return false;
}

bool ConsoleRunService::handleWithReply(const std::vector<std::string>& requestLines,
                                        std::vector<std::string>& replyLines)
{
    // A request without a key line types nothing.
    if (requestLines.empty()) return false;
    // An empty first line types key 0. The cast keeps bytes above 127 positive: 0xE4 becomes 228,
    // also where char is signed.
    const u8 key = requestLines.front().empty() ? 0 : u8(requestLines.front()[0]);
    std::string editLine;
    std::vector<std::string> newLines;
    console.handleRemoteKey(key, editLine, newLines);
    replyLines.push_back(editLine);
    replyLines.insert(replyLines.end(), newLines.begin(), newLines.end());
    return true;
}

bool LogStoreService::handle(const std::vector<std::string>&)
{
    // The stored lines stay for the next request that takes a reply.
    return true;
}

bool LogStoreService::handleWithReply(const std::vector<std::string>&, std::vector<std::string>& replyLines)
{
    replyLines.insert(replyLines.end(), lines.begin(), lines.end());
    lines.clear();
    return true;
}

void LogStoreService::queue(const std::string& line)
{
    // Dropping one before adding one keeps the store at MaxLines at most.
    if (lines.size() >= MaxLines) lines.pop_front();
    lines.push_back(line);
}

namespace
{
u32 idleSeconds = DefaultRemoteConsoleIdleSeconds;

bool openRemoteConsoleSettings(pw::Registry& registry, pw::RegistryKey& key)
{
    return registry.openKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key) ==
           pw::RegistryResult::Success;
}

// The port setting, when it holds a port number.
bool readRemoteConsolePortSetting(pw::Registry& registry, u16& port)
{
    pw::RegistryKey key;
    u32 value = 0;
    if (!openRemoteConsoleSettings(registry, key) ||
        registry.queryDword(key, "RemoteConsolePort", value) != pw::RegistryResult::Success)
        return false;
    // 65535 is the largest value accepted; the cast below would cut 65536 to port 0.
    if (value > 0xffff)
    {
        KV_LOG_AT(LogWarning) << "Remote console: the setting RemoteConsolePort " << value
                              << " is not a port; the default stays";
        return false;
    }
    port = u16(value);
    return true;
}
} // namespace

std::string readRemoteConsoleAddressSetting(pw::Registry& registry)
{
    pw::RegistryKey key;
    std::string value;
    if (!openRemoteConsoleSettings(registry, key) ||
        registry.queryString(key, "RemoteConsoleAddress", value) != pw::RegistryResult::Success)
        return {};
    return value;
}

u32 remoteConsoleIdleSeconds()
{
    return idleSeconds;
}

void setRemoteConsoleIdleSeconds(u32 seconds)
{
    idleSeconds = std::max<u32>(seconds, 1);
}

RemoteConsoleHost::RemoteConsoleHost(IConsole& console, u16 port, pw::Registry* settings)
    : server(port), messageService(console), runService(console), settings(settings)
{
}

void RemoteConsoleHost::registerServices()
{
    server.registerService(&runService);
    server.registerService(&messageService);
    server.registerService(&logService);
    if (addressApplied) return;
    // Set before anything is read: a missing or refused setting is not tried again on a later
    // call.
    addressApplied = true;
    pw::Registry& registry = settings ? *settings : pw::Registry::user();
    u16 port = 0;
    if (readRemoteConsolePortSetting(registry, port)) server.setPort(port);
    const std::string address = readRemoteConsoleAddressSetting(registry);
    if (address.empty()) return;
    if (!server.setListenAddress(address))
        KV_LOG_AT(LogWarning) << "Remote console: the setting RemoteConsoleAddress \"" << address
                              << "\" is not an IPv4 address; listening on " << server.getListenAddress();
}

bool RemoteConsoleHost::update()
{
    // Read, changed and written back whole, so the other limits keep the values set on the server.
    RemoteConsoleLimits limits = server.getLimits();
    limits.idleTimeout = std::chrono::seconds(remoteConsoleIdleSeconds());
    server.setLimits(limits);
    return server.update();
}

bool RemoteConsoleHost::enable()
{
    registerServices();
    update();
    on = true;
    return true;
}

bool RemoteConsoleHost::disable()
{
    on = false;
    return true;
}

void RemoteConsoleHost::busyStep()
{
    if (on) update();
}
} // namespace vesk::tyr3::io
