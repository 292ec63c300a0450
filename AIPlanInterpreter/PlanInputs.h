// How plan code writes and reads a bot's player inputs: only mapped inputs take a value, and
// an id outside 0 to 51 writes nothing and is logged as "<prefix>setInput out of range: <id>.
// Max is: 52". The prefix tells the writers apart in the log.
//
//   writePlanInput(bot->getInputs(), buttonId, 1.0f, PlanInputPrefix::Trigger);
//   f32 aim = readPlanInput(bot->getInputs(), aimVertical); // 0 for an unmapped input
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::ai
{
namespace PlanInputPrefix
{
constexpr const char* Trigger = "1 ";            // most writers
constexpr const char* TriggerContinously = "2 "; // the continuous trigger
} // namespace PlanInputPrefix

bool isPlanInputId(i32 id);
// Stores the value when the input is mapped; an id out of range is logged and skipped.
void writePlanInput(io::PlayerInputSnapshot& inputs, i32 id, f32 value,
                    const char* prefix = PlanInputPrefix::Trigger);
// The input's value; 0 for an id out of range or an unmapped input.
f32 readPlanInput(const io::PlayerInputSnapshot& inputs, i32 id);
// The mask bit of an input; 0 for an id out of range.
u64 planInputMask(i32 id);
} // namespace vesk::tyr3::ai
