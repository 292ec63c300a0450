/*
 * Changes a tick's input record under the rule that only inputs in mappedMask take values; folding
 * in a later tick is the one step here that can map further inputs.
 */
#include "input/PlayerInputSnapshot.h"

#include "foundation/Log.h"

#include <algorithm>

namespace vesk::tyr3::io
{
void PlayerInputSnapshot::clear()
{
    for (f32& v : values)
        v = 0.0f;
}

void PlayerInputSnapshot::setInput(PlayerInputId id, f32 value)
{
    if (id >= Count)
    {
        KV_LOG_ERROR << "1 setInput out of range: " << id << ". Max is: " << Count;
        return;
    }
    if (isSet(id)) values[id] = value;
}

void PlayerInputSnapshot::foldLater(const PlayerInputSnapshot& later)
{
    for (PlayerInputId id = 0; id < Count; ++id)
    {
        if (!later.isSet(id)) continue;
        const u64 bit = u64(1) << id;
        const bool wasSet = isSet(id);
        // Mouse turns of 3 and -1 give 2. A button at 1 then 0 stays 1, while an analog axis at
        // 0.8 then 0.2 ends at 0.2.
        if (id == c_PIMouseLookX || id == c_PIMouseLookY)
            values[id] = (wasSet ? values[id] : 0.0f) + later.values[id];
        else if (later.analogMask & bit || !wasSet)
            values[id] = later.values[id];
        else
            values[id] = std::max(values[id], later.values[id]);
        mappedMask |= bit;
        analogMask = (analogMask & ~bit) | (later.analogMask & bit);
    }
}
} // namespace vesk::tyr3::io
