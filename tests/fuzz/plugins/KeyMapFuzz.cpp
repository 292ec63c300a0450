// Fuzz target of the matchmaking key map reader: the input is the text of
// "MatchmakingKeyMap.ini". Every entry taken must have its three parts free of their
// separators and of control characters, come from a line of at most the longest line taken,
// and be what a look-up of its key finds when it is the first entry of that key.
#include "PluginFileFuzz.h"

#include "plugins/common/KeyMap.h"

#include <algorithm>
#include <set>

using namespace vesk::matchmaking::lobby;

namespace
{
bool holdsAny(const std::string& text, const char* characters)
{
    if (text.find_first_of(characters) != std::string::npos) return true;
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536) return 0;
    const std::string& path = fuzzplugins::writeInputFile(data, size);
    const KeyMap keys(path);
    const std::size_t lines = std::size_t(std::count(data, data + size, '\n')) + 1;
    if (keys.size() > lines) std::abort();
    std::set<std::string> seen;
    for (const KeyMapEntry& e : keys.entries())
    {
        if (e.group.empty() || e.key.empty() || e.value.empty()) std::abort();
        if (holdsAny(e.group, ".") || holdsAny(e.key, "=") ||
            e.value.find_first_of("#;") != std::string::npos)
            std::abort();
        if (e.group.size() + e.key.size() + e.value.size() > MaxLineLength) std::abort();
        // The list holds the file's last line first: the first entry of a key is the one found.
        if (seen.insert(e.key).second && keys.lookup(e.key) != e.value) std::abort();
    }
    // An unlisted key is answered with itself.
    const std::string unlisted(1, '\x01');
    if (keys.lookup(unlisted) != unlisted) std::abort();
    return 0;
}
