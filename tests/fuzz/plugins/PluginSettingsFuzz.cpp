// Fuzz target of the matchmaking plug-ins' settings reader: the input is the text of
// "MatchmakingSettings.ini". Whatever it says, every setting stays within its range: the
// game key six printable characters, the host a short name, the ports and times usable.
#include "PluginFileFuzz.h"

#include "platform/sockets/Sockets.h"
#include "plugins/common/PluginSettings.h"

#include <cctype>

using namespace vesk::matchmaking::lobby;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536) return 0;
    const PluginSettings s = readPluginSettings(fuzzplugins::writeInputFile(data, size));
    if (s.gameKey.size() != PluginSettings::GameKeyLength) std::abort();
    for (char c : s.gameKey)
        if (c <= ' ' || c >= 0x7F || c == '\\' || c == '#' || c == ';') std::abort();
    if (s.masterHost.empty() || s.masterHost.size() > 63) std::abort();
    for (char c : s.masterHost)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) std::abort();
    if (s.masterListPort == 0 || s.masterHeartbeatPort == 0) std::abort();
    if (s.lanFirstPort == 0 || s.lanFirstPort > 65535 - 10) std::abort();
    for (std::uint32_t ms : {s.masterTimeoutMs, s.lanListingMs, s.queryTimeoutMs})
        if (ms == 0 || ms > 600000) std::abort();
    if (s.queryRepliesPerSecond == 0 || s.maxRecords == 0 || s.maxPairs == 0) std::abort();
    if (s.maxTextLength == 0 || s.maxTextLength > 4096) std::abort();
    platform::sockets::Address broadcast;
    if (!platform::sockets::parseIpv4(s.lanBroadcastAddress, broadcast)) std::abort();
    return 0;
}
