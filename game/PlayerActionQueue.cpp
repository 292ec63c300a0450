/*
 * Holds the rarer operations of the action ring, beside the inline append and take. Positions wrap
 * by masking with Capacity - 1, and head and count alone say which entries are live.
 */
#include "game/PlayerActionQueue.h"

#include "foundation/Log.h"
#include "input/PlayerInputSnapshot.h"

#include <new>

namespace kv::game
{
PlayerActionQueue::PlayerActionQueue()
{
    current.action = neutralAction();
    // One below the first number append hands out, 0.
    current.sequence = -1;
}

PlayerAction PlayerActionQueue::neutralAction()
{
    return PlayerAction(vesk::tyr3::io::PlayerInputSnapshot{});
}

PlayerActionEntry* PlayerActionQueue::pushBackSlow()
{
    if (!ring)
    {
        ring.reset(new (std::nothrow) PlayerActionEntry[Capacity]);
        if (!ring) return nullptr;
    }
    if (count == Capacity)
    {
        KV_LOG_AT(vesk::tyr3::LogWarning) << "PlayerActionQueue: full, the oldest action is dropped";
        // Frees the slot used next: with head 5 and 512 entries, head becomes 6 and the new entry
        // lands at (6 + 511) & 511 = 5.
        popFront();
    }
    ++count;
    return &ring[(head + count - 1) & (Capacity - 1)];
}

bool PlayerActionQueue::appendKeepingSequence(const PlayerActionEntry& entry)
{
    if (PlayerActionEntry* stored = pushBack())
    {
        *stored = entry;
        stored->action.sequence = entry.sequence;
    }
    nextSequence = entry.sequence;
    return true;
}

void PlayerActionQueue::dropBefore(i32 sequence)
{
    // A late, older acknowledgement must not empty the queue.
    if (empty() || sequence < front().sequence) return;
    while (!empty() && front().sequence != sequence)
        popFront();
}

void PlayerActionQueue::reset(i32 sequence)
{
    head = count = 0;
    nextSequence = lastTakenSequence = current.sequence = sequence;
    current.action = neutralAction();
}
} // namespace kv::game
