#include "plugins/common/KeyMap.h"

#include "platform/win32/MessageBox.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

namespace vesk::matchmaking::lobby
{
namespace
{
// One step of a run-of-separators tokeniser: separators before the token are skipped,
// the token runs to the next separator, and the run of separators after it is consumed.
bool nextToken(std::string_view line, std::size_t& at, std::string_view separators, std::string& out)
{
    at = std::min(line.size(), line.find_first_not_of(separators, at));
    if (at >= line.size()) return false;
    std::size_t end = std::min(line.size(), line.find_first_of(separators, at));
    out.assign(line.substr(at, end - at));
    at = std::min(line.size(), line.find_first_not_of(separators, end));
    return true;
}

// True the first time a damaged file is told of.
bool firstTellOf(const std::string& file)
{
    static std::mutex mutex;
    static std::set<std::string> told;
    const std::lock_guard lock(mutex);
    return told.insert(file).second;
}

// The line without its line end ("\n", "\r\n" or a last "\r").
std::string_view withoutLineEnd(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool hasControlCharacter(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

std::string currentDirectory()
{
    std::string buffer(256, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.c_str();
}
} // namespace

std::string pluginFilePath(std::string_view fileName)
{
    return currentDirectory() + "/" + PluginDataFolder + "/" + std::string(fileName);
}

bool splitEntryLine(std::string_view line, KeyMapEntry& out)
{
    std::size_t at = 0;
    return nextToken(line, at, ".", out.group) && nextToken(line, at, "=", out.key) &&
           nextToken(line, at, "#;", out.value);
}

bool readEntryLines(const std::string& path, const std::function<void(KeyMapEntry&&)>& onEntry)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    unsigned lineNumber = 0;
    for (std::size_t at = 0; at < text.size();)
    {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        at = end;
        ++lineNumber;
        if (line.size() > MaxLineLength)
        {
            std::fprintf(stderr, "%s: line %u is longer than %zu characters and is skipped\n", path.c_str(),
                         lineNumber, MaxLineLength);
            continue;
        }
        if (hasControlCharacter(withoutLineEnd(line)))
        {
            std::fprintf(stderr, "%s: line %u holds a control character and is skipped\n", path.c_str(),
                         lineNumber);
            continue;
        }
        KeyMapEntry entry;
        if (splitEntryLine(line, entry)) onEntry(std::move(entry));
    }
    return true;
}

KeyMap::KeyMap(std::string path) : file(std::move(path))
{
    std::vector<KeyMapEntry> inFileOrder;
    if (!readEntryLines(file, [&](KeyMapEntry&& entry) { inFileOrder.push_back(std::move(entry)); }))
    {
        platform::win32::messageBox("Error: Couldn't find Key Map file: " + file, "Error locating file",
                                    platform::win32::MB_OK);
        return;
    }
    // An empty or damaged map leaves every key as the program names it: say so, once for all
    // the services of the library that read it.
    if (inFileOrder.empty() && firstTellOf(file))
        std::fprintf(stderr, "%s: no key map entry; the services get the program's own key names\n",
                     file.c_str());
    list.assign(std::make_move_iterator(inFileOrder.rbegin()), std::make_move_iterator(inFileOrder.rend()));
    for (std::size_t i = 0; i < list.size(); ++i)
        firstOfKey.emplace(list[i].key, i);
}

std::string KeyMap::lookup(const std::string& key) const
{
    return std::string(find(key));
}

std::string_view KeyMap::find(std::string_view key) const
{
    const auto found = firstOfKey.find(key);
    return found != firstOfKey.end() ? std::string_view(list[found->second].value) : key;
}
} // namespace vesk::matchmaking::lobby
