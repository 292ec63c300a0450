// What clients ask of the game server: the dispatch of their messages, chat with its team
// filter and the server's own display, radio calls within their range, and the answers the
// message handling and the polls need from the server.
#include "session/server/GameServer.h"

#include "console/Console.h"
#include "console/IConsole.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/RateLimiter.h"
#include "foundation/StringHelpers.h"
#include "foundation/Timer.h"
#include "game/KVPlayer.h"
#include "net/replication/ChatManager.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/VoteMessages.h"
#include "session/server/ServerRequests.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerServices.h"
#include "world/PlayerControl.h"

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
// Chat colours of the server's display: 0 for its own lines, a player's team + 2.
constexpr i32 ServerChatColour = 0;
constexpr i32 TeamChatColourBase = 2;

Vec3 positionOf(KVPlayer* player)
{
    world::IObject* controlled = player ? player->getVehicle() : nullptr;
    const Mat4* m = controlled ? controlled->getAbsoluteMatrix() : nullptr;
    return m ? Vec3(m->rows[3].x, m->rows[3].y, m->rows[3].z) : Vec3{};
}

KVPlayer* playerById(i32 id)
{
    world::IPlayerManager* m = world::playerManager();
    return m && id >= 0 ? KVPlayer::from(m->getPlayer(id)) : nullptr;
}
} // namespace

// ---- GameServer: messages, chat and radio

bool GameServer::handleClientMessage(u8 connectionId, net::NetMessage& message)
{
    if (!netServer) return true;
    net::RelayKind kind;
    if (net::relayKindOf(message.getTypeId(), kind) && !admitRelayed(connectionId, kind)) return true;
    net::handleServerMessage(message, connectionId, *requests);
    return true;
}

bool GameServer::handleChat(i32 senderId, const net::ChatMessage& line)
{
    const bool teamOnly = line.isTeamChat();
    KVPlayer* sender = nullptr;
    if (senderId != -1)
    {
        ServerClient* client = clientOfPlayerId(senderId);
        sender = client ? playerOfClient(*client) : nullptr;
        KVPlayer* local = KVPlayer::from(kv::game::getLocalPlayer());
        if (!sender && local && local->getPlayerId() == senderId) sender = local;
        // A connection without a player has nobody to speak for.
        if (!sender) return false;
    }
    const std::string text(line.text, std::min<u32>(line.textLength, net::ChatMessage::MaxTextLength));
    for (auto& [id, client] : clients)
    {
        if (!client.joined) continue;
        KVPlayer* receiver = playerOfClient(client);
        if (sender && (!receiver || receiver->getPlayerId() == senderId)) continue;
        if (sender && teamOnly && receiver->getTeam() != sender->getTeam()) continue;
        messages().postChat(id, senderId, text, teamOnly);
    }

    KVPlayer* local = KVPlayer::from(kv::game::getLocalPlayer());
    std::wstring shown;
    i32 colour = ServerChatColour;
    if (!sender)
        shown = toWideString(line.shownText());
    else
    {
        shown = toWideString(sender->getName());
        if (teamOnly)
            shown += L" [" +
                     localeManager().lookupShownText(LocaleAll, sender->getTeam() == 1 ? "TEAM_CHAT_AXIS"
                                                                                       : "TEAM_CHAT_ALLIES") +
                     L"]: ";
        else
            shown += L": ";
        shown += toWideString(line.shownText());
        colour = sender->getTeam() + TeamChatColourBase;
    }
    // What the players said stays in the server's log, a dedicated server's too.
    KV_LOG_AT(LogLog) << "Chat: " << toNarrowString(shown);
    if (local && (!sender || !teamOnly || local->getTeam() == sender->getTeam()))
    {
        serverMenuHost().addGameMessage(shown, colour);
        serverMenuHost().playChatSound();
    }
    return true;
}

bool GameServer::sendChat(i32 playerId, const std::string& text, bool teamOnly)
{
    if (text.empty()) return false;
    net::ChatMessage line;
    line.teamFlag = teamOnly ? net::ChatMessage::TeamChat : 0u;
    line.playerId = playerId;
    line.setText(text);
    return handleChat(playerId, line);
}

void GameServer::sendRadio(i32 playerId, u16 radioMessage, bool teamOnly)
{
    KVPlayer* sender = nullptr;
    if (ServerClient* client = clientOfPlayerId(playerId)) sender = playerOfClient(*client);
    if (!sender) sender = KVPlayer::from(kv::game::getLocalPlayer());
    sendRadioFrom(sender, radioMessage, teamOnly);
}

void GameServer::sendRadioFrom(KVPlayer* sender, u16 radioMessage, bool teamOnly)
{
    if (!sender) return;
    net::RadioChatMessage call;
    call.code = radioMessage;
    call.team = teamOnly;
    call.playerId = u8(sender->getPlayerId());
    net::relayRadio(call, *requests);
    ServerRuleHooks& hooks = serverRuleHooks();
    if (!sender->isAlive() || !hooks.aiActive()) return;
    world::IObject* control = sender->getVehicle();
    const Vec3* origin = control ? control->getAbsolutePosition() : nullptr;
    hooks.radioMessageSent(sender->getPlayerId(), sender->getTeam(), radioMessage, origin ? *origin : Vec3(),
                           teamOnly);
}

// ---- ServerRequests

ServerRequests::ServerRequests(GameServer& server) : server(server) {}

void ServerRequests::sendTo(u32 connectionId, const NetMessage& message)
{
    if (connectionId <= 0xFF) server.messages().post(u8(connectionId), message);
}

void ServerRequests::sendToAll(const NetMessage& message)
{
    server.sendToAll(true, [&](u8 id) { server.messages().post(id, message); });
}

void ServerRequests::disconnect(u32 connectionId, u32 reason)
{
    server.dropClient(i32(connectionId), i32(reason));
}

i32 ServerRequests::playerOfConnection(u32 connectionId)
{
    NetStreamConnection* link = linkOf(connectionId);
    IPlayer* player = link ? link->getPlayer() : nullptr;
    return player ? player->getPlayerId() : -1;
}

u32 ServerRequests::addressOfConnection(u32 connectionId)
{
    return server.addressOfConnection(connectionId);
}

ServerRequests::NetStreamConnection* ServerRequests::linkOf(u32 connectionId)
{
    return connectionId <= 0xFF ? server.getConnection(u8(connectionId)) : nullptr;
}

std::vector<ServerRequests::NetStreamConnection*> ServerRequests::clientLinks()
{
    std::vector<NetStreamConnection*> links;
    for (const auto& [id, client] : server.getClients())
        if (client.endpoint) links.push_back(client.endpoint.get());
    return links;
}

i32 ServerRequests::maxConnectionType()
{
    return server.getMaxAllowedConnectionType();
}

u32 ServerRequests::bandwidthLimit()
{
    return u32(std::max(0, server.getBandwidthChokeLimit()));
}

const net::FileCheckValues& ServerRequests::fileCheckValues()
{
    for (u32 i = 0; i < 3; ++i)
        checkValues.values[i] = server.getJoinValidationWords()[i];
    return checkValues;
}

f64 ServerRequests::gameClock()
{
    return server.getGameTime();
}

void ServerRequests::createRemotePlayer(u32 connectionId, const char* name, u8 team)
{
    if (connectionId <= 0xFF) server.joinClient(u8(connectionId), name, team);
}

void ServerRequests::playerCreatedAcknowledged(u32 connectionId)
{
    // The keep-alive of a joining client: it is still there.
    ServerClient* client = connectionId <= 0xFF ? server.findClient(u8(connectionId)) : nullptr;
    if (client && !client->joined) client->lastHeardTime = getTime();
}

void ServerRequests::fileCheckPassed(u32 connectionId)
{
    if (connectionId <= 0xFF) server.completeJoin(u8(connectionId));
}

void ServerRequests::clientReady(u32 connectionId)
{
    if (connectionId <= 0xFF) server.clientReady(u8(connectionId));
}

std::string ServerRequests::renamePlayer(u8 playerId, const char* wanted)
{
    KVPlayer* p = playerById(playerId);
    if (!p || !server.renamePlayer(playerId, wanted)) return {};
    return p->getName();
}

bool ServerRequests::changePlayerTeam(u8 playerId, u8 team)
{
    // Team 0 asks for the team the balance gives; a team the level does not have is refused.
    if (team > GameServer::TeamCount)
    {
        static LogRateLimit unknownTeams("requests for teams the level does not have");
        if (unknownTeams.allow())
            KV_LOG_AT(LogLog) << "Player " << i32(playerId) << " asked for team " << i32(team)
                              << ", which the level does not have";
        return false;
    }
    // The server tells the joined clients itself.
    if (KVPlayer* p = playerById(playerId)) server.setPlayerTeam(p, team);
    return false;
}

void ServerRequests::selectSpawn(u8 playerId, u8 spawnGroup, u8 kit)
{
    if (KVPlayer* p = playerById(playerId)) server.setSpawnSelection(p, spawnGroup, kit);
}

void ServerRequests::selectKit(u8 playerId, u8 kit)
{
    server.requestKit(playerId, kit);
}

void ServerRequests::radioCall(const net::RadioChatMessage& call)
{
    // The call's player id is the sender's own (bound to the connection's player).
    server.sendRadioFrom(playerById(call.playerId), call.code, call.team);
}

void ServerRequests::vehicleRequest(u8 playerId, u16 netId)
{
    // The player is the sending connection's: a client moves only his own camera.
    server.handleObjectRequest(netId, playerId);
}

i32 ServerRequests::gameState()
{
    return server.getGameState();
}

void ServerRequests::killPlayerOnRequest(u8 playerId)
{
    if (playerById(playerId)) server.suicide(playerId);
}

net::RadioCaller ServerRequests::radioCaller(u8 playerId)
{
    net::RadioCaller caller;
    if (KVPlayer* p = playerById(playerId))
    {
        caller.alive = p->isAlive();
        caller.team = p->getTeam();
        caller.position = positionOf(p);
    }
    return caller;
}

std::vector<net::RadioListener> ServerRequests::radioListeners()
{
    std::vector<net::RadioListener> listeners;
    for (const auto& [id, client] : server.getClients())
    {
        KVPlayer* p =
            client.joined && client.endpoint ? KVPlayer::from(client.endpoint->getPlayer()) : nullptr;
        if (p) listeners.push_back({i32(id), u8(p->getPlayerId()), p->getTeam(), positionOf(p)});
    }
    if (KVPlayer* local = KVPlayer::from(kv::game::getLocalPlayer()))
        listeners.push_back({-1, u8(local->getPlayerId()), local->getTeam(), positionOf(local)});
    return listeners;
}

void ServerRequests::showRadioLocally(const net::RadioChatMessage& call)
{
    serverMenuHost().showRadio(call.playerId, call.code, call.team);
}

bool ServerRequests::isRemoteAdminEnabled()
{
    return server.isRemoteAdminEnabled();
}

bool ServerRequests::checkRemoteAdminPassword(const std::string& password)
{
    return server.checkRemoteAdminPassword(password);
}

void ServerRequests::runAdminCommand(u32 address, const std::string& line)
{
    if (!io::mainConsole) return;
    std::string out;
    // A flood of refused commands is no flood of log lines: the gate says them at its rate.
    auto* console = dynamic_cast<io::Console*>(io::mainConsole);
    if (console)
        console->setRefusalReporter([this, address](const std::string& refusal)
                                    { adminGate.noteRefusal(address, refusal, vesk::tyr3::getTime()); });
    // The gate lets through one admin or game member only; those members need the access of
    // a script line.
    io::mainConsole->execute(line, out, false, false, false, true, true);
    if (console) console->setRefusalReporter(nullptr);
}

void ServerRequests::announce(const std::string& text)
{
    announceFrom(-1, text, false);
}

void ServerRequests::announceFrom(i32 senderId, const std::string& text, bool teamOnly)
{
    KV_LOG_AT(LogInfo) << text;
    server.sendChat(senderId, text, teamOnly);
}

u32 ServerRequests::mapCount()
{
    return u32(GameServer::hostedMapList().size());
}

bool ServerRequests::hasPlayer(i32 playerId)
{
    return playerById(playerId) != nullptr;
}

i32 ServerRequests::teamOfPlayer(i32 playerId)
{
    KVPlayer* p = playerById(playerId);
    return p ? p->getTeam() : 0;
}

u32 ServerRequests::playerCount()
{
    world::IPlayerManager* m = world::playerManager();
    return m ? u32(m->getPlayers().size()) : 0u;
}

u32 ServerRequests::playerCountOfTeam(i32 team)
{
    world::IPlayerManager* m = world::playerManager();
    u32 count = 0;
    if (m)
        for (IPlayer* p : m->getPlayers())
            if (p->getTeam() == team) ++count;
    return count;
}

void ServerRequests::changeMap(i32 mapIndex)
{
    server.changeMapByIndex(mapIndex);
}

void ServerRequests::kickPlayer(i32 playerId)
{
    server.kickPlayer(playerId);
}

i64 ServerRequests::voiceOf(i32 playerId)
{
    return server.voiceOfPlayer(playerId);
}
} // namespace kv::session
