// The game client's side of the server's messages (the handler in the replication layer
// decides, the client acts on the world, the players and the menus), chat and radio, and the
// objects the server asks it to create and destroy.
#include "session/client/GameClient.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "game/GameTexts.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "game/items/ItemInterfaces.h"
#include "game/networkables/GameStateNetworkable.h"
#include "game/networkables/NetworkableBase.h"
#include "game/rules/ObjectSpawner.h"
#include "game/soldier/KVSoldier.h"
#include "io/FileManager.h"
#include "net/replication/ChatManager.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/ObjectTreeWalks.h"
#include "net/replication/VoteMessages.h"
#include "session/KillLine.h"
#include "session/client/ClientServices.h"
#include "session/client/GameClientWorld.h"
#include "session/server/GameServer.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerManager.h"

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
// Handed to endConnection by each refusal in loadServerLevel: a level that is not in our archives,
// a level that fails to start and a template checksum that differs.
constexpr i32 TemplateMismatchPage = 7;
// The one game state that makes afterServerMessage set waitingForServer. Other states are stored
// in gameState and leave the flag as it was.
constexpr u8 ServerRestartState = 5;
// Class id that createRequestedObject tests with castTemplate. An object made from such a template
// gets message 0 before it is activated.
constexpr u32 KitTemplateClassId = 38038;

std::wstring wide(const std::string& text)
{
    return toWideString(text);
}

// "JOINED_THE ALLIED_TEAM" (team 2) or "JOINED_THE AXIS_TEAM" (team 1) after the name.
std::wstring joinedLine(const std::string& name, i32 team)
{
    // Any team but 2 gives the axis text, so a caller that may hold another number has to check it
    // first, as describePlayer does.
    return wide(name) + L" " + clientText("JOINED_THE") + L" " +
           clientText(team == 2 ? "ALLIED_TEAM" : "AXIS_TEAM");
}

// Empties every seat of the world's vehicles that holds the player.
void letGoOfSeats(IPlayer* player)
{
    // The walk covers the whole object map and not just the object the player points at, so a seat
    // that still names him is found even after his own pointer has moved on.
    world::IObjectManager* objects = world::objectManager();
    const auto* all = objects ? objects->getObjects() : nullptr;
    if (!all) return;
    for (const auto& [id, object] : *all)
    {
        world::IPlayerControlObject* part = object ? world::findPlayerControlObject(object) : nullptr;
        if (!part) continue;
        // The control object and its seats each keep a player of their own, so both are tested;
        // clearing one leaves the other as it was.
        if (part->getPlayer() == player) part->removePlayer();
        for (const auto& [seat, position] : part->getSeats())
            if (position && position->getPlayer() == player) position->removePlayer();
    }
}

// The replication networkables of the players and of the game-wide managers this client made.
net::INetworkable* registerAt(net::INetworkable* made, u16 id)
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    // Id 0 means there is no id to register under. The networkable is handed back all the same, so
    // the caller's RefPtr takes it in either case.
    if (!made || !descriptors || id == 0) return made;
    if (auto* base = dynamic_cast<net::NetworkableBase*>(made)) base->setAuthority(false);
    // Whatever held the id is dropped first, so a repeated description of a player, or a manager
    // moved to an id in use, replaces the old entry.
    descriptors->unregister(id);
    descriptors->registerNetworkable(made, id);
    return made;
}
} // namespace

bool GameClient::handleServerMessage(net::NetMessage& message)
{
    // The handler runs first and calls back into this client. Only then does afterServerMessage
    // act, so its cases see the state that the handler left. The result is true for every message,
    // including types that afterServerMessage has no case for.
    net::handleClientMessage(message, session, *this);
    afterServerMessage(message);
    return true;
}

// ---- what the handler leaves to the game

void GameClient::afterServerMessage(const net::NetMessage& message)
{
    // Type ids without a case here need nothing beyond the handler's work and fall through to the
    // default.
    switch (message.getTypeId())
    {
    case net::ClockSyncMessage::TypeId:
    {
        joined = static_cast<const net::ClockSyncMessage&>(message).flag;
        // A clock sync starts the action numbering again. The buffer, the tick counter and the
        // acknowledged tick have to change together: the counter returns to 0, and -1 says that
        // not even tick 0 has been acknowledged yet.
        if (localPlayer && localPlayer->getActionBuffer()) localPlayer->getActionBuffer()->reset(0);
        actionTick = 0;
        lastAckedActionTick = -1;
        break;
    }
    case net::GameStateMessage::TypeId:
    {
        const u8 state = static_cast<const net::GameStateMessage&>(message).value;
        if (state == ServerRestartState) waitingForServer = true;
        gameState = state;
        break;
    }
    case net::WelcomeLineMessage::TypeId:
    {
        const auto& m = static_cast<const net::WelcomeLineMessage&>(message);
        // The index comes from the message, so both ends are checked. Indices 0 to LineCount - 1
        // reach the menu and anything else is dropped without a notice.
        if (m.index >= 0 && m.index < net::WelcomeLineMessage::LineCount)
            clientMenuHost().setWelcomeLine(m.index, m.line);
        break;
    }
    case net::GameSettingsMessage::TypeId:
    {
        const auto& m = static_cast<const net::GameSettingsMessage&>(message);
        // GameClientWorld::simulate copies both values into its step at the start of a tick, so a
        // change takes effect from the next simulated tick.
        externalViews = m.externalViews;
        allowNoseCam = m.allowNoseCam;
        break;
    }
    case net::MapListEntryMessage::TypeId:
    {
        const auto& m = static_cast<const net::MapListEntryMessage&>(message);
        // An entry that is not marked as an addition is ignored, so this case can only make the
        // list longer.
        if (!m.add || !theSetup) break;
        // Only a plain level name reaches the map list and the scripts saved from it.
        if (!kv::game::levelFolderForName(m.levelName).empty()) theSetup->mapList.emplace_back(m.levelName);
        break;
    }
    default:
        break;
    }
}

// ---- sending and the connection

const net::FileCheckValues& GameClient::fileCheckValues()
{
    // The checks are worked out on the first call and kept. A file that changes on disk later does
    // not alter the answer.
    if (!fileChecksComputed)
    {
        // The program, the objects archive and the level archive, as the server checks them; a
        // file we do not have counts as 0.
        ownFileChecks.values[0] = GameServer::programFileCrc();
        const char* const archives[2] = {"Archives/objects.tya", "Archives/Kv2031/Levels/vaze_redo.tya"};
        // Slot 0 belongs to the program, so archive i goes to slot i + 1: the objects archive
        // fills values[1] and the level archive values[2].
        for (i32 i = 0; i < 2; ++i)
            if (!computeFileCrc(archives[i], ownFileChecks.values[i + 1])) ownFileChecks.values[i + 1] = 0;
        fileChecksComputed = true;
    }
    return ownFileChecks;
}

// The rate lives on the connection itself. A call made while there is no connection is lost and is
// not applied to a later one.
void GameClient::setPacketRate(i32 packetsPerSecond)
{
    if (connection) connection->packetRate = packetsPerSecond;
}

u32 GameClient::highestNetworkId()
{
    // The highest id in use, as the server counts it after a restart (-1 when none): the
    // next free id stays above the ids of objects already destroyed.
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    // This depends on the descriptor map being ordered by id, so that its last entry has the
    // highest one: ids 3, 17 and 40 give 40. With none in use the result is 4294967295, and adding
    // 1 to that wraps round to 0.
    if (!descriptors || descriptors->getDescriptorMap().empty()) return u32(-1);
    return descriptors->getDescriptorMap().rbegin()->first;
}

// ---- objects

bool GameClient::createObject(u32 templateId, u16 netId, const Vec3* position, const Vec3* rotation)
{
    // A multi-spawned object has no place yet: it stays hidden until its first ghost update.
    const bool placed = position && rotation;
    // Position and rotation count only as a pair. If either is missing, both are replaced by the
    // default vector and the object is created hidden.
    return createRequestedObject(templateId, placed ? *position : Vec3{}, placed ? *rotation : Vec3{}, netId,
                                 placed);
}

bool GameClient::createRequestedObject(u32 templateId, const Vec3& position, const Vec3& rotation,
                                       u16 networkId, bool visible)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    IObjectTemplate* t = templates ? templates->getTemplateById(templateId) : nullptr;
    if (!t)
    {
        KV_LOG_ERROR << "Template id " << templateId << " not found";
        return false;
    }
    // A template that makes no object ends the request with false, before anything has been
    // registered.
    IObject* o = Game::createObjectAt(t, Pos3(position.x, position.y, position.z), rotation);
    if (!o) return false;
    // The new tree is reset, gives up authority and is registered under the server's id before it
    // is activated, so an object that goes live can already be found by that id.
    net::resetObjectTree(o, true);
    if (auto* base = dynamic_cast<net::NetworkableBase*>(net::networkableOf(o))) base->setAuthority(false);
    if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
        descriptors->registerObject(o, networkId);
    // The templates pointer cannot be null here, because t was obtained through it. The message is
    // sent while the object is still waiting for activateObjectTree.
    if (templates->castTemplate(t, KitTemplateClassId)) o->handleMessage(0, 0);
    net::activateObjectTree(o, true);
    if (!visible) net::hideObject(o);
    return true;
}

bool GameClient::destroyObject(u16 netId)
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    IObject* o = descriptors ? descriptors->getObject(netId) : nullptr;
    // The result is false for an unknown id and also for an object that has already been removed.
    return o && destroyRequestedObject(o);
}

bool GameClient::destroyRequestedObject(IObject* object)
{
    // A repeated request for the same object stops here, before any seat, player reference or
    // network id is touched a second time.
    if (!object || object->isRemoved()) return false;
    // The search starts at the object itself and climbs through its parents, so it finds the
    // vehicle around a seated soldier as well as a vehicle that is itself being destroyed.
    IObject* vehicle = world->enclosingVehicle(object);
    world::IPlayerControlObject* control = queryInterfaceAs<world::IPlayerControlObject>(vehicle);
    // If the object to be destroyed is the driver, the vehicle lets him go first. Otherwise it
    // would go on naming a driver that has been removed.
    if (control && control->getDriver() == object) control->releasePlayer();
    // The players' references and the network id are given up while the object is still whole;
    // remove() has to stay the last step.
    releaseFromPlayers(object);
    if (net::INetworkable* n = net::networkableOf(object))
        if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
            descriptors->unregister(n->getNetworkId());
    object->remove();
    return true;
}

void GameClient::registerLevelNetworkables()
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    if (!descriptors) return;
    // The server registers its two game-wide networkables, then the objects its level scripts
    // made, all under automatic ids; the same steps give the same ids here. The game-wide two
    // move to the ids the server sends.
    globalNetworkables[0] =
        RefPtr<net::INetworkable>(net::makeGameStateNetworkable(kv::game::getSpawnPointManager()));
    globalNetworkables[1] =
        RefPtr<net::INetworkable>(net::makeGameStateNetworkable(kv::game::scoreManager()));
    for (const RefPtr<net::INetworkable>& global : globalNetworkables)
        if (global) descriptors->registerNetworkable(global.get());
    // Objects waiting for removal are cleared out before the automatic ids are handed on. If one
    // leftover object took an id, those registered after it would be shifted by one and no longer
    // match the server's.
    if (world::IObjectManager* objects = world::objectManager()) objects->processRemovals();
    // The server decides the state of these copies.
    for (IObject* o : descriptors->registerExistingObjects())
        if (auto* base = dynamic_cast<net::NetworkableBase*>(net::networkableOf(o)))
            base->setAuthority(false);
}

void GameClient::registerGlobalObjects(u16 spawnPointManagerNetId, u16 scoreManagerNetId)
{
    // The old entries leave the descriptor table before the RefPtrs below are overwritten, since
    // their ids can be read only while the old networkables are still held. An id of 0 means that
    // one was not registered.
    if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
        for (const RefPtr<net::INetworkable>& global : globalNetworkables)
            if (global && global->getNetworkId() != 0) descriptors->unregister(global->getNetworkId());
    // New networkables are made over the same two managers instead of renumbering the old ones. If
    // the server sends 0 for a manager, registerAt leaves its networkable unregistered.
    globalNetworkables[0] = RefPtr<net::INetworkable>(
        registerAt(net::makeGameStateNetworkable(kv::game::getSpawnPointManager()), spawnPointManagerNetId));
    globalNetworkables[1] = RefPtr<net::INetworkable>(
        registerAt(net::makeGameStateNetworkable(kv::game::scoreManager()), scoreManagerNetId));
}

void GameClient::playSpawnEffect(u32 spawnerId)
{
    // The spawned object itself arrives from the server as a created object.
    world::IObjectManager* objects = world::objectManager();
    auto* spawner =
        kv::game::KVObjectSpawner::from(objects ? objects->findObjectSpawner(spawnerId) : nullptr);
    // An unknown spawner costs only the effect, so it is logged and the game carries on.
    if (!spawner)
    {
        KV_LOG_AT(LogLog) << "No object spawner " << spawnerId << " on this client";
        return;
    }
    spawner->playSpawnEffect();
}

// ---- players

i32 GameClient::localPlayerId()
{
    // Player ids are not negative, so -1 cannot be mistaken for a player while the client has none
    // of its own.
    return localPlayer ? localPlayer->getPlayerId() : -1;
}

u8 GameClient::teamOfPlayer(u8 playerId)
{
    KVPlayer* p = findPlayer(playerId);
    // An unknown player gives 0, the same answer as a known player whose team is 0.
    return p ? u8(p->getTeam()) : 0;
}

u16 GameClient::vehicleOfPlayer(u8 playerId)
{
    KVPlayer* p = findPlayer(playerId);
    // The player's control object may be just one part of a vehicle, so the search climbs to the
    // nearest object with the control interface and reports that one's id. If there is none, the
    // control object's own id is used, and 0 if that has no networkable either.
    IObject* vehicle = p ? world->enclosingVehicle(p->getVehicle()) : nullptr;
    net::INetworkable* n = net::networkableOf(vehicle ? vehicle : (p ? p->getVehicle() : nullptr));
    return n ? n->getNetworkId() : 0;
}

bool GameClient::describePlayer(const net::PlayerInfoMessage& info)
{
    const std::string name = info.name;
    KVPlayer* p = nullptr;
    // A description not marked as known is about this client's own player. The method returns this
    // value at its end, so a caller that gets false has either a remote player or a failure.
    const bool own = !info.known;
    if (own)
    {
        // The client holds one own player. A second is refused before anything is created, which
        // leaves the first as he was.
        if (localPlayer)
        {
            KV_LOG_ERROR << "A second own player " << name << " from the server is ignored";
            return false;
        }
        p = createLocalPlayer(info.playerId, name);
        if (!p)
        {
            KV_LOG_ERROR << "Failed to create the requested player";
            return false;
        }
        localPlayer = p;
        if (connection) connection->setPlayer(p);
        p->setRemote(false);
        // The player manager has to be told as well, because soldierSignal asks it for the local
        // player and does not read localPlayer.
        if (world::IPlayerManager* players = world::playerManager()) players->setLocalPlayer(p);
        KV_LOG_AT(LogLog) << "Joined as player " << i32(info.playerId) << " (" << name << ") on team "
                          << i32(info.team);
    }
    else
    {
        // The history gets a line for any team, while the menu shows the notice only for teams 1
        // and 2, the two that joinedLine has words for.
        addHistory(formatString("Player %s joined the game on team %d", name.c_str(), info.team));
        if (info.team == 1 || info.team == 2)
            clientMenuHost().addGameMessage(joinedLine(name, info.team), info.team);
        p = findPlayer(info.playerId);
        if (p == localPlayer) p = nullptr;
        // A remote player who is already known is kept, so a repeated description refreshes his
        // name, team and seats and does not create him again.
        if (!p)
        {
            world::IPlayerManager* players = world::playerManager();
            p = players ? KVPlayer::from(players->createPlayer(KVPlayer::ClassId, name, info.playerId))
                        : nullptr;
            if (!p)
            {
                KV_LOG_ERROR << "Failed to create remote player " << name << " id " << char(info.playerId);
                return false;
            }
            remotePlayers[info.playerId] = p;
        }
        p->setRemote(true);
        p->setBot(info.isBot);
    }
    p->setName(name);
    p->setTeam(info.team);
    p->setSelectedSpawnPoint(-1);
    // The player takes its control object, then its default entry object.
    if (info.controlObjectNetId)
        world->vehicles().enterVehicleById(info.playerId, info.controlObjectNetId, true);
    // An id of 0 means that there is no such object, and the step is skipped.
    if (info.secondaryObjectNetId)
        world->vehicles().enterVehicleById(info.playerId, info.secondaryObjectNetId, true);

    IObject* entry = world->objectByNetId(info.secondaryObjectNetId);
    // The kit is attached here only for a remote player whose entry object is a soldier. A missing
    // entry object also fails this test, because isSoldierObject answers false for null.
    if (!own && info.extraObjectNetId && GameClientWorld::isSoldierObject(entry))
    {
        IObject* kit = world->objectByNetId(info.extraObjectNetId);
        if (auto* item = queryInterfaceAs<world::IItem>(kit))
        {
            // The item is told who picked it up and which soldier carries it, and then the player
            // records its id. Neither happens if the id leads to something that is not an item.
            item->onPickedUp(p, entry);
            p->setKit(info.extraObjectNetId);
        }
    }
    // Two numbers are in play: the map is keyed by player id, while the descriptor table uses
    // playerNumber as the network id. removeRemotePlayer therefore finds the entry by player id
    // and reads the network id from the networkable.
    playerNetworkables[info.playerId] =
        RefPtr<net::INetworkable>(registerAt(net::makeGameStateNetworkable(p), info.playerNumber));
    KV_LOG_AT(LogInfo) << "Player " << name << " id " << i32(info.playerId) << (own ? " (local)" : "")
                       << " on team " << i32(info.team);
    return own;
}

void GameClient::removePlayer(u8 playerId)
{
    KVPlayer* p = findPlayer(playerId);
    // The local player cannot be removed this way; the request is ignored just as for an unknown
    // id.
    if (!p || p == localPlayer) return;
    // The map lets go of the pointer first, since removeRemotePlayer ends by releasing the player
    // and the entry would outlive him.
    remotePlayers.erase(playerId);
    removeRemotePlayer(p);
}

// The departure line came with the handler's notice.
void GameClient::removeRemotePlayer(KVPlayer* player)
{
    const i32 id = player->getPlayerId();
    // Every seat that still holds him (his vehicle's, or his camera's, which may be on its
    // way out) lets him go before he is gone: the HUD reads the seats' players.
    if (id >= 0 && id <= 0xFF) world->vehicles().exitVehicle(u8(id), false);
    letGoOfSeats(player);
    auto it = playerNetworkables.find(id);
    if (it != playerNetworkables.end())
    {
        // The network id is read through the map's own reference, so the entry is erased only
        // after the networkable has been unregistered.
        if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
            if (it->second && it->second->getNetworkId()) descriptors->unregister(it->second->getNetworkId());
        playerNetworkables.erase(it);
    }
    if (world::IPlayerManager* players = world::playerManager()) players->removePlayer(player);
    // This gives up the client's reference, so the pointer must not be used after it.
    player->release();
}

void GameClient::setPlayerName(u8 playerId, const char* name)
{
    world::IPlayerManager* players = world::playerManager();
    IPlayer* p = players ? players->getPlayer(playerId) : nullptr;
    // The change goes through the player manager's renamePlayer and not straight to the player. An
    // unknown id is ignored.
    if (p) players->renamePlayer(p, name);
}

void GameClient::saveProfileName(const char* name)
{
    // The name is set before the options are saved, so that the saved options hold the new one.
    clientMenuHost().setPlayerName(name);
    clientMenuHost().saveGeneralOptions();
}

void GameClient::setPlayerTeam(u8 playerId, u8 team)
{
    if (KVPlayer* p = findPlayer(playerId)) p->setTeam(team);
}

void GameClient::setPlayerDead(u8 playerId, bool dead)
{
    if (KVPlayer* p = findPlayer(playerId)) p->setAlive(!dead);
}

void GameClient::soldierDied(u8 playerId)
{
    // The body follows its replicated hit points; a deployed kit part is no longer his.
    KVPlayer* p = findPlayer(playerId);
    // The soldier is looked for in the secondary object, because the control object can be a
    // vehicle. An unknown player or another kind of object makes the cast null and nothing
    // happens.
    if (auto* soldier = dynamic_cast<kv::game::KVSoldier*>(p ? p->getSecondaryObject() : nullptr))
        soldier->disconnectKitPart();
}

void GameClient::enterVehicle(u8 playerId, u16 vehicleNetId, bool enterFlag)
{
    world->vehicles().enterVehicleById(playerId, vehicleNetId, enterFlag);
}

void GameClient::exitVehicle(u8 playerId, bool flag)
{
    world->vehicles().exitVehicle(playerId, flag);
}

bool GameClient::pickupKit(u8 playerId, u16 kitNetId)
{
    KVPlayer* p = findPlayer(playerId);
    auto* item = queryInterfaceAs<world::IItem>(world->objectByNetId(kitNetId));
    // The pickup fails if the player is unknown, if no object has the id, or if the object is not
    // an item.
    if (!p || !item) return false;
    item->onPickedUp(p, p->getVehicle());
    return true;
}

std::map<u32, u16>* GameClient::statisticOf(u8 playerId, u32 typeId)
{
    world::IPlayerManager* players = world::playerManager();
    KVPlayer* p = players ? KVPlayer::from(players->getPlayer(playerId)) : nullptr;
    // The map is not const, so the caller can change the counts through it. An unknown player
    // gives null, which has to be checked first.
    return p ? p->roundStatisticOf(typeId) : nullptr;
}

void GameClient::soldierSignal()
{
    // The signal is for the local player's soldier, when he has one.
    world::IPlayerManager* players = world::playerManager();
    KVPlayer* local = players ? KVPlayer::from(players->getLocalPlayer()) : nullptr;
    if (auto* soldier = local ? dynamic_cast<kv::game::KVSoldier*>(local->getSecondaryObject()) : nullptr)
        soldier->playSoundEntry26();
}

// ---- what the player sees

void GameClient::showLine(const std::wstring& line, i32 colour, bool toHistory)
{
    // The menu takes the wide text, while the history stores it narrow.
    clientMenuHost().addGameMessage(line, colour);
    if (toHistory) addHistory(toNarrowString(line));
}

void GameClient::showPlayerLine(u8 playerId, const char* key, const char* secondKey)
{
    KVPlayer* p = findPlayer(playerId);
    if (!p) return;
    // The second key only selects the team notice; its text is not read. The words and the colour
    // come from the player's current team, so his team has to be set before the notice is
    // requested.
    if (secondKey)
    {
        // The team join notice: "JOINED_THE" and the team's name, in the team's colour.
        clientMenuHost().addGameMessage(joinedLine(p->getName(), p->getTeam()), p->getTeam());
        return;
    }
    // The vehicle notices are shown only; death, team kill and departure lines are kept too.
    const std::string k = key;
    // Because k is a std::string, these comparisons look at the text. Comparing key itself with a
    // literal would compare addresses.
    const bool history = k != "ENTERED_YOUR_VEHICLE" && k != "LEFT_YOUR_VEHICLE";
    showLine(wide(p->getName()) + L" " + clientText(key), 0, history);
}

void GameClient::showKillLine(u8 playerId, u8 victimId, u32 weaponTemplateId)
{
    KVPlayer* killer = findPlayer(playerId);
    KVPlayer* victim = findPlayer(victimId);
    // The line needs both names, so nothing is shown unless killer and victim are both known. Its
    // colour is the killer's team.
    if (!killer || !victim) return;
    showLine(killLine(killer->getName(), weaponTemplateId, victim->getName()), killer->getTeam(), true);
}

void GameClient::localPlayerDied()
{
    clientMenuHost().setLoadingMode(true);
}

void GameClient::closeInGameMenu()
{
    clientMenuHost().setShowInGameMenu(false);
}

void GameClient::showServerSettings(f32 friendlyFirePercent, f32 secondPercent, bool noseCamOff)
{
    clientMenuHost().showServerSettings(friendlyFirePercent, secondPercent, noseCamOff);
}

void GameClient::showDamageDirection(i32 sector, f32 strength)
{
    clientMenuHost().setHudIndicator(sector, strength);
}

void GameClient::showRadio(u8 playerId, u16 code, bool teamCall)
{
    world::IPlayerManager* players = world::playerManager();
    IPlayer* p = players ? players->getPlayer(playerId) : nullptr;
    if (teamCall)
        clientMenuHost().showTeamRadio(p, code);
    else
        clientMenuHost().showLocalRadio(p, code);
}

// ---- the level

void GameClient::loadServerLevel(const net::ServerInfoMessage& info)
{
    // The file name is appended to the folder without a separator, so the folder has to end in
    // one.
    const std::string folder = kv::game::levelFolderForName(info.levelName);
    io::FileManager* files = io::fileManager();
    // Only a level of our own archives is loaded.
    if (folder.empty() || !files || !files->exists(folder + "Init.con"))
    {
        KV_LOG_ERROR << "The server's level " << info.levelName << " is not one of ours";
        endConnection(TemplateMismatchPage);
        return;
    }
    // The server's values are all stored before startLevel is called, so whatever the start reads
    // from them already belongs to this server.
    levelPath = folder;
    gameModeScript = info.secondText;
    if (theSetup) theSetup->currentLevel = levelPath;
    desertionTime = info.setting1;
    maxNameTagDistance1 = info.rate1;
    maxNameTagDistance2 = info.rate2;
    // The call takes no arguments, so the two distances have to be stored before it.
    if (theSetup) theSetup->applyServerNameTagLimits();
    teamStartTickets[0] = info.setting3;
    teamStartTickets[1] = info.setting4;
    minNrOfPlayers = info.setting5;
    setGamePlayMode(i32(info.setting6));
    timeLimit = info.timeLimit;
    // startLevel reports success or failure only when it returns, so the briefing and the loading
    // screen go up before the call and not after it.
    clientMenuHost().showLoadingBriefing(levelPath);
    clientMenuHost().setLoadingMode(true);
    if (!startLevel())
    {
        // As a join that fails: back to the join page, which says so.
        KV_LOG_ERROR << "The server's level " << info.levelName << " cannot be loaded here";
        // The message is set before the connection ends, so that it is there when the page opens.
        disconnectMessage = "LEVEL_NOT_LOADED";
        endConnection(TemplateMismatchPage);
        return;
    }
    // The checksum is taken after the level has started, so it covers the templates present at
    // that point. A difference ends the connection even though the level itself loaded.
    if (kv::game::computeTemplateNameChecksum() != info.setting2)
    {
        KV_LOG_ERROR << "The object templates differ from the server's";
        endConnection(TemplateMismatchPage);
    }
}

// ---- chat and radio

void GameClient::sendChat(const std::string& text)
{
    // Both are checked before the history is written, so it does not gain a line that could not be
    // handed to the chat.
    if (!localPlayer || !chat()) return;
    addHistory(localPlayer->getName() + ": " + text);
    chat()->postChat(text, 0);
}

void GameClient::sendTeamChat(const std::string& text)
{
    if (!localPlayer || !chat()) return;
    const i32 team = localPlayer->getTeam();
    // Team 1 is tagged red, team 2 blue, and any other team gets no tag. "go" from a player named
    // Ann on team 2 is kept as "Ann [blue]: go".
    const char* tag = team == 1 ? " [red]: " : team == 2 ? " [blue]: " : ": ";
    addHistory(localPlayer->getName() + tag + text);
    chat()->postChat(text, net::ChatMessage::TeamChat);
}

bool GameClient::handleChatItem(const net::ChatMessage& line)
{
    // The id is checked against 0 to 255 before it is narrowed to u8. Without that, 256 would
    // become 0 and the line would be credited to player 0. A line without a sender is shown with
    // no name, in colour 0.
    KVPlayer* sender = line.playerId >= 0 && line.playerId <= 0xFF ? findPlayer(u8(line.playerId)) : nullptr;
    std::wstring text;
    i32 colour = 0;
    if (sender)
    {
        text = wide(sender->getName());
        if (!line.isTeamChat())
            text += L": ";
        else if (sender->getTeam() == 1)
            text += L" [" + clientText("TEAM_CHAT_AXIS") + L"]: ";
        else if (sender->getTeam() == 2)
            text += L" [" + clientText("TEAM_CHAT_ALLIES") + L"]: ";
        // Chat colours lie two above the team numbers, so team 1 gives 3 and team 2 gives 4. The
        // join notices use 1 and 2 directly, which keeps the two kinds of line apart.
        colour = sender->getTeam() + 2;
    }
    text += wide(line.shownText());
    clientMenuHost().addGameMessage(text, colour);
    clientMenuHost().playChatSound();
    addHistory(toNarrowString(text));
    return true;
}

void GameClient::sendRadio(u16 radioId, bool team)
{
    // The call is posted as a message of its own and not through the chat manager, which is why
    // the connection is checked here. Nothing is displayed at this point; showRadio does that for
    // calls it is given.
    if (!localPlayer || !connection) return;
    net::RadioChatMessage radio;
    radio.code = radioId;
    radio.team = team;
    radio.playerId = u8(localPlayer->getPlayerId());
    postMessage(radio);
}
} // namespace kv::session
