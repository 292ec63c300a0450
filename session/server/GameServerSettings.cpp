// The game server's rule settings: the player limit, tickets and their loss, friendly fire
// and kick-back, name tags, the assault team, the join password, the game settings the
// clients are sent, the debug lines of impacts and the two small event senders of weapons
// and object spawners.
#include "session/server/GameServer.h"

#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "KVMainNewRend/ServerSettings.h"
#include "foundation/Log.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "game/rules/ObjectSpawner.h"
#include "game/soldier/KVSoldier.h"
#include "net/NetServer.h"
#include "net/replication/NetMessage.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/PlayerMessages.h"
#include "session/ConnectionFigures.h"
#include "session/server/ServerShell.h"
#include "world/IObjectManager.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <limits>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
constexpr u32 DebugLineVertices = 2000;
// NaN is tested first because std::clamp would hand it back unchanged: both of its comparisons are
// false for NaN. So NaN gives 0, -0.2 gives 0 and 1.5 gives 1.
f32 clampRatio(f32 v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// Guards the team - 1 index into the two-entry team arrays, so 0 (no team) and 3 must be turned
// away before any access.
bool validTeam(i32 team)
{
    return team == 1 || team == 2;
}
} // namespace

// The scaled count is cut to a whole number and capped from above only: 10 players at a scale of
// 0.75 give 7. A negative count is stored but not passed to the transport, where the cast to u32
// would make it huge.
void GameServer::setMaxNrOfPlayers(i32 count)
{
    maxNrOfPlayers = std::min(i32(f32(count) * playerScale), kv::MaxServerPlayers);
    if (netServer && maxNrOfPlayers >= 0) netServer->setMaxConnections(u32(maxNrOfPlayers));
}

// Takes the player limit as given, without the scale, the cap or the call to the transport that
// setMaxNrOfPlayers makes. A negative time limit becomes 0, since the field is unsigned and -5
// would wrap to billions of seconds.
void GameServer::applyGameSettings(i32 timeLimitSeconds, i32 scoreLimitValue, i32 thirdValue, i32 maxPlayers)
{
    timeLimit = u32(std::max(timeLimitSeconds, 0));
    scoreLimit = scoreLimitValue;
    thirdStartValue = thirdValue;
    maxNrOfPlayers = maxPlayers;
    postToReadyClients(gameSettings());
}

// The mode goes to two places: gameRulesMode here, and thirdStartValue through applyGameSettings.
void GameServer::setGameRules(i32 timeLimitSeconds, i32 scoreLimitValue, i32 mode, i32 maxPlayers)
{
    gameRulesMode = mode;
    applyGameSettings(timeLimitSeconds, scoreLimitValue, mode, maxPlayers);
}

// Without a transport or for an unknown id, out is left untouched, so use it only when the answer
// is true.
bool GameServer::getClientInfo(u8 connectionId, net::ConnectionStatistics& out)
{
    return netServer && findClient(connectionId) && netServer->getStatistics(connectionId, out);
}

void GameServer::collectNetworkStatistics(kv::GameStatistics& out)
{
    constexpr std::size_t MaxShown = 16;
    for (const auto& [id, client] : clients)
    {
        // Counts filled entries, not clients visited: a client whose statistics cannot be read
        // takes none of the 16 places.
        if (out.connections.size() == MaxShown) break;
        net::ConnectionStatistics s;
        if (getClientInfo(id, s)) out.connections.push_back(connectionFigures(id, s));
    }
    out.activeNetworkables = i32(objectLists.size());
}

// An answer of 0 can mean no ghosts, but also no such connection or one whose manager is not a
// GhostManager.
i32 GameServer::getClientGhostCounter(u8 connectionId)
{
    net::NetStreamConnection* link = getConnection(connectionId);
    auto* ghosts = link ? dynamic_cast<net::GhostManager*>(link->ghostManager) : nullptr;
    return ghosts ? i32(ghosts->getGhostCount()) : 0;
}

void GameServer::setStatsGatheringEnabled(u8 connectionId, bool on)
{
    if (netServer && findClient(connectionId)) netServer->setStatisticsEnabled(connectionId, on);
}

bool GameServer::getStatsGatheringEnabled(u8 connectionId)
{
    return netServer && findClient(connectionId) && netServer->isStatisticsEnabled(connectionId);
}

// -1 means nobody. The old flag is cleared before the new one is set, so tagging the same player
// again leaves him flagged; the other order would clear it. The id is stored even if no player has
// it.
void GameServer::setTagPlayerId(i32 id)
{
    if (tagPlayerId != -1)
        if (KVPlayer* before = KVPlayer::from(getPlayer(tagPlayerId))) before->setHasFlag(false);
    if (id != -1)
        if (KVPlayer* tagged = KVPlayer::from(getPlayer(id))) tagged->setHasFlag(true);
    tagPlayerId = id;
}

void GameServer::broadcastMessage(const net::NetMessage& message, bool onlyReady)
{
    // Clients come from the transport: without one there are none.
    for (const auto& [id, client] : clients)
        if (!onlyReady || client.ready) messages().post(id, message);
}

// ---- tickets

std::vector<KVPlayer*> GameServer::knownPlayers()
{
    std::vector<KVPlayer*> out;
    if (world::IPlayerManager* m = world::playerManager())
        for (IPlayer* p : m->getPlayers())
            if (KVPlayer* k = KVPlayer::from(p)) out.push_back(k);
    return out;
}

// Fills the team's three figures: the loss as set, the loss scaled to the player limit (16 players
// count as 1), and the seconds per ticket. With 32 players, 10 a minute becomes 20 a minute, or
// one ticket every 3 seconds.
void GameServer::setTicketLostPerMin(i32 team, f32 perMinute)
{
    if (!validTeam(team)) return;
    f32* loss = ticketLoss[team - 1];
    loss[0] = perMinute;
    // Uses the player limit of this moment. A later change of the limit does not touch the stored
    // figures, so set the limit first or call this again.
    loss[1] = f32(maxNrOfPlayers) / 16.0f * perMinute;
    // A loss of zero or less gives infinity, meaning that no ticket ever falls due, and avoids the
    // division by zero.
    loss[2] = loss[1] > 0.0f ? 60.0f / loss[1] : std::numeric_limits<f32>::infinity();
}

f32 GameServer::getTicketLostPerMin(i32 team) const
{
    return validTeam(team) ? ticketLoss[team - 1][0] : 0.0f;
}

f32 GameServer::getScaledTicketLoss(i32 team) const
{
    return validTeam(team) ? ticketLoss[team - 1][1] : 0.0f;
}

// 0 means an invalid team, while infinity means a team that loses nothing; a caller that divides
// or compares must tell them apart.
f32 GameServer::getSecondsPerTicket(i32 team) const
{
    return validTeam(team) ? ticketLoss[team - 1][2] : 0.0f;
}

void GameServer::setTeamlessTicketLoss(f32 perMinute)
{
    teamlessLoss[0] = perMinute;
    teamlessLoss[1] = perMinute * f32(maxNrOfPlayers) / 16.0f;
}

// Sets only the starting figure that fullTickets works from; the running count belongs to the
// score manager and is set by setCurrentNumberOfTickets.
void GameServer::setNumberOfTickets(i32 team, i32 tickets)
{
    if (validTeam(team)) teamStartTickets[team - 1] = tickets;
}

void GameServer::setCurrentNumberOfTickets(i32 team, i32 tickets)
{
    kv::game::ScoreManager* scores = kv::game::scoreManager();
    if (validTeam(team) && scores) scores->getTeamScore(team).setTickets(tickets);
}

void GameServer::setNumberOfTicketPerPlayer(i32 team, u32 perPlayer)
{
    if (!validTeam(team)) return;
    // The team's own ratio over the other's. With ratios 2 and 1, a limit of 64 and 5 tickets per
    // player, team 1 gets 2 * 32 * 5 = 320 and team 2 gets 0.5 * 32 * 5 = 80.
    const f32 ratio = team == 1 ? teamRatio[0] / teamRatio[1] : teamRatio[1] / teamRatio[0];
    // The halving is in whole numbers, so a limit of 33 counts 16 players a side. The product is
    // kept in f64 and clamped below, because converting a value outside the i32 range is
    // undefined.
    const f64 tickets = f64(ratio) * f64(maxNrOfPlayers / 2) * f64(perPlayer);
    // A zero ratio on the other side gives no finite number: no tickets.
    teamStartTickets[team - 1] = std::isfinite(tickets)
                                     ? i32(std::clamp(tickets, f64(std::numeric_limits<i32>::min()),
                                                      f64(std::numeric_limits<i32>::max())))
                                     : 0;
}

f32 GameServer::fullTickets(i32 team) const
{
    return validTeam(team) ? f32(maxNrOfPlayers) / 16.0f * f32(teamStartTickets[team - 1]) * ticketRatio
                           : 0.0f;
}

// The running tickets over the full amount: 50 left of 200 gives 0.25. The result is not capped,
// so it passes 1 when a team holds more than the full amount.
f32 GameServer::ticketShare(i32 team)
{
    kv::game::ScoreManager* scores = kv::game::scoreManager();
    if (!validTeam(team) || !scores) return 0.0f;
    const f32 full = fullTickets(team);
    return full != 0.0f ? f32(scores->getTeamScore(team).tickets) / full : 0.0f;
}

// ---- friendly fire, name tags, teams, password

void GameServer::setSoldierFFRatio(f32 v)
{
    soldierFFRatio = clampRatio(v);
}

void GameServer::setVehicleFFRatio(f32 v)
{
    vehicleFFRatio = clampRatio(v);
}

void GameServer::setSoldierFFRatioOnSplash(f32 v)
{
    soldierFFRatioOnSplash = clampRatio(v);
}

void GameServer::setVehicleFFRatioOnSplash(f32 v)
{
    vehicleFFRatioOnSplash = clampRatio(v);
}

void GameServer::setMaxNameTagDistance(f32 nearDistance, f32 farDistance)
{
    maxNameTagDistance1 = nearDistance;
    maxNameTagDistance2 = farDistance;
    serverShell().clampNameTagDistances(nearDistance, farDistance);
}

// The password is held by the transport alone, so this fails before startServer, which gives a new
// transport its password from its own argument.
bool GameServer::setServerPassword(const std::string& password)
{
    return netServer && netServer->setPassword(password);
}

std::string GameServer::getServerPassword()
{
    return netServer ? netServer->getPassword() : std::string();
}

// ---- debug lines

void GameServer::drawDebugLines()
{
    // The drawer is made on the first draw. If the allocation fails, nothing is drawn and the next
    // call tries again.
    if (!debugLineDrawer)
    {
        debugLineDrawer.reset(new (std::nothrow) rend::DebugLineDrawer(DebugLineVertices, true));
        if (!debugLineDrawer) return;
    }
    for (const DebugLine& line : debugLines)
        debugLineDrawer->drawLine(line.from, line.to, line.colour);
}

// ---- events of weapons and spawners

void GameServer::weaponFeedback(i32 kind, IPlayer* player)
{
    // Kind 0 is the one kind that has an effect here.
    if (kind != 0 || !player) return;
    world::IPlayerManager* players = world::playerManager();
    // The server's own player hears it at once; a client's is told.
    if (players && players->getLocalPlayer() == player)
    {
        // The soldier is looked up as the secondary object, not as the vehicle, which may be
        // something else he has entered.
        if (auto* p = KVPlayer::from(player))
            if (auto* soldier = dynamic_cast<kv::game::KVSoldier*>(p->getSecondaryObject()))
                soldier->playSoundEntry26();
        // Leaves even when no soldier was found to play the sound, so the local player is never
        // sent the message as well.
        return;
    }
    const i32 id = player->getPlayerId();
    const ServerClient* client = clientOfPlayerId(id);
    if (!client || !client->ready) return;
    net::SoldierSignalMessage signal;
    signal.code = 0;
    messages().post(u8(id), signal);
}

void GameServer::spawnerEvent(i32 spawnerId)
{
    net::SpawnerEffectMessage effect;
    effect.spawnerId = u32(spawnerId);
    postToReadyClients(effect);
    world::IPlayerManager* players = world::playerManager();
    // The clients have been told by now; the rest plays the effect on this machine and is left out
    // when no local player is here.
    if (!players || !players->getLocalPlayer()) return;
    world::IObjectManager* objects = world::objectManager();
    if (auto* spawner =
            kv::game::KVObjectSpawner::from(objects ? objects->findObjectSpawner(u32(spawnerId)) : nullptr))
        spawner->playSpawnEffect();
}
} // namespace kv::session
