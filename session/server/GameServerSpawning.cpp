// Spawning on the game server: a player's soldier at a random point of his chosen spawn
// group with his team's soldier template and kit, and the redeployment of a living player.
#include "session/server/GameServer.h"

#include "foundation/Log.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPoint.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "game/SpawnGroup.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/VehicleEntry.h"
#include "game/soldier/KVSoldier.h"
#include "net/replication/PlayerMessages.h"
#include "session/server/ServerRuleHooks.h"
#include "world/Armor.h"
#include "world/FreeCamera.h"
#include "world/ICamera.h"
#include "world/ObjectRotation.h"
#include "world/ObjectTemplateManager.h"
#include "world/SpawnPoint.h"
#include "world/physics/PhysicsNode.h"

#include <algorithm>
#include <cmath>

namespace kv::session
{
using namespace vesk::tyr3;
using vesk::tyr3::IPlayer;
using kv::game::KVPlayer;
using kv::game::KVSoldier;
using kv::game::templateClassIdOf;
namespace ClassIds = kv::game::ClassIds;

namespace
{
// Used for a team that has no skin set; otherwise the skin's name is the template's name.
constexpr const char* FallbackSoldierTemplate = "WestSoldier";
constexpr f32 RadiansToDegrees = 180.0f / 3.14159265358979f;
constexpr f32 ParatrooperFallSpeed = 3.0f;
constexpr f32 SpawnRaise = 1.0f;
// Last use and respawn times after a spawn: long ago.
constexpr f32 LongAgo = -10000.0f;

// A vector without length comes back as it is, since dividing by its length would fill it with
// values that are not finite.
Vec3 unitOrZero(Vec3 v)
{
    const f32 length = v.length();
    return length > 0.0f ? v * (1.0f / length) : v;
}

f32 radiansToDegrees(f32 radians)
{
    return radians * RadiansToDegrees;
}

// The clamp takes up rounding: the dot product of two unit vectors can come out just above 1, and
// acos would then give NaN.
f32 acosDegrees(f32 value)
{
    return radiansToDegrees(std::acos(std::clamp(value, -1.0f, 1.0f)));
}

f32 asinDegrees(f32 value)
{
    return radiansToDegrees(std::asin(std::clamp(value, -1.0f, 1.0f)));
}

// The spawn point's template, or null.
kv::game::KVSpawnPoint* spawnTemplateOf(IObject* point)
{
    IObjectTemplate* t = point ? point->getTemplate() : nullptr;
    return t ? static_cast<kv::game::KVSpawnPoint*>(t->castTo(kv::game::KVSpawnPoint::ClassId)) : nullptr;
}

// The chosen group of the player when it may spawn him: existing, open to players of his kind
// (a group for bots only takes bots, one for humans only takes humans) and his team's.
kv::game::SpawnGroup* usableGroup(KVPlayer* p)
{
    kv::game::KVSpawnPointManager* manager = kv::game::getSpawnPointManager();
    kv::game::SpawnGroup* group = manager ? manager->getGroup(u32(p->getSpawnGroup())) : nullptr;
    if (!group || !group->isAvailable(p->isBot()) || group->team != p->getTeam()) return nullptr;
    return group;
}

// The point's flags that act on a soldier put there: paratrooper, or into a vehicle nearby.
enum class SpawnArrival
{
    Ground,
    Parachute,
    EnterVehicle,
};

// The order decides when several flags are set: the parachute wins over the vehicle. The AI flag
// counts only for bots, and a point without a spawn template is a plain ground arrival.
SpawnArrival arrivalAt(kv::game::KVSpawnPoint* t, bool bot)
{
    if (!t) return SpawnArrival::Ground;
    if (t->getSpawnAsParaTroper()) return SpawnArrival::Parachute;
    if (t->getEnterOnSpawn() || (bot && t->getAIEnterOnSpawn())) return SpawnArrival::EnterVehicle;
    return SpawnArrival::Ground;
}

// Replaces whatever velocity the soldier had with a straight fall of 3 units a second. Callers
// check that the object is a soldier first.
void startFalling(IObject* soldier)
{
    if (world::IPhysicsNode* node = world::physics::physicsNodeOf(soldier))
        node->setVelocity(Vec3(0.0f, -ParatrooperFallSpeed, 0.0f));
    if (auto* s = dynamic_cast<KVSoldier*>(soldier)) s->setParachuteOpen(true);
}

// The camera object of the local player, or null.
IObject* localCameraObject()
{
    IPlayer* local = kv::game::getLocalPlayer();
    world::ICamera* camera = local ? local->getCamera() : nullptr;
    return camera ? queryInterfaceAs<IObject>(static_cast<IBase*>(camera)) : nullptr;
}

void postAlive(GameServer& server, KVPlayer* p)
{
    // Coming alive travels as a KillMessage with its own kind. The bot hook runs last, when the
    // player already counts as alive.
    net::KillMessage alive;
    alive.kind = net::KillMessage::AliveAgainKind;
    alive.playerId = u8(p->getPlayerId());
    server.postToReadyClients(alive);
    p->setAlive(true);
    ServerRuleHooks& hooks = serverRuleHooks();
    if (hooks.aiActive() && p->isBot()) hooks.botSpawned(p->getPlayerId());
}
} // namespace

// Turns a matrix into yaw, pitch and roll in degrees, reading its rows as side, up and forward.
// The identity gives 0, 0, 0; a forward of (1, 0, 0) gives a yaw of 90 and (-1, 0, 0) one of -90.
Vec3 GameServer::spawnAnglesOf(const Mat4& m)
{
    const Vec3 side = m.rows[0].xyz();
    const Vec3 up = m.rows[1].xyz();
    const Vec3 forward = m.rows[2].xyz();
    Vec3 s;
    s.cross(forward, Vec3(0.0f, 1.0f, 0.0f));
    s = unitOrZero(s);
    // The cross product points against the side row of a level object: for the identity it is (-1,
    // 0, 0), the angle is 180 and the roll 0. The cosine has no sign, so the tilt of the side row
    // supplies it.
    f32 roll = 180.0f - acosDegrees(side.dot(s));
    if (side.y < 0.0f) roll = -roll;

    // Looking up is negative: a forward.y of 0.5 gives -30.
    const f32 pitch = -asinDegrees(forward.y);
    Vec3 h;
    f32 yaw = 0.0f;
    // Beyond about 72 degrees of pitch, too little of the forward row is left in the horizontal
    // plane to give a steady heading, so the up row is used instead.
    if (std::fabs(forward.y) < 0.95f)
    {
        h = unitOrZero(Vec3(forward.x, 0.0f, forward.z));
        yaw = acosDegrees(h.z);
    }
    else
    {
        h = unitOrZero(Vec3(up.x, 0.0f, up.z));
        yaw = acosDegrees(h.z);
        // When looking steeply up, the up row leans backwards, away from the heading, so half a
        // turn is added. Looking down it leans forwards and needs none.
        if (pitch < 0.0f) yaw += 180.0f;
    }
    // acos covers only 0 to 180 and cannot tell left from right. A negative x mirrors the angle:
    // 90 becomes 270, which the next step brings to -90.
    if (h.x < 0.0f) yaw = 360.0f - yaw;
    if (yaw > 180.0f) yaw -= 360.0f;
    if (yaw < -180.0f) yaw += 360.0f;
    return Vec3(yaw, pitch, roll);
}

// The answer tells whether the kit was picked up, not whether the player spawned: a soldier
// without a kit also gives false. Nothing is created until the group, the point and the position
// are known.
bool GameServer::spawnPlayer(IPlayer* player)
{
    KVPlayer* p = KVPlayer::from(player);
    if (!p) return false;
    // Bots may spawn before the game is playing, players may not. This and the next two checks
    // keep the chosen group, so the same choice can be tried again later.
    if (!p->isBot() && gameState != kv::game::GameState::Playing) return false;
    if (p->getSpawnGroup() == 0 || p->getTeam() == 0) return false;
    if (serverGameMode == HostingGameMode)
        if (kv::game::ScoreManager* scores = kv::game::scoreManager();
            scores && scores->getTeamScore(p->getTeam()).tickets <= 0)
            return false;

    const std::string& skin = getTeamSkin(p->getTeam());
    const std::string soldierName = skin.empty() ? FallbackSoldierTemplate : skin;
    p->setSoldierTemplateName(soldierName);
    // Refusals from here on clear the chosen group, so the player has to choose again before
    // another attempt.
    auto refuse = [p]
    {
        p->setSpawnGroup(0);
        return false;
    };

    kv::game::SpawnGroup* group = usableGroup(p);
    world::ISpawnPoint* point = group ? group->getRandomSpawnPoint(p->isBot()) : nullptr;
    if (!point) return refuse();
    // A control point of another team is only reported; the spawn goes on, as usableGroup has
    // already matched the group's own team.
    for (const ControlPointState& controlPoint : serverRuleHooks().controlPoints())
        if (controlPoint.spawnGroup == p->getSpawnGroup() && controlPoint.team != p->getTeam())
            KV_LOG_ERROR << "player spawning at a controlpoing with wrong team!";

    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    IObjectTemplate* soldierTemplate = templates ? templates->findTemplate(soldierName) : nullptr;

    IObject* pointObject = queryInterfaceAs<IObject>(point);
    Vec3 position, angles, velocity;
    // The camera replaces only the place and the angles. A usable spawn point is still required
    // above, and its flags still decide the arrival below.
    IObject* camera = getSpawnAtCameraPosition() ? localCameraObject() : nullptr;
    if (camera)
    {
        const Mat4& m = *camera->getAbsoluteMatrix();
        position = m.rows[3].xyz();
        angles = spawnAnglesOf(m);
        KV_LOG_ERROR << "spawnPlayer : ai SpawnAtCameraPosition ";
    }
    else
    {
        if (!pointObject)
        {
            KV_LOG_ERROR << "Failed to get position of spawnPoint";
            return refuse();
        }
        const Mat4& m = *pointObject->getAbsoluteMatrix();
        position = m.rows[3].xyz();
        angles = spawnAnglesOf(m);
        // A point on a moving object passes its motion on.
        if (world::IPhysicsNode* node = world::physics::physicsNodeOf(pointObject->getRootParent()))
            node->getPointVelocity(velocity, position);
    }

    // One check covers both a missing template and a failed creation.
    IObject* soldier = soldierTemplate ? createObjectAt(soldierTemplate, position, angles) : nullptr;
    if (!soldier)
    {
        KV_LOG_ERROR << "failed to spawn player";
        return refuse();
    }
    soldier->setName(p->getName() + soldierName);
    // Has to come before the kit, which is handed to p->getVehicle(), and before the clients are
    // told that the player is alive.
    enterVehicle(p, soldier, 1);
    postAlive(*this, p);
    // The soldier's kit; the player stays spawned without one.
    bool kitGiven = false;
    // Team and kit share one key: team 2 with kit 3 is 2 * 256 + 3 = 515. Keys stay distinct as
    // long as kit numbers are below 256.
    auto kitEntry = kitTemplates.find(p->getTeam() * 256 + p->getKit());
    if (kitEntry != kitTemplates.end())
    {
        IObjectTemplate* kitTemplate = templates ? templates->findTemplate(kitEntry->second) : nullptr;
        IObject* kit = kitTemplate ? createObjectAt(kitTemplate, position, angles) : nullptr;
        if (!kitTemplate)
            KV_LOG_ERROR << "Unable to create the requested kit! " << kitEntry->second;
        else if (!kit)
            KV_LOG_ERROR << "Unable to create the requested kit!";
        else
            kitGiven = pickUp(kit, p, p->getVehicle());
    }

    p->setLastVehicleChangeTime(LongAgo);
    p->setRespawnDelay(LongAgo);
    const SpawnArrival arrival = arrivalAt(spawnTemplateOf(pointObject), p->isBot());
    // The special arrivals are for soldiers only. An object of another class, or a point without
    // an object, takes the plain path below whatever its flags say.
    if (templateClassIdOf(soldier) == ClassIds::KVSoldier && pointObject &&
        arrival == SpawnArrival::Parachute)
        startFalling(soldier);
    else if (templateClassIdOf(soldier) == ClassIds::KVSoldier && pointObject &&
             arrival == SpawnArrival::EnterVehicle)
        useVehicle(p, true);
    else
    {
        // Only the plain arrival is lifted by one unit and given the point's motion. A parachutist
        // keeps his fall speed, and useVehicle deals with the other case.
        soldier->setAbsolutePosition(*soldier->getAbsolutePosition() + Vec3(0.0f, SpawnRaise, 0.0f));
        if (world::IPhysicsNode* node = world::physics::physicsNodeOf(soldier)) node->setVelocity(velocity);
    }

    // The choice is used up by the spawn: without a new one, the next call stops at the group
    // check.
    p->setSpawnGroup(0);
    if (!p->isBot())
        if (world::FreeCamera* freeCamera = p->getFreeCamera()) freeCamera->setMode(false, nullptr);
    // Takes the height of the spawn position itself, before the lift above.
    if (world::IArmor* armor = kv::game::armorOnWayUp(soldier)) armor->setLastHeight(position.y);
    return kitGiven;
}

bool GameServer::spawnPlayerById(i32 playerId)
{
    // The id is cut to a u8 for the client lookup, where 256 would pass for client 0.
    if (playerId < 0 || playerId > 255) return false;
    // A client's player answers to its connection; the server's own players have none.
    ServerClient* client = findClient(u8(playerId));
    IPlayer* p = client && client->endpoint ? client->endpoint->getPlayer() : nullptr;
    // The player list is searched only when no client has this id. A client without an endpoint
    // therefore fails, and so does a remote player whose client is gone.
    if (!p && !client)
    {
        p = getPlayer(playerId);
        if (p && p->isRemote()) p = nullptr;
    }
    if (!p) return false;
    // The result is dropped on purpose of meaning: true here says that a player was found, not
    // that he spawned or got a kit.
    spawnPlayer(p);
    return true;
}

// Moves the living player's soldier to a point of the newly chosen group instead of creating one.
// Game state and tickets are not checked, and no kit is given.
bool GameServer::redeployPlayer(IPlayer* player)
{
    KVPlayer* p = KVPlayer::from(player);
    if (!p || !p->isAlive() || p->getSpawnGroup() == 0) return false;
    kv::game::SpawnGroup* group = usableGroup(p);
    world::ISpawnPoint* point = group ? group->getRandomSpawnPoint(p->isBot()) : nullptr;
    IObject* pointObject = queryInterfaceAs<IObject>(point);
    if (!pointObject)
    {
        p->setSpawnGroup(0);
        return false;
    }
    // A player sitting in anything but his own soldier gets out first, so that getVehicle() below
    // yields the soldier and not the vehicle he was in.
    if (p->getVehicle() != p->getSecondaryObject()) exitVehicle(p);

    // He counts as dead while he is moved; postAlive at the end sets him alive again and tells the
    // clients.
    p->setAlive(false);
    const Mat4& at = *pointObject->getAbsoluteMatrix();
    IObject* control = p->getVehicle();
    if (control)
    {
        Mat4 placed = Mat4::identity();
        world::setObjectRotation(placed, spawnAnglesOf(at));
        placed.rows[3] = at.rows[3];
        if (control->getParent())
            control->setLocalMatrix(placed);
        else
            control->setAbsoluteMatrix(placed);
    }
    p->setLastVehicleChangeTime(LongAgo);
    p->setSpawnGroup(0);
    if (templateClassIdOf(control) == ClassIds::KVSoldier)
    {
        // The point's flags act as in spawnPlayer, but a ground arrival stays exactly at the
        // point, without the lift or the point's velocity.
        const SpawnArrival arrival = arrivalAt(spawnTemplateOf(pointObject), p->isBot());
        if (arrival == SpawnArrival::Parachute)
            startFalling(control);
        else if (arrival == SpawnArrival::EnterVehicle)
            useVehicle(p, true);
    }
    postAlive(*this, p);
    return true;
}
} // namespace kv::session
