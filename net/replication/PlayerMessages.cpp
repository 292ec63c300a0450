/*
 * Turns player and team messages into bits and back. Each write puts the type id on the stream
 * first and then the fields; the matching read takes the same fields in the same order and widths
 * but no type id, so the stream must already stand past the id when read is called. The two
 * methods of a pair have to change together, since a width or order altered in only one shifts the
 * fields after it. Both end in finish, whose answer goes back to the caller. Received statistics
 * take one more step, from the message's arrays into a map.
 */
#include "net/replication/PlayerMessages.h"

#include "net/BitStream.h"

#include <algorithm>
#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
// One link object for each concrete message class. ByteValueMessage and StatisticsMessage have
// none: they are shared layouts without a TypeId, and the classes derived from them are linked
// instead.
const NetMessageTypeLink<PlayerInfoMessage> PlayerInfoMessageLink;
const NetMessageTypeLink<PlayerLeftMessage> PlayerLeftMessageLink;
const NetMessageTypeLink<PlayerNameChangeMessage> PlayerNameChangeMessageLink;
const NetMessageTypeLink<PlayerCreatedAckMessage> PlayerCreatedAckMessageLink;
const NetMessageTypeLink<FlagCarrierMessage> FlagCarrierMessageLink;
const NetMessageTypeLink<SoldierSignalMessage> SoldierSignalMessageLink;
const NetMessageTypeLink<KillMessage> KillMessageLink;
const NetMessageTypeLink<SpawnSelectionMessage> SpawnSelectionMessageLink;
const NetMessageTypeLink<VehiclesDestroyedStatsMessage> VehiclesDestroyedStatsMessageLink;
const NetMessageTypeLink<BulletsFiredStatsMessage> BulletsFiredStatsMessageLink;
const NetMessageTypeLink<BulletsGivingDamageStatsMessage> BulletsGivingDamageStatsMessageLink;
const NetMessageTypeLink<TeamChangeMessage> TeamChangeMessageLink;
const NetMessageTypeLink<KitSelectionMessage> KitSelectionMessageLink;
} // namespace

// ---- PlayerInfoMessage

bool PlayerInfoMessage::read(BitStream& stream)
{
    // Three bits hold a team from 0 to 7, the next four a spawn group from 0 to 15. The name is
    // declared in the middle of the class but travels last.
    team = u8(stream.readUInt(3));
    spawnGroup = u8(stream.readUInt(4));
    known = stream.readBool();
    playerId = u8(stream.readUInt(8));
    playerNumber = u16(stream.readUInt(16));
    secondaryObjectNetId = u16(stream.readUInt(16));
    controlObjectNetId = u16(stream.readUInt(16));
    extraObjectNetId = u16(stream.readUInt(16));
    isBot = stream.readBool();
    readFixedText(stream, name, NameBytes);
    return finish(stream);
}

bool PlayerInfoMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    // The fields ahead of the name take 3 + 4 + 1 + 8 + 4 * 16 + 1 = 81 bits.
    stream.writeUInt(team, 3);
    stream.writeUInt(spawnGroup, 4);
    stream.writeBool(known);
    stream.writeUInt(playerId, 8);
    stream.writeUInt(playerNumber, 16);
    stream.writeUInt(secondaryObjectNetId, 16);
    stream.writeUInt(controlObjectNetId, 16);
    stream.writeUInt(extraObjectNetId, 16);
    stream.writeBool(isBot);
    writeFixedText(stream, name, NameBytes);
    return finish(stream);
}

// ---- one byte

bool ByteValueMessage::read(BitStream& stream)
{
    // The derived classes add no fields of their own, so this byte is their whole payload.
    value = u8(stream.readUInt(8));
    return finish(stream);
}

bool ByteValueMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(value, 8);
    return finish(stream);
}

// ---- PlayerNameChangeMessage

bool PlayerNameChangeMessage::read(BitStream& stream)
{
    // Clears what an earlier read left, so a shorter name has only zeros after it.
    std::memset(name, 0, sizeof name);
    readCountedText(stream, name, sizeof name);
    playerId = u8(stream.readUInt(8));
    return finish(stream);
}

bool PlayerNameChangeMessage::write(BitStream& stream)
{
    // The length stops at 32 even if no terminator is found by then. The zeroed copy has 33 bytes,
    // so the byte after the text is the terminator that length + 1 sends: "Ace" travels with a
    // count of 4, an empty name with a count of 1.
    const u32 length = u32(strnlen(name, MaxNameLength));
    char text[MaxNameLength + 1] = {};
    std::memcpy(text, name, length);
    writeTypeId(stream);
    writeCountedText(stream, text, length + 1);
    stream.writeUInt(playerId, 8);
    return finish(stream);
}

// ---- FlagCarrierMessage

bool FlagCarrierMessage::read(BitStream& stream)
{
    pickedUp = stream.readBool();
    playerId = u8(stream.readUInt(8));
    return finish(stream);
}

bool FlagCarrierMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeBool(pickedUp);
    stream.writeUInt(playerId, 8);
    return finish(stream);
}

// ---- SoldierSignalMessage

bool SoldierSignalMessage::read(BitStream& stream)
{
    code = u8(stream.readUInt(2));
    return finish(stream);
}

bool SoldierSignalMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(code, 2);
    return finish(stream);
}

// ---- KillMessage

bool KillMessage::read(BitStream& stream)
{
    // The bounds must equal those in write, as they define how the value is coded.
    kind = stream.readRanged(0, MaxKind);
    playerId = u8(stream.readUInt(8));
    // Only a kill carries the next three fields. For another kind they keep the values they had
    // before the read, so check kind before using them.
    if (kind == KillKind)
    {
        otherPlayerId = u8(stream.readUInt(8));
        weaponTemplateId = stream.readUInt(32);
        extra = u8(stream.readUInt(8));
    }
    return finish(stream);
}

bool KillMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeRanged(kind, 0, MaxKind);
    stream.writeUInt(playerId, 8);
    // The same test as in read; kind goes out earlier so that the reader can decide.
    if (kind == KillKind)
    {
        stream.writeUInt(otherPlayerId, 8);
        stream.writeUInt(weaponTemplateId, 32);
        stream.writeUInt(extra, 8);
    }
    return finish(stream);
}

// ---- SpawnSelectionMessage

bool SpawnSelectionMessage::read(BitStream& stream)
{
    // The spawn group takes a full byte here, not the four bits of PlayerInfoMessage.
    spawnGroup = u8(stream.readUInt(8));
    kit = u8(stream.readUInt(8));
    return finish(stream);
}

bool SpawnSelectionMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(spawnGroup, 8);
    stream.writeUInt(kit, 8);
    return finish(stream);
}

// ---- statistics

bool StatisticsMessage::read(BitStream& stream)
{
    lastIndex = u8(stream.readUInt(8));
    playerId = u8(stream.readUInt(8));
    // The loop runs to EntryCount whatever lastIndex says, so the message has one fixed size: 16
    // bits, then ten pairs of 48.
    for (u32 i = 0; i < EntryCount; ++i)
    {
        keys[i] = stream.readUInt(32);
        counts[i] = u16(stream.readUInt(16));
    }
    return finish(stream);
}

bool StatisticsMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(lastIndex, 8);
    stream.writeUInt(playerId, 8);
    for (u32 i = 0; i < EntryCount; ++i)
    {
        stream.writeUInt(keys[i], 32);
        stream.writeUInt(counts[i], 16);
    }
    return finish(stream);
}

void StatisticsMessage::applyTo(std::map<u32, u16>& statistic) const
{
    // lastIndex comes from the wire and can be as high as 255; a value of 200 is cut to 9, the
    // last array slot. The index is inclusive, so 0 still means one entry. Counts replace those in
    // the map rather than adding to them, and keys not named here stay.
    const u32 last = std::min<u32>(lastIndex, EntryCount - 1);
    for (u32 i = 0; i <= last; ++i)
        statistic[keys[i]] = counts[i];
}

// ---- TeamChangeMessage

bool TeamChangeMessage::read(BitStream& stream)
{
    // The team has eight bits here, against three in PlayerInfoMessage.
    team = u8(stream.readUInt(8));
    playerId = u8(stream.readUInt(8));
    return finish(stream);
}

bool TeamChangeMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(team, 8);
    stream.writeUInt(playerId, 8);
    return finish(stream);
}
} // namespace vesk::tyr3::net
