// The game client's handling of the messages the server sends. What the client keeps of the
// server's description (level, texts, map list, welcome lines, game state, settings, clock)
// is a ClientSession; what acts on the world, the players and the menus goes through
// IClientMessageSink, which the game client implements.
//
//   while (NetMessage* m = manager.popIncomingMessage())
//   {
//       handleClientMessage(*m, session, *this);
//       destroyNetMessage(m);
//   }
#pragma once

#include "foundation/MathTypes.h"
#include "net/replication/ConnectionMessages.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::net
{
// What the client keeps of the server's messages.
struct ClientSession
{
    static constexpr i32 WelcomeLineCount = WelcomeLineMessage::LineCount;

    std::string levelName;
    std::string secondText;
    std::string clientIdText;
    ServerInfoMessage serverInfo;
    std::vector<std::string> mapList;
    std::string welcomeLines[WelcomeLineCount];
    u8 gameState = 0;
    bool gameOver = false;
    bool externalViews = false;
    bool allowNoseCam = false;
    bool clockSyncFlag = false;
    u32 timeLimit = 0;
    f64 gameClock = 0.0;
};

// What the message handling asks of the game client.
class IClientMessageSink
{
public:
    virtual ~IClientMessageSink() = default;

    // ---- sending and the connection
    virtual void sendToServer(const NetMessage& message) = 0;
    virtual const FileCheckValues& fileCheckValues() = 0;
    // The client's stream set takes the rate the server lowered it to.
    virtual void setPacketRate(i32 packetsPerSecond) = 0;
    // The highest network id in use on the client.
    virtual u32 highestNetworkId() = 0;

    // ---- objects
    // Creates the object of the template under the id, placed when a transform is given.
    virtual bool createObject(u32 templateId, u16 netId, const Vec3* position, const Vec3* rotation) = 0;
    virtual bool destroyObject(u16 netId) = 0;
    virtual void registerGlobalObjects(u16 spawnPointManagerNetId, u16 scoreManagerNetId) = 0;
    virtual void playSpawnEffect(u32 spawnerId) = 0;

    // ---- players
    virtual bool hasPlayer(u8 playerId) = 0;
    // The local player's id; -1 while there is none.
    virtual i32 localPlayerId() = 0;
    virtual u8 teamOfPlayer(u8 playerId) = 0;
    // The vehicle the player sits in; 0 on foot.
    virtual u16 vehicleOfPlayer(u8 playerId) = 0;
    // Creates or updates the player; true when he is the client's own player, now local.
    virtual bool describePlayer(const PlayerInfoMessage& info) = 0;
    virtual void removePlayer(u8 playerId) = 0;
    virtual void setPlayerName(u8 playerId, const char* name) = 0;
    // Stores the local player's new name in the profile and saves its general options.
    virtual void saveProfileName(const char* name) = 0;
    virtual void setPlayerTeam(u8 playerId, u8 team) = 0;
    virtual void setPlayerDead(u8 playerId, bool dead) = 0;
    // The player's soldier is told of its death.
    virtual void soldierDied(u8 playerId) = 0;
    // The vehicle handlers (ClientVehicles::enterVehicleById and exitVehicle).
    virtual void enterVehicle(u8 playerId, u16 vehicleNetId, bool enterFlag) = 0;
    virtual void exitVehicle(u8 playerId, bool flag) = 0;
    virtual bool pickupKit(u8 playerId, u16 kitNetId) = 0;
    // The player's statistic of a statistics message type (48, 49, 50), or null.
    virtual std::map<u32, u16>* statisticOf(u8 playerId, u32 typeId) = 0;
    // The local soldier runs its signal operation.
    virtual void soldierSignal() = 0;

    // ---- what the player sees
    // The player's name followed by the localised text of the key (and of a second key).
    virtual void showPlayerLine(u8 playerId, const char* key, const char* secondKey = nullptr) = 0;
    // The kill line naming the two players and the weapon.
    virtual void showKillLine(u8 playerId, u8 victimId, u32 weaponTemplateId) = 0;
    virtual void hudNotice(i32 code) = 0;
    virtual void flagCarrierNotice(u8 playerId, bool pickedUp) = 0;
    virtual void localPlayerDied() = 0;
    virtual void closeInGameMenu() = 0;
    // The server-information page: both ratios in percent and whether the nose camera is off.
    virtual void showServerSettings(f32 friendlyFirePercent, f32 secondPercent, bool noseCamOff) = 0;
    virtual void showDamageDirection(i32 sector, f32 strength) = 0;
    // The team radio display (team call) or the local radio display.
    virtual void showRadio(u8 playerId, u16 code, bool teamCall) = 0;

    // ---- the game
    virtual void setGameClock(f64 seconds) = 0;
    virtual void setTimeLimit(u32 limit) = 0;
    // Stores the level and the settings in the game and the application object and starts
    // the loading screen.
    virtual void loadServerLevel(const ServerInfoMessage& info) = 0;
};

// Handles one message received from the server; false when it was dropped (a type the
// client does not act on, a player id that names no player, a level name that is no plain
// folder name).
bool handleClientMessage(NetMessage& message, ClientSession& session, IClientMessageSink& client);
} // namespace vesk::tyr3::net
