// The console object "Admin": the operator's handle on a running game. It keeps nothing of
// its own; each member reaches the current game (its server or client interface) or the
// application at the moment it is called. Scripts address it as admin.<member>; the saved
// ban list ("Settings/banlist.con") is a script of its addAddressToBanList lines.
//
//   admin.enableRemoteAdmin secret
//   admin.kickPlayer 3
//   admin.execRemoteCommand admin.kickPlayer_3      (on a client)
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/Setup.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleTypes.h"
#include "game/Game.h"
#include "session/SessionModule.h"
#include "session/client/IGameClient.h"
#include "session/server/GameServer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kv::session
{
namespace
{
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;
namespace net = vesk::tyr3::net;
using kv::game::IGame;

// Indexed by the ConnectionType value itself, so the words must stay in the enum's order. The last
// one sits at index CTNumTypes and doubles as the word for a value out of range.
const char* const ConnectionTypeNames[] = {"CTConnecting",   "CTModem28Kbps",  "CTModem56Kbps",
                                           "CTCable128Kbps", "CTCable256Kbps", "CTLanT1",
                                           "CTNumTypes"};

// One word, compared with case; any other word is CTNumTypes.
bool readConnectionType(const std::string& text, ConnectionType& value)
{
    // Reading never fails: an unknown word still returns true and leaves CTNumTypes in the value.
    // "CTLanT1" matches index 5 and gives ConnectionType(5); "ctlant1" matches nothing.
    std::string word;
    vesk::tyr3::io::readConsoleWord(text, word);
    value = net::CTNumTypes;
    // The loop stops before CTNumTypes, and the word "CTNumTypes" needs no match of its own
    // because the value already holds that.
    for (i32 i = 0; i < net::CTNumTypes; ++i)
        if (word == ConnectionTypeNames[i]) value = ConnectionType(i);
    return true;
}

void writeConnectionType(const ConnectionType& value, std::string& text)
{
    // The range is checked on a signed number, so a negative value such as -1 is caught as well
    // and writes "CTNumTypes" instead of indexing outside the table.
    const i32 i = i32(value);
    text = ConnectionTypeNames[i >= 0 && i < net::CTNumTypes ? i : net::CTNumTypes];
}

IGame* adminGame()
{
    return kv::game::currentGameObject();
}
IGameServer* adminServer()
{
    // Null when the current game offers no server interface, as on a plain client. The handlers
    // below test the pointer before each use and do not keep it between calls, since the game can
    // be replaced.
    return gameServerOf(adminGame());
}
GameServer* adminGameServer()
{
    // For the members that are called on the GameServer class and not through IGameServer, such as
    // restartMap and the friendly-fire ratios. The cast gives null both without a game and for a
    // game of another class.
    return dynamic_cast<GameServer*>(adminGame());
}
IGameClient* adminClient()
{
    return gameClientOf(adminGame());
}
bool adminHasGame()
{
    // The adminHas functions are the active conditions handed to the console members below. The
    // handlers still test their own pointer, so a call made without a game does nothing or gives a
    // default value.
    return adminGame() != nullptr;
}
bool adminHasServer()
{
    return adminServer() != nullptr;
}
bool adminHasClient()
{
    return adminClient() != nullptr;
}
bool adminHasApplication()
{
    return kv::theSetup != nullptr;
}

// A ratio written above 1 is kept as 1, one below 0 as 0.
f32 clampedRatio(f32 value)
{
    // The four friendly-fire properties pass their value through here when written, so 1.5 reaches
    // the server as 1 and -0.2 as 0. Kick-back and the ticket ratio go to the server as given.
    return std::clamp(value, 0.0f, 1.0f);
}

// A number picks the map list's entry of that index, anything else names the level.
void adminChangeMap(const std::string& level)
{
    IGameServer* s = adminServer();
    // The empty text has to be turned away here: all_of is true for an empty range, so it would
    // count as a number, and atoi would make it index 0, changing to the first entry of the list.
    if (!s || level.empty()) return;
    // The cast to u8 keeps isdigit defined for characters above 127, which can be negative as a
    // plain char. A sign is no digit, so "-1" is taken as a level name.
    const bool index = std::all_of(level.begin(), level.end(), [](char c) { return std::isdigit(u8(c)); });
    // At most nine digits are read as an index, since 999999999 still fits an int while ten digits
    // might overflow atoi. "12" picks index 12; "1234567890" is looked up as a name.
    if (index && level.size() < 10)
        s->changeMapByIndex(std::atoi(level.c_str()));
    else
        s->changeMapByName(level);
}

// The members below attach themselves to this object by its identifier, so it has to be declared
// ahead of them.
KV_CONSOLE_OBJECT(adminObject, sessionConsoleMethods, "Admin", ConsoleAccess::EndUser);

// ---- remote administration
// Before a game runs (the server settings script) the password goes into the server
// settings, and the next hosted game starts with remote admin on.
bool adminHasGameOrSettings()
{
    // True when at least one of the two places the password can go to exists. The handlers try
    // them in the same order, the game first.
    return adminHasGame() || adminHasApplication();
}
KV_CONSOLE_METHOD(adminObject, "enableRemoteAdmin",
                  [](const std::string& password)
                  {
                      // With a game running only the game gets the password; the server settings
                      // keep what they had.
                      if (IGame* g = adminGame())
                          g->enableRemoteAdmin(password);
                      else if (kv::theSetup)
                          kv::theSetup->serverSettings.remoteAdminPassword = password;
                  },
                  {.active = &adminHasGameOrSettings});
KV_CONSOLE_METHOD(adminObject, "disableRemoteAdmin",
                  []
                  {
                      // Mirrors enableRemoteAdmin: a running game is switched off directly, and
                      // without one the stored password is emptied. The stored password is left
                      // alone while a game runs.
                      if (IGame* g = adminGame())
                          g->disableRemoteAdmin();
                      else if (kv::theSetup)
                          kv::theSetup->serverSettings.remoteAdminPassword.clear();
                  },
                  {.active = &adminHasGameOrSettings});
// Gives the client's own answer, or false when there is no client to pass the command to.
KV_CONSOLE_METHOD(adminObject, "execRemoteCommand",
                  [](const std::string& command)
                  { return adminClient() && adminClient()->execRemoteCommand(command); },
                  {.active = &adminHasClient});

// Server properties read without an argument and written with one.
#define KV_ADMIN_PROPERTY(name, Type, read, write)                                                           \
    KV_CONSOLE_PROPERTY(                                                                                     \
        adminObject, name, [] { return adminServer() ? Type(adminServer()->read) : Type(); },                \
        [](Type v)                                                                                           \
        {                                                                                                    \
            if (IGameServer* s = adminServer()) s->write;                                                    \
        },                                                                                                   \
        {.active = &adminHasServer})
// In both macros read and write are pasted behind a server pointer, so they must be member calls,
// and write may use v (the new value) and s (the server). Without a server a read gives Type(),
// that is 0 or false, and a write is dropped. This one goes through the GameServer class and also
// takes further options, which must follow .active in the order the options struct declares them.
#define KV_ADMIN_GAME_SERVER_PROPERTY(name, Type, read, write, ...)                                          \
    KV_CONSOLE_PROPERTY(                                                                                     \
        adminObject, name, [] { return adminGameServer() ? Type(adminGameServer()->read) : Type(); },        \
        [](Type v)                                                                                           \
        {                                                                                                    \
            if (GameServer* s = adminGameServer()) s->write;                                                 \
        },                                                                                                   \
        {.active = &adminHasServer __VA_OPT__(, ) __VA_ARGS__})

// ---- votes
KV_ADMIN_PROPERTY("voteMapMajority", f32, getVoteMajority(0), setVoteMajority(0, v));
// The number is the kind of vote: 0 for the map, 1 for kicking a player, 2 for kicking a team
// player. The majorities and the enable switches share it, so a change of numbering has to be made
// in both groups.
KV_ADMIN_PROPERTY("voteKickPlayerMajority", f32, getVoteMajority(1), setVoteMajority(1, v));
KV_ADMIN_PROPERTY("voteKickTeamPlayerMajority", f32, getVoteMajority(2), setVoteMajority(2, v));
KV_ADMIN_PROPERTY("enableMapVote", bool, getVoteEnabled(0), setVoteEnabled(0, v));
KV_ADMIN_PROPERTY("enableKickPlayerVote", bool, getVoteEnabled(1), setVoteEnabled(1, v));
KV_ADMIN_PROPERTY("enableKickTeamPlayerVote", bool, getVoteEnabled(2), setVoteEnabled(2, v));
// Takes no kind: one voting time serves the three votes.
KV_ADMIN_PROPERTY("votingTime", f32, getVotingTime(), setVotingTime(v));

// ---- players and the ban list
// An id must be the number alone ("0x1" names nobody), and one without a client is refused:
// the admin reads why, and the log keeps it.
void refuseUnknownPlayer(i32 playerId, const char* action)
{
    // For id 7 and the action "kicked" the text reads "no player has the id 7; nobody was kicked",
    // so the action must be a past participle.
    vesk::tyr3::io::refuseConsoleCall("no player has the id " + std::to_string(playerId) + "; nobody was " +
                                      action);
}
KV_CONSOLE_METHOD(adminObject, "kickPlayer",
                  [](i32 playerId)
                  {
                      IGameServer* s = adminServer();
                      // The refusal is given only when a server was asked and returned false;
                      // without a server the call ends silently.
                      if (s && !s->kickPlayer(playerId)) refuseUnknownPlayer(playerId, "kicked");
                  },
                  {.active = &adminHasServer, .exactArguments = true});
KV_CONSOLE_METHOD(adminObject, "banPlayer",
                  [](i32 playerId)
                  {
                      IGameServer* s = adminServer();
                      // Same path as kickPlayer, with the server's banPlayer deciding whether the
                      // id exists.
                      if (s && !s->banPlayer(playerId)) refuseUnknownPlayer(playerId, "banned");
                  },
                  {.active = &adminHasServer, .exactArguments = true});
KV_CONSOLE_METHOD(adminObject, "addAddressToBanList",
                  [](const std::string& address)
                  {
                      // The text goes to the server as typed; nothing here checks its form, and
                      // the caller gets no result.
                      if (IGameServer* s = adminServer()) s->addAddressToBanList(address);
                  },
                  {.active = &adminHasServer});
KV_CONSOLE_METHOD(adminObject, "removeAddressFromBanList",
                  [](const std::string& address)
                  {
                      if (IGameServer* s = adminServer()) s->removeAddressFromBanList(address);
                  },
                  {.active = &adminHasServer});
// Without a server the result is the empty string.
KV_CONSOLE_METHOD(adminObject, "listBannedAddresses",
                  [] { return adminServer() ? adminServer()->listBannedAddresses() : std::string(); },
                  {.active = &adminHasServer});
KV_CONSOLE_METHOD(adminObject, "clearBanList",
                  []
                  {
                      if (IGameServer* s = adminServer()) s->clearBanList();
                  },
                  {.active = &adminHasServer});
KV_ADMIN_PROPERTY("banTime", f32, getBanTime(), setBanTime(v));
// Takes exact arguments for the same reason as kickPlayer: the value is a player id. Reads as 0
// when the game is not a GameServer.
KV_ADMIN_GAME_SERVER_PROPERTY("tagPlayerId", i32, getTagPlayerId(), setTagPlayerId(v),
                              .exactArguments = true);

// ---- levels and pause
KV_CONSOLE_METHOD(adminObject, "changeMap", &adminChangeMap, {.active = &adminHasServer});
KV_CONSOLE_METHOD(adminObject, "restartMap",
                  []
                  {
                      // Called on the class, so under a game that has a server interface but is
                      // not a GameServer the member is active and yet does nothing.
                      if (GameServer* s = adminGameServer()) s->restartMap();
                  },
                  {.active = &adminHasServer});
KV_CONSOLE_METHOD(adminObject, "toggleGamePause",
                  []
                  {
                      // Pausing belongs to the application and not to the server, hence the other
                      // active condition. The settings console is a temporary wrapped around
                      // theSetup for this one call.
                      if (kv::theSetup) kv::AppSettingsConsole(*kv::theSetup).toggleGamePause(true);
                  },
                  {.active = &adminHasApplication});
KV_CONSOLE_METHOD(adminObject, "runNextLevel",
                  []
                  {
                      // The level sequence is also kept by the application, so this and
                      // setNextLevel work without asking for a server.
                      if (kv::theSetup) kv::theSetup->runNextLevel();
                  },
                  {.active = &adminHasApplication});
KV_CONSOLE_METHOD(adminObject, "setNextLevel",
                  [](const std::string& level)
                  {
                      if (kv::theSetup) kv::theSetup->setNextLevel(level);
                  },
                  {.active = &adminHasApplication});

// ---- rules and server settings
KV_CONSOLE_METHOD(adminObject, "setTicketRatio",
                  [](f32 ratio)
                  {
                      // Write only: being a method and not a property, it offers no way to read
                      // the ratio back.
                      if (GameServer* s = adminGameServer()) s->setTicketRatio(ratio);
                  },
                  {.active = &adminHasServer});
// Written out because the macros can neither name the console type nor give this default:
// ConnectionType() would be value 0, "CTConnecting", where no server should read as CTNumTypes.
// The type name must be the one registerAdminConsoleTypes registers.
KV_CONSOLE_PROPERTY(
    adminObject, "maxAllowedConnectionType",
    [] { return adminServer() ? adminServer()->getMaxAllowedConnectionType() : net::CTNumTypes; },
    [](ConnectionType type)
    {
        // A word readConnectionType does not know arrives here as CTNumTypes and is passed on like
        // any other value.
        if (IGameServer* s = adminServer()) s->setMaxAllowedConnectionType(type);
    },
    {.active = &adminHasServer, .returnType = "ConnectionType", .argumentTypes = {"ConnectionType"}});
KV_ADMIN_PROPERTY("bandwidthChokeLimit", i32, getBandwidthChokeLimit(), setBandwidthChokeLimit(v));
KV_ADMIN_PROPERTY("allowNoseCam", bool, getAllowNoseCam(), setAllowNoseCam(v));
KV_ADMIN_PROPERTY("externalViews", bool, getExternalViews(), setExternalViews(v));
KV_ADMIN_PROPERTY("autoBalanceTeam", bool, getAutoBalanceTeam(), setAutoBalanceTeam(v));
KV_ADMIN_PROPERTY("delayBeforeStartingGame", f32, getDelayBeforeStartingGame(),
                  setDelayBeforeStartingGame(v));
KV_ADMIN_PROPERTY("roundDelayBeforeStartingGame", f32, getRoundDelayBeforeStartingGame(),
                  setRoundDelayBeforeStartingGame(v));
// Only writing clamps; reading gives the server's ratio as it stands.
KV_ADMIN_GAME_SERVER_PROPERTY("soldierFFRatio", f32, getSoldierFFRatio(), setSoldierFFRatio(clampedRatio(v)));
KV_ADMIN_GAME_SERVER_PROPERTY("vehicleFFRatio", f32, getVehicleFFRatio(), setVehicleFFRatio(clampedRatio(v)));
KV_ADMIN_GAME_SERVER_PROPERTY("soldierFFRatioOnSplash", f32, getSoldierFFRatioOnSplash(),
                              setSoldierFFRatioOnSplash(clampedRatio(v)));
KV_ADMIN_GAME_SERVER_PROPERTY("vehicleFFRatioOnSplash", f32, getVehicleFFRatioOnSplash(),
                              setVehicleFFRatioOnSplash(clampedRatio(v)));
// The server sets both kick-back values in one call, so the one not being written is read from the
// server and handed back. With 0.2 held for splash, writing 0.5 calls setKickBack(0.5, 0.2).
KV_ADMIN_GAME_SERVER_PROPERTY("kickBack", f32, getKickBack(), setKickBack(v, s->getKickBackOnSplash()));
// The counterpart: the direct kick-back is kept and the splash value replaced.
KV_ADMIN_GAME_SERVER_PROPERTY("kickBackOnSplash", f32, getKickBackOnSplash(),
                              setKickBack(s->getKickBack(), v));
// Whole seconds; the signed value is read back, so -1 stays -1.
KV_CONSOLE_PROPERTY(
    adminObject, "timeLimit", [] { return adminGame() ? f32(i32(adminGame()->getTimeLimit())) : 0.0f; },
    [](f32 v)
    {
        // The step through i32 is needed because converting a negative float straight to an
        // unsigned type is undefined. -1 becomes 4294967295 here and the getter's cast turns it
        // back; 90.7 is cut to 90.
        if (IGame* g = adminGame()) g->setTimeLimit(u32(i32(v)));
    },
    {.active = &adminHasGame});
KV_CONSOLE_PROPERTY(
    adminObject, "scoreLimit", [] { return adminServer() ? f32(adminServer()->getScoreLimit()) : 0.0f; },
    [](f32 v)
    {
        // The limit is a whole number on the server, so the fraction is cut off: 99.9 is stored as
        // 99.
        if (IGameServer* s = adminServer()) s->setScoreLimit(i32(v));
    },
    {.active = &adminHasServer});
KV_ADMIN_PROPERTY("timeBeforeRestartMap", f32, getTimeBeforeRestartMap(), setTimeBeforeRestartMap(v));
KV_CONSOLE_METHOD(adminObject, "setNrOfRounds",
                  [](i32 rounds)
                  {
                      // Write only, like setTicketRatio.
                      if (IGameServer* s = adminServer()) s->setNrOfRounds(rounds);
                  },
                  {.active = &adminHasServer});
KV_ADMIN_PROPERTY("timeToNextWave", f32, getTimeToNextWave(), setTimeToNextWave(v));
KV_ADMIN_PROPERTY("spawnWaveTime", f32, getSpawnWaveTime(), setSpawnWaveTime(v));
#undef KV_ADMIN_PROPERTY
#undef KV_ADMIN_GAME_SERVER_PROPERTY
} // namespace

void registerAdminConsoleTypes()
{
    // The static local makes the registration run on the first call only, so calling this function
    // again is harmless. The cast to void below keeps the otherwise unused flag from raising a
    // warning.
    static const bool registered =
        vesk::tyr3::io::registerConsoleType<ConnectionType, &readConnectionType, &writeConnectionType>(
            "ConnectionType");
    (void)registered;
}
} // namespace kv::session
