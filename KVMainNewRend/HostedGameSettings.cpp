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
constexpr const char* MendOtherwise = " (or delete the file to start from the shipped settings)";

// The file as the operator finds it on disk.
std::string onDiskName(const std::string& path)
{
    const std::string onDisk = machinePath(path);
    return onDisk.empty() ? path : onDisk;
}

// Why the settings file cannot be run whole before it runs, and how to mend it; empty when it
// can (or when there is none: the defaults are the shipped file's).
std::string settingsDamage(const std::string& path)
{
    io::FileManager* files = io::fileManager();
    if (!files || !files->exists(path)) return {};
    const std::string name = onDiskName(path);
    std::string text, result;
    if (!io::readScriptText(path, text, result))
        return name + " cannot be read: make it readable" + MendOtherwise;
    if (const u32 line = io::zeroByteLine(text))
        return name + " holds a zero byte in line " + std::to_string(line) +
               ", so the settings from there on would be lost: remove it from that line" + MendOtherwise;
    return {};
}

// The lines of the settings file that failed as it ran, and how to mend them; empty when none
// did. Each line is named by its number and what failed, not by its text (a password, say).
std::string failedLinesDamage(const std::string& path, const io::ScriptFaultRecord& record)
{
    if (record.count == 0) return {};
    std::string lines;
    for (std::size_t i = 0; i < record.faults.size(); ++i)
    {
        const io::ScriptFault& fault = record.faults[i];
        if (i > 0)
            lines += i + 1 == record.faults.size() && record.count == record.faults.size() ? " and " : ", ";
        lines += std::to_string(fault.line);
        // A line of a file the settings run from theirs is named with its own file.
        if (fault.file != path) lines += " of " + onDiskName(fault.file);
        lines += " (" + fault.what + ")";
    }
    if (record.count > record.faults.size())
        lines += " and " + std::to_string(record.count - record.faults.size()) + " more";
    const bool one = record.count == 1;
    return onDiskName(path) + (one ? " line " : " lines ") + lines + " could not be run, so what " +
           (one ? "it sets" : "they set") + " would be lost: mend " + (one ? "that line" : "those lines") +
           MendOtherwise;
}
} // namespace

ServerSettings Setup::loadServerSettings()
{
    serverSettings.applyDefaults();
    const std::string path = resolveReadPath(ServerSettingsFile);
    serverSettingsDamage = settingsDamage(path);
    std::string result;
    if (io::mainConsole)
    {
        // A line that fails leaves the record short of what the file says (a password written
        // wrong leaves the server open): damage like a zero byte.
        io::ScriptFaultRecord faults;
        {
            io::RecordScriptFaults recording(*io::mainConsole, faults);
            io::mainConsole->run(path, io::ScriptArguments{}, result);
        }
        if (serverSettingsDamage.empty()) serverSettingsDamage = failedLinesDamage(path, faults);
    }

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
    // The file as it is now, not as it was last loaded: one mended or damaged since (by hand,
    // while a server runs) counts. The record lacks what a damaged file holds: writing it
    // would lose that for good, and the record kept stays.
    const ServerSettings kept = serverSettings;
    loadServerSettings();
    if (!serverSettingsDamage.empty())
    {
        serverSettings = kept;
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
