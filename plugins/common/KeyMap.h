// The key map of the matchmaking plug-ins: the program's key names of a server's values
// (the ServerData and DataStorage vocabulary) against the matchmaking service's names.
// Read once per service from "group.key=value;" lines; the later line of a key wins.
//
//   KeyMap keys(pluginFilePath(KeyMap::FileName));   // "<cwd>/RidezurezirServers/..."
//   std::string serviceKey = keys.lookup("hostname"); // the key itself when unlisted
//   for (const KeyMapEntry& e : keys.entries()) ...   // last line of the file first
//
// The same line reader serves the plug-ins' settings file (PluginSettings.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vesk::matchmaking::lobby
{
// The folder below the working directory that holds the plug-ins' files.
inline constexpr const char* PluginDataFolder = "RidezurezirServers";
// Longest line taken, line end included; longer lines are skipped whole.
inline constexpr std::size_t MaxLineLength = 255;

// "<working directory>/RidezurezirServers/<fileName>".
std::string pluginFilePath(std::string_view fileName);

struct KeyMapEntry
{
    std::string group; // the ServerData group: "basic", "info", "players", "teams", "rules"
    std::string key;   // the program's name
    std::string value; // the service's name
};

// Splits one line into group (up to '.'), key (up to '=') and value (up to '#' or ';').
// Separators before a part are skipped and a run of them counts as one; a value followed
// by neither '#' nor ';' keeps the line end. False when a part is missing.
bool splitEntryLine(std::string_view line, KeyMapEntry& out);

// Calls onEntry for every entry line of the file, in file order. Lines of more than
// MaxLineLength characters and lines holding control characters (other than their line
// end) are skipped with a line on stderr; lines missing a part are skipped silently.
// False when the file cannot be read.
bool readEntryLines(const std::string& path, const std::function<void(KeyMapEntry&&)>& onEntry);

class KeyMap
{
public:
    static constexpr const char* FileName = "MatchmakingKeyMap.ini";

    // Reads the file; a missing file is reported (stderr, and a box with a display) and
    // leaves the map empty; a file without an entry is named on stderr.
    explicit KeyMap(std::string path);

    // The value of the first entry (in list order) whose key equals the argument exactly;
    // the argument itself when none does.
    std::string lookup(const std::string& key) const;
    // The same as a view: of the map's text, or of the argument when no entry has the key.
    std::string_view find(std::string_view key) const;
    // The entries in list order: the file's last line first.
    const std::vector<KeyMapEntry>& entries() const { return list; }
    std::size_t size() const { return list.size(); }
    const std::string& path() const { return file; }

private:
    struct TextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::vector<KeyMapEntry> list;
    // The list index of each key's first entry.
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> firstOfKey;
    std::string file;
};
} // namespace vesk::matchmaking::lobby
