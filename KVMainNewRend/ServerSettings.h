// The settings of a hosted game: one record that the application keeps for the whole run.
// The `game` console properties whose names begin with "server" fill it while
// "Settings/ServerSettings.con" runs; the host page edits it and writes it back; the server
// start hands its fields to the game server.
//
//   ServerSettings settings = setup.loadServerSettings();   // defaults, then the script
//   settings.maxPlayers = 24;
//   setup.saveServerSettings(settings);                      // writes the script, loads it back
//
// Texts that go into the script (name, password, welcome lines, IP) are written without
// quotes and control characters, so that a value never becomes a second command.
#pragma once

#include "foundation/Types.h"

#include <array>
#include <string>

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;

// The game play modes a server can host.
enum ServerGamePlayMode : i32
{
    ServerModeCtf = 1,  // GPM_CTF
    ServerModeCq = 2,   // GPM_CQ
    ServerModeTdm = 3,  // GPM_TDM
    ServerModeCoop = 4, // GPM_COOP
};

// The connection types a server may allow at most.
enum ServerConnectionType : i32
{
    ServerCTConnecting = 0,
    ServerCTModem28Kbps = 1,
    ServerCTModem56Kbps = 2,
    ServerCTCable128Kbps = 3,
    ServerCTCable256Kbps = 4,
    ServerCTLanT1 = 5,
    ServerCTNumTypes = 6,
};

inline constexpr i32 DefaultServerPort = 14567;
inline constexpr i32 MaxWelcomeLines = 10;
inline constexpr std::size_t MaxServerNameLength = 31;
inline constexpr std::size_t MaxServerPasswordLength = 30;
// The most players a game server holds: game.serverMaxPlayers is clamped to it, and the
// server's join test, its status reply and the host page all read the clamped value.
inline constexpr i32 MaxServerPlayers = 64;
inline constexpr i32 DefaultMaxPlayersPerAddress = 4;

// The defaults of who may come in and how the server is reached (internet host service, the
// players, per address, remote admin) are the shipped settings file's: a server whose file is
// missing comes up no more open than the shipped one.
struct ServerSettings
{
    std::string serverName;
    bool dedicated = false;
    i32 gamePlayMode = ServerModeCq;
    i32 gameTime = 0; // minutes
    i32 maxPlayers = 16;
    i32 scoreLimit = 0;
    i32 numberOfRounds = 5;
    i32 spawnTime = 20;
    i32 spawnDelay = 3;
    i32 gameStartDelay = 20;
    i32 roundStartDelay = 10;
    i32 soldierFriendlyFire = 100; // percent
    i32 vehicleFriendlyFire = 100;
    i32 ticketRatio = 100;
    bool internet = false;
    i32 blueTeamRatio = 1;
    i32 redTeamRatio = 1;
    i32 coopAiSkill = 75;
    i32 coopCpu = 20;
    std::string password;
    bool autoBalanceTeams = false;
    i32 nameTagDistance = 50;
    i32 nameTagDistanceScope = 300;
    i32 bandwidthChokeLimit = 0;
    i32 maxAllowedConnectionType = ServerCTLanT1;
    bool allowNoseCam = true;
    bool freeCamera = false;
    bool externalViews = true;
    f32 kickBack = 0.0f;
    f32 kickBackOnSplash = 0.0f;
    i32 soldierFriendlyFireOnSplash = 100;
    i32 vehicleFriendlyFireOnSplash = 100;
    std::array<std::string, MaxWelcomeLines> welcomeMessages;
    i32 welcomeMessageCount = 0;
    std::string serverIP;
    i32 serverPort = DefaultServerPort;
    // Players one address may bring (0: any number); loopback and LAN addresses count too
    // unless exemptLocalAddresses is set.
    i32 maxPlayersPerAddress = DefaultMaxPlayersPerAddress;
    bool exemptLocalAddresses = false;
    // Remote administration of the hosted game with this password ("admin.enableRemoteAdmin"
    // in the settings script does the same); empty: off.
    std::string remoteAdminPassword;

    bool operator==(const ServerSettings&) const = default;

    // Every field back to its default but the name, the password and the welcome texts.
    void applyDefaults();
    // Stores line `number` when it is the next one (0 to 9); underscores become blanks.
    // Other numbers are ignored.
    void setWelcomeMessage(i32 number, const std::string& text);
    // Line `number`, empty when never set or out of range.
    std::string getWelcomeMessage(i32 number) const;
    // The record as the settings script writes it, line by line.
    std::string toScript() const;
};

// "GPM_CTF" ... "GPM_COOP"; "GPM_CQ" for a value that is no mode.
const char* gamePlayModeName(i32 mode);
// The mode of a name or a number; false for anything else.
bool parseGamePlayMode(const std::string& text, i32& mode);
// "CTConnecting" ... "CTLanT1"; "CTNumTypes" for any other value.
const char* connectionTypeName(i32 type);
// The type of a name (CTNumTypes included) or a number; false for anything else.
bool parseConnectionType(const std::string& text, i32& type);

// The text without double quotes and control characters: safe inside one quoted script word.
std::string scriptSafeText(const std::string& text);
// Level names become paths and script words: letters, digits, '_' and '-' only, not empty.
bool isLevelName(const std::string& name);
// A dotted IPv4 address, a host name of letters, digits, '-' and '.', or empty.
bool isValidServerAddressText(const std::string& text);
} // namespace kv
