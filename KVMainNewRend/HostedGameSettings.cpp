// The server settings record of the application: loading "Settings/ServerSettings.con" over
// the defaults and writing it back.
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"

#include "console/IConsole.h"
#include "foundation/Log.h"
#include "platform/win32/SystemInfo.h"

#include <algorithm>

namespace kv
{
using namespace vesk::tyr3;

namespace
{
constexpr const char* ServerSettingsFile = "Settings/ServerSettings.con";
} // namespace

ServerSettings Setup::loadServerSettings()
{
    serverSettings.applyDefaults();
    std::string result;
    if (io::mainConsole)
        io::mainConsole->run(resolveReadPath(ServerSettingsFile), io::ScriptArguments{}, result);

    std::string& name = serverSettings.serverName;
    std::replace(name.begin(), name.end(), '_', ' ');
    if (name.empty())
    {
        if (!platform::win32::getComputerName(name, 15))
        {
            KV_LOG_ERROR << "Unable to retrive computername";
            name.clear();
        }
    }
    else if (name.size() > MaxServerNameLength)
    {
        name.resize(MaxServerNameLength);
    }
    if (serverSettings.password.size() > MaxServerPasswordLength)
        serverSettings.password.resize(MaxServerPasswordLength);
    return serverSettings;
}

void Setup::saveServerSettings(ServerSettings settings)
{
    // The password is kept in this file: only its owner may read it.
    if (!writeSettingsFile(resolveWritePath(ServerSettingsFile), settings.toScript(), true)) return;
    loadServerSettings();
}

std::string Setup::getServerWelcomeMessage(i32 line) const
{
    return serverSettings.getWelcomeMessage(line);
}

void Setup::setServerWelcomeMessage(i32 line, const std::string& text)
{
    serverSettings.setWelcomeMessage(line, text);
}
} // namespace kv
