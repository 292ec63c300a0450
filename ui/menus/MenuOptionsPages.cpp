// The general and sound options as far as the profile switch needs them: the player name a
// profile keeps, and the sound quality and detail with their values in force. Both are
// scripts in the current profile, reached through "Settings/GeneralOptions.con" and
// "Settings/Sound.con".
#include "ui/menuhost/KVMenu.h"

#include "gui/classes/ValueData.h"

#include "KVMainNewRend/ServerSettings.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "console/Console.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

#include <algorithm>

namespace kv::ui
{
namespace io = vesk::tyr3::io;
using vesk::tyr3::appendFormat;

namespace
{
std::string profileFile(const std::string& profile, const char* file)
{
    return "Settings/Profiles/" + profile + "/" + file;
}

void runSettings(const char* path)
{
    std::string result;
    if (io::mainConsole && !io::mainConsole->run(resolveReadPath(path), io::ScriptArguments{}, result))
        KV_LOG_AT(vesk::tyr3::LogLog) << "Could not run " << path << ": " << result;
}

bool writeProfileScript(const std::string& path, const std::string& text)
{
    if (writeSettingsFile(resolveWritePath(path), text, false)) return true;
    KV_LOG_ERROR << "Could not write " << path;
    return false;
}
} // namespace

void KVMenu::postSaveStatus(bool saved)
{
    // Saves made by the profile page leave the status alone.
    if (showProfile || showMainProfile != 0) return;
    showConfirmText = saved ? 3 : 4;
}

// ---- general options

void KVMenu::setPlayerName(const std::string& name)
{
    std::string text = name.empty() ? lexiconTextNarrow("DEFAULT_PLAYER_NAME") : name;
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }),
               text.end());
    playerName = text;
    setStringData(playerNameData, playerName);
}

bool KVMenu::LoadGeneralOptions()
{
    std::string text;
    if (readWholeFile(resolveReadPath(profileFile(currentProfile, "GeneralOptions.con")), text))
        for (const std::string& line : splitLines(text))
            if (line.starts_with("PlayerName="))
            {
                setPlayerName(line.substr(11));
                break;
            }
    runSettings("Settings/GeneralOptions.con");
    return true;
}

bool KVMenu::writeGeneralOptions()
{
    leaveDefaultProfile();
    std::string text;
    appendFormat(text, "PlayerName=%s\n", playerName.c_str());
    // The add-server page's last server; a typed text that is no address stays out of the script.
    if (!ip1.empty() && isValidServerAddressText(ip1))
        appendFormat(text, "game.setDefaultIp %s %d\n", ip1.c_str(), port);
    return writeProfileScript(profileFile(currentProfile, "GeneralOptions.con"), text);
}

void KVMenu::saveGeneralOptions()
{
    writeGeneralOptions();
}

bool KVMenu::SaveGeneralOptions()
{
    readDataString(playerNameData, playerName);
    setPlayerName(playerName);
    postSaveStatus(writeGeneralOptions());
    return true;
}

// ---- sound options

void KVMenu::setSoundQuality(i32 value)
{
    quality = value;
    if (appliedSoundQuality == -1) appliedSoundQuality = value;
}

void KVMenu::setSoundDetail(i32 value)
{
    soundDetail = value;
    if (appliedSoundDetail == -1) appliedSoundDetail = value;
}

bool KVMenu::LoadSoundOptions()
{
    quality = 0;
    soundDetail = 0;
    runSettings("Settings/Sound.con");
    return true;
}

bool KVMenu::SaveSoundOptions()
{
    leaveDefaultProfile();
    if (quality != appliedSoundQuality || soundDetail != appliedSoundDetail)
    {
        soundApplyRequest = 1;
        appliedSoundQuality = quality;
        appliedSoundDetail = soundDetail;
    }
    std::string text;
    appendFormat(text, "game.setSoundQuality %d\ngame.setSoundDetail %d\n", quality, soundDetail);
    postSaveStatus(writeProfileScript(profileFile(currentProfile, "Sound.con"), text));
    return true;
}

void KVMenu::saveSoundOptionsNoStatus()
{
    SaveSoundOptions();
    showConfirmText = 0;
}
} // namespace kv::ui
