/*
 * Turns one server message into changes of the ClientSession and calls on the sink.
 * handleClientMessage filters by type and then offers the message to objectMessage, playerMessage
 * and connectionMessage until one returns true. Each group answers false both for a type it does
 * not list and for a message it refuses, and no type is listed in two groups, so a refused message
 * ends as false. Handlers that concern an existing player ask hasPlayer before they act. Failures
 * to create, destroy or pick up an object are only logged, and the message still counts as
 * handled.
 */
#include "net/replication/ClientMessageHandler.h"

#include "foundation/Log.h"
#include "net/replication/GameStates.h"
#include "net/replication/JoinSequence.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/VoteMessages.h"
#include "world/LevelFolders.h"

#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
// The state the server's end of game sends when its game-over condition holds.
constexpr u8 GameOverState = 5;

// ---- objects

bool takeRange(const CreateObjectRangeMessage& m, IClientMessageSink& client)
{
    // The id follows from the index, not from the number of successes: first id 100 and count 3
    // give 100, 101 and 102. When 101 fails the loop goes on, and the last object still gets the
    // 102 the server knows it by.
    for (u32 i = 0; i < m.count; ++i)
    {
        const u16 netId = u16(m.firstNetId + i);
        if (client.createObject(m.templateId, netId, nullptr, nullptr)) continue;
        KV_LOG_ERROR << "Failed to create requested multispawnedobject templ id " << m.templateId << " index "
                     << i << " net id " << netId;
    }
    return true;
}

bool takeCreate(const CreateObjectMessage& m, IClientMessageSink& client)
{
    // Position and rotation are passed together or not at all; null pointers tell the sink that
    // the message carried no transform.
    const bool placed = m.hasTransform;
    if (!client.createObject(m.templateId, m.netId, placed ? &m.position : nullptr,
                             placed ? &m.rotation : nullptr))
        KV_LOG_ERROR << "Failed to create requested object templ id " << m.templateId << " net id "
                     << m.netId;
    return true;
}

// ---- vehicles

bool isOtherPlayerInLocalVehicle(IClientMessageSink& client, u8 playerId, u16 vehicle)
{
    // Vehicle 0 means on foot, so two players on foot do not count as sharing one. The test for a
    // negative local id must come before the cast to u8, which would turn -1 into player 255.
    const i32 local = client.localPlayerId();
    return vehicle != 0 && local >= 0 && local != playerId && client.vehicleOfPlayer(u8(local)) == vehicle;
}

// The two enter messages share this path. enterFlag is true for EnterVehicleMessage and false for
// the notice, and only the notice can show the line about the local player's vehicle.
bool takeEnter(const PlayerObjectMessage& m, bool enterFlag, IClientMessageSink& client)
{
    if (!client.hasPlayer(m.playerId)) return false;
    client.enterVehicle(m.playerId, m.netId, enterFlag);
    if (!enterFlag && isOtherPlayerInLocalVehicle(client, m.playerId, m.netId))
        client.showPlayerLine(m.playerId, "ENTERED_YOUR_VEHICLE");
    return true;
}

bool takeExit(const ExitVehicleMessage& m, IClientMessageSink& client)
{
    if (!client.hasPlayer(m.playerId)) return false;
    // The vehicle is looked up before exitVehicle, because the line depends on where the player
    // sat before leaving. The line itself is shown only after the exit.
    const u16 vehicle = client.vehicleOfPlayer(m.playerId);
    const bool wasLocalVehicle = isOtherPlayerInLocalVehicle(client, m.playerId, vehicle);
    client.exitVehicle(m.playerId, m.flag);
    if (wasLocalVehicle) client.showPlayerLine(m.playerId, "LEFT_YOUR_VEHICLE");
    return true;
}

// ---- players

bool takePlayerInfo(PlayerInfoMessage& m, IClientMessageSink& client)
{
    // The name is cleaned in place before anything uses it, so both the sink and the log get the
    // stripped text. This is why the message is taken by non-const reference.
    stripControlCharacters(m.name, sizeof m.name);
    const bool own = client.describePlayer(m);
    KV_LOG_AT(LogInfo) << "Player " << m.name << " joined the game on team " << i32(m.team);
    // Only the client's own player is acknowledged, with his id as the value. Descriptions of
    // other players end here.
    if (!own) return true;
    PlayerCreatedAckMessage ack;
    ack.value = m.playerId;
    client.sendToServer(ack);
    return true;
}

bool takeNameChange(PlayerNameChangeMessage& m, IClientMessageSink& client)
{
    if (!client.hasPlayer(m.playerId)) return false;
    stripControlCharacters(m.name, sizeof m.name);
    client.setPlayerName(m.playerId, m.name);
    // The profile is saved only for the local player. While there is none the id is -1, which
    // equals no u8, so nothing is saved.
    if (client.localPlayerId() == m.playerId) client.saveProfileName(m.name);
    return true;
}

bool takeTeamChange(const TeamChangeMessage& m, IClientMessageSink& client)
{
    if (!client.hasPlayer(m.playerId)) return false;
    client.setPlayerTeam(m.playerId, m.team);
    // Any team number is stored, but only 1 (Axis) and 2 (Allied) have a line to show.
    if (m.team == 1 || m.team == 2)
        client.showPlayerLine(m.playerId, "JOINED_THE", m.team == 1 ? "AXIS_TEAM" : "ALLIED_TEAM");
    return true;
}

// Kinds 4 and 5 of a score event both end here and differ only in whether the death line is shown.
// The local player's own handling comes last, when he is already marked dead.
void takeDeath(u8 playerId, bool withLine, IClientMessageSink& client)
{
    client.soldierDied(playerId);
    client.setPlayerDead(playerId, true);
    if (withLine) client.showPlayerLine(playerId, "DEATH");
    if (client.localPlayerId() == playerId) client.localPlayerDied();
}

bool takeScoreEvent(const KillMessage& m, IClientMessageSink& client)
{
    if (!client.hasPlayer(m.playerId)) return false;
    // Every team other than 1 gets the second notice code: kind 0 gives 2 for team 1 and 3
    // otherwise, kind 2 gives 4 or 5.
    const bool teamOne = client.teamOfPlayer(m.playerId) == 1;
    switch (m.kind)
    {
    case 0:
        client.hudNotice(teamOne ? 2 : 3);
        break;
    case 2:
        client.hudNotice(teamOne ? 4 : 5);
        break;
    case KillMessage::KillKind:
        // A kill names two players, so the victim is checked as well before anything changes.
        // playerId is the killer and otherPlayerId the victim. The victim is only marked dead
        // here; soldierDied is called for kinds 4 and 5.
        if (!client.hasPlayer(m.otherPlayerId)) return false;
        client.setPlayerDead(m.otherPlayerId, true);
        client.showKillLine(m.playerId, m.otherPlayerId, m.weaponTemplateId);
        break;
    case 4:
    case 5:
        takeDeath(m.playerId, m.kind == 4, client);
        break;
    case 6:
        client.showPlayerLine(m.playerId, "TEAM_KILL");
        break;
    case KillMessage::AliveAgainKind:
        client.setPlayerDead(m.playerId, false);
        break;
    // Unlisted kinds have no effect but still count as handled.
    default:
        break;
    }
    return true;
}

bool takeStatistics(const StatisticsMessage& m, IClientMessageSink& client)
{
    // Ten entries at most: a later index names none.
    if (m.lastIndex >= StatisticsMessage::EntryCount)
    {
        KV_LOG_AT(LogWarning) << "Statistics message refused: last index " << u32(m.lastIndex);
        return false;
    }
    // The message type selects which of the player's statistics is updated. The sink is asked only
    // for a known player, and a null answer drops the message.
    std::map<u32, u16>* statistic =
        client.hasPlayer(m.playerId) ? client.statisticOf(m.playerId, m.getTypeId()) : nullptr;
    if (!statistic) return false;
    m.applyTo(*statistic);
    return true;
}

// ---- the game description

bool takeServerInfo(const ServerInfoMessage& m, ClientSession& session, IClientMessageSink& client)
{
    // The level name becomes a folder path: only a plain folder name is taken.
    if (world::levelFolderForName(m.levelName).empty()) return false;
    // Reached only with an accepted level name, so a refused message leaves the earlier
    // description untouched. The session is filled before loadServerLevel starts the loading.
    session.serverInfo = m;
    session.levelName = m.levelName;
    session.secondText = m.secondText;
    session.timeLimit = m.timeLimit;
    client.loadServerLevel(m);
    return true;
}

bool takeSettings(const GameSettingsMessage& m, ClientSession& session, IClientMessageSink& client)
{
    session.externalViews = m.externalViews;
    session.allowNoseCam = m.allowNoseCam;
    session.timeLimit = m.timeLimit;
    session.gameClock = m.clock;
    client.setTimeLimit(m.timeLimit);
    client.setGameClock(m.clock);
    // The ratios arrive as fractions and are shown in percent, so 0.5 becomes 50. The last
    // argument is inverted: the page wants to know whether the nose camera is off.
    client.showServerSettings(m.soldierFFRatio * 100.0f, m.secondRatio * 100.0f, !m.allowNoseCam);
    return true;
}

bool takeGameState(u8 state, ClientSession& session, IClientMessageSink& client)
{
    // The old state is kept because the reset depends on the transition: only going from
    // RoundEnded to BeforeRound closes the menu and sets both clocks to zero. Reaching BeforeRound
    // from any other state leaves them running.
    const u8 previous = session.gameState;
    session.gameState = state;
    if (previous == GameState::RoundEnded && state == GameState::BeforeRound)
    {
        client.closeInGameMenu();
        session.gameClock = 0.0;
        client.setGameClock(0.0);
    }
    // gameOver is only ever set here; a later state does not clear it.
    if (state == GameOverState) session.gameOver = true;
    return true;
}

// Writes the session's clock and the game's clock together so that the two stay equal.
void setClock(f64 seconds, ClientSession& session, IClientMessageSink& client)
{
    session.gameClock = seconds;
    client.setGameClock(seconds);
}

bool connectionMessage(NetMessage& message, ClientSession& session, IClientMessageSink& client)
{
    // The type id is the only thing that justifies the unchecked casts below, so each case must
    // cast to the class whose TypeId it names, or to a base of it.
    switch (message.getTypeId())
    {
    case ClockSyncMessage::TypeId:
    {
        const auto& m = static_cast<const ClockSyncMessage&>(message);
        session.clockSyncFlag = m.flag;
        setClock(m.clock, session, client);
        return true;
    }
    case PacketRateMessage::TypeId:
        client.setPacketRate(static_cast<const PacketRateMessage&>(message).value);
        return true;
    case MapListEntryMessage::TypeId:
    {
        const auto& m = static_cast<const MapListEntryMessage&>(message);
        // An entry without the add mark changes nothing. Added names are appended in order of
        // arrival, and duplicates are kept.
        if (m.add) session.mapList.emplace_back(m.levelName);
        return true;
    }
    case ConnectionLabelMessage::TypeId:
        client.sendToServer(answerConnectionLabel(static_cast<const ConnectionLabelMessage&>(message),
                                                  client.fileCheckValues()));
        return true;
    case GameSettingsMessage::TypeId:
        return takeSettings(static_cast<const GameSettingsMessage&>(message), session, client);
    case WelcomeLineMessage::TypeId:
    {
        const auto& m = static_cast<const WelcomeLineMessage&>(message);
        // The index comes from the message, so it is checked against the array on both sides. A
        // line outside the range is ignored, yet the message counts as handled.
        if (m.index >= 0 && m.index < ClientSession::WelcomeLineCount) session.welcomeLines[m.index] = m.line;
        return true;
    }
    case RegressionStatusMessage::TypeId:
        // The server's status is checked against the highest id in use before the id counter is
        // moved. Without a descriptor manager only this check is done.
        checkRegressionStatus(static_cast<const RegressionStatusMessage&>(message),
                              client.highestNetworkId());
        // The server counts its new ids on from its highest one in use: so does this side, so
        // that the further descriptors of a tree it sends take the server's ids here too.
        if (NetworkableDescriptorManager* descriptors = networkableDescriptorManager())
            descriptors->resyncNextId();
        return true;
    case GameStateMessage::TypeId:
        return takeGameState(static_cast<const GameStateMessage&>(message).value, session, client);
    case TimeLimitMessage::TypeId:
    {
        const auto& m = static_cast<const TimeLimitMessage&>(message);
        session.timeLimit = m.timeLimit;
        client.setTimeLimit(m.timeLimit);
        setClock(m.clock, session, client);
        return true;
    }
    case ServerInfoMessage::TypeId:
        return takeServerInfo(static_cast<const ServerInfoMessage&>(message), session, client);
    case ClientIdMessage::TypeId:
        session.clientIdText = static_cast<const ClientIdMessage&>(message).clientIdText;
        return true;
    case DamageDirectionMessage::TypeId:
    {
        const auto& m = static_cast<const DamageDirectionMessage&>(message);
        // Sectors are passed on counting from 1, so sector 0 becomes 1. The strength is scaled by
        // 255: 51 gives 0.2 and 255 gives 1.0.
        client.showDamageDirection(m.sector + 1, f32(m.strength) / 255.0f);
        return true;
    }
    default:
        return false;
    }
}

bool playerMessage(NetMessage& message, IClientMessageSink& client)
{
    switch (message.getTypeId())
    {
    case PlayerInfoMessage::TypeId:
        return takePlayerInfo(static_cast<PlayerInfoMessage&>(message), client);
    case PlayerLeftMessage::TypeId:
    {
        const u8 playerId = static_cast<const PlayerLeftMessage&>(message).value;
        if (!client.hasPlayer(playerId)) return false;
        // The line must come before the removal, because it shows the player's name.
        client.showPlayerLine(playerId, "DISCONNECTED");
        client.removePlayer(playerId);
        return true;
    }
    case PlayerNameChangeMessage::TypeId:
        return takeNameChange(static_cast<PlayerNameChangeMessage&>(message), client);
    case FlagCarrierMessage::TypeId:
    {
        const auto& m = static_cast<const FlagCarrierMessage&>(message);
        if (!client.hasPlayer(m.playerId)) return false;
        client.flagCarrierNotice(m.playerId, m.pickedUp);
        return true;
    }
    case SoldierSignalMessage::TypeId:
        // Only code 0 triggers the signal; other codes are accepted without effect.
        if (static_cast<const SoldierSignalMessage&>(message).code == 0) client.soldierSignal();
        return true;
    case KillMessage::TypeId:
        return takeScoreEvent(static_cast<const KillMessage&>(message), client);
    // The three statistics messages share one base class and one handler, which tells them apart
    // by their type id.
    case VehiclesDestroyedStatsMessage::TypeId:
    case BulletsFiredStatsMessage::TypeId:
    case BulletsGivingDamageStatsMessage::TypeId:
        return takeStatistics(static_cast<const StatisticsMessage&>(message), client);
    case TeamChangeMessage::TypeId:
        return takeTeamChange(static_cast<const TeamChangeMessage&>(message), client);
    case RadioChatMessage::TypeId:
    {
        const auto& m = static_cast<const RadioChatMessage&>(message);
        if (!client.hasPlayer(m.playerId)) return false;
        client.showRadio(m.playerId, m.code, m.team);
        return true;
    }
    default:
        return false;
    }
}

bool objectMessage(NetMessage& message, IClientMessageSink& client)
{
    switch (message.getTypeId())
    {
    case CreateObjectRangeMessage::TypeId:
        return takeRange(static_cast<const CreateObjectRangeMessage&>(message), client);
    case DestroyObjectMessage::TypeId:
        if (!client.destroyObject(static_cast<const DestroyObjectMessage&>(message).netId))
            KV_LOG_ERROR << "Failed to destroy requested object";
        return true;
    case CreateObjectMessage::TypeId:
        return takeCreate(static_cast<const CreateObjectMessage&>(message), client);
    case EnterVehicleMessage::TypeId:
        return takeEnter(static_cast<const PlayerObjectMessage&>(message), true, client);
    case EnterVehicleNoticeMessage::TypeId:
        return takeEnter(static_cast<const PlayerObjectMessage&>(message), false, client);
    case ExitVehicleMessage::TypeId:
        return takeExit(static_cast<const ExitVehicleMessage&>(message), client);
    case PickupKitMessage::TypeId:
    {
        const auto& m = static_cast<const PickupKitMessage&>(message);
        if (!client.hasPlayer(m.playerId)) return false;
        if (!client.pickupKit(m.playerId, m.netId)) KV_LOG_ERROR << "Handle Pickup Failed";
        return true;
    }
    case GlobalObjectIdsMessage::TypeId:
    {
        const auto& m = static_cast<const GlobalObjectIdsMessage&>(message);
        // The ready answer is sent only after both managers' ids are registered, so the server
        // hears of readiness when they are already in place.
        client.registerGlobalObjects(m.spawnPointManagerNetId, m.scoreManagerNetId);
        client.sendToServer(ClientReadyMessage());
        return true;
    }
    case SpawnerEffectMessage::TypeId:
        client.playSpawnEffect(static_cast<const SpawnerEffectMessage&>(message).spawnerId);
        return true;
    default:
        return false;
    }
}
} // namespace

// The message stays the caller's: nothing here destroys it, though handlers may change it in
// place, as with player names. What the session keeps is copied, so the message can be destroyed
// right afterwards.
bool handleClientMessage(NetMessage& message, ClientSession& session, IClientMessageSink& client)
{
    if (!clientHandlesType(message.getTypeId())) return false;
    message.onSent(0, 0);
    return objectMessage(message, client) || playerMessage(message, client) ||
           connectionMessage(message, session, client);
}
} // namespace vesk::tyr3::net
