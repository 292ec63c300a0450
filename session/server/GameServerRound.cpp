// The game server's rounds: the per-frame dispatch by game state, the round end (statistics,
// placements, players put back), the map restart and the relaunch after the last round,
// and the text list of players.
#include "session/server/GameServer.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "game/rules/ControlPoint.h"
#include "game/rules/SupplyDepot.h"
#include "net/NetServer.h"
#include "net/replication/ConnectionMessages.h"
#include "net/replication/GhostManager.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/PlayerMessages.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerServices.h"
#include "session/server/ServerShell.h"
#include "world/FreeCamera.h"
#include "world/IObjectManager.h"
#include "world/PlayerControl.h"
#include "world/WorldEnvironment.h"

#include <cmath>
#include <vector>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;
namespace GameState = kv::game::GameState;

namespace
{
// Relaunching drops every client with this reason.
constexpr i32 RelaunchDropReason = 25;

template <class Message>
void sendStatistic(GameServer& server, u8 playerId, const KVPlayer::TemplateCounts& table)
{
    // One table may need several messages. makeStatisticsMessages splits it, and they go out one
    // by one to the ready clients.
    for (const Message& m : net::makeStatisticsMessages<Message>(playerId, table))
        server.postToReadyClients(m);
}
} // namespace

// ---- the frame

void GameServer::updateRoundFlow(f32 dt)
{
    ServerShell& shell = serverShell();
    // While the game has not started, this block counts players on each frame of a running level.
    // Once gameStarted is set the count is skipped, so players who leave later do not stop the
    // game here.
    if (!gameStarted && shell.levelRunning())
    {
        i32 ready = 0;
        for (KVPlayer* p : knownPlayers())
            // The server's own player has the level loaded; a client's reports it.
            if (!p->isBot() && (p->isJoined() || !p->isRemote())) ++ready;
        if (minNrOfPlayers <= ready)
        {
            gameStarted = true;
            KV_LOG_AT(LogLog) << "The game starts with " << ready << " players";
            // A start during the pre-round wait just lets the count-down go on. In another state
            // the map is restarted so that play begins from a fresh round, and the return skips
            // the dispatch below for this frame.
            if (gameState != GameState::BeforeRound)
            {
                restartMap();
                return;
            }
        }
    }
    // The states below are advanced only by a hosting server; in other modes the function ends
    // here.
    if (serverGameMode != HostingGameMode) return;
    switch (gameState)
    {
    case GameState::BeforeRound:
        updatePreRound(dt);
        break;
    case GameState::Playing:
        updateRound(dt);
        break;
    case GameState::RoundEnded:
    // Both states share one handler, so a server already in the relaunch state still runs the
    // round-end steps.
    case RelaunchGameState:
        updateRoundEnd(dt);
        break;
    default:
        break;
    }
}

// ---- the round end

void GameServer::updateRoundEnd(f32 dt)
{
    // sendRoundRestart sets this flag and endRound clears it, so a round is closed once however
    // many frames the end state lasts. This happens even when no level is running.
    if (roundEndPending) endRound();
    ServerShell& shell = serverShell();
    if (!shell.levelRunning()) return;
    // The count-down must fall below zero, and the frame that takes it there still returns. With
    // 0.05 left and dt 0.1 it becomes -0.05 now, and the next frame goes on to the restart or
    // relaunch.
    if (!(restartCountdown < 0.0f))
    {
        restartCountdown -= dt;
        return;
    }
    if (anotherRoundFollows())
    {
        // The restart sets the state back to BeforeRound, which keeps this branch from running
        // again next frame. The counter is lowered afterwards and stops at 1: 3 becomes 2, then 1.
        restartMap();
        // -1 plays on without end.
        if (numberOfRounds[0] > 1) --numberOfRounds[0];
        return;
    }
    // The state does not change after a relaunch is asked for, so this code is reached again in
    // later frames. The flag keeps the saving, the dropping of clients and the restart to one
    // time; sendRoundRestart clears it.
    if (relaunchRequested) return;
    relaunchRequested = true;
    shell.saveServerSettings();
    // Clients must hear of the relaunch before they are dropped below, as no message reaches them
    // afterwards.
    sendToAll(false, [this](u8 c) { messages().postGameState(c, RelaunchGameState); });
    if (netServer)
    {
        // One pass over the clients there are now: each is dropped once.
        std::vector<u8> ids;
        // The ids are copied first, so the loop below stays valid even if disconnectClient takes
        // entries out of clients.
        for (const auto& [id, client] : clients)
            ids.push_back(id);
        for (u8 id : ids)
            disconnectClient(id, RelaunchDropReason);
        clients.clear();
    }
    KV_LOG_AT(LogInfo) << "Last round played: relaunching";
    // A single-player game's last round leads back to the menus.
    shell.restartProgram(shell.dedicated() ? "dedicated" : shell.singlePlayer() ? "" : "+hostServer 1");
}

// The order matters: statistics go out first, while the round's counts still stand, then the
// players are put back, and the state change is posted after that. The counts themselves are
// cleared later, in restartMap.
void GameServer::endRound()
{
    sendRoundStatistics();
    resetPlayersForRound();
    // After the last round the clients get the relaunch state first and the round-ended state
    // right behind it.
    if (!anotherRoundFollows())
        sendToAll(false, [this](u8 c) { messages().postGameState(c, RelaunchGameState); });
    sendToAll(false, [this](u8 c) { messages().postGameState(c, GameState::RoundEnded); });
    awardPlacements();
    roundEndPending = false;
}

void GameServer::sendRoundStatistics()
{
    for (KVPlayer* p : knownPlayers())
    {
        const u8 id = u8(p->getPlayerId());
        sendStatistic<net::VehiclesDestroyedStatsMessage>(*this, id, p->getRoundVehiclesDestroyed());
        sendStatistic<net::BulletsFiredStatsMessage>(*this, id, p->getRoundBulletsFired());
        sendStatistic<net::BulletsGivingDamageStatsMessage>(*this, id, p->getRoundBulletsGivingDamage());
    }
}

void GameServer::awardPlacements()
{
    // A round that ends while a running level still waits for enough players gives no placements.
    if (serverShell().levelRunning() && !gameStarted) return;
    world::IPlayerManager* m = world::playerManager();
    if (!m) return;
    const std::vector<IPlayer*> ranked = m->getRankedPlayers();
    // The index starts at 0 and placeCount takes 1 to 3, so ranked[0] gets a first place. With
    // fewer than three players the loop just ends early. An entry that is no KVPlayer gets
    // nothing, but its place stays used.
    for (size_t place = 0; place < ranked.size() && place < 3; ++place)
        if (KVPlayer* p = KVPlayer::from(ranked[place])) ++p->placeCount(i32(place) + 1);
}

// This runs at the end of a round and again in restartMap, so it must cope with players who are
// already dead and objects that are already gone.
void GameServer::resetPlayersForRound()
{
    for (KVPlayer* p : knownPlayers())
    {
        if (p->isAlive())
        {
            despawnPlayer(p, false);
            if (p->isBot())
                if (IObject* control = p->getVehicle()) control->setAbsolutePosition(Vec3());
        }
        // Bots have no view to place, so the camera steps are for the other players.
        if (p->isBot()) continue;
        if (world::FreeCamera* camera = p->getFreeCamera())
        {
            camera->setMode(true, nullptr);
            Mat4 frame = Mat4::identity();
            const Vec3 at = world::worldEnvironment().getBeforeSpawnCameraPosition(p->getTeam());
            // The last row of the matrix holds the position, so the camera stands at its team's
            // pre-spawn point without any rotation.
            frame.rows[3] = Vec4(at, 1.0f);
            camera->setAbsoluteMatrix(frame);
        }
    }
    // What the round made and left lying (bodies, dropped kits, vehicles) goes; the spawners
    // make the vehicles again.
    // The players' own cameras and what they control now stay.
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    if (!descriptors) return;
    std::set<IObject*> kept;
    const std::vector<KVPlayer*> players = knownPlayers();
    for (KVPlayer* p : players)
    {
        // Null pointers may land in this set. They do no harm, since the loop below tests the
        // object for null before it looks it up here.
        kept.insert(p->getEntryPointObject());
        kept.insert(p->getVehicle());
    }
    // The loop walks a copy because destroying objects can change runtimeObjects.
    for (u16 id : std::set<u16>(runtimeObjects))
    {
        IObject* o = descriptors->getObject(id);
        IObjectTemplate* t = o ? o->getTemplate() : nullptr;
        // Ids without an object, attached children, objects already removed, those in kept and
        // cameras are passed over. An object without a template has no name to compare, so it is
        // destroyed like the rest.
        if (!o || o->getParent() || o->isRemoved() || kept.count(o) ||
            (t && t->getName() == CameraTemplateName))
            continue;
        destroyObjects(o);
    }
}

// ---- the restart

void GameServer::restartMap()
{
    if (serverGameMode != HostingGameMode) return;
    resetPlayersForRound();

    kv::game::resetControlPointsAndSpawners();
    kv::game::resetSupplyDepots();
    // The list is copied because removeProjectile works on the server's own list while this loop
    // runs.
    const std::list<IObject*> flying = projectiles;
    for (IObject* projectile : flying)
    {
        removeProjectile(projectile);
        destroyObjects(projectile);
    }

    kv::game::ScoreManager* scores = kv::game::scoreManager();
    if (scores) scores->resetRound();
    // The per-round counts are cleared here and not in endRound, so they stay readable until the
    // next round. A restart that comes before endRound drops them unsent.
    for (KVPlayer* p : knownPlayers())
        p->resetRoundStats();
    if (scores)
        for (i32 team = 1; team <= 2; ++team)
            scores->getTeamScore(team).setTickets(i32(fullTickets(team)));

    sendRoundRestart();

    serverRuleHooks().roundRestarted();
    serverMenuHost().leaveInGameMenu();

    for (auto& [id, client] : clients)
    {
        if (client.endpoint)
            if (auto* ghosts = dynamic_cast<net::GhostManager*>(client.endpoint->ghostManager))
                ghosts->resetGhosts();
        // A ready client is ghosted again once it took the ids below; one still loading is
        // ghosted once it is ready.
        if (!client.ready) continue;
        // Both flags are cleared before the status message goes out below, so an earlier
        // confirmation cannot count for the new ids.
        client.ghostingEnabled = false;
        client.resyncConfirmed = false;
    }
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    net::RegressionStatusMessage status;
    // Without a descriptor manager the -1 is sent as 0xFFFFFFFF.
    status.status = u32(descriptors ? descriptors->resyncNextId() : -1);
    postToReadyClients(status);
}

void GameServer::sendRoundRestart()
{
    gameTime = 0.0;
    setGameState(GameState::BeforeRound);
    postToReadyClients(gameSettings());
    // The full wait is loaded at the start of a round, ready for updateRoundEnd to count down once
    // the round is over.
    restartCountdown = timeBeforeRestartMap[1];
    startCountdown = roundDelayBeforeStartingGame;
    spawnWaveTime = spawnWaveTimeReload;
    levelChangePending = false;
    relaunchRequested = false;
    // These two flags arm one-time work: endRound at the end of the round, and the ticket reset in
    // the first pre-round frame.
    roundEndPending = true;
    roundStartResetPending = true;
    // The campaign score goes back to its value at mission start, so replaying a mission does not
    // add to the result of the earlier try.
    campaignScore = campaignScoreAtMissionStart;
}

void GameServer::requestLevelChange()
{
    levelChangePending = true;
    // The score manager takes no winner once the round has ended.
    if (kv::game::ScoreManager* scores = kv::game::scoreManager()) scores->setWinner(0);
    setGameState(GameState::RoundEnded);
}

// ---- the player list

std::string GameServer::listPlayers()
{
    std::string text;
    for (KVPlayer* p : knownPlayers())
    {
        // A line is built from pieces, for example "Id:4 - ", the name, " is local." and " is an
        // AI bot.". If the address lookup fails, the line simply stops after " is remote ".
        text += formatString("Id:%d - ", p->getPlayerId()) + p->getName();
        // The server's bots count as its own players.
        if (p->isRemote() && !p->isBot())
        {
            text += " is remote ";
            std::string address;
            if (netServer && netServer->getAddressText(p->getPlayerId(), address))
                text += formatString("ip: %s", address.c_str());
        }
        else
        {
            text += " is local.";
        }
        if (p->isBot()) text += " is an AI bot.";
        text += "\n";
    }
    return text;
}
} // namespace kv::session
