/*
 * Sends a sliding window of the newest player actions and unpacks it at the other end. pushAction
 * fills the window, write puts all of it into a section each time, and read passes on only actions
 * numbered above the last one taken, which drops the repeats. Only the first sequence number
 * travels and read counts up from it, so actions must be pushed with consecutive numbers. Received
 * actions go to one sink shared by all managers.
 */
#include "net/replication/PlayerActionManager.h"

#include "foundation/Log.h"
#include "foundation/RateLimiter.h"
#include "net/BitStream.h"
#include "net/replication/SectionHeader.h"

#include <algorithm>

namespace vesk::tyr3::net
{
namespace
{
class DroppingSink final : public IPlayerActionSink
{
public:
    void appendPlayerAction(IPlayer*, const PlayerAction&) override {}
};

IPlayerActionSink*& installedSink()
{
    static IPlayerActionSink* sink = nullptr;
    return sink;
}

} // namespace

IPlayerActionSink& playerActionSink()
{
    static DroppingSink standIn;
    IPlayerActionSink* sink = installedSink();
    return sink ? *sink : standIn;
}

void setPlayerActionSink(IPlayerActionSink* sink)
{
    installedSink() = sink;
}

PlayerActionManager::PlayerActionManager() = default;

bool PlayerActionManager::pushAction(const PlayerAction& action)
{
    // Saturates at 4, enough to show that the oldest of three was never written. After pushes a,
    // b, c, d with no write between, the fourth makes it 4 and a is folded into b, leaving a+b, c,
    // d.
    unwritten = std::min(unwritten + 1, HistorySize + 1);
    if (historyCount < HistorySize)
    {
        history[historyCount++] = action;
        return true;
    }
    // An oldest action no packet carried yet goes into the next one: a client whose frames
    // make more ticks than the history holds still sends a press of a single tick.
    if (unwritten > HistorySize) history[1] = foldActions(history[0], history[1]);
    for (u32 i = 1; i < HistorySize; ++i)
        history[i - 1] = history[i];
    history[HistorySize - 1] = action;
    return true;
}

i32 PlayerActionManager::write(BitStream* stream, SentPacketRecord*, u32 budgetBytes)
{
    if (!player || !stream) return 0;
    StreamBudget budget(*stream, budgetBytes);
    const u32 before = stream->getByteSize();
    BitStreamPosition header;
    if (!reserveSectionHeader(*stream, CountBits, header)) return 0;
    if (historyCount == 0)
    {
        dropSection(*stream, header, before);
        return 0;
    }
    stream->writeSigned(history[0].sequence, 32);
    u32 written = 0;
    for (u32 i = 0; i < historyCount && !stream->hasFailed(); ++i)
    {
        for (u16 axis : history[i].axes)
            stream->writeUInt(axis, PlayerAction::AxisBits);
        stream->writeUInt(history[i].buttons, 32);
        if (!stream->hasFailed()) ++written;
    }
    // A failed write leaves unwritten as it was, so these actions still count as unsent in
    // pushAction.
    if (stream->hasFailed())
    {
        stream->getAndClearError();
        KV_LOG_ERROR << "PlayerActionManager failed to write stream size " << stream->getByteSize()
                     << " numNewActions " << written;
        errorState = 2;
        dropSection(*stream, header, before);
        return 0;
    }
    const u32 value = historyCount, width = CountBits;
    fillSectionHeader(*stream, header, &value, &width, 1);
    unwritten = 0;
    return grownBytes(*stream, before);
}

bool PlayerActionManager::read(BitStream* stream)
{
    if (!stream) return false;
    const u32 count = stream->readUInt(CountBits);
    // Four bits can announce up to 15 actions, so the count is checked before anything is stored
    // in receiveBuffer.
    if (!stream->hasFailed() && count > HistorySize)
    {
        static LogRateLimit longSections("player action sections too long");
        if (longSections.allow()) KV_LOG_ERROR << "Player action section announces " << count << " actions";
        errorState = 2;
        return false;
    }
    const i32 first = count ? stream->readSigned(32) : 0;
    for (u32 i = 0; i < count && !stream->hasFailed(); ++i)
    {
        PlayerAction& action = receiveBuffer[i];
        for (u16& axis : action.axes)
            axis = u16(stream->readUInt(PlayerAction::AxisBits));
        action.buttons = stream->readUInt(32);
        action.buttonsHigh = 0;
        // Added as unsigned because signed overflow would be undefined.
        action.sequence = i32(u32(first) + i);
    }
    if (stream->hasFailed())
    {
        stream->getAndClearError();
        errorState = 2;
        return false;
    }
    // Delivery starts only after the whole section has parsed, so a truncated one hands over
    // nothing. With 11 as the last sequence, a section of 10, 11, 12 delivers just 12.
    for (u32 i = 0; i < count; ++i)
    {
        if (receiveBuffer[i].sequence <= lastReceivedSequence) continue;
        lastReceivedSequence = receiveBuffer[i].sequence;
        playerActionSink().appendPlayerAction(player, receiveBuffer[i]);
    }
    return true;
}
} // namespace vesk::tyr3::net
