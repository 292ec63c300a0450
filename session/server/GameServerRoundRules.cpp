// The game server's rules of a round that has not ended: the start count-down, bots filling
// the teams, respawns and spawn waves, queued hits, players of destroyed vehicles, the
// playing area, ticket bleed by control points, the winner and the victory, and the
// single-player campaign score.
#include "session/server/GameServer.h"

#include "foundation/Log.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "game/rules/VehicleEntry.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerShell.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;
namespace GameState = kv::game::GameState;

namespace
{
// A pass sets the counter to 2, the next two frames take it to 1 and 0, and the frame after that
// makes a pass again, so a pass comes every third frame.
constexpr i32 RespawnPassFrames = 2;
// Campaign score bounds (lower, upper) of missions 1 to 16.
constexpr i32 CampaignBounds[16][2] = {{-2, 5},  {-2, 7},  {-2, 9},  {-2, 11}, {-3, 13}, {-3, 15},
                                       {-3, 17}, {-3, 17}, {-4, 17}, {-4, 19}, {-4, 20}, {-4, 21},
                                       {-4, 22}, {-4, 23}, {-4, 24}, {-4, 25}};

// A null object, or one without armor on the way up, counts as not destroyed, so callers can hand
// in whatever the player holds.
bool destroyedOnWayUp(IObject* o)
{
    world::IArmor* armor = o ? kv::game::armorOnWayUp(o) : nullptr;
    return armor && armor->hasBeenDestroyed();
}

// Seconds a ticket lasts at the loss rate: none is lost at 0.
f32 ticketStep(f32 rate)
{
    // The rate is tickets per minute: 4 gives 15 seconds a ticket. Infinity is a value the callers
    // must expect; bleedTickets tests for it before it divides.
    return rate > 0.0f ? 60.0f / rate : std::numeric_limits<f32>::infinity();
}

// Without a spawn point manager the team counts as having no groups, which bleedTickets takes as
// having no place to spawn.
i32 spawnGroupCount(i32 team)
{
    kv::game::KVSpawnPointManager* m = kv::game::getSpawnPointManager();
    return m ? i32(m->getGroupsOfTeam(team).size()) : 0;
}
} // namespace

// ---- bots

namespace
{
void fillBots(GameServer& server, bool beforeRound, i32 players, i32 maxPlayers, f32 ratio1, f32 ratio2)
{
    ServerRuleHooks& hooks = serverRuleHooks();
    world::IPlayerManager* manager = world::playerManager();
    if (!manager) return;
    // One new bot per free place at most, whatever the AI answers.
    for (i32 place = players; place < maxPlayers; ++place)
    {
        // The counts are asked again on each turn, because a bot added in the last turn may have
        // met the wanted number.
        if (!hooks.aiActive() || hooks.wantedBotCount() == hooks.runningBotCount()) return;
        const i32 team = manager->chooseTeam(ratio1, ratio2);
        // Before the round a bot is spawned directly if the hook manages it. If not, or while the
        // round runs, it is created unspawned and handed to the AI, to be brought in later.
        if (beforeRound && hooks.spawnBot(team)) continue;
        const std::string name = server.getRandomNameForTeam(team);
        const i32 id = server.createUnspawnedBot(name, team);
        // A negative id means no bot could be made, and further tries in this frame are given up.
        if (id < 0) return;
        hooks.addBot(server.getPlayer(id), team, name);
    }
}
} // namespace

// ---- waiting for the start

void GameServer::resetRoundTickets()
{
    if (kv::game::ScoreManager* scores = kv::game::scoreManager())
        for (i32 team = 1; team <= 2; ++team)
            scores->getTeamScore(team).setTickets(i32(fullTickets(team)));
    // Score teams are numbered 1 and 2, but the loss and bleed tables are indexed 0 and 1. Each
    // clock starts with one full ticket step, so no ticket is lost at once.
    for (i32 team = 0; team < 2; ++team)
        ticketBleed[team] = ticketStep(ticketLoss[team][1]);
}

void GameServer::updatePreRound(f32 dt)
{
    // sendRoundRestart sets this flag, and the first frame of the wait fills the tickets and bleed
    // clocks once.
    if (roundStartResetPending)
    {
        resetRoundTickets();
        roundStartResetPending = false;
    }
    startCountdown = std::max(startCountdown - dt, 0.0f);
    // The state changes in the frame where the count-down reaches zero. The lines below still run,
    // so the respawn delays are set to 0 and the round begins with nobody held back.
    if (!(startCountdown > 0.0f)) setGameState(GameState::Playing);
    if (automaticBots) fillBots(*this, true, allPlayerCount, maxNrOfPlayers, teamRatio[0], teamRatio[1]);
    for (KVPlayer* p : knownPlayers())
        p->setRespawnDelay(startCountdown);
}

// ---- the running round

void GameServer::queueHit(u32 objectId, f32 damage, i32 attackerId, i32 attackerTeam, i32 weaponTemplateId,
                          const Vec3& position)
{
    // queuedHitSet picks the set that is being filled. The damage is not applied here but when
    // updateRound calls processQueuedHits.
    queuedHits[queuedHitSet].push_back(
        {objectId, damage, attackerId, attackerTeam, weaponTemplateId, position});
}

void GameServer::updateRound(f32 dt)
{
    // A negative frame time does not turn the game clock back.
    if (dt >= 0.0f)
    {
        gameTime += dt;
        lastFrameTime = dt;
    }
    if (automaticBots) fillBots(*this, false, allPlayerCount, maxNrOfPlayers, teamRatio[0], teamRatio[1]);

    std::vector<KVPlayer*> players = knownPlayers();
    for (KVPlayer* p : players)
        if (!p->isAlive()) p->setRespawnDelay(std::max(p->getRespawnDelay() - dt, 0.0f));

    if (automaticRespawn)
    {
        // Respawns are spread out: a pass brings in one player at most, so a crowd of waiting
        // players does not spawn in a single frame.
        if (respawnPassCounter > 0)
            --respawnPassCounter;
        else
        {
            respawnPassCounter = RespawnPassFrames;
            // Candidates are dead, have a spawn group other than 0 and have waited out their
            // delay. If spawnPlayer leaves one dead, the loop goes on to the next, so one blocked
            // player does not hold up the others.
            for (KVPlayer* p : players)
                if (p->getSpawnGroup() != 0 && !p->isAlive() && !(p->getRespawnDelay() > 0.0f))
                {
                    spawnPlayer(p);
                    if (p->isAlive()) break;
                }
        }
    }

    if (spawnWaves)
    {
        waveClock -= dt;
        if (waveClock < 0.0f)
        {
            // Once waveClock has run out, each frame's overshoot is taken from spawnWaveTime. With
            // dt 0.1 and 5 seconds left, waveClock goes to -0.1, spawnWaveTime to 4.9, and
            // waveClock back to 0, so the wave stays open until its time is used up.
            spawnWaveTime += waveClock;
            if (!(spawnWaveTime < 0.0f))
                waveClock = 0.0f;
            else
            {
                // The wave closes: both clocks are loaded again, and players still dead must wait
                // for the next wave, whatever delay they had left.
                waveClock = timeToNextWave;
                spawnWaveTime = spawnWaveTimeReload;
                for (KVPlayer* p : players)
                    if (!p->isAlive()) p->setRespawnDelay(timeToNextWave);
            }
        }
    }

    // Hits queued until the last frame; new ones go to the other set meanwhile.
    processQueuedHits();

    // Only a living player can be taken out.
    for (KVPlayer* p : players)
    {
        if (!p->isAlive()) continue;
        if (destroyedOnWayUp(p->getVehicle())) despawnPlayer(p, false);
        if (destroyedOnWayUp(p->getSecondaryObject())) despawnPlayer(p, false);
    }

    updatePlayingArea(dt, players);
    if (serverGameMode == HostingGameMode)
    {
        // Tickets bleed before the winner is decided, so a team that loses its last ticket here
        // loses the round in the same frame.
        bleedTickets(dt, players);
        decideWinner();
    }
}

void GameServer::updatePlayingArea(f32 dt, const std::vector<KVPlayer*>& players)
{
    geom::ITerrain& terrain = geom::currentTerrainInterface();
    f32 x0 = 0.0f, z0 = 0.0f, width = terrain.getWorldSizeX(), depth = terrain.getWorldSizeZ();
    // The active area is stored as x, z, width and depth. Without one, the whole terrain counts,
    // starting at 0, 0.
    if (useActiveCombatArea)
    {
        x0 = activeCombatArea[0];
        z0 = activeCombatArea[1];
        width = activeCombatArea[2];
        depth = activeCombatArea[3];
    }
    // A level without ground has no area to leave.
    else if (!(width > 0.0f) || !(depth > 0.0f))
        return;
    for (KVPlayer* p : players)
    {
        IObject* control = p->getVehicle();
        const Vec3* at = p->isAlive() && control ? control->getAbsolutePosition() : nullptr;
        // Dead players, and those who control nothing, keep the outside time they had.
        if (!at) continue;
        const f32 x = at->x, z = at->z;
        // The edges count as inside. The ground material is looked up only for a point within the
        // area, and forbidden ground there counts as outside too.
        const bool inside = x >= x0 && x <= x0 + width && z >= z0 && z <= z0 + depth &&
                            terrain.getMaterial(x, z) != forbiddenGroundValue;
        if (inside)
        {
            p->setOutsideTime(0.0f);
            continue;
        }
        p->setOutsideTime(p->getOutsideTime() + dt);
        if (p->getOutsideTime() > f32(timeAllowedOutside))
        {
            damageObject(control, dt * damageForBeingOutSideWorld, -1, -1, -1, Vec3(), -1, false);
            // Setting the time back to the limit makes the next frame outside exceed it again.
            // With 10 seconds allowed and dt 0.1, damage starts at 10.1 and is dealt in each
            // further frame, in proportion to dt.
            p->setOutsideTime(f32(timeAllowedOutside));
        }
    }
}

void GameServer::bleedTickets(f32 dt, const std::vector<KVPlayer*>& players)
{
    kv::game::ScoreManager* scores = kv::game::scoreManager();
    if (!scores) return;
    u32 held[2] = {};
    serverRuleHooks().heldAreaValues(held[0], held[1]);
    bool alive[2] = {};
    // Only teams 1 and 2 have a slot here; another team number would index outside the array.
    for (KVPlayer* p : players)
        if (p->isAlive() && (p->getTeam() == 1 || p->getTeam() == 2)) alive[p->getTeam() - 1] = true;
    // Team 2 bleeds from team 1's points, then team 1 from team 2's.
    for (i32 team : {2, 1})
    {
        const i32 t = team - 1;
        const f32 enemyValue = f32(held[1 - t]);
        const bool noPlace = spawnGroupCount(team) == 0 && !alive[t];
        f32& bleed = ticketBleed[t];
        // A team that can still spawn or has someone alive is left alone while the enemy holds
        // less than 100. Its clock goes back to a full step, so part of a step is not saved up.
        if (!noPlace && !(enemyValue >= 100.0f))
        {
            bleed = ticketStep(ticketLoss[t][1]);
            continue;
        }
        // At an enemy value of 100 the clock runs in real time, and at 150 one and a half times as
        // fast.
        bleed -= enemyValue * dt * 0.01f;
        if (!(bleed < 0.0f)) continue;
        const f32 step = ticketStep(noPlace ? teamlessLoss[1] : ticketLoss[t][1]);
        // No loss at this rate, and no debt kept for later.
        if (!std::isfinite(step))
        {
            bleed = 0.0f;
            continue;
        }
        // A long frame can cost several tickets. With a step of 15 and the clock at -20,
        // trunc(1.33) + 1 gives 2 tickets, and the clock ends at 10. The cap keeps the cast to i32
        // in range.
        const f32 lost = std::min(std::trunc(-bleed / step) + 1.0f, f32(std::numeric_limits<i32>::max() / 2));
        scores->getTeamScore(team).removeTickets(i32(lost));
        bleed += lost * step;
    }
}

void GameServer::decideWinner()
{
    kv::game::ScoreManager* scores = kv::game::scoreManager();
    if (!scores) return;
    const i32 tickets1 = scores->getTeamScore(1).tickets, tickets2 = scores->getTeamScore(2).tickets;
    // -1 means no decision yet, 0 a draw, 1 or 2 the winning team.
    i32 winner = -1;
    if (tickets1 < 1 && tickets2 < 1)
        winner = 0;
    else if (tickets1 < 1)
        winner = 2;
    else if (tickets2 < 1)
        winner = 1;
    // Running out of time overrides the ticket result above. The assaulting team then loses;
    // without one, the higher ticket share wins and equal shares are a draw. A limit of 0 turns
    // this off.
    if (timeLimit != 0 && gameTime > f64(timeLimit))
    {
        if (assaultTeam == 1 || assaultTeam == 2)
            winner = assaultTeam == 1 ? 2 : 1;
        else
        {
            const f32 share1 = ticketShare(1), share2 = ticketShare(2);
            winner = share1 > share2 ? 1 : share2 > share1 ? 2 : 0;
        }
    }
    if (winner < 0) return;

    // The winner is set before the state changes, because the score manager takes none once the
    // round has ended.
    scores->setWinner(winner);
    setGameState(GameState::RoundEnded);
    if (winner == 0)
        KV_LOG_AT(LogLog) << "Round ended in a draw";
    else
        KV_LOG_AT(LogLog) << "Round ended: team " << winner << " wins";
    u8 victory = kv::game::VictoryType::Draw;
    if (winner != 0)
    {
        // 3 - winner is the other team. A winner on time may hold the smaller share, and the lead
        // is then taken as 0 and not as a negative number.
        const f32 own = ticketShare(winner), other = ticketShare(3 - winner);
        const f32 d = own > other ? own - other : 0.0f;
        victory = d < victoryThresholds[0]   ? kv::game::VictoryType::Minor
                  : d < victoryThresholds[1] ? kv::game::VictoryType::Major
                                             : kv::game::VictoryType::Total;
    }
    scores->setVictoryType(victory);
    if (winner != 0) updateCampaign(winner, victory);
}

void GameServer::updateCampaign(i32 winner, u8 victory)
{
    // The bounds table has 16 rows, so a mission number outside 0 to 15 must not get past this
    // line.
    if (!serverShell().singlePlayer() || missionNr < 0 || missionNr > 15) return;
    const i32 lower = CampaignBounds[missionNr][0], upper = CampaignBounds[missionNr][1];
    if (IPlayer* local = kv::game::getLocalPlayer())
    {
        campaignScoreBeforeRound = campaignScore;
        // A defeat costs twice what the same victory would bring: a victory value of 2 adds 2 or
        // takes away 4.
        campaignScore += local->getTeam() == winner ? i32(victory) : -2 * i32(victory);
    }
    // Exactly the lower bound still passes. The score is capped at the top but not at the bottom,
    // so progress can be negative. With bounds -2 and 5, a score of 3 gives 5 / 7, about 0.71, and
    // -4 gives -2 / 7.
    campaignFailed = campaignScore < lower;
    campaignScore = std::min(campaignScore, upper);
    campaignProgress = f32(campaignScore - lower) / f32(upper - lower);
}
} // namespace kv::session
