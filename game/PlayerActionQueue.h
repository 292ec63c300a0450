// A player's numbered actions in the order they were produced, with the action last taken
// off the front. The client numbers, drops acknowledged entries and replays the rest; the
// server keeps the client's numbers and takes one entry per tick.
//
//   PlayerActionEntry* sent = queue.append({PlayerAction(input)});
//   queue.dropBefore(acknowledged);   // the acknowledged entry stays at the front
//   queue.takeFront();                // now queue.current
#pragma once

#include "net/PlayerAction.h"

#include <list>

namespace kv::game
{
using vesk::tyr3::i32;
using vesk::tyr3::net::PlayerAction;

struct PlayerActionEntry
{
    PlayerAction action;
    i32 sequence = 0;
};

class PlayerActionQueue
{
public:
    PlayerActionQueue();
    ~PlayerActionQueue() { reset(0); }
    PlayerActionQueue(const PlayerActionQueue&) = delete;
    PlayerActionQueue& operator=(const PlayerActionQueue&) = delete;

    // The action of an all-zero input.
    static PlayerAction neutralAction();

    // Stores a copy numbered nextSequence (the entry's own number is ignored) and raises
    // nextSequence; the stored entry stays put until it leaves the queue.
    PlayerActionEntry* append(const PlayerActionEntry& entry);
    // Stores a copy with its own number and makes that number nextSequence (not plus one).
    bool appendKeepingSequence(const PlayerActionEntry& entry);
    // Removes the entries in front of the first one numbered sequence; nothing when sequence
    // is below the front's number, everything when no entry carries it.
    void dropBefore(i32 sequence);
    // The front entry becomes current and leaves the queue; an empty queue stays unchanged.
    void takeFront();
    // Empties the queue and numbers from sequence; current becomes the neutral action.
    void reset(i32 sequence);

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    const PlayerActionEntry& front() const { return entries.front(); }
    std::list<PlayerActionEntry>::const_iterator begin() const { return entries.begin(); }
    std::list<PlayerActionEntry>::const_iterator end() const { return entries.end(); }

    std::list<PlayerActionEntry> entries;
    i32 nextSequence = 0;
    i32 lastTakenSequence = 0;
    PlayerActionEntry current;
};
} // namespace kv::game
