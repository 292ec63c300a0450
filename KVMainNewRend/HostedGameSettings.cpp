// The server settings record of the application: loading "Settings/ServerSettings.con" over
// the defaults and writing it back.
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"

#include "console/IConsole.h"
#include "foundation/Log.h"
#include "io/FileManager.h"
#include "io/ScriptFiles.h"
#include "platform/win32/SystemInfo.h"

#include <algorithm>

namespace kv
{
using namespace vesk::tyr3;

namespace
{
constexpr const char* ServerSettingsFile = "Settings/ServerSettings.con";

// Why the settings file cannot be run whole, and how to mend it; empty when it can (or when
// there is none: the defaults are the shipped file's).
std::string settingsDamage(const std::string& path)
{
    io::FileManager* files = io::fileManager();
    if (!files || !files->exists(path)) return {};
    const std::string onDisk = machinePath(path);
    const std::string name = onDisk.empty() ? path : onDisk;
    const std::string mend = " (or delete the file to start from the shipped settings)";
    std::string text, result;
    if (!io::readScriptText(path, text, result)) return name + " cannot be read: make it readable" + mend;
    if (const u32 line = io::zeroByteLine(text))
        return name + " holds a zero byte in line " + std::to_string(line) +
               ", so the settings from there on would be lost: remove it from that line" + mend;
    return {};
}
} // namespace

ServerSettings Setup::loadServerSettings()
{
    serverSettings.applyDefaults();
    const std::string path = resolveReadPath(ServerSettingsFile);
    serverSettingsDamage = settingsDamage(path);
    std::string result;
    if (io::mainConsole) io::mainConsole->run(path, io::ScriptArguments{}, result);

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
    // The record lacks what the damaged file holds: writing it would lose that for good.
    if (!serverSettingsDamage.empty())
    {
        KV_LOG_AT(LogLog) << "The server settings are not written over: " << serverSettingsDamage;
        return;
    }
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
