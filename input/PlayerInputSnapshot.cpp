#include "input/PlayerInputSnapshot.h"

#include "foundation/Log.h"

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
} // namespace vesk::tyr3::io
