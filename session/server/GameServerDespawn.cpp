// Taking a player out of play on the game server: his death booked, his flag dropped, the
// death camera, his deployed kit part removed, his vehicle left, his soldier's armour destroyed, his respawn
// time, his team's ticket and the bots replaced or the teams balanced.
#include "session/server/GameServer.h"

#include "KVMainNewRend/Setup.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/items/ItemInterfaces.h"
#include "game/rules/GameRuleTemplates.h"
#include "game/soldier/KVSoldier.h"
#include "session/server/ServerRuleHooks.h"
#include "world/FreeCamera.h"
#include "world/IArmor.h"
#include "world/PlayerControl.h"
#include "world/physics/PhysicsNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;
using kv::game::KVSoldier;
using kv::game::templateClassIdOf;
using vesk::tyr3::IPlayer;
namespace ClassIds = kv::game::ClassIds;

namespace
{
// Slower than this, the death camera takes the body's own transformation.
constexpr f32 StillSpeed = 0.05f;
constexpr f32 CameraLead = 1.25f;
// The camera sits this many seconds of travel behind the body.
constexpr f32 CameraLag = 0.25f;
// Damage beyond the hit points that makes sure the armour breaks.
constexpr f32 FinishingDamage = 100000.0f;

bool roundOver(i32 state)
{
    return state == kv::game::GameState::RoundEnded || state == 5;
}

bool singlePlayerGame()
{
    return theSetup && theSetup->gameMode == GMSingle;
}

IObject* cameraObject(world::FreeCamera* camera)
{
    return camera ? static_cast<IObject*>(camera) : nullptr;
}
} // namespace

bool GameServer::deathCameraFrame(const Vec3& velocity, const Vec3& position, Mat4& frame)
{
    if (!(velocity.length() > StillSpeed)) return false;
    Vec3 forward = velocity * CameraLead;
    frame = Mat4::identity();
    if (forward.length() < FLT_EPSILON) return true;
    forward.normalize();
    // Straight up or down the world's up axis gives no side: the world's depth axis stands in.
    Vec3 up(0.0f, 1.0f, 0.0f);
    const f32 along = forward.dot(up);
    if (std::fabs(along - 1.0f) < FLT_EPSILON || std::fabs(along + 1.0f) < FLT_EPSILON)
        up = Vec3(0.0f, 0.0f, 1.0f);
    Vec3 side, top;
    side.cross(up, forward);
    side.normalize();
    top.cross(forward, side);
    top.normalize();
    frame.rows[0] = Vec4(side, 0.0f);
    frame.rows[1] = Vec4(top, 0.0f);
    frame.rows[2] = Vec4(forward, 0.0f);
    frame.rows[3] = Vec4(position - velocity * CameraLag, 1.0f);
    return true;
}

f32 GameServer::respawnTimeAfterDeath() const
{
    f32 wait = spawnDelay;
    if (spawnWaves)
        // The wave about to open, or open now, comes too soon: the player waits for the next.
        wait = waveClock > spawnWaveTimeReload ? waveClock : timeToNextWave + spawnWaveTime + waveClock;
    if (std::isnan(wait)) return 0.0f;
    return std::clamp(wait, 0.0f, MaxRespawnDelay);
}

bool GameServer::killPlayerById(i32 playerId)
{
    IPlayer* p = getPlayer(playerId);
    if (!p) return false;
    despawnPlayer(p, false);
    return true;
}

void GameServer::despawnPlayer(IPlayer* player, bool quiet)
{
    KVPlayer* p = KVPlayer::from(player);
    if (!p || !p->isAlive()) return;
    p->setAlive(false);
    reportScoreEvent(p, quiet ? kv::game::ScoreEvent::Death2 : kv::game::ScoreEvent::Death, nullptr, u32(-1),
                     u32(-1));

    IObject* soldier = p->getSecondaryObject();
    IObject* control = p->getVehicle();
    if (p->getHasFlag() && tagPlayerId != p->getPlayerId())
        if (auto* holder = queryInterfaceAs<world::IItemContainer>(soldier))
            if (IObject* flag = holder->getItem(kv::game::FlagTemplate::ItemSlot)) drop(flag, p, soldier);

    world::FreeCamera* freeCamera = p->getFreeCamera();
    if (freeCamera && control)
    {
        world::IPhysicsNode* node = world::physics::physicsNodeOf(control);
        const Vec3 velocity = node ? node->getVelocity() : Vec3();
        Mat4 frame;
        if (deathCameraFrame(velocity, *control->getAbsolutePosition(), frame))
            freeCamera->setAbsoluteMatrix(frame);
        else
            freeCamera->setAbsoluteMatrix(*control->getAbsoluteMatrix());
    }
    // A deployed kit part goes with the soldier who was operating it.
    KVSoldier* body =
        templateClassIdOf(soldier) == ClassIds::KVSoldier ? dynamic_cast<KVSoldier*>(soldier) : nullptr;
    if (body)
    {
        const u32 partId = body->getConnectedKitPartId();
        IObject* part = partId != u32(-1) ? objectById(partId) : nullptr;
        body->disconnectKitPart();
        if (part && control != soldier) destroyObjects(part);
    }
    // Engines stop and the object is left, by nobody.
    sendObjectAction(control, PlayerVehicleMessage::Leave, nullptr);
    sendObjectAction(control, PlayerVehicleMessage::Left, nullptr);
    if (freeCamera) freeCamera->setMode(true, control);

    exitVehicle(p);
    if (freeCamera) enterVehicle(p, cameraObject(freeCamera), 1);

    if (!roundOver(gameState) && templateClassIdOf(soldier) == ClassIds::KVSoldier)
    {
        world::IArmor* armor = kv::game::armorOf(soldier);
        if (armor && !armor->hasBeenDestroyed())
            damageObject(soldier, armor->getHitPoints() + FinishingDamage, -1, -1, -1, Vec3(), -1, false);
        if (body && !p->isRemote()) body->setFirstPerson(false);
    }

    p->setRespawnDelay(respawnTimeAfterDeath());

    kv::game::ScoreManager* scores = kv::game::scoreManager();
    if (serverGameMode == HostingGameMode && !roundOver(gameState) && scores &&
        (p->getTeam() == 1 || p->getTeam() == 2))
    {
        kv::game::TeamScore& team = scores->getTeamScore(p->getTeam());
        if (!singlePlayerGame() || p->isBot())
            team.removeTickets(ticketsLostPerDeath);
        else
            team.setTickets(team.tickets - singlePlayerDeathTicketCost);
    }

    ServerRuleHooks& hooks = serverRuleHooks();
    if (hooks.aiActive() && p->isBot()) hooks.botDied(p->getPlayerId());
    if (roundOver(gameState)) return;

    world::IPlayerManager* manager = world::playerManager();
    // Only a bot can make room: a human queued here would never spawn again.
    if (manager && p->isBot() && pendingBotReplacementCount + maxNrOfPlayers < allPlayerCount &&
        p->getTeam() != manager->chooseTeam(teamRatio[0], teamRatio[1]))
    {
        hooks.removeBot(p->getPlayerId());
        pendingBotReplacements.push_back(p);
        ++pendingBotReplacementCount;
        p->setSpawnGroup(0);
        return;
    }
    if (manager && autoBalanceTeam &&
        std::abs(manager->getNumberOfPlayersOnTeam(1) - manager->getNumberOfPlayersOnTeam(2)) > 1)
        setPlayerTeam(p, manager->chooseTeam(teamRatio[0], teamRatio[1]));
}
} // namespace kv::session
