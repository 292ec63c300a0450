// The players' votes on the server: the next map, kicking a player and kicking a player of
// one's own team. The polls themselves (ServerPolls) are kept with the server's requests; the
// results change the level through the application's map list or kick the player.
#include "session/server/GameServer.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "net/NetServer.h"
#include "session/server/ServerRequests.h"

namespace kv::session
{
using namespace vesk::tyr3;
using net::PollKind;

namespace
{
// Run before a console or caller number is cast to PollKind. The type is unsigned, so a negative
// number arrives as a large one and fails too.
bool isVoteKind(u32 kind)
{
    return kind <= u32(PollKind::KickTeamPlayer);
}

// Player ids start at 0, so -1 stands for no local player and the local votes test for it.
i32 localVoterId()
{
    IPlayer* local = kv::game::getLocalPlayer();
    return local ? local->getPlayerId() : -1;
}
} // namespace

// An unknown kind changes nothing here, and the getter answers 0 for it.
void GameServer::setVoteMajority(u32 kind, f32 share)
{
    if (isVoteKind(kind)) requests->polls().poll(PollKind(kind)).requiredShare = share;
}

f32 GameServer::getVoteMajority(u32 kind)
{
    return isVoteKind(kind) ? requests->polls().poll(PollKind(kind)).requiredShare : 0.0f;
}

void GameServer::setVoteEnabled(u32 kind, bool on)
{
    if (isVoteKind(kind)) requests->polls().poll(PollKind(kind)).enabled = on;
}

bool GameServer::getVoteEnabled(u32 kind)
{
    return isVoteKind(kind) && requests->polls().poll(PollKind(kind)).enabled;
}

void GameServer::setVotingTime(f32 seconds)
{
    // One duration serves all kinds of poll, unlike the share and the enabled flag, which are kept
    // per poll.
    requests->polls().duration = seconds;
}

f32 GameServer::getVotingTime()
{
    return requests->polls().duration;
}

u32 GameServer::addressOfConnection(u32 connectionId)
{
    // 0 means no address: there is no transport, or the id is above 255.
    return netServer && connectionId <= 0xFF ? netServer->getIp(i32(connectionId)) : 0;
}

// Gives the value a player's vote counts under. Remote players from one address share one value,
// so several of them have a single voice. The player id is used for the local player, for an
// unknown address and, when exempted, for hosts of the local network. The set bit 32 keeps both
// ranges apart: address value 5 gives 4294967301, player 5 gives 5.
i64 GameServer::voiceOfPlayer(i32 playerId)
{
    for (auto& [id, client] : clients)
    {
        KVPlayer* p = client.local ? nullptr : playerOfClient(client);
        if (!p || p->getPlayerId() != playerId) continue;
        const u32 address = addressOfConnection(id);
        // Leaves the loop for the plain player id below.
        if (address == 0 || (exemptLocalAddresses && net::NetAddress::isLocalNetworkHost(address))) break;
        // Above every player id.
        return i64(address) | i64(1) << 32;
    }
    return playerId;
}

bool GameServer::voteMap(i32 voterId, i32 choice)
{
    return requests->polls().vote(PollKind::Map, voterId, choice);
}

bool GameServer::voteKickPlayer(i32 voterId, i32 playerId)
{
    return requests->polls().vote(PollKind::KickPlayer, voterId, playerId);
}

bool GameServer::voteKickTeamPlayer(i32 voterId, i32 playerId)
{
    return requests->polls().vote(PollKind::KickTeamPlayer, voterId, playerId);
}

bool GameServer::localVoteMap(i32 choice)
{
    const i32 voter = localVoterId();
    return voter >= 0 && voteMap(voter, choice);
}

bool GameServer::localVoteKickPlayer(i32 playerId)
{
    const i32 voter = localVoterId();
    return voter >= 0 && voteKickPlayer(voter, playerId);
}

bool GameServer::localVoteKickTeamPlayer(i32 playerId)
{
    const i32 voter = localVoterId();
    return voter >= 0 && voteKickTeamPlayer(voter, playerId);
}

bool GameServer::voteKickPlayerByName(const std::string& name)
{
    // A negative id means that no player was found, and no vote is cast.
    const i32 id = playerIdByName(name);
    return id >= 0 && localVoteKickPlayer(id);
}

bool GameServer::voteKickTeamPlayerByName(const std::string& name)
{
    const i32 id = playerIdByName(name);
    return id >= 0 && localVoteKickTeamPlayer(id);
}

void GameServer::updatePolls(f32 seconds)
{
    requests->polls().tick(seconds);
}

void GameServer::changeMapByIndex(i32 index)
{
    // A local copy, so the name handed on stays valid whatever the map change does to the list.
    // With three levels, indexes 0 to 2 are accepted.
    const std::vector<std::string> levels = hostedMapList();
    if (index < 0 || size_t(index) >= levels.size()) return;
    changeMapByName(levels[size_t(index)]);
}

// A failure is logged and not reported to the caller; a missing setup object counts as one.
void GameServer::changeMapByName(const std::string& level)
{
    // The application names the level as the next start's and ends the running one.
    if (!kv::theSetup || !kv::theSetup->runLevel(level))
        KV_LOG_AT(LogWarning) << "Map change: level \"" << level << "\" cannot be run";
}
} // namespace kv::session
