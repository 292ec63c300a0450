// The per-bot arrays of an object that serves every bot (a plan builder, a behaviour): one
// entry per bot index, as many as the AI settings' maximum number of bots when the object
// was made. Scripts can raise that maximum later, so a bot's index is checked against the
// arrays' own size before any entry is touched.
//
//   PerBotArrays arrays(botCountFromSettings(), "BBPBailOut");
//   std::unique_ptr<u8[]> flags = arrays.make<u8>(0);   // null, logged, after a failure
//   if (i32 i = arrays.indexOf(bot); i >= 0) flags[i] = 1;
//
// A failed allocation logs "AI::Allocation failed" and leaves the arrays incomplete: from
// then on no bot has an entry. A bot beyond the arrays gets one log line per object (the
// first such bot); later ones are refused without a line.
#pragma once

#include "foundation/Types.h"

#include <memory>
#include <new>
#include <string>

namespace vesk::tyr3::ai
{
class IBot;

// The AI settings' maximum number of bots; 0 without settings or before it is set.
i32 botCountFromSettings();

class PerBotArrays
{
public:
    // More entries than this are refused as a failed allocation (no settings allow them).
    static constexpr u32 MaxEntries = 1u << 20;

    // count below 0 counts as 0. owner names the object in the log line.
    PerBotArrays(i32 count, std::string owner);

    // An array of size() entries, each set to initial; null after a failed allocation, which
    // also makes the arrays incomplete.
    template <class T> std::unique_ptr<T[]> make(const T& initial)
    {
        std::unique_ptr<T[]> array(count <= MaxEntries ? new (std::nothrow) T[count] : nullptr);
        if (!noteAllocation(array.get())) return nullptr;
        for (u32 i = 0; i < count; ++i)
            array[i] = initial;
        return array;
    }

    u32 size() const { return count; }
    // False once an allocation failed.
    bool isComplete() const { return complete; }
    // The bot's index when every array holds it; -1 otherwise (for a null bot too).
    i32 indexOf(const IBot* bot) const;

private:
    bool noteAllocation(const void* array);

    u32 count;
    std::string owner;
    bool complete = true;
    mutable bool reportedRange = false;
};
} // namespace vesk::tyr3::ai
