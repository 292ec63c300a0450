// The aircraft's take-cover plan builder ("BBPTakeCover3d", the builder of BBTakeCover3d): an
// evasive manoeuvre of a threatened aircraft. The look and button controls are released, the
// aircraft rolls, then flies at full speed to the point twice its turn radius to one side of
// it, at its own height, until it is within a quarter of its maximum speed of that point:
//
//   Serial(ResetControls(-, look, buttons), Roll3d(side, 3/2 pi, speed, never),
//          MoveTo3d(S, S, speed, speed, Position3d(S, 0.25 speed), drive mask, 100.0))
//
// The side is drawn from the shared generator at each new plan: a draw u of at most 0.5
// keeps the right of the aircraft's heading, a greater one takes the left (the roll's side
// flag set). The behaviour only enables and disables the builder; a running plan of the
// builder is handed back until it ends. A disabled bot's plan is deleted; an aircraft without
// its mobile or control part gets none.
#pragma once

#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
class BBPTakeCover3d final : public PlanBuilderBase
{
public:
    explicit BBPTakeCover3d(i32 planId);
    BBPTakeCover3d(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;

    // Whether a draw u of the shared generator takes the left side.
    static bool takesLeft(f32 u) { return u > 0.5f; }
    // The roll's angle: 3/2 pi.
    static constexpr f32 RollAngle = 4.712389f;
};
} // namespace vesk::tyr3::ai
