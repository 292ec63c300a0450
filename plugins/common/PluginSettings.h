// The matchmaking plug-ins' settings: they read no console setting, so what they need is
// a file beside the key map, "RidezurezirServers/MatchmakingSettings.ini" under the working
// directory, in the key map's "group.key=value;" lines:
//
//   game.key=ABCDEF;                 the 6-character game key of the challenge responses
//   master.host=127.0.0.1;           the master server, its list (TCP) and heartbeat (UDP)
//   master.listPort=28900;           ports and the time-out of its waits in milliseconds
//   master.heartbeatPort=27900;
//   master.timeout=5000;
//   lan.broadcastAddress=255.255.255.255;
//   lan.firstPort=22000;             the first of the 11 ports the LAN listing asks; given,
//                                    a LAN host binds from it (else from the program's port)
//   lan.listingTime=3000;            milliseconds of collecting broadcast replies
//   query.timeout=3000;              milliseconds before an unanswered query is dropped
//   query.rateLimit=10;              replies a host sends one source address a second
//   query.replyBudget=4096;          bytes a second, all senders together, that a host sends
//                                    in replies of more than twice their query to senders
//                                    that have not shown they receive (no cookie)
//   caps.records=4096;               records of one server list
//   caps.pairs=2048;                 key/value pairs of one record
//   caps.textLength=255;             characters of one key or value
//   caps.players=256;                players a record's "numplayers" counts at most
//
// A missing file gives the built-in defaults and one line on stderr; a line naming no
// setting, or a value out of its range, keeps the default with a line on stderr. The game
// key is a protocol constant, not a secret, but it is never written anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk::matchmaking::lobby
{
struct PluginSettings
{
    static constexpr const char* FileName = "MatchmakingSettings.ini";
    static constexpr std::size_t GameKeyLength = 6;

    std::string gameKey = "Rz31Kv";
    std::string masterHost = "127.0.0.1";
    std::uint16_t masterListPort = 28900;
    std::uint16_t masterHeartbeatPort = 27900;
    std::uint32_t masterTimeoutMs = 5000;
    std::string lanBroadcastAddress = "255.255.255.255";
    std::uint32_t lanFirstPort = 22000;
    bool lanFirstPortGiven = false; // the file names lan.firstPort
    std::uint32_t lanListingMs = 3000;
    std::uint32_t queryTimeoutMs = 3000;
    std::uint32_t queryRepliesPerSecond = 10;
    std::uint32_t queryReplyBudget = 4096;
    std::uint32_t maxRecords = 4096;
    std::uint32_t maxPairs = 2048;
    std::uint32_t maxTextLength = 255;
    std::uint32_t maxPlayers = 256;
};

// The settings of the file at path, the defaults where it says nothing usable.
PluginSettings readPluginSettings(const std::string& path);
// The settings of the file in the plug-in folder under the working directory.
PluginSettings readPluginSettings();
} // namespace vesk::matchmaking::lobby
