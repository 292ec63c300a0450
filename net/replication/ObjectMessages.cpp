/*
 * Puts the messages about object creation, vehicles, kits and level objects on the wire and takes
 * them off again. Each write sends the message type id first, then the fields, and ends with
 * finish(), whose result it returns; the matching read begins at the first field, after the type
 * id. Nothing in the stream names the fields, so both sides must agree on order and bit widths.
 * The two creation messages also act on delivery, when they report the new network ids to the
 * current game for that connection.
 */
#include "net/replication/ObjectMessages.h"

#include "net/BitStream.h"
#include "net/replication/NetGame.h"

#include <algorithm>

namespace vesk::tyr3::net
{
namespace
{
// These constants are never referred to by name; they exist for what their construction does
// during static initialisation, before main.
const NetMessageTypeLink<CreateObjectRangeMessage> CreateObjectRangeMessageLink;
const NetMessageTypeLink<DestroyObjectMessage> DestroyObjectMessageLink;
const NetMessageTypeLink<CreateObjectMessage> CreateObjectMessageLink;
const NetMessageTypeLink<EnterVehicleMessage> EnterVehicleMessageLink;
const NetMessageTypeLink<EnterVehicleNoticeMessage> EnterVehicleNoticeMessageLink;
const NetMessageTypeLink<ExitVehicleMessage> ExitVehicleMessageLink;
const NetMessageTypeLink<PickupKitMessage> PickupKitMessageLink;
const NetMessageTypeLink<VehicleRequestMessage> VehicleRequestMessageLink;
const NetMessageTypeLink<GlobalObjectIdsMessage> GlobalObjectIdsMessageLink;
const NetMessageTypeLink<ClientReadyMessage> ClientReadyMessageLink;
const NetMessageTypeLink<SpawnerEffectMessage> SpawnerEffectMessageLink;
} // namespace

// ---- CreateObjectRangeMessage

void CreateObjectRangeMessage::onDelivered(const u32& connectionId)
{
    INetGame* game = currentNetGame();
    if (!game) return;
    // The ids of a range are consecutive, so they are rebuilt by counting: firstNetId 600 with
    // count 3 reports 600, 601 and 602.
    for (u32 i = 0; i < count; ++i)
        game->objectCreatedOnConnection(connectionId, u16(firstNetId + i));
}

bool CreateObjectRangeMessage::read(BitStream& stream)
{
    templateId = stream.readUInt(32);
    firstNetId = u16(stream.readUInt(16));
    count = stream.readUInt(4);
    return finish(stream);
}

// One range costs 52 bits after the type id, however many objects it covers, against at least 49
// bits for every single CreateObjectMessage.
bool CreateObjectRangeMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(templateId, 32);
    stream.writeUInt(firstNetId, 16);
    // The caller's cancelled marked write takes back what went in.
    if (count > MaxCount) return false;
    stream.writeUInt(count, 4);
    return finish(stream);
}

// Cuts a run of ids into pieces that write() accepts. For MaxCount + 2 objects from id 600, the
// first message covers MaxCount ids and the second starts at 600 + MaxCount with a count of 2. A
// count of 0 gives an empty list.
std::vector<CreateObjectRangeMessage> splitObjectRange(u32 templateId, u16 firstNetId, u32 count)
{
    std::vector<CreateObjectRangeMessage> messages;
    for (u32 done = 0; done < count;)
    {
        CreateObjectRangeMessage& m = messages.emplace_back();
        m.templateId = templateId;
        m.firstNetId = u16(firstNetId + done);
        m.count = std::min(count - done, CreateObjectRangeMessage::MaxCount);
        done += m.count;
    }
    return messages;
}

// ---- DestroyObjectMessage

bool DestroyObjectMessage::read(BitStream& stream)
{
    netId = u16(stream.readUInt(16));
    return finish(stream);
}

bool DestroyObjectMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(netId, 16);
    return finish(stream);
}

// ---- CreateObjectMessage

void CreateObjectMessage::onDelivered(const u32& connectionId)
{
    if (INetGame* game = currentNetGame()) game->objectCreatedOnConnection(connectionId, netId);
}

bool CreateObjectMessage::read(BitStream& stream)
{
    templateId = stream.readUInt(32);
    netId = u16(stream.readUInt(16));
    hasTransform = stream.readBool();
    // Without a transform the vectors are reset, so a message object that is read into again does
    // not keep the values of the previous one.
    position = hasTransform ? stream.readVec3() : Vec3();
    rotation = hasTransform ? stream.readVec3() : Vec3();
    return finish(stream);
}

bool CreateObjectMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(templateId, 32);
    stream.writeUInt(netId, 16);
    stream.writeBool(hasTransform);
    // The flag goes out before the vectors because the reader decides by it whether to expect
    // them; an object without a transform spends one bit here.
    if (hasTransform)
    {
        stream.writeVec3(position);
        stream.writeVec3(rotation);
    }
    return finish(stream);
}

// ---- the player and object layout

bool PlayerObjectMessage::read(BitStream& stream)
{
    playerId = u8(stream.readUInt(8));
    netId = u16(stream.readUInt(16));
    return finish(stream);
}

bool PlayerObjectMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(playerId, 8);
    stream.writeUInt(netId, 16);
    return finish(stream);
}

// ---- ExitVehicleMessage

bool ExitVehicleMessage::read(BitStream& stream)
{
    // The flag comes before the player id, unlike the layout above, which starts with the player
    // id and has no flag.
    flag = stream.readBool();
    playerId = u8(stream.readUInt(8));
    return finish(stream);
}

bool ExitVehicleMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeBool(flag);
    stream.writeUInt(playerId, 8);
    return finish(stream);
}

// ---- GlobalObjectIdsMessage

bool GlobalObjectIdsMessage::read(BitStream& stream)
{
    // Both ids are 16 bits wide, so swapping them on one side would still read without an error
    // and exchange the two managers.
    spawnPointManagerNetId = u16(stream.readUInt(16));
    scoreManagerNetId = u16(stream.readUInt(16));
    return finish(stream);
}

bool GlobalObjectIdsMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(spawnPointManagerNetId, 16);
    stream.writeUInt(scoreManagerNetId, 16);
    return finish(stream);
}

// ---- ClientReadyMessage

bool ClientReadyMessage::read(BitStream& stream)
{
    // There are no fields; the arrival of the type id is the whole message.
    return finish(stream);
}

bool ClientReadyMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    return finish(stream);
}

// ---- SpawnerEffectMessage

bool SpawnerEffectMessage::read(BitStream& stream)
{
    spawnerId = stream.readUInt(8);
    return finish(stream);
}

bool SpawnerEffectMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    // Held in 32 bits, sent in 8.
    stream.writeUInt(spawnerId & 0xFFu, 8);
    return finish(stream);
}
} // namespace vesk::tyr3::net
