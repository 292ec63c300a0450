// The bot's pose control: the plans state the pose they want, the plan step presses and
// releases crouch and lie until the soldier holds it.
#include "ai/AiBot.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "ai/AiUnit.h"
#include "foundation/Log.h"

namespace vesk::tyr3::ai
{
namespace
{
constexpr u32 Standing = 1;
constexpr u32 Crouching = 2;
constexpr u32 Lying = 3;
// After a change the pose is left alone this long (seconds of AI time), unless lying is wanted.
constexpr f32 PoseRestTime = 10.0f;

// What one pose step does: the values of crouch and lie, and whether a change starts, the
// pose is reached or nothing is written.
enum class PoseStep
{
    Start,
    Settle,
    Nothing,
    Unknown
};

struct PoseAction
{
    PoseStep step;
    f32 crouch = 0.0f;
    f32 lie = 0.0f;
};

// The soldier toggles: crouch stands a crouching soldier up and crouches a standing or lying
// one, lie lays a standing or crouching soldier down and stands a lying one up. So a key is
// down only while the pose differs from the wanted one; once the soldier has changed, the
// next step finds the new pose and releases it.
PoseAction poseAction(u32 actual, u32 wanted)
{
    if (wanted < Standing || wanted > Lying)
        return {actual == Standing ? PoseStep::Nothing : PoseStep::Unknown};
    if (actual == wanted) return {PoseStep::Settle};
    if (wanted == Lying) return {PoseStep::Start, 0.0f, 1.0f};
    if (wanted == Crouching) return {PoseStep::Start, 1.0f, 0.0f};
    // Standing up: crouch again from crouching, lie again from lying.
    return actual == Crouching ? PoseAction{PoseStep::Start, 1.0f, 0.0f}
                               : PoseAction{PoseStep::Start, 0.0f, 1.0f};
}
} // namespace

void AiBot::requestPose(u32 pose)
{
    if (!poseChanging) desiredPose = pose;
}

void AiBot::updatePose()
{
    const f32 now = aiClockTime();
    if (desiredPose != Lying && !poseChanging && now < poseInputTime + PoseRestTime)
    {
        inputs.setInput(PILie, 0.0f);
        return;
    }
    const AiUnitEntry* view = lookupAiHandle(vehicleHandle);
    if (!view) return;
    const AiUnit* unit = view->getUnit();
    const i32 pose = unit ? unit->getPose() : 0;
    if (pose < i32(Standing) || pose > i32(Lying))
    {
        // Not a soldier: stand when one is controlled again.
        desiredPose = Standing;
        poseChanging = false;
        return;
    }
    const PoseAction action = poseAction(u32(pose), desiredPose);
    switch (action.step)
    {
    case PoseStep::Nothing:
        return;
    case PoseStep::Unknown:
        KV_LOG_ERROR << "Internal error, unknown pose.";
        return;
    case PoseStep::Start:
        poseChanging = true;
        poseInputTime = now;
        break;
    case PoseStep::Settle:
        poseChanging = false;
        break;
    }
    inputs.setInput(PICrouch, action.crouch);
    inputs.setInput(PILie, action.lie);
}
} // namespace vesk::tyr3::ai
