// The reset-controls action: releases the controls a plan left set, either whole groups (the
// driving or flight axes, the mouse-look axes, the buttons) or one single input. An action
// with a control mask releases its single input; one without resets groups. The vehicle
// family's entry carries it out; with no entry bound it simply succeeds.
//
//   auto* release = new BAPAResetControls(true, true, false, id);   // axes and mouse look
//   auto* noFire = new BAPAResetControls(io::c_PIFire, id);         // only the fire input
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"

namespace vesk::tyr3::ai
{
class BAPAResetControls final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPAResetControls, 10)

public:
    // Group mode: input 0, no control mask.
    BAPAResetControls(bool resetAxes, bool resetMouseLook, bool resetButtons, i32 id);
    // Single-input mode: the flags false, the mask holds the input's bit (none for an id
    // outside 0 to 51).
    BAPAResetControls(i32 inputId, i32 id);

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTResetControls; }
    bool executesItself() const override { return false; }

    bool hasControlMask() const { return getControlMask() != 0; }
    bool getResetAxes() const { return resetAxes; }
    bool getResetMouseLook() const { return resetMouseLook; }
    bool getResetButtons() const { return resetButtons; }
    i32 getInputId() const { return inputId; }

private:
    bool resetAxes;
    bool resetMouseLook;
    bool resetButtons;
    i32 inputId;
};
} // namespace vesk::tyr3::ai
