/*
 * Builds the messages of the join and filters what a client sends to the server. The label carries
 * the connection's name, and the client derives from it the key that masks its file check. The
 * game description is then queued message by message in one fixed order. On the receiving side,
 * bindRequestToSender decides by type whether a message is kept, and overwrites the player it
 * names with the sender's own. Which types a side handles comes from the process-wide type
 * registry, so registerNetMessageTypes must have run first.
 */
#include "net/replication/JoinSequence.h"

#include "foundation/Log.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/VoteMessages.h"

#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
// A registered type that the side's peer sends: the catalogue's direction.
bool handles(LinkSide side, u32 typeId)
{
    // An id that was never registered has no factory and is handled by neither side. A type with
    // direction Both passes for either side, one with None for neither.
    const NetMessageFactory* factory = NetTypeRegistry::instance().findFactory(typeId);
    return factory && mayArriveAt(factory->direction(), side);
}
} // namespace

ConnectionLabelMessage makeConnectionLabel(const NetStreamConnection& link)
{
    ConnectionLabelMessage label;
    copyFixedText(label.connectionName, ConnectionLabelMessage::NameBytes, link.getConnectionName());
    return label;
}

FileCheckMessage answerConnectionLabel(const ConnectionLabelMessage& label, const FileCheckValues& own)
{
    FileCheckMessage check;
    check.mask(own, connectionKey(label.connectionName));
    return check;
}

bool postGameDescription(NetMessageManager& manager, const GameDescription& d)
{
    bool ok = manager.postMessage(d.serverInfo);
    ClientIdMessage clientId;
    copyFixedText(clientId.clientIdText, ClientIdMessage::TextBytes, d.clientIdText.c_str());
    // The post stands before ok, so an earlier failure does not short-circuit it: the remaining
    // messages are still queued and the result stays false.
    ok = manager.postMessage(clientId) && ok;
    for (const std::string& level : d.mapList)
    {
        MapListEntryMessage entry;
        entry.setLevelName(level.c_str());
        ok = manager.postMessage(entry) && ok;
    }
    // Objects are queued ahead of the players, so an EnterVehicleNotice comes after every
    // CreateObject of the description.
    for (const CreateObjectMessage& object : d.objects)
        ok = manager.postMessage(object) && ok;
    for (const PlayerInGame& player : d.players)
    {
        PlayerInfoMessage info = player.info;
        info.known = true;
        ok = manager.postMessage(info) && ok;
        KillMessage alive;
        alive.kind = KillMessage::AliveAgainKind;
        alive.playerId = info.playerId;
        ok = manager.postMessage(alive) && ok;
        TeamChangeMessage team;
        team.playerId = info.playerId;
        team.team = info.team;
        ok = manager.postMessage(team) && ok;
        // A player on foot takes three messages, one in a vehicle four; two players with one of
        // them driving make seven.
        if (player.vehicleNetId == 0) continue;
        EnterVehicleNoticeMessage enter;
        enter.playerId = info.playerId;
        enter.netId = player.vehicleNetId;
        ok = manager.postMessage(enter) && ok;
    }
    ok = manager.postMessage(d.globalIds) && ok;
    GameStateMessage state;
    state.value = d.gameState;
    ok = manager.postMessage(state) && ok;
    for (size_t i = 0; i < d.welcomeLines.size(); ++i)
    {
        WelcomeLineMessage line;
        // The index is a signed byte: without the limit, place 130 would turn into -126. Lines
        // beyond place 127 all carry 127.
        line.index = i8(std::min<size_t>(i, 127));
        line.setLine(d.welcomeLines[i].c_str());
        ok = manager.postMessage(line) && ok;
    }
    ok = manager.postMessage(d.settings) && ok;
    if (!ok) KV_LOG_ERROR << "The game description could not be queued whole";
    return ok;
}

bool serverHandlesType(u32 typeId)
{
    return handles(LinkSide::Server, typeId);
}

bool clientHandlesType(u32 typeId)
{
    return handles(LinkSide::Client, typeId);
}

void stripControlCharacters(char* name, u32 size)
{
    if (!size) return;
    name[size - 1] = 0;
    char* out = name;
    for (const char* in = name; *in; ++in)
    {
        // Compared as unsigned, bytes from 128 up are kept; as a signed char, 0xE9 would be -23
        // and count as a control character.
        const auto c = u8(*in);
        if (c >= 32 && c != 127) *out++ = *in;
    }
    // Clears the whole tail, not just one terminator, so no removed or shifted bytes stay in the
    // buffer. A tab between A and B in a buffer of 8 leaves AB and six zeros.
    std::memset(out, 0, size_t(name + size - out));
}

bool bindRequestToSender(NetMessage& message, i32 senderPlayerId)
{
    const u32 type = message.getTypeId();
    if (!serverHandlesType(type)) return false;
    // Player 0 is a valid sender, so the flag, not the value 0, tells that there is no player.
    // Both -1 and 300 count as none, since the messages hold the id in one byte.
    const bool hasPlayer = senderPlayerId >= 0 && senderPlayerId <= 0xFF;
    const u8 sender = hasPlayer ? u8(senderPlayerId) : 0;
    switch (type)
    {
    case PlayerInfoMessage::TypeId:
    {
        auto& info = static_cast<PlayerInfoMessage&>(message);
        // Starting from an empty message discards everything else the client filled in, such as a
        // player id or the known flag.
        PlayerInfoMessage joined;
        joined.team = info.team;
        std::memcpy(joined.name, info.name, sizeof joined.name);
        stripControlCharacters(joined.name, sizeof joined.name);
        info = joined;
        return true;
    }
    case PlayerNameChangeMessage::TypeId:
    {
        if (!hasPlayer) return false;
        auto& change = static_cast<PlayerNameChangeMessage&>(message);
        change.playerId = sender;
        stripControlCharacters(change.name, sizeof change.name);
        return true;
    }
    case TeamChangeMessage::TypeId:
        if (!hasPlayer) return false;
        static_cast<TeamChangeMessage&>(message).playerId = sender;
        return true;
    case VehicleRequestMessage::TypeId:
        if (!hasPlayer) return false;
        static_cast<VehicleRequestMessage&>(message).playerId = sender;
        return true;
    case PlayerCreatedAckMessage::TypeId:
        if (!hasPlayer) return false;
        // This message keeps the player id in its value field.
        static_cast<PlayerCreatedAckMessage&>(message).value = sender;
        return true;
    case RadioChatMessage::TypeId:
        if (!hasPlayer) return false;
        static_cast<RadioChatMessage&>(message).playerId = sender;
        return true;
    // These requests are not changed; they only need a sender who has a player.
    case PollVoteMessage::TypeId:
    case SelfKillRequestMessage::TypeId:
    case SpawnSelectionMessage::TypeId:
    case KitSelectionMessage::TypeId:
        return hasPlayer;
    // Other handled types pass unchanged, even from a sender without a player. A new type that
    // names a player or needs one must get its own case above.
    default:
        return true;
    }
}
} // namespace vesk::tyr3::net
