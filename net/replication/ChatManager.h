// Chat lines between a client and the server: sent at most once, without acknowledgement,
// up to 16 a packet; a line that does not fit waits for the next packet with those behind it.
// The client posts what its player types, the server the lines it relays with the id of the
// player they come from. The lines waiting to go are bounded in number and in bytes: when a
// new line finds no room, the oldest ones go.
//
//   chat->postChat("hello", 0);                       // client: to everyone
//   while (ChatMessage* line = chat->popIncomingChat()) { show(*line); destroyNetMessage(line); }
#pragma once

#include "net/replication/NetMessage.h"
#include "net/replication/StreamManager.h"

#include <span>
#include <string>

namespace vesk::tyr3::net
{
class ChatMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = UnregisteredTypeId;
    // Chat lines travel in their own section, which both ends send.
    static constexpr MessageDirection Direction = MessageDirection::Both;
    static constexpr u32 TextCapacity = 64;
    static constexpr u32 MaxTextLength = TextCapacity - 1;
    static constexpr u32 TeamChat = 1;
    static constexpr i32 NoPlayer = -1;

    u32 getTypeId() const override { return TypeId; }
    // One line; a line that does not fit leaves no bits behind.
    bool write(BitStream& stream) override;
    bool read(BitStream& stream) override;
    // At most 63 characters.
    void setText(const std::string& text);
    bool isTeamChat() const { return teamFlag == TeamChat; }
    // The received text as shown: at most 63 characters, control characters dropped.
    std::string shownText() const;
    // A line as a sender shows and sends it: control characters dropped, then cut to 63.
    static std::string cleanText(const std::string& text);
    // The bytes the line takes on the wire (its bits rounded up).
    u32 wireBytes() const;
    // Whether a character stays in a shown line (no control character).
    static bool isShownCharacter(char c) { return static_cast<unsigned char>(c) >= 32 && c != 127; }

    u32 teamFlag = 0;
    char text[TextCapacity] = {};
    u32 textLength = 0;
    i32 playerId = NoPlayer;
};

class ChatManager final : public StreamManager
{
public:
    static constexpr u32 CountBits = 5;
    static constexpr u32 MaxLinesPerPacket = 16;
    // Lines waiting to go, at most, and their wire bytes at most.
    static constexpr u32 MaxQueuedLines = 256;
    static constexpr u32 MaxQueuedBytes = 16 * 1024;

    ChatManager() = default;
    ~ChatManager() override;

    bool read(BitStream* stream) override;
    void packetDelivered(const SentPacketRecord*, const bool*) override {}
    i32 write(BitStream* stream, SentPacketRecord* record, u32 budgetBytes) override;

    // Queues a line (cut to 63 characters); false for an empty text or when no record can be
    // had. The client leaves the player id out, the server names the speaker. The oldest lines
    // waiting are dropped while the queue is beyond its bounds.
    bool postChat(const std::string& text, u32 teamFlag, i32 playerId = ChatMessage::NoPlayer);
    // The oldest received line, now the caller's; null when none.
    ChatMessage* popIncomingChat() { return incoming.popFront(); }
    u32 getOutgoingCount() const { return outgoing.count; }
    u32 getQueuedBytes() const { return queuedBytes; }
    // Lines dropped unsent because the queue was full.
    u64 getDroppedLines() const { return droppedLines; }

private:
    NetMessageListOf<ChatMessage> incoming;
    NetMessageListOf<ChatMessage> outgoing;
    u32 queuedBytes = 0;
    u64 droppedLines = 0;
};

// One connection the server may relay a chat line to.
struct ChatRecipient
{
    ChatManager* chat = nullptr;
    i32 team = -1;
};
// Relays a line a client sent: to every recipient, or for team chat to those of the
// sender's team. The line goes out under the sender's own id whatever the client wrote.
// Answers the number of recipients it was queued for.
u32 relayChatLine(const ChatMessage& line, i32 senderPlayerId, i32 senderTeam,
                  std::span<const ChatRecipient> recipients);
} // namespace vesk::tyr3::net
