/*
 * Records which controls to release, as group flags or as one input's mask bit, and succeeds at
 * once when executed itself.
 */
#include "AIBotActionPlan/BAPAResetControls.h"

namespace vesk::tyr3::ai
{
namespace
{
constexpr i32 InputCount = 52;

// The range check keeps the shift defined. Id 3 gives 8; ids -1 and 52 give 0, which makes
// hasControlMask() answer false.
u64 inputBit(i32 inputId)
{
    return inputId >= 0 && inputId < InputCount ? u64(1) << inputId : 0;
}
} // namespace

BAPAResetControls::BAPAResetControls(bool resetAxes, bool resetMouseLook, bool resetButtons, i32 id)
    : BAPStatement(id, 0), resetAxes(resetAxes), resetMouseLook(resetMouseLook), resetButtons(resetButtons),
      inputId(0)
{
}

BAPAResetControls::BAPAResetControls(i32 inputId, i32 id)
    : BAPStatement(id, inputBit(inputId)), resetAxes(false), resetMouseLook(false), resetButtons(false),
      inputId(inputId)
{
}

bool BAPAResetControls::execute(IBot*, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPAResetControls", 101);
    *ok = true;
    *finished = true;
    return true;
}
} // namespace vesk::tyr3::ai
