// SnapshotHistory: the ring of the last 16 replicated states that the game's networkables
// (the player, the spawn point manager, the score manager) keep. The server advances it once
// per replication pass and compares the new state with the one before; a client advances it
// once per update received, starting each new state as a copy of the previous one.
//
//   SnapshotHistory<ScoreSnapshot> history;
//   history.allocate();                         // zeroed, so the first pass sends what differs from 0
//   const ScoreSnapshot& before = history.current();
//   history.advance();                          // server
//   history.advanceForRead(reset);              // client
#pragma once

#include "foundation/Types.h"
#include "net/BitStream.h"

#include <memory>
#include <new>

namespace kv::game
{
using vesk::tyr3::u32;

template <class Snapshot> class SnapshotHistory
{
public:
    static constexpr u32 Size = 16;

    // Zeroed rows; false when there is no memory.
    bool allocate()
    {
        rows.reset(new (std::nothrow) Snapshot[Size]());
        return rows != nullptr;
    }
    bool isAllocated() const { return rows != nullptr; }

    Snapshot& current() { return rows[currentIndex]; }
    Snapshot& previous() { return rows[(currentIndex + Size - 1) % Size]; }

    // Server: the next row becomes current.
    void advance() { currentIndex = (currentIndex + 1) % Size; }

    // Client: restarts on the first read or a reset, keeps at most 16 and starts the new
    // current row as a copy of the one before.
    void advanceForRead(bool reset)
    {
        if (firstRead)
        {
            firstRead = false;
            held = 0;
        }
        else if (reset)
            held = 0;
        if (held == 0)
        {
            currentIndex = 0;
            oldestIndex = 0;
            held = 1;
            return;
        }
        if (held == Size)
        {
            held = Size - 1;
            oldestIndex = (oldestIndex + 1) % Size;
        }
        const u32 before = currentIndex;
        currentIndex = (currentIndex + 1) % Size;
        ++held;
        rows[currentIndex] = rows[before];
    }

    u32 getHeld() const { return held; }
    u32 getCurrentIndex() const { return currentIndex; }
    u32 getOldestIndex() const { return oldestIndex; }

private:
    std::unique_ptr<Snapshot[]> rows;
    bool firstRead = true;
    u32 held = 0;
    u32 currentIndex = 0;
    u32 oldestIndex = 0;
};

// What an update may still take: in read mode the bits left to read; in write mode the
// write limit (or the capacity without one) minus the write position.
inline u32 replicationRoom(const vesk::tyr3::net::BitStream& s)
{
    using vesk::tyr3::net::BitStream;
    if (s.getMode() == BitStream::ReadMode)
        return s.getEndOfData() > s.getReadPosition() ? s.getEndOfData() - s.getReadPosition() : 0;
    const u32 limitBytes = s.getWriteLimitBytes() != 0 ? s.getWriteLimitBytes() : s.getCapacity();
    const vesk::tyr3::u64 limit = vesk::tyr3::u64(limitBytes) * 8;
    return limit > s.getWritePosition() ? u32(limit - s.getWritePosition()) : 0;
}
} // namespace kv::game
