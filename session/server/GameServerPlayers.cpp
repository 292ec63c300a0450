// Players and replicated objects on the game server: player creation with the default free
// camera, names, teams, object creation, multi-spawn and destruction, and what the joined
// clients are told of each.
#include "session/server/GameServer.h"

#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "game/KVPlayer.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/items/KVKit.h"
#include "game/networkables/GameStateNetworkable.h"
#include "game/soldier/KVSoldier.h"
#include "input/PlayerInputSnapshot.h"
#include "net/NetServer.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerServices.h"
#include "world/ICamera.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTemplateManager.h"
#include "world/ObjectWalk.h"
#include "world/PlayerControl.h"
#include "world/WorldEnvironment.h"

#include <cmath>
#include <set>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;
using kv::game::KVSoldier;
using kv::game::templateClassIdOf;
namespace ClassIds = kv::game::ClassIds;

namespace
{
constexpr i32 HighestPlayerId = 255;
// Name variants tried before a rename or a new player gives up: more than there can be
// players, so a free one is always among them.
constexpr i32 NameVariants = 257;
constexpr const char* DefaultSoldierTemplate = "WestSoldier";

world::IPlayerManager* players()
{
    return world::playerManager();
}

std::string playerName(const std::string& requested)
{
    // Names from clients reach chat lines, logs and saved scripts.
    return removeControlCharacters(requested).substr(0, GameServer::MaxNameLength);
}

bool isZero(const Vec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Renames through the player manager's refusals: name, then name_0, name_1, ...; false
// when every variant is taken.
bool renameToFreeVariant(IPlayer* player, const std::string& name)
{
    const std::string previous = player->getName();
    player->setName(name);
    for (i32 i = 0; player->getName() == previous && i < NameVariants; ++i)
        player->setName(name + formatString("_%d", i));
    return player->getName() != previous;
}
} // namespace

u16 GameServer::networkIdOf(IObject* object)
{
    net::INetworkable* n = net::networkableOf(object);
    return n ? n->getNetworkId() : 0;
}

// ---- players

i32 GameServer::nextOwnPlayerId()
{
    // Connection ids run from 0 below the transport's maximum: own ids stay above them.
    const i32 lowest = netServer ? i32(netServer->getMaxConnections()) : 0;
    world::IPlayerManager* m = players();
    for (i32 id = HighestPlayerId - createdPlayerCount; id >= lowest; --id)
        if (!m || !m->getPlayer(id)) return id;
    return -1;
}

i32 GameServer::createPlayer(const std::string& name, i32 team, rend::IRenderView* view, const Vec3& position,
                             bool isAI)
{
    const i32 id = nextOwnPlayerId();
    if (id < 0)
    {
        KV_LOG_ERROR << "No free player id for " << playerName(name);
        return -1;
    }
    const Vec3 rotation{};
    KVPlayer* p = createPlayerWithCamera(name, team, id, &position, &rotation, isAI);
    if (!p) return -1;

    auto* queue = new (std::nothrow) std::list<io::PlayerInputSnapshot>;
    if (!queue) KV_LOG_ERROR << "Unable to create KVPlayer!";
    playerInputQueues[id] = queue;
    p->setBot(isAI);
    if (!isAI) p->setRemote(false);
    p->setRenderView(view);
    sendToAll(true, [this, p](u8 client) { messages().postPlayerInfo(client, p, 1); });
    if (p->getVehicle() != p->getSecondaryObject()) announceControlObject(p, -1);
    createdPlayerCount = HighestPlayerId - id + 1;
    return id;
}

f32 GameServer::initialRespawnDelay() const
{
    f32 delay = spawnDelay;
    if (spawnWaves)
        delay =
            (waveClock > spawnWaveTime || std::isnan(waveClock)) ? waveClock : timeToNextWave + spawnWaveTime;
    if (std::isnan(delay)) return delay;
    return std::clamp(delay, 0.0f, MaxRespawnDelay);
}

i32 GameServer::balancedTeam()
{
    world::IPlayerManager* m = players();
    return m ? m->chooseTeam(teamRatio[0], teamRatio[1]) : 1;
}

KVPlayer* GameServer::createPlayerWithCamera(const std::string& name, i32 team, i32 playerId,
                                             const Vec3* position, const Vec3* rotation, bool isAI)
{
    world::IPlayerManager* m = players();
    if (!m) return nullptr;
    if (!isAI && nrOfPlayers >= maxNrOfPlayers)
    {
        KV_LOG_ERROR << "Server is full (" << maxNrOfPlayers << " players)";
        return nullptr;
    }
    const std::string n = playerName(name);
    if (playerId < 0 || playerId > HighestPlayerId || m->getPlayer(playerId))
    {
        KV_LOG_ERROR << "Player id " << playerId << " is not free for " << n;
        return nullptr;
    }
    IPlayer* created = m->createPlayer(KVPlayer::ClassId, n, playerId);
    if (!created) created = m->createPlayer(KVPlayer::ClassId, n + formatString("_%d", playerId), playerId);
    for (i32 i = 0; !created && i < NameVariants; ++i)
        created = m->createPlayer(KVPlayer::ClassId, n + formatString("_%d", i), playerId);
    KVPlayer* p = KVPlayer::from(created);
    if (!p)
    {
        KV_LOG_ERROR << "Unable to create player " << n;
        return nullptr;
    }

    // A player that cannot get its camera is taken out again: it would block its id.
    auto discard = [m, p]
    {
        m->removePlayer(p);
        p->release();
        return nullptr;
    };
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    IObjectTemplate* cameraTemplate = templates ? templates->findTemplate(CameraTemplateName) : nullptr;
    if (!cameraTemplate)
    {
        KV_LOG_ERROR << CameraTemplateName << " template not found";
        return discard();
    }

    p->setRespawnDelay(initialRespawnDelay());
    p->setTeam(team == 0 || forcePlayerToTeam ? balancedTeam() : team);

    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    RefPtr<net::INetworkable>& replication = playerNetworkables[playerId];
    replication = RefPtr<net::INetworkable>(net::makeGameStateNetworkable(p));
    u16 playerNetworkId = descriptors && replication
                              ? descriptors->registerNetworkable(replication.get(), u16(2 * playerId + 1))
                              : 0;
    // Without a networkable the player still owns its id pair.
    if (playerNetworkId == 0) playerNetworkId = u16(2 * playerId + 1);
    const u16 cameraNetworkId = u16(playerNetworkId + 1);

    const Vec3 cameraPosition = isAI ? (position ? *position : Vec3{})
                                     : world::worldEnvironment().getBeforeSpawnCameraPosition(p->getTeam());
    IObject* camera = createReplicatedObject(cameraTemplate, cameraPosition, rotation ? *rotation : Vec3{},
                                             true, cameraNetworkId);
    if (!camera)
    {
        KV_LOG_ERROR << "Failed to create default entryPointObject";
        if (descriptors) descriptors->unregister(u16(2 * playerId + 1));
        playerNetworkables.erase(playerId);
        return discard();
    }
    camera->setName(p->getName() + "_Camera");
    p->setSecondaryObject(camera);
    p->setEntryPointObject(camera);
    p->setVehicle(camera, -1);
    p->setSelectedSpawnPoint(-1);
    p->setSoldierTemplateName(DefaultSoldierTemplate);
    p->setAlive(false);

    if (!isAI) ++nrOfPlayers;
    ++allPlayerCount;
    return p;
}

bool GameServer::removePlayer(IPlayer* player)
{
    if (!player) return false;
    // Nothing of the game keeps him: his soldier dies, his vehicle lets go of him and the
    // camera made with him goes (the HUD reads the seats' players).
    if (KVPlayer* p = KVPlayer::from(player))
    {
        if (p->isAlive()) killPlayer(p);
        exitVehicle(p);
        if (IObject* entry = p->getEntryPointObject()) destroyObjects(entry);
    }
    --allPlayerCount;
    if (!player->isBot() && nrOfPlayers > 0) --nrOfPlayers;
    const u8 id = u8(player->getPlayerId());
    sendToAll(true, [this, id](u8 client) { messages().postPlayerLeft(client, id); });
    if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
        descriptors->unregister(u16(2 * player->getPlayerId() + 1));
    playerNetworkables.erase(player->getPlayerId());
    pendingRemovalPlayers.remove(KVPlayer::from(player));
    if (pendingBotReplacements.remove(KVPlayer::from(player)) > 0) --pendingBotReplacementCount;
    serverRuleHooks().playerLeaving(player);
    if (world::IPlayerManager* m = players()) m->removePlayer(player);
    auto queue = playerInputQueues.find(player->getPlayerId());
    if (queue != playerInputQueues.end())
    {
        delete queue->second;
        playerInputQueues.erase(queue);
    }
    player->release();
    return true;
}

void GameServer::removePlayer(i32 id)
{
    removePlayer(getPlayer(id));
}

bool GameServer::renamePlayer(u8 playerId, const std::string& newName)
{
    world::IPlayerManager* m = players();
    IPlayer* p = m ? m->getPlayer(playerId) : nullptr;
    if (!p) return false;
    const std::string clean = removeControlCharacters(newName);
    if (p->getName() == clean) return false;
    sendChat(-1, p->getName() + " = " + clean, false);
    renameToFreeVariant(p, clean.substr(0, MaxNameLength));
    return true;
}

bool GameServer::changePlayerName(const std::string& name)
{
    IPlayer* local = kv::game::getLocalPlayer();
    if (!local) return false;
    const std::string clean = removeControlCharacters(name);
    renamePlayer(u8(local->getPlayerId()), clean);
    local->setName(clean);
    serverMenuHost().setPlayerName(clean);
    serverMenuHost().saveGeneralOptions();
    const u8 id = u8(local->getPlayerId());
    const std::string current = local->getName();
    sendToAll(true, [this, id, &current](u8 client) { messages().postPlayerName(client, id, current); });
    return true;
}

// ---- teams

void GameServer::setPlayerTeam(IPlayer* player, i32 team)
{
    KVPlayer* p = KVPlayer::from(player);
    if (!p || forcePlayerToTeam) return;
    const i32 previous = p->getTeam();
    p->setTeam(team == 0 || autoBalanceTeam ? balancedTeam() : team);
    const u8 id = u8(p->getPlayerId());
    const u8 newTeam = u8(p->getTeam());
    sendToAll(true, [this, id, newTeam](u8 client) { messages().postTeamChange(client, id, newTeam); });

    if (kv::game::getLocalPlayer()) showJoinedTeam(p);
    if (p->isAlive() && p->getTeam() != previous) killPlayer(p);
}

void GameServer::showJoinedTeam(KVPlayer* p)
{
    const i32 team = p->getTeam();
    if (team != 1 && team != 2) return;
    LocaleManager& texts = localeManager();
    std::wstring line = toWideString(p->getName()) + L" " + texts.lookupShownText(LocaleAll, "JOINED_THE") +
                        L" " + texts.lookupShownText(LocaleAll, team == 2 ? "ALLIED_TEAM" : "AXIS_TEAM");
    serverMenuHost().addGameMessage(line, team);
}

void GameServer::setLocalPlayerTeam(i32 team)
{
    if (IPlayer* local = kv::game::getLocalPlayer()) setPlayerTeam(local, team);
}

void GameServer::killPlayer(IPlayer* player)
{
    despawnPlayer(player, false);
}

bool GameServer::killPlayer(i32 playerId)
{
    return killPlayerById(playerId);
}

bool GameServer::announceControlObject(KVPlayer* player, i32 connectionId)
{
    if (!player) return false;
    IObject* controlled = player->getVehicle();
    if (controlled == player->getSecondaryObject()) return true;
    const u16 networkId = networkIdOf(controlled);
    if (networkId == 0) return true;
    const u8 id = u8(player->getPlayerId());
    if (connectionId < 0)
    {
        sendToAll(true, [&](u8 client) { messages().postControlObject(client, id, networkId); });
        return true;
    }
    if (!findClient(u8(connectionId))) return false;
    messages().postControlObject(u8(connectionId), id, networkId);
    return true;
}

// ---- objects

IObject* GameServer::createReplicatedObject(IObjectTemplate* objectTemplate, const Vec3& position,
                                            const Vec3& rotation, bool joinedOnly, u16 networkId)
{
    if (!objectTemplate) return nullptr;
    const bool placed = !isZero(position) || !isZero(rotation);
    IObject* o = nullptr;
    if (placed)
        o = Game::createObjectAt(objectTemplate, position, rotation);
    else if ((o = objectTemplate->createObject()))
        o->init(); // not saveable: the game made it (Game::createObjectAt)
    if (!o) return nullptr;
    if (!net::networkableOf(o)) return o;
    if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
        descriptors->registerObject(o, networkId);
    const u32 templateId = objectTemplate->getId();
    const u16 id = networkIdOf(o);
    if (id != 0) runtimeObjects.insert(id);
    sendToAll(joinedOnly, [&](u8 client)
              { messages().postObjectCreated(client, templateId, id, placed, position, rotation); });
    return o;
}

IObject* GameServer::createObjectAt(IObjectTemplate* objectTemplate, const Pos3& position,
                                    const Vec3& rotation)
{
    return createReplicatedObject(objectTemplate, position, rotation, true, 0);
}

bool GameServer::spawnObject(const std::string& templateName)
{
    world::IPlayerManager* m = players();
    if (!m) return false;
    IPlayer* local = nullptr;
    for (IPlayer* p : m->getPlayers())
        if (!p->isRemote())
        {
            local = p;
            break;
        }
    auto* camera =
        local ? queryInterfaceAs<world::IObject>(static_cast<IBase*>(local->getCamera())) : nullptr;
    const Mat4* transform = camera ? camera->getAbsoluteMatrix() : nullptr;
    if (!transform) return false;
    const Vec4& row = transform->rows[3];
    return spawnObjectAt(templateName, Pos3(row.x, row.y, row.z), matrixToYawPitchRoll(*transform));
}

void GameServer::multiSpawnObjects(IObjectTemplate* objectTemplate, i32 count)
{
    multiSpawnedObjects.clear();
    if (!objectTemplate) return;
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    for (i32 i = 0; i < count; ++i)
    {
        IObject* o = objectTemplate->createObject();
        if (!o) continue;
        o->init();
        if (!net::networkableOf(o))
        {
            KV_LOG_ERROR << "MultiSpawned object without network component";
            continue;
        }
        if (descriptors) descriptors->registerObject(o);
        if (const u16 id = networkIdOf(o)) runtimeObjects.insert(id);
        // A kit finishes its set-up: the firearms it holds join the replication.
        if (auto* kit = dynamic_cast<kv::game::KVKit*>(o)) kit->registerContentNetworkables();
        multiSpawnedObjects.push_back(o);
    }
    if (multiSpawnedObjects.empty()) return;
    const u32 templateId = objectTemplate->getId();
    const u16 firstId = networkIdOf(multiSpawnedObjects.front());
    sendToAll(true, [&](u8 client) { messages().postMultiSpawn(client, templateId, firstId, count); });
}

bool GameServer::destroyObjects(IObject* object)
{
    if (!object || object->isRemoved()) return false;
    // The players in the seats of the vehicle the object belongs to die with it.
    if (world::IPlayerControlObject* control = world::findPlayerControlObject(object))
    {
        for (IPlayer* p : occupantsOf(control))
            killPlayer(p);
    }
    // The crew's bodies left in its seats are replicated objects of their own: they go first.
    std::vector<IObject*> bodies;
    world::walkDescendants(object, [&](IObject* c)
    {
        if (templateClassIdOf(c) != ClassIds::KVSoldier || !networkIdOf(c)) return true;
        bodies.push_back(c);
        return false;
    });
    for (IObject* body : bodies)
        destroyObjects(body);
    // A body takes the empty kit it holds along; nobody keeps it as his soldier.
    if (templateClassIdOf(object) == ClassIds::KVSoldier)
        if (auto* body = dynamic_cast<KVSoldier*>(object); body && body->getKitId() != -1)
            if (IObject* kit = objectById(u32(body->getKitId())); kit && kit != object) destroyObjects(kit);
    releaseFromPlayers(object);
    if (const u16 id = networkIdOf(object))
    {
        runtimeObjects.erase(id);
        for (auto& [client, record] : clients)
            setTreeAlwaysInScope(record.endpoint.get(), object, false);
        sendToAll(true, [this, id](u8 client) { messages().postObjectDestroyed(client, id); });
        if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
            descriptors->unregister(id);
    }
    object->remove();
    return true;
}

void GameServer::removeDestroyedObject(IObject* object)
{
    // A part, or a body in a seat, goes with the object it belongs to.
    if (object && !object->getParent()) destroyObjects(object);
}

bool GameServer::destroyObjectById(u16 networkId)
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    return descriptors && destroyObjects(descriptors->getObject(networkId));
}
} // namespace kv::session
