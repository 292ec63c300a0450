/*
 * Guards access to a bot's player inputs with one range check, so that an invalid id never reaches
 * the snapshot.
 */
#include "AIPlanInterpreter/PlanInputs.h"

#include "foundation/Log.h"
#include "input/PlayerInputSnapshot.h"

namespace vesk::tyr3::ai
{
bool isPlanInputId(i32 id)
{
    return id >= 0 && id < i32(io::PlayerInputCount);
}

void writePlanInput(io::PlayerInputSnapshot& inputs, i32 id, f32 value, const char* prefix)
{
    if (!isPlanInputId(id))
    {
        KV_LOG_ERROR << prefix << "setInput out of range: " << id << ". Max is: " << io::PlayerInputCount;
        return;
    }
    inputs.setInput(io::PlayerInputId(id), value);
}

f32 readPlanInput(const io::PlayerInputSnapshot& inputs, i32 id)
{
    // The range check must come first, because the id indexes values.
    return isPlanInputId(id) && inputs.isSet(io::PlayerInputId(id)) ? inputs.values[id] : 0.0f;
}

u64 planInputMask(i32 id)
{
    // The check also keeps the shift count valid; id 3 gives 8.
    return isPlanInputId(id) ? u64(1) << id : 0;
}
} // namespace vesk::tyr3::ai
