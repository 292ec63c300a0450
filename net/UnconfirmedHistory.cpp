/*
 * Keeps one record per host and answers from it whether the host is barred and how long its run of
 * unconfirmed endings is. Both note methods go through recordFor, which creates, restarts or
 * extends the record. The const queries change nothing and check the age themselves, so a stale
 * record can stay in the table until makeRoom sweeps it.
 */
#include "net/UnconfirmedHistory.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace vesk::tyr3::net
{
void UnconfirmedHistory::noteGivenWay(u32 host, u32 now)
{
    recordFor(host, now);
}

void UnconfirmedHistory::noteLapse(u32 host, u32 now)
{
    Record& record = recordFor(host, now);
    // Lapses age by their own stamp, because noteGivenWay can keep the record alive long after the
    // last lapse.
    record.lapses = (now - record.lastLapse > MemoryMs ? 0 : record.lapses) + 1;
    record.lastLapse = now;
    if (record.lapses < 2) return;
    // Lapse 2 bars for 1000 ms, lapse 3 for 2000, lapse 7 for 32000; from lapse 8 on the cap of
    // 60000 holds. The shift stops at 16 so that the product stays within u32.
    const u32 bar = std::min(FirstBarMs << std::min(record.lapses - 2, 16u), LongestBarMs);
    if (i32(now + bar - record.barredUntil) > 0) record.barredUntil = now + bar;
}

u32 UnconfirmedHistory::recentLapses(u32 host, u32 now) const
{
    const auto found = records.find(host);
    if (found == records.end() || now - found->second.lastLapse > MemoryMs) return 0;
    return found->second.lapses;
}

bool UnconfirmedHistory::isBarred(u32 host, u32 now) const
{
    const auto found = records.find(host);
    return found != records.end() && bars(found->second, now);
}

u32 UnconfirmedHistory::standing(u32 host, u32 now) const
{
    const auto found = records.find(host);
    return found != records.end() ? historyOf(found->second, now) : 0;
}

u32 UnconfirmedHistory::historyOf(const Record& record, u32 now)
{
    // The added one tells a record with span 0 from no record; the limit before it keeps a full
    // span from wrapping to 0.
    return isQuiet(record, now) ? 0 : std::min(record.span, std::numeric_limits<u32>::max() - 1) + 1;
}

UnconfirmedHistory::Record& UnconfirmedHistory::recordFor(u32 host, u32 now)
{
    auto found = records.find(host);
    const bool known = found != records.end();
    if (!known)
    {
        if (records.size() >= capacity) makeRoom(now);
        found = records.emplace(host, Record{}).first;
    }
    Record& record = found->second;
    // A quiet record counts no lapse and bars nothing: its history starts again.
    if (!known || isQuiet(record, now))
        record = Record{now, 0, 0, now, now};
    else
        record.span =
            u32(std::min<u64>(u64(record.span) + (now - record.last), std::numeric_limits<u32>::max()));
    record.last = now;
    return record;
}

void UnconfirmedHistory::makeRoom(u32 now)
{
    std::erase_if(records, [now](const auto& entry) { return isQuiet(entry.second, now); });
    // A capacity of 100 keeps 75. At least one place is freed, so a capacity of 1 keeps none.
    const std::size_t keep = capacity - std::max<std::size_t>(capacity / 4, 1);
    if (records.size() <= keep) return;
    // The shortest histories go: those of the hosts that came last.
    std::vector<std::pair<u32, u32>> byStanding;
    byStanding.reserve(records.size());
    for (const auto& [host, record] : records)
        byStanding.emplace_back(historyOf(record, now), host);
    const auto cut = byStanding.begin() + std::ptrdiff_t(records.size() - keep);
    std::nth_element(byStanding.begin(), cut, byStanding.end());
    for (auto it = byStanding.begin(); it != cut; ++it)
        records.erase(it->second);
}
} // namespace vesk::tyr3::net
