// Kicking and banning players and the ban list. The list itself is the transport's: it refuses
// every listed host on any port. After each change the application saves the list as a
// script of admin.addAddressToBanList lines, which it runs again when it next hosts.
#include "session/server/GameServer.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "game/KVPlayer.h"
#include "net/NetServer.h"
#include "world/PlayerManager.h"

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
void saveServerBanList()
{
    if (kv::theSetup) kv::theSetup->saveBanList();
}
} // namespace

i32 GameServer::playerIdByName(const std::string& name)
{
    world::IPlayerManager* players = world::playerManager();
    IPlayer* p = players ? players->findPlayer(name) : nullptr;
    return p ? p->getPlayerId() : -1;
}

ServerClient* GameServer::clientOfPlayerId(i32 playerId)
{
    // A client's player has its connection's id, one byte wide: 256 or -256 name nobody, not
    // the client of their low byte.
    return playerId >= 0 && playerId <= 0xFF ? findClient(u8(playerId)) : nullptr;
}

bool GameServer::removeClient(i32 playerId, const char* format, i32 reason)
{
    ServerClient* client = clientOfPlayerId(playerId);
    if (!client) return false;
    if (KVPlayer* player = playerOfClient(*client))
        sendChat(-1, formatString(format, player->getName().c_str()), false);
    // The player leaves with his client at the end of the frame's event processing, so that
    // a command read from this client's own packet does not pull the connection from under it.
    dropClient(u8(playerId), reason);
    return true;
}

bool GameServer::kickPlayer(i32 playerId)
{
    return removeClient(playerId, "Player %s was kicked from the server.\n", DropReason::Kicked);
}

void GameServer::kickPlayerByName(const std::string& name)
{
    const i32 id = playerIdByName(name);
    if (id >= 0) kickPlayer(id);
}

bool GameServer::banPlayer(i32 playerId)
{
    if (!clientOfPlayerId(playerId)) return false;
    std::string address;
    if (netServer && netServer->getAddressText(u8(playerId), address)) addAddressToBanList(address);
    return removeClient(playerId, "Player %s was kicked and banned from the server.\n", DropReason::Banned);
}

void GameServer::banPlayerByName(const std::string& name)
{
    const i32 id = playerIdByName(name);
    if (id >= 0) banPlayer(id);
}

void GameServer::addAddressToBanList(const std::string& address)
{
    if (!netServer) return;
    if (!netServer->ban(address)) KV_LOG_AT(LogWarning) << "Ban list: \"" << address << "\" is no address";
    saveServerBanList();
}

void GameServer::removeAddressFromBanList(const std::string& address)
{
    if (!netServer) return;
    netServer->unban(address);
    saveServerBanList();
}

void GameServer::clearBanList()
{
    if (!netServer) return;
    netServer->clearBans();
    saveServerBanList();
}

bool GameServer::getBanList(std::vector<std::string>& addresses)
{
    return netServer && netServer->getBans(addresses);
}

std::string GameServer::listBannedAddresses()
{
    std::vector<std::string> addresses;
    if (!getBanList(addresses)) return {};
    std::string text;
    for (const std::string& address : addresses)
        text += address + "\n";
    return text;
}

void GameServer::setBanTime(f32 value)
{
    if (netServer) netServer->setBanValue(value);
}

f32 GameServer::getBanTime()
{
    return netServer ? netServer->getBanValue() : -1.0f;
}
} // namespace kv::session
