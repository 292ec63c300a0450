// The join of a client as the game server drives it, and the server's rules for what a
// client may say. After the transport connects, the server sends the connection's label;
// the client answers with its masked file check; when the check matches, the server sends
// the game description in a fixed order (server info, client id, map list, the objects,
// the other players, the global ids, the game state, the welcome lines, the settings); the
// client answers the global ids with ClientReadyMessage and the server that with a clock.
//
//   server: manager.postMessage(makeConnectionLabel(link));
//   client: manager.postMessage(answerConnectionLabel(label, ownChecks));
//   server: if (!check.matches(ownChecks, connectionKey(link.getConnectionName()))) disconnect(27);
//           else postGameDescription(manager, description);
#pragma once

#include "net/replication/ConnectionMessages.h"
#include "net/replication/ObjectMessages.h"

#include <string>
#include <vector>

namespace vesk::tyr3::net
{
class NetMessageManager;

// The disconnection reason of a client whose file check failed.
constexpr u32 FileCheckFailedReason = 27;

// The label of a connection whose stream set has made its name.
ConnectionLabelMessage makeConnectionLabel(const NetStreamConnection& link);
// The client's file check for a received label.
FileCheckMessage answerConnectionLabel(const ConnectionLabelMessage& label, const FileCheckValues& own);

// A player already in the game, as a joining client learns of him.
struct PlayerInGame
{
    PlayerInfoMessage info;
    // 0: on foot.
    u16 vehicleNetId = 0;
};

// What the server tells a client that passed the file check.
struct GameDescription
{
    ServerInfoMessage serverInfo;
    std::string clientIdText;
    std::vector<std::string> mapList;
    std::vector<CreateObjectMessage> objects;
    std::vector<PlayerInGame> players;
    GlobalObjectIdsMessage globalIds;
    u8 gameState = 0;
    std::vector<std::string> welcomeLines;
    GameSettingsMessage settings;
};

// Posts the description in its fixed order: ServerInfo, ClientId, one MapListEntry per
// level, a CreateObject per object, for each player a PlayerInfo (known), a Kill of kind 7,
// a TeamChange and, in a vehicle, an EnterVehicleNotice; GlobalObjectIds, GameState, one
// WelcomeLine per line (index = its place) and GameSettings. False when a post failed.
bool postGameDescription(NetMessageManager& manager, const GameDescription& description);

// The message types each side acts on (the registered types the other side sends); every
// other type is ignored by that side.
bool serverHandlesType(u32 typeId);
bool clientHandlesType(u32 typeId);

// Readies a message received by the server for handling: the player a request speaks for
// becomes the sender's own (senderPlayerId; negative when the connection has no player yet),
// a joining client's PlayerInfoMessage keeps only its name and team, and received names lose
// their control characters. False when the message must be dropped: a type the server does
// not handle, or a request that needs a player (all but the join, the connection type, the
// file check, the ready answer, the signal and admin commands) while the sender has none.
bool bindRequestToSender(NetMessage& message, i32 senderPlayerId);

// Removes control characters (below 32 and 127) from a zero-terminated name in place.
void stripControlCharacters(char* name, u32 size);
} // namespace vesk::tyr3::net
