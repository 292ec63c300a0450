#include "net/replication/VoteMessages.h"

#include "net/BitStream.h"

#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
const NetMessageTypeLink<PollVoteMessage> PollVoteMessageLink;
const NetMessageTypeLink<ReservedPairMessage> ReservedPairMessageLink;
const NetMessageTypeLink<SelfKillRequestMessage> SelfKillRequestMessageLink;
const NetMessageTypeLink<RadioChatMessage> RadioChatMessageLink;
const NetMessageTypeLink<AdminCommandMessage> AdminCommandMessageLink;
} // namespace

bool PollVoteMessage::read(BitStream& stream)
{
    choice = u8(stream.readUInt(8));
    kind = stream.readRanged(0, MaxKind);
    return finish(stream);
}

bool PollVoteMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(choice, 8);
    stream.writeRanged(kind, 0, MaxKind);
    return finish(stream);
}

bool ReservedPairMessage::read(BitStream& stream)
{
    first = u8(stream.readUInt(8));
    second = u8(stream.readUInt(8));
    return finish(stream);
}

bool ReservedPairMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(first, 8);
    stream.writeUInt(second, 8);
    return finish(stream);
}

bool SelfKillRequestMessage::read(BitStream& stream)
{
    return finish(stream);
}

bool SelfKillRequestMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    return finish(stream);
}

bool RadioChatMessage::read(BitStream& stream)
{
    code = u16(stream.readUInt(16));
    team = stream.readBool();
    playerId = u8(stream.readUInt(8));
    return finish(stream);
}

bool RadioChatMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    stream.writeUInt(code, 16);
    stream.writeBool(team);
    stream.writeUInt(playerId, 8);
    return finish(stream);
}

bool AdminCommandMessage::set(const char* passwordText, const char* commandText)
{
    if (strnlen(passwordText, PasswordBytes) >= PasswordBytes ||
        strnlen(commandText, CommandBytes) >= CommandBytes)
        return false;
    copyFixedText(password, PasswordBytes, passwordText);
    copyFixedText(command, CommandBytes, commandText);
    return true;
}

bool AdminCommandMessage::read(BitStream& stream)
{
    readFixedText(stream, password, PasswordBytes);
    readFixedText(stream, command, CommandBytes);
    return finish(stream);
}

bool AdminCommandMessage::write(BitStream& stream)
{
    writeTypeId(stream);
    writeFixedText(stream, password, PasswordBytes);
    writeFixedText(stream, command, CommandBytes);
    return finish(stream);
}
} // namespace vesk::tyr3::net
