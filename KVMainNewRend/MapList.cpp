// The map list: the order in which a hosted server plays its levels, the current level, the
// level the next start begins with ("Settings/maplist.con") and the game server's ban list
// ("Settings/banlist.con"). Both files are console scripts read back at start.
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/NetworkService.h"

#include "foundation/Log.h"
#include "io/FileHandle.h"
#include "io/FileManager.h"

#include <algorithm>

namespace kv
{
using namespace vesk::tyr3;

namespace
{
constexpr const char* MapListFile = "Settings/maplist.con";
constexpr const char* BanListFile = "Settings/banlist.con";
constexpr const char* LevelsFolder = "Kv2031/Levels/";
// Set while the saved ban list runs: its lines must not rewrite the file they come from.
bool replayingBanList = false;

// A host name or dotted address, optionally followed by ":" and a port number.
bool isBanListAddress(const std::string& text)
{
    const std::size_t colon = text.rfind(':');
    const std::string host = text.substr(0, colon);
    if (host.empty() || !isValidServerAddressText(host)) return false;
    if (colon == std::string::npos) return true;
    const std::string port = text.substr(colon + 1);
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A level is present as its archive or, in an unpacked data folder, as its folder.
bool levelExists(const std::string& name)
{
    if (!isLevelName(name)) return false;
    io::FileHandle archive;
    if (archive.open("Archives/" + std::string(LevelsFolder) + name + ".tya", io::OpenExisting, io::Read, 0))
        return true;
    io::FileManager* files = io::fileManager();
    return files && files->exists(LevelsFolder + name + "/Init.con");
}
} // namespace

void Setup::loadMapList()
{
    // The script is the whole list: what an earlier run of it added is not kept twice.
    mapList.clear();
    runSettingsScript(resolveReadPath(MapListFile));
}

bool Setup::addLevel(const std::string& name)
{
    if (!isLevelName(name))
    {
        KV_LOG_AT(LogWarning) << "Level name refused for the map list: \"" << name << "\"";
        return false;
    }
    mapList.push_back(name);
    return true;
}

std::string Setup::getNextLevel(bool wrap) const
{
    for (std::size_t i = 0; i < mapList.size(); ++i)
    {
        if (mapList[i] != currentLevel) continue;
        if (i + 1 < mapList.size()) return mapList[i + 1];
        break;
    }
    if (wrap && !mapList.empty()) return mapList.front();
    return {};
}

void Setup::saveMapList(const std::string& level)
{
    std::string text;
    for (const std::string& name : mapList)
        text += "game.addLevel " + name + "\n";
    const std::string current = level.empty() ? getNextLevel(true) : level;
    // Every name here passed isLevelName; one given from outside is checked the same way.
    text +=
        "game.setCurrentLevel " + (current.empty() || isLevelName(current) ? current : std::string()) + "\n";
    writeSettingsFile(resolveWritePath(MapListFile), text, false);
}

bool Setup::setNextLevel(const std::string& name)
{
    if (!levelExists(name)) return false;
    saveMapList(name);
    return true;
}

void Setup::setCurrentLevel(const std::string& name)
{
    if (name.empty())
    {
        currentLevel.clear();
        return;
    }
    if (!isLevelName(name))
    {
        KV_LOG_AT(LogWarning) << "Level name refused: \"" << name << "\"";
        return;
    }
    currentLevel = name;
    gameLevelPath = LevelsFolder + name + "/";
}

bool Setup::runLevel(const std::string& name)
{
    if (!setNextLevel(name)) return false;
    networkSession().endRoundForLevelChange();
    return true;
}

void Setup::restartServer()
{
    setNextLevel(currentLevel);
    networkSession().endRoundForLevelChange();
}

void Setup::runNextLevel()
{
    networkSession().endRoundForLevelChange();
}

void Setup::saveBanList()
{
    if (replayingBanList) return;
    std::vector<std::string> addresses;
    if (!networkSession().getBanList(addresses)) return;
    std::string text;
    for (const std::string& address : addresses)
    {
        if (!isBanListAddress(address))
        {
            KV_LOG_AT(LogWarning) << "Ban list entry not written: not an address";
            continue;
        }
        text += "admin.addAddressToBanList " + address + "\n";
    }
    replaceSettingsFile(resolveWritePath(BanListFile), text);
}

void Setup::replayBanList()
{
    replayingBanList = true;
    runSettingsScript(resolveReadPath(BanListFile));
    replayingBanList = false;
}
} // namespace kv
