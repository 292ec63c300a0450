// UnconfirmedHistory: what the server remembers of each host whose unconfirmed connections
// ended without a confirm. A place that lapsed (held to its time-out) was the host's choice:
// two lapses lately bar the host for a while that doubles with each further one. A place that
// gave way to a newcomer was not, and bars nothing; but how long a host's places have gone on
// ending unconfirmed without a break tells a crowd that keeps coming back from a newcomer,
// and the server's oldest such record is the first to give way. A record is forgotten once
// it has been quiet for MemoryMs and bars nothing.
//
// The table is bounded. When it is full, the forgotten records go first, then, down to three
// quarters of the bound, those with the shortest history: one sweep makes room for a quarter
// of the bound, so a flood of new hosts costs a sweep per many records, and the long-standing
// records stay.
//
//   history.noteGivenWay(host, now);
//   if (history.isBarred(host, now)) refuse();
//   if (history.standing(a, now) > history.standing(b, now)) a gives way first;
#pragma once

#include "foundation/Types.h"

#include <cstddef>
#include <unordered_map>

namespace vesk::tyr3::net
{
class UnconfirmedHistory
{
public:
    // The first bar (at the second lapse), doubling with each further one up to the longest.
    static constexpr u32 FirstBarMs = 1000;
    static constexpr u32 LongestBarMs = 60000;
    // Quiet this long, a record is forgotten; a gap this long breaks a record's history.
    static constexpr u32 MemoryMs = 120000;

    explicit UnconfirmedHistory(std::size_t capacity) : capacity(capacity > 0 ? capacity : 1) {}

    // An unconfirmed place of the host gave way to a newcomer.
    void noteGivenWay(u32 host, u32 now);
    // An unconfirmed place of the host timed out.
    void noteLapse(u32 host, u32 now);
    // The host's lapses that still count (0 once forgotten).
    u32 recentLapses(u32 host, u32 now) const;
    bool isBarred(u32 host, u32 now) const;
    // How long the host's places have gone on ending unconfirmed without a break, plus one
    // millisecond; 0 when it has no such record.
    u32 standing(u32 host, u32 now) const;

    std::size_t size() const { return records.size(); }
    void clear() { records.clear(); }

private:
    struct Record
    {
        // The last place that ended unconfirmed, and the history up to it.
        u32 last = 0;
        u32 span = 0;
        u32 lapses = 0;
        u32 lastLapse = 0;
        u32 barredUntil = 0;
    };

    // The host's record, its history carried on to now (a new one when it had none).
    Record& recordFor(u32 host, u32 now);
    void makeRoom(u32 now);
    static bool isQuiet(const Record& record, u32 now) { return now - record.last > MemoryMs; }
    // A bar is shorter than the memory: a quiet record bars nothing.
    static bool bars(const Record& record, u32 now)
    {
        return !isQuiet(record, now) && i32(record.barredUntil - now) > 0;
    }
    static u32 historyOf(const Record& record, u32 now);

    std::unordered_map<u32, Record> records;
    std::size_t capacity;
};
} // namespace vesk::tyr3::net
