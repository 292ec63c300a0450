// A player's numbered actions in the order they were produced, with the action last taken
// off the front. The client numbers, drops acknowledged entries and replays the rest; the
// server keeps the client's numbers and takes one entry per tick.
//
//   PlayerActionEntry* sent = queue.append({PlayerAction(input)});
//   queue.dropBefore(acknowledged);   // the acknowledged entry stays at the front
//   queue.takeFront();                // now queue.current
//
// The entries live in a ring of fixed capacity, made on the first append: appending and
// taking move nothing, so an entry stays put until it leaves the queue. The client gives up
// its connection long before the ring is full (GameClient::DroppedActionCount) and the
// server takes all but a few entries each frame; an append to a full ring drops the oldest.
#pragma once

#include "net/PlayerAction.h"

#include <cstddef>
#include <iterator>
#include <memory>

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
    static constexpr std::size_t Capacity = 512; // a power of two

    // The entries from front to back.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PlayerActionEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const PlayerActionEntry*;
        using reference = const PlayerActionEntry&;

        const_iterator() = default;
        reference operator*() const { return queue->at(index); }
        pointer operator->() const { return &queue->at(index); }
        const_iterator& operator++()
        {
            ++index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index == other.index; }

    private:
        friend class PlayerActionQueue;
        const_iterator(const PlayerActionQueue* queue, std::size_t index) : queue(queue), index(index) {}
        const PlayerActionQueue* queue = nullptr;
        std::size_t index = 0;
    };

    PlayerActionQueue();
    ~PlayerActionQueue() = default;
    PlayerActionQueue(const PlayerActionQueue&) = delete;
    PlayerActionQueue& operator=(const PlayerActionQueue&) = delete;

    // The action of an all-zero input.
    static PlayerAction neutralAction();

    // Stores a copy numbered nextSequence (the entry's own number is ignored) and raises
    // nextSequence; the stored entry stays put until it leaves the queue.
    PlayerActionEntry* append(const PlayerActionEntry& entry)
    {
        PlayerActionEntry numbered = entry;
        numbered.sequence = numbered.action.sequence = nextSequence;
        PlayerActionEntry* stored = pushBack();
        if (!stored) return nullptr;
        *stored = numbered;
        ++nextSequence;
        return stored;
    }
    // Stores a copy with its own number and makes that number nextSequence (not plus one).
    bool appendKeepingSequence(const PlayerActionEntry& entry);
    // Removes the entries in front of the first one numbered sequence; nothing when sequence
    // is below the front's number, everything when no entry carries it.
    void dropBefore(i32 sequence);
    // The front entry becomes current and leaves the queue; an empty queue stays unchanged.
    void takeFront()
    {
        if (empty()) return;
        current = front();
        lastTakenSequence = current.sequence;
        popFront();
    }
    // Empties the queue and numbers from sequence; current becomes the neutral action.
    void reset(i32 sequence);

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const PlayerActionEntry& front() const { return at(0); }
    // The front entry to change in place; the queue must not be empty.
    PlayerActionEntry& front() { return ring[head]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count}; }

    i32 nextSequence = 0;
    i32 lastTakenSequence = 0;
    PlayerActionEntry current;

private:
    // The i-th entry from the front.
    const PlayerActionEntry& at(std::size_t i) const { return ring[(head + i) & (Capacity - 1)]; }
    // A free place at the back (the oldest entry dropped when the ring is full); null when
    // the ring cannot be made.
    PlayerActionEntry* pushBack()
    {
        if (!ring || count == Capacity) return pushBackSlow();
        ++count;
        return &ring[(head + count - 1) & (Capacity - 1)];
    }
    PlayerActionEntry* pushBackSlow();
    void popFront()
    {
        head = (head + 1) & (Capacity - 1);
        --count;
    }

    std::unique_ptr<PlayerActionEntry[]> ring;
    std::size_t head = 0;
    std::size_t count = 0;
};
} // namespace kv::game
