// What the game server hands to its neighbours: the net messages it queues on a client's
// message stream (the message classes live with the replication and are reached through
// ServerMessages), and the menu host's in-game lines, player name and hosting service.
// A game server queues on its own connections unless other messages are installed (tests
// record them); without a server the stand-in messages queue nothing,
// the stand-in menu host forwards the player name and the options save to the shell's menu
// when there is one.
//
//   serverMessages().postTeamChange(connectionId, playerId, team);
//   ScopedServerMessages recording(&fake);          // tests
#pragma once

#include "KVMainNewRend/services/MenuService.h"
#include "foundation/MathTypes.h"

#include <string>

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::net
{
class NetMessage;
}

namespace vesk::tyr3::world
{
class IObject;
}

namespace kv::session
{
using vesk::tyr3::i32;
using vesk::tyr3::u16;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

// The server's messages, queued on the message stream of one client connection.
class ServerMessages
{
public:
    virtual ~ServerMessages() = default;

    // Type 8: flag 0 for the receiving client's own player, 1 for any other.
    virtual void postPlayerInfo(u8 connectionId, vesk::tyr3::IPlayer* player, u8 flag) = 0;
    // Type 12.
    virtual void postPlayerLeft(u8 connectionId, u8 playerId) = 0;
    // Type 13: a player's new name.
    virtual void postPlayerName(u8 connectionId, u8 playerId, const std::string& name) = 0;
    // Type 5: count objects of the template from firstId on.
    virtual void postMultiSpawn(u8 connectionId, u32 templateId, u16 firstId, i32 count) = 0;
    // Type 6.
    virtual void postObjectDestroyed(u8 connectionId, u16 networkId) = 0;
    // Type 7: a new object, with its place when placed is set.
    virtual void postObjectCreated(u8 connectionId, u32 templateId, u16 networkId, bool placed,
                                   const vesk::tyr3::Vec3& position, const vesk::tyr3::Vec3& rotation) = 0;
    // Type 10: the object a player controls.
    virtual void postControlObject(u8 connectionId, u8 playerId, u16 networkId) = 0;
    // Type 16: the client's new packet rate.
    virtual void postPacketRate(u8 connectionId, u8 packetsPerSecond) = 0;
    // Type 36.
    virtual void postGameState(u8 connectionId, i32 state) = 0;
    // Type 57.
    virtual void postTeamChange(u8 connectionId, u8 playerId, u8 team) = 0;
    // A chat line from playerId (-1: the server).
    virtual void postChat(u8 connectionId, i32 playerId, const std::string& text, bool teamOnly) = 0;
    // Any other message, queued as it is; false when it could not be queued.
    virtual bool post(u8 connectionId, const vesk::tyr3::net::NetMessage& message) = 0;
};

// The menu host as the server uses it.
class ServerMenuHost
{
public:
    virtual ~ServerMenuHost() = default;

    // An in-game message line in a colour (0 none, else a team).
    virtual void addGameMessage(const std::wstring& line, i32 colour) = 0;
    virtual void setPlayerName(const std::string& name) = 0;
    virtual void saveGeneralOptions() = 0;
    // Stops the hosting matchmaking service.
    virtual void stopHostService() = 0;
    // The server's game state changed: the running matchmaking host services report it.
    virtual void hostStateChanged() {}
    // False on a dedicated server, which has no menus.
    virtual bool isPresent() { return true; }
    virtual kv::CampaignOptions campaignOptions() { return {}; }
    // A radio call the server's own player hears (team or local radio display).
    virtual void showRadio(i32 playerId, u16 code, bool teamCall)
    {
        (void)playerId;
        (void)code;
        (void)teamCall;
    }
    // The sound that goes with a shown chat line.
    virtual void playChatSound() {}
    // A round announcement (flag taken or lost, capture, defence) about the player; the menus
    // have none to show.
    virtual void announce(i32 code, vesk::tyr3::IPlayer* player)
    {
        (void)code;
        (void)player;
    }
    // The local player's hit indicator: sector 1 to 8 around him, strength 0 to 0.75.
    virtual void showHitIndicator(i32 sector, f32 strength)
    {
        (void)sector;
        (void)strength;
    }
    // The local player, or one sharing his vehicle, got into or out of the control object.
    virtual void onEnterVehicle(vesk::tyr3::world::IObject* control, bool localPlayer)
    {
        (void)control;
        (void)localPlayer;
    }
    virtual void onExitVehicle(vesk::tyr3::world::IObject* control, bool localPlayer)
    {
        (void)control;
        (void)localPlayer;
    }
    // A map restart takes the host out of the in-game menu.
    virtual void leaveInGameMenu() {}
    // The local player looks through another object's view (or no longer does).
    virtual void setRemoteViewFlag(bool on) { (void)on; }
    // The view state after a remote view ended.
    virtual void refreshViewState() {}
};

// The installed messages, or the stand-in that queues nothing.
ServerMessages& serverMessages();
// Null puts the stand-in back; answers the one replaced.
ServerMessages* setServerMessages(ServerMessages* messages);
// Whether messages other than the stand-in are installed (a game server then uses them in
// place of its own connections).
bool serverMessagesInstalled();
ServerMenuHost& serverMenuHost();
ServerMenuHost* setServerMenuHost(ServerMenuHost* host);

class ScopedServerMessages
{
public:
    explicit ScopedServerMessages(ServerMessages* messages) : previous(setServerMessages(messages)) {}
    ~ScopedServerMessages() { setServerMessages(previous); }
    ScopedServerMessages(const ScopedServerMessages&) = delete;
    ScopedServerMessages& operator=(const ScopedServerMessages&) = delete;

private:
    ServerMessages* previous;
};

class ScopedServerMenuHost
{
public:
    explicit ScopedServerMenuHost(ServerMenuHost* host) : previous(setServerMenuHost(host)) {}
    ~ScopedServerMenuHost() { setServerMenuHost(previous); }
    ScopedServerMenuHost(const ScopedServerMenuHost&) = delete;
    ScopedServerMenuHost& operator=(const ScopedServerMenuHost&) = delete;

private:
    ServerMenuHost* previous;
};
} // namespace kv::session
