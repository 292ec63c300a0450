#include "plugins/common/PluginSettings.h"

#include "platform/sockets/Sockets.h"
#include "plugins/common/KeyMap.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace vesk::matchmaking::lobby
{
namespace
{
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

bool readNumber(std::string_view text, std::uint32_t low, std::uint32_t high, std::uint32_t& out)
{
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

bool readPort(std::string_view text, std::uint16_t& out)
{
    std::uint32_t value = 0;
    if (!readNumber(text, 1, 65535, value)) return false;
    out = std::uint16_t(value);
    return true;
}

// Printable, and none of the protocol's separators.
bool isKeyCharacter(char c)
{
    return c > ' ' && c < 0x7F && c != '\\' && c != '#' && c != ';';
}

bool readGameKey(std::string_view text, std::string& out)
{
    if (text.size() != PluginSettings::GameKeyLength) return false;
    for (char c : text)
        if (!isKeyCharacter(c)) return false;
    out.assign(text);
    return true;
}

// A host name or dotted address of up to 63 characters.
bool readHostName(std::string_view text, std::string& out)
{
    if (text.empty() || text.size() > 63) return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    out.assign(text);
    return true;
}

bool readAddress(std::string_view text, std::string& out)
{
    platform::sockets::Address address;
    if (!platform::sockets::parseIpv4(text, address)) return false;
    out.assign(text);
    return true;
}

// Applies one entry; false when it names no setting or its value is unusable.
bool apply(PluginSettings& s, const std::string& name, std::string_view value)
{
    if (name == "game.key") return readGameKey(value, s.gameKey);
    if (name == "master.host") return readHostName(value, s.masterHost);
    if (name == "master.listPort") return readPort(value, s.masterListPort);
    if (name == "master.heartbeatPort") return readPort(value, s.masterHeartbeatPort);
    if (name == "master.timeout") return readNumber(value, 1, 600000, s.masterTimeoutMs);
    if (name == "lan.broadcastAddress") return readAddress(value, s.lanBroadcastAddress);
    if (name == "lan.firstPort")
        return s.lanFirstPortGiven = readNumber(value, 1, 65535 - 10, s.lanFirstPort);
    if (name == "lan.listingTime") return readNumber(value, 1, 600000, s.lanListingMs);
    if (name == "query.timeout") return readNumber(value, 1, 600000, s.queryTimeoutMs);
    if (name == "query.rateLimit") return readNumber(value, 1, 100000, s.queryRepliesPerSecond);
    if (name == "query.replyBudget") return readNumber(value, 0, 100000000, s.queryReplyBudget);
    if (name == "caps.records") return readNumber(value, 1, 1000000, s.maxRecords);
    if (name == "caps.pairs") return readNumber(value, 1, 1000000, s.maxPairs);
    if (name == "caps.textLength") return readNumber(value, 1, 4096, s.maxTextLength);
    if (name == "caps.players") return readNumber(value, 0, 100000, s.maxPlayers);
    return false;
}
} // namespace

PluginSettings readPluginSettings(const std::string& path)
{
    PluginSettings settings;
    bool read = readEntryLines(path,
                               [&](KeyMapEntry&& entry)
                               {
                                   std::string name = entry.group + "." + entry.key;
                                   if (apply(settings, name, trimmed(entry.value))) return;
                                   // The value is not shown: it may be the game key.
                                   std::fprintf(stderr,
                                                "%s: \"%s\" is no setting or its value is unusable; "
                                                "the default stays\n",
                                                path.c_str(), name.c_str());
                               });
    if (!read)
        std::fprintf(stderr, "%s: cannot be read; the matchmaking plug-ins use their built-in settings\n",
                     path.c_str());
    return settings;
}

PluginSettings readPluginSettings()
{
    return readPluginSettings(pluginFilePath(PluginSettings::FileName));
}
} // namespace vesk::matchmaking::lobby
