/*
 * Puts the connection and game settings messages on the bit stream and takes them off again, and
 * holds the rules both ends share for check values, id checks, connection types and bandwidth.
 * Each write starts with the type id, which the matching read does not consume, so the id must
 * have been taken from the stream before read is called. After that the two must handle the same
 * fields in the same order and widths. The functions at the end change the packet rate and size
 * kept on the stream connections.
 */
#include "net/replication/ConnectionMessages.h"

#include "foundation/Log.h"
#include "net/BitStream.h"
#include "net/replication/NetGame.h"
#include "net/replication/NetStreamConnection.h"

#include <cmath>
#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
// One link object for each message class of the header, constructed during static initialization.
// Nothing below refers to them by name; a new message class needs its own line here to be linked
// like the others.
const NetMessageTypeLink<ClockSyncMessage> ClockSyncMessageLink;
const NetMessageTypeLink<ConnectionTypeMessage> ConnectionTypeMessageLink;
const NetMessageTypeLink<PacketRateMessage> PacketRateMessageLink;
const NetMessageTypeLink<MapListEntryMessage> MapListEntryMessageLink;
const NetMessageTypeLink<ConnectionLabelMessage> ConnectionLabelMessageLink;
const NetMessageTypeLink<FileCheckMessage> FileCheckMessageLink;
const NetMessageTypeLink<GameSettingsMessage> GameSettingsMessageLink;
const NetMessageTypeLink<WelcomeLineMessage> WelcomeLineMessageLink;
const NetMessageTypeLink<RegressionStatusMessage> RegressionStatusMessageLink;
const NetMessageTypeLink<GameStateMessage> GameStateMessageLink;
const NetMessageTypeLink<TimeLimitMessage> TimeLimitMessageLink;
const NetMessageTypeLink<ServerInfoMessage> ServerInfoMessageLink;
const NetMessageTypeLink<ClientIdMessage> ClientIdMessageLink;
const NetMessageTypeLink<DamageDirectionMessage> DamageDirectionMessageLink;

// A rate as the whole number that travels: truncated into [0, limit], 0 for NaN.
u32 wholeRate(f32 rate, u32 limit)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0.
    if (!(rate > 0.0f)) return 0;
    // Tested before the cast, because converting a float beyond the range of u32 is undefined.
    // With limit 255, 30.9 gives 30 and 300.0 gives 255.
    if (rate >= f32(limit)) return limit;
    return u32(rate);
}
} // namespace

// ---- ClockSyncMessage

bool ClockSyncMessage::read(BitStream& stream)
{
    flag = stream.readBool();
    clock = readFloat(stream);
    return finish(stream);
}

bool ClockSyncMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeBool(flag);
    writeFloat(stream, clock);
    return finish(stream);
}

// ---- ConnectionTypeMessage

bool ConnectionTypeMessage::read(BitStream& stream)
{
    // The range is part of the wire format and must be the same in write. Value 6 can arrive here
    // and is turned down later by applyConnectionType.
    connectionType = stream.readRanged(0, MaxValue);
    return finish(stream);
}

bool ConnectionTypeMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeRanged(connectionType, 0, MaxValue);
    return finish(stream);
}

// ---- MapListEntryMessage

void MapListEntryMessage::setLevelName(const char* text)
{
    copyFixedText(levelName, BufferBytes, text);
    // The length leaves out the terminator and is at most 63, which keeps it inside the buffer and
    // in a u8.
    length = u8(strnlen(levelName, BufferBytes - 1));
}

bool MapListEntryMessage::read(BitStream& stream)
{
    add = stream.readBool();
    length = u8(readCountedText(stream, levelName, BufferBytes));
    return finish(stream);
}

bool MapListEntryMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeBool(add);
    // length is a public field that can be set without setLevelName, so it is limited again to the
    // 63 bytes of text the buffer holds.
    writeCountedText(stream, levelName, std::min<u32>(length, BufferBytes - 1));
    return finish(stream);
}

// ---- ConnectionLabelMessage

bool ConnectionLabelMessage::read(BitStream& stream)
{
    readFixedText(stream, connectionName, NameBytes);
    return finish(stream);
}

bool ConnectionLabelMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    writeFixedText(stream, connectionName, NameBytes);
    return finish(stream);
}

// Reads four bytes whatever they hold, so the name's buffer must have at least four; a terminator
// counts as a zero byte. "ABCD" gives 0x44434241. Going through u8 keeps bytes above 127 from
// being sign-extended.
u32 connectionKey(const char* connectionName)
{
    const auto* b = reinterpret_cast<const u8*>(connectionName);
    return u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
}

// ---- FileCheckMessage

bool FileCheckMessage::read(BitStream& stream)
{
    // The filler takes 73 * 8 = 584 bits ahead of the three check values. It has to be read to
    // reach them, though matches does not look at it.
    stream.readBits(filler, FillerBytes * 8);
    for (u32& check : checks)
        check = stream.readUInt(32);
    return finish(stream);
}

bool FileCheckMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeBits(filler, FillerBytes * 8);
    for (u32 check : checks)
        stream.writeUInt(check, 32);
    return finish(stream);
}

// XOR with the same key undoes itself, so matches can unmask without a second table: own value
// 0x0F with key 0xFF travels as 0xF0, and 0xF0 ^ 0xFF is 0x0F again. Both ends must therefore
// derive the key from the same connection name.
void FileCheckMessage::mask(const FileCheckValues& own, u32 key)
{
    for (u32 i = 0; i < 3; ++i)
        checks[i] = own.values[i] ^ key;
}

bool FileCheckMessage::matches(const FileCheckValues& own, u32 key) const
{
    for (u32 i = 0; i < 3; ++i)
        if ((checks[i] ^ key) != own.values[i]) return false;
    return true;
}

// ---- GameSettingsMessage

bool GameSettingsMessage::read(BitStream& stream)
{
    // The wire order is not the order of the declarations: the first ratio, the two flags, then
    // the second ratio and the two numbers.
    soldierFFRatio = readFloat(stream);
    externalViews = stream.readBool();
    allowNoseCam = stream.readBool();
    secondRatio = readFloat(stream);
    timeLimit = stream.readUInt(32);
    clock = stream.readUInt(32);
    return finish(stream);
}

bool GameSettingsMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    writeFloat(stream, soldierFFRatio);
    stream.writeBool(externalViews);
    stream.writeBool(allowNoseCam);
    writeFloat(stream, secondRatio);
    stream.writeUInt(timeLimit, 32);
    stream.writeUInt(clock, 32);
    return finish(stream);
}

// ---- WelcomeLineMessage

void WelcomeLineMessage::setLine(const char* text)
{
    copyFixedText(line, MaxLength, text);
    // Unlike a map list entry, this length includes the terminator: "hi" gives 3 and an empty line
    // gives 1.
    length = u8(strnlen(line, MaxLength - 1) + 1);
}

bool WelcomeLineMessage::read(BitStream& stream)
{
    // The whole array of 65 bytes is offered, so a text of 64 bytes fits and still leaves room for
    // a terminator.
    length = u8(readCountedText(stream, line, sizeof line));
    index = i8(stream.readSigned(8));
    return finish(stream);
}

bool WelcomeLineMessage::write(BitStream& stream)
{
    // The length counts the terminator, which the buffer always holds.
    line[MaxLength - 1] = 0;
    // Counted from the text itself and not taken from length, so a line filled in directly is sent
    // correctly too. The result lies between 1 and 64.
    const u32 sent = u32(strnlen(line, MaxLength - 1)) + 1;
    writeTypeId(stream);
    writeCountedText(stream, line, sent);
    stream.writeSigned(index, 8);
    return finish(stream);
}

// ---- RegressionStatusMessage

void RegressionStatusMessage::onDelivered(const u32& connectionId)
{
    // The game may be gone by the time the delivery is reported; then the confirmation is dropped.
    if (INetGame* game = currentNetGame()) game->resyncConfirmed(connectionId);
}

bool RegressionStatusMessage::read(BitStream& stream)
{
    status = stream.readUInt(32);
    return finish(stream);
}

bool RegressionStatusMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(status, 32);
    return finish(stream);
}

bool checkRegressionStatus(const RegressionStatusMessage& message, u32 ownHighestId)
{
    if (message.status == ownHighestId) return true;
    KV_LOG_ERROR << " Client has invalid regressionstatus " << ownHighestId << " (server):" << message.status;
    return false;
}

// ---- TimeLimitMessage

bool TimeLimitMessage::read(BitStream& stream)
{
    timeLimit = stream.readUInt(32);
    clock = stream.readUInt(32);
    return finish(stream);
}

bool TimeLimitMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(timeLimit, 32);
    stream.writeUInt(clock, 32);
    return finish(stream);
}

// ---- ServerInfoMessage

bool ServerInfoMessage::read(BitStream& stream)
{
    readFixedText(stream, levelName, TextBytes);
    readFixedText(stream, secondText, TextBytes);
    setting1 = u8(stream.readUInt(8));
    // Fractions do not survive the trip: a rate of 14.9 is sent as 14 and read back as 14.0.
    rate1 = f32(stream.readUInt(8));
    rate2 = f32(stream.readUInt(16));
    setting2 = u8(stream.readUInt(8));
    setting3 = u16(stream.readUInt(16));
    setting4 = u16(stream.readUInt(16));
    setting5 = u8(stream.readUInt(8));
    timeLimit = stream.readUInt(32);
    setting6 = stream.readUInt(32);
    return finish(stream);
}

bool ServerInfoMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    writeFixedText(stream, levelName, TextBytes);
    writeFixedText(stream, secondText, TextBytes);
    stream.writeUInt(setting1, 8);
    stream.writeUInt(wholeRate(rate1, 0xFF), 8);
    stream.writeUInt(wholeRate(rate2, 0xFFFF), 16);
    stream.writeUInt(setting2, 8);
    stream.writeUInt(setting3, 16);
    stream.writeUInt(setting4, 16);
    stream.writeUInt(setting5, 8);
    stream.writeUInt(timeLimit, 32);
    stream.writeUInt(setting6, 32);
    return finish(stream);
}

// ---- ClientIdMessage

bool ClientIdMessage::read(BitStream& stream)
{
    readFixedText(stream, clientIdText, TextBytes);
    return finish(stream);
}

bool ClientIdMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    writeFixedText(stream, clientIdText, TextBytes);
    return finish(stream);
}

std::string makeClientIdText(const std::string& serverText, u32 connectionId)
{
    std::string text = serverText + "_ClientID_" + std::to_string(connectionId);
    // The cut is made at the end, so a long server text shortens the connection id first. Text
    // "Srv" with id 7 gives "Srv_ClientID_7"; 63 characters leave room for the terminator in the
    // message's buffer.
    if (text.size() > ClientIdMessage::TextBytes - 1) text.resize(ClientIdMessage::TextBytes - 1);
    return text;
}

// ---- DamageDirectionMessage

bool DamageDirectionMessage::read(BitStream& stream)
{
    // Three bits hold exactly the sectors 0 to 7.
    sector = u8(stream.readUInt(3));
    strength = u8(stream.readUInt(8));
    return finish(stream);
}

bool DamageDirectionMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(sector, 3);
    stream.writeUInt(strength, 8);
    return finish(stream);
}

// ---- connection types and bandwidth

bool applyConnectionType(NetStreamConnection& link, u32 type, i32 maxType)
{
    // Has to precede the cast to i32, since a large u32 could turn negative there and pass as a
    // low type.
    if (type >= u32(CTNumTypes))
    {
        KV_LOG_ERROR << "Refused connection type " << type << " of connection " << link.getConnection();
        return false;
    }
    i32 taken = i32(type);
    // A maxType outside the known types, such as -1, sets no cap. Type 5 with maxType 3 is taken
    // as 3.
    if (maxType >= 0 && maxType < CTNumTypes && taken > maxType) taken = maxType;
    // Rate and size change only after the link has accepted the type, so a refusal leaves both as
    // they were.
    if (!link.setConnectionType(taken)) return false;
    const ConnectionTypeRow& row = connectionTypeRow(taken);
    link.packetRate = i32(row.serverPacketsPerSecond);
    link.packetSizeBytes = i32(row.serverPacketBytes);
    return true;
}

std::vector<NetStreamConnection*> balancePacketRates(const std::vector<NetStreamConnection*>& clients,
                                                     u32 bandwidthLimit)
{
    std::vector<NetStreamConnection*> lowered;
    if (bandwidthLimit == 0 || clients.empty()) return lowered;
    // Widened before multiplying, so rate times size cannot overflow an i32.
    const auto load = [](const NetStreamConnection* c) { return i64(c->packetRate) * c->packetSizeBytes; };
    i64 total = 0;
    for (const NetStreamConnection* c : clients)
        total += load(c);
    // While the sum fits, nobody is touched, even a client above an equal share.
    if (total <= i64(bandwidthLimit)) return lowered;
    // A limit of 30000 with 3 clients gives shares of 10000. A client at 30 packets of 500 bytes
    // gets 10000 / 30 = 333 bytes; one at 40 packets of 400 would get 250, not above 260, so its
    // rate drops to 35 instead.
    const i64 share = i64(bandwidthLimit / u32(clients.size()));
    for (NetStreamConnection* c : clients)
    {
        if (load(c) <= share || c->packetRate <= 0) continue;
        const i64 packetBytes = share / c->packetRate;
        if (packetBytes > i64(MinBalancedPacketBytes))
            c->packetSizeBytes = i32(packetBytes);
        else if (c->packetRate > MinBalancedPacketRate)
        {
            // The packet size stays as it is, so one pass may leave the sum above the limit; a
            // further call lowers the rate again. A client already at the lowest rate is left
            // alone and not answered.
            c->packetRate = std::max(c->packetRate - PacketRateStep, MinBalancedPacketRate);
            lowered.push_back(c);
        }
    }
    return lowered;
}
} // namespace vesk::tyr3::net
