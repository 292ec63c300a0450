// Backslash key/value texts ("\key\value\key\value") as the test plug-ins read and write them.
#pragma once

#include "plugins/common/KeyMap.h"
#include "session/matchmaking/Matchmaking.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace testplugin
{
inline std::vector<std::pair<std::string, std::string>> splitKeyValues(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> parts;
    std::size_t at = text.empty() || text[0] != '\\' ? 0 : 1;
    while (at <= text.size())
    {
        std::size_t end = text.find('\\', at);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

// Stores one received pair in the record's group: "name_N" keys of players and teams by
// index, the known basic and info keys plain, anything else as a rule.
inline void storePair(vesk::matchmaking::ServerData& data, const std::string& key, const std::string& value)
{
    static const char* basic[] = {"gamename", "gamever", "location", "language"};
    static const char* info[] = {"hostname", "hostport", "mapname",   "gametype", "numplayers", "maxplayers",
                                 "gamemode", "password", "dedicated", "status",   "version",    "ping"};
    for (const char* name : basic)
        if (key == name) return data.setValue("basic", key.c_str(), value.c_str());
    for (const char* name : info)
        if (key == name) return data.setValue("info", key.c_str(), value.c_str());
    std::size_t underscore = key.rfind('_');
    if (underscore != std::string::npos && underscore + 1 < key.size())
    {
        std::string base = key.substr(0, underscore);
        int index = std::atoi(key.c_str() + underscore + 1);
        const char* group = base == "teamname" ? "teams" : "players";
        return data.setValue(group, index, base.c_str(), value.c_str());
    }
    data.setValue("rules", key.c_str(), value.c_str());
}

// The group in the protocol's form: "\key\value", indexed keys as "\key_index\value".
inline std::string writeGroup(const vesk::matchmaking::DataStorage& group,
                              const vesk::matchmaking::lobby::KeyMap& keys)
{
    std::string out;
    for (const vesk::matchmaking::DataStorageEntry* entry = group.tail; entry != nullptr; entry = entry->prev)
    {
        std::string key = keys.lookup(entry->key);
        if (entry->index != nullptr) key += std::string("_") + entry->index;
        out += "\\" + key + "\\" + entry->value;
    }
    return out;
}
} // namespace testplugin
