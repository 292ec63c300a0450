#include "game/PlayerActionQueue.h"

#include "input/PlayerInputSnapshot.h"

namespace kv::game
{
namespace
{
PlayerActionEntry numbered(const PlayerActionEntry& entry, i32 sequence)
{
    PlayerActionEntry copy = entry;
    copy.sequence = sequence;
    copy.action.sequence = sequence;
    return copy;
}
} // namespace

PlayerActionQueue::PlayerActionQueue()
{
    current.action = neutralAction();
    current.sequence = -1;
}

PlayerAction PlayerActionQueue::neutralAction()
{
    return PlayerAction(vesk::tyr3::io::PlayerInputSnapshot{});
}

PlayerActionEntry* PlayerActionQueue::append(const PlayerActionEntry& entry)
{
    entries.push_back(numbered(entry, nextSequence));
    ++nextSequence;
    return &entries.back();
}

bool PlayerActionQueue::appendKeepingSequence(const PlayerActionEntry& entry)
{
    entries.push_back(numbered(entry, entry.sequence));
    nextSequence = entry.sequence;
    return true;
}

void PlayerActionQueue::dropBefore(i32 sequence)
{
    if (entries.empty() || sequence < entries.front().sequence) return;
    while (!entries.empty() && entries.front().sequence != sequence)
        entries.pop_front();
}

void PlayerActionQueue::takeFront()
{
    if (entries.empty()) return;
    current = entries.front();
    lastTakenSequence = current.sequence;
    entries.pop_front();
}

void PlayerActionQueue::reset(i32 sequence)
{
    while (!entries.empty())
        entries.pop_front();
    nextSequence = lastTakenSequence = current.sequence = sequence;
    current.action = neutralAction();
}
} // namespace kv::game
