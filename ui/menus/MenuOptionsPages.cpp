// The general and sound options pages: the player name a profile keeps, the connection, the
// tooltips and the minimap; the sound quality and detail with their values in force and the
// localized dialog. Both are scripts in the current profile, reached through
// "Settings/GeneralOptions.con" and "Settings/Sound.con"; "Default" takes the values of the
// profile "Default".
#include "ui/menuhost/KVMenu.h"
#include "ui/hud/HudNode.h"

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

void runSettings(const std::string& path)
{
    std::string result;
    if (io::mainConsole && !io::mainConsole->run(resolveReadPath(path), io::ScriptArguments{}, result))
        KV_LOG_AT(vesk::tyr3::LogLog) << "Could not run " << path << ": " << result;
}

constexpr const char* DefaultProfile = "Default";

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

std::string KVMenu::getPlayerName()
{
    std::string typed;
    readDataString(playerNameData, typed);
    if (!typed.empty() && typed != playerName)
    {
        setPlayerName(typed);
        saveGeneralOptions();
    }
    return playerName;
}

bool KVMenu::findPlayerNameLine(const std::string& text, std::string& name)
{
    // The script runs through the console: the name rides on a comment line.
    for (std::string_view key : {std::string_view("rem PlayerName="), std::string_view("PlayerName=")})
        for (const std::string& line : splitLines(text))
            if (line.size() > key.size() && line.starts_with(key))
            {
                name = line.substr(key.size());
                return true;
            }
    return false;
}

bool KVMenu::LoadGeneralOptions()
{
    std::string text, name;
    if (readWholeFile(resolveReadPath(profileFile(currentProfile, "GeneralOptions.con")), text) &&
        findPlayerNameLine(text, name))
        setPlayerName(name);
    runSettings("Settings/GeneralOptions.con");
    return true;
}

bool KVMenu::writeGeneralOptions()
{
    leaveDefaultProfile();
    std::string text;
    appendFormat(text, "rem PlayerName=%s\n", playerName.c_str());
    // The add-server page's last server; a typed text that is no address stays out of the script.
    if (!ip1.empty() && isValidServerAddressText(ip1))
        appendFormat(text, "game.setDefaultIp %s %d\n", ip1.c_str(), port);
    appendFormat(text, "game.setConnection %d\ngame.setToolTip %d\n", lineSpeed, toolTip ? 1 : 0);
    appendFormat(text, "Hud.setMinimapTransparency %d\nHud.setStaticMinimap %d\n", minimapTransparency,
                 staticMinimap ? 1 : 0);
    return writeProfileScript(profileFile(currentProfile, "GeneralOptions.con"), text);
}

void KVMenu::saveGeneralOptions()
{
    writeGeneralOptions();
    generalOptionsChanged = false;
}

bool KVMenu::SaveGeneralOptions()
{
    readDataString(playerNameData, playerName);
    setPlayerName(playerName);
    // The page's "<" and ">" change the shown values only: they take effect here.
    setToolTip(toolTip);
    applyMinimapOptions();
    postSaveStatus(writeGeneralOptions());
    return true;
}

bool KVMenu::DefaultGeneralOptions()
{
    // The player name stays: it belongs to the player, not to the defaults.
    lineSpeed = 2;
    toolTip = false;
    minimapTransparency = 0;
    staticMinimap = false;
    runSettings(profileFile(DefaultProfile, "GeneralOptions.con"));
    return SaveGeneralOptions();
}

void KVMenu::setLineSpeed(i32 value)
{
    if (value < 0 || value > 3)
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "Connection " << value << " is not 0 to 3; kept " << lineSpeed;
        return;
    }
    lineSpeed = value;
}

void KVMenu::setMinimapTransparency(i32 percent)
{
    minimapTransparency = std::clamp(percent, 0, 100);
    applyMinimapOptions();
}

void KVMenu::setStaticMinimap(bool on)
{
    staticMinimap = on;
    applyMinimapOptions();
}

void KVMenu::applyMinimapOptions()
{
    minimapTransparency = std::clamp(minimapTransparency, 0, 100);
    if (hud::HudNode* node = getHudNode())
    {
        node->setOpacity(1.0f - f32(minimapTransparency) / 100.0f);
        node->setStaticMinimap(staticMinimap);
    }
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

void KVMenu::runSoundScript(const std::string& path)
{
    quality = 0;
    soundDetail = 0;
    localizedDialog = false;
    runSettings(path);
}

bool KVMenu::LoadSoundOptions()
{
    runSoundScript("Settings/Sound.con");
    return true;
}

bool KVMenu::ResetSoundOptions()
{
    LoadSoundOptions();
    // Quality and detail as in force, which a save leaves pending until they are applied.
    if (appliedSoundQuality != -1) quality = appliedSoundQuality;
    if (appliedSoundDetail != -1) soundDetail = appliedSoundDetail;
    return true;
}

bool KVMenu::DefaultSoundOptions()
{
    runSoundScript(profileFile(DefaultProfile, "Sound.con"));
    SaveSoundOptions();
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
    appendFormat(text, "game.setSoundQuality %d\ngame.setSoundDetail %d\ngame.setLocalizedDialog %d\n", quality,
                 soundDetail, localizedDialog ? 1 : 0);
    postSaveStatus(writeProfileScript(profileFile(currentProfile, "Sound.con"), text));
    return true;
}

void KVMenu::saveSoundOptionsNoStatus()
{
    SaveSoundOptions();
    showConfirmText = 0;
}
} // namespace kv::ui
