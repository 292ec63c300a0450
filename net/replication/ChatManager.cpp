/*
 * Queues chat lines for a connection, packs them into packet sections and unpacks received ones.
 * postChat fills the outgoing queue, write empties it from the front, and read appends to the
 * incoming queue; relayChatLine posts a received line to other managers. queuedBytes follows the
 * wire size of the outgoing lines, so each append or removal has to adjust it.
 */
#include "net/replication/ChatManager.h"

#include "foundation/Log.h"
#include "foundation/RateLimiter.h"
#include "net/BitStream.h"
#include "net/replication/SectionHeader.h"

#include <algorithm>
#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
constexpr u32 LengthBits = 6;
constexpr u32 PlayerIdBits = 8;

NetMessageFactoryOf<ChatMessage>& chatFactory()
{
    static NetMessageFactoryOf<ChatMessage> factory;
    return factory;
}
} // namespace

void ChatMessage::setText(const std::string& line)
{
    // The buffer needs one byte beyond MaxTextLength for the closing zero.
    textLength = u32(std::min<size_t>(line.size(), MaxTextLength));
    std::memcpy(text, line.data(), textLength);
    text[textLength] = 0;
}

std::string ChatMessage::shownText() const
{
    return cleanText(std::string(text, std::min(textLength, MaxTextLength)));
}

std::string ChatMessage::cleanText(const std::string& line)
{
    std::string shown;
    // Characters that are not shown are skipped before the length is tested, so they use up none
    // of the limit.
    for (char c : line)
        if (isShownCharacter(c) && shown.size() < MaxTextLength) shown.push_back(c);
    return shown;
}

u32 ChatMessage::wireBytes() const
{
    // This sum must match the fields that write puts out. Ten characters with a player id take 1 +
    // 6 + 80 + 1 + 8 = 96 bits, or 12 bytes; without the id, 11 bytes.
    const u32 bits =
        1 + LengthBits + std::min(textLength, MaxTextLength) * 8 + 1 + (playerId >= 0 ? PlayerIdBits : 0);
    return (bits + 7) / 8;
}

bool ChatMessage::write(BitStream& stream)
{
    stream.beginMarkedWrite();
    const u32 length = std::min(textLength, MaxTextLength);
    stream.writeUInt(teamFlag == TeamChat ? 1u : 0u, 1);
    stream.writeUInt(length, LengthBits);
    if (length) stream.writeBits(text, length * 8);
    stream.writeUInt(playerId >= 0 ? 1u : 0u, 1);
    if (playerId >= 0) stream.writeUInt(u32(playerId), PlayerIdBits);
    // On failure the error is cleared and the marked write cancelled, and the false answer makes
    // ChatManager::write stop with this line still at the front of its queue.
    if (stream.hasFailed())
    {
        stream.getAndClearError();
        stream.cancelMarkedWrite();
        return false;
    }
    stream.endMarkedWrite();
    return true;
}

bool ChatMessage::read(BitStream& stream)
{
    teamFlag = stream.readUInt(1);
    textLength = stream.readUInt(LengthBits);
    // A failed text read leaves an empty line, and the result still comes from finish at the end.
    if (textLength && !stream.readBits(text, textLength * 8)) textLength = 0;
    text[textLength] = 0;
    playerId = stream.readUInt(1) ? i32(stream.readUInt(PlayerIdBits)) : NoPlayer;
    return finish(stream);
}

ChatManager::~ChatManager()
{
    // Lines still queued belong to the manager, received ones as well as unsent ones.
    incoming.destroyAll();
    outgoing.destroyAll();
}

bool ChatManager::postChat(const std::string& text, u32 teamFlag, i32 playerId)
{
    if (text.empty()) return false;
    auto* line = static_cast<ChatMessage*>(chatFactory().create());
    if (!line) return false;
    line->teamFlag = teamFlag;
    line->playerId = playerId;
    line->setText(text);
    outgoing.append(line);
    queuedBytes += line->wireBytes();
    if (outgoing.count <= MaxQueuedLines && queuedBytes <= MaxQueuedBytes) return true;
    // A link that cannot keep up loses its oldest chat, never more than the bounds ask.
    u32 dropped = 0;
    // Either bound alone can force a drop. A line's text and player id must not change while it is
    // queued, or the size subtracted here would differ from the one added.
    while (outgoing.count > MaxQueuedLines || queuedBytes > MaxQueuedBytes)
    {
        ChatMessage* oldest = outgoing.popFront();
        queuedBytes -= oldest->wireBytes();
        destroyNetMessage(oldest);
        ++dropped;
    }
    droppedLines += dropped;
    // One line for a queue that stays behind, not one a post.
    static LogRateLimit behind("chat queues that fall behind", 2);
    // The limiter is a static local, so all managers share it; droppedLines still counts the drops
    // that are not logged.
    if (behind.allow())
        KV_LOG_AT(LogLog) << "Chat for connection " << connection << " falls behind: " << dropped
                          << " of its oldest lines dropped";
    return true;
}

i32 ChatManager::write(BitStream* stream, SentPacketRecord*, u32 budgetBytes)
{
    if (!stream) return 0;
    StreamBudget budget(*stream, budgetBytes);
    const u32 before = stream->getByteSize();
    BitStreamPosition header;
    // The number of lines is not known yet, so the header is reserved now and filled in after the
    // loop.
    if (!reserveSectionHeader(*stream, CountBits, header)) return 0;
    u32 written = 0;
    // A line leaves the queue only after it was written in full; one that does not fit waits for a
    // later packet. Written lines are destroyed at once and not kept for resending.
    while (written < MaxLinesPerPacket && !outgoing.empty() && outgoing.first->write(*stream))
    {
        ChatMessage* sent = outgoing.popFront();
        queuedBytes -= sent->wireBytes();
        destroyNetMessage(sent);
        ++written;
    }
    if (written == 0)
    {
        dropSection(*stream, header, before);
        return 0;
    }
    const u32 width = CountBits;
    fillSectionHeader(*stream, header, &written, &width, 1);
    return grownBytes(*stream, before);
}

bool ChatManager::read(BitStream* stream)
{
    if (!stream) return false;
    const u32 count = stream->readUInt(CountBits);
    if (stream->hasFailed())
    {
        stream->getAndClearError();
        errorState = 2;
        return false;
    }
    for (u32 i = 0; i < count; ++i)
    {
        auto* line = static_cast<ChatMessage*>(chatFactory().create());
        // Lines read before a bad one stay in the incoming queue, even though the call answers
        // false.
        if (!line || !line->read(*stream))
        {
            destroyNetMessage(line);
            errorState = 2;
            return false;
        }
        incoming.append(line);
    }
    return true;
}

u32 relayChatLine(const ChatMessage& line, i32 senderPlayerId, i32 senderTeam,
                  std::span<const ChatRecipient> recipients)
{
    const std::string text(line.text, std::min(line.textLength, ChatMessage::MaxTextLength));
    u32 queued = 0;
    for (const ChatRecipient& r : recipients)
    {
        // Team chat reaches only recipients of the sender's team. The sender is not left out: it
        // gets its own line back if it is in the list.
        if (!r.chat || (line.isTeamChat() && r.team != senderTeam)) continue;
        // The id passed on is the caller's senderPlayerId, not the one in the line. Each recipient
        // queues its own copy, and an empty text is refused by postChat, giving a count of 0.
        if (r.chat->postChat(text, line.teamFlag, senderPlayerId)) ++queued;
    }
    return queued;
}
} // namespace vesk::tyr3::net
